// The full account screen through the running client (--account-screen) against the local account
// service and game server, and the terms window of a normal start.

#include <fstream>

#include <nlohmann/json.hpp>

#include "account/client/account_client.h"
#include "account/client/http.h"
#include "account/client/secret.h"
#include "account/game/cbt_account.h"
#include "engine/application.h"
#include "engine/ui/canvas.h"
#include "net/https/wss_connection.h"
#include "platform/analytics.h"
#include "tests/app/support/account_road_fixture.h"
#include "tests/app/support/tamblet_run.h"
#include "ui/windows/terms_window.h"

namespace tmb::app::testing {
namespace {

constexpr const char* kTwo = "u-two";  // the sample member with Google, Kakao and three devices
constexpr const char* kTwoPlayer = "p-two-000001";
constexpr const char* kTwoGoogle = "google-two";
constexpr const char* kTwoKakao = "kakao-two";

std::shared_ptr<vyx::AccountClient> Client() {
  CbtAccount* bootstrap = CbtAccount::CurrentObject();
  return bootstrap ? bootstrap->client() : nullptr;
}
vyx::ProfilePtr Profile() {
  auto client = Client();
  return client ? client->Profile() : nullptr;
}

// Read from the shipped file, so the versions the tests compare with follow the resource when a
// document is renewed.
nlohmann::json Documents() {
  std::ifstream in(TMB_SOURCE_DIR "/app/resources/VYXAccountUI/Terms/Documents.asset.json");
  return nlohmann::json::parse(in)["documents"];
}

// Each test writes its player's steps as a coroutine, hands it to the run, and checks the report
// and the saved record once the run is over. Files written before the run act as an earlier start
// on the same device, since the app keeps its data under the same folder.
class ScreenRoad : public AccountRoadTest {
 protected:
  // The device's private storage, under the persistent data folder.
  std::filesystem::path Record() { return dir_ / "files" / "android" / "files" / "agreements.json"; }
  // The device kept the account's answers from an earlier start; `old` names a document it agreed
  // to at an earlier version.
  void AgreedBefore(const std::string& account, const std::string& old = "") {
    nlohmann::json record = nlohmann::json::object();
    // With old set to events, that entry gets the earlier version and the others their current
    // one; the empty default matches no document, so all are current.
    for (const auto& d : Documents())
      record["accounts"][account]["documents"][d["id"].get<std::string>()] = {
          {"version", d["id"] == old ? "2024-01-01" : d["version"].get<std::string>()}, {"agreed", true}};
    std::filesystem::create_directories(Record().parent_path());
    std::ofstream(Record()) << record.dump();
  }
  nlohmann::json ReadRecord() {
    std::ifstream in(Record());
    return nlohmann::json::parse(in, nullptr, false);
  }
};

TEST_F(ScreenRoad, AGuestMadeOnTheThemedScreenIsTheOneTheGameServerSees) {
  std::string player;
  auto body = [&]() -> Script {
    co_await Wait([&] { return Offered("Guest"); }, "the start screen");
    EXPECT_TRUE(Shows("게임 시작"));
    EXPECT_EQ(CbtTerms::Window(), nullptr) << "the screen asks the terms itself";
    TMB_TAP("Guest");
    EXPECT_EQ(Panel()->page(), Page::Terms);
    EXPECT_TRUE(Shows("[필수] 탐블렛 서비스 이용약관"));
    // Consent takes no tap until both required documents are ticked; the first alone is not
    // enough.
    EXPECT_FALSE(Find("Consent")->IsInteractable());
    TMB_TAP("Agree0");
    EXPECT_FALSE(Find("Consent")->IsInteractable());
    TMB_TAP("Agree1");
    TMB_TAP("Consent");
    // A failed gtest ASSERT leaves with a plain return, which a coroutine may not use, so the
    // scripts check with EXPECT and leave through co_return where going on would read a null
    // profile.
    if (!Profile()) co_return;
    EXPECT_TRUE(Profile()->Guest());
    player = Profile()->PlayerRef();
    co_await Wait([&] { return Offered("Play"); }, "Play");
    Tap("Play");
  };
  // The lambda is kept as a named local because the coroutine reads its captures through it, so it
  // must live until the run has ended.
  Script script = body();
  const RoadReport r = RunScreen("themed", script);
  ASSERT_TRUE(r.houseBuilt) << r.error << "\n" << Steps(r);
  ASSERT_FALSE(player.empty());
  EXPECT_EQ(LoggedInAs(r), player) << "the game server sees the guest made on the screen";
  const auto record = ReadRecord();
  EXPECT_EQ(record["device"]["documents"]["service"]["agreed"], true);
  // Agree2 was never tapped. The optional document is still recorded, as answered with no, and
  // under the device because there was no account yet.
  EXPECT_EQ(record["device"]["documents"]["events"]["agreed"], false);
}

TEST_F(ScreenRoad, ASignUpTakesItsTermsAndASignInElsewhereReviewsTheRenewedDocument) {
  // Only events is behind for the sample member, so its sign-in has that one document to review.
  AgreedBefore(kTwo, "events");
  std::string newcomer;
  auto body = [&]() -> Script {
    co_await Wait([&] { return Offered("Login"); }, "the start screen");
    Subject("google", "google-newcomer");
    TMB_TAP("Login");
    EXPECT_TRUE(Shows("Google로 계속하기"));
    EXPECT_TRUE(Shows("카카오로 계속하기"));
    EXPECT_FALSE(Shows("네이버")) << "the service offers Naver, but this device has no Naver sign-in";
    TMB_TAP("google");
    EXPECT_TRUE(Shows("새로 시작할까요?"));
    TMB_TAP("Confirm");
    EXPECT_EQ(Panel()->page(), Page::Terms);
    EXPECT_FALSE(Profile()) << "the terms come before the new account";
    TMB_TAP("All");
    TMB_TAP("Consent");
    if (!Profile()) co_return;
    EXPECT_FALSE(Profile()->Guest());
    newcomer = Profile()->UserId();

    // The sample member signs in on this device for the first time since its terms changed.
    TMB_TAP("Switch");
    TMB_TAP("Confirm");
    Subject("google", kTwoGoogle);
    TMB_TAP("google");
    EXPECT_TRUE(Shows("이어서 플레이할까요?"));
    TMB_TAP("Confirm");
    EXPECT_EQ(Panel()->page(), Page::Terms);
    EXPECT_TRUE(Shows("변경된 약관을\n확인해 주세요"));
    EXPECT_TRUE(Shows("[선택] 이벤트 및 혜택 소식 받기"));
    EXPECT_FALSE(Shows("[필수]")) << "only the document with a new version";
    // No box needs a tick first: the one document left is optional.
    TMB_TAP("Consent");
    EXPECT_EQ(Panel()->page(), Page::Home);
    co_await Wait([&] { return Offered("Play"); }, "Play");
    Tap("Play");
  };
  Script script = body();
  const RoadReport r = RunScreen("themed", script);
  ASSERT_TRUE(r.houseBuilt) << r.error << "\n" << Steps(r);
  EXPECT_EQ(LoggedInAs(r), kTwoPlayer);
  const auto record = ReadRecord();
  // Consent without a tick still moves the record to the current version, so the review counts as
  // answered.
  EXPECT_EQ(record["accounts"][kTwo]["documents"]["events"]["version"], Documents()[2]["version"]);
  EXPECT_EQ(record["device"]["action"], "signup") << "the sign-up was answered before there was an account";
}

TEST_F(ScreenRoad, ACodeShownOnceRecoversTheAccountAndASignedOutPhoneIsRefused) {
  AgreedBefore(kTwo);
  // Another phone of the sample member, signed in before this start.
  struct Phone : vyx::IAccountBridge {
    // A plain pointer, to be set before the client first uses the bridge; the peers must outlive
    // that use.
    LocalPeers* peers;
    std::optional<std::string> GetIdToken(const std::string& provider, const std::string& nonce,
                                          const vyx::CancelToken&) override {
      // The token is for the member's Kakao identity whichever provider is asked.
      return peers->ProviderToken(provider, kTwoKakao, nonce);
    }
    std::string GameRequest(const std::string& operation, const std::string& json,
                            const vyx::CancelToken& token) override {
      const auto& a = peers->Addresses();
      // The game server is trusted by its certificate's pin, while the account service below is
      // trusted through its CA.
      vyx::CurlTransport relay(vyx::TlsTrust{"", a.gamePin});
      vyx::HttpRequest request;
      request.method = "POST";
      request.url = "https://" + UrlParts::Parse(a.gameEndpoint)->Authority() + "/cbt/account/" + operation;
      request.headers = {{"X-Tamblet-Version", "0.1.66"}, {"Content-Type", "application/json"}};
      request.body = json;
      return relay.Send(request, token).body;
    }
  };
  auto bridge = std::make_shared<Phone>();
  bridge->peers = peers_.get();
  std::string origin = peers_->Addresses().account;
  // Only the host is swapped, so the port stays; nine is the length of the numeric address.
  origin.replace(origin.find("127.0.0.1"), 9, "localhost");
  vyx::AccountClientOptions options;
  options.transport = std::make_shared<vyx::CurlTransport>(vyx::TlsTrust{peers_->Addresses().accountCa, ""});
  vyx::AccountClient phone(origin + "/", "tamblet-zurove", "dev", "Galaxy S24", bridge, nullptr, options);
  // An answer of return means the identity already has an account, where a new one gets choice.
  // The phone has to be signed in before the run for the device list to hold it.
  ASSERT_EQ(phone.BeginAsync("kakao", "login").get(), "return");
  phone.ConfirmAsync().get();

  std::string code;
  auto body = [&]() -> Script {
    co_await Wait([&] { return Offered("Login"); }, "the start screen");
    Subject("google", kTwoGoogle);
    TMB_TAP("Login");
    TMB_TAP("google");
    TMB_TAP("Confirm");
    if (!Profile()) co_return;

    // The devices: the phone is signed out from here.
    TMB_TAP("Devices");
    // The member's three devices, the phone and this one make five; revoking the phone leaves
    // four.
    EXPECT_TRUE(Shows("이 게임에 접속한 기기 5대"));
    std::string galaxy;
    for (const auto& d : Profile()->Devices())
      if (d.device == "Galaxy S24") galaxy = d.device_code;
    TMB_TAP("Revoke" + galaxy);
    TMB_TAP("Confirm");
    EXPECT_EQ(Panel()->page(), Page::Devices);
    EXPECT_TRUE(Shows("이 게임에 접속한 기기 4대"));
    TMB_TAP("Back");

    // A recovery code, shown once; a pause hides it.
    TMB_TAP("Recovery");
    TMB_TAP("Issue");
    TMB_TAP("Confirm");
    // Copied here because the pause below takes it off the screen and it is typed in again later.
    code = Panel()->code_field()->text();
    EXPECT_EQ(code.size(), 43u);
    EXPECT_TRUE(Shows(code));
    engine::Application::SetPaused(true);
    // A frame in each state lets the screen see the pause and the return from it.
    co_await Frames(1);
    engine::Application::SetPaused(false);
    co_await Frames(1);
    EXPECT_EQ(Panel()->page(), Page::Home);
    EXPECT_FALSE(Shows(code));

    // Signed out, the code finds the account again: a wrong one first.
    TMB_TAP("Switch");
    TMB_TAP("Confirm");
    TMB_TAP("Recovery");
    EXPECT_EQ(Panel()->page(), Page::Recover);
    // The wrong code has the right length, 43 characters, so it gets past Continue and is refused
    // only after the provider has been chosen.
    Type(std::string(43, 'Q'));
    TMB_TAP("Continue");
    // Not the member's own Google identity, so it is the code that leads to the account.
    Subject("google", "google-rescue");
    TMB_TAP("google");
    EXPECT_TRUE(Shows("저장한 43자리 복구 코드를 입력하세요."));
    TMB_TAP("Back");
    Type(code);
    TMB_TAP("Continue");
    EXPECT_EQ(Panel()->page(), Page::Pick);
    TMB_TAP("google");
    EXPECT_TRUE(Shows("이 계정으로 복구할까요?"));
    TMB_TAP("Confirm");
    if (!Profile()) co_return;
    EXPECT_EQ(Profile()->UserId(), kTwo);
    co_await Wait([&] { return Offered("Play"); }, "Play");
    Tap("Play");
  };
  Script script = body();
  const RoadReport r = RunScreen("themed", script);
  ASSERT_TRUE(r.houseBuilt) << r.error << "\n" << Steps(r);
  EXPECT_EQ(LoggedInAs(r), kTwoPlayer);
  std::string refused;
  // The phone's client lived through the run with the session it had. An empty result would mean
  // the refresh still worked.
  try {
    phone.RefreshAsync().get();
  } catch (const vyx::AccountException& e) {
    refused = e.Code();
  }
  EXPECT_EQ(refused, "authentication_required") << "the signed-out phone's next refresh";
}

TEST_F(ScreenRoad, MethodsChangeAndUnlinkTheProtectedOneStaysAndAWithdrawnSignUpWaits) {
  AgreedBefore(kTwo);
  std::string guest;
  auto body = [&]() -> Script {
    co_await Wait([&] { return Offered("Login"); }, "the start screen");
    // Both identities are set at the start; the Kakao one is not set again, so it is still the
    // mover's when the script signs back in near the end.
    Subject("google", "google-mover");
    Subject("kakao", "kakao-mover");
    TMB_TAP("Login");
    TMB_TAP("google");
    TMB_TAP("Confirm");
    TMB_TAP("All");
    TMB_TAP("Consent");
    if (!Profile()) co_return;
    const std::string mover = Profile()->UserId();

    // Google changed for Kakao, Google linked again, then unlinked (which signs out).
    TMB_TAP("Methods");
    TMB_TAP("google");
    TMB_TAP("Change");
    TMB_TAP("kakao");
    EXPECT_TRUE(Shows("로그인 계정을 변경할까요?"));
    TMB_TAP("Confirm");
    EXPECT_EQ(Profile()->Providers(), std::vector<std::string>{"kakao"});
    TMB_TAP("Methods");
    TMB_TAP("google");
    // Google is not linked at this point, so its tap leads straight to the confirmation to link
    // it, not to Change and Unlink.
    TMB_TAP("Confirm");
    EXPECT_EQ(Profile()->Providers(), (std::vector<std::string>{"google", "kakao"}));
    TMB_TAP("Methods");
    TMB_TAP("google");
    TMB_TAP("Unlink");
    TMB_TAP("Confirm");
    EXPECT_FALSE(Profile());

    // The sample member's Kakao is its other game's only way in.
    Subject("google", kTwoGoogle);
    TMB_TAP("Login");
    TMB_TAP("google");
    TMB_TAP("Confirm");
    TMB_TAP("Methods");
    TMB_TAP("kakao");
    TMB_TAP("Unlink");
    TMB_TAP("Confirm");
    // The refusal shows a page of its own and leaves the member signed in, unlike the unlink
    // above.
    EXPECT_EQ(Panel()->page(), Page::Protection);
    EXPECT_TRUE(Profile());
    TMB_TAP("Close");

    // The mover withdraws; a new start is a new guest, and signing up again waits for the clearing.
    TMB_TAP("Switch");
    TMB_TAP("Confirm");
    TMB_TAP("kakao");
    TMB_TAP("Confirm");
    if (!Profile()) co_return;
    EXPECT_EQ(Profile()->UserId(), mover);
    TMB_TAP("Info");
    TMB_TAP("Withdraw");
    TMB_TAP("LeaveGame");
    TMB_TAP("Confirm");
    EXPECT_TRUE(Shows("탈퇴 신청을 접수했습니다."));
    EXPECT_FALSE(Profile());
    TMB_TAP("Dismiss");
    TMB_TAP("Login");
    TMB_TAP("kakao");
    EXPECT_TRUE(Shows("탈퇴 기록을 정리 중입니다. 정리가 끝나면 다시 가입할 수 있어요."));
    TMB_TAP("Cancel");
    // No terms page comes up for this guest: the answers given with the mover's sign-up were kept
    // for the device, which is what a player without an account is judged by.
    TMB_TAP("Guest");
    if (!Profile()) co_return;
    EXPECT_NE(Profile()->UserId(), mover);
    guest = Profile()->PlayerRef();
    co_await Wait([&] { return Offered("Play"); }, "Play");
    Tap("Play");
  };
  Script script = body();
  const RoadReport r = RunScreen("themed", script);
  ASSERT_TRUE(r.houseBuilt) << r.error << "\n" << Steps(r);
  EXPECT_EQ(LoggedInAs(r), guest);
}

TEST_F(ScreenRoad, ThePlainLayoutLinksAGuestAndPlaysItThroughTheScenesOwnPlay) {
  std::string player;
  auto body = [&]() -> Script {
    co_await Wait([&] { return Offered("Guest"); }, "the plain start");
    EXPECT_TRUE(Shows("게스트로 시작"));
    EXPECT_FALSE(Find("Play") && Find("Play")->object().active_in_hierarchy()) << "nobody to play yet";
    // The plain layout makes the guest at once, with no terms page in between.
    TMB_TAP("Guest");
    if (!Profile()) co_return;
    player = Profile()->PlayerRef();
    TMB_TAP("Methods");
    Subject("google", "google-plain");
    TMB_TAP("google");
    EXPECT_TRUE(Shows("현재 게임 기록에 Google 로그인 수단을 연결할까요?"));
    TMB_TAP("Confirm");
    EXPECT_FALSE(Profile()->Guest());
    // Linking turns the guest into a member but must keep the player reference, or the player
    // would lose the game record it had.
    EXPECT_EQ(Profile()->PlayerRef(), player) << "the guest's record, now linked";
    co_await Wait([&] { return Offered("Play"); }, "the scene's Play");
    Tap("Play");
  };
  Script script = body();
  const RoadReport r = RunScreen("plain", script);
  ASSERT_TRUE(r.houseBuilt) << r.error << "\n" << Steps(r);
  EXPECT_EQ(LoggedInAs(r), player);
}

// ---- a normal start ----

TEST_F(ScreenRoad, ANewDeviceAgreesToTheTermsWindowOnceAndTheNextStartSkipsIt) {
  // Null while the window, the section or its switch is not there, so it can be polled before the
  // window appears and after it has gone.
  auto toggle = [](const char* section) -> engine::ui::Toggle* {
    engine::SceneObject* window = CbtTerms::Window();
    engine::SceneObject* agree =
        window ? window->FindChild(std::string("TermsCanvas/TermsContent/Frame/") + section + "/Agree")
               : nullptr;
    return agree ? agree->GetComponent<engine::ui::Toggle>() : nullptr;
  };
  // Corners 0 and 2 are opposite, so their mean is the middle. Press and release come without a
  // frame between them, so the caller has to let frames run before it reads the switch.
  auto tap = [](engine::ui::Toggle* t) {
    engine::Vector3 corners[4];
    t->GetComponent<engine::ui::RectTransform>()->GetWorldCorners(corners);
    engine::Input::MouseMove({(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2});
    engine::Input::MouseDown(0);
    engine::Input::MouseUp(0);
  };
  // Starts as true so that a script that never gets to read the switch fails the test.
  bool early = true;
  std::vector<platform::Analytics::Event> events;
  auto body = [&]() -> Script {
    co_await Wait([&] { return toggle("Service") != nullptr; }, "the terms window");
    // Its first 0.6 s it takes no touch.
    tap(toggle("Service"));
    co_await Frames(3);
    early = toggle("Service")->is_on();
    co_await Wait([&] { return toggle("Service")->IsInteractable(); }, "the window to take touches");
    tap(toggle("Service"));
    co_await Frames(3);
    EXPECT_TRUE(toggle("Service") && toggle("Service")->is_on());
    EXPECT_TRUE(CbtTerms::Window()) << "one switch keeps it";
    tap(toggle("Privacy"));
    co_await Wait([&] { return CbtTerms::Window() == nullptr; }, "the window to go");
    // Read inside the run and kept for the checks after it; with no analytics object the list
    // stays empty and the check fails.
    if (platform::Analytics* sdk = platform::Analytics::Existing()) events = sdk->Events();
  };
  Script script = body();
  RoadOptions o = Options();
  o.agreeToTerms = false;
  o.eachFrame = [&script] { return script.Tick() || script.Finished(); };
  o.frames = 1;
  const RoadReport r = RunRoad(o, peers_.get());
  ASSERT_TRUE(r.houseBuilt) << r.error << "\n" << Steps(r);
  EXPECT_TRUE(script.Finished());
  EXPECT_FALSE(early) << "a touch in the first 0.6 s";
  const std::string steps = Steps(r);
  // Positions in the step list stand for order. A missing closed step gives npos, which the second
  // comparison then fails.
  EXPECT_LT(steps.find("terms window shown"), steps.find("terms window closed"));
  EXPECT_LT(steps.find("terms window closed"), steps.find("signed in as a guest"))
      << "then the sign-in goes on";
  const platform::Analytics::Event agreed{platform::Analytics::Kind::FirstTimeExperience,
                                          "agreePolicyCompleted"};
  EXPECT_NE(std::find(events.begin(), events.end(), agreed), events.end());
  EXPECT_EQ(ReadRecord()["device"]["documents"]["privacy"]["agreed"], true);

  // The next start on this device, by the executable itself.
  const RunOutput next =
      Tamblet(ServersArgs(peers_->Addresses(), dir_ / "certs") + " --data " + dir_.string());
  // A separate process shares no memory with the run above, so the agreement can reach it only
  // through the data folder.
  EXPECT_EQ(next.status, 0) << next.All();
  EXPECT_FALSE(next.Has("terms window shown")) << next.All();
  EXPECT_TRUE(next.Has("house built:"));
}

}  // namespace
}  // namespace tmb::app::testing
