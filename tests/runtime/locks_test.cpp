// The asynchronous locks: exclusion, first-come-first-served fairness, writers not starved by a
// stream of readers, no worker thread held while waiting.
#include "runtime/locks.h"

#include <gtest/gtest.h>

#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <string>
#include <vector>

namespace velto::runtime {
namespace {

// One io_context on the test thread makes the interleaving deterministic; poll() runs what is
// ready (a suspended co_spawn keeps run() from returning).
struct Harness {
  asio::io_context io;
  std::vector<std::string> log;
  void start(Task<void> t) { asio::co_spawn(io, std::move(t), asio::detached); }
};

Task<void> reader(Harness& h, RwLock<int>& lock, std::string name, Mutex<int>& gate) {
  auto g = co_await lock.read();
  h.log.push_back(name + "+");
  { auto wait = co_await gate.lock(); }  // hold the read lock until the gate opens
  h.log.push_back(name + "-");
}

Task<void> writer(Harness& h, RwLock<int>& lock, std::string name, int value) {
  auto g = co_await lock.write();
  h.log.push_back(name + "+");
  *g = value;
  h.log.push_back(name + "-");
}

// Coroutine lambdas must not capture: the lambda object dies before the body runs.
Task<void> take(Mutex<int>& gate, std::optional<WriteGuard<int>>& out) {
  out.emplace(co_await gate.lock());
}

TEST(RwLock, WaitingWriterHoldsBackLaterReadersAndQueuedReadersEnterTogether) {
  Harness h;
  RwLock<int> lock(0);
  Mutex<int> gate;
  std::optional<WriteGuard<int>> closed;
  h.start(take(gate, closed));
  h.io.poll();
  h.io.restart();

  h.start(reader(h, lock, "r1", gate));
  h.start(writer(h, lock, "w1", 1));
  h.start(reader(h, lock, "r2", gate));
  h.start(reader(h, lock, "r3", gate));
  h.start(writer(h, lock, "w2", 2));
  h.io.poll();
  h.io.restart();
  // r1 holds the lock; w1 waits; r2 and r3 queue behind w1 instead of jumping ahead.
  EXPECT_EQ(h.log, (std::vector<std::string>{"r1+"}));

  closed.reset();  // open the gate: everything drains in arrival order
  h.io.run();
  EXPECT_EQ(h.log, (std::vector<std::string>{"r1+", "r1-", "w1+", "w1-", "r2+", "r3+", "r2-", "r3-",
                                             "w2+", "w2-"}));
}

Task<void> append_holding(Mutex<std::vector<int>>& m, int i, int& inside, int& most_inside) {
  auto g = co_await m.lock();
  ++inside;
  most_inside = std::max(most_inside, inside);
  // Yield while holding it: others must stay out.
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  g->push_back(i);
  --inside;
}

TEST(Mutex, ServesWaitersInArrivalOrderOneAtATime) {
  Harness h;
  Mutex<std::vector<int>> m;
  int inside = 0;
  int most_inside = 0;
  for (int i = 0; i < 5; ++i) h.start(append_holding(m, i, inside, most_inside));
  h.io.run();
  EXPECT_EQ(most_inside, 1);
  std::vector<int> seen;
  h.io.restart();
  h.start([](Mutex<std::vector<int>>& m, std::vector<int>& out) -> Task<void> {
    out = *co_await m.lock();
  }(m, seen));
  h.io.run();
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

struct Counters {
  std::atomic<int> writers_inside{0};
  std::atomic<int> readers_inside{0};
  std::atomic<bool> overlap{false};
};

Task<void> mixed_rounds(RwLock<long>& lock, Counters& c, int i) {
  for (int round = 0; round < 20; ++round) {
    if ((i + round) % 4 == 0) {
      auto g = co_await lock.write();
      if (++c.writers_inside != 1 || c.readers_inside != 0) c.overlap = true;
      co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
      ++*g;
      --c.writers_inside;
    } else {
      auto g = co_await lock.read();
      ++c.readers_inside;
      if (c.writers_inside != 0) c.overlap = true;
      co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
      --c.readers_inside;
    }
  }
}

Task<long> read_value(RwLock<long>& lock) { co_return *co_await lock.read(); }

TEST(RwLock, ManyTasksOnAPoolNeverOverlapAWriterAndNeverBlockAWorker) {
  // Two workers, many more tasks than workers, all waiting on one lock: a lock that blocked
  // threads instead of suspending tasks would deadlock here.
  Runtime rt(Flavor::multi_thread, 2);
  RwLock<long> lock(0);
  Counters c;
  constexpr int kTasks = 200;
  std::vector<std::future<void>> done;
  for (int i = 0; i < kTasks; ++i) {
    done.push_back(asio::co_spawn(rt.executor(), mixed_rounds(lock, c, i), asio::use_future));
  }
  for (auto& f : done) f.get();
  EXPECT_FALSE(c.overlap.load());
  EXPECT_EQ(asio::co_spawn(rt.executor(), read_value(lock), asio::use_future).get(),
            kTasks * 20 / 4);
}

}  // namespace
}  // namespace velto::runtime
