// Preparing the attribute list that limits what a child inherits.
#include "platform/process/inherit_list.h"

#include <utility>

namespace velto::platform {
namespace {
// Falls back to ERROR_INVALID_PARAMETER when no error code is set, because callers read 0 as
// success.
DWORD last_error() {
  const DWORD code = GetLastError();
  return code != 0 ? code : ERROR_INVALID_PARAMETER;
}
}  // namespace

DWORD prepare_inherit_list(InheritList& list, std::vector<HANDLE> handles) {
  list.handles = std::move(handles);
  SIZE_T size = 0;
  // This call only reports the size needed for one attribute, so its expected failure is ignored.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  list.storage.assign(size, 0);
  if (!InitializeProcThreadAttributeList(list.get(), 1, 0, &size)) return last_error();
  // Set before the update, so the destructor deletes the list even when UpdateProcThreadAttribute
  // fails.
  list.initialized = true;
  // The attribute points into list.handles, which must stay alive and unchanged until the child is
  // started.
  if (!UpdateProcThreadAttribute(list.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                 list.handles.data(), list.handles.size() * sizeof(HANDLE), nullptr,
                                 nullptr)) {
    return last_error();
  }
  return 0;
}

}  // namespace velto::platform
