// Reads a file of tests/fixtures as bytes (the folder's path as this platform sees it).
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/fake_programs.h"

namespace velto::test_support {

inline std::string fixture_text(const std::string& relative) {
  const auto path = velto::testing::build_path(std::string(VELTO_TEST_FIXTURES) + "/" + relative);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + relative);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace velto::test_support
