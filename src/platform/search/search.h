// Finding an executable on the search path, and the environment values it and the
// product probes read (program-files folders, the user's profile folder).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

// The variable's value as UTF-8; nothing when it is unset or not valid Unicode.
std::optional<std::string> env_var(const char* name);

// "ProgramFiles" and "ProgramFiles(x86)", or their usual defaults when unset or invalid.
std::string program_files();
std::string program_files_x86();

// The folder separator of this platform, used to join probe paths.
char path_separator();

// Whether a file or folder exists at a UTF-8 path; an unreadable path counts as missing.
bool path_exists(const std::string& path);

// What the lookup reads from the environment, as plain values.
struct SearchEnv {
  std::optional<std::string> path;     // PATH; nothing when unset
  std::optional<std::string> profile;  // replaces a leading "~" in a PATH entry
  // The suffixes tried on each entry in order: the PATHEXT entries on Windows, the bare
  // name ("") elsewhere.
  std::vector<std::string> extensions;
  char list_separator = ';';
  bool need_exec_bit = false;  // Linux: only files the user may execute count
};

// The search environment of this process (PATH, PATHEXT, USERPROFILE).
SearchEnv current_search_env();

// Keeps the PATHEXT entries that begin with ".", in order.
std::vector<std::string> split_pathext(std::string_view pathext);

// The spelling a folder's entries use for name: the entry equal to it, else the first one
// equal to it without regard to ASCII case, else name itself. Entries are compared in the
// platform's own units, so one that is not valid text never needs converting.
std::filesystem::path folder_spelling(const std::vector<std::filesystem::path>& entries,
                                      const std::filesystem::path& name);

// The first absolute PATH entry (quotes around it removed) holding the name with one of the
// extensions, joined with the spelling that the folder uses for it. Never throws.
std::optional<std::filesystem::path> find_on_search_path(std::string_view name,
                                                         const SearchEnv& env);

// A path as UTF-8 text; what the platform cannot convert is replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// find_on_search_path with this process's environment.
std::optional<std::filesystem::path> which(std::string_view name);

}  // namespace velto::platform
