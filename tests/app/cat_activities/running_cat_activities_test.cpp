// A cat's activities in the running client against the loopback game server, as the player uses them
// from the cat menu: the hobby window lists the cat's orders with what they bring and the level a
// locked one opens at, and an order sets the cat to work; the information panel of a working cat asks
// the gem price of finishing now and sends it, or cancels; short of hearts the order asks about the
// exchange booth and sends nothing; and the two mini games are played, the gains shown once at the end;
// on a day whose paid games are used up a won game is refused with the full-count notice.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/mini_game_context.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/media/animation.h"
#include "engine/media/audio.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "features/cat_activities/hobby_window.h"
#include "features/cat_activities/mini_games.h"
#include "platform/analytics.h"
#include "protocol/cat.tmb.h"
#include "protocol/front/network.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_cats.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_windows.h"
#include "tests/app/support/served_data.h"
#include "tools/game_server/cat_play_rules.h"
#include "ui/hud/cat_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"
#include "world/house/camera_controller.h"
#include "world/house/cats.h"

namespace tmb::app::testing {
namespace running_cat_activities {

constexpr int CatPlayRulesPaidGamesPerDay = loopback::CatPlayRules::kPaidGamesPerDay;

constexpr int64_t kCheese = 902, kMomo = 903, kLulu = 904;

TMBGlobalCatContainer* Cats() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? ctx->catContainer() : nullptr;
}

TMBCatAI* Placed(int64_t cguid) {
  TMBGlobalCatContainer* c = Cats();
  return c ? c->GetCat(cguid) : nullptr;
}

TMBUICatInfoPanel* OpenedPanel(int64_t cguid) {
  TMBUICatMenu* menu = OpenedCatMenu();
  TMBUICatInfoPanel* panel = menu ? menu->catInfoPanel.get() : nullptr;
  if (!panel || !panel->object().active_in_hierarchy() || !menu->cat || !menu->cat->property ||
      menu->cat->property->cuid != cguid)
    return nullptr;
  return panel;
}

template <class M>
std::vector<MsgPtr<M>> Parsed(const std::vector<std::vector<uint8_t>>& bodies) {
  std::vector<MsgPtr<M>> out;
  for (const auto& b : bodies) out.push_back(M::ParseFrom(std::span<const uint8_t>(b)));
  return out;
}

// Where a press lands on a cat standing still, when nothing stands in front of it; a cat off the
// screen has the camera brought to it first. A cat with a wish takes the tap as the wish's answer, and
// the next one opens its menu.
std::optional<engine::Vector3> TapPoint(TMBCatAI* c) {
  engine::Camera* cam = engine::Camera::Main();
  if (!cam || !c || c->moveDirection != engine::Vector3() || !c->CurrentAction() ||
      c->CurrentAction()->isIgnoreTouch || c->targetRoom.get())
    return std::nullopt;
  const engine::Vector3 p =
      cam->WorldToScreenPoint(c->transform().position() + engine::Vector3(0, 0.6f * 1.35f, 0));
  // A cat near the screen's edge is tapped where it shows, unless the interface stands over it (the
  // camera may stop short of centring a cat at a room's end); off the screen, the player scrolls.
  const bool onScreen =
      p.x >= 20 && p.x <= cam->pixel_width() - 20 && p.y >= 20 && p.y <= cam->pixel_height() - 20;
  const bool central = p.x >= 160 && p.x <= 920 && p.y >= 300 && p.y <= 2000;
  engine::ui::EventSystem* es = engine::ui::EventSystem::Current(*engine::Runtime::Current());
  if (!central && (!onScreen || !es || !es->RaycastAll({p.x, p.y}).empty())) {
    if (auto* controller = cam->GetComponent<TMBControllerCamera>())
      controller->Focus(&c->transform(), TMBControllerCamera::FocusTypes::Default, false);
    return std::nullopt;
  }
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(cam->ScreenPointToRay(p), &hit) || hit.object() != c->object_ptr())
    return std::nullopt;
  return p;
}

