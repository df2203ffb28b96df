// The process attribute list that lets a child inherit exactly the handles it is given and
// none of the other inheritable handles of this process.
#pragma once

#ifndef _WIN32
#error "inherit_list.h is for the Windows target"
#endif

#include <windows.h>

#include <vector>

namespace velto::platform {

class InheritList {
 public:
  InheritList() = default;
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ~InheritList() {
    if (initialized) DeleteProcThreadAttributeList(get());
  }

  // For STARTUPINFOEXW::lpAttributeList, with EXTENDED_STARTUPINFO_PRESENT.
  LPPROC_THREAD_ATTRIBUTE_LIST get() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  }

  std::vector<char> storage;
  std::vector<HANDLE> handles;  // the list points into this until the child is started
  bool initialized = false;
};

// Fills list so that the child inherits only handles. 0 on success, else the system's error
// code: the caller must then not start the child, which would inherit every inheritable
// handle. Alone in its file, so a test program can put a failing one in its place.
DWORD prepare_inherit_list(InheritList& list, std::vector<HANDLE> handles);

}  // namespace velto::platform
