// Start-up pieces: the start line's argument list and the context thread.
#include "webview/startup.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velto::webview {
namespace {

// The builder closure records, from inside its own thread, that thread's id, stack size and name,
// so each property of the context thread can be checked after it joins.
TEST(ContextThread, BuildsOnANamedThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  char name[32] = {};
  pthread_t caller = pthread_self();
  pthread_t builder{};
  ContextOutcome outcome = build_context_on_thread([&] {
    builder = pthread_self();
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
    return context::build_context(context::AssetTable(context::embedded_assets()));
  });
  ASSERT_EQ(outcome.kind, ContextOutcome::Kind::Built);
  ASSERT_TRUE(outcome.context);
  EXPECT_EQ(outcome.context->config.product_name, "Velto Diagnostic");
  EXPECT_FALSE(pthread_equal(caller, builder));
  // This is a lower bound, so a reported stack larger than the constant still passes.
  EXPECT_GE(stack, CONTEXT_THREAD_STACK);
  EXPECT_STREQ(name, "gen-context");
}

TEST(ContextThread, APanicIsReportedAsTheThreadsFailure) {
  ::testing::internal::CaptureStderr();
  // A thrown exception becomes a Panicked outcome with no context, its message as the error, and a
  // panic line naming the thread on stderr.
  ContextOutcome outcome = build_context_on_thread(
      []() -> context::Context { throw std::runtime_error("invalid package version"); });
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(outcome.kind, ContextOutcome::Kind::Panicked);
  EXPECT_FALSE(outcome.context);
  EXPECT_EQ(outcome.error, "invalid package version");
  EXPECT_EQ(err, "thread 'gen-context' panicked: invalid package version\n");
}

// Whatever the main thread throws during start-up ends the process with 101, not an abort.
TEST(StartupDeathTest, AnExceptionOnTheMainThreadEndsWithStatus101) {
  // The threadsafe style re-executes the test binary for each death statement instead of only
  // forking the current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_startup([] { throw std::runtime_error("no such directive"); }),
              ::testing::ExitedWithCode(STARTUP_FAILURE_EXIT),
              "^thread 'main' panicked: no such directive\n$");
  // A thrown value that is not an exception reports "unknown panic"; the anchors require exactly
  // that one line.
  EXPECT_EXIT(run_startup([] { throw 7; }), ::testing::ExitedWithCode(STARTUP_FAILURE_EXIT),
              "^thread 'main' panicked: unknown panic\n$");
}

}  // namespace
}  // namespace velto::webview
