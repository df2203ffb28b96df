// Parsing and ordering of semantic versions.
#include "updater/semver.h"

#include <algorithm>

namespace velto::updater {
namespace {

// Code points with the Unicode White_Space property; 0x85 and 0xA0 match only when decoded from
// two-byte UTF-8, since decode_at treats a lone byte of that value as malformed.
bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the code point that starts at text[pos]; its length goes to `length`.
// Malformed sequences decode as U+FFFD, which is not white space, so trimming stops there.
char32_t decode_at(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  std::size_t count = 0;
  char32_t value = 0;
  // ASCII is one byte; lead bytes 110xxxxx, 1110xxxx and 11110xxx announce one, two or three
  // continuation bytes and keep 5, 4 or 3 payload bits.
  if (lead < 0x80) {
    length = 1;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    count = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 3;
    value = lead & 0x07;
  } else {
    length = 1;
    return 0xFFFD;
  }
  // The last continuation byte sits at pos + count, so that index must exist; a sequence cut off
  // at the end decodes as U+FFFD of length 1.
  if (pos + count >= text.size()) {
    length = 1;
    return 0xFFFD;
  }
  for (std::size_t i = 1; i <= count; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      length = 1;
      return 0xFFFD;
    }
    value = (value << 6) | (byte(pos + i) & 0x3F);
  }
  length = count + 1;
  return value;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    std::size_t length = 0;
    if (!is_unicode_white_space(decode_at(text, 0, length))) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    // Steps back over at most three continuation bytes to find where the last code point may
    // start; for E3 80 80 (U+3000) at the end it lands on E3.
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 &&
           text.size() - start < 4) {
      --start;
    }
    std::size_t length = 0;
    const char32_t c = decode_at(text, start, length);
    // Stops when the bytes found are not exactly one sequence reaching the end, as with a stray
    // continuation byte, or when the code point is not white space.
    if (start + length != text.size() || !is_unicode_white_space(c)) break;
    text.remove_suffix(length);
  }
  return text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_digit); }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A version number: "0" or digits without a leading zero, within 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (s.empty() || !all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Proceeds only while value * 10 + digit stays within UINT64_MAX, so 18446744073709551616 is
    // refused rather than wrapping.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]. Pre-release numeric identifiers
// must not carry leading zeros; build metadata may.
std::optional<std::vector<std::string>> parse_identifiers(std::string_view s, bool pre_release) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t dot = s.find('.');
    const std::string_view id = s.substr(0, dot);
    if (id.empty() || !std::all_of(id.begin(), id.end(), is_identifier_char)) return std::nullopt;
    // Only all-digit pre-release identifiers are held to this, so 0, 10 and 0a pass while 01
    // fails.
    if (pre_release && id.size() > 1 && id[0] == '0' && all_digits(id)) return std::nullopt;
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return out;
}

// Two digit strings by value; at equal value the shorter one (fewer leading zeros) first.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  const auto strip = [](std::string_view s) {
    const std::size_t first = s.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : s.substr(first);
  };
  const std::string_view va = strip(a);
  const std::string_view vb = strip(b);
  // Once leading zeros are stripped a longer digit string is a larger number, and equal lengths
  // compare by character, so no conversion can overflow.
  if (va.size() != vb.size()) return va.size() <=> vb.size();
  if (const int c = va.compare(vb); c != 0) return c <=> 0;
  // Equal values differ only in leading zeros, which build metadata may carry: 7 ranks before 007,
  // keeping the order strict.
  return a.size() <=> b.size();
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const bool na = all_digits(a[i]);
    const bool nb = all_digits(b[i]);
    std::strong_ordering order = std::strong_ordering::equal;
    if (na && nb) {
      order = compare_numeric(a[i], b[i]);
    } else if (na != nb) {
      // Numeric identifiers rank below alphanumeric ones; two alphanumeric ones compare byte by
      // byte in ASCII order.
      order = na ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      order = a[i].compare(b[i]) <=> 0;
    }
    if (order != std::strong_ordering::equal) return order;
  }
  // When one list is a prefix of the other the shorter ranks first, so alpha comes before alpha.1.
  return a.size() <=> b.size();
}

std::string join(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) {
    if (!out.empty()) out += '.';
    out += id;
  }
  return out;
}

}  // namespace

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major <=> b.major;
  if (a.minor != b.minor) return a.minor <=> b.minor;
  if (a.patch != b.patch) return a.patch <=> b.patch;
  // A release ranks above its pre-releases.
  if (a.pre.empty() != b.pre.empty()) {
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (const auto order = compare_identifiers(a.pre, b.pre); order != 0) return order;
  // Build metadata takes part: none ranks below some.
  if (a.build.empty() != b.build.empty()) {
    // So 1.0.0 ranks below 1.0.0+1, and operator== holds only when the build identifiers match
    // too.
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return compare_identifiers(a.build, b.build);
}

std::string SemVer::to_string() const {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on chained operator+.
  std::string out = std::to_string(major);
  out += '.';
  out += std::to_string(minor);
  out += '.';
  out += std::to_string(patch);
  if (!pre.empty()) {
    out += '-';
    out += join(pre);
  }
  if (!build.empty()) {
    out += '+';
    out += join(build);
  }
  return out;
}

std::optional<SemVer> parse_version(std::string_view text) {
  text = trim_white_space(text);
  // Only a lower-case v is dropped, and only after trimming: " v1.2.3\n" parses as 1.2.3, V1.2.3
  // does not.
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return parse_semver(text);
}

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  std::string_view build;
  // Build metadata is split off first at the first plus, since it may contain hyphens: in
  // 1.0.0+build-5 the hyphen stays in the build part.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    build = text.substr(plus + 1);
    text = text.substr(0, plus);
    auto ids = parse_identifiers(build, false);
    if (!ids) return std::nullopt;
    version.build = std::move(*ids);
  }
  // The first hyphen in what remains starts the pre-release, because the numeric core has none:
  // 1.0.0-rc-1 gives the single identifier rc-1.
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    auto ids = parse_identifiers(text.substr(dash + 1), true);
    if (!ids) return std::nullopt;
    version.pre = std::move(*ids);
    text = text.substr(0, dash);
  }

  std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const auto number = parse_number(text.substr(0, dot));
    if (!number) return std::nullopt;
    *parts[i] = *number;
    text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  }
  return version;
}

}  // namespace velto::updater
