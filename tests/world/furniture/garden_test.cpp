// Seeds, gem fruit, hearts and the visitor book's answers in a test world: the slots a seed may take,
// the pick applied when its reply comes even with the fruit gone, the refill's edges, and the
// deletions a player may ask for.

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/push.h"
#include "data/state/house_containers.h"
#include "data/state/social_containers.h"
#include "data/state/user_info.h"
#include "protocol/front/state_binding.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/support/dispatch.h"
#include "tests/support/recording_front.h"
#include "tests/world/world_fixture.h"
#include "world/furniture/seeds.h"
#include "world/house/tree.h"
#include "world/scene/gem_fruit.h"
#include "world/scene/hearts.h"
#include "world/scene/visitor_book.h"

namespace tmb::testing {
namespace {

class GardenTest : public WorldTest {
 protected:
  void SetUp() override {
    // The player's own state, as the start-up gives it.
    savedSeams_.emplace("TMBGlobalBinder.");
    InstallPlayerStateSeams();
    WorldTest::SetUp();
    TMBClock::SetSystemTimeSource([this] { return now_; });
    auto* info = binder_->UserInfo();
    info->MyInfo.SetKakaoId("me");
    info->SceneInfo.SetKakaoId("me");
    engine::SceneObject* root = rt_->CreateObject("Tree");
    tree_ = root->AddComponent<TMBTree>();
    engine::SceneObject* top = rt_->CreateObject("Top", root);
    tree_->top = top;
    house::SetCurrentTree(tree_);
    seeds_ = rt_->Find("Controller", true)->AddComponent<TMBControllerSeed>();
  }
  void TearDown() override {
    TMBClock::SetSystemTimeSource(nullptr);
    WorldTest::TearDown();
    savedSeams_.reset();
  }
  TMBSeedPropertyPtr SeedRecord(int64_t sguid, int32_t genPoint, int32_t lev, int32_t catId = 4) {
    auto seed =
        Seed::CreateBuilder().SetSguid(sguid).SetGenPoint(genPoint).SetLev(lev).SetCatid(catId).Build();
    return TMBGlobalFactory::CreateSeedProperty(*seed);
  }
  std::optional<TMBSeamSnapshot> savedSeams_;
  double now_ = 1.7e9;
  TMBTree* tree_ = nullptr;
  TMBControllerSeed* seeds_ = nullptr;
};

// A seed takes the slot its generation point names, once; a point that names no slot is refused.
TEST_F(GardenTest, ASeedTakesItsSlotOnceAndANegativePointNone) {
  struct Case {
    int64_t sguid;
    int32_t genPoint;
    int slot;  // -1: refused
  };
  const Case cases[] = {{1, 7, 2}, {2, 5, 0}, {3, 9, 4}, {4, -3, -1}, {5, 12, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.genPoint);
    seeds_->LoadSeed(SeedRecord(c.sguid, c.genPoint, 1), true);
    TMBSeed* s = TMBControllerSeed::FindSeed(c.sguid);
    if (c.slot < 0) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(tree_->seeds.at(static_cast<size_t>(c.slot)).get(), s);
    EXPECT_EQ(s->ShownLevel(), 1);
  }
  // Slot 2 is held by seed 1 (generation point 12 also names it).
  EXPECT_EQ(TMBControllerSeed::TreeSeeds().size(), 3u);
  EXPECT_EQ(tree_->seeds.size(), 5u);
}

TEST_F(GardenTest, AnUnknownSeedOpensNothingAndTheSameLevelRunsNoTransition) {
  seeds_->LoadSeed(SeedRecord(1, 0, 3), true);
  TMBSeed* s = TMBControllerSeed::FindSeed(1);
  ASSERT_NE(s, nullptr);
  int opened = 0;
  struct Opened : TMBSubscriber {
    int* n = nullptr;
    void On(int64_t, TMBCatProperty*, TMBSeedProperty*) { ++*n; }
  } onOpened;
  onOpened.n = &opened;
  router_->evt_SeedOpened.Register({&onOpened, &Opened::On});
  seeds_->OnOpenSeed(99, nullptr, SeedRecord(2, 0, 0));
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(TMBControllerSeed::FindSeed(1), s);
  EXPECT_EQ(TMBControllerSeed::FindSeed(2), nullptr);
  seeds_->UpdateSeed(1, 3, now_ + 60);
  EXPECT_EQ(s->transitions(), 0);
  seeds_->UpdateSeed(1, 4, now_ + 60);
  EXPECT_EQ(s->transitions(), 1);
  EXPECT_EQ(s->ShownLevel(), 4);
  router_->evt_SeedOpened.UnRegister({&onOpened, &Opened::On});
}

// The server's seed list names every seed: a held one it leaves out was opened, and the new seed in
// its slot takes its place.
TEST_F(GardenTest, ASeedTheServerNoLongerNamesIsOpenedAndTheNewOneTakesItsSlot) {
  seeds_->OnSeedsReceived({SeedRecord(1, 0, 5), SeedRecord(2, 2, 1)});
  ASSERT_EQ(TMBControllerSeed::TreeSeeds().size(), 2u);
  std::vector<int64_t> opened;
  struct Opened : TMBSubscriber {
    std::vector<int64_t>* out = nullptr;
    void On(int64_t sguid, TMBCatProperty*, TMBSeedProperty*) { out->push_back(sguid); }
  } onOpened;
  onOpened.out = &opened;
  router_->evt_SeedOpened.Register({&onOpened, &Opened::On});
  seeds_->OnSeedsReceived({SeedRecord(3, 5, 0), SeedRecord(2, 2, 2)});
  router_->evt_SeedOpened.UnRegister({&onOpened, &Opened::On});
  EXPECT_EQ(opened, (std::vector<int64_t>{1}));
  EXPECT_EQ(TMBControllerSeed::FindSeed(1), nullptr);
  ASSERT_NE(TMBControllerSeed::FindSeed(3), nullptr);
  EXPECT_EQ(tree_->seeds.at(0).get(), TMBControllerSeed::FindSeed(3));
  EXPECT_EQ(TMBControllerSeed::FindSeed(2)->ShownLevel(), 2);
}

// A seed the server's list names twice is one seed, in the slot first named: the tree rebuilt from the
// list holds it once and leaves the other slot to the seed the server puts there.
TEST_F(GardenTest, ASeedNamedTwiceTakesOneSlotOnTheRebuiltTree) {
  seeds_->OnSeedsReceived({SeedRecord(1, 0, 2), SeedRecord(1, 2, 2)});
  EXPECT_EQ(TMBControllerSeed::TreeSeeds().size(), 1u);
  seeds_->DestroySeeds([](TMBSeed*) { return true; });
  router_->evt_TreeLoadingEnded.Fire();
  EXPECT_EQ(TMBControllerSeed::TreeSeeds().size(), 1u);
  ASSERT_NE(TMBControllerSeed::FindSeed(1), nullptr);
  EXPECT_EQ(tree_->seeds.at(0).get(), TMBControllerSeed::FindSeed(1));
  seeds_->OnSeedsReceived({SeedRecord(1, 0, 2), SeedRecord(3, 2, 0)});
  ASSERT_NE(TMBControllerSeed::FindSeed(3), nullptr);
  EXPECT_EQ(tree_->seeds.at(2).get(), TMBControllerSeed::FindSeed(3));
  EXPECT_EQ(TMBControllerSeed::TreeSeeds().size(), 2u);
}

// The new seed a harvest brings into a free slot is remembered when its cat is of the rare kind (코코,
// 4, in the sample tables); an ordinary cat's is not, nor is a seed put back on a rebuilt tree. The
// slot is the seed's gen point modulo 5.
TEST_F(GardenTest, AHarvestsNewSeedOfARareCatIsRemembered) {
  constexpr int32_t kOrdinary = 1, kRare = 4;
  seeds_->LoadSeed(SeedRecord(1, 0, 5, kOrdinary), false);
  EXPECT_EQ(seeds_->newRareSeed(), nullptr);
  seeds_->OnSeedsReceived({SeedRecord(1, 0, 5, kOrdinary), SeedRecord(2, 1, 0, kOrdinary)});
  ASSERT_NE(TMBControllerSeed::FindSeed(2), nullptr) << "the harvest's new seed took its slot";
  EXPECT_EQ(seeds_->newRareSeed(), nullptr) << "an ordinary cat";
  seeds_->OnSeedsReceived(
      {SeedRecord(1, 0, 5, kOrdinary), SeedRecord(2, 1, 0, kOrdinary), SeedRecord(3, 2, 0, kRare)});
  ASSERT_NE(TMBControllerSeed::FindSeed(3), nullptr);
  EXPECT_EQ(seeds_->newRareSeed(), TMBControllerSeed::FindSeed(3));
  seeds_->DestroySeeds([](TMBSeed*) { return true; });
  seeds_->LoadSeed(SeedRecord(4, 3, 0, kRare), false);
  ASSERT_NE(TMBControllerSeed::FindSeed(4), nullptr);
  EXPECT_NE(seeds_->newRareSeed(), TMBControllerSeed::FindSeed(4)) << "not new: put back on the tree";
}

TEST_F(GardenTest, TheRefillAddsAtMostOneHeartAndOnlyWithATimeAndRoom) {
  struct Case {
    const char* name;
    int32_t heart, max, heartTime;
    double coolIn;  // seconds from now; 0 means none set
    int32_t heartAfter, remaining;
  };
  const Case cases[] = {
      {"due", 2, 5, 600, -1, 3, 0},
      {"waiting", 2, 5, 600, 120.7, 2, 120},
      {"full", 5, 5, 600, -1, 5, 0},
      {"full while waiting", 5, 5, 600, 300, 5, 0},
      {"no refill running", 2, 5, 600, 0, 2, 0},
      {"no heart time", 2, 5, 0, -1, 2, 0},
      {"beyond 32 bits of seconds", 2, 5, 600, 1e12, 2, std::numeric_limits<int32_t>::max()},
  };
  auto* heart = rt_->Find("Controller", true)->AddComponent<TMBControllerHeart>();
  auto& me = binder_->UserInfo()->MyInfo;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    me.SetHeartTime(c.heartTime);
    me.SetMaxHeart(c.max);
    me.SetHeart(c.heart);
    me.SetHeartCoolTime(c.coolIn == 0 ? 0 : now_ + c.coolIn);
    EXPECT_EQ(heart->RefillStep(), c.remaining);
    EXPECT_EQ(me.Heart(), c.heartAfter);
  }
}

TEST_F(GardenTest, TheFullHeartsNoticeCountsWholeHearts) {
  auto* heart = rt_->Find("Controller", true)->AddComponent<TMBControllerHeart>();
  auto& me = binder_->UserInfo()->MyInfo;
  me.SetHeartTime(600);
  me.SetMaxHeart(5);
  me.SetHeart(2);
  TMBClientPush::ResetSingletonForTesting();
  ASSERT_NE(TMBClientPush::instance(), nullptr);
  const int before = TMBClientPush::instance()->RequestCount();
  heart->RegisterMaxHeartNotification();
  EXPECT_EQ(TMBClientPush::instance()->RequestCount(), before + 1);
  me.SetHeart(5);
  heart->RegisterMaxHeartNotification();
  EXPECT_EQ(TMBClientPush::instance()->RequestCount(), before + 1) << "full hearts ask for nothing";
  // A refill time and a limit whose product passes 32 bits still ask once (the sanitizer build reads
  // the product's overflow).
  me.SetHeartTime(std::numeric_limits<int32_t>::max());
  me.SetMaxHeart(1000);
  me.SetHeart(0);
  heart->RegisterMaxHeartNotification();
  EXPECT_EQ(TMBClientPush::instance()->RequestCount(), before + 2);
  // Without a refill time the hearts never fill up: there is nothing to tell, at once or ever.
  me.SetHeartTime(0);
  heart->RegisterMaxHeartNotification();
  EXPECT_EQ(TMBClientPush::instance()->RequestCount(), before + 2);
}

// The pick's outcome is the player's as soon as the reply is in, even when the fruit is gone (a
// scene change cut its effect short); a refused pick changes nothing.
TEST_F(GardenTest, APickReplyIsAppliedWithoutTheFruitAndARefusalChangesNothing) {
  rt_->Find("Controller", true)->AddComponent<TMBControllerGemFruit>();
  TMBGlobalGemFruitContainer* fruits = binder_->GemFruit();
  fruits->Add(TMBFruitRecord{7, 10001, now_ - 1, now_ + 3600, 1, 2});
  binder_->UserInfo()->MyInfo.SetCash(40);
  auto refused = M_RpyPickFruit::CreateBuilder()
                     .SetResult(M_RpyPickFruit::Types::Result::RESULT_FAIL_COOL_TIME)
                     .SetFrtguid(7)
                     .SetCash(99)
                     .SetDeltaCash(3)
                     .Build();
  router_->evt_NetworkRpyPickFruit.Fire(refused.get());
  EXPECT_EQ(fruits->GetValidGemFruit()->pickCount, 1);
  EXPECT_EQ(binder_->UserInfo()->MyInfo.Cash(), 40);
  auto picked = M_RpyPickFruit::CreateBuilder()
                    .SetResult(M_RpyPickFruit::Types::Result::RESULT_SUCCESS)
                    .SetFrtguid(7)
                    .SetCash(43)
                    .SetDeltaCash(3)
                    .SetCoolTime(now_ + 3600)
                    .SetExpireTime(now_ + 3600)
                    .SetPickCount(2)
                    .SetRemainCount(1)
                    .Build();
  router_->evt_NetworkRpyPickFruit.Fire(picked.get());
  const TMBGemFruitProperty* f = fruits->GetValidGemFruit();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->pickCount, 2);
  EXPECT_EQ(f->remainCount, 1);
  EXPECT_EQ(f->cashShopId, 10001);
  EXPECT_EQ(binder_->UserInfo()->MyInfo.Cash(), 43);
  // A success that names only the pick's gems leaves the fruit's times and counts as they were.
  auto bare = M_RpyPickFruit::CreateBuilder()
                  .SetResult(M_RpyPickFruit::Types::Result::RESULT_SUCCESS)
                  .SetFrtguid(7)
                  .SetCash(46)
                  .SetDeltaCash(3)
                  .Build();
  router_->evt_NetworkRpyPickFruit.Fire(bare.get());
  f = fruits->GetValidGemFruit();
  ASSERT_NE(f, nullptr) << "an absent expiry does not end the fruit";
  EXPECT_EQ(f->coolTime, now_ + 3600);
  EXPECT_EQ(f->expireTime, now_ + 3600);
  EXPECT_EQ(f->pickCount, 2);
  EXPECT_EQ(f->remainCount, 1);
  EXPECT_EQ(binder_->UserInfo()->MyInfo.Cash(), 46);
}

