// The cat interaction controller's replies: a fur tuft cleaned with its reward, a failed one freed
// for another touch (as is one whose report did not go out), a cat's wish rewarded through the reward hub
// with the feed eaten, also once its cat has left the house, and kept while its report did not go out;
// the tufts shed for the time away; and the tuft's pulse.

#include "features/cats/cat_interaction_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/mini_game_context.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/text.h"
#include "features/rewards/reward_controller.h"
#include "protocol/cat.tmb.h"
#include "protocol/house.tmb.h"
#include "tests/paths.h"
#include "tests/support/recording_front.h"
#include "tests/support/tables.h"
#include "ui/hud/reward_effect.h"
#include "ui/windows/framework/object_pool.h"
#include "world/component_types.h"
#include "world/house/cat_fur.h"
#include "world/house/cats.h"
#include "world/house/furniture_kinds.h"
#include "world/house/house_state.h"
#include "world/house/room_space.h"
#include "world/house/tree.h"
#include "world/house_install.h"
#include "world/state_house.h"

namespace tmb {
// Declared in tmb itself, before tmb::testing opens: SetUp's unqualified call then finds it by
// looking outward. Declared inside tmb::testing, the same line would name a different function and
// fail to link.
void InstallPlayerStateSeams();
}

namespace tmb::testing {
namespace {

using InteractReplyResult = M_RpyInteractCat::Types::Result;

// Stands in for the game's listeners: the router calls these handlers and each event is kept in
// order of arrival. A reward is held by shared_ptr, so a test can read it after the event is over.
// A cleaned tuft is held as a plain address, good for comparing only, since the tuft leaves its
// container.
struct InteractionSeen : TMBSubscriber {
  // Stays 0 unless a test registers Failed itself; SetUp does not.
  int failed = 0;
  void Failed(TMBCatAI*) { ++failed; }
  std::vector<std::shared_ptr<TMBCatRewardInfo>> rewarded;
  std::vector<int32_t> completed;
  std::vector<TMBCatFur*> cleaned;
  std::vector<std::string> popups;
  void Rewarded(TMBCatAI*, const std::shared_ptr<TMBCatRewardInfo>& i) { rewarded.push_back(i); }
  void Completed(TMBCatAI*, int32_t type) { completed.push_back(type); }
  void Cleaned(TMBCatFur* f) { cleaned.push_back(f); }
  void Popup(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    popups.push_back(text);
  }
};

class CatInteractionTest : public ::testing::Test {
 protected:
  // Builds a small world with one cat, one interaction slot's controller and the reward hub. The
  // singletons are reset before anything asks for them, and the network factory is filled before
  // the binder is fetched, so that the recording front is the one the binder makes.
  void SetUp() override {
    engine::Application::Reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBMetaDataBinder& t = TMBMetaDataBinder::instance();
    testing::LoadSampleTables({&t.itemMetaData(), &t.constTableMetaData()});
    InstallPlayerStateSeams();
    InstallStateWorldLinks();
    clock_ = std::make_shared<engine::ManualClock>();
    rt_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{clock_});
    // The front belongs to the shared_ptr handed to the binder; front_ only borrows it and is null
    // until this factory has run. The lambda holds `this`, so TearDown has to clear it before the
    // fixture is gone.
    TMBGlobalBinder::network.Fill([this](TMBGlobalBinder&) {
      auto f = std::make_shared<RecordingFront>();
      front_ = f.get();
      return f;
    });
    binder_ = TMBGlobalBinder::instance();
    context_ = TMBGameContextBinder::instance();
    engine::SceneObject* main = rt_->CreateObject("Main Camera");
    main->set_tag("MainCamera");
    main->AddComponent<engine::Camera>()->set_orthographic(true);
    engine::SceneObject* root = rt_->CreateObject("UIRoot");
    engine::SceneObject* uiCam = rt_->CreateObject("UICamera");
    uiCam->transform().SetParent(&root->transform(), false);
    uiCam->AddComponent<engine::Camera>()->set_culling_mask(engine::LayerMask::Bit(engine::LayerMask::kUI));
    TMBUIBinder* ui = root->AddComponent<TMBUIBinder>();
    // Walks over the addresses of the binder's six fields, so that the assignment at the end of
    // the loop fills the fields themselves and each kind of reward has its own counter to fly to.
    for (auto* target : {&ui->rewardMoneyTarget, &ui->rewardEnvPointTarget, &ui->rewardGemTarget,
                         &ui->rewardBellTarget, &ui->rewardHeartTarget, &ui->rewardHelpTarget}) {
      engine::SceneObject* o = rt_->CreateObject("Counter");
      o->transform().SetParent(&root->transform(), false);
      o->set_layer(engine::LayerMask::kUI);
      *target = o;
    }
    engine::SceneObject* pool = rt_->CreateObject("UIObjectPool");
    pool->transform().SetParent(&root->transform(), false);
    // The effects become children of the pool object, inactive, before the pool component is
    // added, so the pool has all twenty at hand from its first moment. Being inactive, they do not
    // count as flying icons for Land.
    for (int i = 0; i < 20; ++i) {
      engine::SceneObject* e = rt_->CreateObject("RewardEffect");
      e->transform().SetParent(&pool->transform(), false);
      e->SetActive(false);
      e->AddComponent<TMBUIRewardEffect>();
    }
    pool->AddComponent<TMBUIObjectPool>();
    InstallRewardFactorySeams();
    engine::SceneObject* controllers = rt_->CreateObject("Controller");
    controllers->AddComponent<TMBControllerReward>();
    controller_ = controllers->AddComponent<TMBControllerCatInteraction>();
    // The same record goes to the container and to the cat, so tests can read the cat's experience
    // through either. Its 5 experience is the base for the wish reply: 5 and a gain of 5 make the
    // 10 the reply names as the total.
    auto p = std::make_shared<TMBCatProperty>();
    p->cuid = 903;
    p->catId = 3;
    p->SetLevel(1);
    p->SetExp(5);
    context_->catContainer()->AddCatProperty(p);
    engine::SceneObject* catObject = rt_->CreateObject("Cat");
    cat_ = catObject->AddComponent<TMBCatAI>();
    cat_->property = p;
    context_->catContainer()->AddMyCat(catObject);
    TMBGlobalEventRouter* r = binder_->router();
    r->evt_CatRewarded.Register({&seen_, &InteractionSeen::Rewarded});
    r->evt_CatInteractionCompleted.Register({&seen_, &InteractionSeen::Completed});
    r->evt_CatFurInteractionSucceeded.Register({&seen_, &InteractionSeen::Cleaned});
    r->evt_NotifyPopupShow.Register({&seen_, &InteractionSeen::Popup});
    // These figures fit the replies below: money 3000 becomes 3005 with a tuft and 3010 with a fed
    // wish, experience 4800 becomes 4802 or 4805. Level 10 differs from the 12 and 11 the replies
    // carry, so a level taken from a reply shows.
    My().SetMoney(3000);
    My().SetExp(4800);
    My().SetHeart(5);
    My().SetMaxHeart(5);
    My().SetLevel(10);
    rt_->Step();
  }
  // The clock is reset first because a test may have left it a source that reads a local variable
  // already gone. The runtime and its components go next, while the binders they use still exist,
  // and the factory holding `this` goes last.
  void TearDown() override {
    TMBClock::Reset();
    rt_.reset();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGlobalBinder::network.Clear();
  }
  TMBGlobalUserInfo::MyInfoProperty& My() { return binder_->UserInfo()->MyInfo; }
  // The uid is set before the tuft is added, since the container finds a tuft by it. The tuft
  // counts as untouched: a test that wants one waiting for its reply sets isRequested by hand or
  // fires the touch event.
  TMBCatFur* Tuft(int32_t uid) {
    TMBCatFur* f = rt_->CreateObject("FurSmall")->AddComponent<TMBCatFur>();
    f->uid = uid;
    context_->catContainer()->AddCatFur(f);
    return f;
  }
  void Decoration(int64_t fguid, RoomPartType part) {
    auto* d = rt_->CreateObject("Decoration")->AddComponent<TMBFurnitureDecoration>();
    d->property = std::make_shared<TMBFurnitureProperty>();
    d->property->fguid = fguid;
    d->property->type = FURNITURE_TYPE_DECORATION;
    d->deployment.deployType = part;
    context_->furnitureContainer()->AddFurniture(d);
  }
  // The cat stands in a room, free for a wish.
  void Free() {
    cat_->currentRoom = rt_->CreateObject("Room")->AddComponent<TMBTreeRoom>();
    cat_->property->giftExpireTime = 4e9;
    // A failed ASSERT in a helper ends only the helper, so the calling test would run on with the
    // failure recorded.
    ASSERT_TRUE(cat_->IsInteractionAvailable());
  }
  // The kinds of `n` starts of the one slot, each wish released before the next.
  std::vector<CatInteractType> Starts(int n) {
    // CAT_INTERACT_MAX in the result stands for a start that found no wish. The slot is compared
    // with the cat before the reset, which would empty it: the slot must hold the cat exactly when
    // the cat was given a kind.
    std::vector<CatInteractType> kinds;
    for (int i = 0; i < n; ++i) {
      controller_->StartInteraction(*controller_->GetInteractionInfo(0));
      kinds.push_back(cat_->interactionType);
      const bool assigned = controller_->Slots()[0].targetCat.get() == cat_;
      EXPECT_EQ(assigned, cat_->interactionType != CAT_INTERACT_MAX);
      controller_->ResetInteraction(0);
    }
    return kinds;
  }
  // Frames of 50 ms until every icon has landed (bounded).
  void Land() {
    // At most 200 frames of 0.05 s, so 10 s of game time. The search is trusted only from the
    // sixth frame on, because icons that have not set out yet look the same as icons that have
    // landed.
    for (int i = 0; i < 200; ++i) {
      clock_->Advance(0.05);
      rt_->Step();
      if (i > 4 && rt_->FindObjectsOfType<TMBUIRewardEffect>().empty()) return;
    }
    FAIL() << "icons still flying";
  }
  // A tuft's uid travels in the same Cguid field that carries a cat's id in a wish reply; the
  // interaction type alone tells them apart. The reply holds both the new totals and the gains,
  // and they agree with SetUp's figures.
  static MsgPtr<M_RpyInteractCat> FurReply(int64_t uid,
                                           InteractReplyResult result = InteractReplyResult::RESULT_SUCCESS) {
    return M_RpyInteractCat::CreateBuilder()
        .SetResult(result)
        .SetCguid(uid)
        .SetInteractType(CAT_INTERACT_TYPE_FUR)
        .SetLev(12)
        .SetExp(4802)
        .SetMoney(3005)
        .SetDeltaExp(2)
        .SetDeltaMoney(5)
        .Build();
  }

