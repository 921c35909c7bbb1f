#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tmb::vyx {

using OrderedJson = nlohmann::ordered_json;

// Reading rules shared by every record: exact key names, unknown keys ignored, a missing or null
// key leaves the field empty, a key of the wrong type is refused as invalid JSON.
namespace json_read {
// Parses text; empty text gives nullopt, non-object JSON gives nullopt, non-JSON throws JsonError.
std::optional<nlohmann::json> Object(std::string_view text);
std::string Text(const nlohmann::json& object, const char* key);
bool Bool(const nlohmann::json& object, const char* key);
int64_t Int(const nlohmann::json& object, const char* key);
}  // namespace json_read

struct AccountDevice {
  std::string session_id;
  std::string device_code;
  std::string device;
  std::string expires_at;
  bool current = false;

  static AccountDevice From(const nlohmann::json& object);
  OrderedJson ToJson() const;
};

struct LoginOptions {
  bool google = false;
  bool kakao = false;
  bool naver = false;
  bool allow_link = false;
  bool allow_signup = false;

  static LoginOptions From(const nlohmann::json& object);
  OrderedJson ToJson() const;
};

struct AccountReply {
  std::string status;
  std::string attempt_id;
  std::string nonce;
  std::string authorization_url;
  std::string user_id;
  std::string player_ref;
  std::string session_token;
  std::string refresh_token;
  std::string code;
  std::string error;
  int64_t expires_at = 0;
  bool guest = false;
  bool recent_auth = false;
  bool recovery = false;
  std::optional<std::vector<std::string>> providers;
  std::optional<std::vector<AccountDevice>> devices;
  std::optional<LoginOptions> options;

  static std::optional<AccountReply> Parse(std::string_view text);
  static AccountReply From(const nlohmann::json& object);
  OrderedJson ToJson() const;
  // Wipes the token fields.
  void WipeSecrets();
};

class AccountProfile {
 public:
  explicit AccountProfile(const AccountReply& reply);
  const std::string& UserId() const { return user_id_; }
  const std::string& PlayerRef() const { return player_ref_; }
  bool Guest() const { return guest_; }
  bool Recent() const { return recent_; }
  bool Recovery() const { return recovery_; }
  int64_t ExpiresAt() const { return expires_at_; }
  const std::vector<std::string>& Providers() const { return providers_; }
  const std::vector<AccountDevice>& Devices() const { return devices_; }

 private:
  std::string user_id_;
  std::string player_ref_;
  bool guest_ = false;
  bool recent_ = false;
  bool recovery_ = false;
  int64_t expires_at_ = 0;
  std::vector<std::string> providers_;
  std::vector<AccountDevice> devices_;
};

// The result of the Naver authorization; an empty code means the player gave up.
class NaverCallback {
 public:
  NaverCallback(std::string code, std::string state) : code_(std::move(code)), state_(std::move(state)) {}
  const std::string& Code() const { return code_; }
  const std::string& State() const { return state_; }

 private:
  std::string code_;
  std::string state_;
};

// Wire records sent to the service and the relay; every field a text, written in this order.
struct StartRecord {
  std::string purpose, provider, challenge, device;
  OrderedJson ToJson() const;
};

struct RequestRecord {
  std::string attempt_id, proof, id_token, authorization_code, state, provider, choice, code, device,
      session_id, refresh_token, confirmation, challenge;
  OrderedJson ToJson() const;
  void WipeSecrets();
};

struct GamePayload {
  std::string device, attempt_id, proof, code;
  static GamePayload FromRequest(const RequestRecord& request);
  static GamePayload From(const nlohmann::json& object);
  OrderedJson ToJson() const;
};

struct GameBinding {
  std::string session_token;
  OrderedJson ToJson() const;
};

struct ChatReply {
  std::string access_token, error;
  static std::optional<ChatReply> Parse(std::string_view text);
};

// The text kept in the storage slot.
struct StoredRecord {
  std::string refresh, rotation, guest;
  static std::optional<StoredRecord> Parse(std::string_view text);
  OrderedJson ToJson() const;
  // One of the three shapes the client writes: session, rotation under way, guest pending.
  bool ValidShape() const;
  void WipeSecrets();
};

// Serialises a record; the buffer holds secrets, so callers wipe it after sending.
std::string Dump(const OrderedJson& json);

}  // namespace tmb::vyx
