/*
 * Converts account records to and from JSON through one table of key and member pairs per record.
 * Parse functions get an object from Object and hand it to ReadFields, which walks the table and
 * picks a Read overload by each member's type; ToJson walks the same table through WriteFields and
 * the Write overloads. Device lists and login options nest by calling From and ToJson of their own
 * types. A new wire field therefore needs a member and one table entry, but a secret one must also
 * be added by hand to the record's WipeSecrets.
 */
#include "account/client/records.h"

#include <tuple>
#include <utility>

#include "account/client/errors.h"
#include "account/client/secret.h"

namespace tmb::vyx {

namespace {
// Folds a missing key and an explicit null into nullptr, so {"code":null} reads like {}. The
// result points into object and is valid only while object lives unchanged.
const nlohmann::json* Find(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}
// Puts the key in the message but not the value, so a token sent under the wrong type isn't
// quoted. Being noreturn, it lets readers use the value right after their type check.
[[noreturn]] void WrongType(const char* key) {
  throw JsonError(std::string("Invalid JSON type for ") + key);
}
}  // namespace

namespace json_read {

std::optional<nlohmann::json> Object(std::string_view text) {
  // Without this test the parser would refuse empty text as a syntax error, and callers would get
  // JsonError instead of nullopt.
  if (text.empty()) return std::nullopt;
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    // Only where it broke: the parser's own message quotes the text it read, and a reply's text
    // carries its tokens.
    throw JsonError("Invalid JSON at byte " + std::to_string(e.byte));
  } catch (const nlohmann::json::exception&) {
    // Takes the library's other errors. parse_error derives from exception, so it has to be caught
    // first or its byte position would be lost.
    throw JsonError("Invalid JSON");
  }
  // Valid JSON such as [1] or null ends here, so callers can't tell it from empty text.
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

// A caller can't tell an absent text from "". A number is refused, not converted.
std::string Text(const nlohmann::json& object, const char* key) {
  auto* v = Find(object, key);
  if (!v) return {};
  if (!v->is_string()) WrongType(key);
  return v->get<std::string>();
}

bool Bool(const nlohmann::json& object, const char* key) {
  auto* v = Find(object, key);
  if (!v) return false;
  if (!v->is_boolean()) WrongType(key);
  return v->get<bool>();
}

int64_t Int(const nlohmann::json& object, const char* key) {
  auto* v = Find(object, key);
  if (!v) return 0;
  // 1700000000 passes, but 1700000000.0 is parsed as a floating-point number and refused, as is a
  // quoted number.
  if (!v->is_number_integer()) WrongType(key);
  return v->get<int64_t>();
}

}  // namespace json_read

using namespace json_read;

namespace {

// A record's wire fields are listed once, each key beside its member in the order they are
// written, and that one list both reads and writes the record.
template <class Record, class Value>
struct Field {
  const char* key;
  // The member's type Value selects the Read and Write overload, and with it the JSON type that is
  // accepted.
  Value Record::*member;
};

template <class Record, class Value>
constexpr Field<Record, Value> Key(const char* key, Value Record::*member) {
  return {key, member};
}

// The Read and Write overloads must stay above ReadFields and WriteFields: for types such as
// std::string and bool, the templates find only those declared before them.
void Read(const nlohmann::json& o, const char* key, std::string& v) {
  v = Text(o, key);
}
void Read(const nlohmann::json& o, const char* key, bool& v) {
  v = Bool(o, key);
}
void Read(const nlohmann::json& o, const char* key, int64_t& v) {
  v = Int(o, key);
}
// A missing key leaves v untouched, which is nullopt in a fresh record, while [] gives a list that
// is present but empty.
void Read(const nlohmann::json& o, const char* key, std::optional<std::vector<std::string>>& v) {
  auto* it = Find(o, key);
  if (!it) return;
  if (!it->is_array()) WrongType(key);
  std::vector<std::string> list;
  for (const auto& p : *it) {
    // Null counts as absent for the whole list but not inside it: ["google", null] is refused. v
    // is assigned after the loop, so a refused list leaves it unchanged.
    if (!p.is_string()) WrongType(key);
    list.push_back(p.get<std::string>());
  }
  v = std::move(list);
}
void Read(const nlohmann::json& o, const char* key, std::optional<std::vector<AccountDevice>>& v) {
  auto* it = Find(o, key);
  if (!it) return;
  if (!it->is_array()) WrongType(key);
  std::vector<AccountDevice> list;
  for (const auto& d : *it) list.push_back(AccountDevice::From(d));
  v = std::move(list);
}
void Read(const nlohmann::json& o, const char* key, std::optional<LoginOptions>& v) {
  auto* it = Find(o, key);
  if (!it) return;
  // LoginOptions::From doesn't check this itself. An array would pass through it as all options
  // false, because find on a non-object finds nothing.
  if (!it->is_object()) WrongType(key);
  v = LoginOptions::From(*it);
}

OrderedJson Write(const std::string& v) {
  return v;
}
// Keep text members as std::string: a const char* would choose this overload, since pointer to
// bool is a built-in conversion and wins over building a string.
OrderedJson Write(bool v) {
  return v;
}
OrderedJson Write(int64_t v) {
  return v;
}
// Absent lists and options are written empty: the peer always finds every key.
OrderedJson Write(const std::optional<std::vector<std::string>>& v) {
  // Absence doesn't survive a round trip: a record read without the list, written and read again,
  // holds an empty list instead of nullopt.
  return v ? OrderedJson(*v) : OrderedJson::array();
}
OrderedJson Write(const std::optional<std::vector<AccountDevice>>& v) {
  OrderedJson list = OrderedJson::array();
  if (v)
    for (const auto& d : *v) list.push_back(d.ToJson());
  return list;
}
OrderedJson Write(const std::optional<LoginOptions>& v) {
  // Absent options become an object with its five flags false, not {}.
  return v ? v->ToJson() : LoginOptions{}.ToJson();
}

template <class Record, class... Values>
Record ReadFields(const nlohmann::json& o, const std::tuple<Field<Record, Values>...>& fields) {
  Record r;
  // The comma fold reads in table order, so with two wrong types the error names the key listed
  // first in the table, wherever it stands in the text. Keys outside the table are never looked
  // up.
  std::apply([&](const auto&... f) { (Read(o, f.key, r.*f.member), ...); }, fields);
  return r;
}

template <class Record, class... Values>
OrderedJson WriteFields(const Record& r, const std::tuple<Field<Record, Values>...>& fields) {
  OrderedJson j;
  // The ordered JSON type keeps insertion order, so the table fixes the order on the wire. Empty
  // fields aren't skipped: an unset text is written as "".
  std::apply([&](const auto&... f) { ((j[f.key] = Write(r.*f.member)), ...); }, fields);
  return j;
}

using Device = AccountDevice;
// expires_at is a text here but an integer in kReplyFields, so the two can't share a reader.
constexpr std::tuple kDeviceFields{Key("session_id", &Device::session_id),
                                   Key("device_code", &Device::device_code), Key("device", &Device::device),
                                   Key("expires_at", &Device::expires_at), Key("current", &Device::current)};

using Options = LoginOptions;
constexpr std::tuple kOptionsFields{Key("google", &Options::google), Key("kakao", &Options::kakao),
                                    Key("naver", &Options::naver), Key("allow_link", &Options::allow_link),
                                    Key("allow_signup", &Options::allow_signup)};

using Reply = AccountReply;
// The tokens are in this table, so ToJson copies them into its result, which WipeSecrets on the
// reply doesn't reach.
constexpr std::tuple kReplyFields{Key("status", &Reply::status),
                                  Key("attempt_id", &Reply::attempt_id),
                                  Key("nonce", &Reply::nonce),
                                  Key("authorization_url", &Reply::authorization_url),
                                  Key("user_id", &Reply::user_id),
                                  Key("player_ref", &Reply::player_ref),
                                  Key("session_token", &Reply::session_token),
                                  Key("refresh_token", &Reply::refresh_token),
                                  Key("code", &Reply::code),
                                  Key("error", &Reply::error),
                                  Key("expires_at", &Reply::expires_at),
                                  Key("guest", &Reply::guest),
                                  Key("recent_auth", &Reply::recent_auth),
                                  Key("recovery", &Reply::recovery),
                                  Key("providers", &Reply::providers),
                                  Key("devices", &Reply::devices),
                                  Key("options", &Reply::options)};

using Start = StartRecord;
constexpr std::tuple kStartFields{Key("purpose", &Start::purpose), Key("provider", &Start::provider),
                                  Key("challenge", &Start::challenge), Key("device", &Start::device)};

using Request = RequestRecord;
constexpr std::tuple kRequestFields{Key("attempt_id", &Request::attempt_id),
                                    Key("proof", &Request::proof),
                                    Key("id_token", &Request::id_token),
                                    Key("authorization_code", &Request::authorization_code),
                                    Key("state", &Request::state),
                                    Key("provider", &Request::provider),
                                    Key("choice", &Request::choice),
                                    Key("code", &Request::code),
                                    Key("device", &Request::device),
                                    Key("session_id", &Request::session_id),
                                    Key("refresh_token", &Request::refresh_token),
                                    Key("confirmation", &Request::confirmation),
                                    Key("challenge", &Request::challenge)};

using Payload = GamePayload;
constexpr std::tuple kPayloadFields{Key("device", &Payload::device), Key("attempt_id", &Payload::attempt_id),
                                    Key("proof", &Payload::proof), Key("code", &Payload::code)};

constexpr std::tuple kBindingFields{Key("session_token", &GameBinding::session_token)};

constexpr std::tuple kChatFields{Key("access_token", &ChatReply::access_token),
                                 Key("error", &ChatReply::error)};

// guest is a text here, whereas the key of the same name in a reply is a boolean.
constexpr std::tuple kStoredFields{Key("refresh", &StoredRecord::refresh),
                                   Key("rotation", &StoredRecord::rotation),
                                   Key("guest", &StoredRecord::guest)};

}  // namespace

// Called for list elements, which have no key of their own, so the error names the list.
AccountDevice AccountDevice::From(const nlohmann::json& o) {
  if (!o.is_object()) WrongType("devices");
  return ReadFields(o, kDeviceFields);
}

OrderedJson AccountDevice::ToJson() const {
  return WriteFields(*this, kDeviceFields);
}

LoginOptions LoginOptions::From(const nlohmann::json& o) {
  return ReadFields(o, kOptionsFields);
}

OrderedJson LoginOptions::ToJson() const {
  return WriteFields(*this, kOptionsFields);
}

std::optional<AccountReply> AccountReply::Parse(std::string_view text) {
  auto object = Object(text);
  if (!object) return std::nullopt;
  return From(*object);
}

// o must be an object, as Parse ensures; anything else would read as a reply with every field
// empty.
AccountReply AccountReply::From(const nlohmann::json& o) {
  return ReadFields(o, kReplyFields);
}

OrderedJson AccountReply::ToJson() const {
  return WriteFields(*this, kReplyFields);
}

// The remaining fields, status and error among them, stay readable afterwards.
void AccountReply::WipeSecrets() {
  Wipe(session_token);
  Wipe(refresh_token);
  Wipe(code);
}

// Copies what it needs, none of it a field that WipeSecrets clears, so a profile stays whole after
// its reply is wiped. Absent lists become empty ones, which spares readers a test for nullopt.
AccountProfile::AccountProfile(const AccountReply& r)
    : user_id_(r.user_id),
      player_ref_(r.player_ref),
      guest_(r.guest),
      recent_(r.recent_auth),
      recovery_(r.recovery),
      expires_at_(r.expires_at),
      providers_(r.providers.value_or(std::vector<std::string>{})),
      devices_(r.devices.value_or(std::vector<AccountDevice>{})) {}

OrderedJson StartRecord::ToJson() const {
  return WriteFields(*this, kStartFields);
}

OrderedJson RequestRecord::ToJson() const {
  return WriteFields(*this, kRequestFields);
}

// Call it after serialising: ToJson would then write these fields as "".
void RequestRecord::WipeSecrets() {
  Wipe(proof);
  Wipe(id_token);
  Wipe(authorization_code);
  Wipe(state);
  Wipe(code);
  Wipe(refresh_token);
}

GamePayload GamePayload::FromRequest(const RequestRecord& r) {
  // Filled by position, so the order must follow the declaration in GamePayload. The four are all
  // strings, and a swapped pair would still compile.
  return {r.device, r.attempt_id, r.proof, r.code};
}

GamePayload GamePayload::From(const nlohmann::json& o) {
  return ReadFields(o, kPayloadFields);
}

OrderedJson GamePayload::ToJson() const {
  return WriteFields(*this, kPayloadFields);
}

OrderedJson GameBinding::ToJson() const {
  return WriteFields(*this, kBindingFields);
}

std::optional<ChatReply> ChatReply::Parse(std::string_view text) {
  auto o = Object(text);
  if (!o) return std::nullopt;
  return ReadFields(*o, kChatFields);
}

// Checks types only: {"refresh":"x"} parses, and ValidShape then refuses it.
std::optional<StoredRecord> StoredRecord::Parse(std::string_view text) {
  auto o = Object(text);
  if (!o) return std::nullopt;
  return ReadFields(*o, kStoredFields);
}

OrderedJson StoredRecord::ToJson() const {
  return WriteFields(*this, kStoredFields);
}

// Without guest, refresh must be a 43-character secret and rotation may be empty or another one.
// With guest, the other two must be empty. A record with nothing set fails, because an empty
// refresh isn't a secret, and so does rotation alone.
bool StoredRecord::ValidShape() const {
  if (guest.empty()) return secret::Secret(refresh) && (rotation.empty() || secret::Secret(rotation));
  return secret::Secret(guest) && refresh.empty() && rotation.empty();
}

void StoredRecord::WipeSecrets() {
  Wipe(refresh);
  Wipe(rotation);
  Wipe(guest);
}

// Writes compact JSON. The library throws its own exception, not JsonError, when a text isn't
// valid UTF-8.
std::string Dump(const OrderedJson& json) {
  return json.dump();
}

}  // namespace tmb::vyx