  // Shared with the runtime. Advance only moves the time and Step runs a frame, so a test that
  // needs game time to pass must call both.
  std::shared_ptr<engine::ManualClock> clock_;
  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalBinder* binder_ = nullptr;
  TMBGameContextBinder* context_ = nullptr;
  TMBControllerCatInteraction* controller_ = nullptr;
  TMBCatAI* cat_ = nullptr;
  RecordingFront* front_ = nullptr;
  InteractionSeen seen_;
};

TEST_F(CatInteractionTest, ACleanedTuftGoesAndItsRewardLandsWithTheServersTotals) {
  TMBCatFur* tuft = Tuft(0);
  // Set by hand in place of a touch and its report: only a tuft marked so accepts a reply.
  tuft->isRequested = true;
  Tuft(1);  // never touched
  // The message is a temporary that lives to the end of this statement, so the controller may use
  // the raw pointer during the call but must not keep it.
  controller_->OnNetworkRpyInteractCat(FurReply(0).get());
  EXPECT_EQ(seen_.cleaned, (std::vector<TMBCatFur*>{tuft}));
  EXPECT_EQ(context_->catContainer()->GetCatFur(0), nullptr);
  Land();
  EXPECT_EQ(My().Money(), 3005);
  EXPECT_EQ(My().Exp(), 4802);
  EXPECT_TRUE(seen_.rewarded.empty()) << "a tuft's reward flies by itself, not as a cat's";
  // A reply for a tuft that was never reported pays nothing and leaves it.
  controller_->OnNetworkRpyInteractCat(FurReply(1).get());
  EXPECT_NE(context_->catContainer()->GetCatFur(1), nullptr);
  EXPECT_EQ(seen_.cleaned.size(), 1u);
}

TEST_F(CatInteractionTest, ATuftGoneWithItsHouseBeforeItsReplyStillLeavesTheServersTotals) {
  TMBCatFur* tuft = Tuft(6);
  tuft->isRequested = true;
  context_->catContainer()->ClearCatFurs();  // another scene took the house's tufts
  // Lets a frame pass, so that the tuft is gone from the scene as well as from the container when
  // its reply comes.
  rt_->Step();
  controller_->OnNetworkRpyInteractCat(FurReply(6).get());
  // Read without Land: with no tuft for icons to fly from, the totals have to be set within the
  // reply call itself, or the reward would never reach the player's figures.
  EXPECT_EQ(My().Money(), 3005);
  EXPECT_EQ(My().Exp(), 4802);
  EXPECT_TRUE(rt_->FindObjectsOfType<TMBUIRewardEffect>().empty()) << "nothing flies from a tuft gone";
  EXPECT_TRUE(seen_.cleaned.empty());
}

TEST_F(CatInteractionTest, AFailedReplyShowsItsCodeAndFreesTheTuftForAnotherTouch) {
  TMBCatFur* tuft = Tuft(4);
  tuft->isRequested = true;
  // The failed reply is built with the same level 12 and totals as a good one. That makes the
  // level check below mean something: 10 still held shows that nothing was taken from a reply that
  // failed.
  controller_->OnNetworkRpyInteractCat(FurReply(4, InteractReplyResult::RESULT_FAIL_UPDATE).get());
  ASSERT_EQ(seen_.popups.size(), 1u);
  EXPECT_FALSE(tuft->isRequested);
  EXPECT_NE(context_->catContainer()->GetCatFur(4), nullptr);
  EXPECT_EQ(My().ReportedLevel(), 10);
  EXPECT_TRUE(seen_.cleaned.empty());
}

TEST_F(CatInteractionTest, ATouchedTuftWaitsForItsReplyOnlyWhenTheReportWentOut) {
  ASSERT_NE(binder_->Network(), nullptr);
  struct Case {
    bool connected, heldBack, waits;
  };
  // A tuft waits only with the line connected and nothing held back. The front records the send in
  // all three cases, so the number sent cannot tell whether the report went out; isRequested can.
  // Each case takes a fresh uid, because the earlier tufts stay in the container.
  const Case cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
  int32_t uid = 20;
  for (const Case& c : cases) {
    TMBCatFur* tuft = Tuft(uid);
    front_->connected = c.connected;
    front_->heldBack = c.heldBack;
    const size_t before = front_->sent.size();
    binder_->router()->evt_CatFurTouched.Fire(tuft);
    ASSERT_EQ(front_->sent.size(), before + 1) << uid;
    EXPECT_EQ(front_->Last<M_ReqInteractCat>()->Cguid(), uid);
    EXPECT_EQ(tuft->isRequested, c.waits) << uid;
    if (!c.waits) {
      // Touched again once the line is back, it is reported and waits.
      front_->connected = true;
      front_->heldBack = false;
      binder_->router()->evt_CatFurTouched.Fire(tuft);
      EXPECT_EQ(front_->sent.size(), before + 2) << uid;
      EXPECT_TRUE(tuft->isRequested) << uid;
    }
    ++uid;
  }
}

// 모모's (903) fed wish answered: two of feed 701 eaten, present 702 given, the totals after it.
auto FedWish() {
  // Returns the builder, not a message, so that a test can add fields before building. Heart,
  // maximum heart and cash are left unset on purpose: the tests check that a field absent from the
  // reply leaves the held value alone.
  auto b = M_RpyInteractCat::CreateBuilder();
  b.SetResult(InteractReplyResult::RESULT_SUCCESS)
      .SetCguid(903)
      .SetInteractType(CAT_INTERACT_TYPE_HUNGRY)
      .SetLev(11)
      .SetExp(4805)
      .SetMoney(3010)
      .SetDeltaExp(5)
      .SetDeltaMoney(10)
      .SetCatlev(1)
      .SetCatexp(10)
      .SetDeltaCatexp(5)
      .AddAdditem(Item::CreateBuilder().SetIguid(702).SetItemid(2000003).SetCnt(1))
      .AddSubitem(Item::CreateBuilder().SetIguid(701).SetItemid(2000001).SetCnt(2));
  return b;
}

TEST_F(CatInteractionTest, AWishRewardGoesToTheHubAndTheCatEatsItsFeed) {
  TMBGlobalInventory* inv = context_->inventory();
  inv->UpdateItem(701, 2000001, 3, ItemEvent::GetItemList);
  auto wish = FedWish();
  // Adds to the plain wish a heart total below the 5 held, an item id the tables lack and a menu
  // id of 0. The totals are the server's word, so 5 hearts must drop to 4, and the unknown item
  // must not cost the known present its place.
  wish.SetHeart(4).AddAdditem(Item::CreateBuilder().SetIguid(799).SetItemid(4040404).SetCnt(1)).SetMenuid(0);
  controller_->OnNetworkRpyInteractCat(wish.Build().get());
  ASSERT_EQ(seen_.rewarded.size(), 1u);
  const TMBCatRewardInfo& info = *seen_.rewarded[0];
  EXPECT_EQ(info.type, TMBCatRewardInfo::RewardType::Interaction);
  EXPECT_EQ(std::tie(info.exp, info.deltaExp, info.money, info.deltaMoney),
            std::make_tuple(4805, 5, 3010, 10));
  EXPECT_FALSE(info.cash) << "an absent total lands as nothing, never as 0";
  EXPECT_EQ(std::tie(info.catLevel, info.catExp, info.deltaCatExp), std::make_tuple(1, 10, 5));
  ASSERT_EQ(info.items.size(), 1u) << "an item the tables do not know is skipped";
  EXPECT_EQ(info.menuId, 0);
  // The bag held 3 and the reply's Subitem count is 2, and 2 are left: the count is what remains
  // of the stack, not what is taken off it. Subtracting it would leave 1.
  EXPECT_EQ(inv->GetItem(701)->cnt, 2) << "the feed eaten";
  // Level, hearts, feed and the completed event are checked before Land, because they take effect
  // with the reply. Money and both kinds of experience are checked after it, as they arrive with
  // the icons.
  EXPECT_EQ(My().ReportedLevel(), 11);
  EXPECT_EQ(My().Heart(), 4);
  EXPECT_EQ(My().MaxHeart(), 5) << "absent from the reply, kept";
  EXPECT_EQ(seen_.completed, (std::vector<int32_t>{CAT_INTERACT_TYPE_HUNGRY}));
  Land();
  EXPECT_EQ(My().Money(), 3010);
  EXPECT_EQ(My().Exp(), 4805);
  EXPECT_EQ(cat_->property->Exp(), 10);
}

TEST_F(CatInteractionTest, AWishAnsweredAfterItsCatLeftTheHouseStillLandsInTheRecords) {
  // 모모 goes to the storage while its fed wish is on the server: nothing flies from it, and still the
  // feed is eaten, the present held, and the totals and 모모's own record are the server's.
  TMBGlobalInventory* inv = context_->inventory();
  inv->UpdateItem(701, 2000001, 3, ItemEvent::GetItemList);
  My().SetCash(7);
  // Takes the cat out of the house but leaves its record in the container, which is where the
  // reply's cat experience must go when there is no cat to carry it.
  context_->catContainer()->RemoveCat(cat_);
  rt_->Step();
  controller_->OnNetworkRpyInteractCat(FedWish().Build().get());
  EXPECT_TRUE(seen_.rewarded.empty());
  EXPECT_TRUE(seen_.completed.empty());
  ASSERT_NE(inv->GetItem(701), nullptr);
  EXPECT_EQ(inv->GetItem(701)->cnt, 2) << "the feed eaten";
  ASSERT_NE(inv->GetItem(702), nullptr) << "the present held";
  EXPECT_EQ(inv->GetItem(702)->cnt, 1);
  EXPECT_EQ(My().ReportedLevel(), 11);
  // No Land here: without a cat nothing flies, so money and experience must be set at once, unlike
  // in the test above.
  EXPECT_EQ(My().Money(), 3010);
  EXPECT_EQ(My().Exp(), 4805);
  EXPECT_EQ(My().Cash(), 7) << "absent from the reply, kept";
  const TMBCatPropertyPtr record = context_->catContainer()->GetCatProperty(903);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Exp(), 10);
  EXPECT_EQ(record->Level(), 1);
}