// A tap on the piece a cat works at, where nothing stands before it (the cat stands in front of it):
// what opens a working cat's menu.
bool TouchWorkPiece(TMBCatAI* c) {
  TMBFurnitureBase* f = c ? c->workingFurniture.get() : nullptr;
  engine::BoxCollider* box = f ? f->deployCollider() : nullptr;
  if (!box) return false;
  const engine::Vector3 at = box->transform().TransformPoint(box->center());
  if (TouchDownOn(
          6, {&box->object()}, at,
          {{0, 0.3f, 0}, {-0.4f, 0.3f, 0}, {0.4f, 0.3f, 0}, {-0.4f, 0, 0}, {0.4f, 0, 0}, {0, 0.6f, 0}}))
    return true;
  // Off the screen: the player scrolls to it first.
  LookAt(f->object(), 1);
  return false;
}

// The step of tapping the cat, or the piece it works at, until its menu shows: a tap can go to a wish,
// a gift or a reward first, and a walking cat is waited for.
void AddTapOnCat(RunningDriver& run, int64_t cguid) {
  auto down = std::make_shared<int>(-1);
  run.Add("the cat's menu, tapped until it shows", [cguid, down](int frame) {
    if (*down >= 0 && frame == *down + 1) TouchUp(6);
    if (OpenedPanel(cguid)) {
      if (*down >= 0 && frame <= *down + 1) return false;
      *down = -1;
      return true;
    }
    if (*down >= 0 && frame < *down + 45) return false;
    TMBCatAI* cat = Placed(cguid);
    bool touched = false;
    if (cat && cat->property && cat->property->IsWorking() && cat->workingFurniture.get() &&
        cat->moveDirection == engine::Vector3()) {
      touched = TouchWorkPiece(cat);
    } else if (const std::optional<engine::Vector3> p = TapPoint(cat)) {
      TouchDown(6, {p->x, p->y});
      touched = true;
    }
    if (touched) *down = frame;
    return false;
  });
}

// What a message shows, as the player reads it: without its markup and line breaks.
std::string Read(const std::string& shown) {
  std::string plain;
  bool inTag = false;
  for (char c : shown) {
    if (c == '<') inTag = true;
    if (!inTag) plain += c == '\n' ? ' ' : c;
    if (c == '>') inTag = false;
  }
  return plain;
}

// The step of answering the question on screen once its answer takes presses: what it asks is read
// into `asked`, and `beforeAnswer` sees the state the question stands over.
void AddAnswer(RunningDriver& run, const char* name, bool confirm, std::string& asked,
               std::function<void()> beforeAnswer = {}) {
  run.Add(name, [&run, confirm, &asked, beforeAnswer](int frame) {
    TMBUIWindowOKCancel* q = ShownQuestion();
    engine::ui::Button* answer = !q ? nullptr : confirm ? q->ConfirmControl() : q->CancelControl();
    if (!answer || run.Since(frame) < 2 || !answer->interactable()) return false;
    asked = q->Body() ? Read(q->Body()->text()) : "";
    if (beforeAnswer) beforeAnswer();
    answer->Press();
    return true;
  });
}

// The step of pressing the hobby button of the cat menu that shows, while no hobby window does.
void AddHobbyButton(RunningDriver& run, const char* name) {
  run.Add(name, [](int) {
    TMBUICatMenu* menu = OpenedCatMenu();
    return !ShownHobbyWindow() && menu && menu->HobbyControl && PressButton(menu->HobbyControl.get());
  });
}

class RunningCatActivities : public RunningClient {
 protected:
  RoadReport Play(RunningDriver& run) {
    run.onTimeout = [] {
      std::string out;
      for (int64_t g : {kCheese, kMomo, kLulu}) {
        TMBCatAI* c = Placed(g);
        if (!c) continue;
        engine::Camera* cam = engine::Camera::Main();
        const engine::Vector3 p = cam->WorldToScreenPoint(c->transform().position());
        out += " cat " + std::to_string(g) + " at " + std::to_string(p.x) + "," + std::to_string(p.y) +
               " moving " + std::to_string(c->moveDirection != engine::Vector3()) + " action " +
               std::to_string(c->CurrentAction() != nullptr) + " ignore " +
               std::to_string(c->CurrentAction() && c->CurrentAction()->isIgnoreTouch) + " phase " +
               std::to_string(static_cast<int>(c->interactionPhase)) + " tap " +
               std::to_string(TapPoint(c).has_value()) + " working " +
               std::to_string(c->property->IsWorking()) + " menu " +
               std::to_string(OpenedCatMenu() != nullptr) + ";";
      }
      return out;
    };
    RoadOptions o = Options();
    o.playerReadsPopups = true;
    o.afterHouse = [&](int frame) {
      if (deviceFollowsGame) clock_.FollowGameTime();
      return run.Frame(frame) && !run.Done();
    };
    return RunRoad(o, peers_.get());
  }
  // The timing games judge a press on the device's calendar and count down on the game's clock.
  bool deviceFollowsGame = false;
  TestClock clock_;
};

