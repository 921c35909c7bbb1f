// The level-up, attendance, notice, quest reward and upgrade windows over the sample tables: what each
// shows for the data it is opened with, and what the player's presses do.

#include <any>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/global_util.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_records.h"
#include "data/state/user_info.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "data/tables/table_common.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "engine/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "net/message.h"
#include "protocol/front/network.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/profile.tmb.h"
#include "protocol/quest.tmb.h"
#include "tests/support/recording_front.h"
#include "tests/support/tables.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/attendance_window.h"
#include "ui/windows/framework/compose_templates.h"
#include "ui/windows/level_up_window.h"
#include "ui/windows/notice_windows.h"
#include "ui/windows/quest_reward_window.h"
#include "ui/windows/terms_window.h"
#include "ui/windows/upgrade_window.h"
#include "world/house/furniture_base.h"

namespace tmb::windows_test {
namespace {

using Kind = TMBUILevelUpNewArrivalLoader::Types;

class GeneralWindows : public WindowTest {
 protected:
  void SetUp() override {
    network_.emplace(TMBGlobalBinder::network, [this](TMBGlobalBinder&) -> std::shared_ptr<TMBNetwork> {
      auto front = std::make_shared<testing::RecordingFront>();
      front_ = front.get();
      return front;
    });
    WindowTest::SetUp();
    TMBMetaDataBinder& t = TMBMetaDataBinder::instance();
    testing::LoadSampleTables({&t.itemMetaData(), &t.roomTableMetaData(), &t.levelTableMetaData(),
                               &t.eventTableMetaData(), &t.bistroMenuMetaData(), &t.shopItemContainer()});
    TMBLocalization::SetTable({{"@CurrencyCode", " 골드"},
                               {"@CashCurrencyCode", " 보석"},
                               {"@NewRoomFormat", "{0}층 방"},
                               {"@AttendanceDayFormat", "{0}일째"},
                               {"@ExchangeMoneyCountFormat", "{0} 골드"},
                               {"@ExchangeGemCountFormat", "{0} 보석"},
                               {"@GlobalNoticeTitle", "공지사항"}});
  }
  void TearDown() override {
    network_.reset();
    WindowTest::TearDown();
  }

  template <typename W>
  W* Open(TMBWindowData data) {
    engine::SceneObject* o = rt.CreateObject("Window");
    o->SetActive(false);
    auto* w = o->AddComponent<W>();
    w->buttons = {{"@BtnText_OK", "Confirm"}};
    o->SetActive(true);
    w->Set(data, nullptr);
    return w;
  }

  testing::RecordingFront* front_ = nullptr;