TEST_F(GardenTest, OnlyTheWriterOrTheBooksOwnerMayDeleteAComment) {
  struct Case {
    const char* scene;
    const char* writer;
    bool may;
  };
  const Case cases[] = {
      {"me", "friend", true}, {"me", "me", true}, {"friend", "me", true}, {"friend", "other", false}};
  auto* book = rt_->Find("Controller", true)->AddComponent<TMBControllerVisitorBook>();
  (void)book;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + "/" + c.writer);
    binder_->UserInfo()->SceneInfo.SetKakaoId(c.scene);
    TMBVisitorBookComment comment;
    comment.guid = 11;
    comment.kakaoid = c.writer;
    EXPECT_EQ(TMBControllerVisitorBook::MayDelete(comment), c.may);
    sent_.clear();
    router_->evt_VisitorBookDeleteComment.Fire(&comment);
    EXPECT_EQ(sent_.size(), c.may ? 1u : 0u);
  }
}

// A pin that names a comment the book does not hold leaves the notice as it was.
TEST_F(GardenTest, APinOfAnAbsentCommentLeavesTheNotice) {
  rt_->Find("Controller", true)->AddComponent<TMBControllerVisitorBook>();
  TMBGlobalVisitorBookContainer* book = TMBGameContextBinder::instance()->visitorBookContainer();
  book->RegisterAnnounce("pinned before", 5);
  auto reply = M_RpyUpdateVisitorBook::CreateBuilder()
                   .SetResult(M_RpyUpdateVisitorBook::Types::Result::RESULT_SUCCESS)
                   .SetAnnouncementVguid(404)
                   .Build();
  front_->state = MakeStateBinding();  // the reply writes into the player's book
  DispatchTo(*front_, reply);
  EXPECT_EQ(book->GetAnnounce().message, "pinned before");
  // The notice comes with the book's first page, asked for again.
  ASSERT_FALSE(sent_.empty());
  EXPECT_EQ(sent_.back(), msgid::M_ReqGetVisitorBooklist);
}

}  // namespace
}  // namespace tmb::testing