TEST_F(CatInteractionTest, AWishNeverComesTwiceInARowWhileAnotherKindIsPossible) {
  InstallStateWorldLinks();
  // With a decoration on the ceiling and one on the floor the house offers other kinds than
  // hunger. Without them there would be no second kind to alternate with.
  Decoration(621, ROOM_PARTTYPE_CEILING);
  Decoration(622, ROOM_PARTTYPE_FLOOR);
  Free();
  const std::vector<CatInteractType> kinds = Starts(80);
  int hungry = 0;
  for (size_t i = 0; i < kinds.size(); ++i) {
    ASSERT_TRUE(kinds[i] == CAT_INTERACT_TYPE_HUNTING || kinds[i] == CAT_INTERACT_TYPE_HIDE ||
                kinds[i] == CAT_INTERACT_TYPE_HUNGRY)
        << kinds[i];
    hungry += kinds[i] == CAT_INTERACT_TYPE_HUNGRY;
    // Only direct neighbours are compared, and a pair with hunger on either side is passed over:
    // hunger may follow hunger, and one kind may come back after a hungry start in between.
    if (i > 0 && kinds[i] != CAT_INTERACT_TYPE_HUNGRY && kinds[i - 1] != CAT_INTERACT_TYPE_HUNGRY) {
      EXPECT_NE(kinds[i], kinds[i - 1]) << "start " << i;
    }
  }
  EXPECT_GT(hungry, 0) << "about one start in ten is hungry";
  // At one in ten, 80 starts give about 8 hungry ones. The bound is three times that, wide enough
  // for chance yet low enough to catch hunger being drawn as often as the other two kinds, which
  // would give about 27.
  EXPECT_LT(hungry, 24);
}

