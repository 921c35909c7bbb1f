// The reward controller: totals written when the icon that carries them lands, what a cat's reward
// shows, and the passive-skill bonus shares, as the arithmetic examples give them; the cats of an
// opened gift handed out one at a time (to storage when the house is full), and the scissors a sent
// gift earned.

#include "features/rewards/reward_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/house_records.h"
#include "data/state/inventory.h"
#include "data/state/mini_game_context.h"
#include "data/state/reckonings.h"
#include "data/state/user_info.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/media/particles.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/text.h"
#include "protocol/cat.tmb.h"
#include "protocol/front/network.h"
#include "protocol/furniture.tmb.h"
#include "protocol/gift.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/paths.h"
#include "tests/support/tables.h"
#include "ui/hud/eco_effect.h"
#include "ui/hud/reward_effect.h"
#include "ui/windows/framework/object_pool.h"
#include "world/furniture/farm.h"
#include "world/house/cats.h"
#include "world/house/delay_progress.h"

namespace tmb {
void InstallPlayerStateSeams();
void InstallStateWorldLinks();
}  // namespace tmb

namespace tmb::testing {
namespace {

using Kind = TMBPassiveSkillBonusRewardType;

class RewardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBMetaDataBinder& t = TMBMetaDataBinder::instance();
    testing::LoadSampleTables({&t.itemMetaData(), &t.catHobbyMetaData(), &t.constTableMetaData()});
    InstallPlayerStateSeams();
    clock_ = std::make_shared<engine::ManualClock>();
    rt_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{clock_});
    binder_ = TMBGlobalBinder::instance();
    context_ = TMBGameContextBinder::instance();
    engine::SceneObject* main = rt_->CreateObject("Main Camera");
    main->set_tag("MainCamera");
    main->AddComponent<engine::Camera>()->set_orthographic(true);
    // The interface root with its camera and the counters the icons fly to.
    engine::SceneObject* root = rt_->CreateObject("UIRoot");
    engine::SceneObject* uiCam = rt_->CreateObject("UICamera");
    uiCam->transform().SetParent(&root->transform(), false);
    auto* cam = uiCam->AddComponent<engine::Camera>();
    cam->set_orthographic(true);
    cam->set_culling_mask(engine::LayerMask::Bit(engine::LayerMask::kUI));
    ui_ = root->AddComponent<TMBUIBinder>();
    money_ = Counter(root, "Money", {3, 4, 0});
    exp_ = Counter(root, "Exp", {-3, 4, 0});
    help_ = Counter(root, "Help", {0, -4, 0});
    ui_->rewardMoneyTarget = money_;
    ui_->rewardEnvPointTarget = exp_;
    ui_->rewardGemTarget = Counter(root, "Gem", {1, 4, 0});
    ui_->rewardBellTarget = Counter(root, "Bell", {2, 4, 0});
    ui_->rewardHeartTarget = Counter(root, "Heart", {0, 4, 0});
    ui_->rewardHelpTarget = help_;
    // The interface pool the icons fly from, as the game scene has it.
    engine::SceneObject* pool = rt_->CreateObject("UIObjectPool");
    pool->transform().SetParent(&root->transform(), false);
    for (int i = 0; i < 40; ++i) {
      engine::SceneObject* e = rt_->CreateObject("RewardEffect");
      e->transform().SetParent(&pool->transform(), false);
      e->SetActive(false);
      e->AddComponent<TMBUIRewardEffect>();
    }
    pool->AddComponent<TMBUIObjectPool>();
    InstallRewardFactorySeams();
    reward_ = rt_->CreateObject("Controller")->AddComponent<TMBControllerReward>();
    catObject_ = rt_->CreateObject("Cat");
    cat_ = catObject_->AddComponent<TMBCatAI>();
    cat_->property = AddCat(1, 10001);
    rt_->Step();
  }
  void TearDown() override {
    rt_.reset();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBGlobalBinder::ResetSingletonForTesting();
  }
  engine::SceneObject* Counter(engine::SceneObject* root, const char* name, engine::Vector3 at) {
    engine::SceneObject* o = rt_->CreateObject(name);
    o->transform().SetParent(&root->transform(), false);
    o->set_layer(engine::LayerMask::kUI);
    o->transform().set_position(at);
    return o;
  }
  TMBCatPropertyPtr AddCat(int64_t cuid, int32_t catId) {
    auto p = std::make_shared<TMBCatProperty>();
    p->cuid = cuid;
    p->catId = catId;
    context_->catContainer()->AddCatProperty(p);
    return p;
  }
  void Skill(PassiveType type, int64_t owner, float value, int32_t level) {
    context_->catSkillContainer()->AddPassiveSkill(type, {type, owner, level, value});
  }
  // Frames of 50 ms until no icon is flying (bounded).
  void Fly() {
    for (int i = 0; i < 200; ++i) {
      clock_->Advance(0.05);
      rt_->Step();
      if (i > 2 && rt_->FindObjectsOfType<TMBUIRewardEffect>().empty()) return;
    }
    FAIL() << "icons still flying";
  }
  TMBGlobalUserInfo::MyInfoProperty& My() { return binder_->UserInfo()->MyInfo; }
  std::vector<std::pair<Kind, int32_t>> Bonuses() const {
    std::vector<std::pair<Kind, int32_t>> out;
    for (const auto& b : reward_->LastBonuses()) out.push_back({b.kind, b.amount});
    return out;
  }

  // Two frames to take the reward in, the delay before its icons fly, two frames to make them.
  void StepPastTheRewardsDelay() {
    rt_->Step();
    rt_->Step();
    clock_->Advance(0.2);
    rt_->Step();
    rt_->Step();
  }

  std::shared_ptr<engine::ManualClock> clock_;
  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalBinder* binder_ = nullptr;
  TMBGameContextBinder* context_ = nullptr;
  TMBUIBinder* ui_ = nullptr;
  engine::SceneObject *money_ = nullptr, *exp_ = nullptr, *help_ = nullptr, *catObject_ = nullptr;
  TMBControllerReward* reward_ = nullptr;
  TMBCatAI* cat_ = nullptr;
};

struct MoneyLog : TMBSubscriber {
  std::vector<int32_t> seen;
  void On(int32_t v) { seen.push_back(v); }
};

TEST_F(RewardTest, ATotalIsWrittenOnceWhenItsIconLands) {
  My().SetMoney(100);
  MoneyLog log;
  binder_->router()->evt_GameInfoMoneyChanged.Register({&log, &MoneyLog::On});
  TMBControllerReward::Option& o = reward_->CreateMoney(catObject_, 40, 140);
  EXPECT_EQ(o.Type(), TMBRewardEffectType::Money);
  EXPECT_EQ(o.Count(), 40);
  EXPECT_FALSE(o.FromUI());  // the cat is in the world
  EXPECT_TRUE(o.ToUI());     // the money counter is drawn by the interface camera
  o.Money(999);              // a key is set once
  rt_->Step();               // the effect is made one frame later
  auto effects = rt_->FindObjectsOfType<TMBUIRewardEffect>();
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0]->ScoreLabel()->text(), "+40");
  EXPECT_EQ(My().Money(), 100);  // not before it lands
  Fly();
  EXPECT_EQ(My().Money(), 140);
  EXPECT_EQ(log.seen, std::vector<int32_t>{140});
  binder_->router()->evt_GameInfoMoneyChanged.UnRegister({&log, &MoneyLog::On});
}

