// The lucky cat's shop in the running client against the loopback game server: the global menu's
// lucky-cat button carries the new-box badge until the shop has been seen; a box bought with bells
// after the question goes to the server, the reveal shows the prize the server drew with its lights
// turning and its count rising in two steps, the retry offers the price on the paying currency's art,
// and the purse ends at the server's total; a retry buys the same box again; a box whose sale closes while
// the shop is open is refused by the server with the reply's code. A prize whose reveal is gone before its
// end is the purse's all the same, once. A cat won while the house is full goes to storage as its reveal
// closes. What the player sold and won stays so across a reconnect. A retry with too few gems asks at
// once, over the reveal, whether to get more. In a house without the lucky cat
// the menu offers no lucky-cat button and the server sells no box; a second tap while a purchase is on
// its way changes nothing of it, and a retry the server refuses may be tried again. A box's row tells
// its end in the game's words, and a detail list longer than its view fades where more prizes lie.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/media/audio.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/mail/lucky_box.h"
#include "features/mail/lucky_box_windows.h"
#include "features/shops/inventory_window.h"
#include "features/shops/sell_item_window.h"
#include "features/shops/shop_floor.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_mail_box.h"
#include "tests/app/support/running_shops.h"
#include "tests/app/support/running_windows.h"
#include "ui/hud/global_menu.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace lucky_box_run {

engine::SceneObject* BoxRow(int32_t boxId) {
  auto* w = ActiveFull<TMBUIFSWindowLuckyBox>();
  return w && w->BoxRows() ? w->BoxRows()->object().FindChild("Box" + std::to_string(boxId)) : nullptr;
}

TMBUILuckyBoxMenu* Menu() {
  TMBUIGlobalMenuButton* b = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::LuckyCat);
  return b ? b->object().GetComponent<TMBUILuckyBoxMenu>() : nullptr;
}

int32_t Bells() {
  return GlobalUserInfo()->MyInfo.Bell();
}

int32_t Held(int32_t itemId) {
  const TMBInventoryItem* i = TMBGameContextBinder::instance()->inventory()->GetItemUsingItemId(itemId);
  return i ? i->cnt : 0;
}

int32_t Carrots() {
  return Held(2000001);
}

TMBGlobalCatContainer* LuckyCats() {
  return TMBGameContextBinder::instance()->catContainer();
}

// The newest of the player's cats of that kind: the one a box has just given.
int64_t NewestCat(int32_t catId) {
  const auto& all = LuckyCats()->CatProperties();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (*it && (*it)->catId == catId) return (*it)->cuid;
  return 0;
}

// The question on show: the lucky cat's questions open at once, over whatever shows.
TMBUIWindowOKCancel* QuestionShown() {
  for (auto* q : engine::Runtime::Current()->FindObjectsOfType<TMBUIWindowOKCancel>(false))
    if (q->object().active_in_hierarchy() && !q->Closing()) return q;
  return nullptr;
}

// OK on the purchase's question, once it takes touches.
bool ConfirmQuestion() {
  auto* q = QuestionShown();
  if (!q || !q->ConfirmControl() || !q->ConfirmControl()->interactable()) return false;
  q->ConfirmControl()->Press();
  return true;
}

// From the open global menu: its lucky-cat button opens the shop.
void AddLuckyShopOpens(RunningDriver& run) {
  run.Add("its lucky-cat button opens the shop", [](int) {
    TMBUIGlobalMenuButton* lucky = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::LuckyCat);
    return lucky && PressButton(&lucky->object());
  });
}

// From the open global menu: the lucky-cat button, the bell box and OK on its question.
void AddBellBoxBought(RunningDriver& run) {
  AddLuckyShopOpens(run);
  run.Add("the bell box", [](int) {
    return ActiveFull<TMBUIFSWindowLuckyBox>() && BoxRow(1) && PressShown(BoxRow(1), "OpenBell");
  });
  run.Add("OK on the question", [](int) { return ConfirmQuestion(); });
}

std::vector<std::pair<int32_t, int32_t>> Purchases(LocalPeers& peers) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const auto& body : peers.GameRequests(msgid::M_ReqGiveLuckyBox)) {
    auto req = M_ReqGiveLuckyBox::ParseFrom(std::span<const uint8_t>(body));
    out.emplace_back(req->Boxid(), req->Cash());
  }
  return out;
}

// A purchase's refusal as the player reads it, wherever its notice shows: the text naming the reply's
// id, "" while none shows.
std::string RefusalShown() {
  for (auto* t : engine::Runtime::Current()->FindObjectsOfType<engine::ui::Text>(false))
    if (t->is_active_and_enabled() && t->text().find("1192") != std::string::npos) return t->text();
  return "";
}

// An image that draws a sprite.
bool Drawn(const engine::ui::Image* image) {
  return image && image->sprite() && image->enabled() && image->object().active_in_hierarchy();
}

// Whether the reveal's two lights stand turned as the second under way turns them: the front one from
// none to the half turn, the back one from the half turn back to none.
bool LightsTurnWithTheSecond(const TMBUIWindowLuckyBox& w) {
  const double t = engine::Time::Current().unscaled_time() - w.LightStartedAt();
  const float c = static_cast<float>(t - std::floor(t));
  const engine::ui::Image* front = w.FrontLight();
  const engine::ui::Image* back = w.BackLight();
  return Drawn(front) && Drawn(back) &&
         engine::Quaternion::Angle(front->transform().local_rotation(),
                                   engine::Quaternion::Euler(0, 0, 180 * c)) < 0.5f &&
         engine::Quaternion::Angle(back->transform().local_rotation(),
                                   engine::Quaternion::Euler(0, 0, 180 * (1 - c))) < 0.5f;
}

