// The own house's status bar and profile panel in the running client against the loopback game
// server, as the player uses them: each currency's shop button opens the exchange center on that
// currency's page, and a purchase with gems shows the gems' fall with its effect and the notice with
// its sound; the camera buttons move to the tree's foot and top; after a gain of experience the
// expand button slides the experience panel down with the player's level, experience and profile,
// its edit button opens the profile editor, whose button sounds its click, and the collapse button
// slides the panel away again.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/user_info.h"
#include "engine/camera.h"
#include "engine/media/audio.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "features/profile/profile_windows.h"
#include "features/rewards/reward_controller.h"
#include "features/shops/exchange_center.h"
#include "features/shops/exchange_confirm.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_windows.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/slide_in_out.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::app::testing {
namespace hud_panels_run {

TMBUINewGlobalPanel* OwnPanel() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  return hub ? hub->MyPanel.get() : nullptr;
}

engine::SceneObject* StatusButton(const char* name) {
  TMBUINewGlobalPanel* p = OwnPanel();
  return p && p->normalPanel ? p->normalPanel->object().FindChild(name) : nullptr;
}

constexpr int32_t kThousandMoney = 12001;  // 1000 money for 10 gems

// A window opened over the house, shown and not closing.
template <class W>
W* OpenWindow() {
  for (W* w : engine::Runtime::Current()->FindObjectsOfType<W>(false))
    if (w->object().active_in_hierarchy() && !w->Closing()) return w;
  return nullptr;
}

bool NothingOpen() {
  TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
  TMBControllerFullScreenWindow* full = TMBControllerFullScreenWindow::instance();
  return modal && !modal->ActiveWindow() && full && !full->ActiveWindow();
}

