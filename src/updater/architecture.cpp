// The build's processor architecture, named as in the manifest's platform keys.
#include "updater/platform.h"

namespace velto::updater {

std::optional<std::string> architecture_name() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return "x86";
#elif defined(__arm__) || defined(_M_ARM)
  return "arm";
#else
  return std::nullopt;
#endif
}

}  // namespace velto::updater
