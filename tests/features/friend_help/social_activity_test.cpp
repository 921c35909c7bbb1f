// The helps friends gave in the player's tree as their pushes bring them: a push files its help once,
// and one without its help files nothing; the houses helped today count each owner once, and the
// helps in each all its entries; who else helped in a friend's house shows only in the house its list
// was asked for, a help's answer acts only on the house it was given in and a reward's only on the own;
// a pile the help's answer names without its count keeps the count held; the cats' help skills taking
// a help's whole money still leave its total written; a cat put into the house carries one helper's
// portrait however many helped it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/state/cat_containers.h"
#include "data/state/inventory.h"
#include "data/state/social_containers.h"
#include "data/state/user_info.h"
#include "enums/common.tmb.h"
#include "features/friend_help/friend_help_install.h"
#include "features/friend_help/social_activity_controller.h"
#include "features/rewards/reward_controller.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/features/friends/friends_fixture.h"
#include "world/base/profile_tooltip.h"
#include "world/furniture/farm.h"
#include "world/house/cats.h"
#include "world/house/delay_progress.h"

namespace tmb::testing {
namespace {

class SocialActivityTest : public FriendsWorld {
 protected:
  void SetUp() override {
    FriendsWorld::SetUp();
    InstallFriendHelp();
    controllers->SetActive(false);
    controllers->AddComponent<TMBControllerSocialActivity>();
    controllers->SetActive(true);
    runtime_->Step();
    social = context->socialActivityContainer();
    ASSERT_NE(social, nullptr);
  }
  // A cat standing in the house shown, after a frame.
  TMBCatAI* PlaceCat(int64_t cuid, int32_t catId) {
    auto* cat = runtime_->CreateObject("Cat")->AddComponent<TMBCatAI>();
    cat->property = std::make_shared<TMBCatProperty>();
    cat->property->cuid = cuid;
    cat->property->catId = catId;
    runtime_->Step();
    return cat;
  }
  std::vector<int64_t> Held() const {
    std::vector<int64_t> out;
    for (const auto& h : social->HelpFromList()) out.push_back(h->Hguid);
    return out;
  }
  // A farm of the house shown with a bar of its own over it, locked while the bar runs.
  TMBFurnitureFarm* FarmWithBar(int32_t id) {
    engine::SceneObject* o = runtime_->CreateObject("Farm");
    auto* farm = o->AddComponent<TMBFurnitureFarm>();
    farm->property = std::make_shared<TMBFurnitureProperty>();
    farm->property->type = FURNITURE_TYPE_FARM;
    farm->property->id = id;
    TMBUIDelayProgress* bar = TMBUIDelayProgress::Create(o);
    if (!bar) return nullptr;
    farm->progress = bar->object_ptr();
    farm->isDonTouchMe = true;
    return farm;
  }
  TMBGlobalSocialActivityContainer* social = nullptr;
};

TEST_F(SocialActivityTest, APushFilesItsHelpOnceAndOneWithoutAHelpFilesNothing) {
  const auto withHelp = [](int64_t hguid) {
    return M_NtfHelp::CreateBuilder()
        .SetHelp(Help::CreateBuilder().SetHguid(hguid).SetItemid(4000001).SetFromKakaoid("friend-1").Build())
        .Build();
  };
  struct Case {
    MsgPtr<M_NtfHelp> push;
    std::vector<int64_t> held;
  };
  const Case cases[] = {
      {M_NtfHelp::CreateBuilder().Build(), {}},
      {withHelp(7), {7}},
      {withHelp(7), {7}},
      {M_NtfHelp::CreateBuilder().Build(), {7}},
      {withHelp(8), {7, 8}},
      // A help without its id could never be collected: no request could name it.
      {M_NtfHelp::CreateBuilder()
           .SetHelp(Help::CreateBuilder().SetItemid(4000001).SetFromKakaoid("friend-2"))
           .Build(),
       {7, 8}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    router->evt_NetworkNtfHelp.Fire(cases[i].push.get());
    EXPECT_EQ(Held(), cases[i].held);
  }
}

// The houses helped today are the owners the list names, each once however many entries name it; the
// helps given in a house are those of all its entries, each item once.
TEST_F(SocialActivityTest, TheHousesAndTheHelpsInEachAreCountedOncePerOwner) {
  using Entry = std::pair<const char*, std::vector<int32_t>>;
  struct Case {
    std::vector<Entry> entries;
    int32_t visits, helpsAtA;
  };
  const Case cases[] = {
      {{{"a", {4000001}}}, 1, 1},
      {{{"a", {4000001}}, {"a", {3}}}, 1, 2},
      {{{"a", {3}}, {"b", {4000001}}, {"a", {6, 3}}}, 2, 2},
      {{{"a", {3, 3}}}, 1, 1},
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries.size());
    auto b = M_RpyGetHelplist::CreateBuilder();
    b.SetResult(GlobalResult::RESULT_GET_START);
    for (const auto& [owner, items] : c.entries) {
      auto mine = MyHelp::CreateBuilder();
      mine.SetKakaoid(owner);
      for (int32_t id : items) mine.AddItemid(id);
      b.AddMyHelp(mine.Build());
    }
    front->OnDispatch(b.Build());
    EXPECT_EQ(info->MyInfo.HelpVisitCount(), c.visits);
    EXPECT_EQ(TMBControllerSocialActivity::GetTotalMyHelpCount("a"), c.helpsAtA);
    EXPECT_EQ(social->RemainHelpCountTo("a"), social->MaxHelpCount() - c.helpsAtA);
  }
}

// The list of who else helped names its house. One asked for in a house the player has left since
// places nobody in the house shown now, though its cats carry the same ids.
TEST_F(SocialActivityTest, WhoElseHelpedShowsOnlyInTheHouseItsListNames) {
  info->SceneInfo.SetKakaoId("friend-b");
  PlaceCat(31, 3);
  const TMBControllerSocialActivity* helps = controllers->GetComponent<TMBControllerSocialActivity>();
  const auto listOf = [](const char* owner) {
    auto b = M_RpyGetFriendHelplist::CreateBuilder();
    b.SetResult(GlobalResult::RESULT_GET_START);
    if (owner) b.SetKakaoid(owner);
    b.AddHelp(Help::CreateBuilder().SetHguid(5).SetItemid(3).SetFromKakaoid("friend-chorong").Build());
    return b.Build();
  };
  struct Case {
    const char* owner;
    std::vector<std::string> shown;
  };
  const Case cases[] = {{"friend-a", {}}, {nullptr, {}}, {"friend-b", {"friend-chorong"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner ? c.owner : "(none)");
    const auto reply = listOf(c.owner);
    router->evt_NetworkRpyGetFriendHelpList.Fire(reply.get());
    std::vector<std::string> shown;
    for (size_t i = 0; i < helps->icons().GetCount(); ++i)
      if (auto* loader = helps->icons().Get(i)->GetComponent<TMBProfileTooltipLoader>())
        shown.push_back(loader->kakaoid);
    EXPECT_EQ(shown, c.shown);
  }
}

// A help's answer that comes once the player has left the house it was given in leaves the farm of the
// same id in the house shown alone: its own bar (here the harvest's at home) and its lock stay.
TEST_F(SocialActivityTest, AHelpsAnswerActsOnlyOnTheHouseItWasGivenIn) {
  using R = M_RpyHelpFriend::Types::Result;
  struct Case {
    const char* shown;
    R result;
    bool kept;
  };
  const Case cases[] = {
      {"me", R::RESULT_SUCCESS, true},
      {"me", R::RESULT_FAIL_ALREADY_HELP, true},
      {"friend-b", R::RESULT_SUCCESS, true},
      {"friend-a", R::RESULT_SUCCESS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + " " + std::to_string(static_cast<int>(c.result)));
    info->SceneInfo.SetKakaoId(c.shown);
    TMBFurnitureFarm* farm = FarmWithBar(4000001);
    ASSERT_NE(farm, nullptr);
    engine::SceneObject* bar = farm->progress.get();
    const auto reply = M_RpyHelpFriend::CreateBuilder()
                           .SetResult(c.result)
                           .SetKakaoid("friend-a")
                           .SetItemid(4000001)
                           .SetMoney(100)
                           .SetDeltaMoney(10)
                           .Build();
    router->evt_NetworkRpyHelpFriend.Fire(reply.get());
    EXPECT_EQ(farm->progress.get() == bar, c.kept);
    EXPECT_EQ(farm->isDonTouchMe, c.kept);
    farm->object().Destroy();
    runtime_->Step();
  }
}

// A pile the help's answer names without its count keeps the count held; one with its count takes it.
TEST_F(SocialActivityTest, AHelpsAnswerLeavesAPileNamedWithoutItsCount) {
  TMBGlobalInventory& inventory = *context->inventory();
  inventory.UpdateItems({{701, 2000001, 3}, {702, 2000002, 5}}, ItemEvent::GetItemList);
  info->SceneInfo.SetKakaoId("friend-a");
  const auto reply = M_RpyHelpFriend::CreateBuilder()
                         .SetResult(M_RpyHelpFriend::Types::Result::RESULT_SUCCESS)
                         .SetKakaoid("friend-a")
                         .SetItemid(4000001)
                         .AddItem(Item::CreateBuilder().SetIguid(701).SetItemid(2000001))
                         .AddItem(Item::CreateBuilder().SetIguid(702).SetItemid(2000002).SetCnt(6))
                         .Build();
  router->evt_NetworkRpyHelpFriend.Fire(reply.get());
  ASSERT_NE(inventory.GetItem(701), nullptr);
  EXPECT_EQ(inventory.GetItem(701)->cnt, 3);
  ASSERT_NE(inventory.GetItem(702), nullptr);
  EXPECT_EQ(inventory.GetItem(702)->cnt, 6);
}

// In a friend's house the cats' help skills take their shares off a farm's money and fly them apart on
// icons carrying no total. Shares the client works out to the whole money the server sent, or past it,
// leave the help's own icon nothing to show: the server's money total is written all the same.
TEST_F(SocialActivityTest, AHelpSkillShareTakingTheWholeMoneyStillWritesTheTotal) {
  controllers->AddComponent<TMBControllerReward>();
  auto cat = std::make_shared<TMBCatProperty>();
  cat->cuid = 2;
  cat->catId = 10001;
  context->catContainer()->AddCatProperty(cat);
  TMBGlobalCatSkillContainer* skills = context->catSkillContainer();
  info->SceneInfo.SetKakaoId("friend-a");
  struct Case {
    const char* name;
    int32_t level;  // of a flat skill worth 2 money a level; 0: none
    int32_t shares;
  };
  for (const Case& c :
       {Case{"no skill", 0, 0}, Case{"shares of the whole money", 5, 10}, Case{"shares past it", 10, 20}}) {
    SCOPED_TRACE(c.name);
    skills->ClearPassiveSkill();
    if (c.level > 0) skills->AddPassiveSkill(PASSIVE_HELP_MONEY, {PASSIVE_HELP_MONEY, 2, c.level, 2});
    info->MyInfo.SetMoney(90);
    TMBFurnitureFarm* farm = FarmWithBar(4000001);
    ASSERT_NE(farm, nullptr);
    farm->progress->GetComponent<TMBUIDelayProgress>()->delay = 0;
    const auto reply = M_RpyHelpFriend::CreateBuilder()
                           .SetResult(M_RpyHelpFriend::Types::Result::RESULT_SUCCESS)
                           .SetKakaoid("friend-a")
                           .SetItemid(4000001)
                           .SetMoney(100)
                           .SetDeltaMoney(10)
                           .Build();
    router->evt_NetworkRpyHelpFriend.Fire(reply.get());
    // The bar ends, then the money icon is made a frame later (bounded).
    for (int i = 0; i < 40 && info->MyInfo.Money() != 100; ++i) runtime_->StepFor(0.05);
    EXPECT_EQ(info->MyInfo.Money(), 100);
    int32_t shares = 0;
    for (const auto& b : TMBControllerReward::instance()->LastBonuses()) shares += b.amount;
    EXPECT_EQ(shares, c.shares);
    farm->object().Destroy();
    runtime_->Step();
  }
}

// A help's reward collected at home and answered once a friend's house shows leaves that house's farm
// of the same id alone, and the next help on it is not put up there; the reward is the player's all the
// same.
TEST_F(SocialActivityTest, ARewardsAnswerActsOnlyOnTheOwnHouse) {
  struct Case {
    const char* shown;
    bool kept;
  };
  for (const Case& c : {Case{"friend-b", true}, Case{"me", false}}) {
    SCOPED_TRACE(c.shown);
    social->Clear();
    for (int64_t hguid : {7, 8})
      social->AddHelpFrom(TMBHelpRecord{"friend-chorong", "초롱", "", hguid, 4000001});
    info->SceneInfo.SetKakaoId(c.shown);
    TMBFurnitureFarm* farm = FarmWithBar(4000001);
    ASSERT_NE(farm, nullptr);
    engine::SceneObject* bar = farm->progress.get();
    const auto reply = M_RpyRewardHelp::CreateBuilder()
                           .SetResult(M_RpyRewardHelp::Types::Result::RESULT_SUCCESS)
                           .SetHguid(7)
                           .SetCash(321)
                           .SetDeltaMoney(10)
                           .Build();
    router->evt_NetworkRpyRewardHelp.Fire(reply.get());
    runtime_->Step();
    runtime_->Step();
    EXPECT_EQ(farm->progress.get() == bar, c.kept);
    EXPECT_EQ(farm->isDonTouchMe, c.kept);
    const TMBControllerSocialActivity* helps = controllers->GetComponent<TMBControllerSocialActivity>();
    EXPECT_EQ(helps->icons().GetCount(), c.kept ? 0u : 1u) << "the next help's portrait";
    EXPECT_EQ(Held(), std::vector<int64_t>{8});
    EXPECT_EQ(info->MyInfo.Cash(), 321);
    farm->object().Destroy();
    runtime_->Step();
  }
}

// A help touched while the line is down never went out: it counts toward neither the helps given in
// the house nor the houses helped, and its icon stays for another touch. One that goes out counts.
TEST_F(SocialActivityTest, AHelpThatDidNotGoOutCountsNothing) {
  info->SceneInfo.SetKakaoId("friend-a");
  TMBCatAI* cat = PlaceCat(31, 3);
  const TMBControllerSocialActivity* helps = controllers->GetComponent<TMBControllerSocialActivity>();
  struct Case {
    bool connected;
    int32_t given;
    size_t iconsLeft;
  };
  for (const Case& c : {Case{false, 0, 1}, Case{true, 1, 0}}) {
    SCOPED_TRACE(c.connected);
    front->connected = c.connected;
    router->evt_SceneLoadingEnded.Fire();
    ASSERT_EQ(helps->icons().GetCount(), 1u);
    router->evt_CatTouched.Fire(cat);
    EXPECT_EQ(TMBControllerSocialActivity::GetTotalMyHelpCount("friend-a"), c.given);
    EXPECT_EQ(info->SceneInfo.HelpCount(), c.given);
    EXPECT_EQ(info->MyInfo.HelpVisitCount(), c.given);
    EXPECT_EQ(helps->icons().GetCount(), c.iconsLeft);
    EXPECT_EQ(cat->progress.get() != nullptr, c.connected) << "the bar stands only over a help sent";
  }
  EXPECT_EQ(front->SentIdsOf(msgid::M_ReqHelpFriend), std::vector<std::string>{"friend-a"});
}

// A cat put into the house from storage carries the portrait of its first helper only, as at the
// house's loading: the next shows once that help is collected, not a second copy beside it.
TEST_F(SocialActivityTest, ACatPutIntoTheHouseCarriesOneHelpersPortrait) {
  for (int64_t hguid : {7, 8}) social->AddHelpFrom(TMBHelpRecord{"friend-chorong", "초롱", "", hguid, 3});
  social->AddHelpFrom(TMBHelpRecord{"friend-dubu", "두부", "", 9, 6});
  TMBCatAI* cat = PlaceCat(31, 3);
  router->evt_CatDeployed.Fire(cat);
  const TMBControllerSocialActivity* helps = controllers->GetComponent<TMBControllerSocialActivity>();
  std::vector<int64_t> shown;
  for (size_t i = 0; i < helps->icons().GetCount(); ++i)
    if (auto* loader = helps->icons().Get(i)->GetComponent<TMBProfileTooltipLoader>())
      shown.push_back(loader->cuid);
  EXPECT_EQ(shown, std::vector<int64_t>{7});
}

}  // namespace
}  // namespace tmb::testing
