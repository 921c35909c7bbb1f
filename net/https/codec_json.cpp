// The codec's one-pass readers of JSON text, beside the tree's walk in codec.cpp, over simdjson's
// on-demand parser: a payload alone, and the envelopes replies and events come in.

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/https/codec.h"
#include "net/https/codec_write.h"

namespace tmb {

using namespace codec_write;

// The walk over simdjson's on-demand reader. Its first stage checks the grammar's tokens and the UTF-8 of
// the whole text; the rest is checked as the walk meets it, and the walk meets every value (a key it does
// not know ends it; a value it passes over is read by the tree), so that a text read to its end was valid
// throughout. No tape is written. Whatever the tree would read another way, or refuse, ends the walk with
// false, and the caller asks the tree.
struct OnePassReader {
  const ZuroveRpcCodec& codec;
  // The end of the envelope's text, by which a payload's bytes get their room before they are written.
  const char* textEnd = nullptr;

  // The bytes are mostly a third to a half of the text: room made once rather than doubled along the
  // way, but never more at once than a large payload would grow to in a few steps, as a payload early in
  // a long envelope has only the rest of the text as its measure.
  static void Reserve(std::vector<uint8_t>& bytes, size_t textLeft) {
    constexpr size_t kMostAtOnce = 64u << 10;
    bytes.reserve(std::min(textLeft / 2 + 16, kMostAtOnce));
  }
  // A payload's bytes are kept (a reply's frames wait for the main thread), so room it did not use goes:
  // the many small messages of one long envelope each had the room of the envelope's rest.
  static void Fit(std::vector<uint8_t>& bytes) {
    if (bytes.capacity() - bytes.size() > bytes.size() / 4 + 256) bytes.shrink_to_fit();
  }

  // The keys of one object as they come: which fields were met (a key twice is left to the tree), and the
  // field of the last key, next to which the next one is looked for first.
  class KeyWalk {
   public:
    static constexpr size_t kTracked = 256;

    explicit KeyWalk(const MessageShape& shape) : shape_(shape) {}

    // The field `same` takes among the few declared next to the last key's: writers give the
    // keys in declaration order or in reverse, skipping fields that are unset, so that the field is
    // mostly there and the look-up by name is spared. The way the keys went so far (forwards or
    // backwards) is tried first; before the first key, both ends.
    template <typename Same>
    const FieldShape* Near(Same&& same) const {
      constexpr ptrdiff_t kNear = 4;
      const auto count = static_cast<ptrdiff_t>(shape_.InOrder.size());
      ptrdiff_t step = step_;
      for (int way = 0; way < 2; ++way, step = -step) {
        const ptrdiff_t from = way == 0 || last_ >= 0 ? last_ : count - 1 - last_;
        for (ptrdiff_t i = from + step, n = 0; i >= 0 && i < count && n < kNear; i += step, ++n)
          if (same(*shape_.InOrder[static_cast<size_t>(i)])) return shape_.InOrder[static_cast<size_t>(i)];
      }
      return nullptr;
    }

    // False when `f` was met before in this object.
    bool Met(const FieldShape& f) {
      if (last_ < 0)  // the first key: a reversed object starts among the last fields
        step_ = f.Index >= static_cast<ptrdiff_t>(shape_.InOrder.size() / 2) ? -1 : 1;
      else if (f.Index != last_)
        step_ = f.Index > last_ ? 1 : -1;
      last_ = f.Index;
      uint64_t& word = seen_[f.Index >> 6];
      const uint64_t bit = uint64_t{1} << (f.Index & 63);
      if (word & bit) return false;
      word |= bit;
      return true;
    }

   private:
    const MessageShape& shape_;
    ptrdiff_t last_ = -1, step_ = 1;
    uint64_t seen_[kTracked / 64] = {};
  };

  // Of a number of more than 19 significant digits, read by a slower way, this simdjson's on-demand
  // reader keeps the kind but not the value, which stays 0: a zero is taken only as written.
  [[gnu::noinline, gnu::cold]] static bool WrittenAsZero(std::string_view number) {
    for (char c : number) {
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') return false;
    }
    return true;
  }

