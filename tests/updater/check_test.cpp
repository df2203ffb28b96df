// check_for_updates against a local HTTPS update server, with real minisign signatures and
// the real swap script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "log/log.h"
#include "support.h"
#include "unwritable.h"
#include "updater/check.h"
#include "updater/files.h"
#include "updater/platform.h"
#include "updater/private_folder.h"

namespace velto::updater {
namespace {

using namespace test_support;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Json = nlohmann::json;

// Stands in for the app and records every exit code the updater asks for. emit always reports
// success.
class RecordingApp : public app::AppHandle {
 public:
  std::vector<int> exit_codes;
  bool emit(std::string_view, std::string) override { return true; }
  void request_exit(int code) override { exit_codes.push_back(code); }
};

// Collects the updater's log lines as "<level> <text>".
class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Returns a copy under the same mutex that base_sink holds around sink_it_, so a record being
  // logged cannot change the vector mid-copy.
  std::vector<std::string> lines() {
    std::lock_guard guard(mutex_);
    return lines_;
  }
  void clear() {
    std::lock_guard guard(mutex_);
    lines_.clear();
  }

 protected:
  // Keeps only the level and the payload, not the logger's name, so "updater:" in the expected
  // lines is part of the message text. spdlog spells the warn level "warning", so it is shortened
  // to "warn" to match the expectations.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const auto name = spdlog::level::to_string_view(msg.level);
    const std::string level =
        msg.level == spdlog::level::warn ? "warn" : std::string(name.data(), name.size());
    lines_.push_back(level + " " + std::string(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}

 private:
  std::vector<std::string> lines_;
};

// Every run of check_for_updates logs this line first; most expectations begin with it.
constexpr const char* kStart =
    "info updater: checking for updates on startup (windows portable mode)";
constexpr const char* kManifestPath = "/app/latest.json";
constexpr const char* kDownloadPath = "/files/Velto Diagnostic 0.0.16.exe";
// The download path with its spaces written as %20; it is both the server's route key and the path
// in the URL the manifest offers.
constexpr const char* kDownloadRoute = "/files/Velto%20Diagnostic%200.0.16.exe";

// Each test gets a fresh temporary folder, two signing keys, a local HTTPS server rooted in that
// folder, and settings that point the updater at them.
class UpdateCheck : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path temp = dir.path() / "temp folder";
  // The program's folder name holds a space and an apostrophe, so the updater is handed a path
  // with characters that need quoting.
  fs::path exe = dir.path() / "it's the app" / "Velto Diagnostic";
  // The name "release" ends up in the signature file, where ABadOrMissingSignatureWritesNothing
  // finds it and edits it. other_key is only used to sign with the wrong key.
  MinisignKey key = make_minisign_key(dir.path(), "release");
  MinisignKey other_key = make_minisign_key(dir.path(), "other");
  UpdateServer server{dir.path()};
  RecordingApp app;
  std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
  UpdaterSettings settings;
  // The whole route table, keyed by path. Each serve call re-sends all of it, so routes set
  // earlier stay served until they are replaced or erased.
  Json routes = Json::object();
  // The new program: a script that leaves a mark beside itself when started.
  std::string download = "#!/bin/sh\ntouch \"$0.started\"\n";

  void SetUp() override {
    // A proxy from the environment must not carry test requests off this machine.
    ::setenv("no_proxy", "*", 1);
    ::setenv("NO_PROXY", "*", 1);
    // The program is a runnable script that exits with 0, written into a folder created beside the
    // temporary one.
    fs::create_directories(temp);
    fs::create_directories(exe.parent_path());
    write_bytes(exe, "#!/bin/sh\nexit 0\n");
    make_executable(exe);
    auto& logger = velto::log::get("velto_diagnostic_lib");
    logger.sinks().push_back(sink);
    // Trace level lets records of every level reach the capture sink.
    logger.set_level(spdlog::level::trace);

    settings.manifest_url = server.url(kManifestPath);
    settings.public_key = key.public_base64;
    // Every offered version is compared against 0.0.15.
    settings.own_version = "0.0.15";
    settings.platform_key = "windows-x86_64";
    settings.temp_dir = temp;
    // The lambda reads exe through this at call time, so tests that reassign exe are seen without
    // rebuilding the lambda.
    settings.current_exe = [this] { return Expected<fs::path>(exe); };
    // Real time by default; LockAge swaps in fixed tick values.
    settings.now = [] { return now_ticks(); };
    // Trusts the test CA so the local server's certificate verifies; RequestFailures points this
    // at a missing file to see the TLS failure.
    settings.ca_file = test_pki().ca_file.string();
  }

