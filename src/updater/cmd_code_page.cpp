// Converting the swap script's paths to cmd's code page and building the script from them.
#include "updater/cmd_code_page.h"

#include <windows.h>

#include <utility>

#include "updater/files.h"
#include "updater/swap_script.h"

namespace velto::updater {

std::optional<std::string> to_code_page(std::wstring_view text, unsigned code_page) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  // UTF-8 holds every character and takes neither the flag nor the default-character check.
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used_default_out = utf8 ? nullptr : &used_default;
  const int size = ::WideCharToMultiByte(code_page, flags, text.data(), length, nullptr, 0, nullptr,
                                         used_default_out);
  if (size <= 0 || used_default) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (::WideCharToMultiByte(code_page, flags, text.data(), length, bytes.data(), size, nullptr,
                            used_default_out) != size ||
      used_default) {
    return std::nullopt;
  }
  // Read back, the bytes must give the very text: whatever the conversion mapped to a
  // look-alike despite the flag is caught here.
  const int back =
      ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  std::wstring round_trip(static_cast<std::size_t>(back > 0 ? back : 0), L'\0');
  if (back <= 0 ||
      ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, round_trip.data(),
                            back) != back ||
      round_trip != text) {
    return std::nullopt;
  }
  return bytes;
}

namespace {

// The path's bytes in the code page, or the error that names it.
Expected<std::string> path_in(const std::filesystem::path& path, const char* name,
                              unsigned code_page) {
  auto bytes = to_code_page(path.native(), code_page);
  if (!bytes) {
    return fail(std::string(name) + "holds a character that code page " +
                std::to_string(code_page) + " cannot hold");
  }
  return std::move(*bytes);
}

}  // namespace

Expected<std::string> windows_swap_script_in(const std::filesystem::path& download,
                                             const std::filesystem::path& exe,
                                             const std::filesystem::path& lock,
                                             unsigned code_page) {
  const auto exe_bytes = path_in(exe, "the program's path ", code_page);
  if (!exe_bytes) return fail(exe_bytes.error());
  const auto download_bytes = path_in(download, "the download's path ", code_page);
  if (!download_bytes) return fail(download_bytes.error());
  const auto lock_bytes = path_in(lock, "the lock file's path ", code_page);
  if (!lock_bytes) return fail(lock_bytes.error());
  // The folder goes in by its characters: in code pages 932, 936 and 950 the second byte of
  // a character such as タ (83 5E) is the byte of '^'.
  if (const auto checked = check_windows_script_paths(*download_bytes, *exe_bytes, *lock_bytes,
                                                      path_text(lock.parent_path()));
      !checked) {
    return fail(checked.error());
  }
  return windows_swap_script(*download_bytes, *exe_bytes, *lock_bytes);
}

}  // namespace velto::updater