  // The scalar as the tape would hold it (numbers read by the same routine); false for anything else.
  static bool ScalarOf(simdjson::ondemand::value v, Scalar& x) {
    simdjson::ondemand::json_type type;
    if (v.type().get(type) != simdjson::SUCCESS) return false;
    switch (type) {
      case simdjson::ondemand::json_type::boolean:
        x.kind = Scalar::kBool;
        return v.get_bool().get(x.b) == simdjson::SUCCESS;
      case simdjson::ondemand::json_type::string: {
        x.kind = Scalar::kString;
        const char* raw = v.raw_json_token().data();
        if (v.get_string().get(x.s) != simdjson::SUCCESS) return false;
        // A string without escapes is the text's own bytes, whose UTF-8 the first stage checked. An
        // escape makes it shorter than its text, so that its closing quote is not where its length
        // puts it, or stands right after a backslash (an escaped quote).
        const size_t n = x.s.size();
        x.utf8Known = raw[n + 1] == '"' && (n == 0 || raw[n] != '\\');
        return true;
      }
      case simdjson::ondemand::json_type::number: {
        simdjson::ondemand::number n;
        if (v.get_number().get(n) != simdjson::SUCCESS) return false;
        switch (n.get_number_type()) {
          case simdjson::ondemand::number_type::signed_integer:
            x.kind = Scalar::kInt;
            x.i = n.get_int64();
            return true;
          case simdjson::ondemand::number_type::unsigned_integer:
            x.kind = Scalar::kUInt;
            x.u = n.get_uint64();
            return true;
          case simdjson::ondemand::number_type::floating_point_number:
            x.kind = Scalar::kDouble;
            x.d = n.get_double();
            return x.d != 0 || WrittenAsZero(v.raw_json_token());
        }
        return false;
      }
      default:  // null, and records where a scalar belongs: the tree has their errors
        return false;
    }
  }

  bool Value(const FieldShape& f, simdjson::ondemand::value v, int depth, ByteWriter& out) const {
    if (f.Kind != 11) {
      Scalar x;
      if (!ScalarOf(v, x)) return false;
      WriteTag(f, false, out);
      WriteScalar(f, x, out);
      return true;
    }
    simdjson::ondemand::object record;
    if (v.get_object().get(record) != simdjson::SUCCESS) return false;
    WriteTag(f, false, out);
    const MessageShape& nested = f.Nested ? *f.Nested : codec.NestedShape(f);
    bool ok = true;
    WriteNested(out, [&] { ok = Object(nested, record, depth + 1, out); });
    return ok;
  }

  // `peek` (at the top only) collects the members named in `peekKeys`, scalars all: a record or a list
  // there ends the walk.
  bool Object(const MessageShape& shape, simdjson::ondemand::object object, int depth, ByteWriter& out,
              ZuroveRpcCodec::KeptMembers* peek = nullptr,
              std::span<const std::string_view> peekKeys = {}) const {
    if (depth >= 25 || shape.InOrder.size() > KeyWalk::kTracked) return false;
    KeyWalk walk(shape);
    for (auto member : object) {
      simdjson::ondemand::field field;
      if (std::move(member).get(field) != simdjson::SUCCESS) return false;
      // The key as written, up to its closing quote: names hold no quote nor backslash, so that a key
      // matching one byte for byte is that name, and any other (escaped, unknown) is read out. Its first
      // eight bytes are read at once: the text goes on past a key for at least its padding.
      const char* raw = field.key().raw();
      uint64_t head;
      std::memcpy(&head, raw, sizeof head);
      const FieldShape* f = walk.Near([raw, head](const FieldShape& s) {
        if ((head & s.KeyHeadMask) != s.KeyHead) return false;
        const size_t n = s.Name.size();
        if (n < sizeof head) return true;  // the quote was among the eight
        for (size_t k = sizeof head; k < n; ++k)
          if (raw[k] != s.Name[k]) return false;
        return raw[n] == '"';
      });
      if (f == nullptr) {
        std::string_view key;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS) return false;
        auto it = shape.ByName.find(key);
        if (it == shape.ByName.end()) return false;
        f = it->second;
      }
      if (!walk.Met(*f)) return false;
      simdjson::ondemand::value value = field.value();
      if (peek != nullptr && !Peeked(*f, value, *peek, peekKeys)) return false;
      if (!f->Repeated) {
        if (!Value(*f, value, depth, out)) return false;
        continue;
      }
      simdjson::ondemand::array list;
      if (value.get_array().get(list) != simdjson::SUCCESS) return false;
      for (auto element : list) {
        simdjson::ondemand::value e;
        if (std::move(element).get(e) != simdjson::SUCCESS || !Value(*f, e, depth, out)) return false;
      }
    }
    return true;
  }