  // The logger outlives the fixture, so the sink is taken off it; otherwise records from later
  // tests would pile into a finished test's sink.
  void TearDown() override {
    auto& sinks = velto::log::get("velto_diagnostic_lib").sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
  }

  fs::path lock() const { return temp / "velto-diagnostic-update.lock"; }
  // The download is staged beside the program under the name new_exe_path derives.
  fs::path new_exe() const { return new_exe_path(exe); }

  // A route is a JSON object. The keys used here are body, file, status, headers and truncate.
  void serve(const std::string& path, Json route) {
    routes[path] = std::move(route);
    server.set_routes(routes.dump());
  }
  // The manifest maps the platform key to an object holding the download URL; the key matches
  // settings.platform_key.
  void serve_manifest(const std::string& version) {
    serve(kManifestPath,
          {{"body", Json{{"version", version},
                         {"platforms", {{"windows-x86_64", {{"url", server.url(kDownloadRoute)}}}}}}
                        .dump()}});
  }
  // The download and its signature, signed by `signer`.
  void serve_signed_download(const MinisignKey& signer, bool legacy = false) {
    // Both files sit in the test folder root, so each call overwrites the last download and
    // signature.
    const fs::path file = dir.path() / "download.bin";
    const fs::path sig = dir.path() / "download.bin.sig";
    write_bytes(file, download);
    minisign_sign(signer, file, sig, legacy);
    // The signature is served at the download's URL plus ".sig", which is where the updater asks
    // for it.
    serve(kDownloadRoute, {{"file", file.string()}});
    serve(std::string(kDownloadRoute) + ".sig", {{"file", sig.string()}});
  }

