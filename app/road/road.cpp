#include "app/road/road.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "account/game/cbt_account.h"
#include "account/game/cbt_terms.h"
#include "app/road/bundle_join.h"
#include "app/road/configure.h"
#include "app/road/house_report.h"
#include "app/road/joins.h"
#include "app/road/local_peers.h"
#include "app/road/road_log.h"
#include "app/road/scenes.h"
#include "app/road/startup_driver.h"
#include "core/global_binder.h"
#include "data/tables/text_table.h"
#include "engine/application.h"
#include "engine/bundles/media_components.h"
#include "engine/component_registry.h"
#include "engine/main_thread.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "features/bistro/bistro_install.h"
#include "features/buildings/buildings_install.h"
#include "features/cat_activities/cat_activities_install.h"
#include "features/cat_screens/cat_screens_install.h"
#include "features/cats/cats_install.h"
#include "features/friend_help/friend_help_install.h"
#include "features/friends/friends_install.h"
#include "features/mail/mail_install.h"
#include "features/notifications/notifications_install.h"
#include "features/pigcat/pigcat_install.h"
#include "features/profile/profile_install.h"
#include "features/profile/profile_windows.h"
#include "features/quests/quests_install.h"
#include "features/rewards/rewards_install.h"
#include "features/shops/billing.h"
#include "features/shops/shops_install.h"
#include "net/login.tmb.h"
#include "net/server.tmb.h"
#include "platform/message_box.h"
#include "protocol/front/install.h"
#include "protocol/front/network.h"
#include "protocol/messages_fwd.tmb.h"
#include "ui/debug/debug_install.h"
#include "ui/hud/hud_install.h"
#include "ui/startup/loading_controller.h"
#include "ui/startup/loading_install.h"
#include "ui/startup/patch_controller.h"
#include "ui/startup/startup_road.h"
#include "ui/windows/terms_window.h"
#include "ui/windows/windows_install.h"
#include "update/boot/forest_content.h"
#include "update/boot/forest_dialog.h"
#include "world/house_install.h"

namespace tmb {
// Declared beside the containers and the tables' binder.
void InstallPlayerStateSeams();
void InstallMetaDataBinderSeam();
}  // namespace tmb

