// Test helper: a temporary folder tree standing in for the program-files folders, with
// product executables that print a chosen text.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/fake_programs.h"

namespace velto::testing {

class TempTree {
 public:
  TempTree() {
    std::random_device seed;
    root_ = std::filesystem::temp_directory_path() / ("velto-tree-" + std::to_string(seed()));
    std::filesystem::create_directories(root_);
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::string text(const std::filesystem::path& p) const {
    auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
  }
  std::filesystem::path folder(const std::filesystem::path& relative) const {
    std::filesystem::create_directories(root_ / relative);
    return root_ / relative;
  }
  // A copy of the stand-in executable at relative; it prints output (or fails when nothing).
  std::filesystem::path program(const std::filesystem::path& relative,
                                const std::optional<std::string>& output) const {
    auto target = root_ / relative;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(build_path(VELTO_PRINT_BESIDE), target,
                               std::filesystem::copy_options::overwrite_existing);
    if (output) {
      std::ofstream out(
          std::filesystem::path(target.native() + std::filesystem::path(".out").native()),
          std::ios::binary);
      out << *output;
    }
    return target;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace velto::testing
