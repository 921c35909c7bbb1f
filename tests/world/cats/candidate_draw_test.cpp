// Which cat the cat controller brings in as a candidate: one of the running get-cat quests' cats, a
// quest that only waits for its completion drawn twice as often, or, when the house is loaded, one of
// the cats the shop sells at the player's level. Kinds already owned or already wandering, and rewards
// that name no cat kind, are never drawn, and nothing comes while the yard is full or a first entrance is on
// screen.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "tests/support/tables.h"
#include "tests/world/world_fixture.h"
#include "world/base/utility_objects.h"
#include "world/cats/cat_candidate.h"
#include "world/cats/cat_controller.h"
#include "world/house/cats.h"

namespace tmb {
namespace {

using GetCatQuest = TMBControllerCat::GetCatQuest;

// Runs the controller's two ways of bringing in a candidate many times over and compares the kinds
// drawn, or their shares, with what the quests, the owned cats, the level and the yard allow. The
// quest side is replaced by seams that read the fixture's members, so a test changes a member and
// draws again. Each attempt's candidate is destroyed before the next, which keeps the yard the
// same for a whole run. The draw is random, so sets are gathered over 60 attempts and shares over
// thousands.
class CandidateDrawTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    // The player's own state, as the start-up gives it.
    savedBinderSeams_.emplace("TMBGlobalBinder.");
    // The snapshot above must be taken before this call, since it is what TearDown uses to put the
    // binder's seams back.
    InstallPlayerStateSeams();
    WorldTest::SetUp();
    testing::LoadSampleTables({&TMBMetaDataBinder::instance().shopItemContainer()});
    cats_ = treeLoad_->object().AddComponent<TMBControllerCat>();
    // The pool hands out copies of a bare candidate: the draw is what is looked at here.
    engine::SceneObject* poolObject = rt_->CreateObject("ObjectPool");
    poolObject->AddComponent<TMBObjectPool>();
    engine::SceneObject* source = rt_->CreateObject("CandidateTemplate", poolObject);
    source->AddComponent<TMBCatCandidate>();
    source->SetActive(false);
    // Sent last, once the inactive template hangs under the pool.
    poolObject->SendMessage("OnObjectCreateCompleted");

    // These lambdas read the members when they are called, not now, so changing running_ or a flag
    // in mid-test takes effect at the next draw. They hold the fixture, so TearDown clears them.
    TMBControllerCat::CandidateQuestSeams::available.Fill([this] { return questsAvailable_; });
    TMBControllerCat::CandidateQuestSeams::updateGlobalVars.Fill([this] { ++refreshes_; });
    TMBControllerCat::CandidateQuestSeams::runningGetCatQuests.Fill([this] { return running_; });
    TMBCatCandidate::newCatEntranceShown.Fill([this] { return entranceShown_; });
  }
  void TearDown() override {
    TMBSeamRegistry::Clear("TMBControllerCat.candidateQuestSeams.");
    TMBCatCandidate::newCatEntranceShown.Clear();
    WorldTest::TearDown();
    savedBinderSeams_.reset();
  }

  void Own(int32_t catId) {
    auto p = std::make_shared<TMBCatProperty>();
    p->cuid = 9000 + catId;
    p->catId = catId;
    TMBGameContextBinder::instance()->catContainer()->AddCatProperty(p);
  }
  void SetLevel(int32_t level) {
    auto& me = TMBGlobalBinder::instance()->UserInfo()->MyInfo;
    me.SetLevel(level);
    // The display level is brought along so that it agrees with the level, whichever of the two is
    // read.
    me.SyncDisplayLevel();
  }
  TMBCatCandidate* Wandering(int32_t catId) {
    auto* c = rt_->CreateObject("Wandering")->AddComponent<TMBCatCandidate>();
    c->Set(TMBGlobalFactory::CreateCatPropertyByCatId(catId));
    return c;
  }
  // Runs one attempt and sends the candidate it brought (0: none) back out of the house.
  int32_t Draw(void (TMBControllerCat::*attempt)()) {
    // The count is compared with the one before, not with zero, because a test may have cats of
    // its own wandering. The newcomer is taken from the back of the list.
    const size_t before = TMBCatCandidate::Candidates().size();
    (cats_->*attempt)();
    const auto& now = TMBCatCandidate::Candidates();
    if (now.size() == before) return 0;
    EXPECT_EQ(now.size(), before + 1) << "one candidate an attempt";
    TMBCatCandidate* brought = now.back();
    // A candidate without a record gives -1, which is not mistaken for the 0 of an attempt that
    // brought nobody.
    const int32_t catId = brought->Property() ? brought->Property()->catId : -1;
    // Destroyed at once, not at the end of the frame: no frame runs between draws, so the yard
    // would otherwise fill up and stop the later ones.
    rt_->DestroyImmediate(&brought->object());
    return catId;
  }
  std::map<int32_t, int> Draws(void (TMBControllerCat::*attempt)(), int n) {
    std::map<int32_t, int> seen;
    // Attempts that bring nobody are counted under 0, so 60 empty attempts give the set {0}.
    for (int i = 0; i < n; ++i) ++seen[Draw(attempt)];
    return seen;
  }
  static std::set<int32_t> Kinds(const std::map<int32_t, int>& draws) {
    std::set<int32_t> out;
    for (const auto& [catId, count] : draws) out.insert(catId);
    return out;
  }