  // A scalar's token (with the white space after it) as the tree reads it: a text without escapes, an
  // integer within 64 bits and the literals made straight, any other by the tree's own parse.
  static bool ScalarTree(std::string_view token, Json& tree) {
    if (MadeStraight(Trimmed(token), &tree)) return true;
    // The tree's parser takes a zero byte for the end of its text, which in a whole reply it is not.
    if (token.find('\0') != std::string_view::npos) return false;
    tree = Json::parse(token.begin(), token.end(), nullptr, false);
    return !tree.is_discarded();
  }

  static std::string_view Trimmed(std::string_view token) {
    while (!token.empty() &&
           (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
      token.remove_suffix(1);
    return token;
  }

  // Whether the trimmed `token` is one the tree reads as made here (into `tree` unless null).
  static bool MadeStraight(std::string_view token, Json* tree) {
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
      const std::string_view s = token.substr(1, token.size() - 2);
      if (std::any_of(s.begin(), s.end(),
                      [](char c) { return c == '\\' || c == '"' || static_cast<unsigned char>(c) < 0x20; }))
        return false;
      if (tree) *tree = std::string(s);  // UTF-8 checked by the first stage
      return true;
    }
    if (token == "true" || token == "false") {
      if (tree) *tree = token == "true";
      return true;
    }
    if (token == "null") {
      if (tree) *tree = nullptr;
      return true;
    }
    if (token.empty()) return false;
    const bool negative = token.front() == '-';
    const std::string_view digits = token.substr(negative ? 1 : 0);
    const bool integer =
        !digits.empty() && (digits.size() == 1 || digits.front() != '0') &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!integer) return false;
    const char* end = token.data() + token.size();
    if (negative) {
      int64_t i = 0;
      auto [p, ec] = std::from_chars(token.data(), end, i);
      if (ec != std::errc() || p != end) return false;
      if (tree) *tree = i;
      return true;
    }
    uint64_t u = 0;
    auto [p, ec] = std::from_chars(token.data(), end, u);
    if (ec != std::errc() || p != end) return false;
    if (tree) *tree = u;
    return true;
  }

  // Keeps the scalar `token` of `key` in `members` as its text where it can, else as its tree; false
  // when the tree refuses it.
  static bool KeepScalar(ZuroveRpcCodec::KeptMembers& members, std::string_view key, std::string_view token) {
    const std::string_view trimmed = Trimmed(token);
    if (MadeStraight(trimmed, nullptr) && members.Keep(key, trimmed)) return true;
    Json tree;
    if (!ScalarTree(token, tree)) return false;
    members.Put(key, std::move(tree));
    return true;
  }

  // The whole text of `v`, passed over, when a record or a list (`composite`), else its token.
  static bool TextOf(simdjson::ondemand::value v, std::string_view& text, bool& composite) {
    simdjson::ondemand::json_type type;
    if (v.type().get(type) != simdjson::SUCCESS) return false;
    composite = true;
    if (type == simdjson::ondemand::json_type::object) {
      simdjson::ondemand::object o;
      return v.get_object().get(o) == simdjson::SUCCESS && o.raw_json().get(text) == simdjson::SUCCESS;
    }
    if (type == simdjson::ondemand::json_type::array) {
      simdjson::ondemand::array a;
      return v.get_array().get(a) == simdjson::SUCCESS && a.raw_json().get(text) == simdjson::SUCCESS;
    }
    composite = false;
    text = v.raw_json_token();
    return true;
  }

  // `key`'s `v` in `members` as the tree reads it: a record or a list parsed by the tree from its text
  // (which checks it), a scalar kept as its token.
  static bool KeepValue(ZuroveRpcCodec::KeptMembers& members, std::string_view key,
                        simdjson::ondemand::value v) {
    std::string_view text;
    bool composite = false;
    if (!TextOf(v, text, composite)) return false;
    if (!composite) return KeepScalar(members, key, text);
    Json tree = Json::parse(text.begin(), text.end(), nullptr, false);
    if (tree.is_discarded()) return false;
    members.Put(key, std::move(tree));
    return true;
  }

  // Whether the tree reads `v`, a member left unread.
  static bool Readable(simdjson::ondemand::value v) {
    std::string_view text;
    bool composite = false;
    if (!TextOf(v, text, composite)) return false;
    if (composite) return Json::accept(text.begin(), text.end());
    if (MadeStraight(Trimmed(text), nullptr)) return true;
    Json tree;
    return ScalarTree(text, tree);
  }

