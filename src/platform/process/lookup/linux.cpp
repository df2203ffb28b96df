// The program lookup on Linux: a name with a slash as given, a bare name in the test root and
// then the absolute PATH entries; only executable regular files count.
#include "platform/path_list.h"
#include "platform/process.h"
#include "platform/process/lookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace velto::platform {
namespace {

bool is_executable_file(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> locate_program(const std::string& program) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string::npos) {
    return is_executable_file(program) ? std::optional<std::filesystem::path>(program)
                                       : std::nullopt;
  }
  std::vector<std::filesystem::path> folders;
  if (auto root = test_program_root(); !root.empty()) folders.push_back(std::move(root));
  const char* path = std::getenv("PATH");
  for (auto& entry : path_list_entries<char>(path ? path : "", ':')) {
    std::filesystem::path folder(std::move(entry));
    if (folder.is_absolute()) folders.push_back(std::move(folder));
  }
  for (const auto& folder : folders) {
    auto candidate = folder / program;
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> find_program(const std::string& program) {
  auto found = locate_program(program);
  if (!found) return std::nullopt;
  return found->native();
}

}  // namespace velto::platform