// How high the reward number stands above its centred place, once a frame while it rises, with the
// steps (of its window's step time) gone by.
struct NumberRise {
  std::vector<std::pair<double, float>> samples;  // steps gone, height
  bool Look(const TMBUIWindowLuckyBox& w) {
    const double started = w.RewardNumberStartedAt();
    const float height = w.RewardNumber()->anchored_position().y - w.CenteredNumberPosition().y;
    if (!std::isfinite(started)) {
      samples.emplace_back(2, height);
      return true;
    }
    samples.emplace_back((engine::Time::Current().unscaled_time() - started) / w.rewardNumberStepSeconds,
                         height);
    return false;
  }
};

TEST_F(RunningClient, TheLuckyCatSellsABoxTheServerDrawsAndRefusesOneItHasClosed) {
  RunningDriver run;
  TestClock clock;
  bool badgeBefore = false, badgeAfter = true, askedFirst = false, nothingSentBeforeOk = false;
  bool drawsSet = false, retried = false;
  std::string firstText, secondText, refusal;
  int32_t bellsBefore = -1, bellsAfterFirst = -1, bellsAfterSecond = -1, carrotsBefore = -1,
          carrotsAfter = -1;
  std::vector<std::string> digits;
  int32_t serverBells = -2;
  bool lightsTurn = false, lightsTurnLater = false, multiplierDrawn = false, bellArt = false;
  std::string bellPrice;
  NumberRise rise;
  engine::Vector2 offsets;

  run.Add("the global menu opens", [&](int) {
    if (!std::exchange(drawsSet, true))
      // The first box gives its bells, the next its carrots.
      if (!peers_->SetGameLuckyDraws({3, 2})) run.Stop("the server took no draws");
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return Menu() && ui && PressButton(ui->myBottomExpandButton.get());
  });
  run.Add("its lucky-cat button opens the shop", [&](int) {
    badgeBefore = Menu()->BadgeShown();
    TMBUIGlobalMenuButton* lucky = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::LuckyCat);
    return lucky && PressButton(&lucky->object());
  });
  run.Add("the bell box's offer asks first", [&](int) {
    if (!ActiveFull<TMBUIFSWindowLuckyBox>() || !BoxRow(1)) return false;
    badgeAfter = Menu()->BadgeShown();
    bellsBefore = Bells();
    carrotsBefore = Carrots();
    return PressShown(BoxRow(1), "OpenBell");
  });
  run.Add("OK on the question", [&](int) {
    auto* q = QuestionShown();
    if (!q || !q->ConfirmControl() || !q->ConfirmControl()->interactable()) return false;
    askedFirst = true;
    nothingSentBeforeOk = Purchases(*peers_).empty();
    q->ConfirmControl()->Press();
    return true;
  });
  run.Add("the reveal shows the server's prize", [&](int) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (!w || !w->Revealed()) return false;
    firstText = w->DescriptionText()->text();
    digits = w->ShownDigits();
    bellsAfterFirst = Bells();
    lightsTurn = LightsTurnWithTheSecond(*w);
    multiplierDrawn = Drawn(w->NumberMultiplier());
    offsets = w->rewardNumberOffsets;
    rise.Look(*w);
    // Paid with bells: the bell mark and its price on the button's own art.
    bellArt = Drawn(w->RetryBellMark()) && !w->RetryGemArt()->object().active_in_hierarchy() &&
              !w->RetryScissorMark()->object().active_in_hierarchy() && w->StandardRetryArt() &&
              w->StandardRetryArt()->enabled();
    bellPrice = w->RetryBellPrice() && w->RetryBellPrice()->object().active_in_hierarchy()
                    ? w->RetryBellPrice()->text()
                    : "";
    return true;
  });
  run.Add("the number rises in its two steps, the lights turning on", [&](int frame) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (!w) return false;
    if (!rise.Look(*w)) {
      // Two steps of a fraction of a second each: a second is plenty.
      if (run.Since(frame) > kFramesASecond) run.Stop("the reward number never came to rest");
      return false;
    }
    lightsTurnLater = LightsTurnWithTheSecond(*w);
    return true;
  });
  run.Add("retry buys the same box again", [&](int) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (!w) return false;
    if (!retried) {
      if (!PressShown(w->RetryButton())) return false;
      retried = true;
      if (w->RetryButton()->interactable()) run.Stop("retry stayed open while its purchase was out");
    }
    if (!w->Revealed() || !w->Current() || w->Current()->reward != TMBLuckyBoxReward::Item) return false;
    secondText = w->DescriptionText()->text();
    bellsAfterSecond = Bells();
    carrotsAfter = Carrots();
    return PressShown(w->ConfirmControl());
  });
  run.Add("the server closes the winter box's sale", [&](int) {
    if (ActiveModal<TMBUIWindowLuckyBox>()) return false;
    auto quests = nlohmann::json::parse(peers_->GameQuests(), nullptr, false);
    serverBells = quests.is_object() ? quests.value("bell", -1) : -1;
    // An hour on, with the shop still open on both clocks.
    clock.Advance(*peers_, 3600);
    return PressShown(BoxRow(3), "OpenBell");
  });
  run.Add("OK on its question", [&](int) { return ConfirmQuestion(); });
  run.Add("the refusal shows the reply's code", [&](int) {
    refusal = RefusalShown();
    return !refusal.empty();
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_TRUE(badgeBefore) << "two new boxes were not seen yet";
  EXPECT_FALSE(badgeAfter) << "the shop has shown them";
  EXPECT_TRUE(askedFirst);
  EXPECT_TRUE(nothingSentBeforeOk);
  EXPECT_EQ(Purchases(*peers_), (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 0}, {3, 0}}));
  EXPECT_NE(firstText.find("방울 100개"), std::string::npos) << firstText;
  EXPECT_EQ(digits, (std::vector<std::string>{"LuckyCat_Num1", "LuckyCat_Num0", "LuckyCat_Num0"}));
  EXPECT_TRUE(multiplierDrawn) << "the number reads as a count of";
  EXPECT_TRUE(lightsTurn && lightsTurnLater) << "the lights turn opposite ways, a half turn a second";
  EXPECT_TRUE(bellArt);
  EXPECT_EQ(bellPrice, "5");
  // The box shakes with its sound and the prize shows with the celebration's.
  std::set<std::string> heard;
  for (const engine::PlayedSound& p : engine::AudioOutput::Played()) heard.insert(p.clip);
  EXPECT_TRUE(heard.count("Sounds/sfx/SFX_LuckyCat"));
  EXPECT_TRUE(heard.count("Sounds/sfx/SFX_Celebration1"));
  // By the first offset within the first step, by the second within the second, then held there.
  ASSERT_GE(rise.samples.size(), 3u);
  for (const auto& [steps, height] : rise.samples) {
    SCOPED_TRACE(steps);
    const double b = std::min(steps, 2.0);
    const float want = b < 1   ? offsets.x * static_cast<float>(std::sin(b * std::numbers::pi / 2))
                       : b < 2 ? offsets.y * static_cast<float>(std::sin((b - 1) * std::numbers::pi / 2))
                               : offsets.y;
    EXPECT_NEAR(height, want, 0.01f);
  }
  EXPECT_NEAR(rise.samples.back().second, offsets.y, 0.01f) << "the number ends the second step's height up";
  EXPECT_EQ(bellsAfterFirst, bellsBefore - 5 + 100) << "the server's total once the reveal ended";
  EXPECT_NE(secondText.find("1개"), std::string::npos) << secondText;
  EXPECT_EQ(bellsAfterSecond, bellsAfterFirst - 5);
  EXPECT_EQ(carrotsAfter, carrotsBefore + 1);
  EXPECT_EQ(serverBells, bellsAfterSecond);
  EXPECT_NE(refusal.find("1192"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find('8'), std::string::npos) << refusal;
}