TEST_F(CatInteractionTest, AHouseWithNothingToHuntHideOrDrinkAtOnlyEverGetsHungryWishes) {
  Free();
  My().SetLevel(1);
  // The level shown is kept apart from the level held, so it is brought into line here; otherwise
  // a feed could still be picked for the level of 10 set in SetUp.
  My().SyncDisplayLevel();
  int hungry = 0;
  for (int i = 0; i < 40; ++i) {
    controller_->StartInteraction(*controller_->GetInteractionInfo(0));
    if (cat_->interactionType == CAT_INTERACT_TYPE_HUNGRY) {
      ++hungry;
      EXPECT_EQ(cat_->interactionFeedId, 2000001) << "the only feed a level-1 player may be asked for";
    } else {
      EXPECT_EQ(cat_->interactionType, CAT_INTERACT_MAX) << "no other kind is possible";
      EXPECT_EQ(controller_->Slots()[0].targetCat.get(), nullptr);
    }
    controller_->ResetInteraction(0);
  }
  EXPECT_GT(hungry, 0);
}

TEST_F(CatInteractionTest, ASlotThatFindsNoWishToGiveTriesAgainAfterItsPeriod) {
  // Fixes the draws before the first start is made. The last check of this test needs a sequence
  // whose first start finds nothing, so a change in how many numbers are drawn before it may call
  // for another seed.
  engine::Random::InitState(7);
  Free();
  My().SetLevel(1);
  My().SyncDisplayLevel();
  binder_->router()->evt_SceneLoadingEnded.Fire();  // the own house has loaded: the slot's timer runs
  // Nothing to hunt, hide or drink at: a start finds a wish only when it draws hunger, about one in
  // ten; the others leave the slot to try again after its period.
  int seconds = 0;
  // One frame a second, ending at the first hungry wish or after 1500 seconds. A wish found by the
  // very first start would end the loop early, so a count above 16 shows that the slot waited and
  // tried again.
  for (; seconds < 100 * 15 && cat_->interactionType != CAT_INTERACT_TYPE_HUNGRY; ++seconds) {
    clock_->Advance(1);
    rt_->Step();
  }
  EXPECT_EQ(cat_->interactionType, CAT_INTERACT_TYPE_HUNGRY);
  EXPECT_GT(seconds, 16) << "the draw is to begin with a start that finds nothing";
}

