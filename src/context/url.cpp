// Absolute-URL parsing for origin checks and the development-server address.
#include "context/url.h"

#include <cctype>

namespace velto::context {
namespace {

// Returns a lower-cased copy. The cast to unsigned char is needed because std::tolower is
// undefined for negative values, which bytes at or above 0x80 become where char is signed.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string Url::origin() const {
  std::string out = scheme;
  out += "://";
  out += host;
  if (port) {
    out += ':';
    out += std::to_string(*port);
  }
  return out;
}

std::optional<Url> parse_url(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view scheme = text.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
  for (char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return std::nullopt;
    }
  }
  Url url;
  url.scheme = lower(scheme);
  std::string_view rest = text.substr(colon + 1);
  std::size_t end = rest.find_first_of("?#");
  rest = rest.substr(0, end);
  // Without "//" there is no authority. The host stays empty and the rest becomes the path, e.g.
  // "mailto:a@b" gives the path "a@b".
  if (rest.substr(0, 2) != "//") {
    url.path = std::string(rest);
    return url;
  }
  rest.remove_prefix(2);
  std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  url.path = slash == std::string_view::npos ? "" : std::string(rest.substr(slash));
  // Everything up to the last '@' is user information and is dropped, so "u@x@h" leaves the host
  // "h".
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  // A colon splits off a port only when no ']' follows it. "[::1]" keeps its whole bracketed host,
  // while "[::1]:8080" splits at the last colon.
  std::size_t port_colon = authority.rfind(':');
  if (port_colon != std::string_view::npos &&
      authority.find(']', port_colon) == std::string_view::npos) {
    host = authority.substr(0, port_colon);
    std::string_view port = authority.substr(port_colon + 1);
    // "h:" leaves the port unset. The range is checked after every digit, so value never
    // overflows, and "080" gives 80.
    if (!port.empty()) {
      unsigned value = 0;
      for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 65535) return std::nullopt;
      }
      url.port = value;
    }
  }
  if (host.empty()) return std::nullopt;
  url.host = lower(host);
  return url;
}

}  // namespace velto::context
