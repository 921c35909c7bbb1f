#include "app/road/road.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "account/game/account_road.h"
#include "account/game/cbt_account.h"
#include "account/game/cbt_terms.h"
#include "app/road/anim_edit_scene.h"
#include "app/road/boot_join.h"
#include "app/road/house_glue.h"
#include "app/road/hud.h"
#include "app/road/local_peers.h"
#include "app/road/screens.h"
#include "app/road/sound_and_input.h"
#include "app/road/startup_driver.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/intro_title.h"
#include "core/ok_procedure.h"
#include "core/scene_info.h"
#include "data/tables/text_table.h"
#include "engine/application.h"
#include "engine/bundles/media_components.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "features/notifications/notifications_install.h"
#include "features/quests/quest_context.h"
#include "net/datacheck.tmb.h"
#include "net/dataupdate.tmb.h"
#include "net/front/network_service.h"
#include "net/https/session_seams.h"
#include "net/https/wss_connection.h"
#include "net/login.tmb.h"
#include "net/server.tmb.h"
#include "platform/message_box.h"
#include "protocol/front/meta_data_sync.h"
#include "protocol/front/network.h"
#include "protocol/front/reconnect.h"
#include "protocol/front/state_binding.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "ui/startup/intro.h"
#include "ui/startup/loading_controller.h"
#include "ui/startup/scene_transition.h"
#include "ui/startup/startup_road.h"
#include "ui/windows/terms_window.h"
#include "update/android/platform.h"
#include "update/boot/boot_driver.h"
#include "update/boot/boot_stages.h"
#include "update/boot/forest_content.h"
#include "update/config/cbt_config.h"
#include "world/state_house.h"

namespace tmb {
// Declared beside the containers and the tables' binder.
void InstallPlayerStateSeams();
void InstallMetaDataBinderSeam();
}  // namespace tmb

namespace tmb::app {

namespace {

using Clock = std::chrono::steady_clock;

// How long the drill keeps the game server down: long enough for a reconnect attempt to fail.
constexpr double kServerDownSeconds = 1.5;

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

// Notes each step of the road as the game reaches it. Everything here runs on the main thread,
// except the boot stages, which note from the boot's flow thread.
class RoadLog : public TMBSubscriber {
 public:
  RoadLog(Clock::time_point start, std::function<void(const RoadStep&)> onStep)
      : start_(start), onStep_(std::move(onStep)) {}

  void Note(const std::string& name) {
    RoadStep step{name, std::chrono::duration<double>(Clock::now() - start_).count()};
    {
      std::lock_guard lock(mutex_);
      steps_.push_back(step);
    }
    if (onStep_) onStep_(step);
  }
  std::vector<RoadStep> Steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }

  // Router handlers.
  void IntroAnimCompleted() {
    titlePlayed = true;
    Note("intro title played");
  }
  void PatchCompleted() { Note("content patch checked"); }
  void DataFileArrived(const M_NtfUpdateDataEnd* msg) {
    ++filesFetched;
    if (verbose && msg) Note("data file fetched: " + msg->Filename());
  }
  void MetaDataLoaded() {
    Note("data files synced (" + std::to_string(filesFetched) + " fetched), tables loaded");
  }
  void TreeBuilt() {
    ++treesBuilt;
    Note("tree built");
  }
  void CatsPlaced() { Note("cats placed"); }
  void SceneLoadingEnded() {
    loadingEnded = true;
    Note("loading steps ended");
  }
  void TransitionFinished() {
    if (loadingEnded) transitionClosed = true;
    Note("transition closed");
  }
  void ReconnectStarted() {
    ++reconnects;
    Note("reconnecting");
  }
  void ReconnectDone(bool ok) { Note(ok ? "reconnected" : "reconnect failed"); }
  void SessionRestored() { Note("session restored"); }
  void PacketSent(int32_t id) {
    if (onSent) onSent(id);
  }
  void Error(TMBErrorCode code, const std::string& message, bool fatal) {
    Note(std::string(fatal ? "fatal error " : "error ") + std::to_string(static_cast<int>(code)) + ": " +
         message);
    if (fatal) failure = message;
  }
  // Nobody reads a popup in a headless run: the road presses its OK on the next frame, as the player
  // would, and the popup ends the run.
  void NotifyPopup(const std::string& title, const std::string& message,
                   const std::shared_ptr<TMBUIOKProcedure>& ok, bool) {
    Note("popup: " + title + " / " + message);
    popups.push_back(title + " / " + message);
    if (playerReadsPopups) return;
    pendingOK.push_back(ok);
    if (failure.empty()) failure = "popup: " + title + " / " + message;
  }
  // What the loading screen shows; a new list starts again from 0.
  void LoadingStatus(int32_t percent, const std::string& description) {
    lastPercent = percent;
    Note("loading screen " + std::to_string(percent) + "%" + (description.empty() ? "" : " " + description));
  }