// An icon lands its reply's totals late: a reply answered during the flight (a purchase) wrote newer
// ones, which stay, also after a reply that writes its own totals at once, as a quest's completion
// does before its icons land; of two rewards in flight the later reply's totals stay.
TEST_F(RewardTest, ALandingLeavesTheTotalsALaterReplyWrote) {
  My().SetMoney(100);
  My().SetCash(5);
  My().SetExp(30);
  // A quest's completion: its icons are made with the reply's totals, which it then writes itself.
  reward_->CreateMoney(nullptr, 40, 140);
  reward_->CreateGem(nullptr, 3, 8);
  reward_->CreateExp(nullptr, 10, 40);
  TMBBalanceRecord completion;
  completion.money = 140;
  completion.cash = 8;
  completion.exp = 40;
  My().ApplyBalances(completion);
  rt_->Step();
  ASSERT_EQ(rt_->FindObjectsOfType<TMBUIRewardEffect>().size(), 3u);
  // A purchase answered while they fly.
  TMBBalanceRecord purchase;
  purchase.money = 60;
  purchase.cash = 2;
  My().ApplyBalances(purchase);
  Fly();
  EXPECT_EQ(My().Money(), 60);
  EXPECT_EQ(My().Cash(), 2);
  EXPECT_EQ(My().Exp(), 40) << "a total no later reply wrote lands";

  // Two rewards flying at once land their own totals, the later reply's last however they land.
  reward_->CreateMoney(nullptr, 10, 70).Delay(1.0f);
  reward_->CreateMoney(nullptr, 20, 90);
  Fly();
  ASSERT_EQ(My().Money(), 90);
  for (int i = 0; i < 30; ++i) {  // past the first one's delay
    clock_->Advance(0.05);
    rt_->Step();
  }
  Fly();
  EXPECT_EQ(My().Money(), 90);
}

// A cat's reward under its bar is shown once the bar has run; a purchase answered meanwhile is newer.
TEST_F(RewardTest, ACatRewardShownAfterItsBarLeavesTheTotalsALaterReplyWrote) {
  My().SetMoney(90);
  TMBBalanceRecord purchase;
  TMBUIDelayProgress* bar = TMBUIDelayProgress::Create(catObject_);
  ASSERT_NE(bar, nullptr);
  bar->delay = 1;
  cat_->progress = &bar->object();
  auto info = std::make_shared<TMBCatRewardInfo>();
  info->type = TMBCatRewardInfo::RewardType::Hobby;
  info->deltaMoney = 30;
  info->money = 120;
  binder_->router()->evt_CatRewarded.Fire(cat_, info);
  purchase.money = 50;
  My().ApplyBalances(purchase);
  for (int i = 0; i < 40 && cat_->progress.get(); ++i) {
    clock_->Advance(0.1);
    rt_->Step();
  }
  ASSERT_EQ(cat_->progress.get(), nullptr) << "the bar ran";
  Fly();
  EXPECT_EQ(My().Money(), 50);
}

TEST_F(RewardTest, AnIconThatGoesBeforeItLandsStillDeliversItsTotal) {
  My().SetCash(5);
  reward_->CreateGem(catObject_, 3, 8);
  rt_->Step();
  auto effects = rt_->FindObjectsOfType<TMBUIRewardEffect>();
  ASSERT_EQ(effects.size(), 1u);
  rt_->DestroyImmediate(&effects[0]->object());
  EXPECT_EQ(My().Cash(), 8);
}

// An icon lands only the totals it carries, bounded as every reply's: a reply that left one out, or
// sent one no player can hold, leaves the one held, whatever the gain shown; so does a farm work reply.
TEST_F(RewardTest, AnIconWithoutItsTotalOrWithOneOutOfRangeLeavesTheHeldTotal) {
  My().SetMoney(100);
  My().SetCash(5);
  My().SetBell(7);
  My().SetExp(30);
  reward_->CreateMoney(catObject_, 40, std::nullopt);
  reward_->CreateGem(catObject_, 3, -5);
  auto sold = std::make_shared<TMBSoldRewardInfo>();
  sold->deltaBell = 2;
  sold->deltaExp = 4;
  sold->exp = std::numeric_limits<int32_t>::min();
  binder_->router()->evt_SoldRewarded.Fire(sold);
  rt_->Step();
  EXPECT_EQ(rt_->FindObjectsOfType<TMBUIRewardEffect>().size(), 4u) << "the gains still fly";
  Fly();
  for (auto work :
       {M_RpyWorkFarm::CreateBuilder().SetResult(M_RpyWorkFarm::Types::Result::RESULT_SUCCESS).Build(),
        M_RpyWorkFarm::CreateBuilder()
            .SetResult(M_RpyWorkFarm::Types::Result::RESULT_SUCCESS)
            .SetMoney(-5)
            .Build()})
    reward_->Evt_NetworkWorkFarmReplyReceived(work.get());
  EXPECT_EQ(My().Money(), 100);
  EXPECT_EQ(My().Cash(), 5);
  EXPECT_EQ(My().Bell(), 7);
  EXPECT_EQ(My().Exp(), 30);
}

TEST_F(RewardTest, ACatRewardShowsItsDeltasAndOnlyTheNewItems) {
  My().SetMoney(10);
  My().SetExp(3);
  TMBGlobalInventory* inv = context_->inventory();
  inv->UpdateItem(500, 2000001, 2, ItemEvent::GetItemList);
  auto info = std::make_shared<TMBCatRewardInfo>();
  info->type = TMBCatRewardInfo::RewardType::DailyGift;
  info->deltaMoney = 20;
  info->money = 30;
  info->deltaExp = 4;
  info->exp = 7;
  info->deltaCatExp = 6;
  info->catLevel = 2;
  info->catExp = 16;
  info->items = {{500, 2000001, 5}, {501, 2000002, 2}};  // 3 more of the first, 2 of a new one
  binder_->router()->evt_CatRewarded.Fire(cat_, info);
  StepPastTheRewardsDelay();
  // Cat exp, exp, money and five item icons; gems and bells had no delta.
  EXPECT_EQ(rt_->FindObjectsOfType<TMBUIRewardEffect>().size(), 8u);
  EXPECT_EQ(inv->GetItem(500)->cnt, 5);
  EXPECT_EQ(inv->GetItem(501)->cnt, 2);
  EXPECT_TRUE(reward_->LastBonuses().empty());  // a daily gift has no skill check
  Fly();
  EXPECT_EQ(My().Money(), 30);
  EXPECT_EQ(My().Exp(), 7);
  EXPECT_EQ(cat_->property->Level(), 2);
  EXPECT_EQ(cat_->property->Exp(), 16);
}