 private:
  std::optional<decltype(TMBGlobalBinder::network)::Override> network_;
};

std::string Label(engine::SceneObject* root, const char* path) {
  engine::SceneObject* o = root ? root->FindChild(path) : nullptr;
  auto* t = o ? o->GetComponent<engine::ui::Text>() : nullptr;
  return t ? t->text() : "<none>";
}

// Level 10 pays money and gems, 11 money only, 99 has no row: the heart moves aside for what is paid.
TEST_F(GeneralWindows, LevelUpRewardsSitByWhatTheLevelPays) {
  struct Case {
    int32_t level;
    float heart, money, gem;
    bool moneyShown, gemShown;
    const char* moneyText;
  };
  for (const Case& c :
       {Case{10, -120, 0, 120, true, true, "1000 골드"}, Case{11, -86, 86, 86, true, false, "1100 골드"},
        Case{99, 0, 0, 0, false, false, "0 골드"}}) {
    SCOPED_TRACE(c.level);
    auto* w = Open<TMBUIWindowLevelUp>({c.level});
    EXPECT_EQ(w->levelText->text(), std::to_string(c.level));
    EXPECT_FLOAT_EQ(w->rewards[0]->anchored_position().x, c.heart);
    EXPECT_TRUE(w->rewards[0]->object().active_self());
    EXPECT_EQ(w->rewards[1]->object().active_self(), c.moneyShown);
    EXPECT_EQ(w->rewards[2]->object().active_self(), c.gemShown);
    if (c.moneyShown) {
      EXPECT_FLOAT_EQ(w->rewards[1]->anchored_position().x, c.money);
    }
    if (c.gemShown) {
      EXPECT_FLOAT_EQ(w->rewards[2]->anchored_position().x, c.gem);
    }
    EXPECT_EQ(w->moneyText->text(), c.moneyText);
    w->ConfirmControl()->Press();
    EXPECT_FALSE(w->object().active_self());
  }
}

// Level 3 opens room 2, the potato of the vegetable patch and two shop decorations, in that order;
// the shop's farm of level 3 is no decoration and stays out.
TEST_F(GeneralWindows, ArrivalsComeRoomsFirstThenProductsThenShopRows) {
  const std::vector<TMBLevelUpArrival> want{
      {Kind::Room, 2}, {Kind::Item, 2000004}, {Kind::Item, 5000002}, {Kind::Item, 5000012}};
  EXPECT_EQ(TMBUIWindowLevelUp::GetArrivals(3), want);
  EXPECT_TRUE(TMBUIWindowLevelUp::GetArrivals(11).empty());
}

TEST_F(GeneralWindows, ArrivalCardsShowFloorsForRoomsAndIconsForItems) {
  auto* w = Open<TMBUIWindowLevelUp>({int32_t{3}});
  engine::SceneObject* list = &w->arrivals->object();
  engine::SceneObject* room = list->FindChild("Arrival0");
  ASSERT_NE(room, nullptr);
  EXPECT_TRUE(room->FindChild("Floor")->active_self());
  EXPECT_FALSE(room->FindChild("Icon")->active_self());
  EXPECT_EQ(Label(room, "Name"), "2층 방");
  engine::SceneObject* potato = list->FindChild("Arrival1");
  ASSERT_NE(potato, nullptr);
  EXPECT_FALSE(potato->FindChild("Floor")->active_self());
  EXPECT_TRUE(potato->FindChild("Icon")->active_self());
  EXPECT_FLOAT_EQ(potato->FindChild("Icon")->transform().local_scale().x, 0.8f);
  EXPECT_EQ(Label(potato, "Name"), "감자");
  EXPECT_FALSE(potato->FindChild("Upgrade")->active_self());
  // Four cards: neither spacer. A new filling replaces the cards.
  EXPECT_FALSE(w->oneItemInset->active_self());
  EXPECT_FALSE(w->twoItemInset->active_self());
  w->Set({int32_t{11}}, nullptr);
  rt.StepFor(1.0 / 30);
  EXPECT_EQ(list->FindChild("Arrival0"), nullptr);
  EXPECT_FALSE(w->oneItemInset->active_self());
  EXPECT_FALSE(w->twoItemInset->active_self());
}

TEST_F(GeneralWindows, TheSpacersCentreOneOrTwoCards) {
  for (int32_t level = 1; level <= 20; ++level) {
    SCOPED_TRACE(level);
    const size_t n = TMBUIWindowLevelUp::GetArrivals(level).size();
    auto* w = Open<TMBUIWindowLevelUp>({level});
    EXPECT_EQ(w->oneItemInset->active_self(), n == 1);
    EXPECT_EQ(w->twoItemInset->active_self(), n == 2);
    w->object().Destroy();
  }
}

TEST_F(GeneralWindows, ArrivalIconsScaleByTheItemsKind) {
  struct Case {
    Kind kind;
    int32_t item;
    float scale;
  };
  for (const Case& c :
       {Case{Kind::Item, 5000002, 0.6f}, Case{Kind::Item, 2000004, 0.8f}, Case{Kind::Item, 7000001, 0.8f},
        Case{Kind::Item, 99999999, 1}, Case{Kind::Room, 5000002, 1}}) {
    SCOPED_TRACE(c.item);
    EXPECT_FLOAT_EQ(TMBUIWindowLevelUp::ArrivalScale(c.kind, c.item), c.scale);
  }
  const std::vector<const TMBItemMetaDataBase*> decos =
      TMBMetaDataBinder::instance().itemMetaData().GetCollection(ITEM_TYPE_CAT_DECO);
  ASSERT_FALSE(decos.empty());
  EXPECT_FLOAT_EQ(TMBUIWindowLevelUp::ArrivalScale(Kind::Item, decos.front()->itemId), 0.45f);
}

// Day 3: the first two days stamped, the third marked; its gems show as gems, the money days as money.
TEST_F(GeneralWindows, AttendanceStampsTheDaysBeforeTodayAndShowsEachDaysReward) {
  auto* w = Open<TMBUIWindowAttendance>({int32_t{3}});
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    const auto& c = w->cells[static_cast<size_t>(n - 1)];
    EXPECT_EQ(c.collected->active_self(), n < 3);
    EXPECT_EQ(c.today->active_self(), n == 3);
    EXPECT_EQ(c.dayLabel->text(), std::to_string(n) + "일째");
  }
  const auto& third = w->cells[2];
  EXPECT_FALSE(third.money->active_self());
  EXPECT_TRUE(third.gem->active_self());
  EXPECT_EQ(third.reward->text(), "5 보석");
  EXPECT_TRUE(w->cells[0].money->active_self());
  EXPECT_FALSE(w->cells[0].gem->active_self());
  EXPECT_EQ(w->cells[0].reward->text(), "200 골드");
  // 0 and 1 both mean the first day.
  auto* first = Open<TMBUIWindowAttendance>({int32_t{0}});
  EXPECT_EQ(first->today, 1);
  EXPECT_TRUE(first->cells[0].today->active_self());
}

// Confirming asks once for today's present and stops being pressable; the server's answer stamps the
// day and closes the window a second of game time later. An answer for a day outside the week
// stamps nothing and still closes it.
TEST_F(GeneralWindows, AttendanceAsksOnceAndClosesASecondAfterThePresent) {
  for (int32_t answered : {3, 8}) {
    SCOPED_TRACE(answered);
    if (front_) front_->sent.clear();
    auto* w = Open<TMBUIWindowAttendance>({int32_t{3}});
    w->ConfirmControl()->Press();
    w->Confirm();
    ASSERT_NE(front_, nullptr);
    const auto presents = front_->All<M_ReqPresentMe>(msgid::M_ReqPresentMe);
    ASSERT_EQ(presents.size(), 1u);
    const auto& req = presents[0];
    EXPECT_EQ(req->Eventid(), 3);
    EXPECT_FALSE(w->ConfirmControl()->interactable());
    router().evt_AttendancePresentRewarded.Fire(answered);
    const bool stamped = w->cells[2].collected->active_self();
    EXPECT_EQ(stamped, answered == 3);
    // Closing may destroy the window: follow it through a reference that knows.
    engine::ObjectRef<TMBUIWindowAttendance> window = w;
    rt.RunFrames(15, 1.0 / 30);
    ASSERT_NE(window.get(), nullptr);
    EXPECT_TRUE(window->object().active_self());
    rt.RunFrames(20, 1.0 / 30);
    EXPECT_TRUE(window.get() == nullptr || !window->object().active_self());
  }
}

// A claim that did not go out, cut or held back, gets no answer to close the window: it stays
// pressable for another try, and the try that goes out is the one asked.
TEST_F(GeneralWindows, AnAttendanceClaimThatDidNotGoOutCanBeMadeAgain) {
  ASSERT_NE(front_, nullptr);
  auto* w = Open<TMBUIWindowAttendance>({int32_t{3}});
  for (const bool cut : {true, false}) {
    SCOPED_TRACE(cut ? "line cut" : "held back");
    front_->connected = !cut;
    front_->heldBack = !cut;
    w->Confirm();
    EXPECT_TRUE(w->ConfirmControl()->interactable());
    EXPECT_FALSE(w->rewardRequested);
  }
  front_->connected = true;
  front_->heldBack = false;
  w->Confirm();
  w->Confirm();
  EXPECT_FALSE(w->ConfirmControl()->interactable());
  EXPECT_EQ(front_->Count(msgid::M_ReqPresentMe), 3u) << "two that did not go out and one that did";
}

TEST_F(GeneralWindows, InGameNoticeTitlesAndRunsItsProcedureOnce) {
  int runs = 0;
  auto proc = std::make_shared<TMBUIOKProcedure>([&runs] { ++runs; });
  auto* w = Open<TMBUIWindowInGameNotice>({std::string(), std::string("점검 [ff0000]안내[-]"), proc});
  EXPECT_EQ(w->Heading()->text(), "공지사항");
  EXPECT_NE(w->noticeBody->text().find("점검"), std::string::npos);
  EXPECT_EQ(w->noticeBody->text().find("[ff0000]"), std::string::npos) << "colour markup is converted";
  w->ConfirmControl()->Press();
  w->Confirm();
  EXPECT_EQ(runs, 1);
  auto* titled = Open<TMBUIWindowInGameNotice>({std::string("제목"), std::string("본문")});
  EXPECT_EQ(titled->Heading()->text(), "제목");
}

TEST_F(GeneralWindows, StartUpNoticeTextWinsOverAPictureAndHidingMarksTheDay) {
  engine::Settings::Game().DeleteAll();
  auto* w = Open<TMBUIWindowNotice>(
      {int32_t{42}, std::string("오늘의 소식"), std::string("https://127.0.0.1:1/x.png")});
  EXPECT_TRUE(w->imageUrl.empty()) << "a text notice loads no picture";
  EXPECT_EQ(w->imageRequest, nullptr);
  EXPECT_TRUE(w->noticeBody->object().active_self());
  const float viewport = w->scroll->viewport()->rect().height;
  EXPECT_FLOAT_EQ(w->scroll->content()->size_delta().y, viewport) << "a short text gets the viewport's page";
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "줄 " + std::to_string(i) + "\n";
  w->ShowText(longText);
  EXPECT_FLOAT_EQ(w->scroll->content()->size_delta().y, w->noticeBody->rect_transform().size_delta().y + 40);
  EXPECT_GT(w->scroll->content()->size_delta().y, viewport);
  struct Hidden : TMBSubscriber {
    void On(int32_t id) { ids.push_back(id); }
    std::vector<int32_t> ids;
  } hidden;
  router().evt_NoticeHiddenToday.Register({&hidden, &Hidden::On});
  w->SuppressForToday();
  EXPECT_EQ(hidden.ids, std::vector<int32_t>{42}) << "the day's mark is asked for the notice's own sequence";
  EXPECT_FALSE(w->object().active_self());
}

// A picture address that is not https is refused without a request and the page says so.
TEST_F(GeneralWindows, APictureNoticeOffTheSecureWebShowsTheFailureText) {
  auto* w = Open<TMBUIWindowNotice>({int32_t{7}, std::any(), std::string("file:///etc/passwd")});
  rt.StepFor(1.0 / 30);
  EXPECT_EQ(w->imageRequest, nullptr);
  EXPECT_NE(w->noticeBody->text().find(TMBUIWindowNotice::ImageFailedText), std::string::npos);
  EXPECT_FALSE(w->noticeImage->enabled());
}

}  // namespace
}  // namespace tmb::windows_test