  // Clears earlier records so the returned lines are only this call's.
  std::vector<std::string> run() {
    sink->clear();
    check_for_updates(app, settings);
    return sink->lines();
  }
};

std::string available_line(const std::string& version, const std::string& url) {
  return "info updater: update " + version + " available, downloading " + url;
}

// An equal version, an equal one with a "v" prefix, a lower pre-release and a lower version all
// count as no update. "0.0.15+" has empty build metadata and is invalid. In none of these cases is
// a lock taken.
TEST_F(UpdateCheck, NoUpdateUnlessTheOfferIsStrictlyHigher) {
  for (const char* version : {"0.0.15", "v0.0.15", "0.0.15-rc.1", "0.0.14", "0.0.15+"}) {
    serve_manifest(version);
    const auto lines = run();
    const std::string expected = std::string(version) == "0.0.15+"
                                     ? "warn updater: manifest version is invalid semver"
                                     : "info updater: no update available";
    EXPECT_THAT(lines, ElementsAre(kStart, expected)) << version;
    EXPECT_FALSE(fs::exists(lock())) << version;
  }
  // An upper-case V, a doubled v, a two-part version and a blank are all rejected as invalid.
  for (const char* version : {"V0.0.16", "vv0.0.16", "0.0", " "}) {
    serve_manifest(version);
    EXPECT_THAT(run(), ElementsAre(kStart, "warn updater: manifest version is invalid semver"))
        << version;
  }
  EXPECT_THAT(app.exit_codes, IsEmpty());
}

// The second value of each pair is how the updater logs the version. Surrounding spaces and one
// leading "v" are dropped. "0.0.15+1" counts as higher than 0.0.15.
TEST_F(UpdateCheck, AHigherOfferIsDownloadedUnderALock) {
  // No download is served, so each pass ends at the download after taking the lock.
  const std::pair<const char*, const char*> cases[] = {
      {" v0.0.16 ", "0.0.16"},
      {"0.0.16-rc.1", "0.0.16-rc.1"},
      {"0.0.15+1", "0.0.15+1"},
      {"1.0.0-beta+exp.7", "1.0.0-beta+exp.7"},
  };
  for (const auto& [version, normal] : cases) {
    // Each pass leaves its lock behind, so it is removed first or the next pass would be skipped.
    fs::remove(lock());
    serve_manifest(version);
    EXPECT_THAT(run(), ElementsAre(kStart, available_line(normal, server.url(kDownloadRoute)),
                                   "warn updater: download returned error (HTTP status 404)"))
        << version;
    // The lock file holds the updating process's id as decimal text.
    EXPECT_EQ(read_bytes(lock()), std::to_string(::getpid()));
    EXPECT_FALSE(fs::exists(new_exe()));
  }
  // The lock left behind keeps the next start off.
  EXPECT_THAT(run(), ElementsAre(kStart, "info updater: update already in progress, skipping"));
}

// The fixtures' sleep-path folder goes first on PATH, with a gate file and a log file named in the
// environment. The swap script's waits then go through that folder, which lets the test hold the
// script until the gate exists and read what it logged.
TEST_F(UpdateCheck, ASignedUpdateIsSwappedInAndTheAppExits) {
  const fs::path gate = dir.path() / "gate";
  const fs::path sleeps = dir.path() / "sleeps.log";
  const std::string old_path = std::getenv("PATH");
  ::setenv("PATH", (std::string(VELTO_TEST_FIXTURES) + "/updater/sleep-path:" + old_path).c_str(),
           1);
  ::setenv("VELTO_TEST_SLEEP_GATE", gate.c_str(), 1);
  ::setenv("VELTO_TEST_SLEEP_LOG", sleeps.c_str(), 1);

  serve_manifest("0.0.16");
  serve_signed_download(key);
  // PATH is restored right after the check. The detached script was started with the changed PATH
  // and keeps it.
  const auto lines = run();
  ::setenv("PATH", old_path.c_str(), 1);

  EXPECT_THAT(lines, ElementsAre(kStart, available_line("0.0.16", server.url(kDownloadRoute))));
  // A successful swap hand-off asks the app to exit with code 0.
  EXPECT_THAT(app.exit_codes, ElementsAre(0));
  EXPECT_EQ(read_bytes(new_exe()), download);
  EXPECT_EQ(read_bytes(lock()), std::to_string(::getpid()));
  // The script's name is derived from the process id and it lives in the temporary folder; its
  // text must equal swap_script_text for the staged download, the program and the lock.
  const fs::path script = temp / swap_script_name(process_id());
  EXPECT_EQ(read_bytes(script), swap_script_text(new_exe(), exe, lock()).value());
  EXPECT_THAT(server.requests(), HasSubstr("GET " + std::string(kDownloadRoute) + ".sig\n"));

  // Let the detached script go on: it copies, starts the new program and cleans up.
  write_bytes(gate, "");
  // The script deletes itself as it finishes, and the new program leaves a ".started" mark beside
  // itself. Waiting on both means the copy has run before the file checks below.
  ASSERT_TRUE(wait_until([&] { return !fs::exists(script); }));
  ASSERT_TRUE(wait_until([&] { return fs::exists(exe.string() + ".started"); }));
  EXPECT_EQ(read_bytes(exe), download);
  EXPECT_FALSE(fs::exists(new_exe()));
  EXPECT_FALSE(fs::exists(lock()));
  // The sleep log is expected to hold exactly one line, 2.
  EXPECT_EQ(read_bytes(sleeps), "2\n");
}

// Three unusable temporary folders: one refused by private_folder, one that does not exist and one
// that is a file. Each is found when the script is written, before any download request.
TEST_F(UpdateCheck, AnUpdateThatCannotBeSwappedInIsNotDownloaded) {
  // Someone made our folder first and left a lock dated in the future.
  const fs::path shared = dir.path() / "shared tmp";
  const fs::path planted = shared / ("velto-diagnostic-" + std::to_string(::geteuid()));
  fs::create_directories(planted);
  // Full permissions make the folder writable by other users, which is what private_folder
  // refuses; that refusal, not a path, becomes settings.temp_dir.
  fs::permissions(planted, fs::perms::all, fs::perm_options::replace);
  const fs::path planted_lock = planted / "velto-diagnostic-update.lock";
  write_bytes(planted_lock, "theirs");
  // The lock dated a day ahead is a trap: it must come through untouched, as checked at the end.
  fs::last_write_time(planted_lock, fs::file_time_type::clock::now() + std::chrono::hours(24));
  const fs::path not_a_folder = dir.path() / "a file";
  write_bytes(not_a_folder, "");

  struct Case {
    Expected<fs::path> temp_dir;
    std::string error;
  };
  const Case cases[] = {
      {private_folder(nullptr, shared.c_str(), ::geteuid()),
       planted.string() + " can be written by other users"},
      {dir.path() / "missing temp", "No such file or directory"},
      {not_a_folder, "Not a directory"},
  };
  serve_manifest("0.0.16");
  serve_signed_download(key);
  for (const auto& c : cases) {
    settings.temp_dir = c.temp_dir;
    // The server's request log only grows, so the check compares it against a snapshot plus the
    // one manifest request.
    const auto requests_before = server.requests();
    EXPECT_THAT(
        run(),
        ElementsAre(kStart, available_line("0.0.16", server.url(kDownloadRoute)),
                    "warn updater: failed to swap executable (write cmd failed: " + c.error + ")"));
    // Only the manifest was asked for: nothing downloaded, nothing beside the program.
    EXPECT_EQ(server.requests(), requests_before + "GET " + kManifestPath + "\n") << c.error;
    EXPECT_FALSE(fs::exists(new_exe())) << c.error;
    EXPECT_FALSE(fs::exists(lock())) << c.error;
  }
  EXPECT_THAT(app.exit_codes, IsEmpty());
  EXPECT_EQ(read_bytes(planted_lock), "theirs");
  // The planted folder still holds only its lock, so nothing was written into it.
  EXPECT_EQ(std::distance(fs::directory_iterator(planted), fs::directory_iterator()), 1);
}

// Each case blocks the swap in its own way. Cases this machine cannot stage are collected and
// reported as a skip after the others have run.
TEST_F(UpdateCheck, WhatWouldStopTheSwapIsFoundBeforeTheDownload) {
  // Each of these used to be found only after the download; a program file that cannot be
  // written even let the program exit for a swap that then gave up.
  std::unique_ptr<Unwritable> held;
  std::vector<std::string> not_staged;
  const auto unwritable = [&](const fs::path& path,
                              std::initializer_list<Unwritable::Means> means) {
    // The Unwritable object keeps its condition in place while it lives; resetting held lifts it.
    held = std::make_unique<Unwritable>(path, means);
    if (!held->staged()) not_staged.push_back(path.filename().string() + ": " + held->why_not());
    return held->staged();
  };
  using Means = Unwritable::Means;
  struct Case {
    const char* name;
    std::function<bool()> stage;  // false when this machine cannot stage it
    std::function<std::string()> last_line;
  };
  const Case cases[] = {
      {"program file immutable or on a read-only mount",
       [&] {
         // Either an immutable flag or a read-only mount will do, whichever this machine allows.
         return unwritable(exe, {Means::immutable_flag, Means::read_only_mount});
       },
       [&] {
         return "warn updater: failed to swap executable (the program's file cannot be "
                "written: " +
                held->refusal() + ")";
       }},
      {"program file of mode 0555",
       [&] {
         // Root writes over it anyway, and so would the swap.
         fs::permissions(exe, fs::perms(0555), fs::perm_options::replace);
         // Root can write over a mode-0555 file, so under root the case is not staged.
         return ::geteuid() != 0;
       },
       [] {
         return std::string(
             "warn updater: failed to swap executable (the program's file cannot "
             "be written: Permission denied)");
       }},
      {"program folder on a read-only mount",
       [&] { return unwritable(exe.parent_path(), {Means::read_only_mount}); },
       [] { return std::string("warn updater: failed to write new exe (Read-only file system)"); }},
      {"a folder at the lock's name",
       [&] {
         // Old enough to count as stale, and not empty, so it cannot be cleared away.
         fs::create_directories(lock() / "inside");
         // A lock one hour old is stale, so the updater tries to clear it. A folder with an entry
         // inside cannot be removed, and the write then fails with "Is a directory".
         fs::last_write_time(lock(), fs::file_time_type::clock::now() - std::chrono::hours(1));
         return true;
       },
       [] {
         return std::string(
             "warn updater: failed to swap executable (write cmd failed: Is a directory)");
       }},
  };
  serve_manifest("0.0.16");
  serve_signed_download(key);
  for (const auto& c : cases) {
    // Resetting held undoes any partial staging before the next case.
    if (!c.stage()) {
      held.reset();
      continue;
    }
    const auto requests_before = server.requests();
    EXPECT_THAT(run(), ElementsAre(kStart, available_line("0.0.16", server.url(kDownloadRoute)),
                                   c.last_line()))
        << c.name;
    EXPECT_EQ(server.requests(), requests_before + "GET " + kManifestPath + "\n") << c.name;
    EXPECT_FALSE(fs::exists(new_exe())) << c.name;
    // is_regular_file rather than exists, because in the lock-folder case a folder stays at the
    // lock's name.
    EXPECT_FALSE(fs::is_regular_file(lock())) << c.name;
    EXPECT_THAT(app.exit_codes, IsEmpty()) << c.name;
    // Restores the program's mode, the lock path and the download slot so the next case starts
    // from the same state.
    held.reset();
    make_executable(exe);
    fs::remove_all(lock());
    fs::remove(new_exe());
  }
  // The skip comes after the loop, so all stageable cases still ran and the output names every
  // case that was not staged, with its reason.
  if (!not_staged.empty()) {
    std::string reasons;
    for (const auto& reason : not_staged) reasons += reason + "\n";
    GTEST_SKIP() << "not staged on this machine:\n" << reasons;
  }
}

// The download is written before the script, and the script write then fails, so the written
// download shows that the legacy signature verified.
TEST_F(UpdateCheck, LegacySignaturesAreAccepted) {
  // A folder at the script's name keeps the script from being written, so nothing runs; the
  // written download shows the check passed.
  fs::create_directories(temp / swap_script_name(process_id()));
  serve_manifest("0.0.16");
  serve_signed_download(key, /*legacy=*/true);
  const auto lines = run();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "warn updater: failed to swap executable (write cmd failed: File exists)");
  EXPECT_EQ(read_bytes(new_exe()), download);
  EXPECT_THAT(app.exit_codes, IsEmpty());
}

