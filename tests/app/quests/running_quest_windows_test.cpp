// The quest cards of the running client against the loopback game server, as the player meets them:
// a harvest brings the tree achievement to its target and its toast shows, then goes; the quests the
// harvest finished show their reward windows, each closed by its OK; the house-keeping quest's icon in the
// notification strip opens its card, framed in its title and buttons, whose button completes it on the
// server; the quest it opens comes with an intro, which clicks as it opens and whose pages the player
// turns, each new page nudging the talk box and each speaker standing as its kind stands, and the last
// page leads to that quest's card; a tap on the cat that holds the day's request makes it say the request in
// the big balloon and a tap ends it, bringing the cat's card; closed, the card opens again from the daily
// quest's icon, which the touch on the cat put on the strip: the products the server holds for the day, each
// with what the player owns of it, what feeding pays and the time left.

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/media/animation.h"
#include "engine/media/audio.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cats/cat_keeping.h"
#include "features/quests/achievement_badges.h"
#include "features/quests/daily_quest_view.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_view_windows.h"
#include "features/rewards/popup_event.h"
#include "protocol/quest.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_skill_icons.h"
#include "ui/hud/navigation.h"
#include "ui/hud/notify_icons.h"
#include "ui/hud/passive_skill_indicator.h"
#include "ui/hud/reward_effect.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/window_frame.h"
#include "ui/windows/quest_reward_window.h"
#include "world/base/tables.h"
#include "world/furniture/farm.h"
#include "world/house/cats.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"
#include "world/scene/furniture_controller.h"