  TMBControllerCat* cats_ = nullptr;
  bool questsAvailable_ = true, entranceShown_ = false;
  int refreshes_ = 0;
  std::vector<GetCatQuest> running_;
  std::optional<TMBSeamSnapshot> savedBinderSeams_;
};

TEST_F(CandidateDrawTest, AQuestCandidateIsOneOfTheRunningQuestsCatsNeitherOwnedNorWandering) {
  struct Case {
    const char* name;
    std::vector<GetCatQuest> running;
    std::vector<int32_t> owned, wandering;
    std::set<int32_t> drawn;  // 0: no candidate comes
  } cases[] = {
      {"no get-cat quest runs", {}, {}, {}, {0}},
      {"one quest", {{4, false}}, {}, {}, {4}},
      {"two quests", {{4, false}, {5, true}}, {}, {}, {4, 5}},
      {"the cat is owned", {{4, false}, {5, false}}, {4}, {}, {5}},
      {"the cat wanders already", {{4, false}, {5, false}}, {}, {5}, {4}},
      {"every cat is owned or wandering", {{4, true}, {5, false}}, {4}, {5}, {0}},
      {"a quest without a cat kind", {{0, true}}, {}, {}, {0}},
      {"a quest whose reward is no cat kind", {{4, false}, {2000001, true}, {999, true}}, {}, {}, {4}},
  };
  // Checks the sample tables first, because the last case means something only if 4 is a cat kind
  // and 2000001 is not.
  ASSERT_NE(TMBMetaDataBinder::instance().itemMetaData().GetCatData(4), nullptr);
  ASSERT_EQ(TMBMetaDataBinder::instance().itemMetaData().GetCatData(2000001), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMBGameContextBinder::instance()->catContainer()->ClearCatProperty();
    for (int32_t id : c.owned) Own(id);
    std::vector<TMBCatCandidate*> wandering;
    for (int32_t id : c.wandering) wandering.push_back(Wandering(id));
    running_ = c.running;
    // Sixty draws make a missed kind very unlikely: one drawn a third of the time stays away with
    // a chance of about 3 in 100 billion. The sets are exact, so {4} without a 0 also says that
    // unfit quests are left out before the draw and do not waste an attempt.
    EXPECT_EQ(Kinds(Draws(&TMBControllerCat::CreateCandidate, 60)), c.drawn);
    for (TMBCatCandidate* w : wandering) rt_->DestroyImmediate(&w->object());
  }
}

TEST_F(CandidateDrawTest, AQuestWaitingOnlyForItsCompletionIsDrawnTwiceAsOften) {
  running_ = {{4, false}, {5, true}};
  const int n = 3000;
  const std::map<int32_t, int> seen = Draws(&TMBControllerCat::CreateCandidate, n);
  EXPECT_EQ(Kinds(seen), (std::set<int32_t>{4, 5}));
  const double completedShare = static_cast<double>(seen.at(5)) / n;
  // Weights of one and two give 1/3 and 2/3, or about 1000 and 2000 of the 3000 draws. The margin
  // of 0.04 is more than four standard deviations.
  EXPECT_NEAR(completedShare, 2.0 / 3.0, 0.04) << seen.at(4) << " : " << seen.at(5);
  EXPECT_EQ(refreshes_, n) << "the quest variables are refreshed before every draw";
}

