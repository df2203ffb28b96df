// The system section from raw probe values, and the probes of the platform under test.
#include "collectors/system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace velto::collectors;

// Builds a probe shaped like a Windows machine's answers, with a fixed host name, architecture
// value 9 and a tick count of 1000 ms. Product name, build and major version come from the caller.
SystemProbe windows_probe(std::optional<std::string> product, std::optional<std::string> build,
                          std::uint32_t major) {
  SystemProbe probe;
  probe.hostname = "desk-17";
  probe.product_name = std::move(product);
  probe.build_number = std::move(build);
  probe.major_version = major;
  probe.processor_architecture = 9;
  probe.tick_count_ms = 1000;
  return probe;
}

// When the build counts as 11, each "Windows 10" that is followed by a space becomes "Windows 11".
// A lone or trailing "Windows 10" is kept, as the third case and the tail of the fourth show. The
// version is the major number followed by the build in parentheses, giving "0 ()" when values are
// missing. A missing product name gives "Windows", and a missing build gives kernel "unknown".
TEST(SystemCollector, ProductNameVersionAndKernelFromTheRegistryValues) {
  const struct {
    std::optional<std::string> product;
    std::optional<std::string> build;
    std::uint32_t major;
    std::string os_name, os_version, kernel;
  } cases[] = {
      {"Windows 10 Pro", "22631", 10, "Windows 11 Pro", "11 (22631)", "22631"},
      {"Windows 10 Pro", "19045", 10, "Windows 10 Pro", "10 (19045)", "19045"},
      {"Windows 10", "22631", 10, "Windows 10", "11 (22631)", "22631"},
      {"Windows 10 Enterprise on Windows 10", "22000", 10, "Windows 11 Enterprise on Windows 10",
       "11 (22000)", "22000"},
      {"Windows 10 Home Windows 10 Home", "22000", 10, "Windows 11 Home Windows 11 Home",
       "11 (22000)", "22000"},
      {std::nullopt, std::nullopt, 0, "Windows", "0 ()", "unknown"},
      {"Windows 10 Pro", std::nullopt, 10, "Windows 10 Pro", "10 ()", "unknown"},
  };
  for (const auto& c : cases) {
    const auto info = system_info_from(windows_probe(c.product, c.build, c.major));
    EXPECT_EQ(info.os_name, c.os_name);
    EXPECT_EQ(info.os_version, c.os_version);
    EXPECT_EQ(info.kernel, c.kernel);
    EXPECT_EQ(info.os_id, "windows");
  }
}

