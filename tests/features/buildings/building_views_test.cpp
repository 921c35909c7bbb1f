// The buildings at the foot of the tree: the look each shows for the flags of the house on screen, the
// unlock of a flag set during play at home (queued as a popup event, the locked model for its length
// under the dark plane, then the open one with its sign), the inventory's reward target, the bistro's
// signs by its menu stock, and in a friend's house the scene's statics showing the shops' looks and
// the bistro's signs with the models the views handed over.

#include "features/buildings/building_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/bistro_container.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
#include "engine/media/animation.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "features/rewards/popup_event.h"
#include "tests/paths.h"
#include "tests/support/tables.h"
#include "ui/hud/navigation.h"
#include "ui/hud/world_panels.h"
#include "world/base/tables.h"
#include "world/base/utility_objects.h"
#include "world/house/tree_builder.h"
#include "world/scene/friends_statics.h"

namespace tmb::testing {
namespace {

using Types = TMBViewBaseBuilding::Types;

struct UnlockLog : TMBSubscriber {
  std::vector<std::string> seen;
  engine::SceneObject* unlocked = nullptr;
  engine::SceneObject* rewardTarget = nullptr;
  void Unlock(engine::SceneObject* o) {
    unlocked = o;
    seen.push_back("unlock");
  }
  void Finished() { seen.push_back("finished"); }
  void Target(engine::SceneObject* o) { rewardTarget = o; }
};

class BuildingViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources");
    TMBMetaDataBinder& t = TMBMetaDataBinder::instance();
    testing::LoadSampleTables({&t.itemMetaData(), &t.bistroMenuMetaData()});
    TMBTreeBuilder::TreeId = 6000001;
    InstallPlayerStateSeams();
    clock_ = std::make_shared<engine::ManualClock>();
    rt_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{clock_});
    router_ = TMBGlobalBinder::instance()->router();
    router_->evt_UnlockBaseBuilding.Register({&log_, &UnlockLog::Unlock});
    router_->evt_UnlockBaseBuildingEffectFinished.Register({&log_, &UnlockLog::Finished});
    router_->evt_RewardProductTargetCreated.Register({&log_, &UnlockLog::Target});
    user_ = TMBGlobalBinder::instance()->UserInfo();
    user_->MyInfo.SetKakaoId("me");
    user_->SceneInfo.SetKakaoId("me");
    engine::SceneObject* controllers = rt_->CreateObject("Controller");
    popups_ = controllers->AddComponent<TMBControllerPopupEvent>();
    statics_ = controllers->AddComponent<TMBControllerFriendsStatics>();
    engine::SceneObject* dark = rt_->CreateObject("DarkPlane");
    dark_ = dark->AddComponent<TMBDarkPlane>();
    dark_->target = rt_->CreateObject("Plane", dark);
    dark_->Disable();
    TMBGlobalUtil::setCameraControl.Fill([this](bool on) { cameraControl_.push_back(on); });
  }
  void TearDown() override {
    TMBGlobalUtil::setCameraControl.Clear();
    rt_.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    engine::Application::Reset();
  }

  // A building as the start-up makes it: asleep while its settings go in, with its sign.
  TMBViewBaseBuilding* Building(Types type) {
    engine::SceneObject* o = rt_->CreateObject("Building");
    o->SetActive(false);
    engine::SceneObject* sign = rt_->CreateObject("SignPanel", o);
    auto* panel = sign->AddComponent<TMBKilnUIWorldPanel>();
    TMBKilnUIHudGraphic* text = TMBKilnUIHudGraphic::AddText(sign, "SignText", 0, 0, 180, 40, 24, "", 10);
    auto* v = o->AddComponent<TMBViewBaseBuilding>();
    v->type = type;
    v->signPanel = panel;
    v->signText = text;
    if (type == Types::Bistro) o->AddComponent<TMBViewBistro>();
    o->SetActive(true);
    return v;
  }
  // The house has loaded and its loading animation has ended.
  void HouseShown() {
    router_->evt_TreeLoadingEnded.Fire();
    router_->evt_SceneLoadingAnimationStarted.Fire();
    router_->evt_SceneLoadingAnimationFinished.Fire();
    Frame();
  }
  void Frame(double seconds = 0.1) {
    clock_->Advance(seconds);
    rt_->Step();
  }
  static bool Shown(const engine::SceneObject* o) { return o && o->active_self(); }
  static bool SignShown(TMBViewBaseBuilding* v) {
    return v->signPanel && v->signPanel->object().active_self();
  }

  std::shared_ptr<engine::ManualClock> clock_;
  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalEventRouter* router_ = nullptr;
  // A friend of level 1 under the id "friend".
  TMBFriendPtr AddLevelOneFriend() {
    TMBFriendRecord record;
    record.kakaoid = "friend";
    record.lev = 1;
    user_->MyInfo.AddFriend(record);
    return user_->MyInfo.FindFriend("friend");
  }
  TMBGlobalUserInfo* user_ = nullptr;
  TMBControllerPopupEvent* popups_ = nullptr;
  TMBControllerFriendsStatics* statics_ = nullptr;
  TMBDarkPlane* dark_ = nullptr;
  std::vector<bool> cameraControl_;
  UnlockLog log_;
};