  // Keeps the scalar `v` of `f` in `peek` when `f` is asked for, leaving `v` to be read.
  static bool Peeked(const FieldShape& f, simdjson::ondemand::value v, ZuroveRpcCodec::KeptMembers& peek,
                     std::span<const std::string_view> peekKeys) {
    for (std::string_view k : peekKeys) {
      if (k != f.Name) continue;
      simdjson::ondemand::json_type type;
      if (v.type().get(type) != simdjson::SUCCESS || type == simdjson::ondemand::json_type::object ||
          type == simdjson::ondemand::json_type::array)
        return false;
      if (!KeepScalar(peek, f.Name, v.raw_json_token())) return false;
    }
    return true;
  }

  const MessageShape* Message(std::string_view type) const {
    auto it = codec.byName_.find(type);
    if (it == codec.byName_.end() || it->second->Tag == 0) return nullptr;
    return it->second.get();
  }

  // A payload met before its type: its text, passed over, read again by a parser of its own once the type
  // is known. The text lies inside the envelope's padded buffer, which goes on past it.
  bool Deferred(const MessageShape& shape, std::string_view text, ZuroveRpcCodec::EnvelopeMessage& message,
                std::span<const std::string_view> peekKeys) const;

  // Calls `visit(key, value)` on each member of `object` in turn, its key unescaped; false at an error or
  // when `visit` gives false.
  template <typename Visit>
  static bool Members(simdjson::ondemand::object object, Visit&& visit) {
    for (auto member : object) {
      simdjson::ondemand::field field;
      std::string_view key;
      if (std::move(member).get(field) != simdjson::SUCCESS ||
          field.unescaped_key().get(key) != simdjson::SUCCESS || !visit(key, field.value()))
        return false;
    }
    return true;
  }

  // One {"type", "payload"} object; other members are checked and left, as the tree leaves them.
  bool Carried(simdjson::ondemand::value m, std::span<const std::string_view> peekKeys,
               ZuroveRpcCodec::Envelope& out) const {
    simdjson::ondemand::object object;
    if (m.get_object().get(object) != simdjson::SUCCESS) return false;
    ZuroveRpcCodec::EnvelopeMessage* message = nullptr;
    const MessageShape* shape = nullptr;
    bool payloadMet = false;
    std::string_view deferred;
    return Members(object,
                   [&](std::string_view key, simdjson::ondemand::value value) {
                     if (key == "type") {
                       std::string_view name;
                       if (shape != nullptr || value.get_string().get(name) != simdjson::SUCCESS)
                         return false;
                       if ((shape = Message(name)) == nullptr) return false;
                       message = &out.Messages.emplace_back();
                       message->Type = std::string(name);
                       message->Tag = shape->Tag;
                       return !payloadMet || Deferred(*shape, deferred, *message, peekKeys);
                     }
                     if (key == "payload") {
                       simdjson::ondemand::object payload;
                       const char* at = value.raw_json_token().data();
                       if (payloadMet || value.get_object().get(payload) != simdjson::SUCCESS) return false;
                       payloadMet = true;
                       if (shape == nullptr) return payload.raw_json().get(deferred) == simdjson::SUCCESS;
                       if (textEnd != nullptr) Reserve(message->Bytes, static_cast<size_t>(textEnd - at));
                       bool read;
                       {
                         ByteWriter bytes(message->Bytes);
                         read = Object(*shape, payload, 0, bytes, &message->Peek, peekKeys);
                       }
                       Fit(message->Bytes);
                       return read;
                     }
                     return Readable(value);
                   }) &&
           shape != nullptr && payloadMet;
  }
};

