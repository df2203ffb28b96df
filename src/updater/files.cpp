// Lock-file age, the download's name and small file helpers.
#include "updater/files.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <system_error>

namespace velto::updater {
namespace {

using TickDuration = std::chrono::duration<Ticks, std::ratio<1, kTicksPerSecond>>;

}  // namespace

// A write time after now counts as fresh whatever the gap; otherwise a lock exactly 60 s old
// (600,000,000 ticks) is already stale, and one 59.9 s old is fresh.
bool lock_is_fresh(Ticks now, Ticks last_write) {
  return last_write > now || now - last_write < kLockFreshness;
}

std::filesystem::path new_exe_path(const std::filesystem::path& exe) {
  // For "dir/a.b.exe" the result is "dir/a.b.new.exe"; only the file name's last dot is replaced.
  std::filesystem::path out = exe;
  // path::replace_extension follows the same rule: the last dot of the file name, unless
  // the name starts with it, begins the extension.
  out.replace_extension("new.exe");
  return out;
}

std::filesystem::path lock_path(const std::filesystem::path& temp_dir) {
  return temp_dir / kLockFileName;
}

Ticks now_ticks() {
  return std::chrono::duration_cast<TickDuration>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<Ticks> last_write_ticks(const std::filesystem::path& path) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  // Converted to the system clock so its ticks compare with now_ticks; floor rounds a partial tick
  // down.
  const auto system_time = std::chrono::file_clock::to_sys(time);
  return std::chrono::floor<TickDuration>(system_time.time_since_epoch()).count();
}

Status write_file(const std::filesystem::path& path, std::string_view bytes) {
  // Cleared first so a leftover errno is not reported; EIO is used when the stream fails without
  // setting one.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    const int error = errno != 0 ? errno : EIO;
    return fail(std::generic_category().message(error));
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check so a failed flush of buffered bytes is reported too.
  out.close();
  if (!out) return fail(std::generic_category().message(errno != 0 ? errno : EIO));
  return success();
}

std::string path_text(const std::filesystem::path& path) {
  // u8string yields char8_t text; its bytes are copied unchanged into a plain string.
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace velto::updater