TEST_F(CatInteractionTest, AReadyCatLeftAloneFailsAndARunningWishIsDroppedAfterItsLimit) {
  double now = 1.7e9;
  // The lambda reads `now` by reference, so adding to it moves the wall clock the wish limits are
  // measured by. The runtime's own clock stands still in this test.
  TMBClock::SetSystemTimeSource([&now] { return now; });
  binder_->router()->evt_CatInteractionFailed.Register({&seen_, &InteractionSeen::Failed});
  Free();
  binder_->router()->evt_SceneLoadingEnded.Fire();  // the own house has loaded: the slot takes part
  ASSERT_TRUE(controller_->Slots()[0].isActive);
  // A ready wish lasts 29 s but not 31 s, and ends with a failure. A running one outlives those 31
  // s and is dropped by 91 s without a failure event. The phase therefore decides both the limit
  // and whether the player's neglect is announced.
  struct Case {
    TMBCatAI::InteractionPhase phase;
    double waited;
    bool released;
    int failures;
  } const cases[] = {
      {TMBCatAI::InteractionPhase::Ready, 29, false, 0},
      {TMBCatAI::InteractionPhase::Ready, 31, true, 1},
      {TMBCatAI::InteractionPhase::Interaction, 31, false, 0},
      {TMBCatAI::InteractionPhase::Interaction, 91, true, 0},
  };
  for (const Case& c : cases) {
    seen_.failed = 0;
    controller_->AssignInteraction(*controller_->GetInteractionInfo(0), cat_, CAT_INTERACT_TYPE_HUNGRY);
    // Must come before the phase is overwritten and before `now` moves: it starts the wait afresh,
    // so the seconds added in earlier cases do not count towards this one.
    cat_->ReadyInteraction();  // the wish's clock starts
    cat_->interactionPhase = c.phase;
    now += c.waited;
    rt_->Step();
    EXPECT_EQ(controller_->Slots()[0].targetCat.get() == nullptr, c.released) << c.waited;
    EXPECT_EQ(seen_.failed, c.failures) << c.waited;
    // Frees the slot for the next case also where the wish was still running, as in the two cases
    // that are not released.
    controller_->ResetInteraction(0);
  }
  binder_->router()->evt_CatInteractionFailed.UnRegister({&seen_, &InteractionSeen::Failed});
}

