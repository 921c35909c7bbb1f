/*
 * Keeps two lifetimes apart: a device (the directory, the clocks, the loopback servers), which
 * lasts for the whole test, and a process (runtime, dialog, boot driver), which EndProcess and
 * NewProcess can replace within it. SetUp points the static seams of the update and account code
 * at the device, and TearDown clears them again so that the next test does not inherit them. A
 * test first queues its dialog answers and prepares records or releases, then LoadBoot creates the
 * driver with the stages from Stages(). After that the test steps frames until a condition holds,
 * while the services and flows answer on their own threads.
 */
#pragma once
// A headless cold boot: the boot driver with the real package update flow against the loopback
// update server, the account bootstrap against the loopback account service and game relay, a
// scripted native dialog, and taps on the account overlay through the engine's input.

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "account/android/account_storage.h"
#include "account/android/sign_in.h"
#include "account/client/account_client.h"
#include "account/game/cbt_account.h"
#include "account/platform/account_providers.h"
#include "account/platform/account_vault.h"
#include "account/screen/account_login_panel.h"
#include "app/road/boot_join.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "net/https/session_seams.h"
#include "tests/support/wait.h"
#include "tools/account_service/account_service.h"
#include "tools/update_server/update_server.h"
#include "update/android/direct_installer.h"
#include "update/android/platform.h"
#include "update/android/release_check.h"
#include "update/boot/boot_driver.h"
#include "update/config/cbt_config.h"
#include "update/support/clock.h"
#include "update/ui/apk_update_flow.h"

namespace tmb::app::testing {

// The native dialog, answered by the test. Reads come from the boot's flow thread.
class ScriptedDialog : public upd::IBootDialog {
 public:
  struct PromptSeen {
    std::string id, title, message, yes, no;
  };
  void Show(const upd::ScreenPtr& screen) override {
    std::lock_guard lock(mutex_);
    shown.push_back(screen->Step);
  }
  // Takes the oldest answer queued for the screen's step and uses it up. With nothing queued it
  // returns None, so a step stays unanswered until the test adds an action for it.
  upd::UpdateAction Read(const upd::ScreenPtr& screen) override {
    std::lock_guard lock(mutex_);
    auto it = answers.find(screen->Step);
    if (it == answers.end() || it->second.empty()) return upd::UpdateAction::None;
    auto a = it->second.front();
    it->second.pop_front();
    return a;
  }
  // Ends the open prompt but keeps the history in prompts and the unused entries of
  // prompt_answers, which a later prompt can still take.
  void Hide() override {
    std::lock_guard lock(mutex_);
    ++hides;
    prompting = false;
  }
  void Prompt(const std::string& id, const std::string& title, const std::string& message,
              const std::string& yes, const std::string& no) override {
    std::lock_guard lock(mutex_);
    prompts.push_back({id, title, message, yes, no});
    prompting = true;
  }
  // Returns 0 while no prompt is up or no answer is queued, and leaves the queue as it is. An
  // answer given before its prompt therefore waits: after Answer(1), reads give 0 until Prompt is
  // called, then 1 once, then 0 again.
  int ReadPrompt() override {
    std::lock_guard lock(mutex_);
    if (!prompting || prompt_answers.empty()) return 0;
    int a = prompt_answers.front();
    prompt_answers.pop_front();
    prompting = false;
    return a;
  }
  void Answer(int button) {
    std::lock_guard lock(mutex_);
    prompt_answers.push_back(button);
  }
  std::vector<PromptSeen> Prompts() {
    std::lock_guard lock(mutex_);
    return prompts;
  }
  bool Prompting() {
    std::lock_guard lock(mutex_);
    return prompting;
  }
  int Hides() {
    std::lock_guard lock(mutex_);
    return hides;
  }