TEST_F(RunningCatActivities,
       AnOrderFromTheHobbyWindowSetsTheCatToWorkAndAWorkingCatsPanelFinishesForItsGemPrice) {
  RunningDriver run(90 * kFramesASecond);
  std::vector<std::string> rows;
  std::string time, money, exp, catExp, hearts, concertLock;
  bool closedOnOrder = false, applianceDrawn = false;
  int32_t asked = 0, shownPrice = 0, clientCash = -1;
  nlohmann::json server;
  std::string question;
  AddTapOnCat(run, kLulu);
  AddHobbyButton(run, "its hobby button");
  run.Add("the hobby window lists its orders and its locked concert", [&](int) {
    TMBUIFSWindowCatHobby* w = ShownHobbyWindow();
    if (!w || w->CatCuid() != kLulu || !w->Row("Hobby107")) return false;
    rows = w->RowNames();
    time = w->RowText("Hobby107", "Time");
    money = w->RowText("Hobby107", "Money");
    exp = w->RowText("Hobby107", "Experience");
    catExp = w->RowText("Hobby107", "CatExperience");
    hearts = w->RowText("Hobby107", "HeartCount");
    concertLock = w->RowText("Concert", "RequiredLevel");
    // The appliance of 루루's hobby, drawn from its icon atlas.
    applianceDrawn = DrawsIcon(w->applianceIcon.get(), "FurnitureAtlas", "appliance_4");
    return true;
  });
  run.Add("a tap on the first order", [&](int) {
    TMBUIFSWindowCatHobby* w = ShownHobbyWindow();
    if (!w || w->orderButtons.empty() || !w->orderButtons.front()) return false;
    w->orderButtons.front()->Press();
    return true;
  });
  run.Add("the window closes and the cat works", [&](int) {
    TMBCatAI* lulu = Placed(kLulu);
    if (ShownHobbyWindow() || !lulu || !lulu->property || !lulu->property->IsWorking()) return false;
    closedOnOrder = true;
    return true;
  });
  // 치즈 works at its order from an earlier session; its hobby's appliance stands in the house.
  AddTapOnCat(run, kCheese);
  run.Add("its panel counts down and asks a price", [&](int) {
    TMBUICatInfoPanel* panel = OpenedPanel(kCheese);
    if (!panel || !panel->CoolTimeShown()) return false;
    const double left = Placed(kCheese)->property->RemainCoolTime();
    asked = static_cast<int32_t>(std::ceil(left * panel->_cashFactor));
    shownPrice = panel->_needCashCount;
    return PressButton(panel->immediateComplete.get());
  });
  AddAnswer(run, "the question, confirmed", true, question);
  run.Add("the order is finished and the gems are the server's", [&](int) {
    TMBCatAI* cheese = Placed(kCheese);
    if (!cheese || cheese->property->IsWorking()) return false;
    server = nlohmann::json::parse(peers_->GameCat(kCheese));
    clientCash = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash();
    return server["player"]["cash"].get<int32_t>() == clientCash;
  });
  // The marketing side's count, read while the game runs: the SDK goes with it.
  long finishCounts = -1;
  run.Add("the finish counted", [&](int) {
    const auto& events = platform::Analytics::Instance()->Events();
    finishCounts =
        std::count(events.begin(), events.end(),
                   platform::Analytics::Event{platform::Analytics::Kind::Retention, "catOrderFinishNow"});
    return true;
  });
  const RoadReport report = Play(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;

  EXPECT_EQ(rows, (std::vector<std::string>{"Hobby107", "Hobby108", "Concert"}));
  // Order 107 as the table has it: the sample's cats give no order skills.
  EXPECT_EQ(money, "110");
  EXPECT_EQ(exp, "11");
  EXPECT_EQ(catExp, "16");
  EXPECT_EQ(hearts, "3");
  EXPECT_EQ(time, TMBGlobalUtil::MakeTimeString(660));
  EXPECT_EQ(concertLock, TMBLocalizedFormat("@CatHobbyRequireCatLevel", 10));
  EXPECT_TRUE(applianceDrawn) << "the icon of its hobby's appliance";
  const auto orders = Parsed<M_ReqOrderCat>(peers_->GameRequests(msgid::M_ReqOrderCat));
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0]->Cguid(), kLulu);
  EXPECT_EQ(orders[0]->Orderid(), 107);
  EXPECT_TRUE(closedOnOrder);
  // The price shown is the one asked and sent, at least one gem.
  EXPECT_GE(shownPrice, 1);
  EXPECT_LE(std::abs(shownPrice - std::max(1, asked)), 1);
  EXPECT_EQ(question, TMBLocalizedFormat("@ImmediateDone", shownPrice));
  // 루루's daily gift, collected by the first tap, goes by the same message.
  std::vector<MsgPtr<M_ReqUpdateCat>> finishes;
  for (const auto& u : Parsed<M_ReqUpdateCat>(peers_->GameRequests(msgid::M_ReqUpdateCat)))
    if (u->UpdateType() == 2) finishes.push_back(u);
  ASSERT_EQ(finishes.size(), 1u);
  EXPECT_EQ(finishes[0]->Cguid(), kCheese);
  EXPECT_EQ(finishes[0]->Cash(), shownPrice);
  // The finish bought with gems is counted for the marketing side, once.
  EXPECT_EQ(finishCounts, 1);
}