// A prize's part of the purse is written once also without its reveal: the reveal closed while a retry
// is on its way, or all windows closed during the reveal.
TEST_F(RunningClient, ALuckyBoxPrizeIsWrittenOnceWhenItsRevealIsGoneBeforeItsEnd) {
  RunningDriver run;
  bool drawsSet = false;
  struct BellWrites : TMBSubscriber {
    std::vector<int32_t> writes;
    void On(int32_t v) { writes.push_back(v); }
  } heard;
  struct Outcome {
    int32_t before = -1, after = -1, server = -2;
    long writes = -1;
  } afterRetry, closed;
  auto waiting = [] {
    auto* c = engine::Runtime::Current()->FindObjectOfType<TMBControllerLuckyBox>();
    return !c || c->Waiting();
  };
  auto settle = [&](Outcome& o) {
    run.Add("the purse holds the server's total", [&, &o = o](int frame) {
      if (waiting() || ActiveModal<TMBUIWindowLuckyBox>() || run.Since(frame) < 2 * kFramesASecond)
        return false;
      o.after = Bells();
      auto quests = nlohmann::json::parse(peers_->GameQuests(), nullptr, false);
      o.server = quests.is_object() ? quests.value("bell", -1) : -1;
      o.writes = std::count(heard.writes.begin(), heard.writes.end(), o.server);
      return true;
    });
  };
  run.Add("the global menu opens", [&](int) {
    if (!std::exchange(drawsSet, true)) {
      // Every box gives its bells.
      if (!peers_->SetGameLuckyDraws({3, 3, 3})) run.Stop("the server took no draws");
      GlobalRouter()->evt_GameInfoBellChanged.Register({&heard, &BellWrites::On});
    }
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return Menu() && ui && PressButton(ui->myBottomExpandButton.get());
  });
  AddLuckyShopOpens(run);
  run.Add("the bell box is bought", [&](int) { return BoxRow(1) && PressShown(BoxRow(1), "OpenBell"); });
  run.Add("OK on the question", [&](int) { return ConfirmQuestion(); });
  run.Add("its reveal ends, a retry goes out and the reveal is closed at once", [&](int) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (!w || !w->Revealed()) return false;
    afterRetry.before = Bells();
    heard.writes.clear();
    return PressShown(w->RetryButton()) && PressShown(w->ConfirmControl());
  });
  settle(afterRetry);
  run.Add("the bell box is bought again", [&](int) {
    closed.before = Bells();
    return BoxRow(1) && PressShown(BoxRow(1), "OpenBell");
  });
  run.Add("OK on its question", [&](int) {
    heard.writes.clear();
    return ConfirmQuestion();
  });
  run.Add("all windows close during its reveal", [&](int) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (!w || w->Revealed()) return false;
    GlobalRouter()->evt_AllWindowsClose.Fire();
    return true;
  });
  settle(closed);
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_TRUE(run.Done()) << report.error;
  for (const Outcome* o : {&afterRetry, &closed}) {
    SCOPED_TRACE(o == &closed ? "all windows closed" : "closed while the retry was out");
    EXPECT_EQ(o->after, o->before - 5 + 100) << "the price paid and the prize won";
    EXPECT_EQ(o->after, o->server);
    EXPECT_EQ(o->writes, 1);
  }
}

