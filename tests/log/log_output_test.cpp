// The logger as the program runs it: records on standard error, filtered and coloured by
// the two environment variables.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

// Runs the probe through the shell with both logging variables removed and the given assignments
// added, sends its standard error to a file, then reads the file back and deletes it. The probe
// must exit with status zero.
std::string run_probe(const std::string& environment) {
  // One file per call: ctest runs these cases in parallel processes.
  static int call = 0;
  // Joining the process id with a per-process counter keeps the file names of different calls and
  // processes apart.
  const std::string output = std::string(VELTO_TEST_BINARY_DIR) + "/log_probe." +
                             std::to_string(::getpid()) + "." + std::to_string(call++) + ".err";
  const std::string command = "env -u VELTO_LOG -u VELTO_LOG_STYLE " + environment + " " +
                              LOG_PROBE + " 2>" + output + " >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream file(output);
  std::ostringstream text;
  text << file.rdbuf();
  std::remove(output.c_str());
  return text.str();
}

TEST(LogOutput, DefaultFilterIsInfoWithLevelAndTargetOnEachLine) {
  const auto text = run_probe("");
  EXPECT_NE(text.find("info velto_diagnostic] app info\n"), std::string::npos) << text;
  EXPECT_NE(text.find("warning velto_diagnostic_lib::websocket] ws: warn\n"), std::string::npos);
  EXPECT_EQ(text.find("debug"), std::string::npos);
  // Standard error goes to a file here, so the default style adds no escape codes.
  EXPECT_EQ(text.find("\x1b["), std::string::npos) << "no colour when not on a terminal";
}

TEST(LogOutput, PerTargetDirectivesAndMalformedOnes) {
  const auto text = run_probe("VELTO_LOG='warn,velto_diagnostic_lib::websocket=debug,x=loud'");
  // The bad directive is reported, yet the rest still applies: the default warn hides "app info"
  // while the websocket target shows its debug line.
  EXPECT_NE(text.find("invalid logging directive 'x=loud'"), std::string::npos) << text;
  EXPECT_EQ(text.find("app info"), std::string::npos);
  EXPECT_NE(text.find("ws: debug"), std::string::npos);
}

TEST(LogOutput, ColourStyle) {
  EXPECT_NE(run_probe("VELTO_LOG_STYLE=always").find("\x1b["), std::string::npos);
  EXPECT_EQ(run_probe("VELTO_LOG_STYLE=never").find("\x1b["), std::string::npos);
  // An unrecognised style value gives no escape codes in this setting either.
  EXPECT_EQ(run_probe("VELTO_LOG_STYLE=sometimes").find("\x1b["), std::string::npos);
}

}  // namespace
