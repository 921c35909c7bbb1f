// The options window of the running client, opened from the bottom menu as the player opens it: its
// music switch acts on the sound controller and is kept on the device for the next start; its
// event-notice switch tells the server; logging out through the account screen it opens asks first,
// then ends the game, and the next start on the device plays the same guest.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/options.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/user_info.h"
#include "engine/base/pattern.h"
#include "engine/input.h"
#include "engine/media/audio.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "enums/common.tmb.h"
#include "protocol/profile.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_windows.h"
#include "tests/app/support/tamblet_run.h"
#include "ui/hud/global_menu.h"
#include "ui/hud/navigation.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/option_window.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::app::testing {
namespace {

// A press of a HUD source's hit area, as the interface's pointer delivers a tap.
bool TapHud(engine::SceneObject* source) {
  auto* nav = source ? source->GetComponentInParent<TMBKilnUINavigation>() : nullptr;
  auto* control = nav ? nav->FindControl(source) : nullptr;
  if (!control || !control->button) return false;
  control->button->Press();
  return true;
}

// A touch on the middle of a control of a screen-space canvas, through the engine's input: the finger
// goes down in one frame and up in the next.
struct Finger {
  bool down = false;
  bool Tap(engine::SceneObject* target) {
    if (!down) {
      auto* rect = target ? target->GetComponent<engine::ui::RectTransform>() : nullptr;
      if (!rect) return false;
      engine::Vector3 c[4];
      rect->GetWorldCorners(c);
      engine::Input::TouchBegin(7, {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2});
      down = true;
      return false;
    }
    engine::Input::TouchEnd(7);
    down = false;
    return true;
  }
};

// The options window opened from the bottom menu shows the player's id and offers the account
// screen; its music switch, touched off, on and off, writes the option at once and the music follows;
// the choice is on the device for the next start.
TEST_F(RunningClient, TheMusicSwitchActsAtOnceAndTheNextStartKeepsIt) {
  enum Step { unfold, openOptions, options, quitting };
  Step step = unfold;
  Finger finger;
  std::string shownId, playerId, manageLabel;
  bool musicOff = true, musicOn = false, musicOffAgain = true, stored = false;
  int musicTaps = 0;
  StepBudget budget(90 * kFramesASecond);
  int unblockedAt = -1;
  const RoadReport report = Run([&](int frame) {
    if (budget.Expired(frame)) return false;
    TMBUIBinder* ui = TMBUIBinder::instance();
    TMBControllerSound* sound = TMBControllerSound::instance();
    switch (step) {
      case unfold:
        if (TMBKilnUI::BlocksZuroveInput() || frame < 3) return true;
        if (unblockedAt < 0) unblockedAt = frame;
        if (frame == unblockedAt) return true;
        if (!TapHud(ui->myBottomExpandButton.get())) return false;
        step = openOptions;
        return true;
      case openOptions: {
        auto* menu = engine::Runtime::Current()->FindObjectOfType<TMBUIGlobalMenu>();
        if (!menu || !menu->expanded() || menu->animating()) return true;
        if (!TapHud(TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Option)->object_ptr()))
          return false;
        step = options;
        return true;
      }
      case options: {
        auto* w = ActiveModal<TMBUIWindowOption>();
        if (!w) return true;
        if (shownId.empty()) {
          shownId = w->userId->text();
          playerId = TMBGlobalBinder::instance()->UserInfo()->MyInfo.KakaoId();
        }
        // Off, on again, and off: each touch of the music switch writes the option at once, and the
        // music follows it (a track starts once its clip has loaded; the deadline bounds the wait).
        TMBGlobalOptions* options = TMBGlobalBinder::instance()->Options();
        const bool want = musicTaps % 2 == 0;  // the value the last touch asked for
        const bool playing = sound && sound->currentBgm().source && sound->currentBgm().source->is_playing();
        if (musicTaps > 0 && (options->IsOn(TMBGlobalOptions::Types::UseBGM) != want || playing != want))
          return true;
        if (musicTaps == 1) musicOff = playing;
        if (musicTaps == 2) musicOn = playing;
        if (musicTaps == 3) {
          musicOffAgain = playing;
          stored = engine::Settings::Game().GetString(
                       TMBGlobalOptions::GetKeyString(TMBGlobalOptions::Types::UseBGM)) == "false";
        } else {
          engine::SceneObject* music =
              w->CanvasRect()->object().FindChild("ModalMessageFrame/Dialog/OptionContent/UseBGM");
          if (!music) return false;
          if (finger.Tap(music)) ++musicTaps;
          return true;
        }
        manageLabel = w->logoutButton->object().FindChild("Label")->GetComponent<engine::ui::Text>()->text();
        step = quitting;
        return true;
      }
      case quitting:
        return false;
    }
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_FALSE(shownId.empty());
  EXPECT_EQ(shownId, playerId);
  EXPECT_EQ(musicTaps, 3);
  EXPECT_FALSE(musicOff);
  EXPECT_TRUE(musicOn) << "switched on, the music plays";
  EXPECT_FALSE(musicOffAgain) << "switched off, it stops";
  EXPECT_TRUE(stored);
  EXPECT_EQ(manageLabel, TMBUIWindowOption::ManageLabel);
  ASSERT_EQ(step, quitting) << "stopped at step " << step;

  // The choice is on the device: the next start's options read it back.
  engine::Settings::InstallGame(std::make_unique<engine::Settings>(dir_ / "settings.json"));
  EXPECT_FALSE(TMBGlobalOptions(nullptr).IsOn(TMBGlobalOptions::Types::UseBGM));
  engine::Settings::InstallGame(nullptr);
}

// The options window opened from the bottom menu by taps, as in the run above; the steps after it are
// the test's own.
struct OptionsOpener {
  int unblockedAt = -1;
  bool unfolded = false;
  // True once the options window shows.
  bool Open(int frame) {
    if (ActiveModal<TMBUIWindowOption>()) return true;
    if (!unfolded) {
      if (TMBKilnUI::BlocksZuroveInput() || frame < 3) return false;
      if (unblockedAt < 0) unblockedAt = frame;
      if (frame == unblockedAt) return false;
      unfolded = TapHud(TMBUIBinder::instance()->myBottomExpandButton.get());
      return false;
    }
    auto* menu = engine::Runtime::Current()->FindObjectOfType<TMBUIGlobalMenu>();
    if (menu && menu->expanded() && !menu->animating())
      TapHud(TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Option)->object_ptr());
    return false;
  }
};

engine::ui::Button* AccountScreenButton(const std::string& name) {
  engine::SceneObject* screen = engine::Runtime::Current()->Find("Tamblet Account UI");
  if (!screen || !screen->active_in_hierarchy()) return nullptr;
  for (engine::ui::Button* b : screen->GetComponentsInChildren<engine::ui::Button>())
    if (b->object().name() == name && b->interactable()) return b;
  return nullptr;
}

// The guest logs out from the options window: its account button opens the account screen, whose
// log-out asks the options window's question; confirmed, the game says it will close, and that
// notice's OK ends the game. The device keeps its guest: the next start of the game on it, against the
// same servers, plays the guest that logged out.
TEST_F(RunningClient, LoggingOutFromTheOptionsAsksThenEndsTheGameAndTheNextStartIsTheSameGuest) {
  enum Step { openOptions, account, accountScreen, question, notice };
  Step step = openOptions;
  OptionsOpener opener;
  Finger finger;
  std::string questionText;
  StepBudget budget(90 * kFramesASecond);
  const RoadReport report = Run([&](int frame) {
    if (budget.Expired(frame)) return false;
    switch (step) {
      case openOptions:
        if (opener.Open(frame)) step = account;
        return true;
      case account: {
        auto* w = ActiveModal<TMBUIWindowOption>();
        if (!w) return false;
        if (finger.Tap(&w->logoutButton->object())) step = accountScreen;
        return true;
      }
      case accountScreen:
        if (engine::ui::Button* logout = AccountScreenButton("Logout")) {
          logout->Press();
          step = question;
        }
        return true;
      case question: {
        auto* w = ActiveModal<TMBUIWindowOKCancel>();
        if (!w || !w->ConfirmControl() || !w->ConfirmControl()->interactable()) return true;
        questionText = w->Body() ? w->Body()->text() : "";
        if (finger.Tap(&w->ConfirmControl()->object())) step = notice;
        return true;
      }
      case notice:
        return true;  // the game's notice comes next; the road presses its OK, which quits
    }
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_EQ(step, notice) << "stopped at step " << step << "; " << report.error;
  EXPECT_NE(questionText.find(TMBLocalization::Get("@AskReallyWantToLogout")), std::string::npos)
      << questionText;
  ASSERT_FALSE(report.popups.empty());
  EXPECT_EQ(report.popups.back(),
            TMBLocalization::Get("@GlobalPopupTitle") + " / " + TMBLocalization::Get("@LogoutDoneMessage"));
  EXPECT_TRUE(report.quit) << "the notice's OK quits the game";

  std::string guest;
  static const base::Pattern loggedIn(R"(^logged in as (\S+) \(account)");
  for (const RoadStep& s : report.steps)
    if (std::vector<std::string> m; guest.empty() && loggedIn.Finds(s.name, &m)) guest = m[1];
  ASSERT_FALSE(guest.empty()) << Steps(report);
  const RunOutput next = Tamblet(ServersArgs(peers_->Addresses(), dir_ / "certificates") +
                                 " --frames 3 --data " + dir_.string());
  ASSERT_EQ(next.status, 0) << next.All();
  EXPECT_TRUE(next.Has("signed in as a guest")) << next.All();
  EXPECT_EQ(next.LoggedInAs(), guest) << next.All();
}

// The player deletes the account from the options window: after its question the server confirms,
// and the device keeps no credential of the account (no user id, no guest record, no token). The next
// start on the device signs in as a new guest, whom the server knows as a new player: the game asks for
// a first profile before any house, and a run with nobody to choose a nickname ends there.
TEST_F(RunningClient, DeletingTheAccountLeavesNoCredentialAndTheNextStartAsksForAFirstProfile) {
  enum Step { openOptions, del, question, notice };
  Step step = openOptions;
  OptionsOpener opener;
  Finger finger;
  std::string me, token;
  StepBudget budget(90 * kFramesASecond);
  const RoadReport report = Run([&](int frame) {
    if (budget.Expired(frame)) return false;
    switch (step) {
      case openOptions:
        if (opener.Open(frame)) step = del;
        return true;
      case del: {
        auto* w = ActiveModal<TMBUIWindowOption>();
        if (!w) return false;
        me = GlobalUserInfo()->MyInfo.KakaoId();
        if (finger.Tap(&w->deleteAccountButton->object())) step = question;
        return true;
      }
      case question: {
        auto* w = ActiveModal<TMBUIWindowOKCancel>();
        if (!w || !w->ConfirmControl() || !w->ConfirmControl()->interactable()) return true;
        if (finger.Tap(&w->ConfirmControl()->object())) step = notice;
        return true;
      }
      case notice:
        return true;  // the server's confirmation comes next; the road presses its OK, which quits
    }
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_EQ(step, notice) << "stopped at step " << step << "; " << report.error;
  ASSERT_FALSE(report.popups.empty());
  EXPECT_EQ(report.popups.back(), TMBLocalization::Get("@GlobalPopupTitle") + " / " +
                                      TMBLocalization::Get("@DeleteAccountDoneMessage"));
  EXPECT_TRUE(report.quit);
  const auto asked = peers_->GameRequests(msgid::M_ReqDeleteMe);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(M_ReqDeleteMe::ParseFrom(std::span<const uint8_t>(asked[0]))->Kakaoid(), me);
  EXPECT_EQ(peers_->GameProfile(me), "{}") << "the server forgot the player";
  // Nothing of the account is left on the device.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_)) {
    if (!e.is_regular_file()) continue;
    EXPECT_NE(e.path().filename(), "guest.json") << e.path();
    std::ifstream in(e.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(me), std::string::npos) << "the account's id outlived it in " << e.path();
    EXPECT_EQ(bytes.find("\"USERID\""), std::string::npos) << e.path();
    EXPECT_EQ(bytes.find("accessTokenKey"), std::string::npos) << e.path();
  }
  const RunOutput next = Tamblet(ServersArgs(peers_->Addresses(), dir_ / "certificates") +
                                 " --frames 3 --data " + dir_.string());
  EXPECT_EQ(next.status, 1) << next.All();
  EXPECT_TRUE(next.Has("signed in as a guest")) << next.All();
  const std::string newcomer = next.LoggedInAs();
  EXPECT_FALSE(newcomer.empty()) << next.All();
  EXPECT_NE(newcomer, me) << next.All();
  EXPECT_TRUE(next.Has("first-time profile shown")) << next.All();
  EXPECT_TRUE(next.Has("house not built: a new player's first profile waits for a nickname")) << next.All();
  const nlohmann::json held = nlohmann::json::parse(peers_->GameProfile(newcomer));
  EXPECT_EQ(held.value("nickname", "?"), "") << held.dump();
}

// The requests 953 the client let out and the replies 954 it took, as the front announces them.
struct PushFlagTraffic : TMBSubscriber {
  int sent = 0, answered = 0;
  void Sent(int32_t id) { sent += id == msgid::M_ReqUpdatePushFlag ? 1 : 0; }
  void Received(int32_t id) { answered += id == msgid::M_RpyUpdatePushFlag ? 1 : 0; }
};

engine::ui::Toggle* OptionToggle(TMBUIWindowOption* w, TMBGlobalOptions::Types type) {
  engine::SceneObject* o = w->CanvasRect()->object().FindChild(
      std::string("ModalMessageFrame/Dialog/OptionContent/") + TMBGlobalOptions::TypeName(type));
  return o ? o->GetComponent<engine::ui::Toggle>() : nullptr;
}

// The event-notice switch, touched off in the options window: the server is told once, the flag it
// answers is kept as the option, and the window, opened again from the bottom menu, shows the switch
// off, as the next start does.
TEST_F(RunningClient, TheEventNoticeSwitchTellsTheServerAndShowsTheChoiceAgain) {
  using Type = TMBGlobalOptions::Types;
  enum Step { openOptions, touch, answer, close, reopen, shownAgain };
  Step step = openOptions;
  OptionsOpener opener;
  Finger finger;
  PushFlagTraffic traffic;
  bool registered = false, onAtFirst = false, offWhenAnswered = true, shownOff = false;
  int answeredAt = -1, reopenTapAt = -1;
  engine::ObjectRef<TMBUIWindowOption> first;
  StepBudget budget(120 * kFramesASecond);
  const RoadReport report = Run([&](int frame) {
    if (budget.Expired(frame)) return false;
    TMBGlobalEventRouter* router = TMBGlobalBinder::instance()->router();
    if (!registered) {
      router->evt_NetworkPacketSent.Register({&traffic, &PushFlagTraffic::Sent});
      router->evt_NetworkPacketReceived.Register({&traffic, &PushFlagTraffic::Received});
      registered = true;
    }
    TMBGlobalOptions* options = TMBGlobalBinder::instance()->Options();
    switch (step) {
      case openOptions:
        if (opener.Open(frame)) step = touch;
        return true;
      case touch: {
        auto* w = ActiveModal<TMBUIWindowOption>();
        engine::ui::Toggle* notices = w ? OptionToggle(w, Type::UseNotiEvent) : nullptr;
        if (!notices) return false;
        if (!finger.down) {
          first = w;
          onAtFirst = notices->is_on();
        }
        if (finger.Tap(&notices->object())) step = answer;
        return true;
      }
      case answer:
        // The touch turned the option off at once; the server's answer keeps it off.
        if (traffic.answered == 0) return true;
        if (answeredAt < 0) {
          answeredAt = frame;
          offWhenAnswered = options->IsOn(Type::UseNotiEvent);
        }
        // A few frames more, so that a second request would have shown.
        if (frame - answeredAt < 10) return true;
        step = close;
        return true;
      case close: {
        auto* w = ActiveModal<TMBUIWindowOption>();
        if (!w) {
          step = reopen;
          return true;
        }
        engine::ui::Button* ok = w->CloseControl() ? w->CloseControl() : w->ConfirmControl();
        if (!ok || w->Closing()) return true;
        finger.Tap(&ok->object());
        return true;
      }
      case reopen: {
        auto* w = ActiveModal<TMBUIWindowOption>();
        if (w && w != first.get()) {
          step = shownAgain;
          return true;
        }
        // The bottom menu may have stayed open; otherwise it is unfolded first, as the player does,
        // and a tap that did not take is tried again after a while.
        if (TMBKilnUI::BlocksZuroveInput() || (reopenTapAt >= 0 && frame - reopenTapAt < 30)) return true;
        auto* menu = engine::Runtime::Current()->FindObjectOfType<TMBUIGlobalMenu>();
        if (menu && menu->animating()) return true;
        reopenTapAt = frame;
        if (menu && menu->expanded())
          TapHud(TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Option)->object_ptr());
        else
          TapHud(TMBUIBinder::instance()->myBottomExpandButton.get());
        return true;
      }
      case shownAgain: {
        engine::ui::Toggle* notices = OptionToggle(ActiveModal<TMBUIWindowOption>(), Type::UseNotiEvent);
        shownOff = notices && !notices->is_on();
        return false;
      }
    }
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_EQ(step, shownAgain) << "stopped at step " << step << " (requests out " << traffic.sent
                              << ", replies " << traffic.answered << ")";
  EXPECT_TRUE(onAtFirst) << "the notices are on until the player switches them off";
  EXPECT_FALSE(offWhenAnswered) << "the server's answer keeps the player's choice";
  EXPECT_EQ(traffic.sent, 1) << "the answer's own change of the option sends nothing more";
  EXPECT_EQ(traffic.answered, 1);
  EXPECT_TRUE(shownOff) << "the window opened again shows the switch off";

  // The server was asked once, to switch the notices off.
  const auto requests = peers_->GameRequests(msgid::M_ReqUpdatePushFlag);
  ASSERT_EQ(requests.size(), 1u);
  auto request = M_ReqUpdatePushFlag::ParseFrom(std::span<const uint8_t>(requests.front()));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Flag(), PUSH_FLAG_DISABLED);

  // The choice is on the device: the next start's options read it back, and its window shows it.
  engine::Settings::InstallGame(std::make_unique<engine::Settings>(dir_ / "settings.json"));
  EXPECT_FALSE(TMBGlobalOptions(nullptr).IsOn(Type::UseNotiEvent));
  engine::Settings::InstallGame(nullptr);
}

}  // namespace
}  // namespace tmb::app::testing