namespace tmb::windows_test {
namespace {

class TermsReceiver : public engine::ComponentOf<TermsReceiver> {
 public:
  TermsReceiver() { AnswerMessage("OnTermsDestroyed", &TermsReceiver::Told); }
  std::string TypeName() const override { return "TermsReceiver"; }
  void Told() { ++told; }
  int told = 0;
};

// Untouchable for its first 0.6 seconds; one switch on and off again keeps it; both on close it at
// once, for good, and the waiting object is told once.
TEST_F(WindowTest, TermsCloseOnceBothSwitchesAreOn) {
  engine::SceneObject* waiting = rt.CreateObject("Intro");
  auto* receiver = waiting->AddComponent<TermsReceiver>();
  engine::SceneObject* o = rt.CreateObject("Terms");
  o->SetActive(false);
  auto* terms = o->AddComponent<TMBUIWindowTerms>();
  terms->serviceTerms = "[ff0000]이용약관[-]";
  terms->destroyMessageReceiver = waiting;
  o->SetActive(true);
  EXPECT_FALSE(terms->visibility->interactable());
  EXPECT_FLOAT_EQ(terms->visibility->alpha(), 0);
  EXPECT_EQ(TMBKilnUI::OpenModalCount(), 1);
  rt.RunFrames(15, 1.0 / 30);
  EXPECT_FALSE(terms->visibility->interactable());
  rt.RunFrames(6, 1.0 / 30);
  EXPECT_TRUE(terms->visibility->interactable());
  EXPECT_FLOAT_EQ(terms->visibility->alpha(), 1);
  auto* text =
      o->FindChild("TermsCanvas/TermsContent/Frame/Service/Document/Text")->GetComponent<engine::ui::Text>();
  EXPECT_EQ(text->text().find("[ff0000]"), std::string::npos);
  EXPECT_NE(text->text().find("이용약관"), std::string::npos);

  terms->serviceConsent->set_is_on(true);
  terms->serviceConsent->set_is_on(false);
  terms->privacyConsent->set_is_on(true);
  EXPECT_TRUE(o->active_self());
  EXPECT_FALSE(terms->accepted);
  terms->serviceConsent->set_is_on(true);
  EXPECT_TRUE(terms->accepted);
  EXPECT_FALSE(o->active_self());
  EXPECT_EQ(receiver->told, 1);
  EXPECT_EQ(TMBKilnUI::OpenModalCount(), 0);
  rt.StepFor(1.0 / 30);
  EXPECT_EQ(receiver->told, 1);
}

}  // namespace
}  // namespace tmb::windows_test

