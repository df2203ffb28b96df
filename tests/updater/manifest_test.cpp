// The manifest reader: both document forms, the member rules, and every way to be invalid.
#include <gtest/gtest.h>

#include "updater/manifest.h"

namespace velto::updater {
namespace {

// The version comes back untrimmed, unknown members such as notes are skipped whatever they nest,
// and a platform may be an object with a url or a one-element array holding the url. Whitespace
// after the document is allowed.
TEST(ParseManifest, ObjectForm) {
  const auto m = parse_manifest(R"({"version":" v0.0.16 ","notes":{"x":[1,2,{"y":null}]},
      "platforms":{"windows-x86_64":{"url":"https://h/a.exe","signature":"s","size":3},
                   "linux-x86_64":["https://h/b"]},"pub_date":"2025"})"
                                " \r\n\t");
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(m->version, " v0.0.16 ");
  ASSERT_EQ(m->platforms.size(), 2u);
  EXPECT_EQ(m->platforms.at("windows-x86_64").url, "https://h/a.exe");
  EXPECT_EQ(m->platforms.at("linux-x86_64").url, "https://h/b");
}

// The array form is [version, platforms]. Platform names are compared case by case, so
// Windows-x86_64 is its own entry, and of the two windows-x86_64 entries the later one replaces
// the earlier.
TEST(ParseManifest, ArrayFormAndLastDuplicatePlatformWins) {
  const auto m = parse_manifest(
      R"(["0.0.16",{"windows-x86_64":{"url":"first"},"Windows-x86_64":["other"],
          "windows-x86_64":["second"]}])");
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(m->version, "0.0.16");
  EXPECT_EQ(m->platforms.at("windows-x86_64").url, "second");
  EXPECT_EQ(m->platforms.at("Windows-x86_64").url, "other");
}

TEST(ParseManifest, EmptyPlatformsAndRepeatedUnknownMembersAreValid) {
  // Only the known members may not repeat: x appears twice and still parses, and an empty
  // platforms object is valid.
  const auto m = parse_manifest(R"({"x":1,"x":2,"version":"1","platforms":{}})");
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_TRUE(m->platforms.empty());
}

TEST(ParseManifest, RejectsInvalidDocuments) {
  // Each text breaks one rule: a repeated or missing member, a wrong type, a bad platform entry,
  // an array form of the wrong length or order, text after the document, unfinished syntax, no
  // document at all, or a byte that is not valid UTF-8.
  const char* cases[] = {
      R"({"version":"1","version":"2","platforms":{}})",
      R"({"version":"1","platforms":{},"platforms":{}})",
      R"({"platforms":{}})",
      R"({"version":"1"})",
      R"({"version":16,"platforms":{}})",
      R"({"version":null,"platforms":{}})",
      R"({"version":"1","platforms":[]})",
      R"({"version":"1","platforms":{"w":{"url":"a","url":"b"}}})",
      R"({"version":"1","platforms":{"w":{}}})",
      R"({"version":"1","platforms":{"w":{"url":5}}})",
      R"({"version":"1","platforms":{"w":[]}})",
      R"({"version":"1","platforms":{"w":["a","b"]}})",
      R"({"version":"1","platforms":{"w":[7]}})",
      R"({"version":"1","platforms":{"w":"a"}})",
      R"(["1"])",
      R"(["1",{},"extra"])",
      R"([{},"1"])",
      R"("just text")",
      R"({"version":"1","platforms":{}} x)",
      R"({"version":"1","platforms":{}}{})",
      R"({"version":"1","platforms":{})",
      R"({"version":"1",})",
      "",
      "   ",
      "{\"version\":\"\xFF\",\"platforms\":{}}",
  };
  for (const char* text : cases) {
    const auto m = parse_manifest(text);
    EXPECT_FALSE(m.ok()) << text;
    // The error is read only on failure, so a parse that wrongly succeeds is not asked for an
    // error it does not have.
    if (!m.ok()) {
      EXPECT_FALSE(m.error().empty()) << text;
    }
  }
}

TEST(ParseManifest, NamesTheRepeatedMember) {
  const auto m = parse_manifest(R"({"version":"1","version":"2","platforms":{}})");
  ASSERT_FALSE(m.ok());
  EXPECT_NE(m.error().find("version"), std::string::npos) << m.error();
}

TEST(ParseManifest, DeepNestingIsAnErrorNotACrash) {
  // The brackets balance, so only the depth of 100000 nested arrays inside an unknown member
  // stands between this text and a valid manifest.
  const std::string deep = R"({"version":"1","platforms":{},"x":)" + std::string(100000, '[') +
                           std::string(100000, ']') + "}";
  EXPECT_FALSE(parse_manifest(deep).ok());
}

}  // namespace
}  // namespace velto::updater
