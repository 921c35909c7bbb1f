// The codec's one-pass readers of JSON text, beside the tree's walk in codec.cpp: simdjson's DOM parser
// for envelopes and its on-demand parser for a payload alone.

#include <simdjson.h>

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/https/codec.h"
#include "net/https/codec_write.h"

namespace tmb {

using namespace codec_write;

// simdjson's validating parser reads the text in one pass into its tape (every token checked: the
// grammar, UTF-8, escapes, numbers); the walk below then encodes straight from the tape. Whatever the tree
// would read another way, or refuse, ends the walk with false, and the caller asks the tree. Envelopes are
// read so (their members are kept as trees, and a message's type may come after its payload); a payload
// alone is read without a tape, by the on-demand walk further down.
struct OnePassReader {
  const ZuroveRpcCodec& codec;

  static Scalar ScalarOf(simdjson::dom::element v) {
    Scalar x;
    switch (v.type()) {
      case simdjson::dom::element_type::NULL_VALUE:
        x.kind = Scalar::kNull;
        break;
      case simdjson::dom::element_type::BOOL:
        x.kind = Scalar::kBool;
        x.b = v.get_bool().value_unsafe();
        break;
      case simdjson::dom::element_type::INT64:
        x.kind = Scalar::kInt;
        x.i = v.get_int64().value_unsafe();
        break;
      case simdjson::dom::element_type::UINT64:
        x.kind = Scalar::kUInt;
        x.u = v.get_uint64().value_unsafe();
        break;
      case simdjson::dom::element_type::DOUBLE:
        x.kind = Scalar::kDouble;
        x.d = v.get_double().value_unsafe();
        break;
      case simdjson::dom::element_type::STRING:
        x.kind = Scalar::kString;
        x.s = v.get_string().value_unsafe();
        break;
      default:
        break;
    }
    return x;
  }

  // The value as the tree holds it: a non-negative integer is unsigned there, and of a key given twice
  // the last value stands at the first one's place.
  static Json ToJson(simdjson::dom::element v) {
    switch (v.type()) {
      case simdjson::dom::element_type::ARRAY: {
        Json a = Json::array();
        simdjson::dom::array list;
        if (v.get(list) == simdjson::SUCCESS)
          for (simdjson::dom::element e : list) a.push_back(ToJson(e));
        return a;
      }
      case simdjson::dom::element_type::OBJECT: {
        Json o = Json::object();
        simdjson::dom::object members;
        if (v.get(members) == simdjson::SUCCESS)
          for (auto [key, value] : members) o[std::string(key)] = ToJson(value);
        return o;
      }
      default: {
        const Scalar x = ScalarOf(v);
        switch (x.kind) {
          case Scalar::kBool:
            return x.b;
          case Scalar::kInt:
            return x.i >= 0 ? Json(static_cast<uint64_t>(x.i)) : Json(x.i);
          case Scalar::kUInt:
            return x.u;
          case Scalar::kDouble:
            return x.d;
          case Scalar::kString:
            return std::string(x.s);
          default:
            return nullptr;
        }
      }
    }
  }

  bool Value(const FieldShape& f, simdjson::dom::element v, int depth, std::vector<uint8_t>& out) const {
    if (v.is_null()) return false;
    WriteTag(f, false, out);
    if (f.Kind != 11) {
      WriteScalar(f, ScalarOf(v), out);
      return true;
    }
    simdjson::dom::object record;
    if (v.get(record) != simdjson::SUCCESS) return false;
    const MessageShape& nested = f.Nested ? *f.Nested : codec.NestedShape(f);
    bool ok = true;
    WriteNested(out, [&] { ok = Object(nested, record, depth + 1, out, nullptr, {}); });
    return ok;
  }

  // The keys of one object as they come: which fields were met (a key twice is left to the tree), and the
  // field of the last key, next to which the next one is looked for first.
  class KeyWalk {
   public:
    static constexpr size_t kTracked = 256;

