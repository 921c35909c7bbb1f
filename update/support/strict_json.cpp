/*
 * Parses JSON into a DOM while refusing what a lenient parser lets through, and offers typed
 * member lookups and a UTF-8 check. The parser drives StrictSax with events; each value goes
 * through Slot into the innermost open container, and a handler that returns false ends the parse.
 * ReadStrictObject turns that into JsonReadError, whereas the lookups answer a missing or mistyped
 * member with an empty value.
 */
#include "update/support/strict_json.h"

#include <set>
#include <vector>

#include "update/support/json_error.h"

namespace tmb::upd {

namespace {

using json = nlohmann::json;

// Builds the value like nlohmann's DOM parser, refusing depth and duplicates on the way.
class StrictSax : public nlohmann::json_sax<json> {
 public:
  explicit StrictSax(int max_depth) : max_depth_(max_depth) {}
  json root;
  std::string error;

  bool null() override { return Put(nullptr); }
  bool boolean(bool v) override { return Put(v); }
  bool number_integer(number_integer_t v) override { return Put(v); }
  bool number_unsigned(number_unsigned_t v) override { return Put(v); }
  bool number_float(number_float_t v, const string_t&) override { return Put(v); }
  bool string(string_t& v) override { return Put(v); }
  bool binary(binary_t&) override { return Fail("binary"); }
  bool start_object(std::size_t) override { return Open(json::object()); }
  bool key(string_t& k) override {
    auto& keys = keys_.back();
    // A DOM object would silently let a repeated name replace the earlier value, so the names seen
    // are kept per open object.
    if (!keys.insert(k).second) return Fail("duplicate member '" + k + "'");
    key_ = k;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(json::array()); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    return Fail("at " + std::to_string(position) + ": " + ex.what());
  }

 private:
  bool Fail(std::string why) {
    // The first reason wins; later failures do not replace it.
    if (error.empty()) error = std::move(why);
    return false;
  }
  // Places a value in the innermost open container, or at the root, and returns its address there.
  // The pointers in stack_ stay valid because only the top container grows, and none of its own
  // children is open at that time.
  json* Slot(json value) {
    if (stack_.empty()) {
      root = std::move(value);
      return &root;
    }
    json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(value));
      return &top.back();
    }
    // key_ is still this object's latest name: a nested object takes its slot here before its own
    // keys overwrite key_.
    json& slot = top[key_];
    slot = std::move(value);
    return &slot;
  }
  bool Put(json value) {
    Slot(std::move(value));
    return true;
  }
  bool Open(json value) {
    // Only containers count, not scalars: with a limit of 2, {"a":[1]} passes and {"a":[[1]]}
    // fails.
    if (static_cast<int>(stack_.size()) + 1 > max_depth_) return Fail("nesting too deep");
    bool object = value.is_object();
    stack_.push_back(Slot(std::move(value)));
    // Arrays get an unused set too, so that keys_ and stack_ grow and shrink together.
    keys_.emplace_back();
    (void)object;
    return true;
  }
  bool Close() {
    stack_.pop_back();
    keys_.pop_back();
    return true;
  }

  int max_depth_;
  std::vector<json*> stack_;
  std::vector<std::set<std::string>> keys_;
  std::string key_;
};

}  // namespace

nlohmann::json ReadStrictObject(std::string_view text, int max_depth) {
  StrictSax sax(max_depth);
  bool ok = json::sax_parse(text.begin(), text.end(), &sax, json::input_format_t::json, true);
  if (!ok) throw JsonReadError("Invalid JSON: " + (sax.error.empty() ? std::string("malformed") : sax.error));
  // Arrays and bare scalars are valid JSON and parse without error, so they are refused only here.
  if (!sax.root.is_object()) throw JsonReadError("Invalid JSON: not an object");
  return std::move(sax.root);
}

std::string JsonString(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

std::optional<uint64_t> JsonUnsigned(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  // The parser stores non-negative integers as unsigned: 5 is returned, while -5 and 5.0 give
  // none.
  if (it == object.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<uint64_t>();
}

std::optional<int64_t> JsonInteger(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  // Must come before the signed test, which is also true for unsigned values. 9223372036854775807
  // is returned; one more would turn negative in the cast and gives none.
  if (it->is_number_unsigned()) {
    uint64_t v = it->get<uint64_t>();
    if (v > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(v);
  }
  if (it->is_number_integer()) return it->get<int64_t>();
  return std::nullopt;
}

}  // namespace tmb::upd

namespace tmb::upd {

// Decodes each sequence and then judges the code point. C3 A9 starts with 3 and becomes (3 << 6) |
// 0x29 = 0xE9, which is accepted. Empty text is valid.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of the
    // text fails before it is read.
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    // The bit patterns alone would admit these: C0 80 is an overlong 0, ED A0 80 gives the
    // surrogate D800, and F4 90 80 80 gives 0x110000.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
        cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
      return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace tmb::upd