// The served tables of the sample world but for the order skills of three of the player's kinds: 나비's
// raises an order's experiences by 5 per cent a level, 모모's its money by 10 per cent a level and at the
// top level cuts its time, 루루's adds 2 experience a level and at the top level raises all three by 20
// per cent for itself.
class RunningCatActivitiesWithOrderSkills : public RunningCatActivities {
 protected:
  std::filesystem::path ServedData() override {
    std::string cats = SampleDataText("Cat.xml");
    struct Skills {
      int kind;
      const char *own, *ownValue, *top, *topValue;
    };
    for (const Skills& k :
         {Skills{1, "PASSIVE_ORDER_CAT_EXP_PER", "5", "PASSIVE_ORDER_CAT_MONEY", "7"},
          Skills{3, "PASSIVE_ORDER_CAT_MONEY_PER", "10", "PASSIVE_ORDER_CAT_COOLTIME", "1"},
          Skills{5, "PASSIVE_ORDER_CAT_EXP", "2", "PASSIVE_ORDER_CAT_MONEY_PER_MAXLEVEL", "20"}}) {
      const size_t row = cats.find("<Element ID=\"" + std::to_string(k.kind) + "\" ");
      const size_t end = row == std::string::npos ? row : cats.find('\n', row);
      for (const auto& [name, value] :
           {std::pair{"passive_type", k.own}, std::pair{"passive_value", k.ownValue},
            std::pair{"passive_type_maxlevel", k.top}, std::pair{"passive_value_maxlevel", k.topValue}}) {
        const std::string key = std::string(" ") + name + "=\"";
        const size_t at = row == std::string::npos ? row : cats.find(key, row);
        const size_t close = at == std::string::npos ? at : cats.find('"', at + key.size());
        if (close == std::string::npos || close > end) {
          ADD_FAILURE() << "kind " << k.kind << "'s row in Cat.xml is not as this test knows it";
          return ServeSampleDataWith(dir_ / "served", {});
        }
        cats.replace(at + key.size(), close - at - key.size(), value);
      }
    }
    return ServeSampleDataWith(dir_ / "served", {{"Cat.xml", cats}});
  }
};

