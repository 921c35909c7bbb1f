// A quest a cat brings, in the running client against the loopback game server: the quest the server
// holds as taken up binds 나비, a tap on 나비 makes her say the quest's introduction in the big
// balloon, a tap turns each page, and the tap after her last page, which is the introduction's last,
// opens the quest's card; 나비 is let go of the quest.

#include <string>
#include <vector>

#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_view_windows.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "world/house/cats.h"

namespace tmb::app::testing {
namespace {

constexpr int32_t kNabiQuest = 2000106, kNabi = 1;

TMBCatAI* NabiOnTheQuest() {
  TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
  if (cats)
    for (TMBCatAI* cat : cats->Cats())
      if (cat && cat->property && cat->property->catId == kNabi && cat->property->AssignedQuestUid() != 0)
        return cat;
  return nullptr;
}

TEST_F(RunningClient, AQuestCatsTalkEndsOnTheQuestsCard) {
  ASSERT_EQ(peers_->StartGameQuest(kNabiQuest), 1);
  RunningDriver run;
  auto card = [] { return TMBUIQuestViewDescLoader::instance(); };
  engine::ObjectRef<TMBCatAI> nabi;
  std::vector<std::string> pages;
  std::string cardTitle;
  bool letGo = false;
  int tapDownAt = -1;

  run.Add("나비 takes up the quest the server holds", [&](int) {
    TMBQuestContext* c = TMBGlobalBinder::instance()->QuestContext();
    if (!c || !c->IsNowDoing(kNabiQuest) || !PopupsDone()) return false;
    nabi = NabiOnTheQuest();
    return nabi.get() != nullptr;
  });
  run.Add("a tap on 나비 makes her talk", [&](int frame) {
    TMBCatAI* cat = nabi.get();
    if (!cat) return false;
    if (const std::string shown = TalkShown(); !shown.empty()) {
      pages.push_back(shown);
      return true;
    }
    TapFollowing(4, cat->object(), run.Since(frame), tapDownAt);
    return false;
  });
  run.Add("taps turn her pages and the tap after the last closes the talk", [&](int frame) {
    const std::string shown = TalkShown();
    if (shown.empty()) {
      TouchUp(4);
      return true;
    }
    if (shown != pages.back()) pages.push_back(shown);
    // A tap anywhere; the balloon turns a page once its text has started.
    if (run.Since(frame) % 10 == 0) TouchDown(4, {320, 200});
    if (run.Since(frame) % 10 == 2) TouchUp(4);
    return false;
  });
  run.Add("the quest's card opens", [&](int) {
    TMBUIQuestViewDescLoader* d = card();
    if (!d || !d->Opened() || d->QuestId() != kNabiQuest) return false;
    cardTitle = d->title;
    TMBCatAI* cat = nabi.get();
    letGo = cat && cat->property && cat->property->AssignedQuestUid() == 0;
    return true;
  });
  run.onTimeout = [&] {
    TMBUIQuestViewDescLoader* d = card();
    return std::string("talk \"") + TalkShown() + "\", card " + (d && d->Opened() ? "open" : "closed") +
           " on " + std::to_string(d ? d->QuestId() : 0);
  };

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  // Her pages are the introduction's views, in order, as the balloon shows them.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("나비가 할 말이 있대요."), std::string::npos) << pages[0];
  EXPECT_NE(pages[1].find("당근을 좀 모아 줄래요?"), std::string::npos) << pages[1];
  EXPECT_EQ(cardTitle, "나비의 부탁");
  EXPECT_TRUE(letGo) << "나비 is let go of the quest once her talk closes";
}

}  // namespace
}  // namespace tmb::app::testing
