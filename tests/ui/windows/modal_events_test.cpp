// The router events of the whole game that the modal window queue turns into windows or popup
// events, the popup events it turns into queued windows, and the cat details' wait for the portraits.

#include <memory>
#include <string>
#include <vector>

#include "core/popup_event_type.h"
#include "data/state/cat_containers.h"
#include "data/state/friend_property.h"
#include "data/state/game_context_binder.h"
#include "engine/tasks.h"
#include "protocol/cat.tmb.h"
#include "tests/support/tables.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/framework/message_window.h"

namespace tmb::windows_test {
namespace {

using Types = TMBControllerModalWindow::Types;
using Prop = TMBControllerModalWindow::WindowProperty;
using Inst = TMBControllerModalWindow::InstantiateTypes;
using P = TMBPopupEvent_Type;

const char* kTemplate = R"({"format": 1, "root": {"name": "W", "components": [{"type": "TMBUIWindowNotify",
    "fields": {"dimension": [500, 300], "buttons": [{"buttonText": "OK", "functionName": "OK"}]}},
    {"type": "TMBUIOpenCloseAnimation"}]}})";

// Every window type opened or queued by an event below, each from one dynamic template, so that what
// opens can be told apart by the data it was handed.
class ModalEvents : public WindowTest, public TMBSubscriber {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WriteResource("W/Any.template.json", kTemplate);
    std::vector<Prop> props;
    for (int t = 0; t < static_cast<int>(Types::None); ++t)
      props.push_back({static_cast<Types>(t), Inst::Dynamic, "W/Any", false});
    controller = MakeModalController(props);
    router().evt_ModalWindowOpened.Register({this, &ModalEvents::OnOpened});
    router().evt_PopupEventRequested.Register({this, &ModalEvents::OnPopupRequested});
  }
  void OnPopupRequested(P type, const std::vector<std::any>& data, float) { popups.push_back({type, data}); }
  void OnOpened(engine::SceneObject* w) { opened.push_back(w); }
  struct Popup {
    P type;
    std::vector<std::any> data;
  };
  TMBControllerModalWindow* controller = nullptr;
  std::vector<engine::SceneObject*> opened;
  std::vector<Popup> popups;
};

// Each event's outcome: a queued window (the queue's head), a direct opening (outside the queue), or a
// popup event of a kind, with the data it carries.
TEST_F(ModalEvents, RouterEventsQueueOpenOrBecomePopupEvents) {
  TMBGlobalEventRouter& r = router();
  enum class Way { Queue, Open, Popup };
  struct Case {
    const char* name;
    std::function<void()> fire;
    Way way;
    Types type;
    P popup;
    size_t dataSize;
  };
  TMBCatProperty cat;
  cat.cuid = 77;
  const std::vector<Case> cases = {
      {"level up", [&] { r.evt_LevelUp.Fire(12); }, Way::Popup, Types::None, P::LevelUpWindow, 1},
      {"time quest", [&] { r.evt_TimeQuestRewardPopUpShow.Fire(5, 10, 20, 30); }, Way::Popup, Types::None,
       P::QuestRewardWindow, 4},
      {"attendance", [&] { r.evt_AttendancePresentReady.Fire(3); }, Way::Popup, Types::None,
       P::AttendanceWindow, 1},
      {"concert", [&] { r.evt_ShowResultConcertCat.Fire(nullptr); }, Way::Popup, Types::None,
       P::ConcertRewardWindow, 1},
      {"group concert", [&] { r.evt_ShowResultGroupConcertCat.Fire(nullptr); }, Way::Popup, Types::None,
       P::GroupConcertRewardWindow, 1},
      {"cat level", [&] { r.evt_CatLevelChanged.Fire(&cat); }, Way::Popup, Types::None, P::CatLevelUpWindow,
       1},
      {"profile", [&] { r.evt_ShowUserProfile.Fire(std::string("12345")); }, Way::Open,
       Types::UserProfileView, P::None, 1},
      {"exchange", [&] { r.evt_ShowExchangePurchaseConfirm.Fire(nullptr); }, Way::Open,
       Types::ExchangePurchaseConfirm, P::None, 1},
      {"gift", [&] { r.evt_U2UGiftSelected.Fire(std::string("friend"), nullptr); }, Way::Open,
       Types::U2UGiftAlert, P::None, 2},
      {"special item", [&] { r.evt_SpecialItemPurchaseConfirm.Fire(nullptr); }, Way::Open,
       Types::SpecialItemPurchaseConfirm, P::None, 1},
      {"bought", [&] { r.evt_ItemBuySucceeded.Fire(nullptr); }, Way::Open, Types::ItemBuySucceeded, P::None,
       1},
      {"re-purchase", [&] { r.evt_UIStoreTryingToRePurchase.Fire(nullptr); }, Way::Queue, Types::RePurchase,
       P::None, 1},
      {"upgrade", [&] { r.evt_UpgradeRequested.Fire(nullptr); }, Way::Queue, Types::Upgrade, P::None, 1},
      {"lucky box", [&] { r.evt_LuckyBoxEffectRequested.Fire(nullptr); }, Way::Queue, Types::LuckyBox,
       P::None, 1},
      {"ingredients", [&] { r.evt_NeedIngredients.Fire({}); }, Way::Queue, Types::NeedIngredient, P::None, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    popups.clear();
    opened.clear();
    c.fire();
    switch (c.way) {
      case Way::Popup:
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].type, c.popup);
        EXPECT_EQ(popups[0].data.size(), c.dataSize);
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(controller->QueueLength(), 0u);
        break;
      case Way::Open:
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(controller->QueueLength(), 0u);
        EXPECT_TRUE(popups.empty());
        opened[0]->Destroy();
        break;
      case Way::Queue:
        ASSERT_EQ(controller->QueueLength(), 1u);
        EXPECT_EQ(controller->Queue().front().type, c.type);
        ASSERT_NE(controller->Queue().front().datas, nullptr);
        EXPECT_EQ(controller->Queue().front().datas->size(), c.dataSize);
        EXPECT_TRUE(controller->CloseActiveWindow());
        Step();
        EXPECT_EQ(controller->QueueLength(), 0u);
        break;
    }
    Step();
  }
}