// The cat a box gives while the house has room comes into the house and fills it; the next, with the
// house full, is sent to storage as its reveal closes, with the notice that says so, and the server
// keeps it there. A cat's reveal offers no retry.
TEST_F(RunningClient, ALuckyBoxCatWonWithTheHouseFullWaitsInStorage) {
  RunningDriver run(60 * kFramesASecond);
  bool drawsSet = false, retryForACat = false;
  int32_t houseMost = 0, houseAfterFirst = 0, houseAtEnd = 0;
  size_t storedBeforeSecond = 99;
  int64_t secondCat = 0;
  std::string notice;
  bool storedOnClient = false;
  run.onTimeout = [] {
    return "cats in the house " + std::to_string(LuckyCats()->CatCount()) + " of " +
           std::to_string(LuckyCats()->MaxCatCount());
  };
  // A cat's reveal, once it shows its prize: confirmed, as the player closes it.
  auto confirmCat = [&](bool second) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (!w || !w->Revealed() || !w->Current() || w->Current()->reward != TMBLuckyBoxReward::Cat) return false;
    retryForACat = retryForACat || w->RetryButton()->object().active_in_hierarchy();
    if (second) {
      storedBeforeSecond = CatsSentToStorage(*peers_).size();
      secondCat = NewestCat(w->Current()->itemId);
    }
    return PressShown(w->ConfirmControl());
  };

  run.Add("the global menu opens", [&](int) {
    if (!std::exchange(drawsSet, true))
      // Bells first, to pay for the two cats after them.
      if (!peers_->SetGameLuckyDraws({3, 4, 5})) run.Stop("the server took no draws");
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return Menu() && ui && PressButton(ui->myBottomExpandButton.get());
  });
  AddLuckyShopOpens(run);
  run.Add("the bell box is bought", [&](int) { return PressShown(BoxRow(1), "OpenBell"); });
  run.Add("OK on the question", [&](int) { return ConfirmQuestion(); });
  run.Add("its bells are revealed and the box bought again", [&](int) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    return w && w->Revealed() && w->Current() && w->Current()->reward == TMBLuckyBoxReward::Bell &&
           PressShown(w->RetryButton());
  });
  run.Add("the first cat is revealed and confirmed", [&](int) { return confirmCat(false); });
  run.Add("it comes into the house and fills it", [&](int) {
    houseMost = LuckyCats()->MaxCatCount();
    houseAfterFirst = LuckyCats()->CatCount();
    return houseAfterFirst >= houseMost;
  });
  run.Add("the bell box is bought once more", [&](int) {
    // The cat's arrival took the screen: the player taps its word away (the bottom menu waits for
    // it) and comes back to the shop through the menu.
    if (BoxRow(1)) return PressShown(BoxRow(1), "OpenBell");
    if (engine::SceneObject* arrival = engine::Runtime::Current()->Find("CatArrivalDialogue");
        arrival && arrival->active_in_hierarchy())
      return PressShown(arrival, "Continue") && false;
    PressBottomMenuButton(TMBUIGlobalMenuButton_Types::LuckyCat);
    return false;
  });
  run.Add("OK on its question", [&](int) { return ConfirmQuestion(); });
  run.Add("the second cat is revealed and confirmed", [&](int) { return confirmCat(true); });
  run.Add("the notice says it waits in storage", [&](int) {
    TMBUIWindowNotify* n = NoticeOnScreen();
    if (!n || CatsSentToStorage(*peers_).empty()) return false;
    notice = n->Body() ? n->Body()->text() : "";
    return PressShown(n->ConfirmControl());
  });
  run.Add("the server's answer stores it", [&](int) {
    TMBCatPropertyPtr c = LuckyCats()->GetCatProperty(secondCat);
    storedOnClient = c && c->isStored;
    houseAtEnd = LuckyCats()->CatCount();
    return storedOnClient;
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_EQ(Purchases(*peers_), (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 0}, {1, 0}}));
  EXPECT_FALSE(retryForACat) << "a cat's reveal offers no retry";
  EXPECT_EQ(houseAfterFirst, houseMost) << "the first cat came into the house and filled it";
  EXPECT_EQ(storedBeforeSecond, 0u) << "nothing was stored while the house had room";
  ASSERT_NE(secondCat, 0);
  EXPECT_EQ(CatsSentToStorage(*peers_), (std::vector<int64_t>{secondCat}));
  const nlohmann::json server = nlohmann::json::parse(peers_->GameCat(secondCat));
  EXPECT_EQ(server.value("inven", ""), "Y") << "the server keeps it in storage";
  EXPECT_TRUE(storedOnClient);
  EXPECT_EQ(houseAtEnd, houseMost) << "the stored cat is not in the house";
  EXPECT_EQ(ReadAsPlayer(notice),
            ReadAsPlayer(TMBFormat(TMBLocalization::Get("@Collection_Message_Notice4"), houseMost,
                                   TMBGlobalUtil::AddKoreanEUNNEUN("콩이"))));
}

