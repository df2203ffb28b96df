// The page's commands: dispatch by exact name, argument rejections, the PowerShell script and
// the three answers, with a stand-in powershell on the search path.
#include "app/commands.h"
#include "websocket/test_support.h"
#include "webview/command_args.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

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

class PrivilegedCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velto-ps-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    capture_ = dir_ / "argv";
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  // A stand-in powershell that records its arguments, one per line-delimited file.
  void install_powershell(int exit_code, const std::string& out, const std::string& err) {
    const fs::path script = dir_ / "powershell";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "i=0; for a in \"$@\"; do i=$((i+1)); printf '%s' \"$a\" > '"
                          << capture_.string() << "'.$i; done\n"
                          << "printf '" << out << "'\nprintf '" << err << "' >&2\nexit "
                          << exit_code << "\n";
    fs::permissions(script, fs::perms::owner_all);
    setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  std::string captured(int i) {
    std::ifstream in(capture_.string() + "." + std::to_string(i));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
  fs::path capture_;
  std::string old_path_;
};

TEST_F(PrivilegedCommand, RunsPowerShellWithTheScriptAndAnswersItsOutputUnchanged) {
  auto log = testing::LogCapture::attach("velto_diagnostic_lib");
  install_powershell(0, "  Handles  NPM(K)\\n 42 \\377\\n", "");
  auto reply = run_sync(run_privileged_command(
      nlohmann::json::parse(R"({"cmd":"C:\\it's.exe","args":["/S","a b","q\"x"]})")));
  ASSERT_TRUE(reply.ok) << reply.text;
  EXPECT_EQ(nlohmann::json::parse(reply.text), "  Handles  NPM(K)\n 42 \xEF\xBF\xBD\n");
  EXPECT_EQ(captured(1), "-NoProfile");
  EXPECT_EQ(captured(2), "-Command");
  EXPECT_EQ(captured(3),
            "Start-Process -FilePath 'C:\\it''s.exe' -ArgumentList '/S \"a b\" "
            "\"q\\\"x\"' -Verb RunAs -Wait -PassThru");
  EXPECT_TRUE(
      log->contains(spdlog::level::info,
                    R"(run_privileged_command: cmd=C:\it's.exe, args=["/S", "a b", "q\"x"])"));
}

TEST_F(PrivilegedCommand, NonZeroExitAnswersTheErrorOutput) {
  install_powershell(1, "ignored", "Start-Process : The operation was canceled by the user.");
  auto reply =
      run_sync(run_privileged_command(nlohmann::json::parse(R"({"cmd":"x.exe","args":[]})")));
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text,
            "Privileged command failed: Start-Process : The operation was canceled by the user.");
}

TEST_F(PrivilegedCommand, MissingPowerShellCannotBeStarted) {
  setenv("PATH", dir_.string().c_str(), 1);  // nothing in it
  auto reply =
      run_sync(run_privileged_command(nlohmann::json::parse(R"({"cmd":"x.exe","args":[]})")));
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.text,
            "Failed to execute privileged command: No such file or directory (os error 2)");
}

TEST_F(PrivilegedCommand, BadArgumentsAreRejectedBeforeAnythingRuns) {
  auto log = testing::LogCapture::attach("velto_diagnostic_lib");
  install_powershell(0, "ran", "");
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
  EXPECT_FALSE(fs::exists(capture_.string() + ".1"));
  EXPECT_TRUE(log->lines().empty());
}

}  // namespace
}  // namespace velto::app
