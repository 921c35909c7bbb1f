// Friend help in the running client against the loopback game server. At 보리맘's, reached from the
// friend list: help icons over what the player has not helped there yet; two tapped at once both reach
// the server, and the rewards land as it says; the last one allowed takes the icons away and, a frame
// later, asks who else helped there, whose portraits then show and open their profile. At home: the
// helping friends' portraits over 치즈 and the dairy farm; collecting one pays what the server says and
// brings the second help on 치즈 a frame later; a help told twice is held once; a help period that
// never moves is asked for again 1, 2, 4, 8 and 8 seconds apart, then no more. A farm helped there
// pays more for the stored cat 보보's help skills: their part flies apart, from the farm to the help
// counter, and the money effect shows the help's own pay; the totals are the server's.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/social_containers.h"
#include "data/state/user_info.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"
#include "features/friend_help/social_activity_controller.h"
#include "features/profile/profile_windows.h"
#include "features/rewards/reward_controller.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_friend_list.h"
#include "tests/app/support/served_data.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/reward_effect.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/base/cat_view.h"
#include "world/base/profile_tooltip.h"
#include "world/house/cats.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
// Named, not anonymous: a unity batch holds the other running tests' helpers too.
namespace friend_help_test {

using Names = std::vector<std::string>;

TMBControllerSocialActivity* Helps() {
  return engine::Runtime::Current()->FindObjectOfType<TMBControllerSocialActivity>();
}

bool HouseSettled() {
  TMBControllerLoading* l = TMBControllerLoading::instance();
  return l && !l->houseCover() && !TMBKilnUI::BlocksZuroveInput() && house::CurrentTree();
}

// The names of the icons and portraits shown: a help icon by its item id, a portrait as "@" and the
// helper's Kakao id.
Names Shown() {
  Names out;
  TMBControllerSocialActivity* c = Helps();
  if (!c) return out;
  for (size_t i = 0; i < c->icons().GetCount(); ++i) {
    engine::SceneObject* o = c->icons().Get(i);
    if (!o || !o->active_in_hierarchy()) continue;
    if (auto* loader = o->GetComponent<TMBProfileTooltipLoader>()) {
      out.push_back("@" + loader->kakaoid);
    } else if (o->name() == "Icon" && o->transform().child_count() > 0) {
      out.push_back(o->transform().GetChild(0)->object().name());
    } else {
      out.push_back(o->name());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The touchable part of the shown icon named as Shown() names it.
engine::SceneObject* IconNamed(const std::string& name) {
  TMBControllerSocialActivity* c = Helps();
  for (size_t i = 0; c && i < c->icons().GetCount(); ++i) {
    engine::SceneObject* o = c->icons().Get(i);
    if (!o || !o->active_in_hierarchy()) continue;
    auto* loader = o->GetComponent<TMBProfileTooltipLoader>();
    if (loader && "@" + loader->kakaoid == name) return o;
    if (o->name() == name) return o;
    if (o->name() == "Icon" && o->transform().child_count() > 0 &&
        o->transform().GetChild(0)->object().name() == name)
      return &o->transform().GetChild(0)->object();
  }
  return nullptr;
}

std::string HelpLabel() {
  auto* panel = engine::Runtime::Current()->FindObjectOfType<TMBUINewGlobalPanel>();
  return panel && panel->helpLabel ? panel->helpLabel->Text() : "";
}

TMBGlobalUserInfo::MyInfoProperty& Me() {
  return TMBGlobalBinder::instance()->UserInfo()->MyInfo;
}

TMBGlobalSocialActivityContainer& Social() {
  return *TMBGameContextBinder::instance()->socialActivityContainer();
}

// What the shown icon named as Shown() names it stands over.
engine::SceneObject* TargetOfIcon(const std::string& name) {
  TMBControllerSocialActivity* c = Helps();
  engine::SceneObject* icon = IconNamed(name);
  for (size_t i = 0; c && icon && i < c->icons().GetCount(); ++i) {
    engine::SceneObject* o = c->icons().Get(i);
    if (o == icon || (o && icon->IsChildOf(*o))) return c->icons().TargetOf(i);
  }
  return nullptr;
}

// A touch-down where the player sees the icon named `name`: on the icon or on what it stands over,
// whichever the finger meets first there.
bool TouchDownOnIcon(int finger, const std::string& name) {
  engine::SceneObject* icon = IconNamed(name);
  if (!icon || !LookAt(*icon)) return false;
  engine::SceneObject* target = TargetOfIcon(name);
  for (engine::Collider* c : icon->GetComponentsInChildren<engine::Collider>(false))
    if (TouchDownOn(finger, {icon, target}, c->bounds().center,
                    {{0, 0, 0}, {0, 0.1f, 0}, {0, -0.1f, 0}, {-0.1f, 0, 0}, {0.1f, 0, 0}}))
      return true;
  return false;
}

// A step that taps the icon named `name` as the player does (the house scrolled to it, a touch-down
// on it and up the next frame, again when it did not take) until the icon has gone.
std::function<bool(int)> TapAway(RunningDriver& run, std::string name, int* downAt) {
  return [&run, name, downAt](int frame) {
    const int now = run.Since(frame);
    if (now == 1) *downAt = -1;
    if (*downAt >= 0 && now == *downAt + 1) TouchUp(1);
    if (!IconNamed(name)) return *downAt >= 0 && now > *downAt;
    if (*downAt >= 0 && now < *downAt + 60) return false;
    *downAt = TouchDownOnIcon(1, name) ? now : -1;
    return false;
  };
}

// A label's text as a reader sees it: its colour tags taken away, what it shows as written kept.
std::string Plain(std::string text) {
  for (size_t at; (at = text.find("<color=")) != std::string::npos;)
    text.erase(at, text.find('>', at) - at + 1);
  for (const std::string tag : {"</color>", "<noparse>", "</noparse>"})
    for (size_t at; (at = text.find(tag)) != std::string::npos;) text.erase(at, tag.size());
  return text;
}

// The name tags shown, as a reader sees them (markup taken away), in cat order; "" for a cat without
// one or with its tag hidden.
Names Tags() {
  Names out;
  for (TMBCatAI* cat : engine::Runtime::Current()->FindObjectsOfType<TMBCatAI>()) {
    TMBCatView* view = TMBCatAI::IsLive(cat) ? cat->catView.get() : nullptr;
    engine::SceneObject* tag = view ? view->uiNameTag.get() : nullptr;
    auto* label =
        tag && tag->active_in_hierarchy() ? tag->GetComponentInChildren<engine::ui::Text>(true) : nullptr;
    out.push_back(label ? Plain(label->text()) : "");
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The cats the game has sent up or down the stairs and not yet landed, as its own events tell.
struct Climbs : TMBSubscriber {
  bool listening = false;
  std::vector<TMBCatAI*> climbing;
  void Start(TMBCatAI* cat) { climbing.push_back(cat); }
  void End(TMBCatAI* cat) { std::erase(climbing, cat); }
};

TEST_F(RunningClient, FriendsAreHelpedInTheirHouseAndTheLastHelpShowsWhoElseHelped) {
  RunningDriver run(60 * kFramesASecond);
  Names first, afterTwo, portraits;
  std::string labelFirst, labelAfterTwo;
  size_t friendListsAtLast = 0;
  int lastTapFrame = -1, friendListFrame = -1;
  std::string profileShown;
  Names tagsAtHome, tags, tagsMoving, tagsLanded;

  run.Add("the own house stands", [&](int) {
    tagsAtHome = Tags();
    return HouseSettled() && house::IsMyScene();
  });
  AddOpenFriendList(run);
  run.Add("visit 보리맘 from her row", [&](int) { return PressRow(FriendList(), "보리맘", "VisitFriend"); });
  run.Add("her house shows its help icons", [&](int frame) {
    if (!HouseSettled() || house::IsMyScene() || run.Since(frame) < 3) return false;
    first = Shown();
    labelFirst = HelpLabel();
    tags = Tags();
    return first.size() == 3;
  });
  // The test only listens: her cats roam as they please, and one of them takes the stairs on its own.
  Climbs climbs;
  run.Add("one of her cats climbs to another floor by itself", [&](int) {
    TMBGlobalEventRouter* r = TMBGlobalBinder::instance()->router();
    if (!climbs.listening) {
      climbs.listening = true;
      r->evt_CatFloorChangeStart.Register({&climbs, &Climbs::Start});
      r->evt_CatFloorChangeEnd.Register({&climbs, &Climbs::End});
    }
    if (climbs.climbing.empty()) return false;
    tagsMoving = Tags();
    return true;
  });
  run.Add("and comes down on the other", [&](int) {
    if (!climbs.climbing.empty()) return false;
    tagsLanded = Tags();
    TMBGlobalEventRouter* r = TMBGlobalBinder::instance()->router();
    r->evt_CatFloorChangeStart.UnRegister({&climbs, &Climbs::Start});
    r->evt_CatFloorChangeEnd.UnRegister({&climbs, &Climbs::End});
    return true;
  });
  int downAt = -1;
  run.Add("the orchard's icon tapped", TapAway(run, "4000001", &downAt));
  run.Add("right after, the cat's", TapAway(run, "3", &downAt));
  run.Add("both helps reach the server and their rewards land", [&](int) {
    if (peers_->GameRequests(msgid::M_ReqHelpFriend).size() < 2) return false;
    const auto server = nlohmann::json::parse(peers_->GameHelps());
    if (Me().Money() != server.value("money", -1) || Me().Bell() != server.value("bell", -1)) return false;
    afterTwo = Shown();
    labelAfterTwo = HelpLabel();
    return true;
  });
  run.Add("the last help allowed", [&](int frame) {
    if (!TapAway(run, "4000002", &downAt)(frame)) return false;
    friendListsAtLast = peers_->GameRequests(msgid::M_ReqGetFriendHelplist).size();
    lastTapFrame = frame;
    return true;
  });
  run.Add("who else helped shows", [&](int frame) {
    if (friendListFrame < 0 && Helps()->icons().GetCount() == 0 && frame > lastTapFrame)
      friendListFrame = frame;
    portraits = Shown();
    return portraits.size() == 2 && portraits.front()[0] == '@';
  });
  run.Add("a portrait opens its player's profile", [&](int frame) {
    engine::SceneObject* tip = IconNamed("@friend-chorong");
    if (run.Since(frame) == 1) downAt = -1;
    auto* card = engine::Runtime::Current()->FindObjectOfType<TMBUIWindowUserProfileView>();
    if (card && card->object().active_in_hierarchy()) {
      TouchUp(1);
      return true;
    }
    const int now = run.Since(frame);
    if (downAt >= 0 && now == downAt + 1) TouchUp(1);
    if (tip && (downAt < 0 || now >= downAt + 60)) downAt = TouchDownOnIcon(1, "@friend-chorong") ? now : -1;
    return false;
  });
  run.Add("the profile card shows", [&](int) {
    auto* card = engine::Runtime::Current()->FindObjectOfType<TMBUIWindowUserProfileView>();
    if (!card || !card->object().active_in_hierarchy()) return false;
    profileShown = card->userId();
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  // 두리 (6) was helped already; the other cat and both farms wait, and seven of ten helps are used.
  EXPECT_EQ(first, (Names{"3", "4000001", "4000002"}));
  EXPECT_EQ(labelFirst, "3");
  // The markup in a cat's name shows as its owner typed it.
  EXPECT_EQ(tags, (Names{"3 두리", "4 [FF0000]x[-]"}));
  EXPECT_EQ(std::count(tagsMoving.begin(), tagsMoving.end(), ""), 1) << "the climbing cat's tag is hidden";
  EXPECT_EQ(tagsLanded, tags) << "its tag is back once it has landed";
  EXPECT_EQ(std::count(tagsAtHome.begin(), tagsAtHome.end(), ""), static_cast<long>(tagsAtHome.size()))
      << "the own cats carry no tags";
  EXPECT_EQ(afterTwo, (Names{"4000002"}));
  EXPECT_EQ(labelAfterTwo, "1");
  const auto server = nlohmann::json::parse(peers_->GameHelps());
  EXPECT_EQ(server["given"]["friend-borimom"], nlohmann::json({6, 1, 2, 7, 8, 9, 10, 4000001, 3, 4000002}));
  EXPECT_EQ(friendListsAtLast, 0u) << "the others' helps are asked for a frame after the last help";
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqGetFriendHelplist).size(), 1u);
  // 초롱 helped 두리 and 두부 the orchard; the player's own helps show no portrait.
  EXPECT_EQ(portraits, (Names{"@friend-chorong", "@friend-dubu"}));
  EXPECT_EQ(profileShown, "friend-chorong");
}

TEST_F(RunningClient, HelpsAtHomeAreCollectedOneAfterAnotherAndAPeriodThatNeverMovesIsAskedForFiveTimes) {
  RunningDriver run(60 * kFramesASecond);
  TestClock clock;
  Names atHome, afterCollect;
  size_t heldAfterPushes = 0;
  std::vector<size_t> asked;  // the help-list requests the server has after each step of the clock
  int collectFrame = -1, secondFrame = -1;
  // The lists answered, as the client counts them: read once a frame without asking the server.
  struct Lists : TMBSubscriber {
    size_t n = 0;
    void On(const M_RpyGetHelplist*) { ++n; }
  } lists;
  bool listening = false;
  auto count = [&] { return lists.n; };

  peers_->SetGameHelpedHome();
  run.Add("the own house stands", [&](int) {
    // Held weakly by the router, which outlives the run.
    if (!listening)
      TMBGlobalBinder::instance()->router()->evt_GetHelpListReceived.Register({&lists, &Lists::On});
    listening = true;
    lists.n = 1;  // the loading step's
    return HouseSettled() && house::IsMyScene();
  });
  run.Add("the helpers' portraits", [&](int frame) {
    atHome = Shown();
    return run.Since(frame) > 2 && atHome.size() == 2;
  });
  int downAt = -1;
  run.Add("collect 두부's help on 치즈", [&](int frame) {
    if (!TapAway(run, "@friend-dubu", &downAt)(frame)) return false;
    collectFrame = frame;
    return true;
  });
  run.Add("the reward lands as the server says", [&](int frame) {
    const auto server = nlohmann::json::parse(peers_->GameHelps());
    if (secondFrame < 0 && IconNamed("@friend-chorong") && Shown().size() == 2) secondFrame = frame;
    if (peers_->GameRequests(msgid::M_ReqRewardHelp).empty()) return false;
    if (Me().Money() != server.value("money", -1) || Me().Exp() != server.value("exp", -1)) return false;
    afterCollect = Shown();
    return afterCollect.size() == 2;
  });
  run.Add("a help told twice", [&](int) {
    return peers_->PushHelp("friend-haru", 4000003, 1901) && peers_->PushHelp("friend-haru", 4000003, 1901);
  });
  run.Add("is held once", [&](int frame) {
    heldAfterPushes = Social().HelpFromList().size();
    return run.Since(frame) > 5 && Social().FindHelpFromGuid(1901) != nullptr;
  });
  // The period ends: the list comes again with the same, past, end.
  run.Add("the period ends", [&](int) {
    clock.Advance(*peers_, 3601);
    return true;
  });
  run.Add("the list is asked for", [&](int) {
    if (count() < 2 || Helps()->helpExpiryRequestPending()) return false;
    asked.push_back(count());
    return true;
  });
  for (double wait : {1.0, 2.0, 4.0, 8.0, 8.0}) {
    run.Add("not before its time", [&, wait](int frame) {
      if (run.Since(frame) == 1) clock.Advance(*peers_, wait - 0.9);
      if (run.Since(frame) < 2) return false;
      asked.push_back(count());
      return true;
    });
    run.Add("then once", [&](int frame) {
      if (run.Since(frame) == 1) clock.Advance(*peers_, 1.8);
      if (count() == asked.back() || Helps()->helpExpiryRequestPending()) return false;
      asked.push_back(count());
      return true;
    });
  }
  run.Add("and no more", [&](int frame) {
    if (run.Since(frame) == 1) clock.Advance(*peers_, 10);
    if (run.Since(frame) < 10) return false;
    asked.push_back(count());
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(atHome, (Names{"@friend-chorong", "@friend-dubu"}));
  EXPECT_EQ(afterCollect, (Names{"@friend-chorong", "@friend-chorong"}))
      << "the second help on 치즈 shows once the first is collected";
  EXPECT_GT(secondFrame, collectFrame);
  EXPECT_EQ(heldAfterPushes, 3u) << "two helps left and the one told twice";
  const auto bodies = peers_->GameRequests(msgid::M_ReqRewardHelp);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0], (std::vector<uint8_t>{0x08, 0x89, 0x0E})) << "hguid 1801";
  // 2 after the period's end; each retry only once its wait is over; none after the fifth.
  EXPECT_EQ(asked, (std::vector<size_t>{2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}));
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqGetHelplist).size(), 7u);
}

// The numbers the flying reward effects on screen draw, each effect once, in the order they showed.
struct EffectsSeen {
  std::vector<const TMBUIRewardEffect*> seen;
  std::vector<std::string> scores;
  void Look() {
    for (TMBUIRewardEffect* e : engine::Runtime::Current()->FindObjectsOfType<TMBUIRewardEffect>()) {
      engine::ui::Text* label = e->ScoreLabel();
      if (!label || label->text().empty() || std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
      seen.push_back(e);
      std::string digits;
      for (char c : Plain(label->text()))
        if (c >= '0' && c <= '9') digits += c;
      scores.push_back(digits);
    }
  }
};

// The sample world but for 보보's help skill, worth 2.25 money a level: at level 10 its 22.5 counts a
// whole 22, and its half of the raised 52.5 a whole 26; the help's own 30 stays whole.
class RunningFriendHelpFractionalSkill : public RunningClient {
 protected:
  std::filesystem::path ServedData() override {
    std::string cats = SampleDataText("Cat.xml");
    const std::string skill = R"(passive_type="PASSIVE_HELP_MONEY" passive_value="2" )";
    const size_t row = cats.find(R"(<Element ID="6851" )");
    const size_t at = row == std::string::npos ? row : cats.find(skill, row);
    if (at == std::string::npos || at > cats.find('\n', row)) {
      ADD_FAILURE() << "보보's row in Cat.xml is not as this test knows it";
      return ServeSampleDataWith(dir_ / "served", {});
    }
    cats.replace(at, skill.size(), R"(passive_type="PASSIVE_HELP_MONEY" passive_value="2.25" )");
    return ServeSampleDataWith(dir_ / "served", {{"Cat.xml", cats}});
  }
};

TEST_F(RunningFriendHelpFractionalSkill, AFarmHelpedInAFriendsHouseShowsTheCatsHelpSkillsApart) {
  RunningDriver run(60 * kFramesASecond);
  EffectsSeen effects;
  int32_t moneyBefore = 0, serverMoney = -1, moneyAfter = -2;
  std::vector<TMBControllerReward::Bonus> bonuses;
  run.Add("the own house stands", [&](int) {
    moneyBefore = Me().Money();
    return HouseSettled() && house::IsMyScene();
  });
  AddOpenFriendList(run);
  run.Add("visit 보리맘 from her row", [&](int) { return PressRow(FriendList(), "보리맘", "VisitFriend"); });
  run.Add("her house shows its help icons", [&](int frame) {
    return HouseSettled() && !house::IsMyScene() && run.Since(frame) >= 3 && IconNamed("4000001");
  });
  int downAt = -1;
  run.Add("the orchard's icon tapped", TapAway(run, "4000001", &downAt));
  run.Add("the help's rewards and the bonus land", [&](int) {
    effects.Look();
    TMBControllerReward* reward = TMBControllerReward::instance();
    if (!reward || reward->LastBonuses().size() < 2) return false;
    const auto server = nlohmann::json::parse(peers_->GameHelps());
    if (Me().Money() != server.value("money", -1)) return false;
    bonuses = reward->LastBonuses();
    serverMoney = server.value("money", -1);
    moneyAfter = Me().Money();
    return true;
  });
  run.Add("every effect has flown", [&](int) {
    effects.Look();
    return engine::Runtime::Current()->FindObjectsOfType<TMBUIRewardEffect>().empty();
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  // The table's 30 for a farm, 보보's 2.25 a level at level 10, then half of the 52.5, each whole.
  EXPECT_EQ(serverMoney, moneyBefore + 30 + 22 + 26) << "the server's total, bonus and all";
  EXPECT_EQ(moneyAfter, serverMoney);
  ASSERT_EQ(bonuses.size(), 2u);
  EXPECT_EQ(bonuses[0].amount, 22);
  EXPECT_EQ(bonuses[1].amount, 26);
  for (const auto& b : bonuses) EXPECT_EQ(b.kind, TMBPassiveSkillBonusRewardType::Money);
  // Drawn: the help's own 30 money and its bell, and the two bonuses apart; never the whole 78.
  std::vector<std::string> scores = effects.scores;
  std::sort(scores.begin(), scores.end());
  EXPECT_EQ(scores, (Names{"1", "22", "26", "30"}));
}

}  // namespace friend_help_test
}  // namespace tmb::app::testing
