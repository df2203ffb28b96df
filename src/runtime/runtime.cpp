// The run time's pools: worker threads that mark themselves as belonging to their run time, and
// a blocking pool that starts another thread whenever every blocking thread is busy.
#include "runtime/runtime.h"

#include "log/debug_text.h"
#include "platform/thread_start.h"

#include <boost/asio/detached.hpp>

#include <cstdio>
#include <system_error>

namespace velto::runtime {

namespace {

// Set only while a worker thread runs its pool loop; current() reads it, so blocking threads and
// plain threads see null.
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
  // Reached only for a kind outside the enum.
  return prefix + " panicked";
}

namespace detail {
void throw_not_multi_threaded() {
  throw std::runtime_error("can call blocking only when running on the multi-threaded runtime");
}
std::size_t logical_processors() {
  // hardware_concurrency may report 0 when the count is unknown, so at least one worker is used.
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
  try {
    // start_worker throws std::system_error when a thread cannot start, including a refusal set up
    // through the test seam.
    for (std::size_t i = 0; i < worker_count_; ++i) worker_threads_.push_back(start_worker());
  } catch (const std::system_error& error) {
    // The workers already running must end before the threads are destroyed.
    workers_.stop();
    // The stopped pool makes attach return in each running worker, so these joins finish.
    for (auto& t : worker_threads_) t.join();
    throw std::runtime_error(std::string("the run time could not be created: ") + error.what());
  }
}

std::thread Runtime::start_worker() {
  return platform::start_thread([this] {
    // attach runs this pool's handlers on the thread until the pool is stopped.
    current_runtime = this;
    workers_.attach();
    current_runtime = nullptr;
  });
}

Runtime::~Runtime() { shutdown(); }

Runtime::Executor Runtime::executor() { return workers_.get_executor(); }
Runtime::Executor Runtime::blocking_executor() { return blocking_.get_executor(); }

void Runtime::spawn(Task<void> task) {
  const std::uint64_t id = next_task_id();
  // The completion handler gets the exception that escaped the task, or null after a normal end.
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
    // Example: with two blocking threads both busy, 2 + 1 > 2 starts a third; at 512 threads no
    // more start and the job waits in the queue.
    if (blocking_busy_ + 1 > blocking_threads_.size() &&
        blocking_threads_.size() < kMaxBlockingThreads) {
      // Reserving first means push_back cannot throw after the thread started, which would leave a
      // joinable std::thread to be destroyed and end the process.
      blocking_threads_.reserve(blocking_threads_.size() + 1);
      try {
        blocking_threads_.push_back(platform::start_thread([this] { blocking_.attach(); }));
      } catch (const std::system_error&) {
        return false;  // every blocking thread is busy and no other can start
      }
    }
    // Counted as busy before the post, so a concurrent call sees this job and grows the pool for
    // its own.
    ++blocking_busy_;
  }
  asio::post(blocking_, [this, job = std::move(job)]() mutable {
    job();
    // The job and its captures are destroyed before this thread counts as free again.
    job = nullptr;
    std::lock_guard lock(blocking_lock_);
    --blocking_busy_;
  });
  return true;
}

void Runtime::begin_blocking() {
  std::lock_guard lock(blocking_lock_);
  if (stopped_) throw std::runtime_error("can not block in place: the run time is shut down");
  if (spare_workers_ > 0) {
    --spare_workers_;
    return;
  }
  extra_workers_.reserve(extra_workers_.size() + 1);
  try {
    extra_workers_.push_back(start_worker());
  } catch (const std::system_error& error) {
    throw std::runtime_error(std::string("can not block in place: ") + error.what());
  }
}

void Runtime::end_blocking() {
  std::lock_guard lock(blocking_lock_);
  ++spare_workers_;
}

void Runtime::shutdown() {
  {
    std::lock_guard lock(blocking_lock_);
    // Once stopped_ is set under blocking_lock_, post_blocking and begin_blocking refuse, so no
    // thread list grows during the joins below.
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
    for (auto& t : extra_workers_) blocking_threads.push_back(std::move(t));
    extra_workers_.clear();
  }
  for (auto& t : blocking_threads) t.join();
  // The pools' own join runs only after every attached thread has been joined.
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
