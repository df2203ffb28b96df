// The threads of the run time, the collection run and the command runner start through here,
// so that a test can make starts fail the way a system out of threads or memory does.
#pragma once

#include <functional>
#include <thread>

namespace velto::platform {

// Starts body on a new std::thread; throws std::system_error when the start is refused.
std::thread start_thread(std::function<void()> body);

// True when the next start must fail (the fault a test set up said so).
bool thread_start_refused();

namespace testing {

// refuse is asked before every thread start (it may count them) and makes the start fail by
// returning true; an empty function restores normal starts.
void set_thread_start_fault(std::function<bool()> refuse);

}  // namespace testing
}  // namespace velto::platform