// The hobby window shows an order after the player's order skills and the cat's experience boost; the
// server times the order and pays it as shown.
TEST_F(RunningCatActivitiesWithOrderSkills, TheServerTimesAndPaysAnOrderAsTheHobbyWindowShowsIt) {
  // The sample player's one experience boost (pile 704), 10 per cent.
  constexpr int64_t kBoostPile = 704;
  constexpr int32_t kBoost = 11000001;
  ASSERT_TRUE(peers_->RaiseGameCat(kLulu, 10, 0));
  ASSERT_TRUE(peers_->RaiseGameCat(kMomo, 10, 0));
  RunningDriver run(90 * kFramesASecond);
  std::string time, money, exp, catExp;
  double serverSeconds = -1;
  int32_t keptBoost = -1;
  bool boostUsed = false;
  run.Add("the boost used on the cat", [&](int) {
    TMBCatAI* lulu = Placed(kLulu);
    if (!lulu || !lulu->property) return false;
    if (!boostUsed) {
      TMBGlobalBinder::instance()->Network()->ReqUseItem(kBoostPile, kLulu, 0);
      boostUsed = true;
    }
    return lulu->property->buffContainer.Count() == 1;
  });
  run.Add("the boost's notice, read", [&](int frame) {
    TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
    engine::SceneObject* o =
        windows ? windows->StaticInstance(TMBControllerModalWindow::Types::Notify) : nullptr;
    auto* w = o && o->active_in_hierarchy() ? o->GetComponent<TMBUIWindowNotify>() : nullptr;
    if (!w || w->Closing() || run.Since(frame) < 2 || !w->ConfirmControl()) return false;
    w->ConfirmControl()->Press();
    return true;
  });
  AddTapOnCat(run, kLulu);
  AddHobbyButton(run, "its hobby button");
  run.Add("the hobby window shows the order's figures, then it is tapped", [&](int) {
    TMBUIFSWindowCatHobby* w = ShownHobbyWindow();
    if (!w || w->CatCuid() != kLulu || !w->Row("Hobby107") || w->orderButtons.empty() ||
        !w->orderButtons.front())
      return false;
    time = w->RowText("Hobby107", "Time");
    money = w->RowText("Hobby107", "Money");
    exp = w->RowText("Hobby107", "Experience");
    catExp = w->RowText("Hobby107", "CatExperience");
    w->orderButtons.front()->Press();
    return true;
  });
  run.Add("the cat works until the server's time", [&](int) {
    TMBCatAI* lulu = Placed(kLulu);
    if (ShownHobbyWindow() || !lulu || !lulu->property || !lulu->property->IsWorking()) return false;
    const double now = peers_->AdvanceGameClock(0);
    serverSeconds = nlohmann::json::parse(peers_->GameCat(kLulu))["cool_time"].get<double>() - now;
    keptBoost = lulu->property->orderBuffItemId;
    return true;
  });
  const RoadReport report = Play(run);
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;

  // Order 107 (110 money, 11 and 16 experience, 660 seconds): money 110 + 100% = 220, + 20% = 264;
  // experience 11 + 20 = 31, + 15% = 35, + 20% = 42; the cat's 16 + 20 = 36, + 15% = 41, + 20% = 49,
  // + 10% by the boost = 53; time 660 less 300 for 모모's top-level skill.
  EXPECT_EQ(money, "264");
  EXPECT_EQ(exp, "42");
  EXPECT_EQ(catExp, "53");
  EXPECT_EQ(keptBoost, kBoost) << "the order keeps the boost it was started with";
  EXPECT_EQ(time, TMBGlobalUtil::MakeTimeString(360));
  EXPECT_GT(serverSeconds, 355);
  EXPECT_LE(serverSeconds, 360);
  // Once the time shown has passed, the order is collected and pays what was shown.
  peers_->AdvanceGameClock(361);
  const nlohmann::json before = nlohmann::json::parse(peers_->GameCat(kLulu));
  EXPECT_EQ(peers_->RewardGameCat(kLulu), static_cast<int>(M_RpyRewardCat::Types::Result::RESULT_SUCCESS));
  const nlohmann::json after = nlohmann::json::parse(peers_->GameCat(kLulu));
  EXPECT_EQ(std::to_string(after["player"]["money"].get<int>() - before["player"]["money"].get<int>()),
            money);
  EXPECT_EQ(std::to_string(after["player"]["exp"].get<int>() - before["player"]["exp"].get<int>()), exp);
  EXPECT_EQ(std::to_string(after["exp"].get<int>() - before["exp"].get<int>()), catExp);
}