namespace tmb::windows_test {
namespace {

class NoteWindow : public engine::ComponentOf<NoteWindow, TMBKilnUIComposeWindow> {
 public:
  std::string TypeName() const override { return "NoteWindow"; }
  int32_t CharacterLimit() const override { return 5; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::MailWrite;
  }
  void Confirm() override { sent = CommitDraft(); }
  std::string sent;
};

class AddFriendWindow : public engine::ComponentOf<AddFriendWindow, TMBKilnUIFriendConfirm> {
 public:
  std::string TypeName() const override { return "AddFriendWindow"; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::FriendAddConfirm;
  }
  void Submit(engine::Component* owner, const std::string& id) override {
    submittedTo = owner;
    submitted.push_back(id);
  }
  engine::Component* submittedTo = nullptr;
  std::vector<std::string> submitted;
};

// The counter follows the text and never passes the limit; letters still being composed make the
// confirm button pressable, and committing the draft takes them in.
TEST_F(WindowTest, ComposeCountsLettersAndTakesInTheComposedOnes) {
  engine::SceneObject* o = rt.CreateObject("Compose");
  o->SetActive(false);
  auto* w = o->AddComponent<NoteWindow>();
  w->buttons = {{"@BtnText_Cancel", "Dismiss"}, {"@BtnText_OK", "Confirm"}};
  o->SetActive(true);
  ASSERT_NE(w->input, nullptr);
  EXPECT_EQ(w->letterCount->text(), "(0/5)");
  EXPECT_FALSE(w->ConfirmControl()->interactable());
  w->input->ActivateInputField();
  w->input->SetComposition("ㅎ");
  w->RefreshInput();
  EXPECT_TRUE(w->HasText());
  EXPECT_TRUE(w->ConfirmControl()->interactable());
  w->input->TypeText("안녕하세요 반가워요");
  EXPECT_EQ(w->letterCount->text(), "(5/5)");
  w->ConfirmControl()->Press();
  EXPECT_EQ(engine::ui::Utf8Length(w->sent), 5u);
  EXPECT_EQ(w->sent, w->Draft());
}

TEST_F(WindowTest, AFriendConfirmationSubmitsForItsFriendAndCloses) {
  engine::SceneObject* o = rt.CreateObject("FriendAdd");
  o->SetActive(false);
  auto* w = o->AddComponent<AddFriendWindow>();
  w->buttons = {{"@BtnText_Cancel", "Dismiss"}, {"@BtnText_OK", "Confirm"}};
  o->SetActive(true);
  engine::SceneObject* owner = rt.CreateObject("Friends");
  auto* controller = owner->AddComponent<TermsReceiver>();
  w->SetFriend("friend-dubu", "<b>두부</b>", "file:///not-a-web-picture.png", controller);
  EXPECT_EQ(w->friendName->parsed_text(), "<b>두부</b>");
  w->ConfirmControl()->Press();
  EXPECT_EQ(w->submitted, std::vector<std::string>{"friend-dubu"});
  EXPECT_EQ(w->submittedTo, controller);
  EXPECT_FALSE(o->active_self());
}

}  // namespace
}  // namespace tmb::windows_test

