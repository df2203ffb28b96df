// Manifest reader. nlohmann's DOM drops repeated keys, so a SAX pass builds a small tree
// that keeps every member in order, and the typed reader walks that tree.
#include "updater/manifest.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace velto::updater {
namespace {

// Deeper documents are refused instead of risking the stack on recursive teardown.
constexpr std::size_t kMaxDepth = 128;

// One parsed JSON value; numbers and booleans keep only their kind, since the reader needs nothing
// but strings, arrays and objects.
struct Node {
  enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
  std::string text;                                   // string value
  std::vector<Node> items;                            // array elements
  std::vector<std::pair<std::string, Node>> members;  // object members, repeats kept
};

// Receives nlohmann's SAX events in document order and grows root from them; error holds the
// message of whichever handler stopped the parse.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  Node root;
  std::string error;

  bool null() override { return add(Node{}); }
  bool boolean(bool) override { return add(Node{Node::Kind::boolean, {}, {}, {}}); }
  bool number_integer(number_integer_t) override { return add_number(); }
  bool number_unsigned(number_unsigned_t) override { return add_number(); }
  bool number_float(number_float_t, const string_t&) override { return add_number(); }
  bool string(string_t& value) override {
    return add(Node{Node::Kind::string, std::move(value), {}, {}});
  }
  // Binary values become null, which none of the fields the reader looks at accepts.
  bool binary(binary_t&) override { return add(Node{}); }
  bool start_object(std::size_t) override { return open(Node::Kind::object); }
  bool key(string_t& value) override {
    // Adds the member with a null placeholder at once, so repeated keys stay separate entries; the
    // value that follows fills this last member through place.
    stack_.back()->members.emplace_back(std::move(value), Node{});
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Node::Kind::array); }
  bool end_array() override { return close(); }
  // Returning false ends sax_parse with a failure; the exception text becomes the reported error.
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  // Open containers, innermost last. The pointers stay valid: values are only added to the
  // innermost container, and that one lives in its parent's vector, which cannot grow until it
  // closes.
  std::vector<Node*> stack_;
  bool have_root_ = false;

  bool add_number() { return add(Node{Node::Kind::number, {}, {}, {}}); }

  // Places a value where the parser is: as the root, as an array element, or as the value
  // of the key just read.
  Node* place(Node value) {
    // An empty stack means a top-level value, the document's only value in strict mode.
    if (stack_.empty()) {
      root = std::move(value);
      have_root_ = true;
      return &root;
    }
    Node& parent = *stack_.back();
    if (parent.kind == Node::Kind::array) {
      parent.items.push_back(std::move(value));
      return &parent.items.back();
    }
    // An object parent: the value belongs to the member its key event just appended.
    parent.members.back().second = std::move(value);
    return &parent.members.back().second;
  }

  bool add(Node value) {
    place(std::move(value));
    return true;
  }

  bool open(Node::Kind kind) {
    // At most 128 containers may be open at once; the start of a 129th nested one fails with this
    // message.
    if (stack_.size() >= kMaxDepth) {
      error = "recursion limit exceeded";
      return false;
    }
    Node node;
    node.kind = kind;
    // The pointer is to the node's place in the tree, not to the local copy, so later values nest
    // inside it.
    stack_.push_back(place(std::move(node)));
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }
};

const char* type_name(Node::Kind kind) {
  switch (kind) {
    case Node::Kind::null:
      return "null";
    case Node::Kind::boolean:
      return "boolean";
    case Node::Kind::number:
      return "number";
    case Node::Kind::string:
      return "string";
    case Node::Kind::array:
      return "array";
    case Node::Kind::object:
      return "object";
  }
  return "value";
}

// For a number given as version this reads "invalid type: number, expected a string for
// `version`".
Failure wrong_type(const Node& node, std::string_view expected) {
  return fail(std::string("invalid type: ") + type_name(node.kind) + ", expected " +
              std::string(expected));
}