namespace tmb::app {

namespace {

// How long the drill keeps the game server down: long enough for a reconnect attempt to fail.
constexpr double kServerDownSeconds = 1.5;
// What the main job buys at the store for an end drill to cut: the 55-gem pack.
constexpr const char* kDrillGemPack = "com.keld.tambletkr.product02";
// The longest wait between loading frames with no frame rate when nothing wakes the loop sooner.
constexpr double kLoadingFrameSeconds = 0.002;
// The same on a stepped clock: only a short yield, so that a reply or a task the frames poll for is seen
// soon without the loop spinning the core it shares with the servers.
constexpr double kSteppedFrameSeconds = 0.0002;

// The drill steps that are requests of the start-up rather than loading steps, with their messages.
struct RequestDrill {
  const char* name;
  int32_t id;
};
constexpr RequestDrill kRequestDrills[] = {
    {"ReqLogin", msgid::M_ReqLogin},
    {"ReqCheckData", msgid::M_ReqCheckData},
    {"ReqGetData", msgid::M_ReqGetData},
};

const char* StateName(ContentState s) {
  switch (s) {
    case ContentState::STATE_CONNECTED_IP:
    case ContentState::STATE_CONNECTED_DNS:
      return "connected";
    case ContentState::STATE_CONNECTED_REDIRECT:
      return "connected to the redirected server";
    case ContentState::STATE_LOGGED_IN:
      return "logged in";
    case ContentState::STATE_FAILED_CONNECT:
      return "connection failed";
    case ContentState::STATE_TRYING_RECONNECT:
      return "trying to reconnect";
    case ContentState::STATE_CONNECTED_RECONNECT:
      return "connected again";
    default:
      return nullptr;
  }
}

double ProcessCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The spans of the road that wait on the screen rather than on work: the intro's title, the intro
// closing for the game scene, and the loading screen's closing transition (each from the step that
// starts it to the one that ends it, the first time, before `by`).
double FixedSeconds(const std::vector<RoadStep>& steps, double by) {
  auto at = [&](std::string_view name) {
    for (const RoadStep& s : steps)
      if (s.name == name) return s.at;
    return -1.0;
  };
  double fixed = 0;
  for (auto [from, to] :
       {std::pair<std::string_view, std::string_view>{"scene \"intro\" loaded", "intro title played"},
        {"logged in", "scene \"main\" loaded"},
        {"loading steps ended", "transition closed"}}) {
    double a = -1, b = at(to);
    if (from == "logged in") {
      for (const RoadStep& s : steps)
        if (s.name.rfind("logged in", 0) == 0) {
          a = s.at;
          break;
        }
    } else {
      a = at(from);
    }
    if (a >= 0 && b >= a && b <= by) fixed += b - a;
  }
  return fixed;
}

// The process-wide set-up of a run: the device's folders and screen, the game's settings, the
// engine's components and resources, the build's settings, and the texts the intro shows.
void SetUpProcess(const RoadOptions& options) {
  std::filesystem::create_directories(options.data);
  engine::Application::Reset();
  engine::Application::SetScreenSize(1080, 2340);
  engine::Application::SetIdentifier(options.package);
  engine::Application::SetPersistentDataPath(options.data / "files");
  engine::Application::SetTemporaryCachePath(options.data / "cache");
  engine::Settings::InstallGame(std::make_unique<engine::Settings>(options.data / "settings.json"));
  if (!options.resources.empty()) engine::Resources::SetRoot(options.resources);
  ConfigureBuild(options);
  // The intro's texts come from the table a previous run synced (this run's sync loads it afresh),
  // on a first start from the ones packed with the application.
  if (!TMBGlobalTextTable::LoadSynced()) TMBGlobalTextTable::LoadPackaged();
}

}  // namespace

const std::vector<FeatureInstall>& FeatureInstalls() {
  static const std::vector<FeatureInstall> installs = {
      {"friends", InstallFriends},
      {"rewards", InstallRewards},
      {"profile", InstallProfile},
      {"cat_activities", InstallCatActivities},
      {"bistro", InstallBistro},
      {"buildings", InstallBuildings},
      {"quests", InstallQuests},
      {"notifications", InstallNotifications},
      {"cats", InstallCats},
      {"pigcat", InstallPigCat},
      {"cat_screens", InstallCatScreens},
      {"mail", InstallMail},
      {"shops", InstallShops},
      {"friend_help", InstallFriendHelp},
  };
  return installs;
}

// They run from the bottom layer up, the features in their order of cmake/layers.txt: an install
// answers the seams of the layers below its own. A scene part that must run before or after another
// of its stage says so where it is added (core/scene_parts.h); the order here settles only the rest.
void InstallClient(const RoadOptions& options) {
  engine::RegisterBuiltInComponents();
  engine::RegisterMediaComponents();
  InstallPlayerStateSeams();
  InstallMetaDataBinderSeam();
  InstallNetworkFront();
  InstallHouse();
  InstallWindows();
  InstallLoading();
  InstallHud();
  InstallDebugOverlays();
  for (const FeatureInstall& feature : FeatureInstalls()) feature.install();
  InstallAccount();
  InstallContentPacks();
  InstallBundleRoad(options);
  InstallRoadParts(options.data / "files");
}

namespace {

// Nobody reads the terms in a headless run either: the road agrees as the player would, once the
// window takes touches.
void AgreeToShownTerms() {
  engine::SceneObject* window = CbtTerms::Window();
  auto* terms = window ? window->GetComponent<TMBUIWindowTerms>() : nullptr;
  if (!terms || !terms->visibility || !terms->visibility->interactable()) return;
  for (auto* consent : {terms->serviceConsent.get(), terms->privacyConsent.get()})
    if (consent) consent->set_is_on(true);
}

// The first-time profile, answered with `nickname`: a gender and the name, then, once the window takes
// them, the start. True when the start was pressed.
bool ChooseFirstProfile(const std::string& nickname) {
  engine::Runtime* rt = engine::Runtime::Current();
  auto* w = rt ? rt->FindObjectOfType<TMBUIWindowUserProfileEdit>() : nullptr;
  if (!w || !w->isInitialProfileEdit || w->Closing() || !w->object().active_in_hierarchy()) return false;
  engine::ui::InputField* name = w->NicknameInput();
  engine::ui::Toggle* gender = w->GenderToggle(2);
  engine::ui::Button* start = w->ConfirmControl();
  if (!name || !gender || !start) return false;
  if (!gender->is_on()) gender->set_is_on(true);
  if (name->text() != nickname) name->set_text(nickname);
  if (!start->interactable()) return false;
  start->Press();
  return true;
}

// The content packs' native dialog has nobody to read it in a headless run: the road keeps the
// dialogs the packs open (a pack opens its own on a worker thread) and takes a pack's download offer
// as the player would, so that the pack downloads from the content server as on a phone.
class RoadContentDialogs {
 public:
  static void Install() {
    upd::ForestDialog::SetFactory([] {
      auto dialog = std::make_shared<upd::HeadlessForestDialog>();
      std::lock_guard lock(mutex());
      auto& all = dialogs();
      std::erase_if(all, [](const auto& d) { return d.expired(); });
      all.push_back(dialog);
      return dialog;
    });
  }
  // The title of each offer taken now.
  static std::vector<std::string> AcceptOffers() {
    std::vector<std::shared_ptr<upd::HeadlessForestDialog>> live;
    {
      std::lock_guard lock(mutex());
      for (const auto& d : dialogs())
        if (auto held = d.lock()) live.push_back(std::move(held));
    }
    std::vector<std::string> taken;
    for (const auto& d : live) {
      const upd::ForestDialogContent shown = d->Content();
      if (!d->Visible() || shown.id != kOfferScreen || shown.primary.empty()) continue;
      d->Press(1);
      taken.push_back(shown.title);
    }
    return taken;
  }
  // The update screen on display whose one button quits (a failure no retry mends), if any.
  static std::optional<upd::ForestDialogContent> QuitOnly() {
    std::lock_guard lock(mutex());
    for (const auto& d : dialogs()) {
      const auto held = d.lock();
      if (!held || !held->Visible()) continue;
      upd::ForestDialogContent shown = held->Content();
      if (shown.primary == kQuitButton && shown.secondary.empty()) return shown;
    }
    return std::nullopt;
  }
  static void Clear() {
    upd::ForestDialog::SetFactory({});
    std::lock_guard lock(mutex());
    dialogs().clear();
  }