namespace tmb {
void InstallPlayerStateSeams();
}

namespace tmb::windows_test {
namespace {

class QuestRewardWindow : public GeneralWindows {
 protected:
  void SetUp() override {
    GeneralWindows::SetUp();
    TMBSeamRegistry::Clear("TMBUIWindowQuestReward.");
    TMBUIWindowQuestReward::readEntry.Fill([](const std::any& a) -> std::optional<TMBQuestRewardEntry> {
      if (const auto* e = std::any_cast<TMBQuestRewardEntry>(&a)) return *e;
      return std::nullopt;
    });
    TMBLocalization::SetTable({{"@QuestRewardPopUpDescription", "{1}: {0}"}, {"@GameMoney", "골드"}});
  }
  void TearDown() override {
    TMBSeamRegistry::Clear("TMBUIWindowQuestReward.");
    GeneralWindows::TearDown();
  }
  static std::vector<float> Shown(TMBUIWindowQuestReward* w) {
    std::vector<float> xs;
    for (engine::SceneObject* slot : w->elements->object().children())
      if (slot->active_self())
        xs.push_back(slot->GetComponent<engine::ui::RectTransform>()->anchored_position().x);
    return xs;
  }
};

// Slots sit around the middle by how many there are; more rewards than slots show as many as fit.
TEST_F(QuestRewardWindow, SlotsSpreadByTheirCount) {
  using E = TMBQuestRewardEntry::Element;
  struct Case {
    std::vector<E> elements;
    std::vector<float> xs;
  };
  for (const Case& c : {Case{{{0, 10}}, {0}}, Case{{{0, 10}, {3, 2}}, {-66, 66}},
                        Case{{{0, 10}, {3, 2}, {4, 1}}, {-132, 0, 132}},
                        Case{{{0, 10}, {3, 2}, {4, 1}, {1, 5}}, {-132, 0, 132}}}) {
    SCOPED_TRACE(c.elements.size());
    TMBQuestRewardEntry entry{2000001, 0, "첫 부탁", 0, "", c.elements};
    auto* w = Open<TMBUIWindowQuestReward>({std::any(entry)});
    EXPECT_EQ(Shown(w), c.xs);
    w->object().Destroy();
  }
}

// Without a record of its quest giver the card stays where it was designed and the description names
// the default giver; money shows the amount and its caption.
TEST_F(QuestRewardWindow, AQuestWithoutItsGiverHidesThePortrait) {
  TMBQuestRewardEntry entry{2000001, 0, "첫 부탁", 99, "", {{0, 120}}};
  TMBNpcInfo npcs;
  auto* w = Open<TMBUIWindowQuestReward>({std::any(entry)});
  EXPECT_FALSE(w->character->active_self());
  EXPECT_EQ(w->Card()->anchored_position(), w->dialogPosition);
  const TMBNpcProperty* popoki = npcs.Get(TMBNpcProperty::Popoki00);
  ASSERT_NE(popoki, nullptr);
  EXPECT_EQ(w->description->text(), popoki->name + ": 첫 부탁");
  engine::SceneObject* slot = w->elements->object().children().front();
  EXPECT_EQ(slot->FindChild("Amount")->GetComponent<engine::ui::Text>()->text(), "120");
  EXPECT_EQ(slot->FindChild("Title")->GetComponent<engine::ui::Text>()->text(), "골드");
}

// A reward's value is the table's: one past 32 bits, or no number at all, shows held to what 32 bits
// carry, money, experience and gems alike.
TEST_F(QuestRewardWindow, ARewardBeyond32BitsShowsHeldToThem) {
  constexpr double most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t type;
    double value;
    const char* shown;
  };
  for (const Case& c :
       {Case{0, most, "2147483647"}, Case{0, 1e30, "2147483647"}, Case{1, 1e300, "2147483647"},
        Case{0, least, "-2147483648"}, Case{1, -1e300, "-2147483648"}, Case{4, 1e30, "2147483647"},
        Case{0, std::nan(""), "0"}, Case{0, 120.5, "120"}}) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << c.value);
    TMBQuestRewardEntry entry{2000001, 0, "첫 부탁", 0, "", {{c.type, c.value}}};
    auto* w = Open<TMBUIWindowQuestReward>({std::any(entry)});
    engine::SceneObject* slot = w->elements->object().children().front();
    EXPECT_EQ(slot->FindChild("Amount")->GetComponent<engine::ui::Text>()->text(), c.shown);
    w->object().Destroy();
  }
}

