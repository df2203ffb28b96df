// The run time's pools: worker threads that mark themselves as belonging to their run time, and
// a blocking pool that starts another thread whenever every blocking thread is busy.
#include "runtime/runtime.h"

#include "log/debug_text.h"

#include <boost/asio/detached.hpp>

#include <cstdio>

namespace velto::runtime {

namespace {

thread_local Runtime* current_runtime = nullptr;

}  // namespace

namespace {

// Upper bound of blocking threads, as generous as the usual blocking pools.
constexpr std::size_t kMaxBlockingThreads = 512;

}  // namespace

std::string TaskFailure::describe() const {
  const std::string prefix = "task " + std::to_string(task_id);
  switch (kind) {
    case Kind::panicked_with_message:
      return prefix + " panicked with message " + log::debug_quote(message);
    case Kind::panicked:
      return prefix + " panicked";
    case Kind::cancelled:
      return prefix + " was cancelled";
  }
  return prefix + " panicked";
}

namespace detail {
void throw_not_multi_threaded() {
  throw std::runtime_error("can call blocking only when running on the multi-threaded runtime");
}
std::size_t logical_processors() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}
}  // namespace detail

Runtime::Runtime(Flavor flavor, std::size_t workers)
    : flavor_(flavor),
      worker_count_(flavor == Flavor::current_thread ? 1
                    : workers == 0                   ? detail::logical_processors()
                                                     : workers) {
  worker_threads_.reserve(worker_count_);
  for (std::size_t i = 0; i < worker_count_; ++i) {
    worker_threads_.emplace_back([this] {
      current_runtime = this;
      workers_.attach();
      current_runtime = nullptr;
    });
  }
}

Runtime::~Runtime() { shutdown(); }

Runtime::Executor Runtime::executor() { return workers_.get_executor(); }
Runtime::Executor Runtime::blocking_executor() { return blocking_.get_executor(); }

void Runtime::spawn(Task<void> task) {
  const std::uint64_t id = next_task_id();
  asio::co_spawn(workers_, std::move(task), [id](std::exception_ptr error) {
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      std::fprintf(
          stderr, "%s\n",
          TaskFailure{TaskFailure::Kind::panicked_with_message, id, e.what()}.describe().c_str());
    } catch (...) {
      std::fprintf(stderr, "%s\n",
                   TaskFailure{TaskFailure::Kind::panicked, id, {}}.describe().c_str());
    }
  });
}

bool Runtime::post_blocking(std::function<void()> job) {
  {
    std::lock_guard lock(blocking_lock_);
    if (stopped_) return false;
    ++blocking_busy_;
    if (blocking_busy_ > blocking_threads_.size() &&
        blocking_threads_.size() < kMaxBlockingThreads) {
      blocking_threads_.emplace_back([this] { blocking_.attach(); });
    }
  }
  asio::post(blocking_, [this, job = std::move(job)]() mutable {
    job();
    job = nullptr;
    std::lock_guard lock(blocking_lock_);
    --blocking_busy_;
  });
  return true;
}

void Runtime::shutdown() {
  {
    std::lock_guard lock(blocking_lock_);
    if (stopped_) return;
    stopped_ = true;
  }
  workers_.stop();
  blocking_.stop();
  for (auto& t : worker_threads_) t.join();
  worker_threads_.clear();
  std::vector<std::thread> blocking_threads;
  {
    std::lock_guard lock(blocking_lock_);
    blocking_threads.swap(blocking_threads_);
  }
  for (auto& t : blocking_threads) t.join();
  workers_.join();
  blocking_.join();
}

Runtime& global() {
  // Never destroyed: detached tasks may still run while static objects are torn down.
  static Runtime* runtime = new Runtime(Flavor::multi_thread);
  return *runtime;
}

Runtime* current() { return current_runtime; }

void spawn(Task<void> task) { global().spawn(std::move(task)); }

}  // namespace velto::runtime