// However many units a reward brings, a handful of icons fly; the inventory holds the server's count.
TEST_F(RewardTest, AHugeItemCountFliesAHandfulOfIconsAndTheInventoryHoldsItAll) {
  TMBGlobalInventory* inv = context_->inventory();
  inv->UpdateItem(500, 2000001, 2, ItemEvent::GetItemList);
  auto info = std::make_shared<TMBCatRewardInfo>();
  info->type = TMBCatRewardInfo::RewardType::DailyGift;
  info->items = {{500, 2000001, std::numeric_limits<int32_t>::max()}, {501, 2000002, 3}};
  binder_->router()->evt_CatRewarded.Fire(cat_, info);
  StepPastTheRewardsDelay();
  EXPECT_EQ(rt_->FindObjectsOfType<TMBUIRewardEffect>().size(), 20u);
  EXPECT_EQ(inv->GetItem(500)->cnt, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(inv->GetItem(501)->cnt, 3);
  Fly();
}

TEST_F(RewardTest, ACatRewardWaitsForTheCatsBarAndThenFrees) {
  My().SetMoney(10);
  TMBUIDelayProgress* bar = TMBUIDelayProgress::Create(catObject_);
  ASSERT_NE(bar, nullptr);
  bar->delay = 1;
  cat_->progress = &bar->object();
  auto info = std::make_shared<TMBCatRewardInfo>();
  info->type = TMBCatRewardInfo::RewardType::Hobby;
  info->deltaMoney = 50;
  info->money = 60;
  binder_->router()->evt_CatRewarded.Fire(cat_, info);
  for (int i = 0; i < 4; ++i) {
    clock_->Advance(0.1);
    rt_->Step();
  }
  EXPECT_TRUE(rt_->FindObjectsOfType<TMBUIRewardEffect>().empty()) << "nothing flies while the bar runs";
  EXPECT_TRUE(cat_->progress.get());
  for (int i = 0; i < 40 && cat_->progress.get(); ++i) {
    clock_->Advance(0.1);
    rt_->Step();
  }
  EXPECT_FALSE(cat_->progress.get()) << "the cat may be touched again";
  Fly();
  EXPECT_EQ(My().Money(), 60);
}

// A reward whose cat has left the house (stored, or the house left) before the reward came in, or
// under the bar the reward waits for, lands all the same: at once, with nothing flying.
TEST_F(RewardTest, ACatRewardWhoseCatIsGoneLandsAtOnce) {
  for (const bool underItsBar : {false, true}) {
    SCOPED_TRACE(underItsBar ? "gone under its bar" : "gone before");
    My().SetMoney(10);
    My().SetExp(3);
    cat_->property->SetLevel(1);
    cat_->property->SetExp(0);
    auto info = std::make_shared<TMBCatRewardInfo>();
    info->type = TMBCatRewardInfo::RewardType::Hobby;
    info->cguid = 1;
    info->deltaMoney = 20;
    info->money = 30;
    info->deltaExp = 4;
    info->exp = 7;
    info->cash = 999;  // no gain, so not written, as no icon would fly
    info->deltaCatExp = 6;
    info->catLevel = 2;
    info->catExp = 16;
    info->items = {{underItsBar ? 601 : 600, 2000001, 5}};
    info->deco = TMBCatRewardInfo::Decoration{underItsBar ? 21 : 20, 5000004, 0};
    const int32_t cash = My().Cash();
    if (underItsBar) {
      TMBUIDelayProgress* bar = TMBUIDelayProgress::Create(catObject_);
      ASSERT_NE(bar, nullptr);
      bar->delay = 1;
      cat_->progress = &bar->object();
      binder_->router()->evt_CatRewarded.Fire(cat_, info);
      rt_->Step();
      catObject_->Destroy();
      rt_->Step();
      for (int i = 0; i < 20; ++i) {
        clock_->Advance(0.1);
        rt_->Step();
      }
    } else {
      binder_->router()->evt_CatRewarded.Fire(nullptr, info);
    }
    EXPECT_TRUE(rt_->FindObjectsOfType<TMBUIRewardEffect>().empty()) << "nothing flies without its cat";
    EXPECT_EQ(My().Money(), 30);
    EXPECT_EQ(My().Exp(), 7);
    EXPECT_EQ(My().Cash(), cash);
    const TMBCatPropertyPtr record = context_->catContainer()->GetCatProperty(1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Level(), 2);
    EXPECT_EQ(record->Exp(), 16);
    const TMBInventoryItem* item = context_->inventory()->GetItem(underItsBar ? 601 : 600);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->cnt, 5);
    EXPECT_NE(context_->furnitureContainer()->GetFurnitureProperty(underItsBar ? 21 : 20,
                                                                   FURNITURE_TYPE_DECORATION),
              nullptr);
  }
}

TEST_F(RewardTest, ADecorationAnOrderGaveJoinsTheFurnitureInTheInventory) {
  auto info = std::make_shared<TMBCatRewardInfo>();
  info->type = TMBCatRewardInfo::RewardType::Hobby;
  info->deco = TMBCatRewardInfo::Decoration{9, 5000004, 0};
  binder_->router()->evt_CatRewarded.Fire(cat_, info);
  EXPECT_EQ(cat_->rewardItemId, 5000004);
  TMBFurniturePropertyPtr piece =
      context_->furnitureContainer()->GetFurnitureProperty(9, FURNITURE_TYPE_DECORATION);
  ASSERT_NE(piece, nullptr);
  EXPECT_TRUE(piece->map.IsInInven());
  bool stored = false;
  for (const auto& f : context_->inventory()->Furnitures()) stored = stored || (f && f->Cnt() > 0);
  EXPECT_TRUE(stored);
  // The same decoration told again is filed once: the record held stays the one.
  binder_->router()->evt_CatRewarded.Fire(cat_, info);
  const auto& held = context_->furnitureContainer()->GetFurnitureProperties(FURNITURE_TYPE_DECORATION);
  EXPECT_EQ(std::count_if(held.begin(), held.end(), [](const auto& p) { return p && p->fguid == 9; }), 1);
  EXPECT_EQ(context_->furnitureContainer()->GetFurnitureProperty(9, FURNITURE_TYPE_DECORATION), piece);
}

TEST_F(RewardTest, ARewardOfNothingMakesNoIconAndWritesNothing) {
  My().SetMoney(10);
  auto info = std::make_shared<TMBCatRewardInfo>();
  info->type = TMBCatRewardInfo::RewardType::Interaction;
  info->money = 999;  // a total with no delta is not shown, so not written
  binder_->router()->evt_CatRewarded.Fire(cat_, info);
  for (int i = 0; i < 5; ++i) {
    clock_->Advance(0.1);
    rt_->Step();
  }
  EXPECT_TRUE(rt_->FindObjectsOfType<TMBUIRewardEffect>().empty());
  EXPECT_EQ(My().Money(), 10);
}

// The cats' skill shares fly on icons of their own and carry no total. A share the client works out
// past the gain the server sent (a skill the server did not count, a level past reason) leaves the
// reward's own icon nothing to show: the server's totals, and the cat's level, are written all the same.
TEST_F(RewardTest, ASkillShareTakingTheWholeGainStillWritesTheTotals) {
  AddCat(2, 10002);
  struct Case {
    const char* name;
    PassiveType skill;
    float value;
    int32_t level;
  };
  for (const Case& c : {Case{"flat money past the money gain", PASSIVE_ORDER_CAT_MONEY, 4, 20},
                        Case{"flat exp past the exp and cat exp gains", PASSIVE_ORDER_CAT_EXP, 2, 30},
                        Case{"a level past 32 bits", PASSIVE_ORDER_CAT_MONEY, 4, 2000000000}}) {
    SCOPED_TRACE(c.name);
    context_->catSkillContainer()->ClearPassiveSkill();
    Skill(c.skill, 2, c.value, c.level);
    My().SetMoney(10);
    My().SetExp(3);
    cat_->property->SetLevel(1);
    cat_->property->SetExp(0);
    auto info = std::make_shared<TMBCatRewardInfo>();
    info->type = TMBCatRewardInfo::RewardType::Hobby;
    info->orderId = 101;  // exp 5, cat exp 10, money 50
    info->deltaMoney = 30;
    info->money = 40;
    info->deltaExp = 5;
    info->exp = 8;
    info->deltaCatExp = 10;
    info->catLevel = 2;
    info->catExp = 4;
    binder_->router()->evt_CatRewarded.Fire(cat_, info);
    StepPastTheRewardsDelay();
    Fly();
    EXPECT_EQ(My().Money(), 40);
    EXPECT_EQ(My().Exp(), 8);
    EXPECT_EQ(cat_->property->Level(), 2);
    EXPECT_EQ(cat_->property->Exp(), 4);
  }
}