// Every case ends in a signature failure as the third line. No download is written, but the lock
// stays behind.
TEST_F(UpdateCheck, ABadOrMissingSignatureWritesNothing) {
  serve_manifest("0.0.16");
  const fs::path file = dir.path() / "download.bin";
  const std::string sig_route = std::string(kDownloadRoute) + ".sig";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* reason;
  };
  // In "other bytes" the signature matches the original download, but the tampered body is served
  // in its place. In "edited trusted comment" the key's name inside the signature file is
  // upper-cased, which breaks only the comment's signature.
  const Case cases[] = {
      {"other bytes",
       [&] {
         serve_signed_download(key);
         serve(kDownloadRoute, {{"body", download + "tampered"}});
       },
       "signature does not verify"},
      {"other key", [&] { serve_signed_download(other_key); }, "key id"},
      {"missing",
       [&] {
         serve_signed_download(key);
         routes.erase(sig_route);
         server.set_routes(routes.dump());
       },
       "no signature: HTTP status 404"},
      {"server error",
       [&] {
         serve_signed_download(key);
         serve(sig_route, {{"status", 500}, {"body", "oops"}});
       },
       "no signature: HTTP status 500"},
      {"edited trusted comment",
       [&] {
         serve_signed_download(key);
         std::string sig = read_bytes(dir.path() / "download.bin.sig");
         sig.replace(sig.find("release"), 7, "RELEASE");
         serve(sig_route, {{"body", sig}});
       },
       "trusted comment signature does not verify"},
      {"garbage",
       [&] {
         serve_signed_download(key);
         serve(sig_route, {{"body", "hello"}});
       },
       "not a minisign signature file"},
  };
  for (const auto& c : cases) {
    // A lock from the last case would make this run skip, so it is removed first.
    fs::remove(lock());
    c.arrange();
    const auto lines = run();
    ASSERT_EQ(lines.size(), 3u) << c.name;
    EXPECT_THAT(lines[2], HasSubstr("warn updater: signature check failed (")) << c.name;
    EXPECT_THAT(lines[2], HasSubstr(c.reason)) << c.name;
    EXPECT_FALSE(fs::exists(new_exe())) << c.name;
    EXPECT_TRUE(fs::exists(lock())) << c.name;
  }
  EXPECT_THAT(app.exit_codes, IsEmpty());
  (void)file;
}

