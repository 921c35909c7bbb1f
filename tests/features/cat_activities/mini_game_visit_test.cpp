// A mini-game visit's end: the cat of the visit leaves the game and the visit's gains are shown, as the
// end reply comes, whatever the replies left out.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/mini_game_context.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "features/cat_activities/mini_games.h"
#include "world/house/cats.h"

namespace tmb {
void InstallStateWorldLinks();
}  // namespace tmb

namespace tmb {
namespace {

class MiniGameVisit : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    InstallStateWorldLinks();
    rt_ = std::make_unique<engine::Runtime>();
    binder_ = TMBGlobalBinder::instance();
    context_ = TMBGameContextBinder::instance();
    engine::SceneObject* o = rt_->CreateObject("Cat");
    cat_ = o->AddComponent<TMBCatAI>();
    cat_->property = std::make_shared<TMBCatProperty>();
    cat_->property->cuid = kCat;
    cat_->property->catId = 10001;
    context_->catContainer()->AddCatProperty(cat_->property);
    context_->catContainer()->AddMyCat(o);
    rt_->CreateObject("Controllers")->AddComponent<TMBControllerMiniGame>();
    rt_->Step();
    binder_->router()->evt_CatRewarded.Register({&rewards_, &Rewards::On});
  }
  void TearDown() override {
    binder_->router()->evt_CatRewarded.UnRegister({&rewards_, &Rewards::On});
    rt_.reset();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBGlobalBinder::ResetSingletonForTesting();
  }
  struct Rewards : TMBSubscriber {
    std::vector<std::pair<TMBCatAI*, int32_t>> shown;  // the cat, the money gained
    void On(TMBCatAI* cat, const std::shared_ptr<TMBCatRewardInfo>& info) {
      shown.emplace_back(cat, info ? info->deltaMoney : 0);
    }
  };
  static constexpr int64_t kCat = 5;
  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalBinder* binder_ = nullptr;
  TMBGameContextBinder* context_ = nullptr;
  TMBCatAI* cat_ = nullptr;
  Rewards rewards_;
};

// The end reply answers the visit's own request: one that names no cat, or another, still ends the
// visit of the cat at play, whose won games are shown once.
TEST_F(MiniGameVisit, TheEndReplyEndsTheVisitUnderWayWhateverCatItNames) {
  for (int64_t named : {kCat, int64_t{0}, int64_t{77}}) {
    SCOPED_TRACE(named);
    rewards_.shown.clear();
    TMBGlobalMiniGameContext* game = context_->miniGameContext();
    ASSERT_NE(game, nullptr);
    game->cuid = kCat;
    cat_->MiniGame(true);
    TMBBalanceRecord totals;
    totals.level = 4;
    totals.money = 300;
    game->AddGameReward(totals, 2, 10, 1, 3, 5, 40);
    binder_->router()->evt_MiniGameExit.Fire(named);
    EXPECT_FALSE(cat_->isMiniGame);
    EXPECT_EQ(rewards_.shown, (std::vector<std::pair<TMBCatAI*, int32_t>>{{cat_, 40}}));
    EXPECT_EQ(game->cuid, 0);
    EXPECT_EQ(game->ResultReward().deltaMoney, 0);
  }
}

// A start reply the visit cannot take (another cat's, or no such game) brings back the intro the start
// hid, to be pressed again; one it takes opens the game.
TEST_F(MiniGameVisit, AStartReplyTheVisitCannotTakeBringsBackItsIntro) {
  TMBControllerMiniGame* controller = rt_->FindObjectOfType<TMBControllerMiniGame>();
  ASSERT_NE(controller, nullptr);
  TMBUIMiniGame* screen = TMBUIMiniGame::Build();
  ASSERT_NE(screen, nullptr);
  screen->cat = cat_;
  controller->uiMiniGame = screen;
  TMBGlobalMiniGameContext* game = context_->miniGameContext();
  game->cuid = kCat;
  game->state = TMBGlobalMiniGameContext::State::Intro;
  screen->Open();
  rt_->Step();
  for (const auto& [named, gameId] : {std::pair<int64_t, int32_t>{77, 1}, {kCat, 3}, {kCat, 1}}) {
    SCOPED_TRACE(std::to_string(named) + " " + std::to_string(gameId));
    screen->introUI->SetActive(false);  // as the start button leaves it
    binder_->router()->evt_MiniGameStarted.Fire(named, gameId);
    const bool taken = named == kCat && gameId == 1;
    EXPECT_EQ(screen->introUI->active_self(), !taken);
    EXPECT_EQ(game->state == TMBGlobalMiniGameContext::State::Game, taken);
    EXPECT_EQ(screen->gameUIs.at(0)->active_self(), taken);
  }
}

// The visit's gains are shown whatever total its won games' replies left out, the player's level among
// them; a visit that won nothing shows nothing.
TEST_F(MiniGameVisit, TheVisitsGainsAreShownWhicheverTotalTheRepliesLeftOut) {
  const struct {
    const char* name;
    std::optional<int32_t> level, money;
    int32_t deltaMoney;
    bool shown;
  } cases[] = {{"every total", 4, 300, 40, true},
               {"no level", std::nullopt, 300, 40, true},
               {"no totals, a gain", std::nullopt, std::nullopt, 40, true},
               {"nothing won", std::nullopt, std::nullopt, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rewards_.shown.clear();
    TMBGlobalMiniGameContext* game = context_->miniGameContext();
    ASSERT_NE(game, nullptr);
    game->cuid = kCat;
    cat_->MiniGame(true);
    if (c.shown) {
      TMBBalanceRecord totals;
      totals.level = c.level;
      totals.money = c.money;
      game->AddGameReward(totals, 0, 0, 0, 0, 0, c.deltaMoney);
    }
    binder_->router()->evt_MiniGameExit.Fire(kCat);
    using Shown = std::vector<std::pair<TMBCatAI*, int32_t>>;
    const Shown want = c.shown ? Shown{{cat_, c.deltaMoney}} : Shown{};
    EXPECT_EQ(rewards_.shown, want);
  }
}

}  // namespace
}  // namespace tmb
