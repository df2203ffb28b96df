// The static update manifest: the version on offer and one download address per platform.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "updater/expected.h"

namespace velto::updater {

struct StaticUpdatePlatform {
  std::string url;
};

struct StaticUpdateManifest {
  std::string version;
  std::map<std::string, StaticUpdatePlatform> platforms;
};

// Reads a manifest: an object with `version` and `platforms` (or an array of exactly those
// two), each platform entry an object with `url` (or an array of that one element).
// Unknown members are ignored, a repeated known member is an error, the last of repeated
// platform keys counts, and nothing but white space may follow the document.
Expected<StaticUpdateManifest> parse_manifest(std::string_view text);

}  // namespace velto::updater
