// The asynchronous run time: a pool of worker threads for coroutine tasks plus a growing
// pool for blocking work, and the helpers everybody uses to start and wait for tasks.
//
//   velto::runtime::spawn(task());                       // detached task on the process run time
//   auto joined = co_await spawn_blocking([] { ... });  // blocking work, awaited from a task
//   T value = velto::runtime::block_on(probe());         // drive a task from a plain thread
//
// The process run time is created on first use and lives until the process ends.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace velto::runtime {

namespace asio = boost::asio;

template <class T = void>
using Task = asio::awaitable<T>;

enum class Flavor {
  multi_thread,    // one worker per logical processor (or the count given)
  current_thread,  // exactly one worker; blocking in place is refused on it
};

// Why a task gave no result.
struct TaskFailure {
  enum class Kind { panicked_with_message, panicked, cancelled };
  Kind kind = Kind::panicked;
  std::uint64_t task_id = 0;
  std::string message;  // the exception's what() for panicked_with_message

  // "task 3 panicked with message \"boom\"", "task 3 panicked", "task 3 was cancelled".
  std::string describe() const;
};

// The outcome of a task that was waited for: its value, or the failure.
template <class T>
struct Joined {
  std::optional<T> value;
  std::optional<TaskFailure> failure;
  bool ok() const { return value.has_value(); }
};

class Runtime {
 public:
  // workers == 0 means one per logical processor; current_thread always has one.
  explicit Runtime(Flavor flavor = Flavor::multi_thread, std::size_t workers = 0);
  ~Runtime();  // shutdown()
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  using Executor = asio::thread_pool::executor_type;
  Executor executor();
  // Posting straight to this executor does not grow the pool; prefer spawn_blocking.
  Executor blocking_executor();

  Flavor flavor() const { return flavor_; }
  std::size_t worker_count() const { return worker_count_; }

  // Every task the run time starts gets the next positive number.
  std::uint64_t next_task_id() { return ++last_task_id_; }

  // Starts a detached task. An exception that escapes it is written to standard error.
  void spawn(Task<void> task);

  // Runs job on a blocking thread (a new one is started when all are busy). Returns false
  // when the run time is shut down or no thread can be started for it; the job is then
  // dropped unrun.
  bool post_blocking(std::function<void()> job);

  // A worker is about to block (block_on in place): another worker takes over the queued
  // tasks meanwhile, a new one when no spare is left. Throws std::runtime_error when none can
  // start. end_blocking keeps the stand-in as a spare for the next block.
  void begin_blocking();
  void end_blocking();

  // Stops both pools and joins their threads. Queued work is dropped. Idempotent; must not be
  // called from one of this run time's own threads.
  void shutdown();

 private:
  Flavor flavor_;
  std::size_t worker_count_;
  asio::thread_pool workers_{0};
  asio::thread_pool blocking_{0};
  std::vector<std::thread> worker_threads_;
  std::atomic<std::uint64_t> last_task_id_{0};

  std::mutex blocking_lock_;
  std::vector<std::thread> blocking_threads_;
  std::size_t blocking_busy_ = 0;
  std::vector<std::thread> extra_workers_;  // stand-ins for blocked workers
  std::size_t spare_workers_ = 0;
  bool stopped_ = false;

  // Throws std::system_error when the thread cannot start.
  std::thread start_worker();
};

// The process run time (multi-threaded), created on first use, never destroyed.
Runtime& global();

// The run time whose worker thread is calling, or null (blocking threads and plain threads).
Runtime* current();

// Detached task on the process run time.
void spawn(Task<void> task);

namespace detail {
[[noreturn]] void throw_not_multi_threaded();
std::size_t logical_processors();

template <class F, class R = std::invoke_result_t<F&>>
Joined<R> run_catching(std::uint64_t id, F& job) {
  Joined<R> out;
  try {
    out.value.emplace(job());
  } catch (const std::exception& e) {
    out.failure = TaskFailure{TaskFailure::Kind::panicked_with_message, id, e.what()};
  } catch (...) {
    out.failure = TaskFailure{TaskFailure::Kind::panicked, id, {}};
  }
  return out;
}
}  // namespace detail

// Runs job (returning a non-void value) on the blocking pool of the calling task's run time
// (the process run time when called from elsewhere) and waits for it without holding a
// worker thread. An exception thrown by job becomes a "panicked" failure; a run time that shuts
// down before the job ran gives "was cancelled".
template <class F, class Job = std::decay_t<F>, class R = std::invoke_result_t<Job&>>
Task<Joined<R>> spawn_blocking(F&& job) {
  static_assert(!std::is_void_v<R>, "return a value (e.g. bool) from blocking jobs");
  Runtime& rt = current() ? *current() : global();
  const std::uint64_t id = rt.next_task_id();
  // Not a coroutine itself, and the job is taken by reference: GCC 12 may destroy a temporary
  // twice when it is part of a co_await expression. Callers pass a named job.
  return asio::async_initiate<decltype(asio::use_awaitable), void(Joined<R>)>(
      [&rt, id](auto handler, std::shared_ptr<Job> shared_job) {
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        auto complete = [shared](Joined<R> result) {
          auto ex = asio::get_associated_executor(*shared);
          asio::post(ex, [shared, result = std::move(result)]() mutable {
            std::move (*shared)(std::move(result));
          });
        };
        const bool queued = rt.post_blocking(
            [id, shared_job, complete]() { complete(detail::run_catching(id, *shared_job)); });
        if (!queued) {
          Joined<R> cancelled;
          cancelled.failure = TaskFailure{TaskFailure::Kind::cancelled, id, {}};
          complete(std::move(cancelled));
        }
      },
      asio::use_awaitable, std::make_shared<Job>(std::forward<F>(job)));
}

// Drives task to completion from a thread that is not a worker thread: builds a multi-threaded
// run time of its own (one worker per logical processor), waits for the task, shuts the run
// time down and returns the task's value (or rethrows its exception); a run time that cannot
// be built throws std::runtime_error. Called from a worker thread, it blocks that worker in
// place while the task and the queued work run on the other workers; on a current_thread run
// time that throws std::runtime_error("can call blocking only when running on the
// multi-threaded runtime").
template <class T>
T block_on(Task<T> task) {
  if (Runtime* rt = current()) {
    if (rt->flavor() != Flavor::multi_thread) detail::throw_not_multi_threaded();
    rt->begin_blocking();
    struct EndBlocking {
      Runtime* rt;
      ~EndBlocking() { rt->end_blocking(); }
    } end{rt};
    return asio::co_spawn(rt->executor(), std::move(task), asio::use_future).get();
  }
  Runtime own;
  auto future = asio::co_spawn(own.executor(), std::move(task), asio::use_future);
  if constexpr (std::is_void_v<T>) {
    future.get();
    own.shutdown();
  } else {
    T value = future.get();
    own.shutdown();
    return value;
  }
}

}  // namespace velto::runtime