    explicit KeyWalk(const MessageShape& shape) : shape_(shape) {}

    // The field whose name `same` takes among the few declared next to the last key's: writers give the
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
          if (same(shape_.InOrder[static_cast<size_t>(i)]->Name))
            return shape_.InOrder[static_cast<size_t>(i)];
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

  // `peek` (at the top only) collects the members named in `peekKeys`.
  bool Object(const MessageShape& shape, simdjson::dom::object object, int depth, std::vector<uint8_t>& out,
              Json* peek, std::span<const std::string_view> peekKeys) const {
    if (depth >= 25 || shape.InOrder.size() > KeyWalk::kTracked) return false;
    KeyWalk walk(shape);
    for (auto [member, value] : object) {
      const std::string_view key = member;
      const FieldShape* f = walk.Near([key](const std::string& name) {
        if (name.size() != key.size() || key.empty() || name[0] != key[0]) return false;
        for (size_t k = 1; k < key.size(); ++k)  // names are short: no call
          if (name[k] != key[k]) return false;
        return true;
      });
      if (f == nullptr) {
        auto it = shape.ByName.find(key);
        if (it == shape.ByName.end()) return false;
        f = it->second;
      }
      if (!walk.Met(*f)) return false;
      if (peek)
        for (std::string_view k : peekKeys)
          if (k == key) (*peek)[std::string(key)] = ToJson(value);
      if (!f->Repeated) {
        if (!Value(*f, value, depth, out)) return false;
        continue;
      }
      simdjson::dom::array list;
      if (value.get(list) != simdjson::SUCCESS) return false;
      for (simdjson::dom::element e : list)
        if (!Value(*f, e, depth, out)) return false;
    }
    return true;
  }

  // ---- the same walk over simdjson's on-demand reader, for a payload alone ----
  // Its first stage checks the grammar's tokens and the UTF-8 of the whole text; the rest is checked as
  // the walk meets it, and the walk meets every value (a key it does not know ends it), so that a text
  // read to its end was valid throughout. No tape is written.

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
      case simdjson::ondemand::json_type::string:
        x.kind = Scalar::kString;
        return v.get_string().get(x.s) == simdjson::SUCCESS;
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