// The player sells the whole stack of twelve potatoes and wins a carrot from the bell box; then the
// connection drops. The item list the log-in road restores is the server's own inventory: no potatoes
// come back and the carrot stays. Over TCP: over HTTPS the realtime channel resumes a dropped stream
// by itself and the session stays.
TEST_F(RunningClient, APileSoldWholeAndAPrizeWonStaySoAfterAReconnect) {
  constexpr int32_t kPotato = 2000004;
  struct Restores : TMBSubscriber {
    int items = 0;
    void Items() { ++items; }
  } restores;
  TMBGlobalEventRouter* router = nullptr;
  RunningDriver run;
  int32_t carrotsBefore = -1, carrotsWon = -1, potatoesAfter = -1, carrotsAfter = -1;
  bool dropped = false;
  std::string serverPotatoes;

  run.Add("the own house stands", [&](int) {
    if (!house::CurrentTree() || !house::IsMyScene()) return false;
    router = TMBGlobalBinder::instance()->router();
    router->evt_ItemListRestored.Register({&restores, &Restores::Items});
    carrotsBefore = Carrots();
    // The bell box gives its carrot.
    if (!peers_->SetGameLuckyDraws({2})) run.Stop("the server took no draws");
    return true;
  });
  run.Add("the player opens the inventory", [&](int) { return RunningShops::OpenInventoryFromMenu(); });
  run.Add("the potatoes' card sells", [&](int) {
    TMBUIFSWindowInventory* w = RunningShops::InventoryShown();
    const TMBKilnUIShopFloor::Card* card = w ? w->Catalog()->CardOf(kPotato) : nullptr;
    return card && PressShown(card->sell.get());
  });
  run.Add("the sell window offers all twelve, and the player sells them", [&](int) {
    auto* window = ActiveModal<TMBUIWindowSellItem>();
    return window && window->SellCnt() == 12 && PressShown(window->ConfirmControl());
  });
  run.Add("the potatoes are gone and the inventory closes", [&](int) {
    if (Held(kPotato) != 0 || ActiveModal<TMBUIWindowSellItem>()) return false;
    TMBUIFSWindowInventory* w = RunningShops::InventoryShown();
    if (!w) return !ActiveFull<TMBUIFSWindowInventory>();
    PressShown(w->FooterClose() ? w->FooterClose() : w->Frame()->headerClose.get());
    return false;
  });
  run.Add("the global menu opens", [&](int) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return Menu() && ui && PressButton(ui->myBottomExpandButton.get());
  });
  AddBellBoxBought(run);
  run.Add("the reveal shows the carrot, and the player closes it", [&](int) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (!w || !w->Revealed()) return false;
    carrotsWon = Carrots();
    return PressShown(w->ConfirmControl());
  });
  run.Add("the connection drops", [&](int) {
    if (ActiveModal<TMBUIWindowLuckyBox>()) return false;
    peers_->DropGameConnections();
    dropped = true;
    return true;
  });
  run.Add("the log-in road restores the item list", [&](int) {
    if (restores.items < 1) return false;
    potatoesAfter = Held(kPotato);
    carrotsAfter = Carrots();
    serverPotatoes = peers_->GamePile(kPotato);
    router->evt_ItemListRestored.UnRegister({&restores, &Restores::Items});
    return true;
  });
  RoadOptions o = Options(false);
  o.playerReadsPopups = true;
  o.afterHouse = [&run](int frame) { return run.Frame(frame); };
  // The router goes with the run (an unfinished run's registration ends with it).
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_TRUE(run.Done()) << report.error;
  EXPECT_TRUE(dropped);
  EXPECT_EQ(carrotsWon, carrotsBefore + 1);
  EXPECT_EQ(restores.items, 1);
  EXPECT_EQ(potatoesAfter, 0) << "the sold stack stays sold";
  EXPECT_EQ(serverPotatoes, "{}");
  EXPECT_EQ(carrotsAfter, carrotsWon) << "the won carrot stays";
  EXPECT_TRUE(report.popups.empty()) << report.popups.front();
}

// The buttons the unfolded global menu shows, by type, once it stands still.
std::vector<TMBUIGlobalMenuButton_Types> MenuButtonsShown() {
  std::vector<TMBUIGlobalMenuButton_Types> out;
  for (auto* b : engine::Runtime::Current()->FindObjectsOfType<TMBUIGlobalMenuButton>(false))
    if (b->object().active_in_hierarchy()) out.push_back(b->type);
  return out;
}

bool Has(const std::vector<TMBUIGlobalMenuButton_Types>& types, TMBUIGlobalMenuButton_Types t) {
  return std::find(types.begin(), types.end(), t) != types.end();
}

