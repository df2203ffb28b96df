// Installing and scripting the fake console program for one test.
#include "support/fake_programs.h"

#include "platform/process/lookup.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace velto::testing {
namespace {

// Binary mode writes the scripted bytes unchanged, and trunc replaces any earlier content.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

// Mixing the clock into the random_device value keeps names apart even where random_device yields
// a fixed sequence; each FakePrograms gets its own folder.
std::string unique_name() {
  std::random_device seed;
  std::mt19937_64 random(seed() ^ static_cast<std::uint64_t>(
                                      std::chrono::steady_clock::now().time_since_epoch().count()));
  return "velto-fake-" + std::to_string(random());
}

}  // namespace

// On Windows, a path starting with '/' gets the Z: prefix and backslashes, so /tmp/x becomes
// Z:\tmp\x. Every other path is read as UTF-8.
fs::path build_path(const std::string& path) {
#ifdef _WIN32
  // Wine shows the Unix root as drive Z:.
  if (!path.empty() && path.front() == '/') {
    std::string windows = "Z:" + path;
    for (auto& c : windows) {
      if (c == '/') c = '\\';
    }
    return fs::u8path(windows);
  }
#endif
  return fs::u8path(path);
}

// On Windows, both the C runtime environment that getenv reads and the Win32 process environment
// are set.
void set_env(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
  SetEnvironmentVariableA(name.c_str(), value.c_str());
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

// On Windows, an empty value passed to _putenv_s and a null value passed to
// SetEnvironmentVariableA each remove the variable.
void unset_env(const std::string& name) {
#ifdef _WIN32
  _putenv_s(name.c_str(), "");
  SetEnvironmentVariableA(name.c_str(), nullptr);
#else
  ::unsetenv(name.c_str());
#endif
}

// Saves PATH only if it is set, so the destructor can either restore it or remove it.
// VELTO_FAKE_DIR points the fake program at this object's folder.
FakePrograms::FakePrograms() {
  folder_ = fs::temp_directory_path() / unique_name();
  bin_ = folder_ / "bin";
  fs::create_directories(bin_);
  set_env("VELTO_FAKE_DIR", folder_.string());
  if (const char* path = std::getenv("PATH")) {
    had_path_ = true;
    saved_path_ = path;
  }
  platform::testing::set_program_search_root(bin_);
}

// Undoes the constructor: PATH goes back to its saved state, the variable and the search root are
// cleared, and the folder is removed with errors ignored.
FakePrograms::~FakePrograms() {
  if (had_path_) {
    set_env("PATH", saved_path_);
  } else {
    unset_env("PATH");
  }
  unset_env("VELTO_FAKE_DIR");
  platform::testing::set_program_search_root({});
  std::error_code error;
  fs::remove_all(folder_, error);
}

fs::path FakePrograms::program_path(const std::string& name) const {
#ifdef _WIN32
  return bin_ / (name + ".exe");
#else
  return bin_ / name;
#endif
}

// The per-name case folder is created before the early return, so it exists even when the program
// file was already installed.
void FakePrograms::install(const std::string& name) {
  fs::create_directories(folder_ / name);
  const auto target = program_path(name);
  std::error_code error;
  if (fs::exists(target, error)) return;
  const auto program = build_path(VELTO_FAKE_PROGRAM);
#ifdef _WIN32
  // The fake takes its name from its own file name, so each name needs a copy.
  fs::copy_file(program, target);
#else
  fs::create_symlink(program, target);
#endif
}

void FakePrograms::uninstall(const std::string& name) {
  std::error_code error;
  fs::remove(program_path(name), error);
}

// One answer is a group of files sharing a base name: .match, .out and .code, plus .err only when
// err is not empty.
void FakePrograms::answer(const std::string& name, const std::string& match, const std::string& out,
                          int exit_code, const std::string& err) {
  const auto base = next_case(name);
  write_file(base.string() + ".match", match);
  write_file(base.string() + ".out", out);
  write_file(base.string() + ".code", std::to_string(exit_code));
  if (!err.empty()) write_file(base.string() + ".err", err);
}

// The .match file is left empty, matching the header's promise that every call of the name floods.
void FakePrograms::flood(const std::string& name, std::size_t bytes) {
  const auto base = next_case(name);
  write_file(base.string() + ".match", "");
  write_file(base.string() + ".flood", std::to_string(bytes));
}

void FakePrograms::list_descriptors(const std::string& name) {
  const auto base = next_case(name);
  write_file(base.string() + ".match", "");
  write_file(base.string() + ".fds", "");
}

// The counter is shared by all names and is zero-padded to six digits, so the cases 0, 1 and 2 get
// the base names 000000, 000001 and 000002, which sort in the order they were added.
fs::path FakePrograms::next_case(const std::string& name) {
  install(name);
  char id[16];
  std::snprintf(id, sizeof id, "%06d", next_case_++);
  return folder_ / name / id;
}

// Reads folder_/<name>.calls, in which the byte 0x1F ends an argument and 0x1E ends a call.
std::vector<std::vector<std::string>> FakePrograms::calls(const std::string& name) const {
  std::ifstream file(folder_ / (name + ".calls"), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  std::vector<std::vector<std::string>> result;
  std::vector<std::string> current;
  std::string argument;
  bool has_argument = false;  // a call without arguments records nothing before 0x1E
  for (const char c : text.str()) {
    if (c == '\x1e') {
      if (has_argument) current.push_back(argument);
      result.push_back(current);
      current.clear();
      argument.clear();
      has_argument = false;
    } else if (c == '\x1f') {
      current.push_back(argument);
      argument.clear();
    } else {
      argument += c;
      has_argument = true;
    }
    // After a 0x1F, the argument that follows counts even if it is empty: "a", 0x1F, 0x1E gives
    // {"a", ""}, while a lone 0x1E gives a call with no arguments.
    if (c == '\x1f') has_argument = true;
  }
  return result;
}

}  // namespace velto::testing
