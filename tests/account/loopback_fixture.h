/*
 * Runs the account client against a real HTTPS server on the loopback, with only the provider
 * sign-ins and the clock simulated. LoopbackTest starts the server over an AccountService, then
 * points the process-wide CbtAccount and Android context at it and at a temporary folder. The
 * client sends its requests through CurlTransport, while StandInBridge takes its tokens and codes
 * straight from the same service. Because of the process-wide state, these tests can't run side by
 * side in one process.
 */
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "account/android/account_storage.h"
#include "account/android/sign_in.h"
#include "account/client/account_client.h"
#include "account/game/cbt_account.h"
#include "account/platform/account_providers.h"
#include "account/platform/account_vault.h"
#include "tools/account_service/account_service.h"

namespace tmb::test {

inline std::filesystem::path MakeTempDir() {
  std::random_device rd;
  auto dir =
      std::filesystem::temp_directory_path() / ("tmb-account-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  return dir;
}

// A file that is missing or can't be opened reads as an empty text, so check that it exists where
// the difference matters.
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline unsigned FileMode(const std::filesystem::path& path) {
  // Zeroed, so a failed stat gives mode 0 and not chance bits.
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

// Waits for the task and uses the future up. An AccountException gives its bare code; another
// standard exception gets "other: " before its text, so it can't be mistaken for a code.
template <class T>
std::string FailureWord(std::future<T>&& task) {
  try {
    task.get();
  } catch (const vyx::AccountException& e) {
    return e.Code();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
  return "no failure";
}

// Hands out provider tokens for a chosen subject from the loopback service, and routes relay
// operations through the game's relay (the six it knows) or straight to the loopback relay.
class StandInBridge : public vyx::IAccountBridge, public vyx::INaverLoginBridge {
 public:
  // Keeps a reference, so the service has to outlive the bridge.
  explicit StandInBridge(loopback::AccountService& service) : service_(service) {}
  std::string subject = "google-sub-1";
  // A subject of its own for a provider (a change signs in with two).
  std::map<std::string, std::string> subjects;
  // Plays a person who leaves the sign-in: an empty token or callback, with nothing thrown.
  bool give_up = false;
  std::optional<std::string> naver_state_override;

  std::optional<std::string> GetIdToken(const std::string& provider, const std::string& nonce,
                                        const vyx::CancelToken&) override {
    if (give_up) return std::string();
    // With subjects {"kakao": "k1"}, Kakao signs in as k1 and Google still as subject.
    auto own = subjects.find(provider);
    return service_.MakeIdToken(provider, own != subjects.end() ? own->second : subject, nonce);
  }
  vyx::NaverCallback AuthorizeNaver(const std::string&, const std::string& state,
                                    const vyx::CancelToken&) override {
    if (give_up) return {"", ""};
    // Uses subject even when subjects has a Naver entry.
    return {service_.MakeNaverCode(subject), naver_state_override.value_or(state)};
  }
  std::string GameRequest(const std::string& operation, const std::string& json,
                          const vyx::CancelToken& token) override {
    static const std::set<std::string> kGame{"guest", "status", "redeem", "enter", "logout", "options"};
    if (kGame.count(operation)) return CbtAccount::Game(operation, json, token);
    // Read anew on each call, so a Configure made during a test counts here too.
    auto config = CbtAccount::Config();
    vyx::CurlTransport transport(vyx::TlsTrust{"", config.pin});
    vyx::HttpRequest request;
    request.method = "POST";
    request.url = config.gameOrigin + "/cbt/account/" + operation;
    request.headers = {{"X-Tamblet-Version", config.version}, {"Content-Type", "application/json"}};
    request.body = json;
    auto response = transport.Send(request, token);
    // Only 401 becomes an exception here; with another status the body is returned as it came.
    if (response.status == 401) throw vyx::AccountException("authentication_required");
    return response.body;
  }

 private:
  loopback::AccountService& service_;
};

class LoopbackTest : public ::testing::Test {
 protected:
  // The server has to start first, since the configuration needs its origin and certificate.
  void SetUp() override {
    dir_ = MakeTempDir();
    server_ = std::make_unique<loopback::HttpsServer>(
        [this](const loopback::HttpsRequest& r) { return service_.Handle(r); });
    CbtAccountConfig config;
    config.gameOrigin = server_->Origin();
    config.pin = server_->Certificate().sha256_hex;
    config.resumePath = dir_ / "guest.json";
    CbtAccount::Configure(config);
    CbtAccount::SetTicket(std::nullopt);
    android::AndroidContext::SetCurrent(android::AndroidContext{dir_ / "files", dir_ / "keystore"});
    bridge_ = std::make_shared<StandInBridge>(service_);
    vault_ = std::make_shared<vyx::MobileAccountVault>(dir_ / "persist");
  }
  // The client goes while the server still runs, and the folder goes last, after those that may be
  // using it.
  void TearDown() override {
    client_.reset();
    server_->Stop();
    CbtAccount::Configure({});
    CbtAccount::SetTicket(std::nullopt);
    android::AndroidContext::SetCurrent(std::nullopt);
    std::filesystem::remove_all(dir_);
  }

  vyx::AccountClientOptions Options() {
    vyx::AccountClientOptions options;
    options.transport =
        std::make_shared<vyx::CurlTransport>(vyx::TlsTrust{server_->Certificate().certificate_pem, ""});
    options.clock = clock_;
    return options;
  }
  std::unique_ptr<vyx::AccountClient> NewClient(std::shared_ptr<vyx::IAccountBridge> bridge = nullptr) {
    // These values, the origin's trailing slash included, have to match Scope(), or Stored() would
    // look in another slot.
    return std::make_unique<vyx::AccountClient>(server_->Origin() + "/", "tamblet-zurove", "dev",
                                                "Tamblet Android", bridge ? bridge : bridge_, vault_,
                                                Options());
  }
  // Made on first use, so a test can prepare the stored record or the bridge beforehand.
  vyx::AccountClient& Client() {
    if (!client_) client_ = NewClient();
    return *client_;
  }
  // The stored slot text, read past the client (as a second process would after a crash).
  std::optional<vyx::StoredRecord> Stored() {
    android::AccountStorage storage(android::AndroidContext::Current(), Scope());
    auto text = storage.read();
    if (!text) return std::nullopt;
    return vyx::StoredRecord::Parse(*text);
  }
  std::string Scope() const {
    return vyx::AccountClient::ScopeFor(server_->Origin() + "/", "tamblet-zurove", "dev", "Tamblet Android");
  }
  void WriteStored(const std::string& scope, const vyx::StoredRecord& record) {
    android::AccountStorage storage(android::AndroidContext::Current(), scope);
    storage.write(record.ToJson().dump());
  }
  // Signs a member in through Google: login, choice "new" or "return", confirm.
  vyx::ProfilePtr SignInMember(const std::string& subject) {
    bridge_->subject = subject;
    std::string decision = Client().BeginAsync("google", "login").get();
    // ASSERT can't be used in a function that returns a value, so after a failure here the confirm
    // still runs.
    EXPECT_TRUE(decision == "choice" || decision == "return") << decision;
    return Client().ConfirmAsync().get();
  }

  std::filesystem::path dir_;
  // Declared before the server and the bridge, which use it, so it is destroyed after them.
  loopback::AccountService service_;
  std::unique_ptr<loopback::HttpsServer> server_;
  std::shared_ptr<StandInBridge> bridge_;
  std::shared_ptr<vyx::ManualClock> clock_ =
      std::make_shared<vyx::ManualClock>(std::chrono::system_clock::now());
  std::shared_ptr<vyx::IAccountVault> vault_;
  std::unique_ptr<vyx::AccountClient> client_;
};

}  // namespace tmb::test
