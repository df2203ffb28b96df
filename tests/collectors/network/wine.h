// Whether the test program runs under Wine, whose Icmp6SendEcho2 sends nothing.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace velto::testing {

inline bool under_wine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace velto::testing
