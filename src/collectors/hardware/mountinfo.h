// One line of Linux's /proc/self/mountinfo, the Linux layer's source of mounted volumes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto::collectors {

struct MountEntry {
  std::string root;         // the mounted folder of the file system ("/" for all of it)
  std::string mount_point;  // octal escapes (\040 for a space) undone
  std::string fs_type;
  std::string source;
};

// Nothing for a line that does not have the kernel's layout:
// id parent major:minor root mount-point options [optional fields...] - type source options
std::optional<MountEntry> parse_mountinfo_line(std::string_view line);

// /dev/disk/by-label names escape bytes as \xHH.
std::string unescape_label(std::string_view name);

}  // namespace velto::collectors