// A visited house's flags, as they came with the visit.
TEST_F(BuildingViewsTest, AHouseLoadedWithItsFlagsShowsEachBuildingAtOnce) {
  struct Case {
    Types type;
    const char* flags;
    bool open;
  } cases[] = {
      {Types::BeautyShop, "TSRB", true}, {Types::BeautyShop, "TSR", false},
      {Types::Bistro, "TB", true},       {Types::Bistro, "TR", false},
      {Types::InteriorShop, "S", true},  {Types::InteriorShop, "RB", false},
      {Types::Inventory, "", true},      {Types::Inventory, "SRB", true},
  };
  // The bistro follows the friend's record rather than the flags.
  TMBFriendPtr f = AddLevelOneFriend();
  ASSERT_NE(f, nullptr);
  user_->SceneInfo.SetKakaoId("friend");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("type ") + std::to_string(static_cast<int>(c.type)) + " flags " + c.flags);
    user_->SceneInfo.SetFlags(c.flags);
    f->isBistroOpen = c.open;
    TMBViewBaseBuilding* v = Building(c.type);
    HouseShown();
    EXPECT_TRUE(v->Available());
    EXPECT_EQ(Shown(v->Normal()), c.open);
    if (c.type != Types::Inventory) {
      EXPECT_EQ(Shown(v->Locked()), !c.open);
    }
    EXPECT_EQ(SignShown(v), c.open);
    EXPECT_EQ(v->signText->Text(), TMBLocalization::Get(TMBViewBaseBuilding::SignKey(c.type)));
    EXPECT_FALSE(popups_->Contains(TMBViewBaseBuilding::PopupType(c.type))) << "no unlock for a loaded flag";
    v->object().Destroy();
    Frame();
  }
  EXPECT_TRUE(log_.seen.empty());
}

