// Test helper: installs the fake console program under given names and scripts its answers.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace velto::testing {

class FakePrograms {
 public:
  FakePrograms();
  ~FakePrograms();
  FakePrograms(const FakePrograms&) = delete;
  FakePrograms& operator=(const FakePrograms&) = delete;

  // Makes `name` resolve to the fake program (with no answers it exits with code 1): the
  // runner searches this object's program folder before any other while it lives.
  void install(const std::string& name);

  // Makes `name` no longer resolve to the fake program.
  void uninstall(const std::string& name);

  // Installs `name` if needed and adds an answer for calls whose arguments contain `match`.
  void answer(const std::string& name, const std::string& match, const std::string& out,
              int exit_code = 0, const std::string& err = "");

  // Every call of `name` also writes this many bytes to standard output and error.
  void flood(const std::string& name, std::size_t bytes);

  // Every call of `name` lists the descriptors it was started with beyond the standard three,
  // one "<fd> <target>" line each on both output streams, and exits with code 0 only when
  // there is none (Linux).
  void list_descriptors(const std::string& name);

  // The arguments of every call of `name` so far.
  std::vector<std::vector<std::string>> calls(const std::string& name) const;

  const std::filesystem::path& folder() const { return folder_; }

  // The file through which `name` resolves to the fake program once installed.
  std::filesystem::path program_path(const std::string& name) const;

 private:
  // Installs `name` if needed; the base path of its next answer's files.
  std::filesystem::path next_case(const std::string& name);

  std::filesystem::path folder_;
  std::filesystem::path bin_;
  std::string saved_path_;
  bool had_path_ = false;
  int next_case_ = 0;
};

// A path from the build (a Unix path) as the test program sees it on its own platform.
std::filesystem::path build_path(const std::string& path);

// Sets or removes an environment variable for this process and the children it starts.
void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

}  // namespace velto::testing