// An NPC's profile is not shown; a quest reward needs a quest whose kind and reward allow it.
TEST_F(ModalEvents, NpcProfilesAndQuestsWithoutRewardShowNothing) {
  router().evt_ShowUserProfile.Fire(std::string("npc_popoki"));
  router().evt_ShowUserProfile.Fire(std::string(TMBFriendProperty::NPC_KAKAOID));
  EXPECT_TRUE(opened.empty());

  struct Quest {
    int32_t kind;
    bool reward;
  };
  const std::map<int32_t, Quest> quests = {{1, {0, true}}, {2, {0, false}}, {3, {3, true}},
                                           {4, {5, true}}, {5, {6, true}},  {6, {2, true}}};
  TMBWindowServices::questKind.Fill([&](int32_t id) { return quests.count(id) ? quests.at(id).kind : -1; });
  TMBWindowServices::questHasReward.Fill(
      [&](int32_t id) { return quests.count(id) && quests.at(id).reward; });
  for (int32_t id : {1, 2, 3, 4, 5, 6, 9}) router().evt_QuestRewardPopUpShow.Fire(id);
  ASSERT_EQ(popups.size(), 3u);
  for (size_t i = 0; i < popups.size(); ++i) EXPECT_EQ(popups[i].type, P::QuestRewardWindow);
  EXPECT_EQ(std::any_cast<int32_t>(popups[0].data[0]), 1);
  EXPECT_EQ(std::any_cast<int32_t>(popups[1].data[0]), 4);
  EXPECT_EQ(std::any_cast<int32_t>(popups[2].data[0]), 6);
}

