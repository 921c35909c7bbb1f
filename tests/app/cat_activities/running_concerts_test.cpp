// The concerts in the running client against the loopback game server, as the player gives them: with
// three or more cats at the top level the group concert's icon is on the strip; its offer asks the
// server for the concert of the ready cats (or of the one ready cat); the show plays away from the
// house with the house camera still; the reward window shows every reward of the reply, each amount
// for every cat that took part, and the player's totals are the server's.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/camera.h"
#include "engine/media/audio.h"
#include "engine/runtime.h"
#include "engine/ui/text.h"
#include "features/cat_activities/concert_shows.h"
#include "features/cat_activities/concert_windows.h"
#include "protocol/cat.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_windows.h"
#include "tests/app/support/served_data.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/house/camera_controller.h"

namespace tmb::app::testing {
namespace running_concerts {

constexpr int64_t kNabi = 901, kCheese = 902, kMomo = 903, kLulu = 904;
constexpr const char* kIcon = "GroupConcert";

template <class M>
std::vector<MsgPtr<M>> Parsed(const std::vector<std::vector<uint8_t>>& bodies) {
  std::vector<MsgPtr<M>> out;
  for (const auto& b : bodies) out.push_back(M::ParseFrom(std::span<const uint8_t>(b)));
  return out;
}

template <class T>
T* Find() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<T>() : nullptr;
}

// What the player and the server see of one concert through its offer.
struct ConcertSeen : TMBSubscriber {
  std::vector<int32_t> rewardIds;
  std::vector<int64_t> cats;
  void Single(const M_RpyConcertCat* r) {
    if (!r) return;
    rewardIds.assign(r->ConcertRewardIdList().begin(), r->ConcertRewardIdList().end());
    cats = {r->Cguid()};
  }
  void Group(const M_RpyConcertCatAll* r) {
    if (!r) return;
    rewardIds.assign(r->ConcertRewardIdList().begin(), r->ConcertRewardIdList().end());
    cats.assign(r->CatsCguidList().begin(), r->CatsCguidList().end());
  }
};

struct Outcome {
  bool iconShown = false, cameraStillDuringShow = false, iconGone = false;
  // The cats that could give a concert once the window had closed.
  std::set<int64_t> readyAfter;
  int64_t speaker = 0;
  std::vector<int64_t> participantCards;
  std::vector<std::pair<int32_t, int32_t>> shown;
  int32_t clientMoney = -1, clientCash = -1, clientExp = -1;
  // The player's money on the server as the icon was pressed.
  int32_t serverMoneyBefore = -1;
  nlohmann::json server;
  std::vector<int32_t> rewardIds;
  std::vector<int64_t> cats;
  // The sounds played up to the reward window.
  std::set<std::string> heard;
  // The speaking cat's concert line.
  std::string quote;
};

class RunningConcerts : public RunningClient {
 protected:
  // Taps the strip's icon, confirms the offer, watches the show and reads the reward window of type W.
  template <class W>
  Outcome Play(bool expectIconToLeave) {
    RunningDriver run;
    Outcome out;
    ConcertSeen seen;
    TMBGlobalEventRouter* router = nullptr;
    run.Add("the group concert's icon is on the strip", [&](int) {
      if (!StripShown() || !StripIcon(kIcon)) return false;
      router = TMBGlobalBinder::instance()->router();
      router->evt_NetworkRpyConcertCat.Register({&seen, &ConcertSeen::Single});
      router->evt_NetworkRpyConcertCatAll.Register({&seen, &ConcertSeen::Group});
      out.iconShown = true;
      return true;
    });
    run.Add("a press on it", [&](int) {
      out.serverMoneyBefore = nlohmann::json::parse(peers_->GameCat(kNabi))["player"]["money"].get<int32_t>();
      return PressStripIcon(kIcon);
    });
    run.Add("the offer, confirmed", [&](int frame) {
      auto* w = ActiveModal<TMBUIWindowConcertGroupAlert>();
      if (!w || run.Since(frame) < 2 || !w->ConfirmControl() || !w->ConfirmControl()->interactable())
        return false;
      w->ConfirmControl()->Press();
      return true;
    });
    run.Add("the show plays with the house camera still", [&](int) {
      auto* single = Find<TMBControllerConcert>();
      auto* group = Find<TMBControllerConcertGroup>();
      if (!(single && single->Stage()) && !(group && group->Stage())) return false;
      engine::Camera* main = engine::Camera::Main();
      auto* camera = main ? main->GetComponent<TMBControllerCamera>() : nullptr;
      out.cameraStillDuringShow = camera && !camera->IsProcessInput();
      return true;
    });
    run.Add("the reward window with every card", [&](int) {
      auto* w = ActiveModal<W>();
      if (!w || !w->RevealDone()) return false;
      out.speaker = w->SpeakingCat();
      out.participantCards = w->ParticipantCards();
      out.shown = w->ShownRewards();
      const TMBGlobalUserInfo* u = TMBGlobalBinder::instance()->UserInfo();
      out.clientMoney = u->MyInfo.Money();
      out.clientCash = u->MyInfo.Cash();
      out.clientExp = u->MyInfo.Exp();
      out.server = nlohmann::json::parse(peers_->GameCat(kNabi));
      for (const engine::PlayedSound& p : engine::AudioOutput::Played()) out.heard.insert(p.clip);
      out.quote = w->quote ? w->quote->text() : "";
      return w->ConfirmControl() && (w->ConfirmControl()->Press(), true);
    });
    run.Add("the icon as the ready cats now call for", [&](int) {
      if (ActiveModal<W>()) return false;
      out.iconGone = StripIcon(kIcon) == nullptr;
      if (out.iconGone != expectIconToLeave) return false;
      TMBGameContextBinder* c = TMBGameContextBinder::instance();
      for (const auto& r : c->catContainer()->CatProperties())
        if (r->IsConcertAvailable()) out.readyAfter.insert(r->cuid);
      return true;
    });
    RoadOptions o = Options();
    o.playerReadsPopups = true;
    o.afterHouse = [&](int frame) {
      const bool more = run.Frame(frame) && !run.Done();
      if (!more && router) {
        router->evt_NetworkRpyConcertCat.UnRegister({&seen, &ConcertSeen::Single});
        router->evt_NetworkRpyConcertCatAll.UnRegister({&seen, &ConcertSeen::Group});
        router = nullptr;
      }
      return more;
    };
    const RoadReport report = RunRoad(o, peers_.get());
    EXPECT_TRUE(HouseBuilt(report));
    EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
    out.rewardIds = seen.rewardIds;
    out.cats = seen.cats;
    return out;
  }

