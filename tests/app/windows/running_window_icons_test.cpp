// The icons of the message windows in the running client, on the resources road and on the bundle
// road, where the icon atlases come in bundles: a quest's reward of gems, a farm's upgrade, the question
// before buying a decoration again and a gift of bells each draw their icon; a window closed by its
// button sounds the click.

#include <algorithm>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/media/audio.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "features/mail/mail_windows.h"
#include "features/shops/purchase_confirm_windows.h"
#include "tests/app/support/bundle_road.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_windows.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/quest_reward_window.h"
#include "ui/windows/upgrade_window.h"
#include "world/furniture/farm.h"
#include "world/house/house_checks.h"

namespace tmb::app::testing {
namespace window_icons_run {

using bundle_road::BundleRoad;

constexpr int32_t kCatCollector = 2900000;  // its reward: 300 money and a gem
constexpr int32_t kRoofPieceId = 5000015;   // deco_15, sold again from its shop row
constexpr int64_t kBellGift = 1605;         // twenty bells

TMBGlobalEventRouter* Router() {
  return TMBGlobalBinder::instance()->router();
}

bool QueueIdle() {
  TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
  return modal && !modal->ActiveWindow();
}

// An image that draws a sprite.
bool Drawn(const engine::ui::Image* image) {
  return image && image->sprite() && image->enabled() && image->object().active_in_hierarchy();
}

// The windows build their cards on a canvas of their own.
engine::ui::Image* NamedImage(const TMBKilnUIMessageWindow* w, const char* name) {
  engine::SceneObject* o = w && w->Card() ? w->Card()->object().FindDescendant(name) : nullptr;
  return o ? o->GetComponent<engine::ui::Image>() : nullptr;
}

TMBFurnitureFarm* UpgradableFarm() {
  for (TMBFurnitureFarm* f : engine::Runtime::Current()->FindObjectsOfType<TMBFurnitureFarm>())
    if (f->property && f->property->map.RoomNum() > 0 && !house::IsMaxLevel(f)) return f;
  return nullptr;
}

struct Seen {
  bool reward = false, upgrade = false, rePurchase = false, gift = false, clicked = false;
  size_t soundsBeforeOK = 0;
};

// Each window is raised as the game raises it, read once its icon shows, and closed by its button.
void AddIconWindows(RunningDriver& run, Seen& seen) {
  run.onTimeout = [] {
    TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
    engine::SceneObject* w = modal ? modal->ActiveWindow() : nullptr;
    return w ? "window " + w->name() : std::string("no window");
  };
  auto closeBy = [](engine::ui::Button* b) { return PressShown(b); };
  run.Add("a finished quest's reward is announced", [](int) {
    if (!QueueIdle()) return false;
    Router()->evt_QuestRewardPopUpShow.Fire(kCatCollector);
    return true;
  });
  run.Add("the reward's gem shows; OK", [&seen, closeBy](int) {
    auto* w = ActiveModal<TMBUIWindowQuestReward>();
    if (!w || w->Closing() || !w->elements) return false;
    // The money's slot, then the gem's.
    const std::vector<engine::SceneObject*> slots = w->elements->object().children();
    engine::SceneObject* icon = slots.size() > 1 ? slots[1]->FindChild("Icon") : nullptr;
    if (!icon || !Drawn(icon->GetComponent<engine::ui::Image>())) return false;
    seen.reward = true;
    seen.soundsBeforeOK = engine::AudioOutput::Played().size();
    return closeBy(w->ConfirmControl());
  });
  // The clip may come from its bundle a few frames later.
  run.Add("the OK's click is heard", [&seen](int) {
    const auto& played = engine::AudioOutput::Played();
    seen.clicked =
        std::any_of(played.begin() + static_cast<std::ptrdiff_t>(seen.soundsBeforeOK), played.end(),
                    [](const engine::PlayedSound& s) { return s.clip == "Sounds/sfx/SFX_BtnClick1"; });
    return seen.clicked;
  });
  run.Add("a farm asks for its upgrade", [](int) {
    TMBFurnitureFarm* farm = UpgradableFarm();
    if (!QueueIdle() || !farm) return false;
    Router()->evt_UpgradeRequested.Fire(farm);
    return true;
  });
  run.Add("the farm's icon shows; the cross", [&seen, closeBy](int) {
    auto* w = ActiveModal<TMBUIWindowUpgrade>();
    if (!w || w->Closing() || !Drawn(w->icon.get())) return false;
    seen.upgrade = true;
    return closeBy(w->CloseControl() ? w->CloseControl() : w->CancelControl());
  });
  run.Add("a decoration is to be bought again", [](int) {
    const TMBShopData* row = TMBMetaDataBinder::instance().shopItemContainer().GetUsingItemId(kRoofPieceId);
    if (!QueueIdle() || !row) return false;
    Router()->evt_UIStoreTryingToBuy.Fire(const_cast<TMBShopData*>(row), true);
    return true;
  });
  run.Add("the decoration's icon shows; cancel", [&seen, closeBy](int) {
    auto* w = ActiveModal<TMBUIWindowRePurchase>();
    if (!w || w->Closing() || !Drawn(NamedImage(w, "DecorationIcon"))) return false;
    seen.rePurchase = true;
    return closeBy(w->CancelControl());
  });
  run.Add("the gift of bells is read", [](int) {
    TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
    TMBGlobalMailContainer* mail = ctx ? ctx->mailContainer() : nullptr;
    if (!QueueIdle() || !mail) return false;
    for (const TMBGiftProperty& g : mail->Gifts())
      if (g.gguid == kBellGift) {
        Router()->evt_GiftMailShow.Fire(const_cast<TMBGiftProperty*>(&g));
        return true;
      }
    return false;
  });
  run.Add("the bell shows; the cross", [&seen, closeBy](int) {
    auto* w = ActiveModal<TMBUIWindowGiftMailRead>();
    if (!w || w->Closing() || !Drawn(w->RewardIcon())) return false;
    seen.gift = true;
    return closeBy(w->CloseControl());
  });
  run.Add("closed", [](int) { return QueueIdle(); });
}

void ExpectAllSeen(const RunningDriver& run, const Seen& seen) {
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(seen.reward);
  EXPECT_TRUE(seen.upgrade);
  EXPECT_TRUE(seen.rePurchase);
  EXPECT_TRUE(seen.gift);
  EXPECT_TRUE(seen.clicked) << "the OK played the click";
}

TEST_F(RunningClient, TheMessageWindowsDrawTheirIconsFromTheResources) {
  RunningDriver run;
  Seen seen;
  AddIconWindows(run, seen);
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  ExpectAllSeen(run, seen);
}

TEST_F(BundleRoad, TheMessageWindowsDrawTheirIconsFromTheBundles) {
  RunningDriver run;
  Seen seen;
  AddIconWindows(run, seen);
  RoadOptions o = BundleOptions();
  o.playerReadsPopups = true;
  o.afterHouse = [&run](int frame) { return run.Frame(frame); };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  ExpectAllSeen(run, seen);
}

}  // namespace window_icons_run
}  // namespace tmb::app::testing