TEST_F(RewardTest, ARoomPartsRicherThemeShowsItsEcoPointsRisingFromThatPart) {
  struct Case {
    int32_t theme;
    float rise;  // above the part's origin, in world units
  };
  // A roof's points rise from above its top, a wall's from its middle, a floor's from just under it.
  const Case cases[] = {{7000001, 2.3f}, {7010001, 0.8f}, {7020001, -0.2f}};
  TMBGlobalInventory* inventory = context_->inventory();
  engine::Camera* main = engine::Camera::Main();
  engine::SceneObject* part = rt_->CreateObject("Part");
  part->transform().set_position({1, 2, 0});
  int64_t realGuid = 700;
  for (const Case& c : cases) {
    inventory->UpdateItem(++realGuid, c.theme, 1, static_cast<ItemEvent>(0));
    const TMBThemeItem* worn = inventory->GetThemeUsingItemId(c.theme);
    ASSERT_NE(worn, nullptr);
    binder_->router()->evt_RoomThemeChanged.Fire(part, worn->guid, 0);
    rt_->Step();
    const auto shown = rt_->FindObjectsOfType<TMBUIEcoPlusEffect>();
    ASSERT_EQ(shown.size(), 1u) << c.theme;
    // Where the interface camera sees the main camera's view of the rise's start (a little left of it,
    // for the digits that follow the plus sign).
    const engine::Vector3 from = part->transform().position() + engine::Vector3(-0.4f, c.rise, 0);
    const engine::Vector3 expected = ui_->camera()->ViewportToWorldPoint(main->WorldToViewportPoint(from));
    EXPECT_NEAR(shown[0]->transform().position().x, expected.x, 1e-4) << c.theme;
    EXPECT_NEAR(shown[0]->transform().position().y, expected.y, 1e-4) << c.theme;
    EXPECT_EQ(shown[0]->ecoPoint(), 3) << "the sample themes' points";
    rt_->DestroyImmediate(&shown[0]->object());
  }
}

TEST_F(RewardTest, WhileVisitingEveryIconFliesToTheHelpTarget) {
  binder_->UserInfo()->MyInfo.SetKakaoId("me");
  binder_->UserInfo()->SceneInfo.SetKakaoId("friend");
  for (auto* o :
       {&reward_->CreateMoney(catObject_, 1, 1), &reward_->CreateCatExp(catObject_, 1, cat_->property, 1, 1),
        &reward_->CreateExp(nullptr, 1, 1)})
    EXPECT_EQ(o->ToPosition(), help_->transform().position());
  // A missing source starts at the heart counter.
  EXPECT_EQ(reward_->CreateExp(nullptr, 1, 1).FromPosition(), ui_->rewardHeartTarget->transform().position());
}

// The coin showers and the delayed heart loss no screen uses yet: where each appears, how long it stays,
// and that a heart loss lands only after its delay.
TEST_F(RewardTest, CoinShowersStandWhereTheyBelongAndGoAndAHeartLossWaitsItsDelay) {
  engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources");
  struct ResetRoot {
    ~ResetRoot() { engine::Resources::SetRoot({}); }
  } resetRoot;
  auto named = [&](std::string_view name) -> engine::SceneObject* {
    for (auto* p : rt_->FindObjectsOfType<engine::ParticleSystem>())
      if (p->object().name().starts_with(name)) return &p->object();
    return nullptr;
  };
  auto runFor = [&](double seconds) {
    for (double t = 0; t < seconds; t += 0.05) {
      clock_->Advance(0.05);
      rt_->Step();
    }
  };

  catObject_->transform().set_position({4, 5, 6});
  reward_->CreateRewardCoin(catObject_);
  engine::SceneObject* coin = named("CoinEffect");
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->transform().position(), engine::Vector3(4, 6, 8));
  auto* ps = coin->GetComponent<engine::ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_FALSE(ps->loop());
  EXPECT_TRUE(ps->is_playing());

  reward_->PlayRewardCoinEffect(-50);
  engine::SceneObject* shower = named("Pf_FX_Coin01_re");
  ASSERT_NE(shower, nullptr);
  EXPECT_EQ(shower->transform().parent(), &ui_->camera()->transform());
  EXPECT_EQ(shower->transform().local_position(), engine::Vector3(0, 0, -50));
  runFor(2.2);
  EXPECT_EQ(named("CoinEffect"), nullptr) << "gone after 2 s";
  EXPECT_NE(named("Pf_FX_Coin01_re"), nullptr) << "stays 3 s";
  runFor(1.0);
  EXPECT_EQ(named("Pf_FX_Coin01_re"), nullptr);

  My().SetHeart(10);
  reward_->StartRoutine(reward_->CreateMinusHeart({0, 0, 0}, true, 7, -3, 12, 30, 1.0f));
  runFor(0.5);
  EXPECT_EQ(My().Heart(), 10) << "not before its delay";
  runFor(0.7);
  EXPECT_EQ(My().Heart(), 7);
  EXPECT_EQ(My().MaxHeart(), 12);
  // A loss of nothing changes nothing, however long one waits.
  reward_->StartRoutine(reward_->CreateMinusHeart({0, 0, 0}, true, 1, 0, 1, 0, 0));
  runFor(0.2);
  EXPECT_EQ(My().Heart(), 7);
}

// A farm with two ripe slots, filed where the harvest reply finds it.
class FarmRewardTest : public RewardTest {
 protected:
  void SetUp() override {
    RewardTest::SetUp();
    InstallStateWorldLinks();
    berry_.itemId = 4100001;
    engine::SceneObject* o = rt_->CreateObject("Farm");
    farm_ = o->AddComponent<TMBFurnitureFarm>();
    farm_->property = std::make_shared<TMBFurnitureProperty>();
    farm_->property->type = FURNITURE_TYPE_FARM;
    farm_->property->fguid = kFarm;
    for (int32_t i = 0; i < 2; ++i) {
      auto* slot = rt_->CreateObject("Slot", o)->AddComponent<TMBFurnitureFarmSlot>();
      slot->index = i + 1;  // numbered from 1, as the game numbers them
      farm_->slots.push_back(slot);
    }
    context_->furnitureContainer()->AddFurniture(farm_);
    rt_->Step();
  }
  void Ripen() {
    for (TMBFurnitureFarmSlot* s : farm_->slots) {
      s->product = &berry_;
      s->rewardStatus = FarmRewardStatus::Done;
    }
  }
  static constexpr int64_t kFarm = 90;
  TMBProductMetaData berry_;
  TMBFurnitureFarm* farm_ = nullptr;
};

// A harvest reply collects each of the farm's slots once: an index named again, or one the farm lacks,
// flies no icon of its own.
TEST_F(FarmRewardTest, AHarvestCollectsEachOfTheFarmsSlotsOnce) {
  const struct {
    std::vector<int32_t> named;
    size_t icons;
  } cases[] = {{{1, 2}, 2}, {{1, 1, 2, 2, 1}, 2}, {{2, 7, 0, -3}, 1}, {{7}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.named));
    Ripen();
    auto b = M_RpyRewardFarm::CreateBuilder();
    b.SetResult(M_RpyRewardFarm::Types::Result::RESULT_SUCCESS).SetFguid(kFarm);
    for (int32_t i : c.named) b.AddSlot(i);
    binder_->router()->evt_NetworkRewardFarmReplyReceived.Fire(b.Build().get());
    StepPastTheRewardsDelay();
    EXPECT_EQ(rt_->FindObjectsOfType<TMBUIRewardEffect>().size(), c.icons);
    Fly();
  }
}

