// Reading a child's output pipes and tearing them down in the order that cannot hang.
#include "platform/process/child_streams.h"

#include "platform/thread_start.h"

namespace velto::platform {
namespace {

// True at the end of the pipe, false on any other read error.
bool read_pipe(HANDLE pipe, std::string* sink) {
  // Ends on ERROR_BROKEN_PIPE, which means every write end is closed, or on a zero-byte read. A
  // null sink drains the pipe and discards what it reads.
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(pipe, buffer, sizeof buffer, &count, nullptr)) {
      return GetLastError() == ERROR_BROKEN_PIPE;
    }
    if (count == 0) return true;
    if (sink) sink->append(buffer, count);
  }
}

// Both ends are created inheritable, then inheritance is cleared on the read end so only the write
// end reaches the child. The handles are owned before that call, so they close on every path.
// Returns 0 or the error code.
DWORD create_pipe(OwnedHandle& read_end, OwnedHandle& write_end, SECURITY_ATTRIBUTES& inheritable) {
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inheritable, 0)) return GetLastError();
  read_end = read;
  write_end = write;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  return 0;
}

}  // namespace

// The order matters: our write ends go first, then the stdout read end, so a child still writing
// gets a broken pipe rather than blocking. Only then can the reader thread finish and the process
// wait return.
ChildStreams::~ChildStreams() {
  close_child_ends();
  out_read_.reset();
  if (reader_.joinable()) reader_.join();
  if (process_) WaitForSingleObject(process_.get(), INFINITE);
}

// On an early error, the handles already created stay owned by the members and close in the
// destructor.
DWORD ChildStreams::open() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (const DWORD error = create_pipe(out_read_, out_write_, inheritable)) return error;
  if (const DWORD error = create_pipe(err_read_, err_write_, inheritable)) return error;
  null_input_ = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                            OPEN_EXISTING, 0, nullptr);
  return 0;
}

std::vector<HANDLE> ChildStreams::child_ends() const {
  std::vector<HANDLE> ends = {out_write_.get(), err_write_.get()};
  if (null_input_) ends.push_back(null_input_.get());
  return ends;
}

STARTUPINFOEXW ChildStreams::startup_info(InheritList& inherit) const {
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_input_.get();
  startup.StartupInfo.hStdOutput = out_write_.get();
  startup.StartupInfo.hStdError = err_write_.get();
  startup.lpAttributeList = inherit.get();
  return startup;
}

// stderr is drained on its own thread while finish reads stdout, so neither pipe can fill and
// stall the child. With keep false the text is discarded.
void ChildStreams::start_reader(bool keep) {
  reader_ = start_thread([this, sink = keep ? &err_text_ : nullptr] {
    try {
      err_ok_ = read_pipe(err_read_.get(), sink);
    } catch (...) {
      // Nothing may leave the thread. The rest is still drained: a child blocked on a full
      // pipe would never close standard output.
      reader_failure_ = std::current_exception();
      err_ok_ = read_pipe(err_read_.get(), nullptr);
    }
  });
}

// Any open write end keeps a pipe alive, so the read loops see the end only after these copies are
// closed once the child holds its own.
void ChildStreams::close_child_ends() {
  out_write_.reset();
  err_write_.reset();
  null_input_.reset();
}

// Reads stdout to its end on this thread, joins the stderr reader and rethrows anything it caught,
// then waits for exit before reading the code. Returns true only when both pipes ended cleanly.
bool ChildStreams::finish(const PROCESS_INFORMATION& started, std::string& sink, DWORD& exit_code) {
  process_ = started.hProcess;
  CloseHandle(started.hThread);
  const bool out_ok = read_pipe(out_read_.get(), &sink);
  reader_.join();
  if (reader_failure_) std::rethrow_exception(reader_failure_);
  WaitForSingleObject(process_.get(), INFINITE);
  GetExitCodeProcess(process_.get(), &exit_code);
  // Releasing the process handle here keeps the destructor from waiting a second time.
  process_.reset();
  return out_ok && err_ok_;
}

}  // namespace velto::platform