// A daily quest that paid no experience, 50 money and 3 bells shows money and bells only.
TEST_F(QuestRewardWindow, ADailyQuestShowsWhatItPaid) {
  auto daily = TimeQuest::CreateBuilder().SetQuestid(4000001).SetCatid(1).Build();
  auto* w = Open<TMBUIWindowQuestReward>({std::any(daily), int32_t{50}, int32_t{0}, int32_t{3}});
  EXPECT_EQ(Shown(w), (std::vector<float>{-66, 66}));
  EXPECT_FALSE(w->character->active_self());
}

// A timed quest names its cat as the player wrote the name, tags and placeholders included.
TEST_F(QuestRewardWindow, ATimedQuestNamesItsCatAsWritten) {
  InstallPlayerStateSeams();
  TMBGameContextBinder::ResetSingletonForTesting();
  const std::string name = "[ff0000]{0}<b>{CatName#1}";
  auto cat = std::make_shared<TMBCatProperty>();
  cat->cuid = 7;
  cat->catId = 1;
  cat->SetName(name);
  TMBGameContextBinder::instance()->catContainer()->AddCatProperty(cat);
  auto daily = TimeQuest::CreateBuilder().SetQuestid(4000001).SetCatid(1).Build();
  auto* w = Open<TMBUIWindowQuestReward>({std::any(daily), int32_t{50}, int32_t{0}, int32_t{3}});
  std::u32string shown;
  for (const auto& c : engine::ui::ParseRichText(w->description->text(), true)) {
    shown.push_back(c.ch);
    EXPECT_FALSE(c.bold || c.has_color) << w->description->text();
  }
  EXPECT_EQ(engine::ui::Utf32ToUtf8(shown), name + ": ");
  TMBGameContextBinder::ResetSingletonForTesting();
}