// A work reply starts the slots its entries name in full; an entry lacking its time or its product
// leaves the slot as it was.
TEST_F(FarmRewardTest, AWorkEntryLackingAFieldStartsNothing) {
  for (TMBFurnitureFarmSlot* s : farm_->slots) s->property = std::make_shared<TMBFurnitureFarmSlotProperty>();
  constexpr double until = 4102444800;  // a server time far ahead
  auto b = M_RpyWorkFarm::CreateBuilder();
  b.SetResult(M_RpyWorkFarm::Types::Result::RESULT_SUCCESS).SetFguid(kFarm);
  b.AddSlot(FarmSlot::CreateBuilder().SetSlot(2).SetItem(berry_.itemId));  // no time
  b.AddSlot(FarmSlot::CreateBuilder().SetSlot(2).SetCoolTime(until));      // no product
  binder_->router()->evt_NetworkWorkFarmReplyReceived.Fire(b.Build().get());
  for (TMBFurnitureFarmSlot* s : farm_->slots) {
    SCOPED_TRACE(s->index);
    EXPECT_EQ(s->rewardStatus, FarmRewardStatus::Idle);
    EXPECT_EQ(s->property->itemId, 0);
    EXPECT_EQ(s->property->coolTime, 0);
  }
  b = M_RpyWorkFarm::CreateBuilder();
  b.SetResult(M_RpyWorkFarm::Types::Result::RESULT_SUCCESS).SetFguid(kFarm);
  b.AddSlot(FarmSlot::CreateBuilder().SetSlot(2).SetCoolTime(until).SetItem(berry_.itemId));
  binder_->router()->evt_NetworkWorkFarmReplyReceived.Fire(b.Build().get());
  EXPECT_EQ(farm_->slots[1]->rewardStatus, FarmRewardStatus::InCoolTime);
  EXPECT_EQ(farm_->slots[1]->property->itemId, berry_.itemId);
  EXPECT_EQ(farm_->slots[1]->property->coolTime, until);
}

// A finish-now reply's gems are the player's total whether or not its farm is still on screen (the
// house left for a friend's while the reply was on the way).
TEST_F(FarmRewardTest, TheGemsAFinishNowChargedCountWithOrWithoutItsFarm) {
  My().SetCash(50);
  const struct {
    int64_t fguid;
    int32_t cash;
  } cases[] = {{kFarm + 1, 40}, {kFarm, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fguid);
    auto b = M_RpyUpdateFarm::CreateBuilder();
    b.SetResult(M_RpyUpdateFarm::Types::Result::RESULT_SUCCESS).SetFguid(c.fguid).SetCash(c.cash);
    binder_->router()->evt_NetworkTransactionUpdateFarm.Fire(b.Build().get());
    EXPECT_EQ(My().Cash(), c.cash);
  }
}

// A slot finished now stays finished when its farm is set up again from its records, as the house is
// on coming home from a friend's; a slot the reply leaves out goes on producing.
TEST_F(FarmRewardTest, ASlotFinishedNowStaysFinishedWhenItsFarmIsSetUpAgain) {
  const double until = TMBClock::GetServerTime() + 3600;
  for (TMBFurnitureFarmSlot* s : farm_->slots) {
    s->property = TMBFurnitureFarmSlotProperty::CreateFarmSlotProperty(until, berry_.itemId);
    s->product = &berry_;
    s->DoWork();
    ASSERT_EQ(s->rewardStatus, FarmRewardStatus::InCoolTime);
  }
  auto b = M_RpyUpdateFarm::CreateBuilder();
  b.SetResult(M_RpyUpdateFarm::Types::Result::RESULT_SUCCESS).SetFguid(kFarm);
  b.AddSlot(
      FarmSlot::CreateBuilder().SetSlot(1).SetCoolTime(TMBClock::GetServerTime()).SetItem(berry_.itemId));
  binder_->router()->evt_NetworkTransactionUpdateFarm.Fire(b.Build().get());
  farm_->RestoreSlot();
  EXPECT_EQ(farm_->GetSlot(1)->rewardStatus, FarmRewardStatus::Done);
  EXPECT_EQ(farm_->GetSlot(2)->rewardStatus, FarmRewardStatus::InCoolTime);
  EXPECT_EQ(farm_->GetSlot(2)->property->coolTime, until);
}

// A finish-now reply naming a slot the farm lacks still finishes the slots it has: the server took the
// gems for them.
TEST_F(FarmRewardTest, AFinishNowNamingASlotTheFarmLacksStillFinishesTheOthers) {
  const std::vector<int32_t> cases[] = {{7, 1}, {1, 0}, {-2, 1, 9}};
  for (const auto& named : cases) {
    SCOPED_TRACE(::testing::PrintToString(named));
    const double until = TMBClock::GetServerTime() + 3600;
    for (TMBFurnitureFarmSlot* s : farm_->slots) {
      s->property = TMBFurnitureFarmSlotProperty::CreateFarmSlotProperty(until, berry_.itemId);
      s->product = &berry_;
      s->DoWork();
    }
    auto b = M_RpyUpdateFarm::CreateBuilder();
    b.SetResult(M_RpyUpdateFarm::Types::Result::RESULT_SUCCESS).SetFguid(kFarm);
    for (int32_t i : named)
      b.AddSlot(
          FarmSlot::CreateBuilder().SetSlot(i).SetCoolTime(TMBClock::GetServerTime()).SetItem(berry_.itemId));
    binder_->router()->evt_NetworkTransactionUpdateFarm.Fire(b.Build().get());
    for (int i = 0; i < 15; ++i) {
      clock_->Advance(0.1);
      rt_->Step();
    }
    EXPECT_EQ(farm_->GetSlot(1)->rewardStatus, FarmRewardStatus::Done);
    EXPECT_EQ(farm_->GetSlot(2)->rewardStatus, FarmRewardStatus::InCoolTime);
  }
}