// Each expected string is only a prefix of the last line. Duplicate fields, trailing text, a
// missing field, a wrong type and a cut-off body are all rejected. Platform keys are
// case-sensitive. A manifest may also be an array of version and platforms, and a platform an
// array whose element is the URL.
TEST_F(UpdateCheck, ManifestFailures) {
  const std::string valid =
      R"({"version":"0.0.16","platforms":{"windows-x86_64":{"url":"https://127.0.0.1:1/x"}}})";
  struct Case {
    Json route;
    std::string expected;  // a prefix of the last line
  };
  const Case cases[] = {
      {{{"status", 404}, {"body", valid}},
       "warn updater: endpoint returned error (HTTP status 404)"},
      {{{"status", 500}, {"body", valid}},
       "warn updater: endpoint returned error (HTTP status 500)"},
      {{{"status", 599}, {"body", valid}},
       "warn updater: endpoint returned error (HTTP status 599)"},
      {{{"body", R"({"version":"1","version":"2","platforms":{}})"}},
       "warn updater: invalid manifest (duplicate field `version`)"},
      {{{"body", valid + " trailing"}}, "warn updater: invalid manifest ("},
      {{{"body", R"({"version":"0.0.16"})"}},
       "warn updater: invalid manifest (missing field `platforms`)"},
      {{{"body", R"({"version":16,"platforms":{}})"}},
       "warn updater: invalid manifest (invalid type"},
      {{{"body", valid}, {"truncate", true}}, "warn updater: invalid manifest ("},
      {{{"body", R"({"version":"0.0.16","platforms":{}})"}},
       "info updater: no windows asset in manifest for windows-x86_64"},
      {{{"body",
         R"({"version":"0.0.16","platforms":{"Windows-x86_64":["u"],"linux-x86_64":["u"]}})"}},
       "info updater: no windows asset in manifest for windows-x86_64"},
      // A redirect is not followed: its body is the manifest.
      {{{"status", 302},
        {"headers", {{"location", "/elsewhere"}}},
        {"body", R"({"version":"0.0.15","platforms":{"windows-x86_64":["u"]}})"}},
       "info updater: no update available"},
      // The last of repeated platform keys counts.
      {{{"body", R"(["0.0.16",{"windows-x86_64":["a"],"windows-x86_64":[" not a url"]}])"}},
       "warn updater: download request failed ("},
  };
  // The 599 case shows that any status outside the success range is treated as an error, not only
  // the common ones.
  for (const auto& c : cases) {
    fs::remove(lock());
    serve(kManifestPath, c.route);
    const auto lines = run();
    // Only the first and last lines are checked, because some failures log extra lines between
    // them.
    ASSERT_GE(lines.size(), 2u) << c.route.dump();
    EXPECT_EQ(lines.front(), kStart);
    EXPECT_THAT(lines.back(), ::testing::StartsWith(c.expected)) << c.route.dump();
  }
  EXPECT_THAT(app.exit_codes, IsEmpty());
}