// An upgrade's money price is the table's, lowered by the cats' skill: one at the top of 32 bits shows as
// it is, and a player without that money is sent to the booth, no upgrade asked for.
class UpgradeWindow : public GeneralWindows {
 protected:
  void SetUp() override {
    // The player's money comes with the player state.
    InstallPlayerStateSeams();
    GeneralWindows::SetUp();
  }
  // A sample farm (4000001, guid 9) at `level`, standing in the house.
  TMBFurnitureBase* Farm(int32_t level) {
    auto* farm = rt.CreateObject("Farm")->AddComponent<TMBFurnitureBase>();
    farm->property = std::make_shared<TMBFurnitureProperty>();
    farm->property->type = FURNITURE_TYPE_FARM;
    farm->property->id = 4000001;
    farm->property->fguid = 9;
    auto held = std::make_shared<TMBFurnitureFarmProperty>();
    held->level = level;
    farm->property->derivedProperty = held;
    return farm;
  }
};

TEST_F(UpgradeWindow, APriceAtTheTopOf32BitsIsNoneToPay) {
  const TMBFarmMetaData* row = TMBMetaDataBinder::instance().itemMetaData().GetFarmData(4000001);
  ASSERT_TRUE(row && !row->upgradePrices.empty());
  // The sample row with the price changed, put back after.
  int32_t& price = const_cast<TMBFarmMetaData*>(row)->upgradePrices[0];
  const int32_t sample = price;
  price = std::numeric_limits<int32_t>::max();
  TMBFurnitureBase* farm = Farm(1);
  TMBGlobalBinder::instance()->UserInfo()->MyInfo.SetMoney(1000);
  auto* w = Open<TMBUIWindowUpgrade>({farm});
  price = sample;
  EXPECT_EQ(w->requiredMoney, std::numeric_limits<int32_t>::max());
  front_->sent.clear();
  w->OnClickMoneyOpen();
  EXPECT_EQ(front_->Count(msgid::M_ReqUpgradeFurniture), 0u);
}

