// The standard streams of a child being run, shared by both command runners: input on NUL,
// both output pipes read at once (standard error on a thread of its own while the caller reads
// standard output), and a teardown that cannot hang or terminate however the run ends. This
// side's copies of the child's ends are closed first (a pipe ends only when no write end is
// left open), then the standard-output read end (a child still writing there after an
// exception fails instead of blocking for ever on a pipe nobody reads), and only then is the
// reader joined and the child waited for.
#pragma once

#ifndef _WIN32
#error "child_streams.h is for the Windows target"
#endif

#include "platform/process/inherit_list.h"
#include "platform/process/owned_handle.h"

#include <windows.h>

#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace velto::platform {

class ChildStreams {
 public:
  ChildStreams() = default;
  ChildStreams(const ChildStreams&) = delete;
  ChildStreams& operator=(const ChildStreams&) = delete;
  ~ChildStreams();

  // Both pipes, only their child ends inheritable, and NUL for standard input. 0 on success,
  // else the system's error code of the pipe that failed; a NUL that cannot be opened only
  // leaves null_input() empty.
  DWORD open();

  HANDLE null_input() const { return null_input_.get(); }

  // What the child is to inherit: its ends of the pipes and NUL when it is open.
  std::vector<HANDLE> child_ends() const;

  // For CreateProcessW with EXTENDED_STARTUPINFO_PRESENT: the child's ends as its standard
  // handles, inheriting only what inherit lists.
  STARTUPINFOEXW startup_info(InheritList& inherit) const;

  // Drains standard error on a thread of its own, kept for error_text() when keep is true.
  // Throws std::system_error when the thread cannot start.
  void start_reader(bool keep);

  // Once CreateProcessW has returned, started or not: the child holds its own copies.
  void close_child_ends();

  // Takes over the started child: drains standard output into sink until the child closes
  // it, joins the reader and waits for the child, whose exit code goes into exit_code (left
  // alone when it cannot be read). True when both pipes were read to their end. Rethrows what
  // the reader threw.
  bool finish(const PROCESS_INFORMATION& started, std::string& sink, DWORD& exit_code);

  // What the reader kept; complete once finish has returned.
  std::string& error_text() { return err_text_; }

 private:
  OwnedHandle out_read_, out_write_, err_read_, err_write_, null_input_;
  OwnedHandle process_;
  std::thread reader_;
  // Here rather than with the caller: the reader writes it until it is joined.
  std::string err_text_;
  bool err_ok_ = false;
  std::exception_ptr reader_failure_;
};

}  // namespace velto::platform