  std::function<void(int32_t)> onSent;
  // Only the screen is waited on: the intro's title playing, the loading screen closing.
  bool OnlyTheScreenWaits() const {
    return (introShown && !titlePlayed) || (loadingEnded && !transitionClosed);
  }
  bool introShown = false;
  bool titlePlayed = false;
  bool verbose = false;
  int filesFetched = 0;
  int treesBuilt = 0;
  int reconnects = 0;
  int32_t lastPercent = 0;
  bool loadingEnded = false;
  bool transitionClosed = false;
  bool playerReadsPopups = false;  // from the house on, when the run's options say so
  std::string failure;
  std::vector<std::string> popups;
  std::vector<std::shared_ptr<TMBUIOKProcedure>> pendingOK;

 private:
  Clock::time_point start_;
  std::function<void(const RoadStep&)> onStep_;
  mutable std::mutex mutex_;
  std::vector<RoadStep> steps_;
};

// Calls `f(event, handler)` for every router event the log follows.
template <class F>
void EachFollowed(TMBGlobalEventRouter& r, F&& f) {
  f(r.evt_IntroAnimCompleted, &RoadLog::IntroAnimCompleted);
  f(r.evt_PatchCompleted, &RoadLog::PatchCompleted);
  f(r.evt_NetworkNtfDataEnd, &RoadLog::DataFileArrived);
  f(r.evt_MetaDataLoadingEnded, &RoadLog::MetaDataLoaded);
  f(r.evt_TreeLoadingEnded, &RoadLog::TreeBuilt);
  f(r.evt_CatListLoadingEnded, &RoadLog::CatsPlaced);
  f(r.evt_SceneLoadingEnded, &RoadLog::SceneLoadingEnded);
  f(r.evt_SceneLoadingAnimationFinished, &RoadLog::TransitionFinished);
  f(r.evt_ReconnectStarted, &RoadLog::ReconnectStarted);
  f(r.evt_ReconnectDone, &RoadLog::ReconnectDone);
  f(r.evt_SessionRestored, &RoadLog::SessionRestored);
  f(r.evt_NetworkPacketSent, &RoadLog::PacketSent);
  f(r.evt_Error, &RoadLog::Error);
  f(r.evt_NotifyPopupShow, &RoadLog::NotifyPopup);
  f(r.evt_LoadingStatusChanged, &RoadLog::LoadingStatus);
}

void Follow(TMBGlobalEventRouter& r, RoadLog& log, bool on) {
  EachFollowed(r, [&log, on](auto& event, auto handler) {
    typename std::remove_reference_t<decltype(event)>::Delegator d(&log, handler);
    if (on)
      event.Register(d);
    else
      event.UnRegister(d);
  });
}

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

// The account step of the boot, noting when the player is signed in.
class NotedAccountStep : public upd::BootAccountStep {
 public:
  NotedAccountStep(std::shared_ptr<upd::BootAccountStep> inner, RoadLog* log)
      : inner_(std::move(inner)), log_(log) {}
  engine::Task<bool> StartAsync(upd::IUpdateView& view, engine::CancellationToken token) override {
    log_->Note("account check started");
    return inner_->StartAsync(view, std::move(token));
  }

