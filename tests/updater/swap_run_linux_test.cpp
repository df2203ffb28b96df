// The Linux swap script run for real by /bin/sh, with a stand-in sleep that only counts, and
// its detached start.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "support.h"
#include "support/fake_programs.h"
#include "updater/files.h"
#include "updater/platform.h"
#include "updater/swap.h"
#include "updater/swap_script.h"

// The environment handed to the target started with posix_spawn.
extern char** environ;

namespace velto::updater {
namespace {

using namespace test_support;

// A fresh folder holding the download, a lock file and the generated swap script, with a log of
// the calls to sleep.
class LinuxSwapScript : public ::testing::Test {
 protected:
  TempDir dir;
  // An apostrophe, double quotes and a $ in the folder name: any quoting slip in the script breaks
  // the path or expands $HOME.
  fs::path app_dir = dir.path() / "it's \"the\" app $HOME";
  fs::path exe = app_dir / "Velto Diagnostic";
  fs::path download = app_dir / "Velto Diagnostic.new.exe";
  fs::path lock = dir.path() / "velto-diagnostic-update.lock";
  fs::path script = dir.path() / "velto-diagnostic-update-1.sh";
  fs::path sleeps = dir.path() / "sleeps.log";
  // The new program only touches <its own path>.started, so a test can see it was started at the
  // exe path.
  std::string new_program = "#!/bin/sh\ntouch \"$0.started\"\n";

  void SetUp() override {
    fs::create_directories(app_dir);
    write_bytes(download, new_program);
    // The script must remove this lock file when it is done.
    write_bytes(lock, "1");
    write_bytes(script, linux_swap_script(download.string(), exe.string(), lock.string()));
  }

  int run_script() {
    // The fixtures' sleep-path folder comes first in PATH, so the sleep the script calls is the
    // one that logs each call to VELTO_TEST_SLEEP_LOG.
    return run_shell("VELTO_TEST_SLEEP_LOG=" + sh_quote(sleeps.string()) +
                     " PATH=" + sh_quote(std::string(VELTO_TEST_FIXTURES) + "/updater/sleep-path") +
                     ":\"$PATH\" sh " + sh_quote(script.string()));
  }

  std::size_t sleep_calls() {
    const std::string log = read_bytes(sleeps);
    // Each call logs 2 and a newline, so the count of newlines is the count of sleeps.
    for (char c : log) EXPECT_TRUE(c == '2' || c == '\n') << log;
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
  }

  // The script removes the download, the lock and its own file, on success and on giving up alike.
  void expect_cleaned_up() {
    EXPECT_FALSE(fs::exists(download));
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_FALSE(fs::exists(script));
  }
};

TEST_F(LinuxSwapScript, CopiesOverAFreeTargetAndStartsIt) {
  write_bytes(exe, "#!/bin/sh\nexit 0\n");
  make_executable(exe);
  // With a free target there is one sleep in all; the new program starts in the background, hence
  // the wait for its mark.
  EXPECT_EQ(run_script(), 0);
  EXPECT_EQ(read_bytes(exe), new_program);
  EXPECT_TRUE(wait_until([&] { return fs::exists(exe.string() + ".started"); }));
  EXPECT_EQ(sleep_calls(), 1u);
  expect_cleaned_up();
}

TEST_F(LinuxSwapScript, GivesUpAfterThirtyAttemptsWhileTheTargetRuns) {
  // A running program cannot be overwritten ("text file busy"), like a locked file on Windows.
  fs::copy_file("/bin/sleep", exe);
  make_executable(exe);
  const std::string target = exe.string();
  char* argv[] = {const_cast<char*>(target.c_str()), const_cast<char*>("600"), nullptr};
  pid_t running = -1;
  // The target keeps running for 600 seconds, far longer than the script keeps trying.
  ASSERT_EQ(posix_spawn(&running, target.c_str(), nullptr, nullptr, argv, environ), 0);
  const std::string original = read_bytes(exe);

  // The target is killed and reaped only after the script has finished.
  const int status = run_script();
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);