Expected<std::string> read_string(const Node& node, std::string_view what) {
  if (node.kind != Node::Kind::string) return wrong_type(node, "a string for " + std::string(what));
  return node.text;
}

// A platform entry is either a one-element array holding the url string or an object whose url
// member is read; other members of the object are ignored.
Expected<StaticUpdatePlatform> read_platform(const Node& node) {
  if (node.kind == Node::Kind::array) {
    if (node.items.size() != 1) {
      return fail("invalid length " + std::to_string(node.items.size()) +
                  ", expected a platform entry of 1 element");
    }
    auto url = read_string(node.items[0], "`url`");
    if (!url) return Failure{url.error()};
    return StaticUpdatePlatform{url.value()};
  }
  if (node.kind != Node::Kind::object) return wrong_type(node, "a platform entry");
  const Node* url_node = nullptr;
  for (const auto& [name, value] : node.members) {
    if (name != "url") continue;
    // Repeats are visible because Node keeps every member; a second url is refused rather than one
    // of them chosen.
    if (url_node != nullptr) return fail("duplicate field `url`");
    url_node = &value;
  }
  if (url_node == nullptr) return fail("missing field `url`");
  auto url = read_string(*url_node, "`url`");
  if (!url) return Failure{url.error()};
  return StaticUpdatePlatform{url.value()};
}

Expected<std::map<std::string, StaticUpdatePlatform>> read_platforms(const Node& node) {
  if (node.kind != Node::Kind::object) return wrong_type(node, "a map for `platforms`");
  std::map<std::string, StaticUpdatePlatform> platforms;
  for (const auto& [key, value] : node.members) {
    auto entry = read_platform(value);
    if (!entry) return Failure{entry.error()};
    // Every entry is checked first, so {"k": 5, "k": {"url": "u"}} fails on the 5 although the
    // second would replace it.
    platforms.insert_or_assign(key, entry.value());  // the last of repeated keys counts
  }
  return platforms;
}

Expected<StaticUpdateManifest> read_manifest(const Node& root) {
  // These point into the builder's tree, which parse_manifest keeps alive and unchanged until this
  // returns.
  const Node* version = nullptr;
  const Node* platforms = nullptr;
  // The array form is positional: [version, platforms].
  if (root.kind == Node::Kind::array) {
    if (root.items.size() != 2) {
      return fail("invalid length " + std::to_string(root.items.size()) +
                  ", expected a manifest of 2 elements");
    }
    version = &root.items[0];
    platforms = &root.items[1];
  } else if (root.kind == Node::Kind::object) {
    for (const auto& [name, value] : root.members) {
      // Picks which pointer this member fills; any other name is skipped.
      const Node** slot = name == "version" ? &version : name == "platforms" ? &platforms : nullptr;
      if (slot == nullptr) continue;
      if (*slot != nullptr) return fail("duplicate field `" + name + "`");
      *slot = &value;
    }
    if (version == nullptr) return fail("missing field `version`");
    if (platforms == nullptr) return fail("missing field `platforms`");
  } else {
    return wrong_type(root, "a manifest");
  }

  StaticUpdateManifest manifest;
  // Version is read before platforms, so a manifest wrong in both reports the version.
  auto version_text = read_string(*version, "`version`");
  if (!version_text) return Failure{version_text.error()};
  manifest.version = version_text.value();
  auto entries = read_platforms(*platforms);
  if (!entries) return Failure{entries.error()};
  manifest.platforms = std::move(entries.value());
  return manifest;
}

}  // namespace

Expected<StaticUpdateManifest> parse_manifest(std::string_view text) {
  TreeBuilder builder;
  // Strict mode: the whole input must be one document followed only by white space.
  const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                                nlohmann::json::input_format_t::json, true);
  // builder.error comes from parse_error or the depth limit; the generic text covers a failure
  // that left no message.
  if (!parsed) return fail(builder.error.empty() ? "invalid JSON" : builder.error);
  return read_manifest(builder.root);
}

}  // namespace velto::updater