 private:
  static constexpr const char* kOfferScreen = "P03";
  static constexpr const char* kQuitButton = "종료";  // the update screens' Exit
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::weak_ptr<upd::HeadlessForestDialog>>& dialogs() {
    static std::vector<std::weak_ptr<upd::HeadlessForestDialog>> all;
    return all;
  }
};

// The process-wide state a run leaves behind that the next one must not find.
void TearDownProcess() {
  RoadContentDialogs::Clear();
  CbtAccount::SetClientFactory({});
  CbtAccount::SetIntroReveal({});
  upd::ForestContent::Shutdown();
  // The player's stored settings reach the disk as the app closes, as the phone's engine writes them;
  // without this whatever was set since the last explicit save (seen marks among them) would be lost.
  if (engine::Settings::HasGame()) engine::Settings::Game().Save();
  engine::Settings::InstallGame(nullptr);
}

// The frame loop of a run: it steps the engine and, after each frame, notes what changed, runs the
// restart drill, presses what nobody is there to press, and decides the end of the run.
class RoadLoop {
 public:
  RoadLoop(const RoadOptions& options, LocalPeers* peers, RoadLog& log, engine::Runtime& rt,
           TMBNetwork& front)
      : options_(options), peers_(peers), log_(log), rt_(rt), front_(front), lastState_(front.contentState) {}
  ~RoadLoop() { Disarm(); }

  // Notes the log-in's answer and each loading step as it starts, and sets the drill.
  void Arm();
  // Runs frames until the run ends; the report takes its end.
  void Run(RoadReport& report);
  void Disarm();

