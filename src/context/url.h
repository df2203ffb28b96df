// A small absolute-URL parser: enough to tell an origin (scheme, host, port) and a path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto::context {

struct Url {
  std::string scheme;  // lower case
  std::string host;    // lower case; empty for URLs without an authority (mailto:)
  std::optional<unsigned> port;
  std::string path;  // from the first '/' after the authority up to '?' or '#'; may be empty

  // scheme://host[:port], the form origins are compared in.
  std::string origin() const;
};

// Nothing when the text is not an absolute URL.
std::optional<Url> parse_url(std::string_view text);

}  // namespace velto::context
