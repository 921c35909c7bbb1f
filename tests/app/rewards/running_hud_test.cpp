// The HUD of the running client once the real start-up has built the house: the popup event queue
// and the reward controller on the game scene, reached as the rest of the game reaches them.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/state_machine.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_records.h"
#include "data/state/mail_container.h"
#include "data/state/mini_game_context.h"
#include "data/state/social_containers.h"
#include "data/state/user_info.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "features/rewards/popup_event.h"
#include "features/rewards/reward_controller.h"
#include "protocol/front/network.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/base_menu.h"
#include "ui/hud/farm_reward_icons.h"
#include "ui/hud/global_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/reward_effect.h"
#include "ui/startup/loading_screens.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/object_pool.h"
#include "ui/windows/framework/window_services.h"
#include "world/base/utility_objects.h"
#include "world/furniture/farm.h"
#include "world/house/camera_controller.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"

namespace tmb::app::testing {
namespace {

struct Presented : TMBSubscriber {
  std::vector<TMBPopupEvent_Type> started, ended;
  void Started(TMBPopupEvent_Type t, const std::vector<std::any>&) { started.push_back(t); }
  void Ended(TMBPopupEvent_Type t, const std::vector<std::any>&) { ended.push_back(t); }
};

// Two popup events queued at once, through the windows' own service, are shown one after the other
// in the queue's order; a reward sold from storage flies to its counters and the player's money and
// experience change when the icons land, once.
TEST_F(RunningClient, PopupEventsTakeTurnsAndARewardLandsOnItsCounters) {
  using P = TMBPopupEvent_Type;
  Presented presented;
  TMBGlobalEventRouter* router = nullptr;
  int32_t moneyBefore = 0, expBefore = 0, moneyAfter = 0, expAfter = 0;
  int landedAt = -1;
  P shown = P::None;
  int shownAt = 0;
  bool hubs = false;
  int flying = 0;
  StepBudget budget(30 * kFramesASecond);
  std::vector<int32_t> moneyWrites;
  struct Money : TMBSubscriber {
    std::vector<int32_t>* out;
    void On(int32_t v) { out->push_back(v); }
  } money;
  money.out = &moneyWrites;
  const RoadReport report = Run([&](int frame) {
    TMBGlobalUserInfo* user = TMBGlobalBinder::instance()->UserInfo();
    if (frame == 0) {
      router = TMBGlobalBinder::instance()->router();
      router->evt_PopupEventStarted.Register({&presented, &Presented::Started});
      router->evt_PopupEventEnded.Register({&presented, &Presented::Ended});
      hubs = TMBControllerPopupEvent::instance && TMBControllerReward::instance() && TMBUIBinder::instance();
      // A furniture's upgrade and a room unlock, queued in the reverse of their type order.
      router->evt_PopupEventRequested.Fire(P::UnlockRoom, {int64_t{7}}, 0.0f);
      router->evt_PopupEventRequested.Fire(P::FurnitureUpgrade, {}, 0.0f);
      moneyBefore = user->MyInfo.Money();
      expBefore = user->MyInfo.Exp();
      router->evt_GameInfoMoneyChanged.Register({&money, &Money::On});
      auto sold = std::make_shared<TMBSoldRewardInfo>();
      sold->deltaMoney = 25;
      sold->money = moneyBefore + 25;
      sold->deltaExp = 3;
      sold->exp = expBefore + 3;
      router->evt_SoldRewarded.Fire(sold);
      return true;
    }
    // Each presenter closes its event a few frames after it came on show.
    if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance) {
      const P current = queue->GetCurrentEventType();
      if (current != shown) shownAt = frame, shown = current;
      if (current != P::None && frame - shownAt >= 3) router->evt_PopupEventClose.Fire(current);
    }
    if (landedAt < 0 && user->MyInfo.Money() != moneyBefore && user->MyInfo.Exp() != expBefore)
      landedAt = frame;
    flying = std::max(
        flying, static_cast<int>(engine::Runtime::Current()->FindObjectsOfType<TMBUIRewardEffect>().size()));
    moneyAfter = user->MyInfo.Money();
    expAfter = user->MyInfo.Exp();
    const bool popupsDone = presented.ended.size() == 2;
    return !(popupsDone && landedAt >= 0 && frame > landedAt + 30) && !budget.Expired(frame);
  });
  // The road's router is gone by now; the subscribers are held weakly.
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_TRUE(hubs);
  EXPECT_EQ(presented.started, (std::vector<P>{P::FurnitureUpgrade, P::UnlockRoom}));
  EXPECT_EQ(presented.ended, (std::vector<P>{P::FurnitureUpgrade, P::UnlockRoom}));
  EXPECT_EQ(flying, 2);  // money and experience at once
  ASSERT_GE(landedAt, 1) << "the reward never landed";
  EXPECT_GT(landedAt, 3);  // it flies first
  EXPECT_EQ(moneyAfter, moneyBefore + 25);
  EXPECT_EQ(expAfter, expBefore + 3);
  EXPECT_EQ(moneyWrites, std::vector<int32_t>{moneyBefore + 25});
}

// A collected reward flies from the interface pool to its counter with its kind's icon; the reward
// icon over a farm is drawn on the shared icon canvas and a tap on it, through the engine's input,
// reaches the farm as its reward touch.
TEST_F(RunningClient, ARewardFliesToItsCounterAndAFarmsIconAnswersATap) {
  struct RewardTouches : TMBSubscriber {
    std::vector<TMBFurnitureBase*> seen;
    void On(TMBFurnitureBase* f) { seen.push_back(f); }
  } touches;
  TMBFurnitureFarm* farm = nullptr;
  engine::SceneObject* anchor = nullptr;
  engine::Vector3 counter, target;
  bool iconShown = false, spriteSet = false, pooled = false, tapped = false;
  int step = 0;
  StepBudget budget(30 * kFramesASecond);
  const RoadReport report = Run([&](int frame) {
    engine::Runtime* rt = engine::Runtime::Current();
    TMBGlobalEventRouter* router = TMBGlobalBinder::instance()->router();
    if (frame == 0) {
      router->evt_RewardIconTouched.Register({&touches, &RewardTouches::On});
      pooled = TMBUIObjectPool::instance() && TMBUIObjectPool::instance()->Count() > 0;
      counter = TMBUIBinder::instance()->rewardMoneyTarget->transform().position();
      auto sold = std::make_shared<TMBSoldRewardInfo>();
      sold->deltaMoney = 5;
      sold->money = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Money() + 5;
      router->evt_SoldRewarded.Fire(sold);
      for (TMBFurnitureFarm* f : rt->FindObjectsOfType<TMBFurnitureFarm>())
        if (f->property && f->property->map.RoomNum() > 0) farm = f;
      if (!farm) return false;
      // Brought to the middle of the screen, as the player would scroll to it.
      engine::Camera* main = engine::Camera::Main(*rt);
      engine::Vector3 p = main->transform().position();
      p.x = farm->transform().position().x;
      p.y = farm->transform().position().y;
      main->transform().set_position(p);
      engine::SceneObject* icon = TMBGlobalFactory::CreateRewardIcon(farm, "OnReward");
      anchor =
          icon && icon->transform().child_count() > 0 ? &icon->transform().GetChild(0)->object() : nullptr;
      return anchor != nullptr;
    }
    if (budget.Expired(frame)) return false;
    for (TMBUIRewardEffect* e : rt->FindObjectsOfType<TMBUIRewardEffect>()) {
      target = e->TargetPosition() == engine::Vector2{counter.x, counter.y} ? counter : target;
      spriteSet = spriteSet || (e->IconImage() && e->IconImage()->sprite() && e->IconImage()->enabled());
    }
    TMBKilnUIFarmRewardIcons* icons = TMBKilnUIFarmRewardIcons::instance();
    switch (step) {
      case 0: {  // shown and touchable once nothing covers the house
        auto* collider = anchor->GetComponent<engine::Collider>();
        if (!icons || icons->Icons().empty() || !collider || !collider->enabled()) return true;
        const auto& icon = icons->Icons().front();
        if (!icon.graphic->object().active_self() || TMBKilnUI::BlocksZuroveInput()) return true;
        iconShown = icon.image->sprite() != nullptr;
        // A cat walking in front of the icon takes the touch itself; the player waits for it to pass.
        if (!TouchDownOn(9, {anchor}, anchor->transform().position())) return true;
        ++step;
        return true;
      }
      case 1:
        engine::Input::TouchEnd(9);
        ++step;
        return true;
      default:
        tapped = std::find(touches.seen.begin(), touches.seen.end(), farm) != touches.seen.end();
        return !tapped && frame < 400;
    }
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_NE(farm, nullptr);
  EXPECT_TRUE(pooled);
  EXPECT_EQ(target, counter) << "no icon flew to the money counter";
  EXPECT_TRUE(spriteSet);
  EXPECT_TRUE(iconShown);
  EXPECT_TRUE(tapped);
}
}  // namespace
}  // namespace tmb::app::testing

namespace tmb::app::testing {
namespace {

bool Waiting(engine::Runtime* rt) {
  auto* c = rt->FindObjectOfType<TMBControllerUIGlobalLoading>();
  return c && c->uiPlaceHolder && c->uiPlaceHolder->visible();
}

struct Touched : TMBSubscriber {
  std::vector<engine::SceneObject*> objects;
  void On(engine::SceneObject* o, engine::TouchPhase p) {
    if (p == engine::TouchPhase::kBegan) objects.push_back(o);
  }
};

// A point of the screen where a tap lands on the sky: no interface element there and the sky the
// first thing the main camera's ray meets.
bool OpenSkyPoint(engine::Runtime& rt, engine::Vector2* at) {
  engine::Camera* main = engine::Camera::Main(rt);
  engine::ui::EventSystem* es = engine::ui::EventSystem::Current(rt);
  if (!main || !es) return false;
  const float w = static_cast<float>(main->pixel_width()), h = static_cast<float>(main->pixel_height());
  for (float y = h * 0.05f; y < h; y += h * 0.05f)
    for (float x = w * 0.05f; x < w; x += w * 0.05f) {
      engine::RaycastHit hit;
      if (!engine::Physics::Raycast(rt, main->ScreenPointToRay({x, y, 0}), &hit) || !hit.collider) continue;
      if (!hit.collider->object().GetComponent<TMBSky>() || !es->RaycastAll({x, y}).empty()) continue;
      *at = {x, y};
      return true;
    }
  return false;
}

// The global panel shows the player's figures from the player state and follows a reply that
// changes them; a touched furniture (as the furniture's input reports it) opens its menu over it,
// which follows it on screen; a touch on one of its buttons reaches the game through
// the input controller and the overlay; a tap on the open sky closes the menu; the wait overlay covers a
// listed request until its reply.
TEST_F(RunningClient, TheHudShowsTheFiguresAndAMenuOverATouchedObject) {
  TMBControllerUIGlobalUI* hub = nullptr;
  TMBUINewGlobalPanel* panel = nullptr;
  TMBFurnitureBase* furniture = nullptr;
  TMBGlobalEventRouter* router = nullptr;
  std::string moneyShown, levelShown, moneyLocal, moneyFromReply;
  int32_t money = 0;
  bool menuOpened = false, followed = false, buttonTouched = false, closed = false;
  bool waitShown = false, waitGone = false, skyTapBegun = false, skyTapped = false;
  Touched touched;
  engine::SceneObject* button = nullptr;
  int step = 0, stepFrame = 0, unblockedAt = -1;
  StepBudget budget(30 * kFramesASecond);
  const RoadReport report = Run([&](int frame) {
    engine::Runtime* rt = engine::Runtime::Current();
    TMBGlobalUserInfo* user = TMBGlobalBinder::instance()->UserInfo();
    TMBNetwork* front = TMBGlobalBinder::instance()->Network();
    auto next = [&] {
      ++step;
      stepFrame = frame;
    };
    if (frame == 0) {
      router = TMBGlobalBinder::instance()->router();
      router->evt_GameObjectTouched.Register({&touched, &Touched::On});
      hub = rt->FindObjectOfType<TMBControllerUIGlobalUI>();
      panel = hub ? hub->GlobalPanel() : nullptr;
      if (!panel) return false;
      money = user->MyInfo.Money();
      moneyShown = panel->moneyDigits->Text();
      levelShown = panel->levelDigits->Text();
      // The bistro, whose menu has a button under it, brought to the middle of the screen as the
      // player would scroll to it.
      engine::Camera* main = engine::Camera::Main(*rt);
      for (TMBFurnitureBase* f : rt->FindObjectsOfType<TMBFurnitureBase>())
        if (f->property && f->property->type == FURNITURE_TYPE_UTILITY &&
            f->property->id == TMBControllerUIGlobalUI::kBistroId && f->property->map.RoomNum() > 0)
          furniture = f;
      if (furniture) {
        engine::Vector3 p = main->transform().position();
        p.x = furniture->transform().position().x;
        p.y = furniture->transform().position().y;
        main->transform().set_position(p);
      }
      if (!furniture) return false;
      router->evt_FurnitureTouched.Fire(furniture);
      next();
      return true;
    }
    if (budget.Expired(frame)) return false;
    TMBKilnUINavigation* active = panel->ActivePanel();
    switch (step) {
      case 1: {  // the menu is open over the furniture and follows it
        if (!active || frame - stepFrame < 2) return true;
        // The closing loading cover blocks the overlay's input in its last frame; the hit areas take
        // touches again from the frame after.
        if (TMBKilnUI::BlocksZuroveInput()) {
          unblockedAt = -1;
          return true;
        }
        if (unblockedAt < 0) unblockedAt = frame;
        if (frame == unblockedAt) return true;
        auto* menu = active->GetComponent<TMBUIBaseMenu>();
        menuOpened = menu && menu->TargetObject.get() == furniture->object_ptr() && menu->buttons.size() == 1;
        engine::Camera* main = engine::Camera::Main(*rt);
        engine::Camera* ui = TMBUIBinder::instance()->camera();
        const engine::Vector3 a = main->WorldToViewportPoint(furniture->transform().position());
        const engine::Vector3 b = ui->WorldToViewportPoint(active->transform().position());
        followed = std::fabs(a.x - b.x) < 1e-3 && std::fabs(a.y - b.y) < 1e-3;
        button = menu && !menu->buttons.empty() ? menu->buttons[0].get() : nullptr;
        auto* nav = button ? button->GetComponent<TMBKilnUINavigation>() : nullptr;
        auto* control = nav ? nav->FindControl(button) : nullptr;
        if (!control || !control->hitArea) return false;
        const engine::Vector3 at = control->hitArea->transform().position();
        engine::Input::TouchBegin(7, {at.x, at.y});
        next();
        return true;
      }
      case 2:  // the touch reached the game as a touch of the button
        if (!skyTapBegun) {
          engine::Input::TouchEnd(7);
          buttonTouched =
              std::find(touched.objects.begin(), touched.objects.end(), button) != touched.objects.end();
          // The player taps the open sky beside the tree.
          engine::Vector2 at;
          if (!OpenSkyPoint(*rt, &at)) return false;
          skyTapped = skyTapBegun = true;
          engine::Input::TouchBegin(8, at);
          return true;
        }
        engine::Input::TouchEnd(8);
        next();
        return true;
      case 3:  // closed; then the figures follow the state and a reply
        if (active) return true;
        closed = true;
        user->MyInfo.SetMoney(7);
        moneyLocal = panel->moneyDigits->Text();
        front->ReqCheckUserInfo();
        next();
        return true;
      case 4:
        if (user->MyInfo.Money() == 7) return true;
        moneyFromReply = panel->moneyDigits->Text();
        front->ReqFriendList();
        waitShown = Waiting(rt);
        next();
        return true;
      case 5:
        if (Waiting(rt)) return true;
        waitGone = true;
        return false;
      default:
        return false;
    }
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(furniture, nullptr);
  EXPECT_EQ(moneyShown, TMBGlobalUtil::MakeDividedCount(money));
  EXPECT_EQ(levelShown, "10");
  EXPECT_TRUE(menuOpened);
  EXPECT_TRUE(followed);
  EXPECT_TRUE(buttonTouched);
  EXPECT_TRUE(skyTapped) << "no open sky on screen";
  EXPECT_TRUE(closed);
  EXPECT_EQ(moneyLocal, "7");
  EXPECT_EQ(moneyFromReply, "3,100");
  EXPECT_TRUE(waitShown);
  EXPECT_TRUE(waitGone);
}

}  // namespace
}  // namespace tmb::app::testing

namespace tmb::app::testing {
namespace {

// The bottom menu of the running client: the sample world's unread mail puts the "new" badge on the
// mail button and on the unfold button, and reading the last of it (the mail count falling to 0)
// clears both; a tap on the unfold button's hit area unfolds the menu, and a tap on the option button
// folds it again as the options open.
TEST_F(RunningClient, TheBottomMenuUnfoldsAndItsBadgesMarkTheUnreadMail) {
  bool mailBadge = false, expandBadge = false, mailCleared = false, expandCleared = false;
  bool unfolded = false, folded = false, optionsAsked = false;
  struct Options : TMBSubscriber {
    bool* asked;
    void On() { *asked = true; }
  } options;
  options.asked = &optionsAsked;
  TMBUIGlobalMenu* menu = nullptr;
  int step = 0, stepFrame = 0, unblockedAt = -1;
  StepBudget budget(30 * kFramesASecond);
  auto badge = [](engine::SceneObject* o) {
    for (engine::SceneObject* c : o ? o->children() : std::vector<engine::SceneObject*>{})
      if (c->name() == TMBControllerUINewBadge::NewBadge) return c->active_self();
    return false;
  };
  // A press of the source's hit area, as the interface's pointer delivers a tap.
  auto tap = [](engine::SceneObject* source) {
    auto* nav = source ? source->GetComponentInParent<TMBKilnUINavigation>() : nullptr;
    auto* control = nav ? nav->FindControl(source) : nullptr;
    if (!control || !control->button) return false;
    control->button->Press();
    return true;
  };
  const RoadReport report = Run([&](int frame) {
    engine::Runtime* rt = engine::Runtime::Current();
    TMBGlobalEventRouter* router = TMBGlobalBinder::instance()->router();
    TMBUIBinder* ui = TMBUIBinder::instance();
    auto* mailButton = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Mail);
    if (frame == 0) {
      router->evt_OptionBtnClicked.Register({&options, &Options::On});
      menu = rt->FindObjectOfType<TMBUIGlobalMenu>();
      mailBadge = mailButton && badge(mailButton->object_ptr());
      expandBadge = badge(ui->myBottomExpandButton.get());
      // The mail read: the mail box's count falls to none and it says so.
      TMBGameContextBinder* context = TMBGameContextBinder::instance();
      context->mailContainer()->SetUnreadMailCount(0);
      router->evt_UnreadMailCountUpdated.Fire();
      const bool gifts = context->mailContainer()->UnOpenedGiftCount() > 0 ||
                         context->mailContainer()->UnreadNoticeCount() > 0;
      mailCleared = gifts || !badge(mailButton->object_ptr());
      expandCleared = gifts || context->visitorBookContainer()->UnReadNewCommentCount() > 0 ||
                      !badge(ui->myBottomExpandButton.get());
      return true;
    }
    if (budget.Expired(frame) || !menu) return false;
    switch (step) {
      case 0:
        // As above: the hit areas take touches from the frame after the last modal block.
        if (TMBKilnUI::BlocksZuroveInput() || frame < 3) {
          unblockedAt = -1;
          return true;
        }
        if (unblockedAt < 0) unblockedAt = frame;
        if (frame == unblockedAt) return true;
        if (!tap(ui->myBottomExpandButton.get())) return false;
        ++step, stepFrame = frame;
        return true;
      case 1:
        ++step, stepFrame = frame;
        return true;
      case 2:
        // The unfolding takes a tenth of a second; the budget bounds the wait.
        if (!menu->expanded() || menu->animating()) return true;
        unfolded = true;
        if (!tap(TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Option)->object_ptr())) return false;
        ++step, stepFrame = frame;
        return true;
      case 3:
        ++step, stepFrame = frame;
        return true;
      default:
        folded = !menu->expanded();
        return !(folded && optionsAsked);
    }
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_TRUE(mailBadge);
  EXPECT_TRUE(expandBadge);
  EXPECT_TRUE(mailCleared);
  EXPECT_TRUE(expandCleared);
  EXPECT_TRUE(unfolded);
  EXPECT_TRUE(folded);
  EXPECT_TRUE(optionsAsked);
}

// The player pinches the camera out until it looks over the whole house: the game's state
// says so, and notification icons hidden meanwhile stay hidden when asked back.
TEST_F(RunningClient, ZoomedOutOverTheHouseTheStateKnowsAndTheNotificationIconsStayHidden) {
  RunningDriver driver;
  TMBControllerCamera* camera = nullptr;
  TMBUINewGlobalPanel* panel = nullptr;
  bool overviewBefore = true, overviewAfter = false, iconsShown = true, iconsBackInPlay = false;
  engine::Vector2 centre;
  float spread = 0;
  driver.Add("find the camera and the panel", [&](int) {
    engine::Runtime* rt = engine::Runtime::Current();
    engine::Camera* main = engine::Camera::Main(*rt);
    camera = main ? main->object().GetComponent<TMBControllerCamera>() : nullptr;
    auto* hub = rt->FindObjectOfType<TMBControllerUIGlobalUI>();
    panel = hub ? hub->GlobalPanel() : nullptr;
    if (!camera || !panel) return false;
    overviewBefore = TMBGlobalBinder::instance()->State()->IsOverview();
    centre = {main->pixel_width() * 0.5f, main->pixel_height() * 0.5f};
    return true;
  });
  // Two fingers drawn together over the middle of the screen, a few pixels a frame.
  driver.Add("pinch out to the overview", [&](int) {
    if (camera->Mode() == TMBControllerCamera::Modes::OverView) {
      TouchUp(0);
      TouchUp(1);
      return true;
    }
    if (spread == 0) {
      spread = 400;
      TouchDown(0, {centre.x - spread, centre.y});
      TouchDown(1, {centre.x + spread, centre.y});
      return false;
    }
    if (spread > 40) spread -= 10;
    engine::Input::TouchMove(0, {centre.x - spread, centre.y});
    engine::Input::TouchMove(1, {centre.x + spread, centre.y});
    return false;
  });
  driver.Add("icons asked to show", [&](int) {
    overviewAfter = TMBGlobalBinder::instance()->State()->IsOverview();
    // Hidden as a window does, then asked back as its closing does.
    TMBGlobalBinder::instance()->router()->evt_ShowNotificationIcons.Fire(false);
    TMBGlobalBinder::instance()->router()->evt_ShowNotificationIcons.Fire(true);
    iconsShown = panel->notificationPanel && panel->notificationPanel->active_self();
    return true;
  });
  driver.Add("back to play", [&](int) {
    camera->SetModeImmediate(TMBControllerCamera::Modes::Play);
    TMBGlobalBinder::instance()->router()->evt_ShowNotificationIcons.Fire(true);
    iconsBackInPlay = panel->notificationPanel && panel->notificationPanel->active_self();
    return true;
  });
  const RoadReport report = Run([&](int frame) { return driver.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_TRUE(driver.Done()) << driver.failed;
  EXPECT_FALSE(overviewBefore);
  EXPECT_TRUE(overviewAfter) << "the state follows the world camera";
  EXPECT_FALSE(iconsShown) << "the icons stay hidden over the whole house";
  EXPECT_TRUE(iconsBackInPlay);
}

}  // namespace
}  // namespace tmb::app::testing
