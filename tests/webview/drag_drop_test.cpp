// A file drag over the window, signal by signal, as the events listeners get.
#include "webview/drag_drop.h"

#include <gtest/gtest.h>

namespace velto::webview {
namespace {

std::vector<std::string> names(const DragStep& step) {
  std::vector<std::string> out;
  for (const auto& event : step.events) out.push_back(event.name);
  return out;
}

TEST(DragDrop, UriListGivesTheLocalPaths) {
  EXPECT_EQ(paths_from_uri_list("# from the file manager\r\n"
                                "file:///home/ana/My%20Report.pdf\r\n"
                                "FILE://localhost/tmp/a%C3%A4.txt\r\n"
                                "file://fileserver/share/x.txt\r\n"
                                "https://example.invalid/page\r\n"
                                "\r\n"
                                "file:///last-line-without-end"),
            (std::vector<std::string>{"/home/ana/My Report.pdf", "/tmp/a\xC3\xA4.txt",
                                      "/last-line-without-end"}));
  EXPECT_TRUE(paths_from_uri_list("").empty());
  EXPECT_TRUE(paths_from_uri_list("file://").empty());
}

TEST(DragDrop, EnterOverDropInOrder) {
  DragTracker tracker;
  DragStep first = tracker.motion({10, 20});
  EXPECT_TRUE(first.fetch_paths);
  EXPECT_TRUE(first.events.empty());
  EXPECT_FALSE(tracker.motion({11, 21}).fetch_paths);  // asked once per drag

  DragStep entered = tracker.paths_arrived({"/tmp/a b.txt", "C:\\x\"y"});
  ASSERT_EQ(names(entered), (std::vector<std::string>{"velto://drag-enter"}));
  EXPECT_EQ(entered.events[0].payload_json,
            R"({"paths":["/tmp/a b.txt","C:\\x\"y"],"position":{"x":11,"y":21}})");

  DragStep over = tracker.motion({30, 40});
  ASSERT_EQ(names(over), (std::vector<std::string>{"velto://drag-over"}));
  EXPECT_EQ(over.events[0].payload_json, R"({"position":{"x":30,"y":40}})");

  // GTK leaves right before it drops: that leave is no leave.
  tracker.leave();
  DragStep dropped = tracker.drop({31, 41});
  ASSERT_EQ(names(dropped), (std::vector<std::string>{"velto://drag-drop"}));
  EXPECT_EQ(dropped.events[0].payload_json,
            R"({"paths":["/tmp/a b.txt","C:\\x\"y"],"position":{"x":31,"y":41}})");
  EXPECT_TRUE(dropped.drop_done);
  EXPECT_TRUE(tracker.flush_leave().events.empty());

  // The next drag starts afresh.
  EXPECT_TRUE(tracker.motion({1, 1}).fetch_paths);
}

TEST(DragDrop, LeavingWithoutDropping) {
  DragTracker tracker;
  tracker.motion({5, 5});
  tracker.paths_arrived({"/tmp/x"});
  tracker.leave();
  DragStep left = tracker.flush_leave();
  ASSERT_EQ(names(left), (std::vector<std::string>{"velto://drag-leave"}));
  EXPECT_EQ(left.events[0].payload_json, "null");
  EXPECT_TRUE(tracker.flush_leave().events.empty());

  // A drag that left before its paths came was never announced, so it leaves no trace.
  tracker.motion({5, 5});
  tracker.leave();
  EXPECT_TRUE(tracker.flush_leave().events.empty());
  EXPECT_TRUE(tracker.paths_arrived({"/tmp/late"}).events.empty());
}

TEST(DragDrop, DropBeforeThePathsArriveWaitsForThem) {
  DragTracker tracker;
  tracker.motion({1, 2});
  DragStep dropped = tracker.drop({3, 4});
  EXPECT_TRUE(dropped.events.empty());
  EXPECT_FALSE(dropped.fetch_paths);  // already asked for
  EXPECT_FALSE(dropped.drop_done);
  DragStep arrived = tracker.paths_arrived({"/tmp/y"});
  EXPECT_EQ(names(arrived), (std::vector<std::string>{"velto://drag-enter", "velto://drag-drop"}));
  EXPECT_TRUE(arrived.drop_done);

  // A drop with no motion before it asks for the paths itself.
  EXPECT_TRUE(tracker.drop({0, 0}).fetch_paths);
}

}  // namespace
}  // namespace velto::webview