TEST_F(BuildingViewsTest, AFlagSetDuringPlayAtHomeUnlocksInTurnUnderTheDarkPlane) {
  user_->MyInfo.SetFlags("TS");
  TMBViewBaseBuilding* beauty = Building(Types::BeautyShop);
  TMBViewBaseBuilding* bistro = Building(Types::Bistro);
  HouseShown();
  ASSERT_TRUE(Shown(beauty->Locked()));
  ASSERT_FALSE(SignShown(beauty));
  // "B" opens the beauty shop only: one popup event of its type, for 3.07 seconds.
  user_->MyInfo.SetFlags("B");
  ASSERT_TRUE(popups_->Contains(TMBPopupEvent_Type::BeautyShop));
  EXPECT_EQ(popups_->Queue().size(), 1u);
  Frame();
  ASSERT_EQ(popups_->GetCurrentEventType(), TMBPopupEvent_Type::BeautyShop);
  EXPECT_FLOAT_EQ(popups_->CurrentEvent().duration, 3.07f);
  EXPECT_TRUE(Shown(bistro->Locked())) << "a letter of another building changes nothing";
  // The unlock shows the locked model for 2.07 seconds under the dark plane, the camera held.
  EXPECT_EQ(log_.seen, (std::vector<std::string>{"unlock"}));
  EXPECT_EQ(log_.unlocked, beauty->Normal());
  EXPECT_TRUE(dark_->IsEnabled());
  EXPECT_EQ(cameraControl_, (std::vector<bool>{false}));
  double locked = 0;
  for (int i = 0; i < 40 && log_.seen.size() < 2; ++i) {
    EXPECT_TRUE(Shown(beauty->Locked()));
    EXPECT_FALSE(Shown(beauty->Normal()));
    EXPECT_FALSE(SignShown(beauty));
    Frame();
    locked += 0.1;
  }
  EXPECT_NEAR(locked, 2.07, 0.11);
  EXPECT_FALSE(Shown(beauty->Locked()));
  EXPECT_TRUE(Shown(beauty->Normal()));
  EXPECT_TRUE(SignShown(beauty));
  EXPECT_EQ(log_.seen, (std::vector<std::string>{"unlock", "finished"}));
  EXPECT_TRUE(dark_->IsEnabled()) << "the dark plane stays for the rest of the event";
  double event = locked;
  for (int i = 0; i < 40 && popups_->GetCurrentEventType() != TMBPopupEvent_Type::None; ++i) {
    Frame();
    event += 0.1;
  }
  EXPECT_NEAR(event, 3.07, 0.11);
  EXPECT_FALSE(dark_->IsEnabled());
  EXPECT_EQ(cameraControl_, (std::vector<bool>{false, true}));
  // Open for good: the next house load keeps it so, without another unlock.
  HouseShown();
  EXPECT_TRUE(Shown(beauty->Normal()));
  EXPECT_FALSE(popups_->Contains(TMBPopupEvent_Type::BeautyShop));
  EXPECT_EQ(log_.seen.size(), 2u);
}

// The player's own flag set while a friend's house shows is not the friend's: the friend's shop stays
// as the friend's flags have it, and the player's opens with the own house, without an unlock.
TEST_F(BuildingViewsTest, TheOwnFlagSetInAFriendsHouseOpensTheOwnShopAtHome) {
  user_->SceneInfo.SetKakaoId("friend");
  user_->SceneInfo.SetFlags("T");
  TMBViewBaseBuilding* beauty = Building(Types::BeautyShop);
  HouseShown();
  ASSERT_TRUE(Shown(beauty->Locked()));
  user_->MyInfo.SetFlags("B");
  Frame();
  EXPECT_TRUE(Shown(beauty->Locked()));
  EXPECT_FALSE(Shown(beauty->Normal()));
  EXPECT_FALSE(popups_->Contains(TMBPopupEvent_Type::BeautyShop));
  EXPECT_EQ(popups_->GetCurrentEventType(), TMBPopupEvent_Type::None);
  user_->SceneInfo.SetKakaoId("me");
  HouseShown();
  EXPECT_TRUE(Shown(beauty->Normal()));
  EXPECT_FALSE(Shown(beauty->Locked()));
  EXPECT_TRUE(SignShown(beauty));
  EXPECT_FALSE(popups_->Contains(TMBPopupEvent_Type::BeautyShop));
  EXPECT_TRUE(log_.seen.empty());
}

// An unlock still waiting in the popup queue when the house turns to a friend's does not play there: the
// friend's shop keeps the friend's look, no dark plane comes up and the camera stays free; the own shop is
// open once the own house shows again.
TEST_F(BuildingViewsTest, AnUnlockWaitingWhileAFriendsHouseLoadsPlaysNotThere) {
  user_->MyInfo.SetFlags("TS");
  TMBViewBaseBuilding* beauty = Building(Types::BeautyShop);
  HouseShown();
  user_->MyInfo.SetFlags("B");
  ASSERT_TRUE(popups_->Contains(TMBPopupEvent_Type::BeautyShop));
  user_->SceneInfo.SetKakaoId("friend");
  user_->SceneInfo.SetFlags("T");
  HouseShown();
  for (int i = 0; i < 40; ++i) {
    EXPECT_TRUE(Shown(beauty->Locked()));
    EXPECT_FALSE(Shown(beauty->Normal()));
    Frame();
  }
  EXPECT_TRUE(log_.seen.empty());
  EXPECT_FALSE(dark_->IsEnabled());
  EXPECT_EQ(std::count(cameraControl_.begin(), cameraControl_.end(), false), 0) << "the camera is not held";
  EXPECT_EQ(popups_->GetCurrentEventType(), TMBPopupEvent_Type::None);
  user_->SceneInfo.SetKakaoId("me");
  HouseShown();
  EXPECT_TRUE(Shown(beauty->Normal()));
  EXPECT_FALSE(Shown(beauty->Locked()));
}