// The replies of a farm that is not on screen (the house left for a friend's while they were on the
// way) are kept in its records, which the farm is set up with on coming home: production started, then
// finished now, then harvested. An index the farm lacks changes nothing.
TEST_F(FarmRewardTest, TheRepliesOfAFarmOffScreenAreKeptInItsRecords) {
  constexpr int64_t kAway = 91;
  auto record = std::make_shared<TMBFurnitureProperty>();
  record->type = FURNITURE_TYPE_FARM;
  record->fguid = kAway;
  record->derivedProperty = TMBFurnitureProperty::CreateDerivedProperty(FURNITURE_TYPE_FARM);
  for (int i = 0; i < 2; ++i)
    record->Farm()->slots.push_back(TMBFurnitureFarmSlotProperty::CreateFarmSlotProperty(0, 0));
  context_->furnitureContainer()->AddFurnitureProperty(record);
  const TMBFurnitureFarmSlotProperty& first = *record->Farm()->slots[0];
  const TMBFurnitureFarmSlotProperty& second = *record->Farm()->slots[1];
  const double until = TMBClock::GetServerTime() + 3600, now = TMBClock::GetServerTime();
  auto slot = [](int32_t i, double at, int32_t item) {
    return FarmSlot::CreateBuilder().SetSlot(i).SetCoolTime(at).SetItem(item).Build();
  };

  auto work = M_RpyWorkFarm::CreateBuilder();
  work.SetResult(M_RpyWorkFarm::Types::Result::RESULT_SUCCESS).SetFguid(kAway);
  work.AddSlot(slot(2, until, berry_.itemId)).AddSlot(slot(3, until, berry_.itemId));
  binder_->router()->evt_NetworkWorkFarmReplyReceived.Fire(work.Build().get());
  EXPECT_EQ(second.itemId, berry_.itemId);
  EXPECT_EQ(second.coolTime, until);

  auto finish = M_RpyUpdateFarm::CreateBuilder();
  finish.SetResult(M_RpyUpdateFarm::Types::Result::RESULT_SUCCESS).SetFguid(kAway);
  finish.AddSlot(slot(2, now, berry_.itemId)).AddSlot(slot(0, now, berry_.itemId));
  binder_->router()->evt_NetworkTransactionUpdateFarm.Fire(finish.Build().get());
  EXPECT_EQ(second.coolTime, now);

  auto harvest = M_RpyRewardFarm::CreateBuilder();
  harvest.SetResult(M_RpyRewardFarm::Types::Result::RESULT_SUCCESS).SetFguid(kAway).AddSlot(2).AddSlot(-1);
  binder_->router()->evt_NetworkRewardFarmReplyReceived.Fire(harvest.Build().get());
  EXPECT_EQ(second.itemId, 0);
  EXPECT_EQ(first.itemId, 0);
  EXPECT_EQ(first.coolTime, 0);
  EXPECT_EQ(record->Farm()->slots.size(), 2u);
}

struct BonusCase {
  const char* name;
  TMBCatRewardInfo::RewardType type;
  std::vector<std::tuple<PassiveType, int64_t, float, int32_t>> skills;  // type, owner, value, level
  int32_t deltaCatExp, deltaExp, deltaMoney;
  int32_t wantCatExp, wantExp, wantMoney;
  std::vector<std::pair<Kind, int32_t>> icons;
};

TEST_F(RewardTest, PassiveSkillBonusShares) {
  AddCat(2, 10002);
  AddCat(3, 10003);
  const std::vector<BonusCase> cases = {
      {"order, flat cat exp: total 8 of 20, the same entries then act on exp",
       TMBCatRewardInfo::RewardType::Hobby,
       {{PASSIVE_ORDER_CAT_EXP, 2, 2, 1}, {PASSIVE_ORDER_CAT_EXP, 3, 3, 2}},
       20,
       10,
       0,
       12,
       2,
       0,
       {{Kind::CatExp, 2}, {Kind::CatExp, 6}, {Kind::Exp, 2}, {Kind::Exp, 6}}},
      {"order, percent shares raised to 1: the second shows 0",
       TMBCatRewardInfo::RewardType::Hobby,
       {{PASSIVE_ORDER_CAT_EXP_PER, 2, 5, 1}, {PASSIVE_ORDER_CAT_EXP_PER, 3, 5, 1}},
       5,
       0,
       0,
       4,
       0,
       0,
       {{Kind::CatExp, 1}, {Kind::CatExp, 0}}},
      {"order, no cat exp delta skips that section",
       TMBCatRewardInfo::RewardType::Hobby,
       {{PASSIVE_ORDER_CAT_EXP, 2, 2, 1}},
       0,
       0,
       0,
       0,
       0,
       0,
       {}},
      {"order, an owner not here gets no icon but its share counts",
       TMBCatRewardInfo::RewardType::Hobby,
       {{PASSIVE_ORDER_CAT_MONEY, 99, 4, 1}, {PASSIVE_ORDER_CAT_MONEY, 2, 4, 1}},
       0,
       0,
       30,
       0,
       0,
       22,
       {{Kind::Money, 4}}},
      {"mini game, sum 0.5: exp 3 gives base 2 and one icon of 1",
       TMBCatRewardInfo::RewardType::MiniGame,
       {{PASSIVE_GAME_CAT_ALL_PER, 2, 50, 1}},
       0,
       3,
       0,
       0,
       2,
       0,
       {{Kind::Exp, 1}}},
      {"mini game, sum 1: 5 / 2 rounds to the even 2, bonus 3",
       TMBCatRewardInfo::RewardType::MiniGame,
       {{PASSIVE_GAME_CAT_ALL_PER, 2, 100, 1}},
       0,
       5,
       0,
       0,
       2,
       0,
       {{Kind::Exp, 3}}},
      {"interaction, flat then percent on the raised origin",
       TMBCatRewardInfo::RewardType::Interaction,
       {{PASSIVE_INTERACT_CAT_EXP, 2, 2, 1}, {PASSIVE_INTERACT_CAT_EXP_PER, 3, 50, 1}},
       // origin 5 (the constant) + 2 = 7; the container's 50 % total is 3 (3.5 floored): 10 - 2 - 3
       0,
       10,
       0,
       0,
       5,
       0,
       {{Kind::Exp, 2}, {Kind::Exp, 3}}},
      // A cat's level is the server's: a skill of a level past reason works out past 32 bits, and the
      // figures are held to them rather than converted undefined.
      {"order, a flat skill past 32 bits: the share and the delta are held",
       TMBCatRewardInfo::RewardType::Hobby,
       {{PASSIVE_ORDER_CAT_MONEY, 2, 4, 2000000000}},
       0,
       0,
       30,
       0,
       0,
       std::numeric_limits<int32_t>::min(),
       {{Kind::Money, std::numeric_limits<int32_t>::max()}}},
      {"mini game, shares summing to -1: no bonus",
       TMBCatRewardInfo::RewardType::MiniGame,
       {{PASSIVE_GAME_CAT_ALL_PER, 2, 100, -1}},
       0,
       3,
       0,
       0,
       3,
       0,
       {}},
      {"daily gift: no check",
       TMBCatRewardInfo::RewardType::DailyGift,
       {{PASSIVE_ORDER_CAT_EXP, 2, 2, 1}, {PASSIVE_GAME_CAT_ALL_PER, 2, 100, 1}},
       5,
       5,
       5,
       5,
       5,
       5,
       {}},
  };
  for (const BonusCase& c : cases) {
    SCOPED_TRACE(c.name);
    context_->catSkillContainer()->ClearPassiveSkill();
    for (auto [type, owner, value, level] : c.skills) Skill(type, owner, value, level);
    TMBCatRewardInfo info;
    info.type = c.type;
    info.orderId = 101;  // exp 5, cat exp 10, money 50
    info.deltaCatExp = c.deltaCatExp;
    info.deltaExp = c.deltaExp;
    info.deltaMoney = c.deltaMoney;
    switch (c.type) {
      case TMBCatRewardInfo::RewardType::Hobby:
        reward_->OnCheckCatPassiveSkillForHobby(catObject_, info);
        break;
      case TMBCatRewardInfo::RewardType::MiniGame:
        reward_->OnCheckCatPassiveSkillForMiniGame(catObject_, info);
        break;
      case TMBCatRewardInfo::RewardType::Interaction:
        reward_->OnCheckCatPassiveSkillForInteraction(catObject_, info);
        break;
      default: {
        auto shared = std::make_shared<TMBCatRewardInfo>(info);
        binder_->router()->evt_CatRewarded.Fire(cat_, shared);
        info = *shared;
        break;
      }
    }
    EXPECT_EQ(info.deltaCatExp, c.wantCatExp);
    EXPECT_EQ(info.deltaExp, c.wantExp);
    EXPECT_EQ(info.deltaMoney, c.wantMoney);
    if (c.type != TMBCatRewardInfo::RewardType::DailyGift) {
      EXPECT_EQ(Bonuses(), c.icons);
    } else {
      EXPECT_TRUE(reward_->LastBonuses().empty());
    }
  }
}