  // Guards the fields below, which the flow thread and the test share. Code that touches shown or
  // answers directly while a boot runs has to hold it, as the methods above do.
  std::mutex mutex_;
  std::vector<upd::UpdateStep> shown;
  std::map<upd::UpdateStep, std::deque<upd::UpdateAction>> answers;
  std::vector<PromptSeen> prompts;
  std::deque<int> prompt_answers;
  bool prompting = false;
  int hides = 0;
};

// To restart the app within a test, call EndProcess, then NewProcess, then LoadBoot. What was
// written under dir_ is still there for the second process, while the dialog is a new one, so its
// answers have to be queued after NewProcess.
class BootTest : public ::testing::Test {
 protected:
  // Installs everything the boot reads before NewProcess registers the scenes. It does not load
  // the boot scene, which leaves the test room to change releases, answers or records first.
  void SetUp() override {
    std::random_device rd;
    dir_ =
        std::filesystem::temp_directory_path() / ("tmb-boot-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    engine::Application::Reset();
    engine::Application::SetScreenSize(1080, 2340);
    engine::Application::SetIdentifier("com.tamblet.zurove.cbt");
    engine::Application::SetPersistentDataPath(dir_ / "data");
    engine::Application::SetTemporaryCachePath(dir_ / "cache");
    engine::Input::Reset();
    engine::MainThread::Bind();
    engine::MainThread::Clear();

    // The update clock starts at the same second as wall_ but is a clock of its own: waits in the
    // update flow move it and leave wall_ where it was.
    update_clock_ = std::make_shared<engine::ManualClock>(static_cast<double>(wall_->UnixSeconds()));
    upd::UpdateClock::Set(update_clock_);
    // A wait takes no real time to speak of: a 30 s wait moves the clock by 30 s and sleeps 300
    // microseconds, enough to let other threads run. The token is checked after that, so a
    // cancelled flow leaves its wait by the exception.
    upd::UpdateClock::SetWaiter([c = update_clock_](double seconds, const engine::CancellationToken& token) {
      c->Advance(seconds);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      token.ThrowIfCancellationRequested();
    });
    upd::android::SetCurrentPackage({"com.tamblet.zurove.cbt", 57, false});

    loopback::AccountService::Config config;
    config.now = [c = wall_] { return c->UnixSeconds(); };
    service_ = std::make_unique<loopback::AccountService>(config);
    // The handler calls into service_, so the service has to exist before the server and outlive
    // it. The member order and the Stop in TearDown keep it so.
    account_server_ = std::make_unique<loopback::HttpsServer>(
        [this](const loopback::HttpsRequest& r) { return service_->Handle(r); });

    // Starts from the current settings and replaces just the addresses, the certificate and the
    // pins, so the remaining fields keep their values. Each pin is the hash of its own loopback
    // server's certificate, and the two must not be swapped.
    upd::CbtSettings s = upd::CbtConfig::Get();
    s.updates = updates_.Origin();
    s.caPem = updates_.CertificatePem();
    s.game = account_server_->Origin();
    s.pin = updates_.CertificateSha256();
    s.gamePin = account_server_->Certificate().sha256_hex;
    upd::CbtConfig::Set(s);
    PublishRelease(57);

    android::AndroidContext::SetCurrent(android::AndroidContext{dir_ / "files", dir_ / "keystore"});
    settings_.origin = "https://vyx.example";
    settings_.app_id = "tamblet-zurove";
    settings_.environment = "dev";
    settings_.android_package = "com.tamblet.zurove.cbt";
    settings_.google_client_id = "web-client.apps.googleusercontent.com";
    android::SignInClasses::Register("com.wirk.vyx.signin.GoogleLogin",
                                     [this](const std::string&, const std::string&, const std::string& nonce,
                                            const std::string&) { return SignInOperation(nonce); });
    CbtAccount::SetClock(wall_);
    CbtAccount::SetIntroReveal([this] { ++reveals_; });
    // Builds a client on the vault directory under dir_, so a client made after a restart opens
    // the same vault as the one before. The bridge keeps a pointer to settings_, which is why the
    // fixture has to outlive the clients made here.
    CbtAccount::SetClientFactory([this](auto relay) {
      auto bridge = std::make_shared<vyx::AccountProviderBridge>(
          &settings_, relay,
          [c = wall_](const vyx::AccountSignInRequest& r, const vyx::CancelToken& t) {
            return vyx::AndroidProvider::SignIn(r, t, c);
          },
          wall_);
      vyx::AccountClientOptions options;
      options.transport = std::make_shared<vyx::CurlTransport>(
          vyx::TlsTrust{account_server_->Certificate().certificate_pem, ""});
      options.clock = wall_;
      return std::make_shared<vyx::AccountClient>(
          account_server_->Origin() + "/", "tamblet-zurove", "dev", "Tamblet Android", bridge,
          std::make_shared<vyx::MobileAccountVault>(dir_ / "persist"), options);
    });
    // Supplies a theme made in memory for the panel's own path, so the overlay does not depend on
    // packaged art. Other paths yield no theme.
    vyx::AccountLoginPanel::SetThemeLoader([](const std::string& path) -> std::optional<vyx::AccountTheme> {
      if (path != vyx::AccountLoginPanel::kThemePath) return std::nullopt;
      vyx::AccountTheme theme;
      theme.sprites.push_back(
          {"Backdrop", engine::Sprite::Create(std::make_shared<engine::Texture>(1080, 1400),
                                              engine::Rect(0, 0, 1080, 1400))});
      theme.surface = engine::Color(0.95f, 0.97f, 0.97f);
      return theme;
    });
    NewProcess();
  }

  void TearDown() override {
    // The process goes first, while the servers and seams that its flows may still be using are in
    // place. Only then are the servers stopped and the statics cleared.
    EndProcess();
    account_server_->Stop();
    updates_.Stop();
    CbtAccount::SetClientFactory({});
    CbtAccount::SetIntroReveal({});
    CbtAccount::SetClock(nullptr);
    CbtAccount::Configure({});
    CbtAccount::SetTicket(std::nullopt);
    SessionAccount::Reset();
    vyx::AccountLoginPanel::SetThemeLoader({});
    android::SignInClasses::Clear();
    android::AndroidContext::SetCurrent(std::nullopt);
    upd::UpdateClock::SetWaiter({});
    upd::UpdateClock::Set(nullptr);
    upd::CbtConfig::Reset();
    upd::ZuroveCbtGate::SetResumePath(std::nullopt);
    engine::Input::Reset();
    engine::MainThread::Clear();
    engine::Application::Reset();
    // With an error code, remove_all reports a file it cannot delete instead of throwing, so
    // cleaning up cannot fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A process: a fresh runtime with the boot scene and the scene "intro".
  void NewProcess() {
    rt_ = std::make_unique<engine::Runtime>();
    dialog_ = std::make_shared<ScriptedDialog>();
    rt_->scenes().RegisterScene("intro", [](engine::Runtime& rt) {
      rt.CreateObject("Intro");
      return true;
    });
    // The callback runs when the scene is loaded, so Stages() picks up the dialog and server
    // address of that moment, and driver_ points at the newest driver.
    rt_->scenes().RegisterScene("Boot", [this](engine::Runtime& rt) {
      engine::SceneObject* gate = rt.CreateObject("Boot");
      driver_ = gate->AddComponent<upd::CbtBootDriver>();
      driver_->Configure(Stages());
      return true;
    });
  }
  // The process ends: its objects go (the bootstrap with them) and its ticket with it.
  void EndProcess() {
    if (!rt_) return;
    // Let flows that still run see their cancellation before the objects go.
    rt_.reset();
    // Flows on other threads may still post work for the objects that are gone, so it is dropped
    // rather than run. The loop ends as soon as nothing is pending, and after 200 rounds of 1 ms
    // at the latest.
    for (int i = 0; i < 200 && engine::MainThread::PendingCount() > 0; ++i) {
      engine::MainThread::Clear();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    driver_ = nullptr;
    // Reset also drops the screen size, identifier and paths from SetUp, so they are set again
    // with the same values. A new process then finds the same data directory.
    engine::Application::Reset();
    engine::Application::SetScreenSize(1080, 2340);
    engine::Application::SetIdentifier("com.tamblet.zurove.cbt");
    engine::Application::SetPersistentDataPath(dir_ / "data");
    engine::Application::SetTemporaryCachePath(dir_ / "cache");
  }

  upd::BootStages Stages() {
    upd::BootStages stages;
    stages.dialog = dialog_;
    auto options = std::make_shared<upd::UpdateOptions>();
    options->Network = [] { return upd::UpdateNetwork::Wifi; };
    // Reports 2^40 bytes free (1 TiB), so space does not hold up an update. The shift is done on
    // int64_t because shifting a 32-bit int by 40 is undefined.
    options->AvailableBytes = [](upd::UpdateTarget) { return std::optional<int64_t>(int64_t{1} << 40); };
    auto flow = std::make_shared<upd::ApkUpdateFlow>(
        dialog_, std::make_shared<upd::AndroidReleaseCheck>(updates_.Origin()),
        std::make_shared<upd::DirectApkInstaller>(), [] { return true; }, options);
    // The lambda holds the flow by shared pointer, which keeps it alive for as long as the stages
    // are.
    stages.packages = [flow](const engine::CancellationToken& token) { return flow->CanEnter(token); };
    stages.account = std::make_shared<CbtAccountBootStep>();
    stages.content = [this](const std::filesystem::path& root, const engine::CancellationToken&) {
      content_root_ = root;
      ++content_runs_;
      // Lets a test make the first runs fail: with content_failures_ at 2, runs one and two throw
      // and the third succeeds, leaving content_runs_ at 3.
      if (content_failures_ > 0) {
        --content_failures_;
        throw std::runtime_error("The content release could not be read.");
      }
      return true;
    };
    // Must stay the directory that Record() uses, or a guest record written by PlayAsGuest would
    // lie outside the root the boot is given.
    stages.root = [this] { return dir_ / "nobackup"; };
    return stages;
  }

  // The installed version is 57, so a latest of 58 is announced as UPDATE_OPTIONAL and 57 or lower
  // as UP_TO_DATE. The minimum of 50 lies below the installed version, so no call here makes an
  // update compulsory.
  void PublishRelease(int latest) {
    updates_.Put("/v1/app/android-release",
                 nlohmann::json{{"package_id", "com.tamblet.zurove.cbt"},
                                {"version_code", 57},
                                {"min_supported_version_code", 50},
                                {"latest_version_code", latest},
                                {"version_name", "1.5.7"},
                                {"download_path", "/downloads/zurove"},
                                {"status", latest > 57 ? "UPDATE_OPTIONAL" : "UP_TO_DATE"}}
                     .dump());
  }

  // The stand-in Google chooser: the chosen subject's ID token, or nothing when the player closes it.
  std::unique_ptr<android::SignInOperation> SignInOperation(const std::string& nonce) {
    struct Op : android::SignInOperation {
      std::string text;
      std::optional<std::string> result() override { return text; }
      void close() override {}
    };
    auto op = std::make_unique<Op>();
    // Counts each chooser opened, including one the player closes. The subject and the close flag
    // are read here on the account thread, so set them before the tap that starts the sign-in.
    ++choosers_;
    op->text = close_chooser_ ? std::string() : service_->MakeIdToken("google", google_subject_, nonce);
    return op;
  }

  // Advances the engine by a sixtieth of a second and sleeps briefly, so that the server and flow
  // threads get to run between frames. Neither manual clock is moved here.
  void Frame() {
    rt_->StepFor(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // Steps frames until `done` or the real-time deadline; the services answer on their own threads
  // meanwhile, however slowly a busy machine lets them.
  bool Until(const std::function<bool()>& done) {
    return deadline::WaitUntil(done, [this] { Frame(); });
  }

  void LoadBoot() { rt_->scenes().LoadScene("Boot"); }
  upd::CbtBootDriver::Outcome Outcome() {
    upd::CbtBootDriver* d = driver_.get();
    // A missing driver reads as Intro, which is also the case before LoadBoot and after
    // EndProcess. IntroLoaded looks at the scene itself and is the stronger check.
    return d ? d->outcome() : upd::CbtBootDriver::Outcome::Intro;
  }
  bool IntroLoaded() { return rt_->scenes().active_scene_name() == "intro" && rt_->Find("Intro") != nullptr; }
  // Boots until the scene "intro" is up.
  void BootToIntro() {
    LoadBoot();
    // A failed ASSERT leaves just this helper, not the test that called it. A test that cannot go
    // on without the intro has to check HasFatalFailure itself; the same holds for Tap.
    ASSERT_TRUE(Until([&] { return IntroLoaded(); })) << "prompts: " << dialog_->Prompts().size();
  }

  // ---- the account overlay ----
  engine::SceneObject* Overlay() { return rt_->Find("Tamblet Account UI"); }
  // Walks up from each button of that name to make sure it hangs under the overlay, so a button of
  // the same name elsewhere in the scene is not taken. The visit stops at the first match.
  engine::ui::Button* FindButton(const std::string& id) {
    engine::SceneObject* host = Overlay();
    if (!host) return nullptr;
    engine::ui::Button* found = nullptr;
    rt_->VisitObjects(false, [&](engine::SceneObject& o) {
      if (o.name() == id && o.GetComponent<engine::ui::Button>()) {
        for (engine::SceneObject* p = &o; p; p = p->parent())
          if (p == host) found = o.GetComponent<engine::ui::Button>();
      }
      return found == nullptr;
    });
    return found;
  }
  // The overlay's texts, joined, to see which notice is up.
  std::string OverlayText() {
    std::string all;
    engine::SceneObject* host = Overlay();
    if (!host) return all;
    rt_->VisitObjects(false, [&](engine::SceneObject& o) {
      if (auto* t = o.GetComponent<engine::ui::Text>()) {
        for (engine::SceneObject* p = &o; p; p = p->parent())
          if (p == host) {
            // Each text ends with a line break, so Shows matches within one text and not across
            // two: "Sign" and "in" in separate objects do not match "Sign in".
            all += t->text() + "\n";
            break;
          }
      }
      return true;
    });
    return all;
  }
  bool Shows(const std::string& text) { return OverlayText().find(text) != std::string::npos; }
  bool WaitFor(const std::string& text) {
    return Until([&] { return Shows(text); });
  }
  // A tap on the middle of the button, through the engine's input and event system.
  void Tap(const std::string& id) {
    engine::ui::Button* button = nullptr;
    ASSERT_TRUE(Until([&] { return (button = FindButton(id)) != nullptr; })) << id << " never shown";
    Frame();
    // The frame just run may have rebuilt the page, so the button is looked up again instead of
    // using the earlier pointer.
    button = FindButton(id);
    ASSERT_NE(button, nullptr);
    engine::Vector3 corners[4];
    button->GetComponent<engine::ui::RectTransform>()->GetWorldCorners(corners);
    // Corners 0 and 2 are diagonal, so their average is the centre: (100, 200) and (300, 260) give
    // (200, 230).
    engine::Vector2 middle{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    engine::Input::MouseMove(middle);
    engine::Input::MouseDown(0);
    // Press and release fall in separate frames, so the event system sees the button held down
    // before it is let go.
    Frame();
    engine::Input::MouseUp(0);
    Frame();
  }
  void PressBack() {
    engine::Input::KeyDown(engine::kBackKey);
    Frame();
    engine::Input::KeyUp(engine::kBackKey);
    Frame();
  }

  // ---- records ----
  std::filesystem::path Record() { return dir_ / "nobackup" / "guest.json"; }
  static bool Exists(const std::filesystem::path& p) { return std::filesystem::exists(p); }
  // A file that cannot be opened reads as empty text, so use Exists to tell a missing record from
  // an empty one.
  static std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // What the game connection writes while a guest plays.
  std::pair<std::string, std::string> PlayAsGuest() {
    // The player is created in the account service itself, so the record written below names one
    // that the service knows. The returned pair lets the test compare it with what the next boot
    // resumes.
    auto player = service_->CreateGamePlayer();
    std::filesystem::create_directories(Record().parent_path());
    CbtAccount::PersistResume(Record(), account_server_->Origin() + "/api/v1/game/request", player.first,
                              player.second);
    return player;
  }

  std::filesystem::path dir_;
  // One clock for the service, the provider bridge, the client and CbtAccount, so that they agree
  // on the time. It starts at the real time and then stands still unless a test moves it.
  std::shared_ptr<vyx::ManualClock> wall_ =
      std::make_shared<vyx::ManualClock>(std::chrono::system_clock::now());
  std::shared_ptr<engine::ManualClock> update_clock_;
  updserver::UpdateServer updates_;
  std::unique_ptr<loopback::AccountService> service_;
  std::unique_ptr<loopback::HttpsServer> account_server_;
  vyx::AccountGameSettings settings_;
  std::unique_ptr<engine::Runtime> rt_;
  std::shared_ptr<ScriptedDialog> dialog_;
  engine::ObjectRef<upd::CbtBootDriver> driver_;
  std::filesystem::path content_root_;
  int content_runs_ = 0;
  int content_failures_ = 0;
  int reveals_ = 0;
  std::atomic<int> choosers_{0};  // counted on the account thread, read by the test
  bool close_chooser_ = false;
  std::string google_subject_ = "google-sub-1";
};

}  // namespace tmb::app::testing
