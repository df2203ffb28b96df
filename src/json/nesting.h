// How deep JSON from outside the program may nest. Copying or walking a tree recurses once per
// level, so deeper text is refused before any tree is built.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

namespace velto::json {

inline constexpr std::size_t kMaxNesting = 128;

// A reading pass that builds nothing and stops at the first array or object nested deeper
// than its limit. Readers with further rules derive from it.
class NestingCheck : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit NestingCheck(std::size_t limit = kMaxNesting) : limit_(limit) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool key(string_t&) override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  // The depth of the value being read: 1 inside the outermost array or object.
  std::size_t depth() const { return depth_; }
  // Whether the pass stopped because of the depth.
  bool too_deep() const { return depth_ > limit_; }

 private:
  bool open() { return ++depth_ <= limit_; }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t limit_;
  std::size_t depth_ = 0;
};

// Runs a check over the text; true when the text is one JSON value the check accepts.
bool passes(std::string_view text, nlohmann::json_sax<nlohmann::json>& check);

}  // namespace velto::json
