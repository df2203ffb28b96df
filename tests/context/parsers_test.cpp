// The three parses made while the context is built: semantic version, URL, glob.
#include "context/glob.h"
#include "context/url.h"
#include "updater/semver.h"

#include <gtest/gtest.h>

namespace velto::context {
namespace {

TEST(Semver, ParsesVersionsAndRejectsMalformedText) {
  using updater::parse_semver;
  // Each accepted text must round-trip, so to_string gives back the exact input, including any
  // pre-release and build parts.
  for (const char* good : {"0.0.15", "1.2.3-rc.1+build.7", "0.0.15+1"}) {
    ASSERT_TRUE(parse_semver(good)) << good;
    EXPECT_EQ(parse_semver(good)->to_string(), good);
  }
  // The rejected texts cover too few or too many numeric parts, a leading zero, letters, empty
  // pre-release or build parts, an empty identifier between dots, surrounding spaces, a sign or
  // prefix, and a major number too large to hold.
  for (const char* bad :
       {"", "0.0", "0.0.15.1", "01.0.0", "a.b.c", "1.2.3-", "1.2.3+", "1.2.3-rc..1", " 1.2.3",
        "1.2.3 ", "-1.2.3", "v1.2.3", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semver(bad)) << bad;
  }
}

TEST(Url, SplitsOriginAndPath) {
  struct Row {
    const char* text;
    const char* origin;
    const char* path;
  };
  // The origin lowercases scheme and host, drops user info, query and fragment, and keeps an
  // explicit port. An IPv6 host keeps its brackets, and a host that only begins with localhost is
  // a different origin.
  const Row rows[] = {
      {"http://localhost:1420", "http://localhost:1420", ""},
      {"velto://localhost/index.html", "velto://localhost", "/index.html"},
      {"VELTO://LocalHost/A.js?x=1#y", "velto://localhost", "/A.js"},
      {"http://user@127.0.0.1:8080/x", "http://127.0.0.1:8080", "/x"},
      {"http://[::1]:9/", "http://[::1]:9", "/"},
      {"http://localhost.evil.invalid/", "http://localhost.evil.invalid", "/"},
  };
  for (const auto& row : rows) {
    auto url = parse_url(row.text);
    ASSERT_TRUE(url) << row.text;
    EXPECT_EQ(url->origin(), row.origin);
    EXPECT_EQ(url->path, row.path);
  }
  // A URL without an authority still parses: the scheme is read and the host stays empty.
  auto mail = parse_url("mailto:someone@example.invalid");
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->scheme, "mailto");
  EXPECT_TRUE(mail->host.empty());
  // These are rejected: no scheme, an empty scheme, a scheme starting with a digit, an empty host,
  // a port above 65535 and a non-numeric port.
  for (const char* bad :
       {"", "localhost", ":x", "1http://a", "http://", "http://a:99999/", "http://a:x/"}) {
    EXPECT_FALSE(parse_url(bad)) << bad;
  }
}

TEST(Glob, MatchesWholeTexts) {
  struct Row {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // A match must cover the whole text, so "main" fails on both "main2" and "mai". Here * may match
  // nothing, ? takes exactly one character, [!...] negates a range and a backslash makes the next
  // character literal.
  const Row rows[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "mai", false},
      {"m*", "main", true},
      {"*", "", true},
      {"https://*", "https://a/b", true},
      {"https://*", "http://a", false},
      {"ma?n", "main", true},
      {"ma?n", "man", false},
      {"[a-c]x", "bx", true},
      {"[!a-c]x", "bx", false},
      {"*a*b", "xxaxxb", true},
      {"*a*b", "xxaxxbc", false},
      {"\\*", "*", true},
      {"\\*", "a", false},
  };
  for (const auto& row : rows) {
    auto glob = Glob::parse(row.pattern);
    ASSERT_TRUE(glob) << row.pattern;
    EXPECT_EQ(glob->matches(row.text), row.matches) << row.pattern << " ~ " << row.text;
  }
  // An unclosed bracket and a dangling backslash make the pattern itself invalid, so parse gives
  // no glob at all.
  EXPECT_FALSE(Glob::parse("ma[in"));
  EXPECT_FALSE(Glob::parse("main\\"));
}

}  // namespace
}  // namespace velto::context
