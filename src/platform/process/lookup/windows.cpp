// The program lookup on Windows: a name with a folder as given (".exe" added when such a file
// exists), a bare name with ".exe" added in the test root, the system folder, the Windows
// folder and then the absolute PATH entries.
#include "platform/path_list.h"
#include "platform/process.h"
#include "platform/process/lookup.h"
#include "platform/text.h"
#include "platform/wide.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace velto::platform {
namespace {

// Folders do not count, and a query that fails counts as missing.
bool file_exists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Compares the last four characters without regard to case, so TOOL.EXE matches too.
bool ends_with_exe(const std::wstring& path) {
  if (path.size() < 4) return false;
  std::wstring tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), ::towlower);
  return tail == L".exe";
}

// 0 means failure and a length of MAX_PATH or more means the buffer was too short; both give an
// empty folder, which search_folders skips.
std::wstring system_folder(UINT (*query)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH];
  const UINT length = query(buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring{};
}

UINT windows_folder(LPWSTR buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); }
UINT system32_folder(LPWSTR buffer, UINT size) { return GetSystemDirectoryW(buffer, size); }

// The first call returns the size including the terminating null, the second the length without
// it, so resize drops the null: for PATH C:\a they return 5 and 4. The min keeps the size within
// the buffer when the second call returns something larger.
std::wstring path_variable() {
  const DWORD length = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (length == 0) return {};
  std::wstring path(length, L'\0');
  path.resize(std::min<DWORD>(GetEnvironmentVariableW(L"PATH", path.data(), length), length));
  return path;
}

// Searched in this order: test root, system folder, Windows folder, then the absolute PATH
// entries.
std::vector<std::filesystem::path> search_folders() {
  std::vector<std::filesystem::path> folders;
  if (auto root = test_program_root(); !root.empty()) folders.push_back(std::move(root));
  for (auto folder : {system_folder(system32_folder), system_folder(windows_folder)}) {
    if (!folder.empty()) folders.emplace_back(std::move(folder));
  }
  // A drive-relative entry ("\tools", "C:tools") depends on the current folder too.
  for (auto& entry : path_list_entries<wchar_t>(path_variable(), L';')) {
    std::filesystem::path folder(std::move(entry));
    if (folder.is_absolute()) folders.push_back(std::move(folder));
  }
  return folders;
}

}  // namespace

std::optional<std::filesystem::path> locate_program(const std::string& program) {
  std::wstring name = to_wide(program);
  if (name.empty()) return std::nullopt;
  // A name with a separator is returned even when no file exists there; ".exe" is added only when
  // that file exists.
  if (name.find_first_of(L"\\/") != std::wstring::npos) {
    if (ends_with_exe(name)) return name;
    if (file_exists(name + L".exe")) return name + L".exe";
    return name;
  }
  // Only a name without any dot gets ".exe", so net becomes net.exe while net.com is searched as
  // written.
  if (name.find(L'.') == std::wstring::npos) name += L".exe";
  for (const auto& folder : search_folders()) {
    // The first folder holding the file wins.
    auto candidate = folder.native() + L"\\" + name;
    if (file_exists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> find_program(const std::string& program) {
  const auto found = locate_program(program);
  if (!found) return std::nullopt;
  const std::wstring& wide = found->native();
  // Copies the wchar_t units one for one into char16_t, as UTF-16 expects.
  return utf16_to_utf8_lossy(std::u16string(wide.begin(), wide.end()));
}

}  // namespace velto::platform
