// Windows process list: one Toolhelp32 snapshot walked with Process32FirstW / Process32NextW.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include "collectors/vpn/processes.h"
#include "platform/text.h"

namespace velto::collectors::vpn {

std::vector<std::string> list_process_names() {
  std::vector<std::string> names;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  // A snapshot that cannot be taken gives an empty list.
  if (snapshot == INVALID_HANDLE_VALUE) return names;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    // wcsnlen stops at MAX_PATH units, so a name with no NUL still ends at the array's end; the
    // loop ends once Process32NextW reports no further entry.
    std::size_t length = wcsnlen(entry.szExeFile, MAX_PATH);
    names.push_back(platform::utf16_to_utf8_lossy(
        std::u16string_view(reinterpret_cast<const char16_t*>(entry.szExeFile), length)));
  }
  CloseHandle(snapshot);
  return names;
}

}  // namespace velto::collectors::vpn