  bool Value(const FieldShape& f, simdjson::ondemand::value v, int depth, std::vector<uint8_t>& out) const {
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

  bool Object(const MessageShape& shape, simdjson::ondemand::object object, int depth,
              std::vector<uint8_t>& out) const {
    if (depth >= 25 || shape.InOrder.size() > KeyWalk::kTracked) return false;
    KeyWalk walk(shape);
    for (auto member : object) {
      simdjson::ondemand::field field;
      if (std::move(member).get(field) != simdjson::SUCCESS) return false;
      // The key as written, up to its closing quote: names hold no quote nor backslash, so that a key
      // matching one byte for byte is that name, and any other (escaped, unknown) is read out.
      const char* raw = field.key().raw();
      const FieldShape* f = walk.Near([raw](const std::string& name) {
        for (size_t k = 0; k < name.size(); ++k)
          if (raw[k] != name[k]) return false;
        return raw[name.size()] == '"';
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

  // The message `type`'s payload `value`, encoded into `out`.
  bool Payload(const MessageShape& shape, simdjson::dom::element value, std::vector<uint8_t>& out, Json* peek,
               std::span<const std::string_view> peekKeys) const {
    simdjson::dom::object object;
    if (value.get(object) != simdjson::SUCCESS) return false;
    out.clear();
    return Object(shape, object, 0, out, peek, peekKeys);
  }

  const MessageShape* Message(std::string_view type) const {
    auto it = codec.byName_.find(std::string(type));
    if (it == codec.byName_.end() || it->second->Tag == 0) return nullptr;
    return it->second.get();
  }

  // One {"type", "payload"} object; other members are left, as the tree leaves them.
  bool Carried(simdjson::dom::element m, std::span<const std::string_view> peekKeys,
               ZuroveRpcCodec::Envelope& out) const {
    simdjson::dom::object object;
    if (m.get(object) != simdjson::SUCCESS) return false;
    simdjson::dom::element type, payload;
    int types = 0, payloads = 0;
    for (auto [key, value] : object) {
      if (key == "type") {
        type = value;
        ++types;
      } else if (key == "payload") {
        payload = value;
        ++payloads;
      }
    }
    if (types != 1 || payloads != 1) return false;
    std::string_view name;
    if (type.get(name) != simdjson::SUCCESS) return false;
    const MessageShape* shape = Message(name);
    if (!shape) return false;
    ZuroveRpcCodec::EnvelopeMessage& message = out.Messages.emplace_back();
    message.Type = std::string(name);
    message.Tag = shape->Tag;
    message.Peek = Json::object();
    return Payload(*shape, payload, message.Bytes, &message.Peek, peekKeys);
  }
};

namespace {

// The parser of this thread, kept for its room. A text beyond 1 MiB goes to a second parser whose room is
// kept while such texts keep coming and let go of at the first smaller one, so that a run of large lists
// is read in room made once, and the thread does not keep that room after them.
template <typename Parser>
Parser& ParserFor(const std::string& text) {
  constexpr size_t kKeptCapacity = 1u << 20;
  thread_local Parser kept;
  thread_local std::unique_ptr<Parser> large;
  if (text.size() <= kKeptCapacity) {
    large.reset();
    return kept;
  }
  if (!large) large = std::make_unique<Parser>();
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

template <typename Read>
bool ParseInOnePass(const std::string& text, Read&& read) {
  simdjson::padded_string_view in = Padded(text);
  simdjson::dom::element root;
  if (ParserFor<simdjson::dom::parser>(text).parse(in.data(), in.size(), false).get(root) !=
      simdjson::SUCCESS)
    return false;
  try {
    return read(root);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::vector<uint8_t> ZuroveRpcCodec::EncodeText(const std::string& type, const std::string& text) const {
  std::vector<uint8_t> out;
  // The bytes are mostly a third to a half of the text: room made once, not doubled along the way.
  out.reserve(text.size() / 2 + 16);
  OnePassReader reader{*this};
  bool done = false;
  if (const MessageShape* shape = reader.Message(type)) {
    simdjson::ondemand::document document;
    simdjson::ondemand::object root;
    try {
      done = ParserFor<simdjson::ondemand::parser>(text).iterate(Padded(text)).get(document) ==
                 simdjson::SUCCESS &&
             document.get_object().get(root) == simdjson::SUCCESS && reader.Object(*shape, root, 0, out) &&
             document.current_location().error() == simdjson::OUT_OF_BOUNDS;  // nothing after it
    } catch (const std::exception&) {
      done = false;
    }
  }
  if (done) return out;
  return Encode(type, Json::parse(text));
}

bool ZuroveRpcCodec::ReadEnvelope(const std::string& text, std::string_view messagesKey, bool single,
                                  std::span<const std::string_view> peek, Envelope& out) const {
  OnePassReader reader{*this};
  return ParseInOnePass(text, [&](simdjson::dom::element root) {
    simdjson::dom::object envelope;
    if (root.get(envelope) != simdjson::SUCCESS) return false;
    bool carried = false;
    for (auto [key, value] : envelope) {
      if (key != messagesKey) {
        out.Members[std::string(key)] = OnePassReader::ToJson(value);
        continue;
      }
      if (carried) return false;
      carried = true;
      if (single) {
        if (!reader.Carried(value, peek, out)) return false;
        continue;
      }
      simdjson::dom::array list;
      if (value.get(list) != simdjson::SUCCESS) return false;
      for (simdjson::dom::element m : list)
        if (!reader.Carried(m, peek, out)) return false;
    }
    return carried;
  });
}

}  // namespace tmb
