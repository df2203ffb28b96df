// Mount table lines and label names of the Linux layer.
#include <gtest/gtest.h>

#include "collectors/hardware/mountinfo.h"

#include "collectors/hardware/disks.h"
#include "collectors/json.h"
#include "json/writer.h"

#include <nlohmann/json.hpp>

namespace velto::collectors {
namespace {

TEST(Mountinfo, ParsesTheKernelLayout) {
  const auto root =
      parse_mountinfo_line("29 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw,discard");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->root, "/");
  EXPECT_EQ(root->mount_point, "/");
  EXPECT_EQ(root->fs_type, "ext4");
  EXPECT_EQ(root->source, "/dev/vda");

  // No optional fields, and escaped spaces in the mount point.
  const auto usb = parse_mountinfo_line(
      "40 29 8:17 / /media/My\\040Stick rw,nosuid - vfat /dev/sdb1 rw,uid=1000");
  ASSERT_TRUE(usb);
  EXPECT_EQ(usb->mount_point, "/media/My Stick");
  EXPECT_EQ(usb->fs_type, "vfat");

  // A bind mount of one folder keeps its root so the caller can leave it out.
  const auto bind = parse_mountinfo_line(
      "51 29 254:0 /var/lib/docker/hosts /etc/hosts rw shared:2 master:1 - ext4 /dev/vda rw");
  ASSERT_TRUE(bind);
  EXPECT_EQ(bind->root, "/var/lib/docker/hosts");

  EXPECT_FALSE(parse_mountinfo_line(""));
  EXPECT_FALSE(parse_mountinfo_line("29 1 254:0 / / rw,relatime shared:1 ext4 /dev/vda rw"));
  EXPECT_FALSE(parse_mountinfo_line("29 1 254:0 / / rw - ext4"));
}

TEST(DiskLabels, UndoHexEscapes) {
  EXPECT_EQ(unescape_label("My\\x20Disk"), "My Disk");
  EXPECT_EQ(unescape_label("EFI\\x2fBoot"), "EFI/Boot");
  EXPECT_EQ(unescape_label("Daten\\xc3\\xa4"), "Daten\xC3\xA4");
  EXPECT_EQ(unescape_label("odd\\x2"), "odd\\x2");
  EXPECT_EQ(unescape_label("odd\\xZZ"), "odd\\xZZ");
}

// Whoever formatted a stick chose its label and folder name; bytes that are not UTF-8 must not
// cost the report. Both forms carry U+FFFD in their place and stay readable JSON.
TEST(MountTableText, RawBytesReachBothReportFormsAsReplacementCharacters) {
  const auto entry = parse_mountinfo_line(
      "41 29 8:17 / /media/Caf\\351\\040\\377 rw,nosuid - vfat /dev/sdb1 rw,uid=1000");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->mount_point, "/media/Caf\xE9 \xFF");  // raw, as statvfs needs it
  RawVolume stick;
  stick.kind = DriveKind::removable;
  stick.info = VolumeLabel{unescape_label("STICK\\xe2\\x82"), entry->fs_type};
  stick.mount_paths.push_back(entry->mount_point);
  stick.space.push_back(DiskSpace{1073741824, 536870912});

  DiagnosticReport report;
  report.hardware.disks = disks_from({stick});
  const std::string page = serialize_report(report);
  const std::string server = json::write(report_to_value(report));
  for (const auto& text : {page, server}) {
    // What the event path and the server's reader demand of the text.
    EXPECT_TRUE(nlohmann::json::accept(text));
    EXPECT_NE(text.find("\"mount_point\":\"/media/Caf\xEF\xBF\xBD \xEF\xBF\xBD\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"name\":\"STICK\xEF\xBF\xBD\""), std::string::npos) << text;
  }
  EXPECT_EQ(page.size(), server.size());
}

}  // namespace
}  // namespace velto::collectors
