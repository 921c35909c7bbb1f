// The farms of the running client against the loopback game server: the sample world's farms in
// every state, an upgrade the server grants through the network front, and a farm worked through its
// menu as the player works it.

#include <chrono>
#include <functional>

#include <nlohmann/json.hpp>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/media/animation.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/product_list_window.h"
#include "features/shops/shop_floor.h"
#include "protocol/front/network.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tools/game_server/sample_world.h"
#include "ui/hud/farm_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/upgrade_window.h"
#include "world/base/tables.h"
#include "world/base/touch.h"
#include "world/furniture/farm.h"
#include "world/house/furniture_kinds.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"
#include "world/scene/furniture_controller.h"

namespace tmb::app::testing {
namespace {

// The pieces of one kind (an item id's millions) the sample world places in the house.
int SamplePlaced(int32_t kind) {
  int n = 0;
  for (const loopback::SampleWorld::FurnitureRow& f : loopback::SampleWorld{}.furniture)
    n += f.map != 0 && f.furnitureId / 1000000 == kind;
  return n;
}

// The work clips a farm plays, named after its model, that are running now.
std::vector<std::string> WorkClipsPlaying(TMBFurnitureBase* f) {
  std::vector<std::string> out;
  engine::Animation* a = f ? f->AnimationRef() : nullptr;
  if (!a || !f->property) return out;
  for (const char* suffix : {"_In", "_Loop", "_Out", "_Off"})
    if (const std::string name = std::to_string(f->property->id) + suffix; a->IsPlaying(name))
      out.push_back(name);
  return out;
}

bool Plays(const std::vector<std::string>& clips, const std::string& suffix) {
  for (const std::string& c : clips)
    if (c.size() >= suffix.size() && c.compare(c.size() - suffix.size(), suffix.size(), suffix) == 0)
      return true;
  return false;
}

// The orchard waits for a harvest beside an idle slot; the vegetable patch produces in both slots and
// plays its work clips while it does. Every piece is its kind's object, and the furniture controllers
// stand on the controllers object.
TEST_F(RunningClient, TheSampleFarmsStandInEveryStateAndEachPieceIsItsKind) {
  std::vector<FarmRewardStatus> orchard, patch;
  bool orchardBusy = false, patchBusy = true, controllers = false;
  bool patchWorkPlayed = false, orchardWorkPlayed = false;
  int appliances = 0, decorations = 0, desires = 0, utilities = 0;
  const RoadReport report = Run([&](int frame) {
    if (frame < 2) return true;
    if (TMBFurnitureFarm* f = OwnFarm(611))
      orchardWorkPlayed = orchardWorkPlayed || !WorkClipsPlaying(f).empty();
    if (TMBFurnitureFarm* f = OwnFarm(612)) {
      const std::vector<std::string> clips = WorkClipsPlaying(f);
      patchWorkPlayed = patchWorkPlayed || Plays(clips, "_In") || Plays(clips, "_Loop");
    }
    for (auto [fguid, out] : {std::pair{611, &orchard}, std::pair{612, &patch}})
      if (TMBFurnitureFarm* f = OwnFarm(fguid))
        for (const TMBFurnitureFarmSlot* s : f->slots) out->push_back(s->rewardStatus);
    if (TMBFurnitureFarm* f = OwnFarm(611)) orchardBusy = f->DonTouchMe();
    if (TMBFurnitureFarm* f = OwnFarm(612)) patchBusy = f->DonTouchMe();
    TMBGlobalFurnitureContainer* fc = house::Furnitures();
    for (TMBFurnitureBase* f : fc->GetFurnitures(FURNITURE_TYPE_APPLIANCE))
      appliances += dynamic_cast<TMBFurnitureAppliance*>(f) != nullptr;
    for (TMBFurnitureBase* f : fc->GetFurnitures(FURNITURE_TYPE_DECORATION))
      decorations += dynamic_cast<TMBFurnitureDecoration*>(f) != nullptr;
    for (TMBFurnitureBase* f : fc->GetFurnitures(FURNITURE_TYPE_DESIRE))
      desires += dynamic_cast<TMBFurnitureDesire*>(f) != nullptr;
    for (TMBFurnitureBase* f : fc->GetFurnitures(FURNITURE_TYPE_UTILITY))
      utilities += dynamic_cast<TMBFurnitureUtility*>(f) != nullptr;
    engine::Runtime* rt = engine::Runtime::Current();
    controllers = rt->FindObjectOfType<TMBControllerFurniture>() &&
                  rt->FindObjectOfType<TMBControllerFurnitureEffect>();
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(orchard, (std::vector<FarmRewardStatus>{FarmRewardStatus::Done, FarmRewardStatus::Idle}));
  EXPECT_EQ(patch,
            (std::vector<FarmRewardStatus>{FarmRewardStatus::InCoolTime, FarmRewardStatus::InCoolTime}));
  EXPECT_TRUE(orchardBusy) << "a farm with a harvest waiting opens no menu";
  EXPECT_FALSE(patchBusy);
  EXPECT_TRUE(patchWorkPlayed) << "a producing farm plays its work clips";
  EXPECT_FALSE(orchardWorkPlayed) << "a farm waiting for its harvest plays none";
  // As many of each kind as the sample house places (appliances, desire pieces, decorations, and the
  // bistro and the lucky cat among the utilities), and some of each.
  const int placedAppliances = SamplePlaced(3), placedDesires = SamplePlaced(8),
            placedDecorations = SamplePlaced(5), placedUtilities = SamplePlaced(10);
  for (int placed : {placedAppliances, placedDesires, placedDecorations, placedUtilities})
    EXPECT_GT(placed, 0);
  EXPECT_EQ(appliances, placedAppliances);
  EXPECT_EQ(desires, placedDesires);
  EXPECT_EQ(decorations, placedDecorations);
  EXPECT_EQ(utilities, placedUtilities);
  EXPECT_TRUE(controllers);
}

// The server grants the orchard's upgrade for money: the farm is a level up with one more idle slot,
// and the player's money is what the server says.
TEST_F(RunningClient, AnUpgradeTheServerGrantsGivesTheFarmItsNewSlot) {
  bool sent = false;
  size_t slots = 0;
  int32_t level = 0, money = -1;
  FarmRewardStatus added = FarmRewardStatus::Done;
  const RoadReport report = Run([&](int frame) {
    TMBFurnitureFarm* f = OwnFarm(611);
    if (!f) return frame < 10;
    if (!sent) {
      sent = TMBGlobalBinder::instance()->Network()->ReqUpgradeFurniture(FURNITURE_TYPE_FARM, 611, 0);
      return sent;
    }
    if (f->slots.size() < 3) return frame < 600;
    slots = f->slots.size();
    level = f->property->Farm()->level;
    added = f->GetSlot(3)->rewardStatus;
    money = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Money();
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(sent);
  EXPECT_EQ(slots, 3u);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(added, FarmRewardStatus::Idle);
  EXPECT_EQ(money, 3100 - 900) << "the orchard's second level costs 1000, less 호두's 10 per cent";
}

}  // namespace
}  // namespace tmb::app::testing

namespace tmb::app::testing {
namespace {

constexpr int64_t kOrchard = 611;
constexpr int32_t kApple = 2000001, kStrawberry = 2000002;

// A point of the farm's touch box above the floor it stands in.
engine::Vector3 FarmCentre(TMBFurnitureFarm* f) {
  engine::BoxCollider* c = f->deployCollider();
  return (c ? c->transform().TransformPoint(c->center()) : f->transform().position()) +
         engine::Vector3(0, 0.3f, 0);
}

nlohmann::json ServerFarm(LocalPeers& peers, int64_t fguid) {
  return nlohmann::json::parse(peers.GameFarm(fguid));
}

TMBUIFarmSlotButton* SlotButton(TMBUIFarmMenu* menu, size_t i) {
  if (!menu || i >= menu->slotButtons.size() || !menu->slotButtons[i]) return nullptr;
  return menu->slotButtons[i]->GetComponent<TMBUIFarmSlotButton>();
}

TMBKilnUIMessageWindow* ActiveMessageWindow() {
  TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
  engine::SceneObject* w = m ? m->ActiveWindow() : nullptr;
  return w ? w->GetComponent<TMBKilnUIMessageWindow>() : nullptr;
}

// The orchard harvested by a touch, production started from its menu's slot and start buttons,
// finished now for a gem through the menu's tick and finish buttons and the question window, a
// second production left to run out on the clocks and harvested; the server holds each change, the
// player sees the money, the gems and the harvest. What the server refuses changes nothing.
TEST_F(RunningClient, AFarmIsWorkedThroughItsMenuAndTheServerKeepsItsRules) {
  RunningDriver run;
  TMBFurnitureFarm* farm = nullptr;
  TMBUIFarmMenu* menu = nullptr;
  int32_t apples = 0, money = 0, cash = 0, moneyShown = 0, cashShown = 0;
  int32_t applesAfterFirst = -1, applesAfterSecond = -1, strawberriesAfter = -1;
  nlohmann::json started, finished, emptied, refused, upgraded;
  bool thirdWasUnlock = false;
  int32_t upgradePrice = 0, levelShown = 0, moneyAfterUpgrade = 0;
  bool harvestIconShown = false, availableIconShown = false, menuHasTenButtons = false, startWasOff = false;
  bool workingIconDrawn = false, workPlayed = false, workEnded = false;
  int32_t gemTotalShown = 0;
  std::vector<FarmRewardStatus> before, after;
  struct Refusal : TMBSubscriber {
    std::function<void()> onNotice;
    void On(const std::string&, const std::string&, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
      if (onNotice) onNotice();
      onNotice = nullptr;
    }
  } refusal;
  TestClock clock;
  auto user = [] { return &TMBGlobalBinder::instance()->UserInfo()->MyInfo; };
  auto front = [] { return TMBGlobalBinder::instance()->Network(); };
  auto iconMessage = [&]() -> std::string {
    engine::SceneObject* icon = farm ? farm->icon.get() : nullptr;
    if (!icon || icon->children().empty()) return {};
    auto* t = icon->children().front()->GetComponent<TMBTouch>();
    return t ? t->touchMeHandler : std::string();
  };
  // A tap where nothing stands in front of the farm (a cat may walk by): the player waits for a
  // clear spot, or taps the farm's icon.
  auto touchFarm = [&] {
    const engine::Vector3 c = FarmCentre(farm);
    const std::initializer_list<engine::Vector3> around{{0, 0, 0},     {0, 0.15f, 0},     {0, -0.15f, 0},
                                                        {-0.5f, 0, 0}, {-0.5f, 0.15f, 0}, {-0.5f, -0.15f, 0},
                                                        {0.5f, 0, 0},  {0.5f, 0.15f, 0},  {0.5f, -0.15f, 0}};
    return TouchDownOn(3, {&farm->deployCollider()->object(), farm->icon.get()}, c, around);
  };
  auto release = [](int) {
    TouchUp(3);
    return true;
  };
  // A harvest tap that started nothing (on a loaded machine a closing window can still take it): the
  // player taps again once a while has passed with the harvest still waiting and nothing asked.
  int lastTap = -1;
  bool tapHeld = false;
  auto tapAgainIfIgnored = [&](int frame) {
    if (tapHeld) {
      TouchUp(3);
      tapHeld = false;
      lastTap = frame;
    } else if (!farm->isDonTouchMe && run.Since(frame) > 30 && frame - lastTap > 30) {
      tapHeld = touchFarm();
    }
    return false;
  };

  run.Add("the orchard stands with its harvest icon", [&](int) {
    farm = OwnFarm(kOrchard);
    if (!farm || !farm->icon) return false;
    harvestIconShown = iconMessage() == "OnReward";
    apples = house::GetItemCount(kApple);
    money = user()->Money();
    cash = user()->Cash();
    // Brought to the middle of the screen, as the player would scroll to it.
    LookAt(farm->object(), 1);
    return true;
  });
  run.Add("a touch on the orchard harvests it", [&](int) { return touchFarm(); });
  run.Add("release", release);
  run.Add("the harvest lands", [&](int) {
    if (farm->DoesExistRewardWorkDoneSlot() || farm->isDonTouchMe || farm->progress) return false;
    applesAfterFirst = house::GetItemCount(kApple);
    availableIconShown = iconMessage() == "OnTouchFarmAvailable";
    emptied = ServerFarm(*peers_, kOrchard);
    return true;
  });
  run.Add("a touch on the orchard opens its menu", [&](int) { return touchFarm(); });
  run.Add("release", release);
  run.Add("the menu shows the orchard's slots", [&](int frame) {
    menu = ShownFarmMenu();
    if (!menu || menu->slotButtons.size() != 10 || run.Since(frame) < 3) return false;
    menuHasTenButtons = true;
    auto* start = menu->navigation->FindControl(menu->ProductionStartButton());
    startWasOff = start && start->disabled;
    return PressButton(SlotButton(menu, 0)->SlotButton.get());
  });
  run.Add("the product list's apple fills the slot", [&](int) {
    auto* list = engine::Runtime::Current()->FindObjectOfType<TMBUIFSWindowProductList>();
    const TMBKilnUIShopFloor::Card* card = list && list->object().active_in_hierarchy() && list->Catalog()
                                               ? list->Catalog()->CardOfProduct(kApple)
                                               : nullptr;
    if (card && card->button && card->button->interactable()) card->button->Press();
    return farm->GetSlot(1)->IsWaitingWork();
  });
  run.Add("start", [&](int frame) {
    if (run.Since(frame) < 2) return false;
    return PressButton(menu->ProductionStartButton());
  });
  run.Add("production runs on both sides", [&](int) {
    if (!farm->GetSlot(1)->IsInCoolTime() || farm->isDonTouchMe) return false;
    started = ServerFarm(*peers_, kOrchard);
    moneyShown = user()->Money();
    return true;
  });
  // The menu's selection bounce may hold the work clips back a moment; they follow it.
  run.Add("the orchard plays its work", [&](int frame) {
    const std::vector<std::string> clips = WorkClipsPlaying(farm);
    workPlayed = Plays(clips, "_In") || Plays(clips, "_Loop");
    return workPlayed || run.Since(frame) > 90;
  });
  run.Add("the menu again, for finishing now", [&](int) { return touchFarm(); });
  run.Add("release", release);
  run.Add("tick the working slot", [&](int frame) {
    menu = ShownFarmMenu();
    TMBUIFarmSlotButton* b = SlotButton(menu, 0);
    if (!b || !b->UseCheckButton() || run.Since(frame) < 3) return false;
    // The working slot shows the apple drawn from the product icons.
    const TMBItemMetaDataBase* apple = TMBMetaDataBinder::instance().itemMetaData().GetData(kApple);
    workingIconDrawn = apple && DrawsIcon(b->iconSpriteCheck.get(), "TMB_ProductIcon", apple->icon);
    return PressButton(b->CheckButton.get());
  });
  run.Add("finish now", [&](int frame) {
    if (!menu->UseGemPanel->active_in_hierarchy() || run.Since(frame) < 2) return false;
    gemTotalShown = std::stoi(menu->GemLabel->Text());
    return PressButton(menu->ImmediateDoneButton());
  });
  run.Add("confirm the price", [&](int frame) {
    TMBKilnUIMessageWindow* w = ActiveMessageWindow();
    if (!w || !w->ConfirmControl() || run.Since(frame) < 3) return false;
    w->ConfirmControl()->Press();
    return true;
  });
  run.Add("the slot is done and paid for", [&](int) {
    if (!farm->DoesExistRewardWorkDoneSlot()) return false;
    finished = ServerFarm(*peers_, kOrchard);
    cashShown = user()->Cash();
    const std::vector<std::string> clips = WorkClipsPlaying(farm);
    workEnded = (Plays(clips, "_Out") || Plays(clips, "_Off")) && !Plays(clips, "_Loop");
    return true;
  });
  run.Add("harvest it", [&](int frame) { return run.Since(frame) > 2 && touchFarm(); });
  run.Add("release", release);
  run.Add("the second harvest lands", [&](int frame) {
    if (farm->DoesExistRewardWorkDoneSlot() || farm->isDonTouchMe) return tapAgainIfIgnored(frame);
    applesAfterSecond = house::GetItemCount(kApple);
    return true;
  });
  run.Add("strawberries, started through the network front", [&](int) {
    farm->GetSlot(2)->product = world::Items().GetProductData(kStrawberry);
    return ReqWorkFarm(*farm);
  });
  run.Add("they grow", [&](int) { return farm->GetSlot(2)->IsInCoolTime(); });
  run.Add("both clocks move on two minutes", [&](int) {
    clock.Advance(*peers_, 125);
    return true;
  });
  run.Add("ripe", [&](int) { return farm->GetSlot(2)->rewardStatus == FarmRewardStatus::Done; });
  run.Add("harvest them", [&](int frame) { return run.Since(frame) > 2 && touchFarm(); });
  run.Add("release", release);
  run.Add("the strawberries land", [&](int frame) {
    if (farm->DoesExistRewardWorkDoneSlot() || farm->isDonTouchMe) return tapAgainIfIgnored(frame);
    strawberriesAfter = house::GetItemCount(kStrawberry);
    return true;
  });

  run.Add("the menu again, for a third slot", [&](int frame) { return run.Since(frame) > 2 && touchFarm(); });
  run.Add("release", release);
  run.Add("the open position asks for the upgrade", [&](int frame) {
    menu = ShownFarmMenu();
    TMBUIFarmSlotButton* b = SlotButton(menu, 2);
    if (!b || run.Since(frame) < 3) return false;
    thirdWasUnlock = b->state() == TMBUIFarmSlotButton::State::Unlock;
    return PressButton(b->UnLockButton.get());
  });
  run.Add("the upgrade window pays with money", [&](int frame) {
    TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
    engine::SceneObject* w = m ? m->ActiveWindow() : nullptr;
    auto* upgrade = w ? w->GetComponent<TMBUIWindowUpgrade>() : nullptr;
    if (!upgrade || !upgrade->moneyButton || run.Since(frame) < 3) return false;
    upgradePrice = upgrade->requiredMoney;
    upgrade->moneyButton->Press();
    return true;
  });
  run.Add("the orchard has its third slot", [&](int) {
    if (farm->slots.size() != 3 || farm->isDonTouchMe) return false;
    upgraded = ServerFarm(*peers_, kOrchard);
    levelShown = house::GetLevel(farm);
    moneyAfterUpgrade = user()->Money();
    return true;
  });
  run.Add("apples again, started through the network front", [&](int) {
    farm->GetSlot(1)->product = world::Items().GetProductData(kApple);
    return ReqWorkFarm(*farm);
  });
  run.Add("they grow", [&](int) { return farm->GetSlot(1)->IsInCoolTime() && !farm->isDonTouchMe; });
  run.Add("a busy slot, a harvest before its time and a short price go out", [&](int) {
    for (const TMBFurnitureFarmSlot* s : farm->slots) before.push_back(s->rewardStatus);
    // The refused price is the last of the three replies: by its notice the others
    // have been handled.
    refusal.onNotice = [&] {
      for (const TMBFurnitureFarmSlot* s : farm->slots) after.push_back(s->rewardStatus);
      refused = ServerFarm(*peers_, kOrchard);
    };
    TMBGlobalBinder::instance()->router()->evt_NotifyPopupShow.Register({&refusal, &Refusal::On});
    front()->ReqWorkFarm(kOrchard, {{1, kApple}});
    front()->ReqRewardFarm(kOrchard);
    front()->ReqUpdateFarm(kOrchard, {1}, 0);
    return true;
  });
  // The notice ends the headless run, as every notice does.
  run.Add("the price is refused with a notice", [&](int) { return false; });

  run.onTimeout = [&] {
    if (!farm) return std::string("no farm");
    return std::string("done slot ") + (farm->DoesExistRewardWorkDoneSlot() ? "yes" : "no") + ", busy " +
           (farm->isDonTouchMe ? "yes" : "no") + ", icon " + iconMessage();
  };
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.at, run.steps.size() - 1) << report.error;
  EXPECT_NE(report.error.find("746"), std::string::npos) << "the refused price's notice: " << report.error;
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(harvestIconShown);
  EXPECT_TRUE(availableIconShown) << "after the harvest the orchard is free to work";
  EXPECT_TRUE(workPlayed) << "a started production plays the orchard's work clips";
  EXPECT_TRUE(workEnded) << "a finished one winds them down";
  EXPECT_EQ(applesAfterFirst, apples + 1);
  EXPECT_EQ(emptied["slots"][0]["item"], 0) << emptied.dump();
  EXPECT_TRUE(menuHasTenButtons);
  EXPECT_TRUE(startWasOff) << "nothing was chosen yet";
  EXPECT_EQ(started["slots"][0]["item"], kApple) << started.dump();
  EXPECT_EQ(started["money"], money - 10) << "an apple costs 10";
  EXPECT_EQ(moneyShown, money - 10);
  EXPECT_EQ(gemTotalShown, 1);
  EXPECT_TRUE(workingIconDrawn) << "the working slot's product icon";
  EXPECT_EQ(finished["cash"], cash - 1) << finished.dump();
  EXPECT_EQ(cashShown, cash - 1);
  EXPECT_EQ(applesAfterSecond, apples + 2);
  EXPECT_EQ(strawberriesAfter, 1);
  EXPECT_TRUE(thirdWasUnlock) << "the player's level allows the third slot";
  // The money below: an apple 10, strawberries 20, the upgrade 1000 less 호두's 10 per cent.
  EXPECT_EQ(upgradePrice, 900);
  EXPECT_EQ(upgraded["lev"], 2) << upgraded.dump();
  EXPECT_EQ(upgraded["slots"].size(), 3u);
  EXPECT_EQ(levelShown, 2);
  EXPECT_EQ(moneyAfterUpgrade, money - 10 - 20 - 900);
  EXPECT_EQ(upgraded["money"], money - 10 - 20 - 900);
  EXPECT_EQ(after, before) << "refused requests change no slot";
  EXPECT_EQ(after, (std::vector<FarmRewardStatus>{FarmRewardStatus::InCoolTime, FarmRewardStatus::Idle,
                                                  FarmRewardStatus::Idle}));
  EXPECT_EQ(refused["slots"][0]["item"], kApple) << refused.dump();
  EXPECT_EQ(refused["cash"], cash - 1) << "no gem was taken for the refused price";
}

}  // namespace
}  // namespace tmb::app::testing