TEST_F(BuildingViewsTest, TheInventoryHandsItsRewardTargetOnceLoaded) {
  TMBViewBaseBuilding* inventory = Building(Types::Inventory);
  EXPECT_EQ(log_.rewardTarget, nullptr);
  HouseShown();
  ASSERT_NE(log_.rewardTarget, nullptr);
  EXPECT_EQ(log_.rewardTarget->name(), "RewardProductTarget");
  EXPECT_TRUE(log_.rewardTarget->transform().IsChildOf(inventory->Normal()->transform()));
}

// The player's bistro by its menus: menu 1 takes two orders ("accept_cnt" 2).
TEST_F(BuildingViewsTest, TheBistroShowsItsSignsAndPlaysByItsMenuStock) {
  struct Case {
    const char* name;
    std::vector<const char*> orders;  // states of orders for menu 1
    bool opened;
    std::vector<int> signs;
    bool playing;
  } cases[] = {
      {"a free order slot and one waiting", {"A", "O"}, true, {0, 1, 3}, true},
      {"a free slot, none waiting", {"A"}, true, {0, 1}, true},
      {"as many accepted as it takes", {"A", "A"}, true, {2}, false},
      {"no menu on", {}, false, {2}, false},
  };
  user_->MyInfo.SetFlags("R");
  TMBViewBaseBuilding* building = Building(Types::Bistro);
  auto* view = building->GetComponent<TMBViewBistro>();
  HouseShown();
  ASSERT_TRUE(Shown(building->Normal()));
  TMBGlobalBistroContainer* bistro = TMBGameContextBinder::instance()->bistroContainer();
  auto* anim = building->Normal()->GetComponentInChildren<engine::Animation>(true);
  ASSERT_NE(anim, nullptr);
  ASSERT_FALSE(bistro->MenuEntries().empty());
  ASSERT_NE(bistro->GetMenuEntry(1), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bistro->ClearOrderEntry();
    int64_t guid = 1;
    for (const char* state : c.orders) bistro->AddOrderEntry({guid++, 1, "friend", "", "", "", state});
    bistro->GetMenuEntry(1)->SetOpened(c.opened);
    router_->evt_BistroOrderChanged.Fire();
    Frame();
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i)
      if (view->SymbolShown(i)) shown.push_back(i);
    EXPECT_EQ(shown, c.signs);
    EXPECT_EQ(view->IsExistStock(), c.playing);
    EXPECT_EQ(anim->is_playing(), c.playing);
  }
}

