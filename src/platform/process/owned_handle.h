// A Win32 handle closed when its owner ends, so that no early return or exception leaks one.
#pragma once

#ifndef _WIN32
#error "owned_handle.h is for the Windows target"
#endif

#include <windows.h>

namespace velto::platform {

class OwnedHandle {
 public:
  OwnedHandle() = default;
  // INVALID_HANDLE_VALUE, which some functions return for a failure, is kept as no handle.
  explicit OwnedHandle(HANDLE handle) { *this = handle; }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  OwnedHandle& operator=(HANDLE handle) {
    reset();
    value_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    return *this;
  }

  void reset() {
    if (value_) CloseHandle(value_);
    value_ = nullptr;
  }

  HANDLE get() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  HANDLE value_ = nullptr;
};

}  // namespace velto::platform