// The popup event kinds that become queued windows, each ending its popup event when it closes; a
// kind without data, with data its window cannot show (a null cat or reply, a cat id of no cat), or
// of no window, opens nothing.
TEST_F(ModalEvents, PopupEventKindsBecomeQueuedWindowsThatEndTheirEvent) {
  testing::LoadSampleTables({&TMBMetaDataBinder::instance().itemMetaData()});
  std::vector<P> ended;
  struct Sink : TMBSubscriber {
    std::vector<P>* ended;
    void On(P t) { ended->push_back(t); }
  } sink;
  sink.ended = &ended;
  router().evt_PopupEventClose.Register({&sink, &Sink::On});
  TMBWindowServices::questKind.Fill([](int32_t id) { return id == 2 ? 2 : 0; });
  TMBWindowServices::questHasReward.Fill([](int32_t) { return true; });
  TMBWindowServices::questItem.Fill(
      [](int32_t id) { return std::any(std::string("quest ") + std::to_string(id)); });
  TMBWindowServices::timeQuest.Fill(
      [](int32_t id) { return std::any(std::string("time quest ") + std::to_string(id)); });
  // The cat windows carry the id of a cat the player holds.
  TMBGameContextBinder::ResetSingletonForTesting();
  auto cat = std::make_shared<TMBCatProperty>();
  cat->cuid = 77;
  TMBGameContextBinder::instance()->catContainer()->AddCatProperty(cat);
  const int64_t held = 77, gone = 78;
  const auto concert = M_RpyConcertCat::CreateBuilder().Build();
  const auto groupConcert = M_RpyConcertCatAll::CreateBuilder().Build();
  struct Case {
    P popup;
    std::vector<std::any> data;
    Types window;
    size_t dataSize;
  };
  const std::vector<Case> cases = {
      {P::AttendanceWindow, {3}, Types::Attendance, 1},
      {P::QuestRewardWindow, {1}, Types::QuestReward, 1},
      {P::QuestRewardWindow, {2, 10, 20, 30}, Types::QuestReward, 4},
      {P::LevelUpWindow, {12}, Types::LevelUp, 1},
      {P::CatLevelUpWindow, {held}, Types::CatLevelUp, 1},
      {P::CatHobbyRewardWindow, {held, 2000001}, Types::CatHobbyReward, 2},
      {P::GetCatWindow, {4, std::shared_ptr<TMBUIOKProcedure>()}, Types::GetCatOkCancel, 2},
      {P::ConcertRewardWindow, {concert}, Types::ConcertRewardDisplay, 1},
      {P::GroupConcertRewardWindow, {groupConcert}, Types::GroupConcertRewardDisplay, 1},
      {P::CatMaxLevelWindow, {held}, Types::CatMaxLevel, 1},
      {P::StartUpNoticeWindow, {std::string("a"), std::string("b")}, Types::StartUpNotice, 2},
      {P::StarterPackWindow, {}, Types::StarterPack, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.popup));
    ended.clear();
    router().evt_PopupEventStarted.Fire(c.popup, c.data);
    ASSERT_EQ(controller->QueueLength(), 1u);
    EXPECT_EQ(controller->Queue().front().type, c.window);
    ASSERT_NE(controller->Queue().front().datas, nullptr);
    EXPECT_EQ(controller->Queue().front().datas->size(), c.dataSize);
    if (c.window == Types::QuestReward) {  // the quest's own item, or the daily quest's time quest
      EXPECT_EQ(std::any_cast<std::string>(controller->Queue().front().datas->at(0)),
                c.dataSize == 1 ? "quest 1" : "time quest 2");
    }
    EXPECT_TRUE(ended.empty());
    EXPECT_TRUE(controller->CloseActiveWindow());
    Step();
    EXPECT_EQ(ended, std::vector<P>{c.popup});
  }

  // An event of these kinds that finds nothing to show ends at once: the sequencer would wait for its
  // close for the rest of the run. Quest 7 is of the cat-getting kind, 8 of none, 9 has no reward, 10
  // has no record and 12 is a daily quest without its time quest.
  TMBWindowServices::questKind.Fill([](int32_t id) { return id == 7 ? 3 : id == 8 ? -1 : id == 12 ? 2 : 0; });
  TMBWindowServices::questHasReward.Fill([](int32_t id) { return id != 9; });
  TMBWindowServices::questItem.Fill([](int32_t id) { return id == 10 ? std::any() : std::any(id); });
  TMBWindowServices::timeQuest.Fill([](int32_t) { return std::any(); });
  const std::vector<std::pair<P, std::vector<std::any>>> empty = {
      {P::AttendanceWindow, {}},
      {P::LevelUpWindow, {}},
      {P::CatLevelUpWindow, {}},
      {P::CatHobbyRewardWindow, {held}},
      {P::GetCatWindow, {}},
      {P::ConcertRewardWindow, {}},
      {P::GroupConcertRewardWindow, {}},
      {P::CatMaxLevelWindow, {}},
      {P::CatLevelUpWindow, {gone}},
      {P::CatMaxLevelWindow, {gone}},
      {P::CatHobbyRewardWindow, {gone, 2000001}},
      {P::CatLevelUpWindow, {cat.get()}},
      {P::CatMaxLevelWindow, {int32_t{77}}},
      {P::GetCatWindow, {99999, std::shared_ptr<TMBUIOKProcedure>()}},
      {P::ConcertRewardWindow, {std::any()}},
      {P::ConcertRewardWindow, {std::shared_ptr<const M_RpyConcertCat>()}},
      {P::GroupConcertRewardWindow, {std::shared_ptr<const M_RpyConcertCatAll>()}},
      {P::QuestRewardWindow, {}},
      {P::QuestRewardWindow, {std::string("7")}},
      {P::QuestRewardWindow, {7}},
      {P::QuestRewardWindow, {8, 1, 2, 3}},
      {P::QuestRewardWindow, {9}},
      {P::QuestRewardWindow, {10}},
      {P::QuestRewardWindow, {12, 1, 2, 3}},
  };
  for (const auto& [popup, data] : empty) {
    SCOPED_TRACE(static_cast<int>(popup));
    ended.clear();
    router().evt_PopupEventStarted.Fire(popup, data);
    EXPECT_EQ(controller->QueueLength(), 0u);
    EXPECT_EQ(ended, std::vector<P>{popup});
  }
  // Kinds other features present are theirs to close.
  ended.clear();
  router().evt_PopupEventStarted.Fire(P::Bistro, {1});
  router().evt_PopupEventStarted.Fire(P::GetCat, {});
  EXPECT_EQ(controller->QueueLength(), 0u);
  EXPECT_TRUE(ended.empty());
  TMBGameContextBinder::ResetSingletonForTesting();
}

