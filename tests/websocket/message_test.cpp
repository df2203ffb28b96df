// WsMessage: the writer's form and the reader's strict rules.
#include "websocket/message.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::websocket {
namespace {

TEST(WsMessageWrite, LeavesAbsentFieldsOutAndKeepsFieldOrder) {
  WsMessage m;
  m.type = "diagnostics";
  m.data = nlohmann::json::parse(R"({"b":1,"a":"x"})");
  EXPECT_EQ(write_message(m), R"({"type":"diagnostics","data":{"a":"x","b":1}})");
  m.data.reset();
  m.action = "join";
  m.client_connected = false;
  m.agent_connected = true;
  EXPECT_EQ(
      write_message(m),
      R"({"type":"diagnostics","action":"join","client_connected":false,"agent_connected":true})");
}

struct ReadCase {
  const char* text;
  bool valid;
  const char* type = "";
  int agent = -1;  // -1 absent, 0 false, 1 true
};

class WsMessageRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WsMessageRead, FollowsTheReadingRules) {
  const ReadCase& c = GetParam();
  auto m = read_message(c.text);
  ASSERT_EQ(m.has_value(), c.valid) << c.text;
  if (!m) return;
  EXPECT_EQ(m->type, c.type);
  if (c.agent < 0) {
    EXPECT_FALSE(m->agent_connected.has_value());
  } else {
    ASSERT_TRUE(m->agent_connected.has_value());
    EXPECT_EQ(*m->agent_connected, c.agent == 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WsMessageRead,
    ::testing::Values(
        ReadCase{R"({"type":"status","agent_connected":true})", true, "status", 1},
        ReadCase{" \t\r\n{\"type\":\"status\",\"agent_connected\":false} \n", true, "status", 0},
        ReadCase{R"({"type":"status"})", true, "status", -1},
        ReadCase{R"({"type":"status","agent_connected":null,"action":null,"data":null})", true,
                 "status", -1},
        ReadCase{R"({"type":"status","agent_connected":true,"extra":[1,2,{"x":null}]})", true,
                 "status", 1},
        ReadCase{R"({"extra":1,"extra":2,"type":"status"})", true, "status", -1},
        ReadCase{R"({"type":"Status","agent_connected":true})", true, "Status", 1},
        ReadCase{R"({"type":"welcome","data":{"deep":[[[]]]},"client_connected":true})", true,
                 "welcome", -1},
        ReadCase{R"(["status",null,null,null,true])", true, "status", 1},
        ReadCase{R"(["status",{"x":1},"a",false,null])", true, "status", -1},
        // invalid
        ReadCase{R"({"agent_connected":true})", false},
        ReadCase{R"({"type":null,"agent_connected":true})", false},
        ReadCase{R"({"type":5})", false},
        ReadCase{R"({"type":"status","agent_connected":"true"})", false},
        ReadCase{R"({"type":"status","agent_connected":1})", false},
        ReadCase{R"({"type":"status","action":true})", false},
        ReadCase{R"({"type":"status","client_connected":"yes"})", false},
        ReadCase{R"({"type":"status","type":"status","agent_connected":true})", false},
        ReadCase{R"({"type":"status","data":1,"data":2})", false},
        ReadCase{R"({"type":"status","agent_connected":true}x)", false},
        ReadCase{R"({"type":"status","agent_connected":true}{})", false},
        ReadCase{R"(["status",null,null,true])", false},
        ReadCase{R"(["status",null,null,null,true,1])", false},
        ReadCase{R"([null,null,null,null,true])", false}, ReadCase{R"("status")", false},
        ReadCase{"42", false}, ReadCase{"true", false}, ReadCase{"null", false},
        ReadCase{"", false}, ReadCase{"{", false}, ReadCase{R"({"type":"status",})", false}));

std::string nested(int depth) {
  std::string inner(static_cast<std::size_t>(depth - 1), '[');
  inner += std::string(static_cast<std::size_t>(depth - 1), ']');
  return R"({"type":"t","data":)" + inner + "}";
}

TEST(WsMessageReadDepth, AllowsExactly128Levels) {
  EXPECT_TRUE(read_message(nested(128)).has_value());
  EXPECT_FALSE(read_message(nested(129)).has_value());
  std::string deep_array =
      "[\"t\"," + std::string(127, '[') + std::string(127, ']') + ",null,null,null]";
  EXPECT_TRUE(read_message(deep_array).has_value());
  deep_array = "[\"t\"," + std::string(128, '[') + std::string(128, ']') + ",null,null,null]";
  EXPECT_FALSE(read_message(deep_array).has_value());
}

TEST(WsMessageReadDepth, HugeNestingIsRejectedWithoutCrashing) {
  std::string text = R"({"type":"t","data":)" + std::string(200000, '[');
  EXPECT_FALSE(read_message(text).has_value());
}

}  // namespace
}  // namespace velto::websocket