 private:
  std::shared_ptr<upd::BootAccountStep> inner_;
  RoadLog* log_;
};

upd::BootStages NotedStages(RoadLog* log) {
  upd::BootStages stages = upd::StandardBootStages(std::make_shared<NotedAccountStep>(
      std::make_shared<TermsBootStep>(std::make_shared<CbtAccountBootStep>()), log));
  stages.next_scene = AccountRoad::NextScene(stages.next_scene);
  auto packages = stages.packages;
  stages.packages = [packages, log](const engine::CancellationToken& token) {
    const bool go = packages(token);
    log->Note(go ? "update check: this build may run" : "update check: the build must stop");
    return go;
  };
  auto content = stages.content;
  stages.content = [content, log](const std::filesystem::path& root, const engine::CancellationToken& token) {
    log->Note(CbtAccount::Member() ? "signed in as a member" : "signed in as a guest");
    const bool ok = content(root, token);
    log->Note(ok ? "content pack ready" : "content pack refused");
    return ok;
  };
  return stages;
}

void ConfigureBuild(const RoadOptions& o) {
  upd::CbtSettings s = upd::CbtConfig::Get();
  s.package = o.package;
  s.updates = o.updates;
  s.ca_pem = o.updates_ca;
  s.modulus = o.modulus;
  s.exponent = o.exponent;
  s.pin = o.updates_pin;
  // The account relay is on the game service's origin, the one the guest record's endpoint names;
  // a game server reached over TCP only leaves the account service's own relay.
  s.game = o.account;
  s.game_pin = o.account_pin;
  if (const auto game = UrlParts::Parse(o.game_endpoint)) {
    s.game = "https://" + game->Authority();
    s.game_pin = o.game_pin;
  }
  upd::CbtConfig::Set(s);
  upd::android::SetCurrentPackage({o.package, o.version_code, false});

  // The account road: the shipped account settings with the run's own service and its trust.
  AccountRoad::Install({o.account, o.account_ca, o.accountScreen});
  CbtAccount::SetIntroReveal([] { StartupDriver::RevealIntro(); });

  // The game connection.
  NetworkService::RequestEndpoint() = o.https ? o.game_endpoint : std::string();
  NetworkService::CertificatePin() = o.game_pin;
  NetworkService::SchemaSource() = [] { return std::optional<std::string>(std::string(ZuroveWireSchema())); };
  TMBNetwork::ConfiguredServerAddress() = o.game_host;
}

// Nor the terms: the road agrees as the player would, once the window takes touches.
void AgreeToShownTerms() {
  engine::SceneObject* window = CbtTerms::Window();
  auto* terms = window ? window->GetComponent<TMBUIWindowTerms>() : nullptr;
  if (!terms || !terms->visibility || !terms->visibility->interactable()) return;
  for (auto* consent : {terms->serviceConsent.get(), terms->privacyConsent.get()})
    if (consent) consent->set_is_on(true);
}

// The game server's token: the member ticket while a member plays, else the guest record's.
std::string AccessToken() {
  if (auto ticket = CbtAccount::CurrentTicket(); ticket && !ticket->token.empty()) return ticket->token;
  if (auto guest = CbtAccount::Guest()) return guest->token;
  return {};
}

// The front's ties to the account sign-in: the game server's token, and what an account deletion
// wipes from the device.
void InstallAccountHooks(TMBNetwork& front) {
  front.hooks.accessToken = AccessToken;
  front.hooks.clearAccountCredentials = [] { CbtAccount::ForgetDevice(); };
}

// The game scene's half of the data-file sync: by then the tables are loaded, so a reconnect made
// in the game scene goes straight to the log-in.
class GameSceneSync : public engine::ComponentOf<GameSceneSync> {
 public:
  std::string TypeName() const override { return "GameSceneSync"; }
  GameSceneSync() = default;
  GameSceneSync(const GameSceneSync& o) : ComponentOf(o), dataFolder(o.dataFolder) {}
  std::filesystem::path dataFolder;
  void Awake() override {
    TMBGlobalBinder* b = TMBGlobalBinder::instance();
    if (b && b->Network())
      sync_ = std::make_unique<TMBControllerMetaData>(b->Network(), b->router(), dataFolder);
  }
  void OnDestroy() override { sync_.reset(); }