// A farm helped at a friend's: each help skill's total and each entry's share count by their whole
// parts, so a fractional bonus never takes a coin of the help's own money, and the server pays the
// help's money with the same whole bonus added.
TEST_F(RewardTest, AHelpsSkillsTakeTheWholePartOfEachBonusAndEachShare) {
  AddCat(2, 10002);
  AddCat(3, 10003);
  engine::SceneObject* farm = rt_->CreateObject("Farm");
  const struct {
    const char* name;
    std::vector<std::tuple<PassiveType, int64_t, float, int32_t>> skills;  // type, owner, value, level
    int32_t delta, wantDelta, wantTaken;
    std::vector<std::pair<Kind, int32_t>> icons;
  } cases[] = {
      {"a flat 2.5 counts 2; then a quarter each of the raised 32.5: 16 in all, 8 and 8",
       {{PASSIVE_HELP_MONEY, 2, 2.5f, 1},
        {PASSIVE_HELP_MONEY_PER, 2, 25, 1},
        {PASSIVE_HELP_MONEY_PER, 3, 25, 1}},
       48,
       30,
       18,
       {{Kind::Money, 2}, {Kind::Money, 8}, {Kind::Money, 8}}},
      {"an owner not here gets no icon, its share still counts",
       {{PASSIVE_HELP_MONEY, 99, 1.5f, 2}, {PASSIVE_HELP_MONEY, 3, 1.5f, 1}},
       35,
       31,
       4,
       {{Kind::Money, 1}}},
      {"no help skill", {{PASSIVE_ORDER_CAT_MONEY, 2, 4, 1}}, 30, 30, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    context_->catSkillContainer()->ClearPassiveSkill();
    for (auto [type, owner, value, level] : c.skills) Skill(type, owner, value, level);
    int32_t delta = c.delta;
    reward_->OnCheckCatPassiveSkillForHelp(farm, delta);  // the table's 30 a farm
    EXPECT_EQ(delta, c.wantDelta);
    EXPECT_EQ(Bonuses(), c.icons);
    EXPECT_EQ(reckon::HelpSkillBonus(*context_->catSkillContainer(), 30), c.wantTaken);
  }
}

// The front of a world without a connection: what the controller asks is kept.
class RecordingFront : public TMBNetwork {
 public:
  RecordingFront() : TMBNetwork(nullptr) {}
  bool Send(int32_t id, const Message& msg) override {
    sent.emplace_back(id, msg.ToByteArray());
    return true;
  }
  std::vector<int64_t> Stored() const {
    std::vector<int64_t> out;
    for (const auto& [id, body] : sent)
      if (id == msgid::M_ReqInvenCat)
        out.push_back(M_ReqInvenCat::ParseFrom(std::span<const uint8_t>(body))->Cguid());
    return out;
  }
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> sent;
};

class GiftRewardTest : public RewardTest {
 protected:
  void SetUp() override {
    TMBGlobalBinder::network.Fill([this](TMBGlobalBinder&) {
      auto f = std::make_shared<RecordingFront>();
      front_ = f.get();
      return f;
    });
    RewardTest::SetUp();
    InstallStateWorldLinks();
    router_ = binder_->router();
    router_->evt_NotifyPopupShow.Register({&popups_, &Popups::On});
    router_->evt_GetCatSucceeded.Register({&arrived_, &Arrivals::On});
  }
  void TearDown() override {
    router_->evt_NotifyPopupShow.UnRegister({&popups_, &Popups::On});
    router_->evt_GetCatSucceeded.UnRegister({&arrived_, &Arrivals::On});
    RewardTest::TearDown();
  }
  struct Popups : TMBSubscriber {
    std::vector<std::string> texts;
    std::vector<std::shared_ptr<TMBUIOKProcedure>> ok;
    void On(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>& p, bool) {
      texts.push_back(text);
      ok.push_back(p);
    }
  };
  struct Arrivals : TMBSubscriber {
    std::vector<int64_t> cats;
    void On(TMBCatProperty* c) { cats.push_back(c ? c->cuid : 0); }
  };
  // An opened gift's reply that brought these cats, already filed as the player's.
  void Opened(int64_t gguid, const std::vector<int64_t>& cats, int32_t catId = 3) {
    for (int64_t c : cats) AddCat(c, catId);
    OpenedFiled(gguid, cats, catId);
  }
  // The same for cats filed already.
  void OpenedFiled(int64_t gguid, const std::vector<int64_t>& cats, int32_t catId = 3) {
    auto b = M_RpyOpenGift::CreateBuilder();
    b.SetResult(M_RpyOpenGift::Types::Result::RESULT_SUCCESS).SetGguid(gguid);
    for (int64_t c : cats) b.AddCat(Cat::CreateBuilder().SetCguid(c).SetCatid(catId).Build());
    router_->evt_NetworkRpyOpenGift.Fire(b.Build().get());
  }
  // Cats walking in the house until it holds its most.
  void FillTheHouse() {
    const int32_t most = context_->catContainer()->MaxCatCount();
    for (int32_t i = context_->catContainer()->CatCount(); i < most; ++i) {
      engine::SceneObject* o = rt_->CreateObject("HouseCat");
      o->AddComponent<TMBCatAI>();
      context_->catContainer()->AddMyCat(o);
    }
    ASSERT_TRUE(context_->catContainer()->IsMaxCatCount());
  }
  RecordingFront* front_ = nullptr;
  TMBGlobalEventRouter* router_ = nullptr;
  Popups popups_;
  Arrivals arrived_;
};

// By the reply's id: -1 tells that what could be opened was, and hands out nothing; a gift's own
// reply hands out its first cat at once; opening all says so first and hands out on the notice's OK.
TEST_F(GiftRewardTest, AnOpenedGiftsCatsAreHandedOutByTheRepliesId) {
  struct Case {
    int64_t gguid;
    std::vector<std::string> notices;
    bool handsOutAtOnce;
  };
  const std::vector<Case> cases = {
      {-1, {TMBLocalization::Get("@Gift_OpenMessageWithoutCat")}, false},
      {42, {}, true},
      {0, {TMBLocalization::Get("@Gift_OpenMessage")}, false},
  };
  int64_t cguid = 500;
  for (const Case& c : cases) {
    popups_ = {};
    arrived_.cats.clear();
    reward_->giftRewardCats.clear();
    const int64_t first = ++cguid, second = ++cguid;
    Opened(c.gguid, c.gguid == -1 ? std::vector<int64_t>{} : std::vector<int64_t>{first, second});
    EXPECT_EQ(popups_.texts, c.notices) << c.gguid;
    EXPECT_EQ(arrived_.cats, c.handsOutAtOnce ? std::vector<int64_t>{first} : std::vector<int64_t>{})
        << c.gguid;
    if (c.gguid == 0) {
      ASSERT_EQ(popups_.ok.size(), 1u);
      ASSERT_NE(popups_.ok[0], nullptr);
      popups_.ok[0]->Call();
      EXPECT_EQ(arrived_.cats, std::vector<int64_t>{first}) << "the notice's OK hands out the first";
    }
    if (c.gguid != -1) {
      EXPECT_EQ(reward_->giftRewardCats.size(), 1u) << c.gguid << ": the second waits";
    }
  }
  // A failed opening shows nothing.
  popups_ = {};
  router_->evt_NetworkRpyOpenGift.Fire(M_RpyOpenGift::CreateBuilder()
                                           .SetResult(M_RpyOpenGift::Types::Result::RESULT_FAIL)
                                           .SetGguid(0)
                                           .Build()
                                           .get());
  EXPECT_TRUE(popups_.texts.empty());
}

// The waiting cats come one each time the edit mode ends, a second after; in a full house a cat goes to
// storage with the notice naming the house's limit and the cat.
TEST_F(GiftRewardTest, WaitingCatsComeAfterTheEditModeAndAFullHouseStoresThem) {
  Opened(7, {601, 602, 603});
  EXPECT_EQ(arrived_.cats, (std::vector<int64_t>{601}));
  router_->evt_DeploymentDone.Fire();
  clock_->Advance(0.5);
  rt_->Step();
  EXPECT_EQ(arrived_.cats, (std::vector<int64_t>{601})) << "not before a second";
  for (int i = 0; i < 6; ++i) {
    clock_->Advance(0.2);
    rt_->Step();
  }
  EXPECT_EQ(arrived_.cats, (std::vector<int64_t>{601, 602}));

  FillTheHouse();
  router_->evt_DeploymentDone.Fire();
  for (int i = 0; i < 8; ++i) {
    clock_->Advance(0.2);
    rt_->Step();
  }
  EXPECT_EQ(arrived_.cats, (std::vector<int64_t>{601, 602})) << "no room: the cat does not come in";
  EXPECT_EQ(front_->Stored(), (std::vector<int64_t>{603}));
  const TMBCatMetaData* row = TMBMetaDataBinder::instance().itemMetaData().GetCatData(3);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(popups_.texts.size(), 1u);
  EXPECT_EQ(popups_.texts[0],
            TMBFormat(TMBLocalization::Get("@Collection_Message_Notice4"),
                      context_->catContainer()->MaxCatCount(), TMBGlobalUtil::AddKoreanEUNNEUN(row->name)));
  EXPECT_TRUE(reward_->giftRewardCats.empty());
}

// A cat a reply names twice, or one still waiting from an earlier opening, comes in once.
TEST_F(GiftRewardTest, ACatNamedAgainComesInOnce) {
  AddCat(701, 3);
  AddCat(702, 3);
  OpenedFiled(7, {701, 702, 702, 701});
  OpenedFiled(8, {702});
  for (int round = 0; round < 4; ++round) {
    router_->evt_DeploymentDone.Fire();
    for (int i = 0; i < 8; ++i) {
      clock_->Advance(0.2);
      rt_->Step();
    }
  }
  EXPECT_EQ(arrived_.cats, (std::vector<int64_t>{701, 702}));
  EXPECT_TRUE(reward_->giftRewardCats.empty());
}

// A stored cat the tables do not know goes by the name its player gave it, shown as written.
TEST_F(GiftRewardTest, AStoredCatsNoticeShowsItsGivenNameAsWritten) {
  constexpr int32_t unknownKind = 99999999;
  ASSERT_EQ(TMBMetaDataBinder::instance().itemMetaData().GetCatData(unknownKind), nullptr);
  TMBLocalization::SetTable({{"Collection_Message_Notice4", "{0} 마리가 넘어 {1} 보관함으로"}});
  FillTheHouse();
  const std::string name = "[ff0000]Nabi[-]";
  AddCat(801, unknownKind)->SetName(name);
  OpenedFiled(7, {801}, unknownKind);
  ASSERT_EQ(popups_.texts.size(), 1u);
  EXPECT_EQ(popups_.texts[0], TMBFormat(TMBLocalization::Get("@Collection_Message_Notice4"),
                                        context_->catContainer()->MaxCatCount(),
                                        TMBMarkup::Escape(TMBGlobalUtil::AddKoreanEUNNEUN(name))));
  EXPECT_EQ(popups_.texts[0].find(name), std::string::npos) << "no tag of the name reaches the label";
  EXPECT_NE(popups_.texts[0].find("Nabi"), std::string::npos);
  TMBLocalization::SetTable({});
}

// A gift sent to a friend: only the scissors of the reply change the inventory, and their icon shows
// what was gained; a refused send changes nothing.
TEST_F(GiftRewardTest, ASentGiftShowsTheScissorsItEarned) {
  TMBGlobalInventory* inventory = context_->inventory();
  inventory->UpdateItem(77, TMBControllerReward::xmasEventItemId, 2, ItemEvent::LuckyBox);
  inventory->UpdateItem(78, 2000003, 4, ItemEvent::LuckyBox);
  auto reply = [](M_RpySendGift::Types::Result r) {
    return M_RpySendGift::CreateBuilder()
        .SetResult(r)
        .AddItem(Item::CreateBuilder()
                     .SetIguid(77)
                     .SetItemid(TMBControllerReward::xmasEventItemId)
                     .SetCnt(5)
                     .Build())
        .AddItem(Item::CreateBuilder().SetIguid(78).SetItemid(2000003).SetCnt(9).Build())
        .Build();
  };
  router_->evt_NetworkRpySendGift.Fire(reply(M_RpySendGift::Types::Result::RESULT_FAIL_BILLING).get());
  EXPECT_EQ(inventory->GetItem(77)->cnt, 2);
  router_->evt_NetworkRpySendGift.Fire(reply(M_RpySendGift::Types::Result::RESULT_SUCCESS).get());
  EXPECT_EQ(inventory->GetItem(77)->cnt, 5);
  EXPECT_EQ(inventory->GetItem(78)->cnt, 4) << "other items of the reply are not applied";
  rt_->Step();
  auto effects = rt_->FindObjectsOfType<TMBUIRewardEffect>();
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0]->ScoreLabel()->text(), "+3");
}