TEST_F(RunningClient, WithoutTheLuckyCatTheMenuOffersNoBoxesAndTheServerSellsNone) {
  ASSERT_EQ(peers_->TakeAwayGameFurniture(TMBUILuckyBoxMenu::LuckyCatFurnitureId), 1);
  RunningDriver run;
  std::vector<TMBUIGlobalMenuButton_Types> shown;
  std::string refusal;
  bool menuShown = true;
  run.Add("the global menu opens", [&](int) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return Menu() && ui && PressButton(ui->myBottomExpandButton.get());
  });
  run.Add("it unfolds", [&](int) {
    auto* menu = engine::Runtime::Current()->FindObjectOfType<TMBUIGlobalMenu>();
    if (!menu || !menu->expanded() || menu->animating()) return false;
    shown = MenuButtonsShown();
    menuShown = Menu()->Shown();
    return Has(shown, TMBUIGlobalMenuButton_Types::Mail);
  });
  // A way in that does not go through the menu (a quest's shortcut) still meets the server's rule.
  bool asked = false;
  run.Add("a box asked for all the same is refused", [&](int) {
    if (!std::exchange(asked, true)) {
      TMBLuckyBoxTableData* box = nullptr;
      for (const auto& b : TMBMetaDataBinder::instance().luckyBoxMetaData().luckyBoxesAll())
        if (b->box_id == 1) box = b.get();
      if (!box) run.Stop("no box 1 in the tables");
      TMBGlobalBinder::instance()->router()->evt_LuckyBoxOpenRequested.Fire(
          box, TMBControllerLuckyBox_AssetType::Bell);
    }
    refusal = RefusalShown();
    return !refusal.empty();
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_TRUE(run.Done()) << report.error;
  EXPECT_FALSE(Has(shown, TMBUIGlobalMenuButton_Types::LuckyCat)) << "no lucky cat, no lucky-cat button";
  EXPECT_TRUE(Has(shown, TMBUIGlobalMenuButton_Types::Friend));
  EXPECT_FALSE(menuShown);
  EXPECT_EQ(Purchases(*peers_), (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
  EXPECT_NE(refusal.find("1192"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find('3'), std::string::npos) << "RESULT_FAIL_INVALID_BOXID: " << refusal;
}

// On the detail page a box is bought at once: a tap on its gem price right after the bell price, before
// the answer, is held back and changes nothing of the purchase on its way, whose reveal and retry stay
// the bell purchase's.
TEST_F(RunningClient, ASecondLuckyBoxTapWhileOneIsOnItsWayChangesNothingOfIt) {
  RunningDriver run;
  bool drawsSet = false, retried = false;
  TMBLuckyBoxEffectParam first, second;
  run.Add("the global menu opens", [&](int) {
    if (!std::exchange(drawsSet, true))
      if (!peers_->SetGameLuckyDraws({2, 2})) run.Stop("the server took no draws");
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return Menu() && ui && PressButton(ui->myBottomExpandButton.get());
  });
  AddLuckyShopOpens(run);
  run.Add("the winter box's details", [&](int) { return BoxRow(3) && PressShown(BoxRow(3), "Details"); });
  run.Add("its bell price, then at once its gem price", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowLuckyBox>();
    engine::SceneObject* info = w && w->DetailPanel() ? w->DetailPanel()->FindChild("Info") : nullptr;
    if (!info || !info->active_in_hierarchy() || !PressShown(info, "OpenBell")) return false;
    PressShown(info, "OpenCash");
    return true;
  });
  run.Add("the reveal shows the bell purchase", [&](int) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (!w || !w->Revealed() || !w->Current()) return false;
    first = *w->Current();
    return true;
  });
  run.Add("retry buys it again", [&](int) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (!w) return false;
    if (!retried) {
      if (!PressShown(w->RetryButton())) return false;
      retried = true;
      return false;
    }
    if (!w->Revealed() || !w->Current() || Purchases(*peers_).size() < 2) return false;
    second = *w->Current();
    return true;
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_TRUE(run.Done()) << report.error;
  EXPECT_EQ(Purchases(*peers_), (std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {3, 0}}))
      << "the gem tap was held back, and the retry paid with bells again";
  for (const TMBLuckyBoxEffectParam* p : {&first, &second}) {
    EXPECT_EQ(p->boxid, 3);
    EXPECT_EQ(p->aType, TMBControllerLuckyBox_AssetType::Bell);
    EXPECT_EQ(p->bellCount, 3);
    EXPECT_EQ(p->cashCount, 0);
  }
}

// The shop's rows and detail page as the player reads them: a box on sale until a date says so in the
// game's words, a new box's badge keeps to the margins its atlas records, and a detail list longer than
// its view fades at the edge beyond which more prizes lie.
TEST_F(RunningClient, TheLuckyShopTellsABoxsEndAndFadesWhereMorePrizesLie) {
  RunningDriver run;
  std::string winterEnd;
  engine::Vector2 badgeSize;
  bool topFaded = true, bottomFaded = false, bottomDrawn = false;
  auto fade = [](const char* side) -> engine::SceneObject* {
    auto* w = ActiveFull<TMBUIFSWindowLuckyBox>();
    engine::SceneObject* viewport = w && w->RewardRows() ? w->RewardRows()->object().parent() : nullptr;
    engine::SceneObject* fades = viewport ? viewport->FindChild("ListScrollFades") : nullptr;
    return fades ? fades->FindChild(side) : nullptr;
  };
  run.Add("the global menu opens", [&](int) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return Menu() && ui && PressButton(ui->myBottomExpandButton.get());
  });
  AddLuckyShopOpens(run);
  run.Add("the winter box's row tells its end", [&](int) {
    engine::SceneObject* row = BoxRow(3);
    engine::SceneObject* end = row ? row->FindDescendant("Expiration") : nullptr;
    engine::SceneObject* badge = row ? row->FindChild("NewBadge") : nullptr;
    if (!end || !badge || !badge->active_in_hierarchy()) return false;
    winterEnd = end->GetComponent<engine::ui::Text>()->text();
    badgeSize = engine::ui::RectTransform::Of(*badge)->size_delta();
    return true;
  });
  run.Add("the bell box's details", [&](int) { return BoxRow(1) && PressShown(BoxRow(1), "Details"); });
  run.Add("its seven prizes fill more than the list shows", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowLuckyBox>();
    if (!w || !w->currentBox() || !w->RewardRows() || !fade("Top") || !fade("Bottom")) return false;
    topFaded = fade("Top")->active_in_hierarchy();
    bottomFaded = fade("Bottom")->active_in_hierarchy();
    const auto* image = fade("Bottom")->GetComponent<engine::ui::Image>();
    bottomDrawn = image && image->enabled() && image->color().a > 0;
    return true;
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_TRUE(run.Done()) << report.error;
  EXPECT_EQ(winterEnd, "2023.11.14 종료");
  // The badge's 80 square less its atlas's 2 of every 68 on each side.
  EXPECT_NEAR(badgeSize.x, 80 - 80.0f * 4 / 68, 0.01f);
  EXPECT_NEAR(badgeSize.y, 80 - 80.0f * 4 / 68, 0.01f);
  EXPECT_FALSE(topFaded) << "the list starts at its top";
  EXPECT_TRUE(bottomFaded) << "more prizes lie below";
  EXPECT_TRUE(bottomDrawn);
}

// A retry the server refuses (the box's sale closed since the reveal) brings no next reveal: Retry
// works again once the refusal is told, to be pressed or left.
TEST_F(RunningClient, ALuckyBoxRetryTheServerRefusesMayBeTriedAgain) {
  RunningDriver run;
  TestClock clock;
  bool drawsSet = false, retryOffWhileOut = false;
  std::string refusal;
  // The refusal's notice, OK pressed; false while none shows.
  auto takeNotice = [] {
    for (auto* n : engine::Runtime::Current()->FindObjectsOfType<TMBUIWindowNotify>(false))
      if (n->object().active_in_hierarchy()) return PressShown(n->ConfirmControl());
    return false;
  };
  run.Add("the global menu opens", [&](int) {
    if (!std::exchange(drawsSet, true))
      if (!peers_->SetGameLuckyDraws({2})) run.Stop("the server took no draws");
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return Menu() && ui && PressButton(ui->myBottomExpandButton.get());
  });
  AddLuckyShopOpens(run);
  run.Add("the winter box with bells", [&](int) { return BoxRow(3) && PressShown(BoxRow(3), "OpenBell"); });
  run.Add("OK on its question", [&](int) { return ConfirmQuestion(); });
  run.Add("the reveal ends; its sale closes; retry", [&](int) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (!w || !w->Revealed()) return false;
    clock.Advance(*peers_, 3600);
    if (!PressShown(w->RetryButton())) return false;
    retryOffWhileOut = !w->RetryButton()->interactable();
    return true;
  });
  run.Add("the refusal shows the reply's code", [&](int) {
    refusal = RefusalShown();
    return !refusal.empty();
  });
  run.Add("its notice read, retry again", [&](int) {
    if (takeNotice()) return false;
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    return w && RefusalShown().empty() && PressShown(w->RetryButton());
  });
  run.Add("the second retry goes to the server too", [&](int frame) {
    if (Purchases(*peers_).size() < 3) {
      if (run.Since(frame) > 60) run.Stop("the second retry stayed home");
      return false;
    }
    if (takeNotice()) return false;
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    return w && RefusalShown().empty() && PressShown(w->ConfirmControl());
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_TRUE(run.Done()) << report.error;
  EXPECT_EQ(Purchases(*peers_), (std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {3, 0}, {3, 0}}))
      << "the refused retry may be tried again";
  EXPECT_TRUE(retryOffWhileOut) << "off while the retry was on its way";
  EXPECT_NE(refusal.find("1192"), std::string::npos) << refusal;
}

// The connection drops on a retry, which the server has handled (its reply lost) or not; the session
// comes back with the reveal still up. No answer will come to the lost retry: Retry works again, and
// one press buys one box, whose prize the reveal shows, the purse at the server's total. Over TCP, as
// over HTTPS a dropped stream resumes by itself.
class ALuckyBoxRetryCutByTheConnection : public RunningClient, public ::testing::WithParamInterface<bool> {};

TEST_P(ALuckyBoxRetryCutByTheConnection, MayBeRetriedOnceTheSessionIsBack) {
  const bool handled = GetParam();
  struct Reveals : TMBSubscriber {
    int n = 0;
    void On(const std::shared_ptr<TMBLuckyBoxEffectParam>&) { ++n; }
  } retryReveals;
  EventCount restored;
  TMBGlobalEventRouter* router = nullptr;
  RunningDriver run(60 * kFramesASecond);
  bool drawsSet = false;
  size_t sentAtRestore = 0;
  int revealsAtRestore = -1, retryWaitFrom = -1;
  int32_t bells = -1, serverBells = -2;
  run.onTimeout = [&] {
    TMBControllerLoading* l = TMBControllerLoading::instance();
    return "restored " + std::to_string(restored.n) + ", reconnecting " +
           std::to_string(l && l->Reconnecting()) + ", restoring " +
           std::to_string(l && l->SessionRestoring()) + ", sent " +
           std::to_string(Purchases(*peers_).size()) + ", reveal " +
           std::to_string(ActiveModal<TMBUIWindowLuckyBox>() != nullptr);
  };
  run.Add("the global menu opens", [&](int) {
    if (!std::exchange(drawsSet, true)) {
      router = TMBGlobalBinder::instance()->router();
      router->evt_SessionRestored.Register({&restored, &EventCount::On});
      router->evt_LuckyBoxRetryEffectRequested.Register({&retryReveals, &Reveals::On});
      // Each box gives bells enough for the next.
      if (!peers_->SetGameLuckyDraws({3, 3, 3})) run.Stop("the server took no draws");
    }
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return Menu() && ui && PressButton(ui->myBottomExpandButton.get());
  });
  AddBellBoxBought(run);
  run.Add("the reveal ends; retry, and the connection drops on it", [&](int) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (!w || !w->Revealed()) return false;
    peers_->DropGameConnectionOn(msgid::M_ReqGiveLuckyBox, handled);
    return PressShown(w->RetryButton());
  });
  run.Add("the session comes back, the reveal still up", [&](int) {
    if (restored.n < 1) return false;
    if (!ActiveModal<TMBUIWindowLuckyBox>()) run.Stop("the reveal went with the reconnect");
    sentAtRestore = Purchases(*peers_).size();
    revealsAtRestore = retryReveals.n;
    return true;
  });
  run.Add("retry again", [&](int frame) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (retryWaitFrom < 0) retryWaitFrom = frame;
    if (w && PressShown(w->RetryButton())) return true;
    if (run.Since(retryWaitFrom) > 5 * kFramesASecond) run.Stop("Retry stayed off after the reconnect");
    return false;
  });
  run.Add("its prize shows, and the player closes the reveal", [&](int) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (!w || retryReveals.n == revealsAtRestore || !w->Revealed()) return false;
    return PressShown(w->ConfirmControl());
  });
  run.Add("the purse settles", [&](int) {
    if (ActiveModal<TMBUIWindowLuckyBox>()) return false;
    auto quests = nlohmann::json::parse(peers_->GameQuests(), nullptr, false);
    serverBells = quests.is_object() ? quests.value("bell", -1) : -1;
    bells = Bells();
    return true;
  });
  RoadOptions o = Options(false);
  o.playerReadsPopups = true;
  o.afterHouse = [&run](int frame) { return run.Frame(frame); };
  // The router goes with the run; the subscribers' own ends stop their calls.
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_TRUE(run.Done()) << report.error;
  EXPECT_GE(report.reconnects, 1);
  EXPECT_EQ(Purchases(*peers_).size(), sentAtRestore + 1) << "one press, one box";
  EXPECT_EQ(retryReveals.n, revealsAtRestore + 1) << "one reveal of it";
  EXPECT_EQ(bells, serverBells);
}

