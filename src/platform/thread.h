// A joinable thread with an explicit stack size; an exception escaping the body ends the
// thread and is handed to the joiner instead of ending the process.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velto::platform {

class Thread {
 public:
  // Starts the body on a new thread; on failure returns nothing and sets error.
  static std::optional<Thread> start(std::function<void()> body, std::size_t stack_size,
                                     std::string& error);

  Thread(Thread&&) noexcept;
  Thread& operator=(Thread&&) noexcept;
  ~Thread();  // joins if still joinable

  // Waits for the thread; returns the exception that ended it, or null.
  std::exception_ptr join();

  struct State;

 private:
  explicit Thread(std::unique_ptr<State> state);
  // The platform's own start (windows.cpp or linux.cpp).
  static std::optional<Thread> start_native(std::function<void()> body, std::size_t stack_size,
                                            std::string& error);
  std::unique_ptr<State> state_;
};

}  // namespace velto::platform