 private:
  std::unique_ptr<TMBControllerMetaData> sync_;
};

// The game scene's entry object beside the controllers, as the scene holds it: its reference is set
// before it wakes, so the controllers are handed over before any reply can reach them.
void AddEntryPoint(engine::Runtime& rt, engine::SceneObject* controllers) {
  engine::SceneObject* entry = rt.CreateObject("GameEntryPoint");
  entry->SetActive(false);
  auto* point = entry->AddComponent<TMBGameEntryPoint>();
  point->controllers = controllers;
  BindAnalyticsSession(*point);
  entry->SetActive(true);
}

void RegisterScenes(engine::Runtime& rt, RoadLog* log, const std::filesystem::path& dataFolder,
                    bool assetBundles) {
  rt.scenes().RegisterScene("Boot", [log](engine::Runtime& r) {
    engine::SceneObject* gate = r.CreateObject("Boot");
    gate->AddComponent<upd::CbtBootDriver>()->Configure(NotedStages(log));
    return true;
  });
  rt.scenes().RegisterScene(TMBGlobalSceneInfo::name(TMBGlobalSceneInfo::Type::Intro),
                            [dataFolder, assetBundles](engine::Runtime& r) {
                              // The intro's camera is the one the game scene keeps (the cinematic hangs on
                              // it).
                              engine::SceneObject* camera = AddMainCamera(r);
                              engine::SceneObject* title = r.CreateObject("Title");
                              title->AddComponent<TMBIntroTitle>();
                              engine::SceneObject* controller = r.CreateObject("Controller");
                              controller->AddComponent<TMBControllerLoadingScene>();
                              // A connection lost once the house stands is won back here; during
                              // the loading steps the loading controller recovers on its own.
                              controller->AddComponent<TMBControllerReconnect>();
                              AddWindowControllers(controller, false);
                              auto* driver = controller->AddComponent<StartupDriver>();
                              driver->title = title;
                              driver->background = r.CreateObject("Background");
                              driver->backgroundCamera = camera->GetComponent<engine::Camera>();
                              driver->dataFolder = dataFolder;
                              driver->assetBundles = assetBundles;
                              return true;
                            });
  rt.scenes().RegisterScene(TMBGlobalSceneInfo::name(TMBGlobalSceneInfo::Type::Main),
                            [dataFolder](engine::Runtime& r) {
                              engine::SceneObject* controller = BuildGameWorld(r);
                              AddEntryPoint(r, controller);
                              controller->AddComponent<TMBControllerLoadingScene>();
                              // A connection lost once the house stands is won back here; during
                              // the loading steps the loading controller recovers on its own.
                              controller->AddComponent<TMBControllerReconnect>();
                              controller->AddComponent<GameSceneSync>()->dataFolder = dataFolder;
                              AddWindowControllers(controller, true);
                              AddHud(r, controller);
                              AddNetworkWaitIndicator(r, controller);
                              AddFrameRateOverlays(r);
                              return true;
                            });
  RegisterAnimEditScene(rt);
  AccountRoad::RegisterScene(rt);
}

}  // namespace

namespace {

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

}  // namespace

