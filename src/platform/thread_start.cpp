// The thread start seam: a fault that tests set, asked before every start.
#include "platform/thread_start.h"

#include <cerrno>
#include <mutex>
#include <system_error>

namespace velto::platform {
namespace {

std::mutex fault_lock;
std::function<bool()> fault;

}  // namespace

bool thread_start_refused() {
  const std::lock_guard guard(fault_lock);
  return fault && fault();
}

std::thread start_thread(std::function<void()> body) {
  if (thread_start_refused()) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "thread start refused");
  }
  return std::thread(std::move(body));
}

namespace testing {

void set_thread_start_fault(std::function<bool()> refuse) {
  const std::lock_guard guard(fault_lock);
  fault = std::move(refuse);
}

}  // namespace testing
}  // namespace velto::platform