  bool DrillFired() const { return killed_; }
  int FramesAfterHouse() const { return std::max(0, framesAfter_ - 1); }

 private:
  void Kill();
  [[noreturn]] void EndGame(const std::string& at);
  void BuyForTheEndDrill();
  void WatchPatchPanel();
  // A request is with the server and its reply not in yet; the log-in the title holds back is not sent.
  bool AwaitsServer();
  void AfterFrame();
  bool Ended(RoadReport& report);
  // The house's frames are over: true when the run ends now, false when `beforeEnd` takes the frames
  // that remain.
  bool Closes();

  const RoadOptions& options_;
  LocalPeers* peers_;
  RoadLog& log_;
  engine::Runtime& rt_;
  TMBNetwork& front_;
  ContentState lastState_;
  int loginHandler_ = -1;
  // The drill: the game server killed once, and when it comes back.
  bool killed_ = false;
  bool endAtReply_ = false;
  bool termsShown_ = false;
  bool firstProfileAnswered_ = false;
  // The end drill's purchase of the main job: bought once, under way until the store has it back.
  bool drillBought_ = false, drillPurchasing_ = false;
  double backAt_ = -1;
  int framesAfter_ = -1;    // frames of the built house; -1 until it is built
  int closingFrames_ = -1;  // frames of the run's close (`beforeEnd`); -1 until it closes
};

void RoadLoop::Arm() {
  loginHandler_ =
      front_.LoginCallback.Add([this](TMBNetwork*, int32_t result, int64_t aguid, const std::string& user) {
        log_.Note(result == 1 ? "logged in as " + user + " (account " + std::to_string(aguid) + ")"
                              : "log-in answered " + std::to_string(result));
      });
  // The log-in and the data sync are requests the front sends itself: the server goes down as the
  // request is handed to the connection.
  for (const RequestDrill& d : kRequestDrills) {
    if (options_.restartGameAt != d.name) continue;
    log_.onSent = [this, d](int32_t id) {
      if (id != d.id) return;
      log_.Note(std::string("request ") + d.name + " leaving");
      Kill();
    };
  }
  if (!options_.endGameAt.empty()) {
    log_.onPurchaseStep = [this](const std::string& step) {
      if (step == TMBBillingSteps().back()) drillPurchasing_ = false;
      if (step != options_.endGameAt) return;
      // A receipt's cut that means anything comes once the server has it and before the game reads
      // its answer.
      if (step == "Receipt")
        endAtReply_ = true;
      else
        EndGame(step);
    };
    log_.onArriving = [this](int32_t id) {
      if (endAtReply_ && (id == msgid::M_RpyBuyGem || id == msgid::M_RpySendGift))
        EndGame("the receipt's reply");
    };
  }
  // The drill restarts the server at the loading step asked for.
  log_.onLoadingStep = [this](const std::string& action) {
    if (action == options_.restartGameAt) Kill();
  };
  rt_.scenes().AddSceneLoadedListener([this](const engine::Scene& scene, engine::LoadSceneMode) {
    if (scene.name == "intro") log_.introShown = true;
    log_.Note("scene \"" + scene.name + "\" loaded");
  });
}

void RoadLoop::Disarm() {
  log_.onSent = nullptr;
  log_.onPurchaseStep = nullptr;
  log_.onArriving = nullptr;
  log_.onLoadingStep = nullptr;
  if (loginHandler_ >= 0) front_.LoginCallback.Remove(loginHandler_);
  loginHandler_ = -1;
}

// The drill kills the game server as the step's request is about to go out, so that the request is
// lost, and brings it back a moment later, while the client is trying to reconnect.
void RoadLoop::Kill() {
  if (killed_ || !peers_) return;
  killed_ = true;
  peers_->KillGame();
  log_.Note("game server killed");
  backAt_ = log_.Seconds() + kServerDownSeconds;
}

// The end drill: the game goes as a killed one goes, in the middle of what it was doing.
void RoadLoop::EndGame(const std::string& at) {
  log_.Note("game ended after " + at);
  std::fflush(nullptr);
  std::_Exit(kEndDrillExitStatus);
}

// The main job makes no purchase of its own: with an end drill named, it buys a gem pack at the store
// once the house stands, so that the drill has a purchase to cut (tests buy what they mean to cut).
void RoadLoop::BuyForTheEndDrill() {
  if (options_.endGameAt.empty() || options_.afterHouse || drillBought_ || framesAfter_ < 1) return;
  TMBBilling* billing = TMBBilling::instance();
  if (!billing || !billing->IsAvailable()) return;
  drillBought_ = drillPurchasing_ = true;
  log_.Note(std::string("the end drill buys ") + kDrillGemPack + " at the store");
  billing->Purchase(kDrillGemPack);
}

// Notes what the patch controller gives its panel to show, each time it changes: the last of it may
// go up and be hidden again within one frame.
void RoadLoop::WatchPatchPanel() {
  StartupDriver* driver = StartupDriver::Current();
  TMBStartupRoad* road = driver ? driver->road() : nullptr;
  if (!road) return;
  const TMBPatchPanel& panel = road->patch().panel();
  if (panel.percent.empty()) return;
  const std::string shown = panel.percent + " " + panel.description;
  if (shown == log_.patchPanel) return;
  log_.patchPanel = shown;
  log_.Note("patch panel: " + shown);
}

bool RoadLoop::AwaitsServer() {
  StartupDriver* driver = StartupDriver::Current();
  TMBStartupRoad* road = driver ? driver->road() : nullptr;
  if (road && road->patch().WaitingForTitle()) return false;
  return log_.AwaitsReply(log_.frame - 1);
}

void RoadLoop::AfterFrame() {
  if (front_.contentState != lastState_) {
    lastState_ = front_.contentState;
    if (const char* name = StateName(lastState_))
      log_.Note(std::string(name) + " (" + front_.SERVER_ADDR + ")");
  }
  WatchPatchPanel();
  BuyForTheEndDrill();
  if (backAt_ >= 0 && log_.Seconds() >= backAt_) {
    backAt_ = -1;
    peers_->StartGameAgain();
    log_.Note("game server started again");
  }
  // A native message box ends the road: its only answer quits, and nobody is there to read it.
  if (platform::MessageBox* box = platform::MessageBox::Existing(); box && box->ShownBox()) {
    const auto shown = *box->ShownBox();
    log_.Note("message box: " + shown.title + " / " + shown.message);
    log_.failure = "message box: " + shown.title + " / " + shown.message;
    box->Close(platform::MessageBox::RESULT_OK);
  }
  auto pressed = std::move(log_.pendingOK);
  log_.pendingOK.clear();
  for (const auto& ok : pressed)
    if (ok) ok->Call();
  // So does an update screen whose only answer quits: the step it ends cannot go on.
  if (const auto shown = RoadContentDialogs::QuitOnly(); shown && log_.failure.empty()) {
    log_.Note("update screen: " + shown->title + " / " + shown->message);
    log_.failure = "update screen: " + shown->title + " / " + shown->message;
  }
  if (options_.agreeToTerms) AgreeToShownTerms();
  if (options_.acceptContentOffers)
    for (const std::string& offer : RoadContentDialogs::AcceptOffers())
      log_.Note("content offer taken: " + offer);
  if (const bool terms = CbtTerms::Window() != nullptr; terms != termsShown_) {
    termsShown_ = terms;
    log_.Note(terms ? "terms window shown" : "terms window closed");
  }
  // A new player's first profile waits for a nickname: a run with nobody to choose one ends there.
  if (log_.firstProfileAsked && !options_.newPlayerNickname.empty() && !firstProfileAnswered_ &&
      ChooseFirstProfile(options_.newPlayerNickname)) {
    firstProfileAnswered_ = true;
    log_.Note("first-time profile answered: " + options_.newPlayerNickname);
  }
  if (log_.firstProfileAsked && options_.newPlayerNickname.empty() && !options_.eachFrame &&
      log_.failure.empty())
    log_.failure = "a new player's first profile waits for a nickname";
  if (options_.eachFrame && !options_.eachFrame() && log_.failure.empty())
    log_.failure = "the test ended the run";
}

bool RoadLoop::Closes() {
  if (!options_.beforeEnd) return true;
  // Told at once, in the frame the house's last one ran: with nothing to wait for, no frame more runs.
  closingFrames_ = 0;
  return !options_.beforeEnd(closingFrames_++);
}

// True once the run is over: a failure, the game quitting, the frames of the house run, or the time up.
bool RoadLoop::Ended(RoadReport& report) {
  if (!log_.failure.empty()) {
    report.error = log_.failure;
    return true;
  }
  if (engine::Application::QuitRequested()) {
    report.error = "the game quit";
    return true;
  }
  if (framesAfter_ < 0 && log_.loadingEnded && log_.transitionClosed && log_.treesBuilt > 0) {
    report.houseBuilt = true;
    report.seconds = log_.Seconds();
    report.cpuSeconds = ProcessCpuSeconds();
    framesAfter_ = 0;
    log_.playerReadsPopups = options_.playerReadsPopups || options_.playerReadsEarlyPopups;
    log_.Note("house built");
  }
  if (closingFrames_ >= 0) {
    if (!options_.beforeEnd(closingFrames_++)) return true;
  } else if (framesAfter_ >= 0 && options_.afterHouse) {
    if (!options_.afterHouse(framesAfter_++)) return Closes();
  } else if (framesAfter_ >= 0 && ++framesAfter_ > options_.frames && !drillPurchasing_) {
    // The frames of the house wait for the end drill's purchase while it is under way.
    return Closes();
  }
  if (log_.Seconds() > options_.timeoutSeconds) {
    auto steps = log_.Steps();
    report.error = "timed out after " + std::to_string(static_cast<int>(options_.timeoutSeconds)) +
                   " s, at: " + (steps.empty() ? std::string("the start") : steps.back().name);
    return true;
  }
  return false;
}

void RoadLoop::Run(RoadReport& report) {
  engine::ManualClock* stepped = rt_.manual_clock();
  while (true) {
    // An answer takes the game a frame, however long the machine takes to bring it: from the frame after
    // a request leaves, the game's clock stands still until the answer is in, while the frames go on
    // polling for it.
    log_.frame = rt_.time().frame_count() + 1;
    if (stepped && !AwaitsServer()) stepped->Advance(options_.frameSeconds);
    rt_.Step();
    AfterFrame();
    if (Ended(report)) break;
    // A frame's pace without a frame rate: the next frame comes when a reply, a task or posted work
    // arrives, or a timer is due, and at the latest after a short step for what frames poll on their
    // own. While only the screen is waited on, frames at some 240 a second show it as well as more would.
    // On a stepped clock the game's time does not pass between frames, so the next one comes at once
    // unless the run waits for the server.
    if (options_.fps <= 0)
      engine::MainThread::WaitForWork(stepped ? (AwaitsServer() ? kLoadingFrameSeconds : kSteppedFrameSeconds)
                                      : log_.OnlyTheScreenWaits() ? 0.004
                                                                  : kLoadingFrameSeconds);
  }
  if (!options_.restartGameAt.empty() && !killed_ && report.error.empty())
    report.error = "the restart drill found no step " + options_.restartGameAt;
  if (!options_.endGameAt.empty() && report.error.empty())
    report.error = "the end drill found no step " + options_.endGameAt;
}

// Boots the game in a runtime of its own and runs it to the end; the report takes what the run saw.
void RunGame(const RoadOptions& options, LocalPeers* peers, RoadLog& log, RoadReport& report) {
  engine::RuntimeOptions runtime;
  runtime.clock = options.clock ? options.clock : std::make_shared<engine::SystemClock>();
  runtime.deadline_clock = std::make_shared<engine::SystemClock>();
  engine::Runtime rt(runtime);
  engine::MainThread::Bind();
  rt.time().set_target_frame_rate(options.fps > 0 ? static_cast<int>(options.fps) : -1);
  RegisterScenes(rt, &log);
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  TMBNetwork* front = binder ? binder->Network() : nullptr;
  if (!binder || !front) {
    report.error = "the game's services did not start";
    return;
  }
  front->SERVER_ADDR = options.gameHost;
  front->SERVER_PORTS = {options.gamePort};
  log.Follow(*binder->router());
  RoadLoop loop(options, peers, log, rt, *front);
  loop.Arm();
  rt.scenes().LoadScene("Boot");
  log.Note("boot started");
  loop.Run(report);
  loop.Disarm();
  report.framesAfterHouse = loop.FramesAfterHouse();
  report.reconnects = log.reconnects;
  report.popups = log.popups;
  report.quit = engine::Application::QuitRequested();
  if (report.houseBuilt) report.house = ReadHouse(rt);
  log.Unfollow();
  front->Disconnect();
}

}  // namespace

RoadReport RunRoad(const RoadOptions& given, LocalPeers* peers,
                   const std::function<void(const RoadStep&)>& onStep) {
  // The device's folders are whole paths, as a phone's are: the content cache takes no other, and a
  // folder named from the working folder would be read against wherever the process stands.
  RoadOptions options = given;
  if (!options.data.empty()) options.data = std::filesystem::absolute(options.data).lexically_normal();
  RoadReport report;
  RoadLog log(Clock::now(), onStep);
  log.verbose = options.verbose;
  log.playerReadsPopups = options.playerReadsEarlyPopups;
  SetUpProcess(options);
  InstallClient(options);
  RoadContentDialogs::Install();
  RunGame(options, peers, log, report);
  report.steps = log.Steps();
  report.wallSeconds = log.Seconds();
  if (report.houseBuilt) report.fixedSeconds = FixedSeconds(report.steps, report.seconds);
  TearDownProcess();
  return report;
}

RoadOptions LocalRoadOptions(const LocalPeers& peers) {
  RoadOptions r;
  const PeerAddresses& a = peers.Addresses();
  r.updates = a.updates, r.updatesCa = a.updatesCa, r.updatesPin = a.updatesPin;
  r.modulus = a.modulus, r.exponent = a.exponent;
  r.account = a.account, r.accountCa = a.accountCa, r.accountPin = a.accountPin;
  r.gameHost = a.gameHost, r.gamePort = a.gameTcpPort, r.gameEndpoint = a.gameEndpoint;
  r.gamePin = a.gamePin;
  r.package = LocalPeers::kPackage;
  r.versionCode = LocalPeers::kVersionCode;
  if (!peers.Content().empty()) r.packaged = peers.Content() / "packaged";
  return r;
}

const std::vector<std::string>& EndDrillSteps() {
  return TMBBillingSteps();
}

const std::vector<std::string>& DrillSteps() {
  // The loading steps are those the loading controller runs for the player's own house.
  static const std::vector<std::string> steps = [] {
    std::vector<std::string> s;
    for (const RequestDrill& d : kRequestDrills) s.push_back(d.name);
    for (const char* step : {"ReqGetTreeList", "ReqGetFurnitureList", "ReqGetItemList", "ReqGetRoomList",
                             "ReqGetCatList", "ReqGetQuestList", "ReqGetHelplist", "ReqFriendList",
                             "ReqGetVisitorBookList", "ReqGetGiftList", "ReqGetFruitlist", "ReqEchoMsg"})
      s.push_back(step);
    return s;
  }();
  return steps;
}

std::string HouseLine(const RoadReport& r) {
  const HouseReport& h = r.house;
  std::ostringstream out;
  out << "house built: " << h.rooms << " rooms, " << h.furniture << " furniture (" << h.stored << " stored), "
      << h.cats << " cats";
  if (!h.catNames.empty()) {
    out << " (";
    for (size_t i = 0; i < h.catNames.size(); ++i) out << (i ? ", " : "") << h.catNames[i];
    out << ")";
  }
  out << ", " << h.items << " items, " << h.friends << " friends, " << h.mails << " unread mails; money "
      << h.money << ", cash " << h.cash << ", bells " << h.bells << "; level " << h.level;
  char times[96];
  std::snprintf(times, sizeof times, "; %.2f s to the house, %.2f s of it the title and the transitions",
                r.seconds, r.fixedSeconds);
  out << times;
  if (!h.tutorial.empty()) out << "; tutorial " << h.tutorial;
  return out.str();
}

}  // namespace tmb::app