namespace {

// The parser of this thread, kept for its room (one per `Slot`: a payload read again beside its envelope
// has its own). A text beyond 1 MiB goes to a second parser whose room is kept while such texts keep coming
// and let go of at the first smaller one, so that a run of large lists is read in room made once, and the
// thread does not keep that room after them.
template <int Slot = 0>
simdjson::ondemand::parser& ParserFor(size_t size) {
  constexpr size_t kKeptCapacity = 1u << 20;
  thread_local simdjson::ondemand::parser kept;
  thread_local std::unique_ptr<simdjson::ondemand::parser> large;
  if (size <= kKeptCapacity) {
    large.reset();
    return kept;
  }
  if (!large) large = std::make_unique<simdjson::ondemand::parser>();
  return *large;
}

// The parsers read a little past the end: a text whose buffer has that room is read in place.
simdjson::padded_string_view Padded(const std::string& text) {
  if (text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING)
    return simdjson::padded_string_view(text.data(), text.size(), text.capacity());
  thread_local std::string padded;
  padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  padded.assign(text);
  return simdjson::padded_string_view(padded.data(), padded.size(), padded.capacity());
}

// Reads the object `in` holds with `read`, nothing after it; any error, false.
template <int Slot = 0, typename Read>
bool ReadObject(simdjson::padded_string_view in, Read&& read) {
  simdjson::ondemand::document document;
  simdjson::ondemand::object root;
  try {
    return ParserFor<Slot>(in.length()).iterate(in).get(document) == simdjson::SUCCESS &&
           document.get_object().get(root) == simdjson::SUCCESS && read(root) &&
           document.current_location().error() == simdjson::OUT_OF_BOUNDS;  // nothing after it
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool OnePassReader::Deferred(const MessageShape& shape, std::string_view text,
                             ZuroveRpcCodec::EnvelopeMessage& message,
                             std::span<const std::string_view> peekKeys) const {
  const simdjson::padded_string_view in(text.data(), text.size(), text.size() + simdjson::SIMDJSON_PADDING);
  Reserve(message.Bytes, text.size());
  const bool read = ReadObject<1>(in, [&](simdjson::ondemand::object payload) {
    ByteWriter bytes(message.Bytes);
    return Object(shape, payload, 0, bytes, &message.Peek, peekKeys);
  });
  Fit(message.Bytes);
  return read;
}

std::vector<uint8_t> ZuroveRpcCodec::EncodeText(const std::string& type, const std::string& text) const {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 2 + 16);
  OnePassReader reader{*this};
  const MessageShape* shape = reader.Message(type);
  if (shape && ReadObject(Padded(text), [&](simdjson::ondemand::object root) {
        ByteWriter bytes(out);
        return reader.Object(*shape, root, 0, bytes);
      }))
    return out;
  return Encode(type, Json::parse(text));
}

bool ZuroveRpcCodec::ReadEnvelope(const std::string& text, std::string_view messagesKey, bool single,
                                  std::span<const std::string_view> peek, Envelope& out) const {
  const simdjson::padded_string_view in = Padded(text);
  OnePassReader reader{*this, in.data() + in.length()};
  bool carried = false;
  auto member = [&](std::string_view key, simdjson::ondemand::value value) {
    if (key != messagesKey) return OnePassReader::KeepValue(out.Members, key, value);
    if (carried) return false;
    carried = true;
    if (single) return reader.Carried(value, peek, out);
    simdjson::ondemand::array list;
    if (value.get_array().get(list) != simdjson::SUCCESS) return false;
    for (auto element : list) {
      simdjson::ondemand::value m;
      if (std::move(element).get(m) != simdjson::SUCCESS || !reader.Carried(m, peek, out)) return false;
    }
    return true;
  };
  return ReadObject(
             in,
             [&](simdjson::ondemand::object envelope) { return OnePassReader::Members(envelope, member); }) &&
         carried;
}

bool ZuroveRpcCodec::KeptMembers::Keep(std::string_view key, std::string_view token) {
  if (tree_.is_object() || count_ == kMost || key.size() + token.size() > kRoom - used_) return false;
  kept_[count_++] = {used_, static_cast<uint8_t>(key.size()), static_cast<uint8_t>(used_ + key.size()),
                     static_cast<uint8_t>(token.size())};
  std::memcpy(text_ + used_, key.data(), key.size());
  std::memcpy(text_ + used_ + key.size(), token.data(), token.size());
  used_ = static_cast<uint8_t>(used_ + key.size() + token.size());
  return true;
}

void ZuroveRpcCodec::KeptMembers::Make() const {
  if (tree_.is_object()) return;
  tree_ = Json::object();
  tree_.get_ref<Json::object_t&>().reserve(count_);
  for (uint8_t i = 0; i < count_; ++i) {
    const Kept& k = kept_[i];
    // Of a key given twice the last value stands at the first one's place, as in the tree.
    OnePassReader::ScalarTree(std::string_view(text_ + k.tokenAt, k.tokenLength),
                              tree_[std::string(text_ + k.keyAt, k.keyLength)]);
  }
  count_ = 0;
}

const Json& ZuroveRpcCodec::KeptMembers::Tree() const {
  Make();
  return tree_;
}

void ZuroveRpcCodec::KeptMembers::Put(std::string_view key, Json tree) {
  Make();
  tree_[std::string(key)] = std::move(tree);
}

}  // namespace tmb
