// Programs we start get only their standard streams: a socket of ours (Asio opens them
// without close-on-exec) must not stay open in the child.
#include "platform/process.h"

#include "support/fake_programs.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

namespace {

TEST(ChildDescriptors, RunCommandAndTheElevationCheckPassOnlyTheStandardStreams) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor open_socket(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  velto::testing::FakePrograms fakes;
  fakes.list_descriptors("lister");
  fakes.list_descriptors("net");

  EXPECT_EQ(velto::platform::run_command("lister", {"fds"}), std::string());
  EXPECT_TRUE(velto::platform::is_elevated());
}

}  // namespace