TEST_F(RunningCatActivities,
       AWorkingCatsOrderIsCancelledShortOfHeartsAnOrderAsksFirstAndALockedOneShowsItsLevel) {
  ASSERT_EQ(peers_->SetGameHearts(0), 0);
  RunningDriver run(90 * kFramesASecond);
  std::string cancelQuestion, heartQuestion, locked;
  bool cheeseFree = false, nothingSent = false, lockedHasNoOrder = false;
  AddTapOnCat(run, kCheese);
  run.Add("the working cat's panel and its cancel", [&](int) {
    TMBUICatInfoPanel* panel = OpenedPanel(kCheese);
    return panel && panel->CoolTimeShown() && PressButton(panel->cancelOrder.get());
  });
  AddAnswer(run, "the question, confirmed", true, cancelQuestion);
  run.Add("치즈 is free", [&](int) {
    TMBCatAI* cheese = Placed(kCheese);
    cheeseFree = cheese && cheese->property && cheese->property->orderId == 0;
    return cheeseFree && !ShownQuestion() && !OpenedCatMenu();
  });
  AddTapOnCat(run, kCheese);
  AddHobbyButton(run, "its hobby button");
  run.Add("an order, without a heart", [&](int) {
    TMBUIFSWindowCatHobby* w = ShownHobbyWindow();
    if (!w || w->CatCuid() != kCheese || w->orderButtons.empty() || !w->orderButtons.front()) return false;
    w->orderButtons.front()->Press();
    return true;
  });
  AddAnswer(run, "the exchange booth's question, declined", false, heartQuestion, [&] {
    nothingSent = Parsed<M_ReqOrderCat>(peers_->GameRequests(msgid::M_ReqOrderCat)).size() == 1;
  });
  run.Add("the hobby window closed", [&](int) {
    TMBUIFSWindowCatHobby* w = ShownHobbyWindow();
    if (ShownQuestion() || !w) return false;
    w->OnClickClose();
    return true;
  });
  AddTapOnCat(run, kMomo);
  AddHobbyButton(run, "모모's hobby button");
  run.Add("its order is locked at its level", [&](int) {
    TMBUIFSWindowCatHobby* w = ShownHobbyWindow();
    if (!w || w->CatCuid() != kMomo || !w->Row("Hobby105")) return false;
    locked = w->RowText("Hobby105", "RequiredLevel");
    lockedHasNoOrder = w->orderButtons.empty() && w->RowText("Hobby105", "Money").empty();
    return true;
  });
  const RoadReport report = Play(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  EXPECT_EQ(cancelQuestion, TMBLocalization::Get("@CatHobbyConfirm_Cancel"));
  const auto orders = Parsed<M_ReqOrderCat>(peers_->GameRequests(msgid::M_ReqOrderCat));
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0]->Cguid(), kCheese);
  EXPECT_EQ(orders[0]->Orderid(), 0);
  EXPECT_TRUE(orders[0]->HasOrderid());
  EXPECT_TRUE(cheeseFree);
  EXPECT_EQ(nlohmann::json::parse(peers_->GameCat(kCheese))["order"].get<int32_t>(), 0);
  EXPECT_EQ(heartQuestion, TMBLocalization::Get("@AskGoToExchangeBoothHeartVersion"));
  EXPECT_TRUE(nothingSent);
  EXPECT_EQ(locked, TMBLocalizedFormat("@CatHobbyRequireCatLevel", 2));
  EXPECT_TRUE(lockedHasNoOrder);
}

struct RewardsSeen : TMBSubscriber {
  std::vector<TMBCatRewardInfo> rewards;
  std::vector<std::pair<int32_t, int32_t>> gains;  // each paid game's money and experience
  void Rewarded(TMBCatAI*, const std::shared_ptr<TMBCatRewardInfo>& info) {
    if (info) rewards.push_back(*info);
  }
};

