// A cat's focused talk: the balloon turns a page per beginning touch and closes after the last; a
// cat bound to a quest is let go of its quest when its talk closes, and the quest's introduction goes
// on. The interface's balloon is stood in for by a recording one.

#include <gtest/gtest.h>

#include "core/date_time.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/cat_tables.h"
#include "tests/world/house_replies.h"
#include "tests/world/world_fixture.h"
#include "world/base/utility_objects.h"
#include "world/cats/cat_controller.h"
#include "world/cats/cat_input.h"
#include "world/house/cats.h"

namespace tmb {
namespace {

// Plays a cat's conversation through router events: a test fires a talk or a quest touch, the
// controller opens and turns the balloon through seams that the fixture fills with lambdas, and
// TalkSeen records what the controller announces back. The balloon's whole state is shown_, pages_
// and page_, written by the lambdas and read by the expectations. Quest answers come from further
// seams that the quest tests fill before the touch.
struct TalkSeen : TMBSubscriber {
  std::vector<TMBCatAI*> finished, cancelled;
  std::vector<std::pair<int32_t, int32_t>> continued;
  std::vector<int32_t> selected;
  void Finished(TMBCatAI* c) { finished.push_back(c); }
  void Cancelled(TMBCatAI* c) { cancelled.push_back(c); }
  void Continued(int32_t q, int32_t v) { continued.emplace_back(q, v); }
  void Selected(int32_t q) { selected.push_back(q); }
};

// The seam lambdas capture this fixture and the router holds the address of seen_, so both kinds
// of hook must be taken down before the fixture goes.
class CatTalkTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    WorldTest::SetUp();
    testing::LoadCatTablesOnce();
    // The clock gives the same second on every call, so time read through it stands still while a
    // test steps frames.
    TMBClock::SetSystemTimeSource([] { return 1'000'000.0; });
    TMBControllerCat::TalkBalloon::exists.Fill([this] { return shown_; });
    // A new talk replaces the pages and starts again at index 0; returning true tells the
    // controller that the balloon opened.
    TMBControllerCat::TalkBalloon::show.Fill([this](TMBCatAI*, const std::vector<std::string>& pages) {
      shown_ = true;
      pages_ = pages;
      page_ = 0;
      return true;
    });
    // Advances first and compares afterwards. With two pages the first call gives 1 < 2, true, and
    // the second gives 2 < 2, false, which leaves page_ one past the last page.
    TMBControllerCat::TalkBalloon::next.Fill(
        [this] { return ++page_ < static_cast<int32_t>(pages_.size()); });
    // Clamped because page_ may stand past the end: with two pages and page_ at 2 this still
    // answers 1, the last page read. The controller's next quest view is reckoned from that index.
    TMBControllerCat::TalkBalloon::page.Fill(
        [this] { return std::min(page_, static_cast<int32_t>(pages_.size()) - 1); });
    // Closing leaves pages_ and page_ as they are, so the last page can still be asked for
    // afterwards.
    TMBControllerCat::TalkBalloon::close.Fill([this] { shown_ = false; });
    cats_ = treeLoad_->object().AddComponent<TMBControllerCat>();
    container_ = TMBGameContextBinder::instance()->catContainer();
    router_->evt_FocusedCatTalkFinished.Register({&seen_, &TalkSeen::Finished});
    router_->evt_CatInteractionCancel.Register({&seen_, &TalkSeen::Cancelled});
    router_->evt_QuestIntroContinue.Register({&seen_, &TalkSeen::Continued});
    router_->evt_QuestSelect.Register({&seen_, &TalkSeen::Selected});
  }
  void TearDown() override {
    // Goes through router_, so it comes before the base tear-down; the subscriber and method pairs
    // must match those registered in SetUp.
    router_->evt_FocusedCatTalkFinished.UnRegister({&seen_, &TalkSeen::Finished});
    router_->evt_CatInteractionCancel.UnRegister({&seen_, &TalkSeen::Cancelled});
    router_->evt_QuestIntroContinue.UnRegister({&seen_, &TalkSeen::Continued});
    router_->evt_QuestSelect.UnRegister({&seen_, &TalkSeen::Selected});
    // Clearing by prefix drops the balloon's seams together, and the quest ones below even in a
    // test that filled none.
    TMBSeamRegistry::Clear("TMBControllerCat.talkBalloon.");
    TMBSeamRegistry::Clear("TMBControllerCat.questTalk.");
    TMBClock::Reset();
    WorldTest::TearDown();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
  // The record has to be delivered before CreateCats, which builds cats from the container's
  // records. May give null, so callers assert first.
  TMBCatAI* OneCat() {
    testing::DeliverOneCatHouse(*container_);
    cats_->CreateCats();
    rt_->StepFor(1.0 / 30);
    return container_->GetCat(1);
  }
  // Fired with no object: a talk is turned by the touch itself, whatever lies under it.
  void Touch(engine::TouchPhase phase = engine::TouchPhase::kBegan) {
    router_->evt_GameObjectTouched.Fire(nullptr, phase);
  }
  static bool Touchable(TMBCatAI* c) { return c->GetComponent<TMBCatInputHandler>()->IsTouchable(); }

  TMBControllerCat* cats_ = nullptr;
  TMBGlobalCatContainer* container_ = nullptr;
  bool shown_ = false;
  std::vector<std::string> pages_;
  // Counts the advances without a limit, so it can equal the number of pages once the last has
  // been read.
  int32_t page_ = 0;
  TalkSeen seen_;
};

TEST_F(CatTalkTest, ATalkTurnsAPagePerBeginningTouchAndClosesAfterTheLast) {
  TMBCatAI* cat = OneCat();
  ASSERT_NE(cat, nullptr);
  router_->evt_FocusedCatTalk.Fire(cat, {"하나", "둘"});
  EXPECT_TRUE(shown_);
  EXPECT_EQ(cats_->FocusedCat(), cat);
  EXPECT_TRUE(cat->isSuspended) << "the cat stands by while it talks";
  EXPECT_FALSE(Touchable(cat));
  EXPECT_FALSE(cats_->FocusedForQuest());
  // The end and the movement of a touch come first, while page 0 is up, so a handler that ignored
  // the phase would have moved page_ to 2.
  Touch(engine::TouchPhase::kEnded);
  Touch(engine::TouchPhase::kMoved);
  EXPECT_EQ(page_, 0) << "only a beginning touch turns a page";
  Touch();
  EXPECT_EQ(page_, 1);
  EXPECT_TRUE(shown_);
  Touch();
  EXPECT_FALSE(shown_);
  EXPECT_EQ(seen_.finished, (std::vector<TMBCatAI*>{cat}));
  EXPECT_FALSE(cat->isSuspended);
  EXPECT_TRUE(Touchable(cat));
  EXPECT_EQ(cats_->FocusedCat(), nullptr);
  EXPECT_TRUE(seen_.continued.empty() && seen_.selected.empty()) << "a talk of no quest releases none";
}

TEST_F(CatTalkTest, AQuestCatsTalkGoesOnWithTheQuestsIntroductionAndLetsTheCatGo) {
  TMBCatAI* cat = OneCat();
  ASSERT_NE(cat, nullptr);
  // Answers for quest 1104 and cat 1 together and gives no pages otherwise, so the expected pages
  // prove that the controller passed both ids.
  TMBControllerCat::QuestTalk::introPages.Fill([](int64_t qguid, int32_t catId) {
    return qguid == 1104 && catId == 1 ? std::vector<std::string>{"첫째", "둘째"}
                                       : std::vector<std::string>{};
  });
  TMBControllerCat::QuestTalk::questIdOfQuest.Fill([](int64_t qguid) { return qguid == 1104 ? 104 : 0; });
  // Five views against the cat's two pages: the last page read is index 1, the next view is 2, and
  // 2 < 5 means the introduction still has somewhere to go.
  TMBControllerCat::QuestTalk::introViewCount.Fill([](int32_t questId) { return questId == 104 ? 5 : 0; });
  cat->property->AssignQuest(1104);
  // A cat in the Ready phase has a wish standing, which is what makes the quest touch fire the
  // cancel event.
  cat->interactionPhase = TMBCatAI::InteractionPhase::Ready;
  router_->evt_CatTouchedForQuest.Fire(cat);
  EXPECT_EQ(seen_.cancelled, (std::vector<TMBCatAI*>{cat})) << "its wish is dropped first";
  EXPECT_EQ(pages_, (std::vector<std::string>{"첫째", "둘째"}));
  EXPECT_TRUE(cats_->FocusedForQuest());
  router_->evt_CatTouchedForQuest.Fire(cat);
  EXPECT_EQ(seen_.cancelled.size(), 1u) << "a second quest touch waits for the talk";
  // The first touch turns to page index 1, the second finds no further page and closes the talk.
  Touch();
  Touch();
  EXPECT_EQ(seen_.continued, (std::vector<std::pair<int32_t, int32_t>>{{104, 2}}))
      << "the next view: page 1 + 1";
  EXPECT_EQ(cat->property->AssignedQuestUid(), 0);
  EXPECT_FALSE(cats_->FocusedForQuest());

  // A time-quest cat says its short quest line; its kind's lines hold one.
  cat->property->AssignTimeQuest(77);
  router_->evt_CatTouchedForQuest.Fire(cat);
  EXPECT_EQ(pages_, (std::vector<std::string>{"나비의 quest_short"}));
  // The line is a single page, so one touch is enough to close.
  Touch();
  EXPECT_EQ(cat->property->AssignedTQuestUid(), 0);
  // The one entry is left over from the quest talk above; the time quest added none.
  EXPECT_EQ(seen_.continued.size(), 1u) << "a time quest the quests do not know goes on to nothing";
  EXPECT_TRUE(seen_.selected.empty());
}

TEST_F(CatTalkTest, AQuestCatWhosePagesEndTheIntroductionOpensTheQuest) {
  TMBCatAI* cat = OneCat();
  ASSERT_NE(cat, nullptr);
  // Introductions whose every view is the touched cat's: after its last page no view is left to go
  // on with, so the quest itself opens.
  const std::vector<std::vector<std::string>> intros = {{"첫째", "둘째"}, {"하나"}};
  // The same cat and recorder serve both introductions, so the lists are emptied at the start of
  // each round.
  for (const std::vector<std::string>& intro : intros) {
    SCOPED_TRACE(intro.size());
    seen_.continued.clear();
    seen_.selected.clear();
    // The pages are copied into the lambda because the seam keeps it until it is refilled or
    // cleared in TearDown, after the test's locals are gone.
    TMBControllerCat::QuestTalk::introPages.Fill([intro](int64_t qguid, int32_t catId) {
      return qguid == 1104 && catId == 1 ? intro : std::vector<std::string>{};
    });
    TMBControllerCat::QuestTalk::questIdOfQuest.Fill([](int64_t qguid) { return qguid == 1104 ? 104 : 0; });
    const auto views = static_cast<int32_t>(intro.size());
    // The view count equals the number of pages. For two pages the next view is 1 + 1 = 2 and for
    // one page 0 + 1 = 1, in both cases past the last view.
    TMBControllerCat::QuestTalk::introViewCount.Fill(
        [views](int32_t questId) { return questId == 104 ? views : 0; });
    // Closing the previous round's talk set the quest id back to 0, so it is assigned again.
    cat->property->AssignQuest(1104);
    router_->evt_CatTouchedForQuest.Fire(cat);
    ASSERT_EQ(pages_, intro);
    // One touch per page: the last of them closes the balloon instead of turning it.
    for (size_t i = 0; i < intro.size(); ++i) Touch();
    EXPECT_FALSE(shown_);
    EXPECT_TRUE(seen_.continued.empty()) << "no view is left after the cat's last page";
    EXPECT_EQ(seen_.selected, (std::vector<int32_t>{104}));
    EXPECT_EQ(cat->property->AssignedQuestUid(), 0);
  }
}

}  // namespace
}  // namespace tmb
