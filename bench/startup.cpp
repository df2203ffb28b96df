// Start-up: time from process start to the page's first IPC call, for the program and for
// a bare WebKitGTK window, and the program's own resident memory at that moment (its pid
// only: the WebKit web and network processes are not counted). Needs an X display; run it
// under Xvfb. Prints the ratio and the memory at the end.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#ifndef VELTO_PROGRAM_PATH
#error "VELTO_PROGRAM_PATH must be defined by the build"
#endif
#ifndef VELTO_BARE_WEBVIEW_PATH
#error "VELTO_BARE_WEBVIEW_PATH must be defined by the build"
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Start {
  double seconds;
  long rss_kib;
};

// The first "ipc <command> from <page>" line on standard error marks the page's first call,
// as long as the page came from the custom scheme.
bool is_first_call(const std::string& line) {
  auto at = line.find("ipc ");
  return at != std::string::npos && (line.find(" from velto://", at) != std::string::npos ||
                                     line.find(" from bare://", at) != std::string::npos);
}

long rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Ends the process group the child leads: the child and the WebKit processes it started.
void stop(pid_t pid) {
  kill(-pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    if (i == 199) {
      kill(-pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    usleep(10000);
  }
  // Give the web processes of the group the same ending before the next start.
  kill(-pid, SIGKILL);
}

std::optional<Start> start_once(const char* path, std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "pipe failed";
    return std::nullopt;
  }
  auto begin = Clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    error = "fork failed";
    return std::nullopt;
  }
  if (pid == 0) {
    setpgid(0, 0);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    setenv("VELTO_LOG", "debug", 1);
    setenv("GDK_BACKEND", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");
    execl(path, path, static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);
  close(fds[1]);

  std::optional<Start> result;
  std::string pending;
  char buf[4096];
  auto deadline = begin + std::chrono::seconds(60);
  while (!result) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      error = std::string(path) + " made no IPC call within 60 s";
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) {
      error = std::string(path) + " ended before its page called";
      break;
    }
    pending.append(buf, static_cast<std::size_t>(n));
    for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (is_first_call(line)) {
        double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        result = Start{seconds, rss_kib(pid)};
        break;
      }
    }
  }
  stop(pid);
  close(fds[0]);
  return result;
}

std::vector<Start> program_runs;
std::vector<Start> bare_runs;

void measure(benchmark::State& state, const char* path, std::vector<Start>& runs) {
  for (auto _ : state) {
    std::string error;
    auto start = start_once(path, error);
    if (!start) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(start->seconds);
    state.counters["rss_MiB"] = static_cast<double>(start->rss_kib) / 1024.0;
    runs.push_back(*start);
  }
}

void BM_BareWebViewFirstCall(benchmark::State& state) {
  measure(state, VELTO_BARE_WEBVIEW_PATH, bare_runs);
}
void BM_ProgramFirstCall(benchmark::State& state) {
  measure(state, VELTO_PROGRAM_PATH, program_runs);
}

// Each run is a whole process start, so a handful of them; the first ones warm the caches.
BENCHMARK(BM_BareWebViewFirstCall)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramFirstCall)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::printf("startup bench skipped: DISPLAY is not set; run it under Xvfb (xvfb-run -a)\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (program_runs.empty() || bare_runs.empty()) return 0;

  std::vector<double> program_s, bare_s, rss;
  for (const Start& s : program_runs) program_s.push_back(s.seconds);
  for (const Start& s : bare_runs) bare_s.push_back(s.seconds);
  for (const Start& s : program_runs) rss.push_back(static_cast<double>(s.rss_kib));
  double ratio = median(program_s) / median(bare_s);
  std::printf("first IPC call: program %.1f ms, bare web view %.1f ms (medians)\n",
              median(program_s) * 1000, median(bare_s) * 1000);
  std::printf("start-up ratio: %.2fx (target at most 1.15x): %s\n", ratio,
              ratio <= 1.15 ? "within" : "over");
  std::printf("program resident memory at ready: %.1f MiB (VmRSS, median, own process only)\n",
              median(rss) / 1024.0);
  return 0;
}