// A closed port, an unparsable URL and a file: URL each fail at the request step. The last case
// fails in the TLS handshake.
TEST_F(UpdateCheck, RequestFailures) {
  const auto last_line = [&] {
    const auto lines = run();
    return lines.empty() ? std::string() : lines.back();
  };
  settings.manifest_url = "https://127.0.0.1:1/app/latest.json";  // nothing listens there
  EXPECT_THAT(last_line(), ::testing::StartsWith("warn updater: request failed ("));
  settings.manifest_url = "not a url";
  EXPECT_THAT(last_line(), ::testing::StartsWith("warn updater: request failed ("));
  settings.manifest_url = "file:///etc/hostname";
  EXPECT_THAT(last_line(), ::testing::StartsWith("warn updater: request failed ("));
  // Without the test CA the server's certificate is not trusted.
  settings.manifest_url = server.url(kManifestPath);
  settings.ca_file = dir.path() / "no such ca.pem";
  serve_manifest("0.0.16");
  EXPECT_THAT(last_line(), ::testing::StartsWith("warn updater: request failed ("));
  // The handshake fails before any request is sent, so the server logs none.
  EXPECT_THAT(server.requests(), IsEmpty());
}

// Three failures after the lock is taken: an error status, a cut-off body and an unusable download
// URL. Each leaves the lock, and none leaves a download.
TEST_F(UpdateCheck, DownloadFailuresKeepTheLock) {
  serve_manifest("0.0.16");
  const std::string available = available_line("0.0.16", server.url(kDownloadRoute));
  serve(kDownloadRoute, {{"status", 500}, {"body", download}});
  EXPECT_THAT(run(), ElementsAre(kStart, available,
                                 "warn updater: download returned error (HTTP status 500)"));
  EXPECT_TRUE(fs::exists(lock()));

  fs::remove(lock());
  serve(kDownloadRoute, {{"body", download}, {"truncate", true}});
  auto lines = run();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[2], ::testing::StartsWith("warn updater: download bytes failed ("));
  EXPECT_TRUE(fs::exists(lock()));

  fs::remove(lock());
  serve(kManifestPath,
        {{"body", R"({"version":"0.0.16","platforms":{"windows-x86_64":{"url":"::bad"}}})"}});
  lines = run();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[2], ::testing::StartsWith("warn updater: download request failed ("));
  EXPECT_TRUE(fs::exists(lock()));
  EXPECT_FALSE(fs::exists(new_exe()));
}

