// The run time: worker marking, blocking pool, task failure texts, block_on in its three cases.
#include "runtime/runtime.h"

#include "support/thread_start_fault.h"

#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <future>
#include <set>

namespace velto::runtime {
namespace {

// Returns current() as seen from inside a task running on the pool.
Task<Runtime*> where_am_i() { co_return current(); }

// current() is &rt inside a task on a worker, but nullptr on the test thread and inside a job run
// through post_blocking.
TEST(Runtime, WorkersKnowTheirRunTimeOtherThreadsDoNot) {
  Runtime rt(Flavor::multi_thread, 2);
  EXPECT_EQ(rt.worker_count(), 2u);
  EXPECT_EQ(current(), nullptr);
  auto seen = asio::co_spawn(rt.executor(), where_am_i(), asio::use_future).get();
  EXPECT_EQ(seen, &rt);

  std::promise<Runtime*> on_blocking;
  ASSERT_TRUE(rt.post_blocking([&] { on_blocking.set_value(current()); }));
  EXPECT_EQ(on_blocking.get_future().get(), nullptr);
}

// A default Runtime makes one worker per logical processor, while current_thread reports one
// worker despite the requested 8.
TEST(Runtime, DefaultWorkerCountIsOnePerLogicalProcessor) {
  Runtime rt;
  EXPECT_EQ(rt.worker_count(), detail::logical_processors());
  Runtime single(Flavor::current_thread, 8);
  EXPECT_EQ(single.worker_count(), 1u);
}

TEST(Runtime, TaskFailureTexts) {
  EXPECT_EQ(
      (TaskFailure{TaskFailure::Kind::panicked_with_message, 7, "say \"hi\"\\\n\x01"}).describe(),
      "task 7 panicked with message \"say \\\"hi\\\"\\\\\\n\\u{1}\"");
  EXPECT_EQ((TaskFailure{TaskFailure::Kind::panicked, 3, {}}).describe(), "task 3 panicked");
  EXPECT_EQ((TaskFailure{TaskFailure::Kind::cancelled, 9, {}}).describe(), "task 9 was cancelled");
}

// Each job is awaited before the next is started. A thrown std::exception becomes
// panicked_with_message carrying what(); anything else thrown, such as the int 5, becomes plain
// panicked.
Task<std::vector<Joined<int>>> run_three_blocking() {
  std::vector<Joined<int>> out;
  auto value = [] { return 42; };
  auto panic_text = []() -> int { throw std::runtime_error("boom"); };
  auto panic_other = []() -> int { throw 5; };
  out.push_back(co_await spawn_blocking(value));
  out.push_back(co_await spawn_blocking(panic_text));
  out.push_back(co_await spawn_blocking(panic_other));
  co_return out;
}

TEST(Runtime, SpawnBlockingGivesValueOrPanicWithDistinctTaskNumbers) {
  Runtime rt(Flavor::multi_thread, 2);
  auto results = asio::co_spawn(rt.executor(), run_three_blocking(), asio::use_future).get();
  ASSERT_EQ(results.size(), 3u);
  ASSERT_TRUE(results[0].ok());
  EXPECT_EQ(*results[0].value, 42);
  ASSERT_TRUE(results[1].failure);
  EXPECT_EQ(results[1].failure->kind, TaskFailure::Kind::panicked_with_message);
  EXPECT_EQ(results[1].failure->message, "boom");
  ASSERT_TRUE(results[2].failure);
  EXPECT_EQ(results[2].failure->kind, TaskFailure::Kind::panicked);
  // The two failed jobs must carry different task numbers, and neither may be zero.
  std::set<std::uint64_t> ids{results[1].failure->task_id, results[2].failure->task_id};
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_GT(*ids.begin(), 0u);
}

TEST(Runtime, BlockingPoolGrowsSoWaitingJobsDoNotStarveEachOther) {
  // Each job waits for the next one to start: only a pool that grows finishes.
  Runtime rt(Flavor::multi_thread, 1);
  constexpr int kJobs = 20;
  std::vector<std::promise<void>> started(kJobs);
  std::atomic<int> finished{0};
  std::promise<void> all_done;
  // Job i waits until job i+1 has started, so all twenty jobs must be on threads at the same time
  // before the last one can finish and release the rest.
  for (int i = 0; i < kJobs; ++i) {
    rt.post_blocking([&, i] {
      started[i].set_value();
      if (i + 1 < kJobs) started[i + 1].get_future().wait();
      if (++finished == kJobs) all_done.set_value();
    });
  }
  all_done.get_future().wait();
  EXPECT_EQ(finished.load(), kJobs);
}

// In turn, the first, second and third worker start is refused. Construction must throw
// runtime_error instead of leaving a half-built run time.
TEST(Runtime, WorkerThatCannotStartFailsTheConstructionCleanly) {
  // The workers already running are stopped and joined; the process goes on.
  for (const int refused : {1, 2, 3}) {
    const auto fault = velto::testing::ThreadStartFault::from_nth(refused);
    try {
      Runtime rt(Flavor::multi_thread, 3);
      ADD_FAILURE() << "start " << refused << " was refused, yet the run time was built";
    } catch (const std::runtime_error& e) {
      // rfind with position 0 can only match at the start, so this checks that the message begins
      // with the prefix.
      EXPECT_EQ(std::string(e.what()).rfind("the run time could not be created: ", 0), 0u)
          << e.what();
    }
  }
}

Task<Joined<int>> blocking_answer() {
  auto answer = [] { return 42; };
  co_return co_await spawn_blocking(answer);
}

// While thread starts are refused, post_blocking returns false and spawn_blocking yields a
// cancelled failure rather than hanging. After fault is destroyed, the same call returns 42.
TEST(Runtime, BlockingJobWithoutAThreadIsCancelled) {
  Runtime rt(Flavor::multi_thread, 1);
  {
    const auto fault = velto::testing::ThreadStartFault::from_nth(1);
    EXPECT_FALSE(rt.post_blocking([] {}));
    const auto joined = asio::co_spawn(rt.executor(), blocking_answer(), asio::use_future).get();
    ASSERT_TRUE(joined.failure);
    EXPECT_EQ(joined.failure->kind, TaskFailure::Kind::cancelled);
  }
  // Once threads start again, so does blocking work.
  const auto joined = asio::co_spawn(rt.executor(), blocking_answer(), asio::use_future).get();
  EXPECT_EQ(joined.value, 42);
}

// After shutdown, post_blocking returns false instead of queueing the job.
TEST(Runtime, PostAfterShutdownIsRefused) {
  Runtime rt(Flavor::multi_thread, 1);
  rt.shutdown();
  EXPECT_FALSE(rt.post_blocking([] {}));
}

// The 1 ms timer forces a real suspension, so whoever runs this task must keep its executor
// running until the timer completes.
Task<int> sleepy_value(int v) {
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(1));
  co_await timer.async_wait(asio::use_awaitable);
  co_return v;
}

Task<int> note_runtime_then_value(Runtime*& seen) {
  seen = current();
  co_return co_await sleepy_value(5);
}

// On a thread with no run time, block_on provides one for the task: the task sees a non-null
// current(), and the test thread still sees nullptr afterwards.
TEST(BlockOn, FromAPlainThreadBuildsItsOwnRunTime) {
  Runtime* seen = nullptr;
  int value = block_on(note_runtime_then_value(seen));
  EXPECT_EQ(value, 5);
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(current(), nullptr);
}

// The task throws before it ever suspends, and block_on rethrows that exception to its caller.
TEST(BlockOn, RethrowsTheTasksException) {
  EXPECT_THROW(block_on([]() -> Task<int> {
                 throw std::runtime_error("probe failed");
                 co_return 0;
               }()),
               std::runtime_error);
}

// Calls block_on from inside a task; the next three tests vary the flavor and the worker count
// around this call.
Task<int> nested_block_on() { co_return block_on(sleepy_value(9)); }

TEST(BlockOn, InsideAMultiThreadedRunTimeBlocksInPlace) {
  Runtime rt(Flavor::multi_thread, 2);
  EXPECT_EQ(asio::co_spawn(rt.executor(), nested_block_on(), asio::use_future).get(), 9);
}

// Even when the caller is the only worker, the nested timer task still completes and 9 comes back
// rather than the call hanging.
TEST(BlockOn, OnTheOnlyWorkerHandsTheQueuedWorkOn) {
  Runtime rt(Flavor::multi_thread, 1);
  EXPECT_EQ(asio::co_spawn(rt.executor(), nested_block_on(), asio::use_future).get(), 9);
}

// On a current_thread run time, block_on throws; use_future carries that exception out through
// future.get().
TEST(BlockOn, InsideACurrentThreadRunTimeIsRefused) {
  Runtime rt(Flavor::current_thread);
  auto future = asio::co_spawn(rt.executor(), nested_block_on(), asio::use_future);
  try {
    future.get();
    FAIL() << "expected a refusal";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "can call blocking only when running on the multi-threaded runtime");
  }
}

// Every call to global() returns the same object, and spawn runs its task there, so current()
// inside the task equals &a.
TEST(Runtime, GlobalIsCreatedOnceAndSpawnRunsThere) {
  Runtime& a = global();
  EXPECT_EQ(&a, &global());
  std::promise<Runtime*> seen;
  spawn([](std::promise<Runtime*>& out) -> Task<void> {
    out.set_value(current());
    co_return;
  }(seen));
  EXPECT_EQ(seen.get_future().get(), &a);
}

}  // namespace
}  // namespace velto::runtime
