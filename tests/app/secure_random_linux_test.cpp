// The Linux secure generator against a kernel whose getrandom keeps failing (a seccomp filter
// in a child process): an error text, never a spin and never a made-up value.
#include "app/os/os.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace velto::app::os {
namespace {

// From here on every getrandom of this process fails with ENOSYS, as on a kernel without it.
void break_getrandom() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    std::fprintf(stderr, "seccomp unavailable\n");
    std::_Exit(2);
  }
}

TEST(SecureRandomDeathTest, AFailingGetrandomGivesItsErrorText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        break_getrandom();
        std::string error;
        const auto value = secure_random_u32(error);
        std::fprintf(stderr, "%s\n", error.c_str());
        std::_Exit(value ? 1 : 0);
      },
      ::testing::ExitedWithCode(0),
      "^secure random generator failed: Function not implemented \\(os error 38\\)\n$");
}

}  // namespace
}  // namespace velto::app::os