// The lock is written at 1,800,000,000 seconds since the epoch, and now is set in ticks around
// that point. A lock is fresh while it is under 60 seconds old, or when it is dated in the future.
// A stale lock is removed and the check runs.
TEST_F(UpdateCheck, LockAge) {
  using namespace std::chrono;
  serve_manifest("0.0.15");
  const auto written = sys_seconds(seconds(1'800'000'000));
  const Ticks written_ticks = 1'800'000'000LL * kTicksPerSecond;
  const auto place_lock = [&] {
    write_bytes(lock(), "123");
    fs::last_write_time(lock(), file_clock::from_sys(written));
  };
  const std::string skipped = "info updater: update already in progress, skipping";
  const std::pair<Ticks, bool> cases[] = {
      {written_ticks + 59 * kTicksPerSecond, true},
      {written_ticks + 60 * kTicksPerSecond - 1, true},
      {written_ticks + 60 * kTicksPerSecond, false},
      {written_ticks + 3600 * kTicksPerSecond, false},
      {written_ticks - 10 * kTicksPerSecond, true},  // written in the future
  };
  for (const auto& [now, fresh] : cases) {
    place_lock();
    settings.now = [now = now] { return now; };
    if (fresh) {
      // The streamed value is the lock's age in ticks, which names the failing case.
      EXPECT_THAT(run(), ElementsAre(kStart, skipped)) << now - written_ticks;
      EXPECT_TRUE(fs::exists(lock()));
    } else {
      EXPECT_THAT(run(), ElementsAre(kStart, "info updater: no update available"))
          << now - written_ticks;
      EXPECT_FALSE(fs::exists(lock()));
    }
  }
  // Only the two stale cases reach the server, so the log holds the manifest request exactly
  // twice.
  EXPECT_EQ(server.requests().size(), std::string("GET /app/latest.json\n").size() * 2);

  // A lock whose metadata cannot be read is removed and the check runs.
  fs::remove(lock());
  // A dangling symlink's target has no metadata to read, so the lock's age cannot be judged.
  fs::create_symlink(dir.path() / "nowhere", lock());
  EXPECT_THAT(run(), ElementsAre(kStart, "info updater: no update available"));
  // symlink_status sees the link itself, so this proves the dangling link was removed, not just
  // that its target is missing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(lock())));
}

TEST_F(UpdateCheck, ALeftoverDownloadIsRemovedBeforeTheRequest) {
  serve_manifest("0.0.15");
  write_bytes(new_exe(), "old download");
  // The stale download is removed and logged before the manifest request.
  EXPECT_THAT(run(), ElementsAre(kStart, "info updater: cleaning up stale update file",
                                 "info updater: no update available"));
  EXPECT_FALSE(fs::exists(new_exe()));

  // Behind a fresh lock it stays: an update may be using it.
  write_bytes(new_exe(), "download in use");
  // Written just now by the real clock, so the lock is fresh.
  write_bytes(lock(), "1");
  EXPECT_THAT(run(), ElementsAre(kStart, "info updater: update already in progress, skipping"));
  EXPECT_TRUE(fs::exists(new_exe()));
}

TEST_F(UpdateCheck, EarlyEnds) {
  // Without a platform key the check ends before any request.
  settings.platform_key.reset();
  EXPECT_THAT(run(), ElementsAre(kStart, "warn updater: unsupported windows architecture"));
  EXPECT_THAT(server.requests(), IsEmpty());

  settings.platform_key = "windows-x86_64";
  settings.own_version = "0.0";
  serve_manifest("0.0.16");
  // An invalid version of the app itself also ends the check with a warning.
  EXPECT_THAT(run(), ElementsAre(kStart, "warn updater: current version is invalid semver"));
}

TEST_F(UpdateCheck, ExecutablePathAndWriteFailures) {
  serve_manifest("0.0.16");
  serve_signed_download(key);
  const std::string available = available_line("0.0.16", server.url(kDownloadRoute));

  // The path cannot be found: step 3 passes silently, the download step logs it.
  settings.current_exe = [] { return Expected<fs::path>(fail("no /proc here")); };
  EXPECT_THAT(run(), ElementsAre(kStart, available,
                                 "warn updater: could not get current exe path (no /proc here)"));
  EXPECT_EQ(read_bytes(lock()), std::to_string(::getpid()));

  // Found for the clean-up and the download, gone for the swap.
  fs::remove(lock());
  int calls = 0;
  settings.current_exe = [&] {
    // calls counts every lookup: the first two succeed and any later one fails. So the download is
    // written, and the swap's lookup is the one that fails.
    return ++calls <= 2 ? Expected<fs::path>(exe) : Expected<fs::path>(fail("gone"));
  };
  auto lines = run();
  EXPECT_THAT(lines.back(), "warn updater: failed to swap executable (current_exe failed: gone)");
  EXPECT_EQ(read_bytes(new_exe()), download);

  // The folder beside the executable does not exist.
  fs::remove(lock());
  // The lambda is replaced so it returns the new path, whose parent folder was never created.
  exe = dir.path() / "no such folder" / "app";
  settings.current_exe = [this] { return Expected<fs::path>(exe); };
  lines = run();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "warn updater: failed to write new exe (No such file or directory)");
  EXPECT_THAT(app.exit_codes, IsEmpty());
}

}  // namespace
}  // namespace velto::updater