// The scissors' gain is the reply's count against the one held, in 64 bits: a count at either end of
// 32 bits shows no wrapped gain, and a loss no icon.
TEST_F(GiftRewardTest, TheScissorsGainOfAnyCountIsShownUnwrapped) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  TMBGlobalInventory* inventory = context_->inventory();
  const struct {
    int32_t held, cnt;
    std::optional<std::string> shown;  // none: no gain, no icon
  } cases[] = {
      {2, 5, "+3"}, {0, most, "+" + std::to_string(most)}, {2, least, std::nullopt}, {5, 2, std::nullopt}};
  std::set<const TMBUIRewardEffect*> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.held << " then " << c.cnt);
    inventory->UpdateItem(77, TMBControllerReward::xmasEventItemId, c.held, ItemEvent::LuckyBox);
    router_->evt_NetworkRpySendGift.Fire(M_RpySendGift::CreateBuilder()
                                             .SetResult(M_RpySendGift::Types::Result::RESULT_SUCCESS)
                                             .AddItem(Item::CreateBuilder()
                                                          .SetIguid(77)
                                                          .SetItemid(TMBControllerReward::xmasEventItemId)
                                                          .SetCnt(c.cnt)
                                                          .Build())
                                             .Build()
                                             .get());
    rt_->Step();
    std::vector<const TMBUIRewardEffect*> made;
    for (const TMBUIRewardEffect* e : rt_->FindObjectsOfType<TMBUIRewardEffect>())
      if (seen.insert(e).second) made.push_back(e);
    if (!c.shown) {
      EXPECT_TRUE(made.empty()) << "no gain, no icon";
      continue;
    }
    ASSERT_EQ(made.size(), 1u);
    ASSERT_NE(made[0]->ScoreLabel(), nullptr);
    EXPECT_EQ(made[0]->ScoreLabel()->text(), *c.shown);
  }
}

}  // namespace
}  // namespace tmb::testing