// Cat details wait for the portraits pack: one preparation at a time, the details queued once it is
// ready, the reservation given back when it is not, and nothing after the controller has gone.
TEST_F(ModalEvents, CatDetailsWaitForThePortraitsPack) {
  bool active = false;
  int prepared = 0;
  FiredCount released;
  router().evt_CatDetailReservationReleased.Register({&released, &FiredCount::On});
  std::shared_ptr<engine::TaskCompletionSource<bool>> pending;
  engine::CancellationToken seen;
  TMBWindowServices::hasPortraits.Fill([&] { return active; });
  TMBWindowServices::preparePortraits.Fill([&](engine::CancellationToken token) {
    ++prepared;
    seen = token;
    pending = std::make_shared<engine::TaskCompletionSource<bool>>();
    return pending->GetTask();
  });
  auto data = [](int n) { return std::make_shared<TMBWindowData>(TMBWindowData{n}); };

  controller->EnqueueWindow(Types::CatDetailInfo, data(1));
  controller->EnqueueWindow(Types::CatDetailInfo, data(2));  // dropped: one preparation runs
  EXPECT_EQ(prepared, 1);
  EXPECT_TRUE(controller->OpeningPortraits());
  EXPECT_EQ(controller->QueueLength(), 0u);
  pending->SetResult(true);
  for (int i = 0; i < 5 && controller->QueueLength() == 0; ++i) Step();
  ASSERT_EQ(controller->QueueLength(), 1u);
  EXPECT_EQ(std::any_cast<int>(controller->Queue().front().datas->at(0)), 1);
  EXPECT_FALSE(controller->OpeningPortraits());
  EXPECT_TRUE(controller->CloseActiveWindow());
  Step();

  controller->EnqueueWindow(Types::CatDetailInfo, data(3));
  pending->SetResult(false);
  for (int i = 0; i < 5 && released.count == 0; ++i) Step();
  EXPECT_EQ(released.count, 1);
  EXPECT_EQ(controller->QueueLength(), 0u);

  // With the pack active the details queue at once; the form with a close callback never waits.
  active = true;
  controller->EnqueueWindow(Types::CatDetailInfo, data(4));
  EXPECT_EQ(controller->QueueLength(), 1u);
  EXPECT_TRUE(controller->CloseActiveWindow());
  Step();
  active = false;
  controller->EnqueueWindow(Types::CatDetailInfo, data(5), [] {});
  EXPECT_EQ(controller->QueueLength(), 1u);
  EXPECT_EQ(prepared, 2);
  EXPECT_TRUE(controller->CloseActiveWindow());
  Step();

  controller->EnqueueWindow(Types::CatDetailInfo, data(6));
  EXPECT_EQ(prepared, 3);
  EXPECT_FALSE(seen.IsCancellationRequested());
  controller->object().Destroy();
  Step();
  EXPECT_TRUE(seen.IsCancellationRequested());
}

}  // namespace
}  // namespace tmb::windows_test
