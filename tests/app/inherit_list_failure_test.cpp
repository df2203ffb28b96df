// When the child's inherit list cannot be set up, nothing is started: without the list the
// child would inherit every inheritable handle of this process. This program's own
// prepare_inherit_list takes the place of the library's and fails like
// UpdateProcThreadAttribute can.
#include "app/os/os.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/process/inherit_list.h"
#include "support/fake_programs.h"

#include <gtest/gtest.h>

namespace velto::platform {
DWORD prepare_inherit_list(InheritList&, std::vector<HANDLE>) { return ERROR_BAD_LENGTH; }
}  // namespace velto::platform

namespace {

TEST(InheritListFailure, NoChildIsStarted) {
  velto::testing::FakePrograms fakes;
  fakes.answer("tool", "", "ran");
  fakes.answer("net", "", "");

  EXPECT_EQ(velto::platform::run_command("tool", {"x"}), std::nullopt);
  EXPECT_FALSE(velto::platform::is_elevated());
  std::string error;
  EXPECT_FALSE(velto::app::os::run_captured("tool", {"x"}, error));
  EXPECT_EQ(error, velto::platform::os_error_text(ERROR_BAD_LENGTH));
  EXPECT_TRUE(fakes.calls("tool").empty());
  EXPECT_TRUE(fakes.calls("net").empty());
  // The copies beside the test program would outlive this test.
  fakes.uninstall("tool");
  fakes.uninstall("net");
}

}  // namespace
