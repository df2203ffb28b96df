// Asynchronous read/write lock and mutex for coroutine tasks: a task that has to wait is
// suspended and frees its worker thread. Waiters are served first come, first served; a
// waiting writer holds back the readers that come after it, and readers queued together are
// let in together. No std mutex is ever held across a suspension.
#pragma once

#include "runtime/runtime.h"

#include <boost/asio/any_completion_handler.hpp>

#include <deque>
#include <mutex>
#include <utility>

namespace velto::runtime {

// The untyped waiter queue behind RwLock and Mutex.
class LockCore {
 public:
  Task<void> lock_shared();
  Task<void> lock();
  void unlock_shared();
  void unlock();

 private:
  enum class Kind { shared, exclusive };
  struct Waiter {
    Kind kind;
    asio::any_io_executor executor;
    asio::any_completion_handler<void()> resume;
  };
  void enqueue(Kind kind, asio::any_io_executor executor,
               asio::any_completion_handler<void()> resume);
  // Grants the lock to the waiters at the head of the queue; collects whom to resume.
  void grant_locked(std::deque<Waiter>& resumed);
  static void resume_all(std::deque<Waiter>& resumed);

  std::mutex guard_;
  std::size_t readers_ = 0;
  bool writer_ = false;
  std::deque<Waiter> waiters_;
};

template <class T>
class ReadGuard {
 public:
  ReadGuard(LockCore* core, const T* value) : core_(core), value_(value) {}
  ReadGuard(ReadGuard&& other) noexcept
      : core_(std::exchange(other.core_, nullptr)), value_(other.value_) {}
  ReadGuard& operator=(ReadGuard&&) = delete;
  ~ReadGuard() { release(); }
  void release() {
    if (core_) std::exchange(core_, nullptr)->unlock_shared();
  }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }

 private:
  LockCore* core_;
  const T* value_;
};

template <class T>
class WriteGuard {
 public:
  WriteGuard(LockCore* core, T* value) : core_(core), value_(value) {}
  WriteGuard(WriteGuard&& other) noexcept
      : core_(std::exchange(other.core_, nullptr)), value_(other.value_) {}
  WriteGuard& operator=(WriteGuard&&) = delete;
  ~WriteGuard() { release(); }
  void release() {
    if (core_) std::exchange(core_, nullptr)->unlock();
  }
  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }

 private:
  LockCore* core_;
  T* value_;
};

// Any number of readers or one writer.
template <class T>
class RwLock {
 public:
  explicit RwLock(T value = T{}) : value_(std::move(value)) {}
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  Task<ReadGuard<T>> read() {
    co_await core_.lock_shared();
    co_return ReadGuard<T>(&core_, &value_);
  }
  Task<WriteGuard<T>> write() {
    co_await core_.lock();
    co_return WriteGuard<T>(&core_, &value_);
  }

 private:
  LockCore core_;
  T value_;
};

// One holder at a time.
template <class T>
class Mutex {
 public:
  explicit Mutex(T value = T{}) : value_(std::move(value)) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  Task<WriteGuard<T>> lock() {
    co_await core_.lock();
    co_return WriteGuard<T>(&core_, &value_);
  }

 private:
  LockCore core_;
  T value_;
};

}  // namespace velto::runtime