TEST_F(CandidateDrawTest, NoQuestCandidateComesWhileTheYardIsFullAnEntranceShowsOrTheQuestsAreNotReady) {
  running_ = {{4, false}};
  std::vector<TMBCatCandidate*> yard;
  // Kind 1 belongs to no running quest, so the number of cats alone decides here and not their
  // kind.
  for (int i = 0; i < 9; ++i) yard.push_back(Wandering(1));
  EXPECT_EQ(Draw(&TMBControllerCat::CreateCandidate), 4) << "with nine in the yard a tenth may come";
  // Draw has already destroyed the tenth cat it brought, so this one makes ten again.
  yard.push_back(Wandering(2));
  EXPECT_EQ(Draw(&TMBControllerCat::CreateCandidate), 0) << "ten are the most";
  for (TMBCatCandidate* c : yard) rt_->DestroyImmediate(&c->object());
  ASSERT_TRUE(TMBCatCandidate::Candidates().empty());

  entranceShown_ = true;
  EXPECT_EQ(Draw(&TMBControllerCat::CreateCandidate), 0) << "a first entrance is on screen";
  entranceShown_ = false;
  questsAvailable_ = false;
  const int refreshed = refreshes_;
  EXPECT_EQ(Draw(&TMBControllerCat::CreateCandidate), 0) << "the quest variables are not ready";
  // The quests' readiness is asked before the refresh, so an attempt that is turned away leaves
  // the count unchanged.
  EXPECT_EQ(refreshes_, refreshed) << "nor are they refreshed";
  questsAvailable_ = true;
  EXPECT_EQ(Draw(&TMBControllerCat::CreateCandidate), 4);
}

// The sample shop sells 모모 from level 1, 보리 from 11, 까미 from 13 and 레인저 from 15; the other kinds
// have no shop row.
TEST_F(CandidateDrawTest, APurchasableCandidateIsACatTheShopSellsAtThePlayersLevelAndNotOwned) {
  // The first two rows show a floor apart from the shop's own levels: kind 3 is sold from level 1,
  // yet nothing comes at level 4 and it does at level 5.
  struct Case {
    const char* name;
    int32_t level;
    std::vector<int32_t> owned;
    bool someoneWanders, entranceShown;
    std::set<int32_t> drawn;
  } cases[] = {
      {"below level 5", 4, {}, false, false, {0}},
      {"level 5", 5, {}, false, false, {3}},
      {"level 10, 모모 owned as in the sample house", 10, {3}, false, false, {0}},
      {"level 11", 11, {}, false, false, {3, 6}},
      {"level 13", 13, {}, false, false, {3, 6, 7}},
      {"level 20", 20, {}, false, false, {3, 6, 7, 8}},
      {"level 20, 까미 owned", 20, {7}, false, false, {3, 6, 8}},
      {"every cat on sale owned", 20, {3, 6, 7, 8}, false, false, {0}},
      {"another candidate wanders", 20, {}, true, false, {0}},
      {"a first entrance is on screen", 20, {}, false, true, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMBGameContextBinder::instance()->catContainer()->ClearCatProperty();
    for (int32_t id : c.owned) Own(id);
    SetLevel(c.level);
    // A single wanderer is enough to stop this attempt, where the quest one allows up to ten. Kind
    // 1 has no shop row, so it is its presence that counts.
    TMBCatCandidate* other = c.someoneWanders ? Wandering(1) : nullptr;
    entranceShown_ = c.entranceShown;
    EXPECT_EQ(Kinds(Draws(&TMBControllerCat::CreateCashCandidate, 60)), c.drawn);
    if (other) rt_->DestroyImmediate(&other->object());
  }
}

TEST_F(CandidateDrawTest, APurchasableCandidateIsDrawnUniformlyAmongTheCatsOnSale) {
  SetLevel(20);
  const int n = 4000;
  const std::map<int32_t, int> seen = Draws(&TMBControllerCat::CreateCashCandidate, n);
  // The whole set is asserted first because the loop below visits only kinds that were drawn and
  // would pass over a missing one. Each kind should then have 840 to 1160 of the 4000 draws.
  ASSERT_EQ(Kinds(seen), (std::set<int32_t>{3, 6, 7, 8}));
  for (const auto& [catId, count] : seen) EXPECT_NEAR(static_cast<double>(count) / n, 0.25, 0.04) << catId;
}

}  // namespace
}  // namespace tmb
