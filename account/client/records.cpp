#include "account/client/records.h"

#include "account/client/errors.h"
#include "account/client/secret.h"

namespace tmb::vyx {

namespace json_read {

std::optional<nlohmann::json> Object(std::string_view text) {
  if (text.empty()) return std::nullopt;
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    throw JsonError(std::string("Invalid JSON: ") + e.what());
  }
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

namespace {
const nlohmann::json* Find(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}
[[noreturn]] void WrongType(const char* key) {
  throw JsonError(std::string("Invalid JSON type for ") + key);
}
}  // namespace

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
  if (!v->is_number_integer()) WrongType(key);
  return v->get<int64_t>();
}

}  // namespace json_read

using namespace json_read;

AccountDevice AccountDevice::From(const nlohmann::json& o) {
  AccountDevice d;
  if (!o.is_object()) throw JsonError("Invalid JSON type for devices");
  d.session_id = Text(o, "session_id");
  d.device_code = Text(o, "device_code");
  d.device = Text(o, "device");
  d.expires_at = Text(o, "expires_at");
  d.current = Bool(o, "current");
  return d;
}

OrderedJson AccountDevice::ToJson() const {
  OrderedJson j;
  j["session_id"] = session_id;
  j["device_code"] = device_code;
  j["device"] = device;
  j["expires_at"] = expires_at;
  j["current"] = current;
  return j;
}

LoginOptions LoginOptions::From(const nlohmann::json& o) {
  LoginOptions l;
  l.google = Bool(o, "google");
  l.kakao = Bool(o, "kakao");
  l.naver = Bool(o, "naver");
  l.allow_link = Bool(o, "allow_link");
  l.allow_signup = Bool(o, "allow_signup");
  return l;
}

OrderedJson LoginOptions::ToJson() const {
  OrderedJson j;
  j["google"] = google;
  j["kakao"] = kakao;
  j["naver"] = naver;
  j["allow_link"] = allow_link;
  j["allow_signup"] = allow_signup;
  return j;
}

std::optional<AccountReply> AccountReply::Parse(std::string_view text) {
  auto object = Object(text);
  if (!object) return std::nullopt;
  return From(*object);
}

AccountReply AccountReply::From(const nlohmann::json& o) {
  AccountReply r;
  r.status = Text(o, "status");
  r.attempt_id = Text(o, "attempt_id");
  r.nonce = Text(o, "nonce");
  r.authorization_url = Text(o, "authorization_url");
  r.user_id = Text(o, "user_id");
  r.player_ref = Text(o, "player_ref");
  r.session_token = Text(o, "session_token");
  r.refresh_token = Text(o, "refresh_token");
  r.code = Text(o, "code");
  r.error = Text(o, "error");
  r.expires_at = Int(o, "expires_at");
  r.guest = Bool(o, "guest");
  r.recent_auth = Bool(o, "recent_auth");
  r.recovery = Bool(o, "recovery");
  if (auto it = o.find("providers"); it != o.end() && !it->is_null()) {
    if (!it->is_array()) throw JsonError("Invalid JSON type for providers");
    std::vector<std::string> list;
    for (const auto& p : *it) {
      if (!p.is_string()) throw JsonError("Invalid JSON type for providers");
      list.push_back(p.get<std::string>());
    }
    r.providers = std::move(list);
  }
  if (auto it = o.find("devices"); it != o.end() && !it->is_null()) {
    if (!it->is_array()) throw JsonError("Invalid JSON type for devices");
    std::vector<AccountDevice> list;
    for (const auto& d : *it) list.push_back(AccountDevice::From(d));
    r.devices = std::move(list);
  }
  if (auto it = o.find("options"); it != o.end() && !it->is_null()) {
    if (!it->is_object()) throw JsonError("Invalid JSON type for options");
    r.options = LoginOptions::From(*it);
  }
  return r;
}

OrderedJson AccountReply::ToJson() const {
  OrderedJson j;
  j["status"] = status;
  j["attempt_id"] = attempt_id;
  j["nonce"] = nonce;
  j["authorization_url"] = authorization_url;
  j["user_id"] = user_id;
  j["player_ref"] = player_ref;
  j["session_token"] = session_token;
  j["refresh_token"] = refresh_token;
  j["code"] = code;
  j["error"] = error;
  j["expires_at"] = expires_at;
  j["guest"] = guest;
  j["recent_auth"] = recent_auth;
  j["recovery"] = recovery;
  j["providers"] = providers ? OrderedJson(*providers) : OrderedJson::array();
  OrderedJson devs = OrderedJson::array();
  if (devices)
    for (const auto& d : *devices) devs.push_back(d.ToJson());
  j["devices"] = devs;
  j["options"] = options ? options->ToJson() : LoginOptions{}.ToJson();
  return j;
}

void AccountReply::WipeSecrets() {
  Wipe(session_token);
  Wipe(refresh_token);
  Wipe(code);
}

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
  OrderedJson j;
  j["purpose"] = purpose;
  j["provider"] = provider;
  j["challenge"] = challenge;
  j["device"] = device;
  return j;
}

OrderedJson RequestRecord::ToJson() const {
  OrderedJson j;
  j["attempt_id"] = attempt_id;
  j["proof"] = proof;
  j["id_token"] = id_token;
  j["authorization_code"] = authorization_code;
  j["state"] = state;
  j["provider"] = provider;
  j["choice"] = choice;
  j["code"] = code;
  j["device"] = device;
  j["session_id"] = session_id;
  j["refresh_token"] = refresh_token;
  j["confirmation"] = confirmation;
  j["challenge"] = challenge;
  return j;
}

void RequestRecord::WipeSecrets() {
  Wipe(proof);
  Wipe(id_token);
  Wipe(authorization_code);
  Wipe(state);
  Wipe(code);
  Wipe(refresh_token);
}

GamePayload GamePayload::FromRequest(const RequestRecord& r) {
  return {r.device, r.attempt_id, r.proof, r.code};
}

GamePayload GamePayload::From(const nlohmann::json& o) {
  return {Text(o, "device"), Text(o, "attempt_id"), Text(o, "proof"), Text(o, "code")};
}

OrderedJson GamePayload::ToJson() const {
  OrderedJson j;
  j["device"] = device;
  j["attempt_id"] = attempt_id;
  j["proof"] = proof;
  j["code"] = code;
  return j;
}

OrderedJson GameBinding::ToJson() const {
  OrderedJson j;
  j["session_token"] = session_token;
  return j;
}

std::optional<ChatReply> ChatReply::Parse(std::string_view text) {
  auto o = Object(text);
  if (!o) return std::nullopt;
  return ChatReply{Text(*o, "access_token"), Text(*o, "error")};
}

std::optional<StoredRecord> StoredRecord::Parse(std::string_view text) {
  auto o = Object(text);
  if (!o) return std::nullopt;
  return StoredRecord{Text(*o, "refresh"), Text(*o, "rotation"), Text(*o, "guest")};
}

OrderedJson StoredRecord::ToJson() const {
  OrderedJson j;
  j["refresh"] = refresh;
  j["rotation"] = rotation;
  j["guest"] = guest;
  return j;
}

bool StoredRecord::ValidShape() const {
  if (guest.empty()) return secret::Secret(refresh) && (rotation.empty() || secret::Secret(rotation));
  return secret::Secret(guest) && refresh.empty() && rotation.empty();
}

void StoredRecord::WipeSecrets() {
  Wipe(refresh);
  Wipe(rotation);
  Wipe(guest);
}

std::string Dump(const OrderedJson& json) {
  return json.dump();
}

}  // namespace tmb::vyx