namespace tmb::app::testing {
namespace quest_windows_run {

constexpr int64_t kCarrotPatch = 612;
constexpr int32_t kFirstHarvest = 2000101, kHousekeeping = 2000103, kNeighbours = 2000104, kDaily = 4000001;

std::string Text(const engine::ui::Text* t) {
  return t ? t->text() : "";
}

// The cat the day's request is bound to, none once it has let go of it.
TMBCatAI* CatWithTheDaysRequest() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  if (cats)
    for (TMBCatAI* cat : cats->Cats())
      if (cat && cat->property && cat->property->AssignedTQuestUid() != 0) return cat;
  return nullptr;
}

// What the frame a card borrows shows: its heading, the captions of the buttons it shows, how far apart
// the first two stand, and whether the confirm button pulses.
struct FrameLook {
  std::string heading;
  std::vector<std::string> actions;
  float spacing = 0;
  bool confirmPulses = false;
};

FrameLook LookOf(const TMBUIWindowFrame* f) {
  FrameLook look;
  if (!f) return look;
  look.heading = Text(f->Heading());
  for (int i = 0; i < TMBUIWindowFrame::kActionCount; ++i)
    if (engine::ui::Button* b = f->Action(i); b && b->object().active_self())
      if (engine::SceneObject* label = b->object().FindChild("Label"))
        look.actions.push_back(Text(label->GetComponent<engine::ui::Text>()));
  if (f->Action(0) && f->Action(1))
    look.spacing = engine::ui::RectTransform::Of(f->Action(1)->object())->anchored_position().x -
                   engine::ui::RectTransform::Of(f->Action(0)->object())->anchored_position().x;
  look.confirmPulses = f->Highlight(1) && f->Highlight(1)->enabled();
  return look;
}

TEST_F(RunningClient, QuestCardsLeadFromTheirIconsAndIntrosToTheServer) {
  RunningDriver run;
  TestClock clock;
  auto context = [] { return TMBGlobalBinder::instance()->QuestContext(); };
  auto server = [&] { return nlohmann::json::parse(peers_->GameQuests()); };
  auto toast = [] { return engine::Runtime::Current()->FindObjectOfType<TMBUIAchievementNotification>(); };
  auto card = [] { return TMBUIQuestViewDescLoader::instance(); };
  auto intro = [] { return engine::Runtime::Current()->FindObjectOfType<TMBUIQuestViewIntroLoader>(); };
  TMBFurnitureFarm* farm = nullptr;

  std::string toastTitle, toastProgress, cardTitle, stepProgress, itemReward, cashReward, firstPage,
      secondPage;
  std::string speaker, nextCardText, dailyText, dailyExp, dailyMoney, dailyTime;
  bool stepDone = false, confirmable = false, stripHidden = false, stripBack = false,
       dailyConfirmable = false, dailyStripHidden = false;
  std::vector<std::string> stripWithDaily, kindsWithDaily;
  bool dailyBadgeShort = true, shadeDrawn = false, shadeBehind = false;
  std::string skillCatIcon;
  std::vector<std::string> cardSkills, dailySkills;
  bool portraitDrawn = false;
  float portraitScale = 0;
  engine::Vector2 portraitSize;
  // Each requirement row as shown: item, count needed, name, progress, and which mark shows.
  struct ShownRow {
    int32_t item = 0, needed = 0;
    std::string name, progress;
    bool shortcut = false, complete = false;
  };
  std::vector<ShownRow> dailyRows;
  nlohmann::json dailyOnServer;
  FrameLook cardFrame;
  engine::ObjectRef<TMBCatAI> askingCat;
  std::string askingName, catLine;
  bool talkClosed = false, catLetGo = false;
  std::vector<std::string> rewardWindows;
  nlohmann::json housekeepingDone;
  // How a page's speaker stands: its portrait's place, size and scale.
  struct Stand {
    engine::Vector2 at, size;
    engine::Vector3 scale;
  };
  auto standOf = [](const TMBUIQuestViewIntroLoader* i) {
    engine::ui::Image* p = i ? i->Portrait() : nullptr;
    engine::ui::RectTransform* r = p ? engine::ui::RectTransform::Of(p->object()) : nullptr;
    return r ? Stand{r->anchored_position(), r->size_delta(), p->transform().local_scale()} : Stand{};
  };
  Stand firstStand, secondStand;
  size_t soundsBeforeIntro = 0;
  bool introClicked = false, nudgedOnNext = false;

  run.Add("the first harvest's quest runs", [&](int) {
    TMBQuestContext* c = context();
    if (!c || !c->IsNowDoing(kFirstHarvest) || !PopupsDone()) return false;
    farm =
        dynamic_cast<TMBFurnitureFarm*>(house::Furnitures()->GetFurniture(kCarrotPatch, FURNITURE_TYPE_FARM));
    if (!farm) return false;
    LookAt(farm->object(), 1);
    return true;
  });
  AddFarmHarvest(run, clock, *peers_, farm, 130);
  run.Add("the sixth carrot brings the tree achievement's toast", [&](int) {
    TMBUIAchievementNotification* t = toast();
    if (!t || !t->Showing() || t->QuestGid() != 5000040) return false;
    toastTitle = t->title ? t->title->Text() : "";
    toastProgress = t->progressLabel ? t->progressLabel->Text() : "";
    // Five of six is already within a fifth of the goal, so an update before the harvest's may show
    // the toast first; the sixth carrot fills it.
    return t->CurrentProgress() >= t->ProgressMax();
  });
  run.Add("the toast goes after its two seconds", [&](int) { return !toast()->Showing(); });
  run.Add("the harvest's reward windows show what it paid; the player closes each by its OK", [&](int) {
    TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
    engine::SceneObject* w = modal ? modal->ActiveWindow() : nullptr;
    if (auto* reward = w ? w->GetComponent<TMBUIWindowQuestReward>() : nullptr) {
      if (reward->Closing() || !reward->ConfirmControl() || !reward->ConfirmControl()->interactable())
        return false;
      std::string seen = Text(reward->description.get()) + " |";
      for (engine::SceneObject* slot : reward->elements->object().children())
        if (slot->active_self())
          seen += " " + Text(slot->FindChild("Amount")->GetComponent<engine::ui::Text>()) + " " +
                  Text(slot->FindChild("Title")->GetComponent<engine::ui::Text>());
      rewardWindows.push_back(seen);
      reward->ConfirmControl()->Press();
      return false;
    }
    return context()->IsNowDoing(kHousekeeping) && PopupsDone();
  });
  run.Add("the housekeeping quest's icon opens its card", [&](int frame) {
    TMBQuestContext* c = context();
    if (!c->IsNowDoing(kHousekeeping) || !c->IsAllComponentsCompleted(c->FindQGuid(kHousekeeping)) ||
        !PopupsDone() || TMBKilnUI::BlocksZuroveInput())
      return false;
    return run.Since(frame) > 2 && PressStripIcon(std::to_string(kHousekeeping));
  });
  run.Add("the card shows the quest with its step done", [&](int) {
    TMBUIQuestViewDescLoader* d = card();
    if (!d || !d->Opened() || d->QuestId() != kHousekeeping || !d->ConfirmControl()) return false;
    stripHidden = !StripShown();
    cardTitle = d->title;
    TMBUIQuestViewDescElementLoader* step = d->Element(0);
    stepDone = step && step->object().active_self() && step->CompleteMark()->active_self();
    stepProgress = Text(step ? step->ProgressLabel() : nullptr);
    itemReward = Text(d->RewardLabel(0));
    cashReward = Text(d->RewardLabel(1));
    confirmable = d->ConfirmControl()->interactable();
    cardFrame = LookOf(d->PooledFrame());
    soundsBeforeIntro = engine::AudioOutput::Played().size();
    d->ConfirmControl()->Press();
    return true;
  });
  run.Add("a cat brings the quests' skills", [&](int) {
    TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
    const auto& cats = ctx->catContainer()->CatProperties();
    if (cats.empty() || !cats.front()->CatData()) return false;
    skillCatIcon = cats.front()->CatData()->icon;
    // Of no value, so that the rewards stand as the server pays them.
    for (PassiveType type : {PASSIVE_QUEST_ALL_PER, PASSIVE_DAILY_QUEST_BELL})
      ctx->catSkillContainer()->AddPassiveSkill(type, {type, cats.front()->cuid, 1, 0});
    return true;
  });
  run.Add("the server completes it and the next quest's intro shows", [&](int) {
    housekeepingDone = server();
    const nlohmann::json* q = ServerQuest(housekeepingDone, kHousekeeping);
    if (!q || q->at("complete") != "Y") return false;
    TMBUIQuestViewIntroLoader* i = intro();
    if (!i) {
      // The completion's reward window comes first.
      TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
      if (engine::SceneObject* w = modal ? modal->ActiveWindow() : nullptr)
        if (auto* m = w->GetComponent<TMBKilnUIMessageWindow>(); m && m->ConfirmControl() && !m->Closing())
          m->ConfirmControl()->Press();
      return false;
    }
    if (i->QuestId() != kNeighbours || !i->Next()) return false;
    const auto& played = engine::AudioOutput::Played();
    introClicked =
        std::any_of(played.begin() + static_cast<std::ptrdiff_t>(soundsBeforeIntro), played.end(),
                    [](const engine::PlayedSound& p) { return p.clip == "Sounds/sfx/SFX_BtnClick_P3"; });
    firstPage = Text(i->Page());
    speaker = Text(i->Speaker());
    firstStand = standOf(i);
    i->Next()->Press();
    // The talk box's nudge as the new page shows.
    engine::Animation* box = i->Page()->object().GetComponentInParent<engine::Animation>(true);
    nudgedOnNext = box && box->IsPlaying(i->notifyClipName);
    return true;
  });
  run.Add("the next page, then the quest's card", [&](int) {
    TMBUIQuestViewIntroLoader* i = intro();
    if (i && i->CurrentPage() == 1 && secondPage.empty()) {
      secondPage = Text(i->Page());
      secondStand = standOf(i);
      i->Next()->Press();
      return false;
    }
    TMBUIQuestViewDescLoader* d = card();
    if (!d || !d->Opened() || d->QuestId() != kNeighbours || !d->CancelControl()) return false;
    nextCardText = Text(d->Description());
    // Its giver's portrait at its original size times 0.6, and the cats' quest skills on its badge.
    engine::ui::Image* portrait = d->Portrait();
    portraitDrawn = DrawsRegion(portrait, "UI/Atlas/QuestNPC/TMB_NPC_Popoki01", "Tuto_Character01");
    if (portrait) {
      portraitScale = portrait->transform().local_scale().x;
      portraitSize = engine::ui::RectTransform::Of(portrait->object())->size_delta();
    }
    if (TMBUICatPassiveSkillIndicator* badge = d->SkillBadge()) cardSkills = ShownSkillIcons(*badge);
    d->CancelControl()->Press();
    return true;
  });
  run.Add("the card closes and the strip comes back", [&](int) {
    if (card()->Opened() || !PopupsDone()) return false;
    stripBack = StripShown();
    return stripBack;
  });
  int tapDownAt = -1;
  run.Add("a tap on the cat that asks makes it say its request", [&](int frame) {
    if (!askingCat) {
      TMBCatAI* cat = CatWithTheDaysRequest();
      if (!cat) return false;
      askingCat = cat;
      askingName = cat->property->Name();
    }
    TMBCatAI* cat = askingCat.get();
    if (!cat) return false;
    catLine = TalkShown();
    if (!catLine.empty()) return true;
    TapFollowing(4, cat->object(), run.Since(frame), tapDownAt);
    return false;
  });
  run.Add("a tap anywhere ends the talk and the cat lets go of the request", [&](int frame) {
    if (TalkShown().empty()) {
      talkClosed = true;
      TMBCatAI* cat = askingCat.get();
      catLetGo = cat && cat->property && cat->property->AssignedTQuestUid() == 0;
      TouchUp(4);
      return true;
    }
    if (run.Since(frame) % 10 == 0) TouchDown(4, {320, 200});
    if (run.Since(frame) % 10 == 2) TouchUp(4);
    return false;
  });

  run.Add("the player closes the cat's card that the talk brought", [&](int) {
    TMBUIDailyQuestView* v = TMBUIDailyQuestView::instance();
    if (v && v->Opened() && !v->Closing() && v->CancelControl()) v->CancelControl()->Press();
    return (!v || !v->Opened()) && PopupsDone() && StripShown();
  });
  // The cat's touch has put its request on the strip.
  run.Add("the daily quest's icon opens the cat's card", [&](int frame) {
    if (run.Since(frame) <= 2 || !PopupsDone() || !StripIcon(std::to_string(kDaily))) return false;
    stripWithDaily = StripIcons();
    kindsWithDaily = StripKinds();
    dailyBadgeShort = StripIcon(std::to_string(kDaily))->BadgeShown();
    return PressStripIcon(std::to_string(kDaily));
  });
  run.Add("the cat's card shows the day's request", [&](int) {
    TMBUIDailyQuestView* v = TMBUIDailyQuestView::instance();
    if (!v || !v->Opened() || !v->ConfirmControl()) return false;
    for (const TMBUIDailyQuestView::RequirementRow& row : v->Rows()) {
      engine::SceneObject* name = row.root ? row.root->FindChild("ItemName") : nullptr;
      dailyRows.push_back({row.itemId, row.needed,
                           Text(name ? name->GetComponent<engine::ui::Text>() : nullptr),
                           Text(row.Progress.get()), row.Shortcut && row.Shortcut->active_self(),
                           row.Complete && row.Complete->active_self()});
    }
    const nlohmann::json held = server();
    for (const auto& t : held["time_quests"])
      if (t["questid"] == kDaily) dailyOnServer = t;
    dailyText = Text(v->Description());
    dailyExp = Text(v->RewardValue("Experience"));
    dailyMoney = Text(v->RewardValue("Money"));
    dailyTime = Text(v->RemainingTime());
    dailyConfirmable = v->ConfirmControl()->interactable();
    if (TMBUICatPassiveSkillIndicator* badge = v->SkillBadge()) dailySkills = ShownSkillIcons(*badge);
    dailyStripHidden = !StripShown();
    // The backdrop behind the card: the quest atlas's white piece, sliced, drawn first.
    if (const engine::ui::Image* shade = v->WorldShade()) {
      const auto& sprite = shade->sprite();
      const engine::SceneObject* under = shade->object().parent();
      shadeDrawn = sprite && shade->enabled() && shade->object().active_in_hierarchy() && sprite->texture() &&
                   sprite->texture()->path() == "UI/Atlas/TMB_Quest" && sprite->rect().width == 32 &&
                   sprite->rect().height == 32 && shade->type() == engine::ui::ImageType::kSliced;
      shadeBehind = under && v->Card() && under == v->Card()->object().parent() &&
                    !under->children().empty() && under->children().front() == &shade->object();
    }
    return true;
  });
  run.Add("the player closes the cat's card", [&](int) {
    TMBUIDailyQuestView* v = TMBUIDailyQuestView::instance();
    if (v && v->Opened() && !v->Closing() && v->CancelControl()) v->CancelControl()->Press();
    return (!v || !v->Opened()) && PopupsDone();
  });
  run.onTimeout = [&] {
    TMBQuestContext* c = context();
    TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    std::string shown;
    for (const std::string& id : StripIcons()) shown += id + " ";
    return std::string("; housekeeping running ") + (c && c->IsNowDoing(kHousekeeping) ? "yes" : "no") +
           ", its steps done " +
           (c && c->IsAllComponentsCompleted(c->FindQGuid(kHousekeeping)) ? "yes" : "no") + ", popup " +
           std::to_string(queue ? static_cast<int>(queue->GetCurrentEventType()) : -1) + ", strip shown " +
           (StripShown() ? "yes" : "no") + " [" + shown + "], card " + (card() ? "made" : "none") +
           (card() && card()->Opened() ? " open" : "") + " on " +
           std::to_string(card() ? card()->QuestId() : 0) +
           (card() && card()->ConfirmControl() ? " confirmable" : "");
  };
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_EQ(toastTitle, "당근 부자");
  EXPECT_EQ(toastProgress, "6/6");
  // The carrot store pays its bells in a reward window the player has to close before the house-
  // keeping quest's card can open.
  EXPECT_NE(std::find_if(rewardWindows.begin(), rewardWindows.end(),
                         [](const std::string& w) {
                           return w.find("'당근 창고'") != std::string::npos &&
                                  w.find("| 2 방울") != std::string::npos;
                         }),
            rewardWindows.end())
      << ::testing::PrintToString(rewardWindows);
  EXPECT_EQ(cardTitle, "살림 솜씨");
  EXPECT_TRUE(stepDone);
  EXPECT_EQ(stepProgress, "") << "a step that tests an increase shows no count";
  EXPECT_EQ(itemReward, "당근");
  EXPECT_EQ(cashReward, "1 보석");
  EXPECT_TRUE(confirmable);
  // The card is dressed in a frame from the interface's pool: its title on top, the two buttons side
  // by side, the one that claims pulsing.
  EXPECT_EQ(cardFrame.heading, "살림 솜씨");
  EXPECT_EQ(cardFrame.actions, (std::vector<std::string>{"닫기", "보상 받기"}));
  EXPECT_EQ(cardFrame.spacing, 236);
  EXPECT_TRUE(cardFrame.confirmPulses) << "a quest ready to claim draws the eye to its button";
  EXPECT_TRUE(stripHidden) << "the strip hides while a quest card is open";
  EXPECT_EQ(firstPage.find("안녕하세요") != std::string::npos, true) << firstPage;
  EXPECT_EQ(secondPage.find("잘 부탁해요") != std::string::npos, true) << secondPage;
  EXPECT_FALSE(speaker.empty());
  EXPECT_TRUE(introClicked) << "the intro clicks as it opens";
  EXPECT_TRUE(nudgedOnNext) << "a new page nudges the talk box";
  // The quest's giver stands a little right of the middle, as it is; the mail man of the second page
  // at the middle, facing the other way, its picture as big as its sprite.
  EXPECT_EQ(firstStand.at, (engine::Vector2{40, 0}));
  EXPECT_EQ(firstStand.scale, (engine::Vector3{1, 1, 1}));
  EXPECT_EQ(secondStand.at, (engine::Vector2{0, 0}));
  EXPECT_EQ(secondStand.scale, (engine::Vector3{-1, 1, 1}));
  EXPECT_EQ(secondStand.size, (engine::Vector2{64, 64}));
  EXPECT_NE(nextCardText.find("이웃에게 인사해요"), std::string::npos) << nextCardText;
  EXPECT_TRUE(stripBack);
  // The day's set, drawn from the ranch in room 4 at the player's level: one row per product the server
  // holds for the quest, in its order. The milk the player has covers what is asked; the cheesecake is
  // missing, so its row offers the shortcut and the cat cannot be fed yet.
  ASSERT_TRUE(dailyOnServer.is_object()) << "the server holds no daily quest: " << server().dump();
  const nlohmann::json& wanted = dailyOnServer["items"];
  ASSERT_EQ(dailyRows.size(), wanted.size()) << dailyOnServer.dump();
  ASSERT_EQ(dailyRows.size(), 2u) << "both products of the ranch are drawn";
  int32_t exp = 10;
  for (size_t i = 0; i < dailyRows.size(); ++i) {
    const ShownRow& row = dailyRows[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.item, wanted[i][0].get<int32_t>());
    EXPECT_EQ(row.needed, wanted[i][1].get<int32_t>());
    ASSERT_TRUE(row.item == 2000005 || row.item == 2000006) << row.item;
    const bool milk = row.item == 2000005;
    EXPECT_EQ(row.name, milk ? "우유" : "치즈케이크");
    EXPECT_EQ(row.progress, (milk ? std::string("<color=#00A0FF>3</color>") : std::string("0")) + "/" +
                                std::to_string(row.needed));
    EXPECT_EQ(row.complete, milk);
    EXPECT_EQ(row.shortcut, !milk);
    exp += (milk ? 5 : 8) * row.needed * 10;  // the product's level times the count, times ten
  }
  EXPECT_TRUE(dailyStripHidden) << "the strip hides behind the cat's card too";
  // Left to right: the achievements, the seed and the starter pack, then the day's request, then the
  // quests under way and what comes after them.
  const auto daily = std::find(stripWithDaily.begin(), stripWithDaily.end(), std::to_string(kDaily));
  ASSERT_NE(daily, stripWithDaily.end()) << ::testing::PrintToString(stripWithDaily);
  const size_t at = static_cast<size_t>(daily - stripWithDaily.begin());
  const std::vector<std::string> leading{"Achievement", "Seed", "StarterPack"};
  for (size_t i = 0; i < kindsWithDaily.size(); ++i) {
    const bool lead = std::find(leading.begin(), leading.end(), kindsWithDaily[i]) != leading.end();
    EXPECT_EQ(lead, i < at) << stripWithDaily[i] << " of " << ::testing::PrintToString(stripWithDaily);
  }
  ASSERT_LT(at + 1, kindsWithDaily.size());
  EXPECT_EQ(kindsWithDaily[at + 1], "Quest")
      << "the quests under way follow the day's request: " << ::testing::PrintToString(stripWithDaily);
  EXPECT_FALSE(dailyBadgeShort) << "the cat still wants its cheesecake: no badge";
  EXPECT_FALSE(dailyText.empty());
  EXPECT_EQ(dailyExp, "경험치 " + std::to_string(exp));
  EXPECT_NE(dailyMoney, "0 골드") << "the products sell for money";
  EXPECT_NE(dailyTime.find("남음"), std::string::npos) << dailyTime;
  EXPECT_FALSE(dailyConfirmable) << "the cheesecake is still wanted";
  EXPECT_TRUE(shadeDrawn) << "the card's backdrop shows the quest atlas's white";
  EXPECT_TRUE(shadeBehind) << "the backdrop stands behind the card";
  // The cats' quest skills: the skill's cat on each card's badge.
  EXPECT_EQ(cardSkills, (std::vector<std::string>{skillCatIcon}));
  EXPECT_EQ(dailySkills, (std::vector<std::string>{skillCatIcon}));
  EXPECT_TRUE(portraitDrawn) << "the quest giver's portrait";
  EXPECT_FLOAT_EQ(portraitScale, 0.6f);
  EXPECT_NEAR(portraitSize.x, 358, 0.01f) << "the portrait's original size, before the scale";
  // The cat says its short request line in the big balloon, and lets go of the request after it.
  EXPECT_NE(catLine.find(askingName + "의 quest_short"), std::string::npos) << catLine;
  EXPECT_TRUE(talkClosed);
  EXPECT_TRUE(catLetGo);
}

// The day's request made ready to feed: a carrot harvest brings it, the ranch makes what the cat asks for
// (its cheesecake started through the network front, both clocks moved on, each harvest a tap), and a tap
// on the cat that asks makes it say its request.
struct DailyRequestReady {
  static constexpr int64_t kRanch = 641;
  static constexpr int32_t kMilk = 2000005, kCheesecake = 2000006;
  std::map<int32_t, int32_t> asked;
  TMBFurnitureFarm *patch = nullptr, *ranch = nullptr;
  bool touched = false, advanced = false;
  int tapDownAt = -1;
  engine::ObjectRef<TMBCatAI> askingCat;
  bool Held() const {
    for (const auto& [item, cnt] : asked)
      if (house::GetItemCount(item) < cnt) return false;
    return true;
  }
};

void AddDailyRequestReady(RunningDriver& run, TestClock& clock, LocalPeers& peers, DailyRequestReady& d) {
  // The sixth carrot in store brings the day's request.
  run.Add("the camera goes to the vegetable patch", [&d](int) {
    d.patch =
        dynamic_cast<TMBFurnitureFarm*>(house::Furnitures()->GetFurniture(kCarrotPatch, FURNITURE_TYPE_FARM));
    if (!d.patch) return false;
    LookAt(d.patch->object(), 1);
    return true;
  });
  AddFarmHarvest(run, clock, peers, d.patch, 130);
  run.Add("the day's request runs", [&d, &peers](int) {
    TMBQuestContext* c = TMBGlobalBinder::instance()->QuestContext();
    if (!c || !c->IsNowDoing(kDaily) || !PopupsDone()) return false;
    const nlohmann::json held = nlohmann::json::parse(peers.GameQuests());
    for (const auto& t : held["time_quests"])
      if (t["questid"] == kDaily)
        for (const auto& i : t["items"]) d.asked[i[0].get<int32_t>()] = i[1].get<int32_t>();
    d.ranch = dynamic_cast<TMBFurnitureFarm*>(
        house::Furnitures()->GetFurniture(DailyRequestReady::kRanch, FURNITURE_TYPE_FARM));
    if (!d.ranch || d.asked.empty()) return false;
    LookAt(d.ranch->object(), 1);
    return true;
  });
  run.Add("the ranch makes what the cat asks for", [&d, &run, &clock, &peers](int frame) {
    TMBFurnitureFarm* ranch = d.ranch;
    if (d.touched) {
      TouchUp(3);
      d.touched = false;
      return false;
    }
    if (d.Held()) return !ranch->DoesExistRewardWorkDoneSlot() && !ranch->isDonTouchMe;
    if (ranch->DoesExistRewardWorkDoneSlot()) {
      d.advanced = false;
      if (run.Since(frame) % 30 == 2 && !TMBKilnUI::BlocksZuroveInput()) d.touched = TouchFarm(ranch);
      return false;
    }
    bool working = false;
    for (TMBFurnitureFarmSlot* s : ranch->slots) working = working || (s && s->IsInCoolTime());
    if (working) {
      // Both clocks on past the cheesecake's eight minutes, once a round.
      if (!d.advanced) clock.Advance(peers, 490);
      d.advanced = true;
      return false;
    }
    if (ranch->isDonTouchMe) return false;
    // The milk the player holds covers its share; the ranch makes the cheesecake.
    const bool cheesecake = d.asked.count(DailyRequestReady::kCheesecake) != 0;
    for (TMBFurnitureFarmSlot* s : ranch->slots)
      if (s)
        s->product = world::Items().GetProductData(cheesecake ? DailyRequestReady::kCheesecake
                                                              : DailyRequestReady::kMilk);
    ReqWorkFarm(*ranch);
    return false;
  });
  run.Add("a tap on the cat that asks makes it say its request", [&d, &run](int frame) {
    if (!d.askingCat) d.askingCat = CatWithTheDaysRequest();
    TMBCatAI* cat = d.askingCat.get();
    if (!cat || !PopupsDone()) return false;
    if (!TalkShown().empty()) return true;
    TapFollowing(4, cat->object(), run.Since(frame), d.tapDownAt);
    return false;
  });
}

// How often the feeding's sound has played since the `from`th sound.
int FeedSoundsSince(size_t from) {
  const auto& played = engine::AudioOutput::Played();
  int n = 0;
  for (size_t i = from; i < played.size(); ++i) n += played[i].clip == "Sounds/sfx/SFX_BtnClick_P4" ? 1 : 0;
  return n;
}

// The day's request fed: the ranch makes what the cat asks for, a tap on the cat brings its card, whose
// button feeds it with one feeding sound, and the server takes the items and thanks the player; the bells
// of the thanks fly to their counter without a sound of their own, and the quest reward window shows the
// increases. The touch on the cat puts the request on the strip, badged as ready, and feeding takes it off.
TEST_F(RunningClient, AFedDailyQuestsBellsFlyToTheirCounter) {
  RunningDriver run(60 * kFramesASecond);
  TestClock clock;
  auto context = [] { return TMBGlobalBinder::instance()->QuestContext(); };
  auto server = [&] { return nlohmann::json::parse(peers_->GameQuests()); };
  auto me = [] { return &TMBGlobalBinder::instance()->UserInfo()->MyInfo; };
  DailyRequestReady daily;
  const std::map<int32_t, int32_t>& asked = daily.asked;
  int32_t bellBefore = 0, moneyBefore = 0, bellAfter = 0;
  size_t soundsBeforeFeeding = 0;
  int feedSounds = -1;
  struct Flight {
    std::string icon, score;
    bool quiet;
  };
  std::vector<Flight> flights;
  std::vector<std::string> windows;
  nlohmann::json done;
  AddDailyRequestReady(run, clock, *peers_, daily);
  std::string dailyBadgeHeld;
  bool dailyIconGone = false;
  run.Add("a tap anywhere ends the talk", [&](int frame) {
    if (TalkShown().empty()) {
      TouchUp(4);
      // The touch on the cat has put its request on the strip, everything it asks for held.
      if (TMBUINotifyIconItemLoader* row = StripIcon(std::to_string(kDaily)))
        dailyBadgeHeld = row->BadgeShown() ? row->BadgeRegion() : "none";
      return true;
    }
    if (run.Since(frame) % 10 == 0) TouchDown(4, {320, 200});
    if (run.Since(frame) % 10 == 2) TouchUp(4);
    return false;
  });
  run.Add("the card feeds the cat", [&](int) {
    TMBUIDailyQuestView* v = TMBUIDailyQuestView::instance();
    if (!v || !v->Opened() || !v->ConfirmControl() || !v->ConfirmControl()->interactable()) return false;
    bellBefore = me()->Bell();
    moneyBefore = me()->Money();
    soundsBeforeFeeding = engine::AudioOutput::Played().size();
    v->ConfirmControl()->Press();
    return true;
  });
  run.Add("the thanks land", [&](int) {
    for (TMBUIRewardEffect* e : engine::Runtime::Current()->FindObjectsOfType<TMBUIRewardEffect>()) {
      if (!e->flying()) continue;
      // Which counter it flies to names it.
      TMBUIBinder* ui = TMBUIBinder::instance();
      const engine::Vector3 to = ui && ui->rewardBellTarget ? ui->rewardBellTarget->transform().position()
                                                            : engine::Vector3(-1e9f, -1e9f, 0);
      const std::string name = e->TargetPosition() == engine::Vector2{to.x, to.y} ? "Bell" : "other";
      const engine::ui::Text* score = e->object().GetComponentInChildren<engine::ui::Text>(true);
      Flight f{name, score ? score->text() : "", e->clipTypeOnStart == 0 && e->clipTypeOnFinish == 0};
      if (std::none_of(flights.begin(), flights.end(),
                       [&](const Flight& o) { return o.icon == f.icon && o.score == f.score; }))
        flights.push_back(f);
    }
    TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
    engine::SceneObject* w = modal ? modal->ActiveWindow() : nullptr;
    if (auto* reward = w ? w->GetComponent<TMBUIWindowQuestReward>() : nullptr) {
      if (reward->Closing() || !reward->ConfirmControl() || !reward->ConfirmControl()->interactable())
        return false;
      std::string seen;
      for (engine::SceneObject* slot : reward->elements->object().children())
        if (slot->active_self())
          seen += Text(slot->FindChild("Amount")->GetComponent<engine::ui::Text>()) + " " +
                  Text(slot->FindChild("Title")->GetComponent<engine::ui::Text>()) + "; ";
      if (windows.empty()) windows.push_back(seen);
    }
    if (!context()->CompletedTDictionary().count(kDaily) || windows.empty()) return false;
    done = server();
    if (me()->Bell() != done.value("bell", -1)) return false;
    bellAfter = me()->Bell();
    feedSounds = FeedSoundsSince(soundsBeforeFeeding);
    return PopupsDone();
  });
  run.Add("the fed request leaves the strip", [&](int) {
    dailyIconGone = !StripIcon(std::to_string(kDaily));
    return dailyIconGone;
  });
  run.onTimeout = [&] {
    TMBQuestContext* c = context();
    return std::string("daily ") + (c && c->IsNowDoing(kDaily) ? "running" : "not running") + ", 3000008 " +
           (c && c->IsCompleted(3000008) ? "done" : "not done") + ", carrots " +
           std::to_string(house::GetItemCount(2000003)) + ", asked " + std::to_string(asked.size()) +
           ", popups " + (PopupsDone() ? "done" : "showing") + ", server " + server().dump();
  };
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_TRUE(run.Done()) << report.error;
  // A bell a product, as the cat's card says.
  const int32_t bells = static_cast<int32_t>(asked.size());
  EXPECT_EQ(bellAfter, bellBefore + bells) << "the server's total";
  const auto bell =
      std::find_if(flights.begin(), flights.end(), [](const Flight& f) { return f.icon == "Bell"; });
  std::string flown;
  for (const Flight& f : flights) flown += f.icon + " " + f.score + (f.quiet ? " quiet" : "") + "; ";
  ASSERT_NE(bell, flights.end()) << "no bell flew: " << flown;
  EXPECT_EQ(bell->score, "+" + std::to_string(bells));
  EXPECT_TRUE(bell->quiet) << "the bells fly without a sound of their own";
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_NE(windows[0].find(std::to_string(done.value("money", 0) - moneyBefore)), std::string::npos)
      << windows[0];
  for (const auto& t : done["time_quests"]) {
    if (t["questid"] == kDaily) {
      EXPECT_EQ(t["complete"], "Y");
    }
  }
  EXPECT_EQ(dailyBadgeHeld, "Quest_Complete") << "the cat can be fed";
  EXPECT_TRUE(dailyIconGone);
  EXPECT_EQ(feedSounds, 1) << "the cat's feeding sounds once";
}

// The day's request fed with its cat stored: the card's button asks the server for the completion at
// once, with no feeding to watch but its one sound, and the server takes the items.
TEST_F(RunningClient, ADailyQuestWhoseCatIsStoredIsFedAtOnce) {
  RunningDriver run(60 * kFramesASecond);
  TestClock clock;
  auto context = [] { return TMBGlobalBinder::instance()->QuestContext(); };
  DailyRequestReady daily;
  int32_t catKind = 0;
  size_t soundsBeforeFeeding = 0;
  int feedSounds = -1;
  bool anyCatFed = false, completedOnServer = false;
  AddDailyRequestReady(run, clock, *peers_, daily);
  run.Add("a tap anywhere ends the talk", [&](int frame) {
    if (TalkShown().empty()) {
      TouchUp(4);
      return true;
    }
    if (run.Since(frame) % 10 == 0) TouchDown(4, {320, 200});
    if (run.Since(frame) % 10 == 2) TouchUp(4);
    return false;
  });
  run.Add("the player closes the cat's card", [&](int) {
    TMBUIDailyQuestView* v = TMBUIDailyQuestView::instance();
    if (v && v->Opened() && !v->Closing() && v->CancelControl()) v->CancelControl()->Press();
    return (!v || !v->Opened()) && PopupsDone() && StripShown();
  });
  run.Add("the cat that asks is stored", [&](int) {
    TMBQuestContext* c = context();
    MsgPtr<TimeQuest> quest = c ? c->FindTimeQuestByQuestId(kDaily) : nullptr;
    if (!quest) return false;
    catKind = quest->Catid();
    TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
    for (const TMBCatPropertyPtr& p : ctx->catContainer()->CatProperties())
      if (p && p->catId == catKind) return TMBCatKeepingRequests::Store(p->cuid);
    return false;
  });
  run.Add("it leaves the house; the strip's daily icon opens its card", [&](int frame) {
    for (TMBCatAI* cat : TMBGameContextBinder::instance()->catContainer()->Cats())
      if (cat && cat->property && cat->property->catId == catKind) return false;
    return run.Since(frame) > 2 && PopupsDone() && PressStripIcon(std::to_string(kDaily));
  });
  run.Add("the card's button feeds", [&](int) {
    TMBUIDailyQuestView* v = TMBUIDailyQuestView::instance();
    if (!v || !v->Opened() || !v->ConfirmControl() || !v->ConfirmControl()->interactable()) return false;
    soundsBeforeFeeding = engine::AudioOutput::Played().size();
    v->ConfirmControl()->Press();
    return true;
  });
  run.Add("the server completes the request", [&](int) {
    for (TMBCatAI* cat : engine::Runtime::Current()->FindObjectsOfType<TMBCatAI>())
      if (cat->CurrentAction() && cat->CurrentAction()->motionName == "TimeQuest_Feed") anyCatFed = true;
    if (!context()->CompletedTDictionary().count(kDaily)) return false;
    const nlohmann::json held = nlohmann::json::parse(peers_->GameQuests());
    for (const auto& t : held["time_quests"])
      if (t["questid"] == kDaily) completedOnServer = t["complete"] == "Y";
    feedSounds = FeedSoundsSince(soundsBeforeFeeding);
    return completedOnServer;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_TRUE(run.Done()) << report.error;
  EXPECT_TRUE(completedOnServer);
  EXPECT_FALSE(anyCatFed) << "no cat of the house eats";
  EXPECT_EQ(feedSounds, 1) << "the feeding sounds once all the same";
}

// An interface element's rectangle on the screen: left, bottom, right, top.
struct ScreenBox {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool Empty() const { return right <= left || top <= bottom; }
  bool Meets(const ScreenBox& o) const {
    return !Empty() && !o.Empty() && left < o.right && o.left < right && bottom < o.top && o.bottom < top;
  }
  bool Holds(const ScreenBox& o) const {
    return o.left >= left - 0.5f && o.right <= right + 0.5f && o.bottom >= bottom - 0.5f &&
           o.top <= top + 0.5f;
  }
};

ScreenBox BoxOf(engine::SceneObject& o) {
  engine::Vector3 c[4];
  engine::ui::RectTransform::Of(o)->GetWorldCorners(c);
  return {std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y), std::max(c[0].x, c[2].x),
          std::max(c[0].y, c[2].y)};
}

// What of an element is drawn: its rectangle cut by every mask above it.
ScreenBox DrawnBoxOf(engine::SceneObject& o) {
  ScreenBox box = BoxOf(o);
  for (engine::SceneObject* up = o.parent(); up; up = up->parent())
    if (up->GetComponent<engine::ui::RectMask2D>()) {
      const ScreenBox mask = BoxOf(*up);
      box = {std::max(box.left, mask.left), std::max(box.bottom, mask.bottom),
             std::min(box.right, mask.right), std::min(box.top, mask.top)};
    }
  return box;
}

// A cat's day asking for six products (a player of a higher level is asked that many) is laid out as a
// list: the rows stand below the cat's request, three drawn whole, the rest cut off where the list ends
// and never drawn over what feeding pays; a finger drawn up the list brings the last row into view.
TEST_F(RunningClient, ADailyQuestOfSixProductsListsThemAboveItsRewardsAndScrollsToTheLast) {
  const std::vector<std::pair<int32_t, int32_t>> asked{{2000001, 1}, {2000002, 2}, {2000003, 1},
                                                       {2000004, 3}, {2000005, 1}, {2000006, 2}};
  // 모모, free for wishes, asked the day before.
  ASSERT_NE(peers_->HoldGameTimeQuest(kDaily, 3, asked), 0);
  RunningDriver run(60 * kFramesASecond);
  engine::ObjectRef<TMBCatAI> askingCat;
  int tapDownAt = -1, openedAt = -1;
  std::vector<int32_t> rowItems;
  bool listed = false, clearOfRewards = true, clearOfGuide = true, firstThreeWhole = false, restCut = false;
  bool lastWholeAfterDrag = false, clearAfterDrag = true;
  Drag drag;
  bool dragging = false, dragged = false;
  auto rowsClear = [](TMBUIDailyQuestView& v, engine::SceneObject& avoid) {
    const ScreenBox other = BoxOf(avoid);
    for (const TMBUIDailyQuestView::RequirementRow& row : v.Rows())
      if (row.root && DrawnBoxOf(*row.root).Meets(other)) return false;
    return true;
  };
  run.Add("a tap on the cat that asks makes it say its request", [&](int frame) {
    if (!askingCat) askingCat = CatWithTheDaysRequest();
    TMBCatAI* cat = askingCat.get();
    if (!cat || !PopupsDone()) return false;
    if (!TalkShown().empty()) return true;
    TapFollowing(4, cat->object(), run.Since(frame), tapDownAt);
    return false;
  });
  run.Add("a tap anywhere ends the talk and brings the cat's card", [&](int frame) {
    TMBUIDailyQuestView* v = TMBUIDailyQuestView::instance();
    if (TalkShown().empty()) {
      TouchUp(4);
      return v && v->Opened();
    }
    if (run.Since(frame) % 10 == 0) TouchDown(4, {320, 200});
    if (run.Since(frame) % 10 == 2) TouchUp(4);
    return false;
  });
  run.Add("the card, its entrance done, lists the six products", [&](int frame) {
    TMBUIDailyQuestView* v = TMBUIDailyQuestView::instance();
    if (!v || !v->Opened()) return false;
    if (openedAt < 0) openedAt = frame;
    // The entrance takes 0.35 s.
    if (frame - openedAt < kFramesASecond) return false;
    for (const TMBUIDailyQuestView::RequirementRow& row : v->Rows()) rowItems.push_back(row.itemId);
    engine::ui::ScrollRect* list = v->Requirements();
    listed = list && list->content() && v->Rows().size() == 6;
    for (const TMBUIDailyQuestView::RequirementRow& row : v->Rows())
      listed = listed && row.root && row.root->parent() == &list->content()->object();
    clearOfRewards = v->RewardPanel() && rowsClear(*v, v->RewardPanel()->object());
    engine::SceneObject* guide = v->Description() ? v->Description()->object().parent()->parent() : nullptr;
    clearOfGuide = guide && rowsClear(*v, *guide);
    firstThreeWhole = v->Rows().size() == 6;
    restCut = v->Rows().size() == 6;
    for (size_t i = 0; i < v->Rows().size(); ++i) {
      engine::SceneObject& root = *v->Rows()[i].root;
      const bool whole = DrawnBoxOf(root).Holds(BoxOf(root)) && !DrawnBoxOf(root).Empty();
      if (i < 3) firstThreeWhole = firstThreeWhole && whole;
      if (i >= 3) restCut = restCut && !whole;
    }
    return true;
  });
  run.Add("a finger drawn up the list brings the last product into view", [&](int frame) {
    TMBUIDailyQuestView* v = TMBUIDailyQuestView::instance();
    engine::ui::ScrollRect* list = v ? v->Requirements() : nullptr;
    if (!list) return true;  // nothing to scroll: the checks below say so
    if (!dragging && !dragged) {
      // From near the list's foot up past its head: further than the list has left to go, so that it
      // ends at its last row by the finger alone, whatever it keeps of the finger's speed.
      const ScreenBox box = BoxOf(list->object());
      const float height = box.top - box.bottom;
      drag.Begin(5, {(box.left + box.right) / 2, box.bottom + height * 0.05f});
      drag.To({(box.left + box.right) / 2, box.top + height * 0.4f}, 30);
      dragging = true;
      return false;
    }
    if (dragging) {
      if (drag.Step()) {
        drag.Release();
        dragging = false;
        dragged = true;
      }
      return false;
    }
    if (list->vertical_normalized_position() > 0.01f && run.Since(frame) < 3 * kFramesASecond) return false;
    engine::SceneObject& last = *v->Rows().back().root;
    lastWholeAfterDrag = DrawnBoxOf(last).Holds(BoxOf(last)) && !DrawnBoxOf(last).Empty();
    clearAfterDrag = v->RewardPanel() && rowsClear(*v, v->RewardPanel()->object());
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_TRUE(run.Done()) << report.error;
  std::vector<int32_t> askedItems;
  for (const auto& [item, cnt] : asked) askedItems.push_back(item);
  EXPECT_EQ(rowItems, askedItems) << "a row a product, in the server's order";
  EXPECT_TRUE(listed) << "the rows stand in the card's list";
  EXPECT_TRUE(clearOfRewards) << "no row is drawn over what feeding pays";
  EXPECT_TRUE(clearOfGuide) << "no row is drawn over the cat's request";
  EXPECT_TRUE(firstThreeWhole) << "the first three rows are drawn whole";
  EXPECT_TRUE(restCut) << "the rows past the third wait below the list's end";
  EXPECT_TRUE(lastWholeAfterDrag) << "drawn up, the list shows its last row whole";
  EXPECT_TRUE(clearAfterDrag) << "scrolled, the rows still keep off the rewards";
}

}  // namespace quest_windows_run
}  // namespace tmb::app::testing