TEST_F(RunningCatActivities, TheCatPlaysBothGamesAndItsGainsAreShownOnceWhenThePlayerLeaves) {
  RunningDriver run(90 * kFramesASecond);
  deviceFollowsGame = true;
  RewardsSeen seen;
  TMBGlobalEventRouter* router = nullptr;
  TMBUIMiniGameDirectionTiming::Result direction{};
  TMBUIMiniGameJumpTiming::Result jump{};
  bool clickBounces = false, againEnters = false;
  std::string againLine;
  nlohmann::json before, after;
  AddTapOnCat(run, kMomo);
  run.Add("the mini-game button", [&](int) {
    TMBUICatMenu* menu = OpenedCatMenu();
    if (!menu || menu->buttons.empty()) return false;
    router = TMBGlobalBinder::instance()->router();
    router->evt_CatRewarded.Register({&seen, &RewardsSeen::Rewarded});
    before = nlohmann::json::parse(peers_->GameCat(kMomo));
    return PressButton(menu->buttons.front().get());
  });
  auto screen = [] { return engine::Runtime::Current()->FindObjectOfType<TMBUIMiniGame>(); };
  auto pressIntro = [&](const char* name) {
    TMBUIMiniGame* s = screen();
    engine::ui::Button* b =
        s && s->introUI && s->introUI->active_in_hierarchy() ? s->IntroButton(name) : nullptr;
    if (!b || !b->interactable()) return false;
    b->Press();
    return true;
  };
  run.Add("the direction game's start", [&](int) {
    TMBUIMiniGame* s = screen();
    if (!s || !s->DirectionGame()) return false;
    // A seed whose first draw wins at the table's chance.
    const float chance = TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat(
        "WIN_RATIO_DIRECTION_GAME_SUCCESS");
    uint64_t seed = 1;
    while (engine::Random(seed).NextValue() >= chance && seed < 100) ++seed;
    s->DirectionGame()->SeedDraws(seed);
    return pressIntro("StartDirectionTiming");
  });
  run.Add("a press on the third count", [&](int) {
    TMBUIMiniGameDirectionTiming* g = screen() ? screen()->DirectionGame() : nullptr;
    if (!g || g->CountDownStep() < 3 || !g->ButtonsLive()) return false;
    g->leftBtn->Press();
    direction = g->LastResult();
    // The pressed button bounces before the two go.
    auto* bounce = g->leftBtn->GetComponent<engine::Animation>();
    clickBounces =
        bounce && bounce->IsPlaying("minigame-click") && g->leftBtn->object().active_in_hierarchy();
    return true;
  });
  run.Add("the buttons go once the bounce is over", [&](int) {
    TMBUIMiniGameDirectionTiming* g = screen() ? screen()->DirectionGame() : nullptr;
    return g && !g->leftBtn->object().active_in_hierarchy() && !g->rightBtn->object().active_in_hierarchy();
  });
  run.Add("the intro again, then the jump game", [&](int) {
    TMBGlobalMiniGameContext* game = TMBGameContextBinder::instance()->miniGameContext();
    if (game->playCnt != 1) return false;
    // The cat asks to play again in its balloon, which comes in with its entrance.
    engine::SceneObject* balloon = screen()->catDialog.get();
    auto* entrance = balloon ? balloon->GetComponent<engine::Animation>() : nullptr;
    againEnters =
        balloon && balloon->active_in_hierarchy() && entrance && entrance->IsPlaying("global-entrance");
    againLine = screen()->DialogShown();
    return pressIntro("StartJumpingTiming");
  });
  run.Add("a press long before the jump", [&](int) {
    TMBUIMiniGameJumpTiming* g = screen() ? screen()->JumpGame() : nullptr;
    if (!g || !g->ButtonLive()) return false;
    g->jumpBtn->Press();
    jump = g->LastResult();
    return true;
  });
  run.Add("the intro again, then the exit", [&](int) {
    TMBGlobalMiniGameContext* game = TMBGameContextBinder::instance()->miniGameContext();
    return game->playCnt == 2 && pressIntro("Exit");
  });
  run.Add("the visit is over", [&](int) {
    if (screen() || seen.rewards.empty()) return false;
    after = nlohmann::json::parse(peers_->GameCat(kMomo));
    router->evt_CatRewarded.UnRegister({&seen, &RewardsSeen::Rewarded});
    router = nullptr;
    return true;
  });
  const RoadReport report = Play(run);
  if (router) router->evt_CatRewarded.UnRegister({&seen, &RewardsSeen::Rewarded});
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  EXPECT_EQ(direction, TMBUIMiniGameDirectionTiming::Result::Win);
  EXPECT_EQ(jump, TMBUIMiniGameJumpTiming::Result::Fast);
  EXPECT_TRUE(clickBounces);
  EXPECT_TRUE(againEnters);
  EXPECT_EQ(againLine, "모모의 play_again");
  // Each game's count-down or entrance and its outcome are heard.
  std::set<std::string> heard;
  for (const engine::PlayedSound& p : engine::AudioOutput::Played()) heard.insert(p.clip);
  for (const char* clip : {"Sounds/sfx/SFX_Game01", "Sounds/sfx/SFX_Game_Win", "Sounds/sfx/SFX_Game02",
                           "Sounds/sfx/SFX_Game_Lose"})
    EXPECT_TRUE(heard.count(clip)) << clip;
  const auto starts = Parsed<M_ReqStartGameCat>(peers_->GameRequests(msgid::M_ReqStartGameCat));
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0]->Gameid(), 1);
  EXPECT_EQ(starts[1]->Gameid(), 2);
  const auto rewards = Parsed<M_ReqRewardGameCat>(peers_->GameRequests(msgid::M_ReqRewardGameCat));
  ASSERT_EQ(rewards.size(), 1u);
  EXPECT_EQ(rewards[0]->Gameid(), 1);
  EXPECT_EQ(Parsed<M_ReqEndGameCat>(peers_->GameRequests(msgid::M_ReqEndGameCat)).size(), 1u);
  ASSERT_EQ(seen.rewards.size(), 1u);
  EXPECT_EQ(seen.rewards[0].type, TMBCatRewardInfo::RewardType::MiniGame);
  EXPECT_EQ(seen.rewards[0].deltaMoney,
            after["player"]["money"].get<int32_t>() - before["player"]["money"].get<int32_t>());
  EXPECT_EQ(seen.rewards[0].deltaCatExp, after["exp"].get<int32_t>() - before["exp"].get<int32_t>());
}