// A build counts as 11 when it parses as an unsigned 32-bit number of at least 22000. A leading
// plus is accepted, but a leading space or a trailing letter is not. 4294967295 still fits while
// 4294967296 and longer numbers overflow and fail. An empty text, a bare plus and a missing value
// are all false.
TEST(SystemCollector, Windows11BuildTest) {
  const struct {
    std::optional<std::string> build;
    bool windows_11;
  } cases[] = {{"22000", true},      {"21999", false},      {"+22000", true},
               {" 22000", false},    {"22000a", false},     {"99999999999", false},
               {"4294967295", true}, {"4294967296", false}, {"", false},
               {"+", false},         {std::nullopt, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(is_windows_11_build(c.build), c.windows_11) << c.build.value_or("(none)");
  }
}

// The table pins the name for each architecture value, including that 0xFFFF yields x86_64 just as
// 9 does.
TEST(SystemCollector, ArchitectureNames) {
  const std::pair<std::uint16_t, std::string_view> cases[] = {
      {0, "x86"},     {1, "mips"},       {2, "alpha"},   {3, "powerpc"}, {4, "x86_64"},
      {5, "arm"},     {6, "ia64"},       {7, "alpha64"}, {8, "x86_64"},  {9, "x86_64"},
      {10, "ia32"},   {11, "x86_64"},    {12, "arm64"},  {13, "arm"},    {14, "ia32"},
      {15, "x86_64"}, {0xFFFF, "x86_64"}};
  for (const auto& [value, name] : cases) EXPECT_EQ(architecture_name(value), name) << value;
}

// Uptime is the tick count divided by 1000 and truncated, so 999 ms gives 0 s and 1000 ms gives 1
// s. A missing host name falls back to "unknown".
TEST(SystemCollector, HostNameUptimeAndFallbacks) {
  auto probe = windows_probe("Windows 10 Pro", "19045", 10);
  probe.tick_count_ms = 999;
  EXPECT_EQ(system_info_from(probe).uptime_secs, 0u);
  probe.tick_count_ms = 1000;
  EXPECT_EQ(system_info_from(probe).uptime_secs, 1u);
  EXPECT_EQ(system_info_from(probe).hostname, "desk-17");
  probe.hostname.reset();
  EXPECT_EQ(system_info_from(probe).hostname, "unknown");
}

TEST(SystemCollector, RegistryTextDecoding) {
  using namespace std::string_literals;
  // The value is read as little-endian 16-bit units and stops at the first zero unit, so "22631"
  // keeps none of the padding zeros that follow it.
  EXPECT_EQ(decode_registry_text("2\0"
                                 "2\0"
                                 "6\0"
                                 "3\0"
                                 "1\0\0\0\0\0"s),
            "22631");
  EXPECT_EQ(decode_registry_text("1\0"
                                 "9\0"
                                 "X"s),
            "19")
      << "an odd last byte is dropped";
  // The unit 0xD800 cannot stand alone, so it decodes to U+FFFD, and decoding carries on with the
  // next unit, "b".
  EXPECT_EQ(decode_registry_text("a\0\x00\xD8"
                                 "b\0"s),
            "a\uFFFD"
            "b");
  EXPECT_EQ(decode_registry_text(""), "");
}

// The reader offers 2048 bytes first. On more_data it retries with the reported size when that is
// larger, and otherwise with double its current size. So 2048 reported against 2048 grows to 4096,
// and a reported 0 then grows to 8192. A failed answer ends after one call with no text.
TEST(SystemCollector, RegistryBufferGrowsWhateverSizeIsReported) {
  // Scripted answers of the value query: "more data" with a reported size, or the data.
  struct Answer {
    RegistryAnswer answer;
    std::uint32_t size;
  };
  const struct {
    std::vector<Answer> answers;
    std::optional<std::string> text;
    std::vector<std::uint32_t> buffer_sizes;
  } cases[] = {
      {{{RegistryAnswer::more_data, 5000}, {RegistryAnswer::ok, 4}}, "ab", {2048, 5000}},
      // A reported size that is not larger must still grow the buffer.
      {{{RegistryAnswer::more_data, 2048}, {RegistryAnswer::more_data, 0}, {RegistryAnswer::ok, 2}},
       "a",
       {2048, 4096, 8192}},
      {{{RegistryAnswer::failed, 0}}, std::nullopt, {2048}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> sizes;
    std::size_t next = 0;
    // The callback records each size it is offered, then answers from the script. at() throws if
    // the reader asks more often than the script allows.
    const auto text = read_registry_text_with([&](char* buffer, std::uint32_t& size) {
      sizes.push_back(size);
      const auto& answer = c.answers.at(next++);
      // Copies answer.size bytes of the UTF-16 text "a\0b\0". Four bytes decode to "ab" and two
      // bytes to "a".
      if (answer.answer == RegistryAnswer::ok) std::memcpy(buffer, "a\0b\0", answer.size);
      size = answer.size;
      return answer.answer;
    });
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(sizes, c.buffer_sizes);
  }
}

// Runs the real probes on the machine under test, so only values every such host gives are
// checked.
TEST(SystemCollector, ProbesAnswerForThisMachine) {
  const auto info = collect_system();
  EXPECT_NE(info.hostname, "unknown");
  EXPECT_FALSE(info.hostname.empty());
  EXPECT_NE(info.kernel, "unknown");
  EXPECT_EQ(info.architecture, "x86_64");
  EXPECT_GT(info.uptime_secs, 0u);
#ifdef _WIN32
  // The Wine prefix is set to Windows 10.
  EXPECT_NE(info.os_name.find("Windows"), std::string::npos) << info.os_name;
  // rfind at position 0 holds only when the version starts with "10 (".
  EXPECT_EQ(info.os_version.rfind("10 (", 0), 0u) << info.os_version;
#endif
}

}  // namespace