RoadReport RunRoad(const RoadOptions& options, LocalPeers* peers,
                   const std::function<void(const RoadStep&)>& onStep) {
  const Clock::time_point start = Clock::now();
  RoadReport report;
  RoadLog log(start, onStep);
  log.verbose = options.verbose;

  std::filesystem::create_directories(options.data);
  engine::Application::Reset();
  engine::Application::SetScreenSize(1080, 2340);
  engine::Application::SetIdentifier(options.package);
  engine::Application::SetPersistentDataPath(options.data / "files");
  engine::Application::SetTemporaryCachePath(options.data / "cache");
  engine::Settings::InstallGame(std::make_unique<engine::Settings>(options.data / "settings.json"));
  engine::RegisterBuiltInComponents();
  engine::RegisterMediaComponents();
  if (!options.resources.empty()) engine::Resources::SetRoot(options.resources);
  ConfigureBuild(options);
  // The intro's texts come from the table a previous run synced; this run's sync loads it afresh.
  TMBGlobalTextTable::LoadSynced();

  InstallPlayerStateSeams();
  InstallMetaDataBinderSeam();
  InstallNetworkFrontSeams();
  InstallQuestSeams();
  InstallNotifications();
  InstallNetworkStateBinding();
  InstallWorldStateBinding();
  InstallSoundAndAtlasSeams();
  InstallInputSeams();
  InstallHudSeams();
  InstallCameraSeams();
  InstallCatSeams();
  InstallHouseSwitchSeams();

  {
    engine::Runtime rt(engine::RuntimeOptions{std::make_shared<engine::SystemClock>()});
    engine::MainThread::Bind();
    rt.time().set_target_frame_rate(options.fps > 0 ? static_cast<int>(options.fps) : -1);
    RegisterScenes(rt, &log, options.data / "files", options.assetBundles);

    TMBGlobalBinder* binder = TMBGlobalBinder::instance();
    TMBNetwork* front = binder ? binder->Network() : nullptr;
    if (!binder || !front) {
      report.error = "the game's services did not start";
      return report;
    }
    front->SERVER_ADDR = options.game_host;
    front->SERVER_PORTS = {options.game_port};
    InstallAccountHooks(*front);
    InstallWindowServices(*front);
    Follow(*binder->router(), log, true);
    const int loginHandler =
        front->LoginCallback.Add([&log](TMBNetwork*, int32_t result, int64_t aguid, const std::string& user) {
          log.Note(result == 1 ? "logged in as " + user + " (account " + std::to_string(aguid) + ")"
                               : "log-in answered " + std::to_string(result));
        });
    // Names each loading step as it starts; the drill restarts the server at the one asked for. The
    // game scene's controller runs its first step in the frame the scene arrives, so it is watched
    // from the scene-loaded notice on.
    // The drill kills the game server as the step's request is about to go out, so that the request
    // is lost, and brings it back a moment later, while the client is trying to reconnect.
    bool killed = false;
    double backAt = -1;
    auto kill = [&log, &killed, &backAt, peers, start] {
      if (killed || !peers) return;
      killed = true;
      peers->KillGame();
      log.Note("game server killed");
      backAt = std::chrono::duration<double>(Clock::now() - start).count() + kServerDownSeconds;
    };
    // The log-in and the data sync are requests the front sends itself: the server goes down as the
    // request is handed to the connection.
    for (const RequestDrill& d : kRequestDrills) {
      if (options.restart_game_at != d.name) continue;
      log.onSent = [&log, &kill, d](int32_t id) {
        if (id != d.id) return;
        log.Note(std::string("request ") + d.name + " leaving");
        kill();
      };
    }
    auto watchLoading = [&log, &kill, &options] {
      TMBControllerLoading* loading = TMBControllerLoading::instance();
      if (!loading || loading->onAction) return;
      loading->onAction = [&log, &kill, &options](const std::string& action) {
        log.Note("loading step " + action);
        if (action == options.restart_game_at) kill();
      };
    };
    rt.scenes().AddSceneLoadedListener(
        [&log, &watchLoading](const engine::Scene& scene, engine::LoadSceneMode) {
          if (scene.name == "intro") log.introShown = true;
          log.Note("scene \"" + scene.name + "\" loaded");
          watchLoading();
        });

    rt.scenes().LoadScene("Boot");
    log.Note("boot started");

    ContentState lastState = front->contentState;
    int framesAfter = -1;
    const double deadline = options.timeout_seconds;
    while (true) {
      rt.Step();
      if (front->contentState != lastState) {
        lastState = front->contentState;
        if (const char* name = StateName(lastState))
          log.Note(std::string(name) + " (" + front->SERVER_ADDR + ")");
      }
      // Name each loading step as it starts; the drill restarts the server at the one asked for.
      watchLoading();
      if (backAt >= 0 && std::chrono::duration<double>(Clock::now() - start).count() >= backAt) {
        backAt = -1;
        peers->StartGameAgain();
        log.Note("game server started again");
      }
      // A native message box ends the road: its only answer quits, and nobody is there to read it.
      if (platform::MessageBox* box = platform::MessageBox::Existing(); box && box->ShownBox()) {
        const auto shown = *box->ShownBox();
        log.Note("message box: " + shown.title + " / " + shown.message);
        log.failure = "message box: " + shown.title + " / " + shown.message;
        box->Close(platform::MessageBox::RESULT_OK);
      }
      if (!log.pendingOK.empty()) {
        auto pressed = std::move(log.pendingOK);
        log.pendingOK.clear();
        for (const auto& ok : pressed)
          if (ok) ok->Call();
      }
      if (options.agreeToTerms) AgreeToShownTerms();
      if (options.eachFrame) options.eachFrame();
      if (!log.failure.empty()) {
        report.error = log.failure;
        break;
      }
      if (engine::Application::QuitRequested()) {
        report.error = "the game quit";
        break;
      }
      if (framesAfter < 0 && log.loadingEnded && log.transitionClosed && log.treesBuilt > 0) {
        report.houseBuilt = true;
        report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        report.cpuSeconds = ProcessCpuSeconds();
        framesAfter = 0;
        log.playerReadsPopups = options.playerReadsPopups;
        log.Note("house built");
      }
      if (framesAfter >= 0 && options.afterHouse) {
        if (!options.afterHouse(framesAfter++)) break;
      } else if (framesAfter >= 0 && ++framesAfter > options.frames) {
        break;
      }
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      if (elapsed > deadline) {
        auto steps = log.Steps();
        report.error = "timed out after " + std::to_string(static_cast<int>(deadline)) +
                       " s, at: " + (steps.empty() ? std::string("the start") : steps.back().name);
        break;
      }
      // A frame's pace without a frame rate: let the servers' threads answer. While only the screen is
      // waited on, frames at some 240 a second show it as well as thousands would, at a tenth of the CPU.
      if (options.fps <= 0)
        std::this_thread::sleep_for(std::chrono::microseconds(log.OnlyTheScreenWaits() ? 4000 : 500));
    }
    if (!options.restart_game_at.empty() && !killed && report.error.empty())
      report.error = "the restart drill found no step " + options.restart_game_at;
    log.onSent = nullptr;
    report.framesAfterHouse = std::max(0, framesAfter - 1);
    report.reconnects = log.reconnects;
    report.popups = log.popups;
    report.quit = engine::Application::QuitRequested();
    if (report.houseBuilt) report.house = ReadHouse(rt);
    if (TMBControllerLoading* loading = TMBControllerLoading::instance()) loading->onAction = nullptr;
    front->LoginCallback.Remove(loginHandler);
    Follow(*binder->router(), log, false);
    front->Disconnect();
  }
  report.steps = log.Steps();
  report.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (report.houseBuilt) report.fixedSeconds = FixedSeconds(report.steps, report.seconds);

  CbtAccount::SetClientFactory({});
  CbtAccount::SetIntroReveal({});
  upd::ForestContent::Shutdown();
  engine::Settings::InstallGame(nullptr);
  return report;
}

RoadOptions LocalRoadOptions(const LocalPeers& peers) {
  RoadOptions r;
  const PeerAddresses& a = peers.Addresses();
  r.updates = a.updates, r.updates_ca = a.updates_ca, r.updates_pin = a.updates_pin;
  r.modulus = a.modulus, r.exponent = a.exponent;
  r.account = a.account, r.account_ca = a.account_ca, r.account_pin = a.account_pin;
  r.game_host = a.game_host, r.game_port = a.game_tcp_port, r.game_endpoint = a.game_endpoint;
  r.game_pin = a.game_pin;
  r.package = LocalPeers::kPackage;
  r.version_code = LocalPeers::kVersionCode;
  return r;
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
  return out.str();
}

}  // namespace tmb::app
