// Makes a file or folder that even root cannot write, for as long as the object lives: the
// suite may run as root, and root writes over a file of mode 0555.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

namespace velto::updater::test_support {

class Unwritable {
 public:
  enum class Means { immutable_flag, read_only_mount };

  // Tries the means in the order given, where this machine allows them.
  Unwritable(std::filesystem::path path, std::initializer_list<Means> means);
  ~Unwritable();
  Unwritable(const Unwritable&) = delete;
  Unwritable& operator=(const Unwritable&) = delete;

  bool staged() const { return staged_.has_value(); }
  // Why none of the means could be set up (for the skip message).
  const std::string& why_not() const { return why_not_; }
  // The system's text for a write refused this way.
  std::string refusal() const;

 private:
  std::filesystem::path path_;
  std::optional<Means> staged_;
  std::string why_not_;
};

}  // namespace velto::updater::test_support
