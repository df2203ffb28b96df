// The waiter queue shared by the asynchronous read/write lock and mutex.
#include "runtime/locks.h"

namespace velto::runtime {

Task<void> LockCore::lock_shared() {
  return asio::async_initiate<decltype(asio::use_awaitable), void()>(
      [this](auto handler) {
        asio::any_io_executor ex = asio::get_associated_executor(handler);
        enqueue(Kind::shared, std::move(ex), std::move(handler));
      },
      asio::use_awaitable);
}

Task<void> LockCore::lock() {
  return asio::async_initiate<decltype(asio::use_awaitable), void()>(
      [this](auto handler) {
        asio::any_io_executor ex = asio::get_associated_executor(handler);
        enqueue(Kind::exclusive, std::move(ex), std::move(handler));
      },
      asio::use_awaitable);
}

void LockCore::enqueue(Kind kind, asio::any_io_executor executor,
                       asio::any_completion_handler<void()> resume) {
  std::deque<Waiter> resumed;
  {
    std::lock_guard lock(guard_);
    // Even an uncontended request joins the queue and is granted by grant_locked, so a newcomer
    // never overtakes earlier waiters.
    waiters_.push_back(Waiter{kind, std::move(executor), std::move(resume)});
    grant_locked(resumed);
  }
  resume_all(resumed);
}

void LockCore::unlock_shared() {
  std::deque<Waiter> resumed;
  {
    std::lock_guard lock(guard_);
    --readers_;
    grant_locked(resumed);
  }
  resume_all(resumed);
}

void LockCore::unlock() {
  std::deque<Waiter> resumed;
  {
    std::lock_guard lock(guard_);
    writer_ = false;
    grant_locked(resumed);
  }
  resume_all(resumed);
}

void LockCore::grant_locked(std::deque<Waiter>& resumed) {
  // Example: with no holder and a queue of shared, shared, exclusive, shared, both readers are let
  // in, the writer stops the loop while readers_ is 2, and the last reader waits behind it.
  while (!waiters_.empty() && !writer_) {
    Waiter& head = waiters_.front();
    if (head.kind == Kind::exclusive) {
      if (readers_ != 0) break;
      writer_ = true;
    } else {
      ++readers_;
    }
    // Granted waiters are only collected here; they are resumed after guard_ is released.
    resumed.push_back(std::move(head));
    waiters_.pop_front();
  }
}

void LockCore::resume_all(std::deque<Waiter>& resumed) {
  // Resumed through the waiter's own executor, never inline under our guard.
  for (Waiter& w : resumed) {
    // Posting also means the caller of unlock never runs the resumed task inline.
    asio::post(w.executor, std::move(w.resume));
  }
}

}  // namespace velto::runtime