// A drawn text's letters, without its markup and the breaks and spaces of its layout.
std::string Letters(const std::string& text) {
  std::string out;
  bool inTag = false;
  for (char c : text) {
    if (c == '<') inTag = true;
    if (!inTag && c != ' ' && c != '\n') out += c;
    if (c == '>') inTag = false;
  }
  return out;
}

// A retry with too few gems asks at once, over the reveal, whether to get more: the question's text
// shows while the reveal is still up, and nothing is sent. Cancel leaves the reveal as it was.
TEST_F(RunningClient, TheLuckyBoxAsksForGemsAtOnceOverTheReveal) {
  RunningDriver run;
  bool drawsSet = false, revealUnderQuestion = false, revealAfterCancel = false;
  std::string question;
  size_t sentBeforeRetry = 0, sentAfterQuestion = 0;
  int32_t gemsAtRetry = -1;
  bool gemArt = false;
  std::string gemPrice;
  // Gems for one winter box (15), and too few for a second.
  ASSERT_EQ(peers_->SetGamePurse(3100, 20), 20);
  run.Add("the global menu opens", [&](int) {
    if (!std::exchange(drawsSet, true))
      if (!peers_->SetGameLuckyDraws({2})) run.Stop("the server took no draws");
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return Menu() && ui && PressButton(ui->myBottomExpandButton.get());
  });
  AddLuckyShopOpens(run);
  run.Add("the winter box with gems", [&](int) { return BoxRow(3) && PressShown(BoxRow(3), "OpenCash"); });
  run.Add("OK on its question", [&](int) { return ConfirmQuestion(); });
  run.Add("the reveal ends; retry", [&](int) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (!w || !w->Revealed()) return false;
    sentBeforeRetry = Purchases(*peers_).size();
    gemsAtRetry = GlobalUserInfo()->MyInfo.Cash();
    // Paid with gems: the gem art takes the button's place and touches, with the gem price.
    gemArt = Drawn(w->RetryGemArt()) && w->RetryButton()->target_graphic() == w->RetryGemArt() &&
             !w->StandardRetryArt()->enabled() && !w->RetryBellMark()->object().active_in_hierarchy();
    gemPrice = w->RetryGemPrice()->object().active_in_hierarchy() ? w->RetryGemPrice()->text() : "";
    return PressShown(w->RetryButton());
  });
  run.Add("the question shows at once, over the reveal", [&](int frame) {
    TMBUIWindowOKCancel* q = QuestionShown();
    if (!q || !q->Body() || q->Body()->text().empty()) {
      if (run.Since(frame) > 10) run.Stop("no question showed while the reveal was up");
      return false;
    }
    question = q->Body()->text();
    revealUnderQuestion = ActiveModal<TMBUIWindowLuckyBox>() != nullptr;
    sentAfterQuestion = Purchases(*peers_).size();
    return PressShown(q->CancelControl());
  });
  run.Add("the question goes; the reveal stays", [&](int frame) {
    if (QuestionShown()) return false;
    revealAfterCancel = ActiveModal<TMBUIWindowLuckyBox>() != nullptr;
    return run.Since(frame) > 2;
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_TRUE(run.Done()) << report.error;
  EXPECT_EQ(gemsAtRetry, 5);
  EXPECT_TRUE(gemArt);
  EXPECT_EQ(gemPrice, "15");
  EXPECT_EQ(Letters(question), Letters(TMBLocalization::Get("@AskGoToExchangeBoothGemVersion"))) << question;
  EXPECT_TRUE(revealUnderQuestion) << "the reveal stays up under the question";
  EXPECT_EQ(sentAfterQuestion, sentBeforeRetry) << "nothing sent for the retry";
  EXPECT_EQ(Purchases(*peers_), (std::vector<std::pair<int32_t, int32_t>>{{3, 15}}));
  EXPECT_TRUE(revealAfterCancel);
}

INSTANTIATE_TEST_SUITE_P(HandledOrNot, ALuckyBoxRetryCutByTheConnection, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Handled" : "NotHandled");
                         });

}  // namespace lucky_box_run
}  // namespace tmb::app::testing