// A friend's shops by the friend's flags, and the bistro by the friend's record and menus: menu 1, the
// only one a level-1 friend has on, takes two orders. The statics show them with the views' models;
// at home the bistro's view keeps its own signs.
TEST_F(BuildingViewsTest, AFriendsShopsAndBistroSignsAreTheStaticsToShow) {
  TMBFriendPtr f = AddLevelOneFriend();
  ASSERT_NE(f, nullptr);
  TMBGlobalBistroContainer* bistro = TMBGameContextBinder::instance()->bistroContainer();
  auto menus = [&](std::vector<const char*> states) {
    TMBFriendDataRecord d;
    d.kakaoid = "friend";
    d.lev = 1;
    int64_t guid = 100;
    for (const char* s : states) d.bistro_order.push_back({guid++, 1, "x", "", "", "", s});
    if (auto held = bistro->GetFriendMenuInfo("friend")) return held->SetInfo(d);
    auto info = std::make_shared<TMBBistroFriendMenuInfo>();
    info->SetInfo(d);
    bistro->AddFriendMenuInfo(info);
  };
  user_->SceneInfo.SetKakaoId("friend");
  user_->SceneInfo.SetFlags("TRB");
  TMBViewBaseBuilding* interior = Building(Types::InteriorShop);
  TMBViewBaseBuilding* beauty = Building(Types::BeautyShop);
  TMBViewBaseBuilding* building = Building(Types::Bistro);
  auto* view = building->GetComponent<TMBViewBistro>();
  auto signs = [&] {
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i)
      if (view->SymbolShown(i)) shown.push_back(i);
    return shown;
  };
  HouseShown();
  EXPECT_EQ(statics_->interiorShop.get(), interior->Normal()) << "the views hand their models over";
  EXPECT_EQ(statics_->bistroSymbols[3].get(), view->bistroSymbols[3].get());
  EXPECT_TRUE(Shown(interior->Locked())) << "flags without S: the interior shop is locked";
  EXPECT_FALSE(Shown(interior->Normal()));
  EXPECT_FALSE(SignShown(interior));
  EXPECT_TRUE(Shown(beauty->Normal()));
  EXPECT_TRUE(Shown(building->Normal()));
  EXPECT_TRUE(signs().empty()) << "no menus of the friend yet";

  auto* anim = building->Normal()->GetComponentInChildren<engine::Animation>(true);
  ASSERT_NE(anim, nullptr);
  struct Case {
    const char* name;
    bool open;
    std::vector<const char*> orders;
    std::vector<int> signs;
    bool playing;
  } cases[] = {
      {"a free order slot and one waiting", true, {"A", "O"}, {0, 1, 3}, true},
      {"as many accepted as it takes", true, {"A", "A"}, {2}, false},
      {"a free slot, none waiting", true, {"A"}, {0, 1}, true},
      {"closed to visitors", false, {"O"}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f->isBistroOpen = c.open;
    menus(c.orders);
    HouseShown();
    EXPECT_EQ(signs(), c.signs);
    if (c.open) {
      EXPECT_EQ(anim->is_playing(), c.playing);
    }
    EXPECT_EQ(Shown(building->Normal()), c.open);
    EXPECT_EQ(Shown(building->Locked()), !c.open);
    EXPECT_EQ(SignShown(building), c.open);
  }

  // An order placed there changes the signs at once; a failed reconnect changes nothing.
  f->isBistroOpen = true;
  menus({"A"});
  HouseShown();
  ASSERT_EQ(signs(), (std::vector<int>{0, 1}));
  menus({"A", "A"});
  router_->evt_BistroOrderChanged.Fire();
  EXPECT_EQ(signs(), (std::vector<int>{2}));
  menus({"A"});
  router_->evt_ReconnectDone.Fire(false);
  EXPECT_EQ(signs(), (std::vector<int>{2}));
  router_->evt_ReconnectDone.Fire(true);
  EXPECT_EQ(signs(), (std::vector<int>{0, 1}));

  // The house of someone not among the player's friends keeps its bistro look, whatever its flags.
  user_->SceneInfo.SetKakaoId("stranger");
  for (bool open : {true, false}) {
    building->Normal()->SetActive(open);
    building->Locked()->SetActive(!open);
    for (const char* flags : {"R", ""}) {
      SCOPED_TRACE(std::string(open ? "shown open" : "shown locked") + " with flags \"" + flags + "\"");
      user_->SceneInfo.SetFlags(flags);
      HouseShown();
      EXPECT_EQ(Shown(building->Normal()), open);
      EXPECT_EQ(Shown(building->Locked()), !open);
    }
  }

  // Home: the player's bistro with menu 1 on and one order waiting; the statics leave the view's signs.
  // The own flags set while away open the own shops with the own house.
  user_->MyInfo.SetFlags("SR");
  user_->SceneInfo.SetKakaoId("me");
  bistro->MenuEntries();
  bistro->GetMenuEntry(1)->SetOpened(true);
  bistro->ClearOrderEntry();
  bistro->AddOrderEntry({1, 1, "friend", "", "", "", "O"});
  HouseShown();
  EXPECT_TRUE(Shown(interior->Normal()));
  EXPECT_FALSE(Shown(beauty->Normal())) << "the own flags hold no B";
  EXPECT_EQ(signs(), (std::vector<int>{0, 1, 3}));
  router_->evt_ReconnectDone.Fire(true);
  EXPECT_EQ(signs(), (std::vector<int>{0, 1, 3}));
}

}  // namespace
}  // namespace tmb::testing