TEST_F(CatInteractionTest, AServedWishStaysTheCatsWhileItsReportDidNotGoOut) {
  binder_->router()->evt_SceneLoadingEnded.Fire();  // the own house has loaded: the slot takes part
  Free();
  struct Case {
    const char* name;
    bool connected, heldBack, kept;
  } const cases[] = {
      {"reported", true, false, false}, {"offline", false, false, true}, {"held back", true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller_->AssignInteraction(*controller_->GetInteractionInfo(0), cat_, CAT_INTERACT_TYPE_HUNGRY);
    // Set by hand, since the assignment above is given only the kind. A wish that comes back must
    // still ask for this feed.
    cat_->interactionFeedId = 2000001;
    cat_->ReadyInteraction();
    cat_->interactionPhase = TMBCatAI::InteractionPhase::Interaction;  // the player served it
    front_->connected = c.connected;
    front_->heldBack = c.heldBack;
    const size_t before = front_->sent.size();
    binder_->router()->evt_CatInteractionSucceeded.Fire(cat_);
    ASSERT_EQ(front_->sent.size(), before + 1);
    EXPECT_EQ(front_->Last<M_ReqInteractCat>()->Cguid(), 903);
    // A reference to the live slot, so the check after the second report sees the slot as it is
    // then.
    const TMBCatInteractionInfo& slot = controller_->Slots()[0];
    EXPECT_EQ(slot.targetCat.get() == cat_, c.kept);
    EXPECT_EQ(slot.cuid == 903, c.kept);
    if (c.kept) {
      // The cat goes back to its wish, the same kind and feed, for the player to serve again.
      EXPECT_EQ(cat_->interactionPhase, TMBCatAI::InteractionPhase::Assign);
      EXPECT_EQ(cat_->interactionType, CAT_INTERACT_TYPE_HUNGRY);
      EXPECT_EQ(cat_->interactionFeedId, 2000001);
      front_->connected = true;
      front_->heldBack = false;
      // The returned wish is in the Assign phase; this puts it back to being served, as a player
      // would, before the second report.
      cat_->interactionPhase = TMBCatAI::InteractionPhase::Interaction;
      binder_->router()->evt_CatInteractionSucceeded.Fire(cat_);
      EXPECT_EQ(front_->sent.size(), before + 2);
    }
    EXPECT_EQ(slot.targetCat.get(), nullptr) << "a reported wish frees its slot";
    EXPECT_EQ(cat_->interactionPhase, TMBCatAI::InteractionPhase::None);
  }
}

TEST_F(CatInteractionTest, HeartsAFedCatGivesFlyAndTheSkillsShareIsShownApart) {
  // The reply's 3 hearts hold the bonuses of 모모's own skills: each flies apart from the main heart,
  // held to the hearts still left of the 3 (a whole bonus past them, or past 32 bits, would show
  // hearts never given and take the main heart below none). Bonuses that take all 3 leave no main
  // heart, and the hearts are the player's at once.
  const struct {
    const char* name;
    std::vector<float> skills;
    std::vector<std::string> shown;
  } cases[] = {
      {"2.7 hearts: 2 of them fly as its bonus", {2.7f}, {"+1", "+2"}},
      {"a bonus past the gift shows the gift", {5.0f}, {"+3"}},
      {"a bonus past 32 bits shows the gift", {3e9f}, {"+3"}},
      {"a second bonus takes what the first left", {2.0f, 2.0f}, {"+1", "+2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    My().SetHeart(5);
    My().SetMaxHeart(10);
    // Skills add up, so those of the case before must go first.
    context_->catSkillContainer()->ClearPassiveSkill();
    for (float value : c.skills)
      context_->catSkillContainer()->AddPassiveSkill(PASSIVE_INTERACT_HUNGRY_CAT_HEART,
                                                     {PASSIVE_INTERACT_HUNGRY_CAT_HEART, 903, 1, value});
    controller_->OnNetworkRpyInteractCat(M_RpyInteractCat::CreateBuilder()
                                             .SetResult(InteractReplyResult::RESULT_SUCCESS)
                                             .SetCguid(903)
                                             .SetInteractType(CAT_INTERACT_TYPE_HUNGRY)
                                             .SetDeltaHeart(3)
                                             .SetHeart(8)
                                             .SetMaxHeart(99)
                                             .Build()
                                             .get());
    // As many labels as skills means that no main heart flies. The 2.7 case has one skill and two
    // labels, 3 - 2 = 1 heart being left for the main one, so 5 stays until it lands. With skills
    // 2 and 2 the second takes the last 1, nothing is left, and 8 is held at once.
    EXPECT_EQ(My().Heart(), c.shown.size() == c.skills.size() ? 8 : 5)
        << "the hearts change when they land, or at once without a main heart";
    // The reply says 99, which must not replace the 10 set above.
    EXPECT_EQ(My().MaxHeart(), 10) << "a heart gift keeps the maximum held";
    rt_->Step();
    rt_->Step();
    std::vector<std::string> shown;
    for (TMBUIRewardEffect* e : rt_->FindObjectsOfType<TMBUIRewardEffect>())
      if (e->ScoreLabel()) shown.push_back(e->ScoreLabel()->text());
    // The order in which the effects are found is not part of the check, so the labels are sorted
    // to match the table.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, c.shown) << "the main heart carries what the skills did not";
    Land();
    EXPECT_EQ(My().Heart(), 8);
  }
}

TEST_F(CatInteractionTest, TuftsAreShedForTheTimeAwayWhateverTheServerSaysOfTheLastLogout) {
  engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources");
  RegisterWorldSceneComponents();
  TMBTree* tree = rt_->CreateObject("Tree")->AddComponent<TMBTree>();
  TMBTreeRoom* room = rt_->CreateObject("Room")->AddComponent<TMBTreeRoom>();
  room->floor = rt_->CreateObject("Floor")->AddComponent<TMBTreeRoomSpaceFloor>();
  room->roof = rt_->CreateObject("Roof")->AddComponent<TMBTreeRoomSpaceRoof>();
  tree->rooms.push_back(room);
  // The tree is the house the tufts are shed in, and it is held outside the fixture. The test
  // takes it back at the end, before the runtime destroys the object.
  house::SetCurrentTree(tree);
  const double login = 1.7e9;
  // A logout of 0 sheds nothing, half an hour away is too short, two hours is enough, and a logout
  // later than the login gives no time away. The huge values check that an absurd time span still
  // yields a plain yes or no, without spoiling the count of tufts.
  const struct {
    double logout;  // the server's, as held
    bool shed;
  } cases[] = {{0, false},           {login - 1800, false},
               {login - 7200, true}, {login + 7200, false},
               {-1e300, true},       {std::numeric_limits<double>::lowest(), true},
               {1e300, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logout);
    context_->catContainer()->ClearCatFurs();
    rt_->Step();
    My().SetLoginTime(login);
    My().SetLastLogoutTime(c.logout);
    controller_->CheckFurCondition();
    EXPECT_EQ(!rt_->FindObjectsOfType<TMBCatFur>().empty(), c.shed);
  }
  // A reconnect's loading ends with an echo too: the tufts still lying are all the house gets.
  context_->catContainer()->ClearCatFurs();
  rt_->Step();
  // The last case above shed nothing, so a logout two hours back is set again. The first echo
  // sheds the tufts; the three that follow must leave their number unchanged, in the container and
  // in the scene alike.
  My().SetLastLogoutTime(login - 7200);
  binder_->router()->evt_EchoMsgReceived.Fire();
  const size_t lying = context_->catContainer()->FurCount();
  ASSERT_GT(lying, 0u);
  for (int i = 0; i < 3; ++i) binder_->router()->evt_EchoMsgReceived.Fire();
  EXPECT_EQ(context_->catContainer()->FurCount(), lying);
  EXPECT_EQ(rt_->FindObjectsOfType<TMBCatFur>().size(), lying);
  house::SetCurrentTree(nullptr);
}

TEST_F(CatInteractionTest, ATuftPulsesBetweenItsTwoSizes) {
  TMBCatFur* tuft = Tuft(9);
  EXPECT_EQ(tuft->ScaleAt(0.7f), engine::Vector3(1, 1, 1)) << "the defaults keep the asset's size";
  tuft->scaleTo = {1.2f, 1.2f, 1.2f};
  tuft->scaleDuration = 2;
  // The size runs up for 2 s and back for 2 s, a cycle of 4 s. At 3 s it is halfway back, 1 + 0.2
  // * 0.5 = 1.1, and 6 s falls on the same point as 2 s, which shows the cycle repeating.
  const struct { float at, scale; } cases[] = {{0, 1}, {1, 1.1f}, {2, 1.2f}, {3, 1.1f}, {4, 1}, {6, 1.2f}};
  for (const auto& c : cases) EXPECT_NEAR(tuft->ScaleAt(c.at).x, c.scale, 1e-4) << c.at;
}

}  // namespace
}  // namespace tmb::testing