  // Exit 1 after 30 sleeps, the target unchanged byte for byte, the new program never started, and
  // the files still cleaned up.
  EXPECT_EQ(status, 1);
  EXPECT_EQ(sleep_calls(), 30u);
  EXPECT_EQ(read_bytes(exe), original);
  EXPECT_FALSE(fs::exists(exe.string() + ".started"));
  expect_cleaned_up();
}

// After an update neither the script nor the program it restarts may hold the old
// support-server connection open: a socket of ours (Asio opens them without close-on-exec)
// stays out of the detached script.
TEST(LinuxSwapStart, TheScriptGetsOnlyItsStandardStreams) {
  TempDir dir;
  boost::asio::io_context io;
  // The acceptor keeps an open socket in this process while the script is started.
  boost::asio::ip::tcp::acceptor open_socket(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  velto::testing::FakePrograms fakes;
  fakes.list_descriptors("lister");
  const fs::path listing = dir.path() / "descriptors";
  const fs::path script = dir.path() / "list.sh";
  // The lister writes to .part and mv renames it, so the wait below only ever sees a finished
  // listing.
  write_bytes(script, sh_quote(fakes.program_path("lister").string()) + " > " +
                          sh_quote(listing.string() + ".part") + "\nmv " +
                          sh_quote(listing.string() + ".part") + " " + sh_quote(listing.string()) +
                          "\n");

  ASSERT_TRUE(start_swap_script(script).ok());
  ASSERT_TRUE(wait_until([&] { return fs::exists(listing); }));
  // An empty listing is the pass: no descriptor of this process, the socket included, reached the
  // script.
  EXPECT_EQ(read_bytes(listing), "");
}

TEST_F(LinuxSwapScript, SwapExecutableDoesNotWriteThroughALinkAtTheScriptsName) {
  write_bytes(exe, "#!/bin/sh\nexit 0\n");
  make_executable(exe);
  const fs::path temp = dir.path() / "temp";
  const fs::path victim = dir.path() / "victim";
  fs::create_directories(temp);
  write_bytes(victim, "not yours");
  // A link at the exact name swap_executable gives its script in temp, pointing at a file that
  // must not change.
  const fs::path planted = temp / swap_script_name(process_id());
  fs::create_symlink(victim, planted);

  // The started script waits at its first sleep until the gate opens.
  const fs::path gate = dir.path() / "gate";
  // PATH and the gate variable are set in this process because the started script inherits its
  // environment; both are restored right after the start.
  const std::string old_path = std::getenv("PATH");
  ::setenv("PATH", (std::string(VELTO_TEST_FIXTURES) + "/updater/sleep-path:" + old_path).c_str(),
           1);
  ::setenv("VELTO_TEST_SLEEP_GATE", gate.c_str(), 1);
  UpdaterSettings settings;
  settings.temp_dir = temp;
  // current_exe is overridden so the swap targets the fixture's exe.
  settings.current_exe = [this] { return Expected<fs::path>(exe); };
  const auto swapped = swap_executable(download, settings);
  ::setenv("PATH", old_path.c_str(), 1);
  ::unsetenv("VELTO_TEST_SLEEP_GATE");
  ASSERT_TRUE(swapped.ok()) << swapped.error();

  // The link was replaced by a regular file holding the script text rather than written through;
  // the victim is checked again after the script has run.
  EXPECT_EQ(read_bytes(victim), "not yours");
  EXPECT_FALSE(fs::is_symlink(planted));
  EXPECT_EQ(read_bytes(planted),
            linux_swap_script(download.string(), exe.string(), lock_path(temp).string()));
  // Opening the gate lets the script go on: it starts the new program and deletes its own file.
  write_bytes(gate, "");
  EXPECT_TRUE(wait_until([&] { return fs::exists(exe.string() + ".started"); }));
  EXPECT_TRUE(wait_until([&] { return !fs::exists(planted); }));
  EXPECT_EQ(read_bytes(victim), "not yours");
}

}  // namespace
}  // namespace velto::updater
