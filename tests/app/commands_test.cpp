// The page's commands: dispatch by exact name, argument rejections, the PowerShell script and
// the three answers, with the fake console program standing in for powershell.
#include "app/commands.h"

#include "platform/process.h"
#include "platform/text.h"
#include "support/fake_programs.h"
#include "support/thread_start_fault.h"
#include "websocket/test_support.h"
#include "webview/command_args.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#ifdef _WIN32
#include <windows.h>
#endif

namespace velto::app {
namespace {

using testing::run_sync;
namespace fs = std::filesystem;

TEST(InvokeHandler, TakesOnlyTheExactNames) {
  for (const char* name : {"Get_current_state", "get_current_state ", " get_current_state",
                           "GET_CURRENT_STATE", "run_privileged_commands", ""}) {
    bool replied = false;
    EXPECT_FALSE(invoke_handler(name, nlohmann::json::object(), [&](CommandReply) {
      replied = true;
    })) << name;
    EXPECT_FALSE(replied);
  }
  EXPECT_EQ(run_sync(run_command_call("nope", {})).text, "Command nope not found");

  std::promise<CommandReply> reply;
  ASSERT_TRUE(invoke_handler("get_current_state", nlohmann::json::object(),
                             [&](CommandReply r) { reply.set_value(std::move(r)); }));
  auto answer = reply.get_future().get();
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text.rfind(R"({"report":null,"status":{"phase":"starting")", 0), 0u)
      << answer.text;
}

TEST(CommandArgs, RejectionTexts) {
  const auto args = nlohmann::json::parse(R"({"cmd":5,"args":["a",true],"flag":null,"n":1.5})");
  webview::CommandArgs reader("run_privileged_command", args);
  EXPECT_EQ(reader.string("cmd").error(),
            "invalid args `cmd` for command `run_privileged_command`: invalid type: integer `5`, "
            "expected a string");
  EXPECT_EQ(reader.string("missing").error(),
            "invalid args `missing` for command `run_privileged_command`: command "
            "run_privileged_command missing required key missing");
  EXPECT_EQ(reader.string_list("args").error(),
            "invalid args `args` for command `run_privileged_command`: invalid type: boolean "
            "`true`, expected a string");
  EXPECT_EQ(reader.string_list("cmd").error(),
            "invalid args `cmd` for command `run_privileged_command`: invalid type: integer `5`, "
            "expected a sequence");
  EXPECT_EQ(reader.string("flag").error(),
            "invalid args `flag` for command `run_privileged_command`: invalid type: null, "
            "expected a string");
  EXPECT_EQ(reader.boolean("n").error(),
            "invalid args `n` for command `run_privileged_command`: invalid type: floating point "
            "`1.5`, expected a boolean");
  EXPECT_TRUE(reader.optional_string("flag").ok());
  EXPECT_FALSE(reader.optional_string("flag").value().has_value());
  const auto array = nlohmann::json::array();
  webview::CommandArgs not_object("x", array);
  EXPECT_EQ(not_object.string("k").error(),
            "invalid args `k` for command `x`: command x missing required key k");
}

TEST(CommandArgs, UnsignedIntegersWhateverTheirStoredSign) {
  nlohmann::json args = {{"parsed", nlohmann::json::parse("7")}, {"built", 7}, {"negative", -1}};
  webview::CommandArgs reader("plugin:event|unlisten", args);
  EXPECT_EQ(reader.unsigned_integer("parsed").value(), 7u);
  EXPECT_EQ(reader.unsigned_integer("built").value(), 7u);
  EXPECT_FALSE(reader.unsigned_integer("negative").ok());
}

TEST(PrivilegedScript, QuotesArgumentsAndDoublesEverySingleQuote) {
  struct Case {
    std::string cmd;
    std::vector<std::string> args;
    std::string script;
  } cases[] = {
      {"C:\\Tools\\setup.exe",
       {"/S", ""},
       "Start-Process -FilePath 'C:\\Tools\\setup.exe' -ArgumentList '/S ' -Verb RunAs -Wait "
       "-PassThru"},
      {"app", {}, "Start-Process -FilePath 'app' -ArgumentList '' -Verb RunAs -Wait -PassThru"},
      {"app",
       {"a b", "x\"y", "it's"},
       "Start-Process -FilePath 'app' -ArgumentList '\"a b\" \"x\\\"y\" \"it''s\"' -Verb RunAs "
       "-Wait -PassThru"},
      {"app",
       {"a\\\"b", "tab\there"},
       "Start-Process -FilePath 'app' -ArgumentList '\"a\\\\\"b\" tab\there' -Verb RunAs -Wait "
       "-PassThru"},
      {"O'Brien\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9A\xE2\x80\x9B.exe",
       {"\xE2\x80\x99x"},
       "Start-Process -FilePath "
       "'O''Brien\xE2\x80\x98\xE2\x80\x98\xE2\x80\x99\xE2\x80\x99\xE2\x80\x9A"
       "\xE2\x80\x9A\xE2\x80\x9B\xE2\x80\x9B.exe' -ArgumentList '\xE2\x80\x99\xE2\x80\x99x' -Verb "
       "RunAs -Wait -PassThru"},
      {"x'; Remove-Item C:\\ -Recurse; '",
       {"'; calc; '"},
       "Start-Process -FilePath 'x''; Remove-Item C:\\ -Recurse; ''' -ArgumentList "
       "'\"''; calc; ''\"' -Verb RunAs -Wait -PassThru"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(privileged_command_script(c.cmd, c.args), c.script) << c.cmd;
}

// Every single-quote character in the script comes doubled inside the two literals, so the
// script holds exactly the template's four delimiting quotes plus pairs.
TEST(PrivilegedScript, PageInputCannotEndALiteral) {
  const std::string quotes[] = {"'", "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A",
                                "\xE2\x80\x9B"};
  for (const auto& q : quotes) {
    const std::string script = privileged_command_script("a" + q + "b", {q, q + q + " " + q});
    const std::string head = "Start-Process -FilePath '";
    ASSERT_EQ(script.rfind(head, 0), 0u);
    const std::size_t first_end = script.find("' -ArgumentList '");
    ASSERT_NE(first_end, std::string::npos);
    std::string literal = script.substr(head.size(), first_end - head.size());
    EXPECT_EQ(literal, "a" + q + q + "b");
  }
}

// What the command answers when powershell cannot be found: the system's own text for
// "file not found" and its number.
std::string file_not_found_text() {
#ifdef _WIN32
  wchar_t* buffer = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text = buffer ? reinterpret_cast<const char16_t*>(buffer) : u"";
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
    text.pop_back();
  EXPECT_FALSE(text.empty());
  return platform::utf16_to_utf8_lossy(text) + " (os error 2)";
#else
  return "No such file or directory (os error 2)";
#endif
}

class PrivilegedCommand : public ::testing::Test {
 protected:
  using Calls = std::vector<std::vector<std::string>>;
  testing::FakePrograms fakes_;
};

TEST_F(PrivilegedCommand, RunsPowerShellWithTheScriptAndAnswersItsOutputUnchanged) {
  auto log = testing::LogCapture::attach("velto_diagnostic_lib");
  fakes_.answer("powershell", "", "  Handles  NPM(K)\n 42 \xFF\n");
  auto reply = run_sync(run_privileged_command(
      nlohmann::json::parse(R"({"cmd":"C:\\it's.exe","args":["/S","a b","q\"x"]})")));
  ASSERT_TRUE(reply.ok) << reply.text;
  EXPECT_EQ(nlohmann::json::parse(reply.text), "  Handles  NPM(K)\n 42 \xEF\xBF\xBD\n");
  EXPECT_EQ(fakes_.calls("powershell"),
            (Calls{{"-NoProfile", "-Command",
                    "Start-Process -FilePath 'C:\\it''s.exe' -ArgumentList '/S \"a b\" "
                    "\"q\\\"x\"' -Verb RunAs -Wait -PassThru"}}));
  EXPECT_TRUE(
      log->contains(spdlog::level::info,
                    R"(run_privileged_command: cmd=C:\it's.exe, args=["/S", "a b", "q\"x"])"));
}

TEST_F(PrivilegedCommand, NonZeroExitAnswersTheErrorOutput) {
  fakes_.answer("powershell", "", "ignored", 1,
                "Start-Process : The operation was canceled by the user.");
  auto reply =
      run_sync(run_privileged_command(nlohmann::json::parse(R"({"cmd":"x.exe","args":[]})")));
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text,
            "Privileged command failed: Start-Process : The operation was canceled by the user.");
}

TEST_F(PrivilegedCommand, MissingPowerShellCannotBeStarted) {
  // A powershell in the current folder must not be the one that runs.
  fakes_.install("powershell");
  const auto installed = platform::find_program("powershell");
  ASSERT_TRUE(installed);
  const auto planted = fakes_.folder() / "current";
  fs::create_directories(planted);
  fs::copy_file(fs::u8path(*installed), planted / fs::u8path(*installed).filename());
  fakes_.uninstall("powershell");
  const auto empty = fakes_.folder() / "empty";
  fs::create_directories(empty);
  testing::set_env("PATH", empty.string());
  const auto previous_folder = fs::current_path();
  fs::current_path(planted);
  auto reply =
      run_sync(run_privileged_command(nlohmann::json::parse(R"({"cmd":"x.exe","args":[]})")));
  fs::current_path(previous_folder);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text, "Failed to execute privileged command: " + file_not_found_text());
  EXPECT_TRUE(fakes_.calls("powershell").empty());
}

#ifdef _WIN32
// Standard error is drained on a thread of its own: without it no powershell is started, and
// the page gets an answer instead of the call failing.
TEST_F(PrivilegedCommand, NoReaderThreadMeansNoPowerShell) {
  fakes_.answer("powershell", "", "ran");
  const auto args = nlohmann::json::parse(R"({"cmd":"x.exe","args":[]})");
  // The first call leaves a blocking thread to take the second one.
  ASSERT_TRUE(run_sync(run_privileged_command(args)).ok);
  const auto fault = testing::ThreadStartFault::off_this_thread();
  auto reply = run_sync(run_privileged_command(args));
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text.rfind("Failed to execute privileged command: ", 0), 0u) << reply.text;
  EXPECT_EQ(fakes_.calls("powershell").size(), 1u);
}
#endif

#ifndef _WIN32
// PowerShell may wait a long time for the elevated program; it must not hold a socket of ours
// (Asio opens them without close-on-exec) open meanwhile.
TEST_F(PrivilegedCommand, PowerShellGetsOnlyItsStandardStreams) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor open_socket(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  fakes_.list_descriptors("powershell");
  auto reply =
      run_sync(run_privileged_command(nlohmann::json::parse(R"({"cmd":"x.exe","args":[]})")));
  EXPECT_TRUE(reply.ok) << reply.text;
  EXPECT_EQ(reply.text, "\"\"");
}
#endif

TEST_F(PrivilegedCommand, BadArgumentsAreRejectedBeforeAnythingRuns) {
  auto log = testing::LogCapture::attach("velto_diagnostic_lib");
  fakes_.answer("powershell", "", "ran");
  struct Case {
    const char* args;
    const char* error;
  } cases[] = {
      {R"({"args":[]})",
       "invalid args `cmd` for command `run_privileged_command`: command "
       "run_privileged_command missing required key cmd"},
      {R"({"cmd":"x"})",
       "invalid args `args` for command `run_privileged_command`: command "
       "run_privileged_command missing required key args"},
      {R"({"cmd":1,"args":[]})",
       "invalid args `cmd` for command `run_privileged_command`: "
       "invalid type: integer `1`, expected a string"},
      {R"({"cmd":"x","args":"a b"})",
       "invalid args `args` for command `run_privileged_command`: "
       "invalid type: string \"a b\", expected a sequence"},
  };
  for (const auto& c : cases) {
    auto reply =
        run_sync(run_command_call("run_privileged_command", nlohmann::json::parse(c.args)));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text, c.error);
  }
  EXPECT_TRUE(fakes_.calls("powershell").empty());
  EXPECT_TRUE(log->lines().empty());
}

}  // namespace
}  // namespace velto::app
