// The test root of the program lookup, read by every runner thread.
#include "platform/process/lookup.h"

#include <mutex>

namespace velto::platform {
namespace {

std::mutex root_lock;
std::filesystem::path root;

}  // namespace

std::filesystem::path test_program_root() {
  const std::lock_guard guard(root_lock);
  return root;
}

namespace testing {

void set_program_search_root(const std::filesystem::path& folder) {
  const std::lock_guard guard(root_lock);
  root = folder;
}

}  // namespace testing
}  // namespace velto::platform