  // What a reward id shows for `cats` cats: the sample world's cats own no concert money skill.
  static int32_t Amount(int32_t rewardId, int32_t cats) {
    const TMBConcertRewardTable* row =
        TMBMetaDataBinder::instance().concertRewardMetaData().GetRewardTable(rewardId);
    return row ? row->cnt * cats : -1;
  }
};

TEST_F(RunningConcerts, TheReadyCatsGiveAGroupConcertAndItsWindowShowsEveryAmountForEachCat) {
  // Four cats at the top level, two of them ready: 치즈 and 루루 gave a concert an hour ago.
  ASSERT_TRUE(peers_->RaiseGameCat(kNabi, 10, 0));
  ASSERT_TRUE(peers_->RaiseGameCat(kMomo, 10, 0));
  ASSERT_TRUE(peers_->RaiseGameCat(kCheese, 10, 5 * 3600));
  ASSERT_TRUE(peers_->RaiseGameCat(kLulu, 10, 5 * 3600));
  const Outcome seen = Play<TMBUIWindowCatGroupConcertReward>(true);

  const auto groups = Parsed<M_ReqConcertCatAll>(peers_->GameRequests(msgid::M_ReqConcertCatAll));
  ASSERT_EQ(groups.size(), 1u);
  const std::vector<int64_t> asked(groups[0]->CatsCguidList().begin(), groups[0]->CatsCguidList().end());
  EXPECT_EQ(std::set<int64_t>(asked.begin(), asked.end()), (std::set<int64_t>{kNabi, kMomo}));
  EXPECT_TRUE(peers_->GameRequests(msgid::M_ReqConcertCat).empty());
  EXPECT_TRUE(seen.cameraStillDuringShow);
  EXPECT_TRUE(seen.heard.count("Sounds/sfx/SFX_Cat_Concert")) << "the show's sound";
  EXPECT_EQ(seen.quote, seen.speaker == kNabi ? "나비의 concert" : "모모의 concert");
  EXPECT_EQ(std::set<int64_t>(seen.cats.begin(), seen.cats.end()), (std::set<int64_t>{kNabi, kMomo}));
  // One of the two speaks; the other is the one participant card.
  ASSERT_TRUE(seen.speaker == kNabi || seen.speaker == kMomo) << seen.speaker;
  EXPECT_EQ(seen.participantCards, (std::vector<int64_t>{seen.speaker == kNabi ? kMomo : kNabi}));
  ASSERT_FALSE(seen.rewardIds.empty());
  std::vector<std::pair<int32_t, int32_t>> want;
  for (int32_t id : seen.rewardIds) want.emplace_back(id, Amount(id, 2));
  EXPECT_EQ(seen.shown, want);
  // The totals are the server's, written when the reply came.
  EXPECT_EQ(seen.clientMoney, seen.server["player"]["money"].get<int32_t>());
  EXPECT_EQ(seen.clientCash, seen.server["player"]["cash"].get<int32_t>());
  EXPECT_EQ(seen.clientExp, seen.server["player"]["exp"].get<int32_t>());
  // Neither cat is ready any more, so the icon left the strip.
  EXPECT_TRUE(seen.iconGone);
  EXPECT_TRUE(seen.readyAfter.empty());
}

TEST_F(RunningConcerts, WithOneReadyCatTheGroupOfferAsksForThatCatsOwnConcert) {
  ASSERT_TRUE(peers_->RaiseGameCat(kNabi, 10, 0));
  ASSERT_TRUE(peers_->RaiseGameCat(kMomo, 10, 5 * 3600));
  ASSERT_TRUE(peers_->RaiseGameCat(kLulu, 10, 5 * 3600));
  const Outcome seen = Play<TMBUIWindowCatConcertReward>(true);

  const auto singles = Parsed<M_ReqConcertCat>(peers_->GameRequests(msgid::M_ReqConcertCat));
  ASSERT_EQ(singles.size(), 1u);
  EXPECT_EQ(singles[0]->Cguid(), kNabi);
  EXPECT_TRUE(peers_->GameRequests(msgid::M_ReqConcertCatAll).empty());
  EXPECT_EQ(seen.speaker, kNabi);
  EXPECT_TRUE(seen.participantCards.empty());
  EXPECT_TRUE(seen.heard.count("Sounds/sfx/SFX_Cat_Concert")) << "the show's sound";
  EXPECT_EQ(seen.quote, "나비의 concert");
  ASSERT_FALSE(seen.rewardIds.empty());
  std::vector<std::pair<int32_t, int32_t>> want;
  for (int32_t id : seen.rewardIds) want.emplace_back(id, Amount(id, 1));
  EXPECT_EQ(seen.shown, want);
  EXPECT_EQ(seen.clientMoney, seen.server["player"]["money"].get<int32_t>());
  EXPECT_EQ(seen.clientCash, seen.server["player"]["cash"].get<int32_t>());
}

// Two concerts asked in a row: each reply waits for its own show, and each window shows its own rewards.
TEST_F(RunningConcerts, TwoConcertsAskedInARowPlayTwoShowsOneAtATimeEachWithItsOwnRewards) {
  ASSERT_TRUE(peers_->RaiseGameCat(kNabi, 10, 0));
  ASSERT_TRUE(peers_->RaiseGameCat(kMomo, 10, 0));
  RunningDriver run;
  struct Replies : TMBSubscriber {
    std::vector<std::pair<int64_t, std::vector<int32_t>>> got;
    void Single(const M_RpyConcertCat* r) {
      if (r)
        got.emplace_back(r->Cguid(), std::vector<int32_t>(r->ConcertRewardIdList().begin(),
                                                          r->ConcertRewardIdList().end()));
    }
  } replies;
  TMBGlobalEventRouter* router = nullptr;
  std::vector<engine::SceneObject*> stages;
  std::vector<std::pair<int64_t, std::vector<int32_t>>> windows;
  run.Add("the first concert asked", [&](int) {
    TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
    if (!cats->GetCat(kNabi) || !cats->GetCat(kMomo)) return false;
    router = TMBGlobalBinder::instance()->router();
    router->evt_NetworkRpyConcertCat.Register({&replies, &Replies::Single});
    TMBGlobalBinder::instance()->Network()->ReqConcertCat(kNabi);
    return true;
  });
  // The packet filter holds a request back while its reply is pending: the second goes as the first
  // reply comes, while its show is still to play.
  run.Add("the second asked as the first is answered", [&](int) {
    if (replies.got.empty()) return false;
    TMBGlobalBinder::instance()->Network()->ReqConcertCat(kMomo);
    return true;
  });
  auto watch = [&](int) {
    auto* show = Find<TMBControllerConcert>();
    engine::SceneObject* stage = show ? show->Stage() : nullptr;
    if (stage && (stages.empty() || stages.back() != stage)) stages.push_back(stage);
    auto* w = ActiveModal<TMBUIWindowCatConcertReward>();
    if (!w || !w->RevealDone()) return false;
    std::vector<int32_t> ids;
    for (const auto& [id, amount] : w->ShownRewards()) ids.push_back(id);
    windows.emplace_back(w->SpeakingCat(), ids);
    return w->ConfirmControl() && (w->ConfirmControl()->Press(), true);
  };
  run.Add("the first show and its window", watch);
  run.Add("the second show and its window", watch);
  RoadOptions o = Options();
  o.playerReadsPopups = true;
  o.afterHouse = [&](int frame) {
    const bool more = run.Frame(frame) && !run.Done();
    if (!more && router) {
      router->evt_NetworkRpyConcertCat.UnRegister({&replies, &Replies::Single});
      router = nullptr;
    }
    return more;
  };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_EQ(replies.got.size(), 2u);
  EXPECT_EQ(stages.size(), 2u) << "a stage of its own for each show";
  // Each window shows its own reply's cat and rewards, in the order they came.
  EXPECT_EQ(windows, replies.got);
}

// The served tables of the sample world but for 모모's kind, whose skill raises a concert's money by 10 per
// cent a level and 50 more at the top, and a reward table of one money row.
class RunningConcertsWithMoneySkill : public RunningConcerts {
 protected:
  static constexpr int32_t kMoneyRow = 2, kMoneyCount = 500;
  std::filesystem::path ServedData() override {
    std::string cats = SampleDataText("Cat.xml");
    const std::string momo = "<Element ID=\"3\" ";
    const std::string skill =
        R"(passive_type="PASSIVE_FARM_COMPLETE_PROB_PER" passive_value="10" )"
        R"(passive_type_maxlevel="PASSIVE_FARM_COMPLETE_PROB_PER" passive_value_maxlevel="20")";
    const size_t row = cats.find(momo), at = cats.find(skill, row);
    if (row == std::string::npos || at == std::string::npos || at > cats.find('\n', row)) {
      ADD_FAILURE() << "모모's row in Cat.xml is not as this test knows it";
      return ServeSampleDataWith(dir_ / "served", {});
    }
    cats.replace(at, skill.size(),
                 R"(passive_type="PASSIVE_CONCERT_CAT_MONEY_PER" passive_value="10" )"
                 R"(passive_type_maxlevel="PASSIVE_CONCERT_CAT_MONEY_PER" passive_value_maxlevel="50")");
    return ServeSampleDataWith(
        dir_ / "served",
        {{"Cat.xml", cats},
         {"ConcertRewardTable.xml", "<Table>\n  <Element concert_reward_id=\"" + std::to_string(kMoneyRow) +
                                        "\" reward_type=\"money\" cnt=\"" + std::to_string(kMoneyCount) +
                                        "\" prob=\"1\" last_prob=\"1\" />\n</Table>\n"}});
  }
};

// The client shows a concert's money after the player's concert skill, for every cat: the server pays
// that same money.
TEST_F(RunningConcertsWithMoneySkill, TheServerPaysTheConcertMoneyTheSkillRaisesAsTheWindowShowsIt) {
  ASSERT_TRUE(peers_->RaiseGameCat(kNabi, 10, 0));
  ASSERT_TRUE(peers_->RaiseGameCat(kMomo, 10, 0));
  ASSERT_TRUE(peers_->RaiseGameCat(kLulu, 10, 5 * 3600));
  const Outcome seen = Play<TMBUIWindowCatGroupConcertReward>(true);

  ASSERT_EQ(std::set<int64_t>(seen.cats.begin(), seen.cats.end()), (std::set<int64_t>{kNabi, kMomo}));
  ASSERT_FALSE(seen.rewardIds.empty());
  // 모모 at the top level: 10 per cent ten times and 50 more, half again on top of the row's count.
  const int32_t each = kMoneyCount + kMoneyCount * (10 * 10 + 50) / 100;
  std::vector<std::pair<int32_t, int32_t>> want;
  int32_t paid = 0;
  for (int32_t id : seen.rewardIds) {
    EXPECT_EQ(id, kMoneyRow);
    want.emplace_back(id, each * 2);
    paid += each * 2;
  }
  EXPECT_EQ(seen.shown, want);
  const int32_t serverMoney = seen.server["player"]["money"].get<int32_t>();
  EXPECT_EQ(serverMoney - seen.serverMoneyBefore, paid);
  EXPECT_EQ(seen.clientMoney, serverMoney);
}

}  // namespace running_concerts
}  // namespace tmb::app::testing