// The slots a farm has now and after the upgrade come from the table row and the farm's level: figures
// past 32 bits show as the most they carry, never wrapped.
TEST_F(UpgradeWindow, SlotCountsPast32BitsShowHeldToThem) {
  const TMBFarmMetaData* row = TMBMetaDataBinder::instance().itemMetaData().GetFarmData(4000001);
  ASSERT_TRUE(row && !row->upgradePrices.empty());
  auto* held = const_cast<TMBFarmMetaData*>(row);
  const int32_t sampleSlots = held->defaultSlotCount, sampleIncrease = held->upgradeIncrease;
  TMBLocalization::SetTable({{"@DescFarmLevel", "{0}"}});
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t slots, increase, level;
    std::string now, next;
  } cases[] = {
      {2, 1, 1, "2", "3"},
      {kMax, 1, 1, std::to_string(kMax), std::to_string(kMax)},
      {2, kMax, 3, std::to_string(kMax), std::to_string(kMax)},
      {kMin, -1, 1, std::to_string(kMin), std::to_string(kMin)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.slots << " " << c.increase << " " << c.level);
    held->defaultSlotCount = c.slots;
    held->upgradeIncrease = c.increase;
    TMBFurnitureBase* farm = Farm(c.level);
    engine::SceneObject* o = farm->object_ptr();
    auto* w = Open<TMBUIWindowUpgrade>({farm});
    EXPECT_EQ(w->currentLevel->text(), c.now);
    EXPECT_EQ(w->nextLevel->text(), c.next);
    w->object().Destroy();
    o->Destroy();
  }
  held->defaultSlotCount = sampleSlots;
  held->upgradeIncrease = sampleIncrease;
}

// The cats' upgrade skill line tells how much the skill takes off the table's price: a discount past what
// 32 bits carry (a large skill value at a high cat level) tells the most they do.
TEST_F(UpgradeWindow, ASkillDiscountPast32BitsTellsTheMostTheyCarry) {
  TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  testing::LoadSampleTables({&tables.passiveSkillMetaData()});
  TMBLocalization::SetTable({{"@PassiveSkill_UpgradeDiscount", "-{0}"}});
  TMBGameContextBinder::ResetSingletonForTesting();
  TMBGlobalCatSkillContainer* skills = TMBGameContextBinder::instance()->catSkillContainer();
  ASSERT_NE(skills, nullptr);
  const TMBFarmMetaData* row = tables.itemMetaData().GetFarmData(4000001);
  ASSERT_TRUE(row && row->upgradePrices[0] > 0);
  const struct {
    float value;
    std::string shown;
  } cases[] = {
      {100, "-" + std::to_string(row->upgradePrices[0])},
      {1e9f, "-" + std::to_string(std::numeric_limits<int32_t>::max())},
      {3e38f, "-" + std::to_string(std::numeric_limits<int32_t>::max())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    skills->ClearPassiveSkill();
    skills->AddPassiveSkill(TMBUIWindowUpgrade::kUpgradeSkill,
                            {TMBUIWindowUpgrade::kUpgradeSkill, 1, 1, c.value});
    TMBFurnitureBase* farm = Farm(1);
    engine::SceneObject* o = farm->object_ptr();
    auto* w = Open<TMBUIWindowUpgrade>({farm});
    EXPECT_TRUE(w->SkillShown());
    EXPECT_EQ(w->SkillLine(), c.shown);
    w->object().Destroy();
    o->Destroy();
  }
  TMBGameContextBinder::ResetSingletonForTesting();
}

// Closing fires the close event once; a second close while inactive does nothing.
TEST_F(QuestRewardWindow, ClosingTellsTheQuestsOnce) {
  struct Closed : TMBSubscriber {
    int n = 0;
    void On() { ++n; }
  } closed;
  router().evt_QuestRewardPopUpClose.Register({&closed, &Closed::On});
  TMBQuestRewardEntry entry{2000001, 0, "첫 부탁", 0, "", {{0, 10}}};
  auto* w = Open<TMBUIWindowQuestReward>({std::any(entry)});
  w->ConfirmControl()->Press();
  w->OnClickClose();
  EXPECT_EQ(closed.n, 1);
  router().evt_QuestRewardPopUpClose.UnRegister({&closed, &Closed::On});
}

}  // namespace
}  // namespace tmb::windows_test