// The day's paid games are used up: the won game's reward is refused by the server as a full count,
// which the player reads in the notice, and no gain is shown.
TEST_F(RunningCatActivities, AWonGameOnADayOfNoMorePaidGamesShowsTheFullCountNotice) {
  RunningDriver run(90 * kFramesASecond);
  deviceFollowsGame = true;
  RewardsSeen seen;
  TMBGlobalEventRouter* router = nullptr;
  TMBUIMiniGameDirectionTiming::Result direction{};
  std::string notice;
  int paid = -1;
  AddTapOnCat(run, kMomo);
  run.Add("the mini-game button", [&](int) {
    TMBUICatMenu* menu = OpenedCatMenu();
    if (!menu || menu->buttons.empty()) return false;
    if (paid < 0) paid = peers_->SetGamePaidGamesToday(CatPlayRulesPaidGamesPerDay);
    router = TMBGlobalBinder::instance()->router();
    router->evt_CatRewarded.Register({&seen, &RewardsSeen::Rewarded});
    return PressButton(menu->buttons.front().get());
  });
  auto screen = [] { return engine::Runtime::Current()->FindObjectOfType<TMBUIMiniGame>(); };
  run.Add("the direction game's start", [&](int) {
    TMBUIMiniGame* s = screen();
    if (!s || !s->DirectionGame() || !s->introUI || !s->introUI->active_in_hierarchy()) return false;
    const float chance = TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat(
        "WIN_RATIO_DIRECTION_GAME_SUCCESS");
    uint64_t seed = 1;
    while (engine::Random(seed).NextValue() >= chance && seed < 100) ++seed;
    s->DirectionGame()->SeedDraws(seed);
    engine::ui::Button* b = s->IntroButton("StartDirectionTiming");
    if (!b || !b->interactable()) return false;
    b->Press();
    return true;
  });
  run.Add("a press on the third count wins", [&](int) {
    TMBUIMiniGameDirectionTiming* g = screen() ? screen()->DirectionGame() : nullptr;
    if (!g || g->CountDownStep() < 3 || !g->ButtonsLive()) return false;
    g->leftBtn->Press();
    direction = g->LastResult();
    return true;
  });
  run.Add("the full-count notice shows", [&](int) {
    TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
    engine::SceneObject* o =
        windows ? windows->StaticInstance(TMBControllerModalWindow::Types::Notify) : nullptr;
    auto* w = o && o->active_in_hierarchy() ? o->GetComponent<TMBUIWindowNotify>() : nullptr;
    if (!w || !w->Body() || w->Body()->text().empty()) return false;
    notice = Read(w->Body()->text());
    router->evt_CatRewarded.UnRegister({&seen, &RewardsSeen::Rewarded});
    router = nullptr;
    return true;
  });
  const RoadReport report = Play(run);
  if (router) router->evt_CatRewarded.UnRegister({&seen, &RewardsSeen::Rewarded});
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  EXPECT_EQ(paid, CatPlayRulesPaidGamesPerDay);
  EXPECT_EQ(direction, TMBUIMiniGameDirectionTiming::Result::Win);
  EXPECT_EQ(Parsed<M_ReqRewardGameCat>(peers_->GameRequests(msgid::M_ReqRewardGameCat)).size(), 1u)
      << "the client asked; the server's cap refused";
  EXPECT_EQ(notice, Read(TMBLocalization::Get("@CatMiniGameNoticeFullCount")));
  EXPECT_TRUE(seen.rewards.empty()) << "a refused reward shows no gain";
}

}  // namespace running_cat_activities
}  // namespace tmb::app::testing
