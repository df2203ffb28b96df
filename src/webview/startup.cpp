// Context thread and start-up failure handling.
#include "webview/startup.h"

#include "log/panic_message.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <variant>

namespace velto::webview {
namespace {

constexpr const char* CONTEXT_THREAD_NAME = "gen-context";

struct ThreadJob {
  std::function<context::Context()> build;
  ContextOutcome outcome;
};

void* context_thread_main(void* arg) {
  auto* job = static_cast<ThreadJob*>(arg);
  try {
    job->outcome.context.emplace(job->build());
    job->outcome.kind = ContextOutcome::Kind::Built;
  } catch (...) {
    job->outcome.kind = ContextOutcome::Kind::Panicked;
    job->outcome.error = log::panic_message(std::current_exception());
  }
  if (job->outcome.kind == ContextOutcome::Kind::Panicked) {
    std::fprintf(stderr, "thread '%s' panicked: %s\n", CONTEXT_THREAD_NAME,
                 job->outcome.error.c_str());
  }
  return nullptr;
}

}  // namespace

ContextOutcome build_context_on_thread(std::function<context::Context()> build) {
  auto job = std::make_unique<ThreadJob>();
  job->build = std::move(build);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, CONTEXT_THREAD_STACK);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, context_thread_main, job.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    ContextOutcome failed;
    failed.kind = ContextOutcome::Kind::SpawnFailed;
    failed.error = std::strerror(rc);
    return failed;
  }
  pthread_setname_np(thread, CONTEXT_THREAD_NAME);
  pthread_join(thread, nullptr);
  return std::move(job->outcome);
}

[[noreturn]] void build_and_run(Builder builder, std::function<context::Context()> build_context) {
  ContextOutcome outcome = build_context_on_thread(std::move(build_context));
  switch (outcome.kind) {
    case ContextOutcome::Kind::SpawnFailed:
      std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", outcome.error.c_str());
      std::fflush(stderr);
      std::_Exit(STARTUP_FAILURE_EXIT);
    case ContextOutcome::Kind::Panicked:
      std::fprintf(stderr, "the generated application context panicked during its creation\n");
      std::fflush(stderr);
      std::_Exit(STARTUP_FAILURE_EXIT);
    case ContextOutcome::Kind::Built:
      break;
  }
  std::variant<std::unique_ptr<App>, std::string> built;
  try {
    built = builder.build(std::move(*outcome.context));
  } catch (...) {
    built = log::panic_message(std::current_exception());
  }
  if (auto* error = std::get_if<std::string>(&built)) {
    std::fprintf(stderr, "error while running the application: %s\n", error->c_str());
    std::fflush(stderr);
    std::_Exit(STARTUP_FAILURE_EXIT);
  }
  std::get<std::unique_ptr<App>>(built)->run();
  std::abort();  // run() ends the process itself
}

[[noreturn]] void run_startup(const std::function<void()>& start) {
  try {
    start();
  } catch (...) {
    std::fprintf(stderr, "thread 'main' panicked: %s\n",
                 log::panic_message(std::current_exception()).c_str());
    std::fflush(stderr);
    std::_Exit(STARTUP_FAILURE_EXIT);
  }
  std::abort();  // start-up ends the process itself
}

}  // namespace velto::webview