TEST_F(RunningClient, EachShopButtonOfTheStatusBarOpensTheExchangeCenterOnItsCurrencysPage) {
  RunningDriver run;
  struct Press {
    const char* button;
    int page;
  };
  // The pages sell gems, money and hearts, in that order.
  const std::vector<Press> presses = {{"MoneyShopButton", 1}, {"GemShopButton", 0}, {"HeartShopButton", 2}};
  std::vector<int> pages;
  for (const Press& p : presses) {
    run.Add("the status bar's shop button", [&run, p](int frame) {
      return run.Since(frame) > 2 && NothingOpen() && PressButton(StatusButton(p.button));
    });
    run.Add("the exchange center shows a page, and is closed", [&pages](int) {
      auto* w = ActiveFull<TMBUIFSWindowExchangeCenter>();
      // Closed by the cross of its header.
      if (!w || w->ActivePage() < 0 || !w->Frame() || !PressShown(w->Frame()->headerClose.get()))
        return false;
      pages.push_back(w->ActivePage());
      return true;
    });
  }
  // The camera buttons beside them: the tree's foot, then its top.
  float footY = 0, topY = 0;
  // Settled: unmoved over ten frames in which game time went on (it stands still while a reply is
  // awaited, and a camera then stands still too, on its way).
  float lastY = 0;
  double lastTime = -1;
  int stillFrames = 0;
  auto settledAt = [&](float* out) {
    const float y = engine::Camera::Main()->transform().position().y;
    const double now = engine::Runtime::Current()->time().unscaled_time_double();
    if (now == lastTime) return false;
    lastTime = now;
    stillFrames = std::fabs(y - lastY) < 1e-4f ? stillFrames + 1 : 0;
    lastY = y;
    if (stillFrames < 10) return false;
    *out = y;
    stillFrames = 0;
    return true;
  };
  run.Add("the camera's foot button", [&](int frame) {
    return run.Since(frame) > 2 && NothingOpen() && PressButton(StatusButton("CameraBottomButton"));
  });
  run.Add("the camera stands at the tree's foot",
          [&](int frame) { return run.Since(frame) > 2 && settledAt(&footY); });
  run.Add("the camera's top button", [&](int) { return PressButton(StatusButton("CameraTopButton")); });
  run.Add("the camera stands at the tree's top",
          [&](int frame) { return run.Since(frame) > 2 && settledAt(&topY); });

  // A thousand money for ten gems: the gems' figure falls with its minus effect shown on the overlay.
  int32_t gemsBefore = 0;
  std::string gemsShown;
  bool effectProjected = false, noticeSounded = false;
  run.Add("the money shop again", [&](int frame) {
    gemsBefore = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash();
    return run.Since(frame) > 2 && NothingOpen() && PressButton(StatusButton("MoneyShopButton"));
  });
  run.Add("a thousand money for ten gems", [](int) {
    auto* w = ActiveFull<TMBUIFSWindowExchangeCenter>();
    const TMBUIFSWindowExchangeCenter::Offer* o = w ? w->OfferOf(kThousandMoney) : nullptr;
    return o && PressShown(o->choose.get());
  });
  run.Add("confirmed", [](int) {
    auto* w = OpenWindow<TMBUIWindowConfirmPurchase>();
    return w && PressShown(w->ConfirmControl());
  });
  run.Add("the notice of the sale is read", [&](int) {
    auto* notice = OpenWindow<TMBUIWindowNotify>();
    if (!notice || TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash() != gemsBefore - 10) return false;
    gemsShown = OwnPanel()->gemDigits->DrawnText();
    const auto& played = engine::AudioOutput::Played();
    noticeSounded = std::any_of(played.begin(), played.end(), [](const engine::PlayedSound& p) {
      return p.clip == "Sounds/sfx/SFX_Popup_P1";
    });
    return PressShown(notice->ConfirmControl());
  });
  run.Add("the minus effect shows", [&](int) { return effectProjected; });

  const RoadReport report = RunReadingPopups(run, [&] {
    // The effect's own camera films it onto the overlay while it lives.
    effectProjected = effectProjected || engine::Runtime::Current()->Find("HUD Effect Camera");
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(pages, (std::vector<int>{1, 0, 2}));
  EXPECT_GT(topY, footY + 1) << "the top lies above the foot";
  EXPECT_EQ(gemsShown, std::to_string(gemsBefore - 10));
  EXPECT_TRUE(effectProjected);
  EXPECT_TRUE(noticeSounded) << "the notice played the popup sound as it showed";
}

// What the experience panel draws.
struct ProfileShown {
  std::string level, exp, memo, age, name;
  std::string genderSprite;
  bool genderDrawn = false;
};

ProfileShown SeeProfile(const TMBUINewGlobalPanel& p) {
  ProfileShown s;
  s.level = p.levelDigits2 ? p.levelDigits2->DrawnText() : "";
  s.exp = p.expPercentageLabel ? p.expPercentageLabel->DrawnText() : "";
  s.memo = p.memoLabel ? p.memoLabel->DrawnText() : "";
  s.age = p.ageLabel ? p.ageLabel->DrawnText() : "";
  s.name = p.IdLabel ? p.IdLabel->DrawnText() : "";
  if (TMBKilnUIHudGraphic* g = p.genderSprite.get()) {
    s.genderSprite = g->spriteName;
    s.genderDrawn = g->Image() && g->Image()->sprite() && g->Shown();
  }
  return s;
}

bool Shown(const engine::ObjectRef<engine::SceneObject>& o) {
  return o && o->active_in_hierarchy();
}

TEST_F(RunningClient, AfterAGainTheExperiencePanelSlidesInWithThePlayersProfile) {
  RunningDriver run;
  int32_t expBefore = 0;
  float awayY = 0, inY = 0, outAgainY = 0;
  bool expandShownAtFirst = false, collapseShownWhenIn = false, expandShownAgain = false;
  bool editorOpened = false, clickSounded = false;
  ProfileShown profile;
  auto panel = [] { return OwnPanel(); };
  auto expY = [&] { return panel()->expPanel->transform().local_position().y; };
  auto still = [&] {
    auto* slide = panel()->expPanel->GetComponent<TMBUISlideInOut>();
    return slide && !slide->Moving();
  };
  run.Add("the experience panel waits above the screen", [&](int) {
    TMBUINewGlobalPanel* p = panel();
    if (!p || !p->expPanel || !still() || !NothingOpen()) return false;
    awayY = expY();
    expandShownAtFirst = Shown(p->expandBtn) && !Shown(p->collapseBtn);
    return true;
  });
  run.Add("a sale brings experience", [&](int) {
    TMBGlobalUserInfo* user = TMBGlobalBinder::instance()->UserInfo();
    expBefore = user->MyInfo.Exp();
    auto sold = std::make_shared<TMBSoldRewardInfo>();
    sold->deltaExp = 3;
    sold->exp = expBefore + 3;
    TMBGlobalBinder::instance()->router()->evt_SoldRewarded.Fire(sold);
    return true;
  });
  run.Add("the experience lands on its counter",
          [&](int) { return TMBGlobalBinder::instance()->UserInfo()->MyInfo.Exp() == expBefore + 3; });
  run.Add("the expand button", [&](int) { return PressButton(panel()->expandBtn.get()); });
  run.Add("the panel has slid in", [&](int) {
    if (!still() || std::fabs(expY() - awayY) < 1) return false;
    inY = expY();
    collapseShownWhenIn = Shown(panel()->collapseBtn) && !Shown(panel()->expandBtn);
    profile = SeeProfile(*panel());
    return true;
  });
  run.Add("its edit button",
          [&](int) { return PressButton(panel()->expPanel->object().FindChild("EditButton")); });
  run.Add("the profile editor shows and is closed by its button", [&](int) {
    auto* editor = ActiveModal<TMBUIWindowUserProfileEdit>();
    if (!editor || editor->Closing()) return false;
    editorOpened = true;
    engine::ui::Button* close = editor->CancelControl() ? editor->CancelControl() : editor->ConfirmControl();
    if (!PressShown(close)) return false;
    const auto& played = engine::AudioOutput::Played();
    clickSounded = std::any_of(played.begin(), played.end(), [](const engine::PlayedSound& s) {
      return s.clip == "Sounds/sfx/SFX_BtnClick1";
    });
    return true;
  });
  run.Add("the collapse button, once nothing covers the panel", [&](int frame) {
    return run.Since(frame) > 2 && NothingOpen() && PressButton(panel()->collapseBtn.get());
  });
  run.Add("the panel has slid away", [&](int) {
    if (!still() || std::fabs(expY() - awayY) > 1) return false;
    outAgainY = expY();
    expandShownAgain = Shown(panel()->expandBtn) && !Shown(panel()->collapseBtn);
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(expandShownAtFirst);
  EXPECT_FLOAT_EQ(awayY - inY, 400) << "it comes down from above the screen";
  EXPECT_TRUE(collapseShownWhenIn);
  // The sample player: level 10 with the sale's 3 points on 4800, of the 5500 of level 11; a woman born
  // on 1 March 1995 whose memo is her own text.
  EXPECT_EQ(profile.level, "10");
  EXPECT_EQ(profile.exp, std::to_string(expBefore + 3) + "/5500");
  EXPECT_EQ(profile.memo, "고양이와 사는 나무집");
  EXPECT_EQ(profile.age, TMBGlobalUtil::GetProfileAgeText(19950301));
  EXPECT_EQ(profile.name, "샘플");
  EXPECT_EQ(profile.genderSprite, "Friend_Female");
  EXPECT_TRUE(profile.genderDrawn);
  EXPECT_TRUE(editorOpened);
  EXPECT_TRUE(clickSounded) << "the editor's button played the click";
  EXPECT_FLOAT_EQ(outAgainY, awayY);
  EXPECT_TRUE(expandShownAgain);
}

}  // namespace hud_panels_run
}  // namespace tmb::app::testing
