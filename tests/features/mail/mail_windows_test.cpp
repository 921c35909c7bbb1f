// The letter's reading and writing windows through the modal window controller: a letter from a
// mutual friend offers a reply that opens the writing window addressed to the sender and a delete
// that goes to the server; the writing window sends a letter only to a mutual friend and only a text
// the chat filter passes, takes a recipient chosen in the friend picker, and closes only once the
// letter went out, keeping the text otherwise. The gift's reading window shows what a gift brings,
// opens it in place and follows the server's answer and the gift's expiry, and asks before deleting a
// gift that can still be opened.

#include "features/mail/mail_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/global_util.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/mail/mail_delivery.h"
#include "protocol/gift.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/features/mail/mail_fixture.h"

namespace tmb::testing {
namespace {

class MailWindows : public MailWorld {
 protected:
  void SetUp() override {
    MailWorld::SetUp();
    info->MyInfo.AddFriend(Record("friend-b", 5, 1));
    info->MyInfo.AddFriend(Record("friend-c", 5, 0));
    TMBGlobalUtil::forbiddenWords.Fill([words = std::make_shared<const TMBForbiddenWords>(
                                            TMBForbiddenWords{{}, {"바보"}})] { return words; });
  }
  // The fill above goes with the test.
  TMBSeamSnapshot words_{"TMBGlobalUtil."};
  template <class W>
  W* Shown() {
    Frames(3);
    for (W* w : engine::Runtime::Current()->FindObjectsOfType<W>(false))
      if (w->is_active_and_enabled() && !w->Closing()) return w;
    return nullptr;
  }
  TMBUIWindowMailWrite* Write(const std::string& id, const std::string& name) {
    router->evt_MailWrite.Fire(id, name);
    return Shown<TMBUIWindowMailWrite>();
  }
  std::vector<MsgPtr<M_ReqSendMail>> Letters() const {
    std::vector<MsgPtr<M_ReqSendMail>> out;
    for (const auto& [id, body] : front->sent)
      if (id == msgid::M_ReqSendMail) out.push_back(M_ReqSendMail::ParseFrom(std::span<const uint8_t>(body)));
    return out;
  }
};

TEST_F(MailWindows, ALetterFromAMutualFriendIsAnsweredOrDeleted) {
  TMBMailProperty letter;
  letter.mguid = 41;
  letter.state = "R";
  letter.fromKakaoId = "friend-b";
  letter.fromNickName = "[FF0000]B";
  letter.message = TMBMarkup::Escape("<b>hi</b>");
  router->evt_MailShow.Fire(&letter);
  TMBUIWindowMailRead* read = Shown<TMBUIWindowMailRead>();
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->canReply());
  EXPECT_EQ(TMBMarkup::ToPlain(read->SenderLabel()->text()), "[FF0000]B");
  EXPECT_EQ(TMBMarkup::ToPlain(read->LetterLabel()->text()), "<b>hi</b>");
  read->ConfirmControl()->Press();
  TMBUIWindowMailWrite* write = Shown<TMBUIWindowMailWrite>();
  ASSERT_NE(write, nullptr) << "the reply opens the writing window";
  EXPECT_EQ(write->kakaoId, "friend-b");

  // A letter carrying an item offers no reply; its delete goes to the server.
  write->CloseControl()->Press();
  letter.itemId = 2000001;
  router->evt_MailShow.Fire(&letter);
  read = Shown<TMBUIWindowMailRead>();
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->canReply());
  read->CancelControl()->Press();
  EXPECT_EQ(Changes<M_ReqUpdateMail>(msgid::M_ReqUpdateMail),
            (std::vector<std::pair<int64_t, std::string>>{{41, "D"}}));
}

TEST_F(MailWindows, ALetterGoesOnlyToAMutualFriendWithAFilteredText) {
  TMBUIWindowMailWrite* w = Write("friend-c", "C");
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->CanConfirm()) << "no text yet";
  w->input->set_text("안녕");
  EXPECT_TRUE(w->CanConfirm());
  w->Confirm();
  ASSERT_EQ(popups.lines.size(), 1u);
  EXPECT_NE(popups.lines[0].find("MailWritingIsAvailableOnlyBothFriend"), std::string::npos)
      << popups.lines[0];
  EXPECT_TRUE(Letters().empty());
  EXPECT_FALSE(w->Closing()) << "the text stays for another try";

  // The friend picker's choice becomes the recipient; a filtered word is refused.
  w->ChooseButton()->Press();
  ASSERT_NE(w->FriendPicker(), nullptr);
  router->evt_FriendSelected.Fire(info->MyInfo.FindFriend("friend-b").get());
  EXPECT_EQ(w->kakaoId, "friend-b");
  windows->Close();
  Frames(2);
  EXPECT_EQ(w->FriendPicker(), nullptr);
  w->input->set_text("바-보야");
  w->Confirm();
  EXPECT_EQ(popups.lines.size(), 2u);
  EXPECT_NE(popups.lines[1].find("InvalidChat"), std::string::npos) << popups.lines[1];
  EXPECT_TRUE(Letters().empty());

  // Held back behind a letter still awaiting its reply, it stays open with its text.
  front->pending.insert(msgid::M_ReqSendMail);
  w->input->set_text("잘 지내?");
  w->Confirm();
  EXPECT_FALSE(w->Closing());
  EXPECT_EQ(w->Draft(), "잘 지내?");
  front->pending.clear();
  w->Confirm();
  ASSERT_EQ(Letters().size(), 1u);
  EXPECT_EQ(Letters()[0]->Kakaoid(), "friend-b");
  EXPECT_EQ(Letters()[0]->Message(), "잘 지내?");
  EXPECT_EQ(Letters()[0]->Mailtype(), "N");
  EXPECT_TRUE(w->Closing());
}

TEST_F(MailWindows, WithoutARecipientNothingCanBeSent) {
  TMBUIWindowMailWrite* w = Write("", "");
  ASSERT_NE(w, nullptr);
  w->input->set_text("hello");
  EXPECT_FALSE(w->CanConfirm());
  EXPECT_EQ(w->RecipientLabel()->text(), TMBLocalization::Get("@MailAlert_NoRecipient"));
  w->Confirm();
  EXPECT_TRUE(Letters().empty());
}

TEST_F(MailWindows, ALongRecipientNameKeepsToOneLineDrawnSmaller) {
  TMBUIWindowMailWrite* w = Write("friend-b", "가나다라마바사아자차카타");
  ASSERT_NE(w, nullptr);
  engine::ui::Text* label = w->RecipientLabel();
  ASSERT_NE(label, nullptr);
  ASSERT_NE(label->font(), nullptr);
  EXPECT_EQ(label->text(), "가나다라마바사아자차..");
  EXPECT_EQ(label->line_count(), 1);
  EXPECT_LT(label->font_size_used(), 24.0f);
  EXPECT_GE(label->font_size_used(), 14.0f);
  const engine::ui::RectTransform* rect = engine::ui::RectTransform::Of(label->object());
  ASSERT_NE(rect, nullptr);
  EXPECT_LE(label->layout().width, rect->size().x) << "the name fits its line";

  // A short one is drawn at the full size.
  w->CloseControl()->Press();
  w = Write("friend-b", "비");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->RecipientLabel()->font_size_used(), 24.0f);
}

TEST_F(MailWindows, ALetterSentShowsTheDeliverySceneUntilDismissed) {
  struct Unloads : TMBSubscriber {
    int count = 0;
    void On() { ++count; }
  } unloads;
  router->evt_RequireUnloadUnusedAssets.Register({&unloads, &Unloads::On});
  auto sent = [](const char* type) {
    return M_RpySendMail::CreateBuilder()
        .SetResult(M_RpySendMail::Types::Result::RESULT_SUCCESS)
        .SetMailtype(type)
        .Build();
  };
  auto scenes = [] {
    return engine::Runtime::Current()->FindObjectsOfType<TMBUIMailDeliveryIntroLoader>(false);
  };
  front->OnDispatch(sent("G"));
  EXPECT_TRUE(scenes().empty()) << "only a letter has its scene";
  EXPECT_TRUE(popups.lines.empty());
  // The write window closed as the letter went: a refused one is told, never shown as delivered.
  front->OnDispatch(M_RpySendMail::CreateBuilder()
                        .SetResult(M_RpySendMail::Types::Result::RESULT_FAIL_INVALID_KAKAOID)
                        .SetMailtype("N")
                        .Build());
  EXPECT_TRUE(scenes().empty());
  ASSERT_EQ(popups.lines.size(), 1u);
  EXPECT_NE(popups.lines[0].find("CommonFail2"), std::string::npos) << popups.lines[0];
  front->OnDispatch(sent("N"));
  Frames(1);
  ASSERT_EQ(scenes().size(), 1u);
  TMBUIMailDeliveryIntroLoader* scene = scenes().front();
  EXPECT_TRUE(scene->mail->active_self()) << "the letter's effects are on";
  scene->dismiss->Press();
  Frames(1);
  EXPECT_TRUE(scenes().empty());
  EXPECT_EQ(unloads.count, 1);
  router->evt_RequireUnloadUnusedAssets.UnRegister({&unloads, &Unloads::On});
}

class GiftWindows : public MailWindows {
 protected:
  void SetUp() override {
    MailWindows::SetUp();
    TMBClock::SetSystemTimeSource([this] { return now; });
  }
  void TearDown() override {
    TMBClock::Reset();
    MailWindows::TearDown();
  }
  static TMBGiftRecord Gift(int64_t gguid) {
    TMBGiftRecord g;
    g.gguid = gguid;
    g.state = "N";
    g.from_kakaoid = "friend-b";
    g.from_nickname = "[FF0000]B";
    return g;
  }
  // The gift as the box holds it, shown in its window.
  TMBUIWindowGiftMailRead* Show(const TMBGiftRecord& g) {
    auto page = M_RpyGetGiftlist::CreateBuilder();
    page.AddGift(::tmb::Gift::CreateBuilder()
                     .SetGguid(g.gguid)
                     .SetState(g.state.value_or(""))
                     .SetMoney(g.money.value_or(0))
                     .SetCash(g.cash.value_or(0))
                     .SetBell(g.bell.value_or(0))
                     .SetHeart(g.heart.value_or(0))
                     .SetItemid(g.itemid.value_or(0))
                     .SetCnt(g.cnt.value_or(0))
                     .SetCashshopid(g.cashshopid.value_or(0))
                     .SetMessage(g.message.value_or(""))
                     .SetFromKakaoid(g.from_kakaoid.value_or(""))
                     .SetFromNickname(g.from_nickname.value_or(""))
                     .SetExpireTime(g.expire_time.value_or(0.0))
                     .Build());
    front->OnDispatch(page.Build());
    for (const TMBGiftProperty& held : box->Gifts())
      if (held.gguid == g.gguid) router->evt_GiftMailShow.Fire(const_cast<TMBGiftProperty*>(&held));
    return Shown<TMBUIWindowGiftMailRead>();
  }
  std::vector<int64_t> Opened() const {
    std::vector<int64_t> out;
    for (const auto& [id, body] : front->sent)
      if (id == msgid::M_ReqOpenGift)
        out.push_back(M_ReqOpenGift::ParseFrom(std::span<const uint8_t>(body))->Gguid());
    return out;
  }
  std::vector<std::vector<int64_t>> Deleted() const {
    std::vector<std::vector<int64_t>> out;
    for (const auto& [id, body] : front->sent)
      if (id == msgid::M_ReqDeleteGifts) {
        auto req = M_ReqDeleteGifts::ParseFrom(std::span<const uint8_t>(body));
        out.emplace_back(req->GguidList().begin(), req->GguidList().end());
      }
    return out;
  }
  double now = 1.8e9;
};

// What a gift brings, by the first of its contents that is there; an item shows its count and its
// icon at its kind's scale, an item the tables do not know shows nothing.
TEST_F(GiftWindows, TheRewardShownIsTheFirstOfTheGiftsContents) {
  struct Case {
    const char* what;
    int32_t bell, cash, heart, money, itemId, cnt, cashShopId;
    std::string name, count;
    bool icon;
    float scale;
  };
  const std::vector<Case> cases = {
      {"bells before gems", 20, 5, 0, 0, 0, 0, 0,
       TMBFormat(TMBLocalization::Get("@Gift_RewardMessage_Bell"), 20), "", true, 1},
      {"a paid gift counts as gems", 0, 0, 0, 300, 0, 0, 30001,
       TMBFormat(TMBLocalization::Get("@Gift_RewardMessage_Cash"), 0), "", true, 1},
      {"hearts", 0, 0, 3, 0, 0, 0, 0, TMBFormat(TMBLocalization::Get("@Gift_RewardMessage_Heart"), 3), "",
       true, 1},
      {"money", 0, 0, 0, 1500, 0, 0, 0, TMBFormat(TMBLocalization::Get("@Gift_RewardMessage_Money"), 1500),
       "", true, 1},
      {"a decoration", 0, 0, 0, 0, 5000001, 1200, 0,
       TMBMetaDataBinder::instance().itemMetaData().GetData(5000001)->name, "x1,200", true, 0.5f},
      {"an unknown item", 0, 0, 0, 0, 2999999, 1, 0, "", "", false, 1},
  };
  int64_t id = 100;
  for (const Case& c : cases) {
    TMBGiftRecord g = Gift(++id);
    g.bell = c.bell;
    g.cash = c.cash;
    g.heart = c.heart;
    g.money = c.money;
    g.itemid = c.itemId;
    g.cnt = c.cnt;
    g.cashshopid = c.cashShopId;
    TMBUIWindowGiftMailRead* w = Show(g);
    ASSERT_NE(w, nullptr) << c.what;
    EXPECT_EQ(w->RewardLabel()->text(), c.name) << c.what;
    EXPECT_EQ(w->CountLabel()->text(), c.count) << c.what;
    EXPECT_EQ(w->RewardIcon()->sprite() != nullptr, c.icon) << c.what;
    EXPECT_FLOAT_EQ(w->RewardIcon()->object().transform().local_scale().x, c.scale) << c.what;
    w->CloseControl()->Press();
    Frames(2);
  }
}

// A friend's gift: the name shows as typed; Open sends the request and the window stays, turning to
// the opened state on the server's answer, after which its button only closes.
TEST_F(GiftWindows, OpeningStaysInTheWindowUntilTheServerAnswers) {
  TMBGiftRecord g = Gift(7);
  g.money = 500;
  g.message = "[b]생일[/b] 축하해";
  TMBUIWindowGiftMailRead* w = Show(g);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(TMBMarkup::ToPlain(w->SenderLabel()->text()), "[FF0000]B");
  EXPECT_EQ(TMBMarkup::ToPlain(w->MessageLabel()->text()), "[b]생일[/b] 축하해");
  EXPECT_TRUE(w->ProfileButton()->interactable());
  EXPECT_TRUE(w->wasAvailable());
  EXPECT_EQ(w->TimeLabel()->text(), TMBLocalization::Get("@Gift_ExpireTimePermanent"));
  w->ConfirmControl()->Press();
  EXPECT_EQ(Opened(), (std::vector<int64_t>{7}));
  Frames(2);
  EXPECT_FALSE(w->Closing()) << "the window waits for the answer";

  front->OnDispatch(M_RpyOpenGift::CreateBuilder()
                        .SetResult(M_RpyOpenGift::Types::Result::RESULT_SUCCESS)
                        .SetGguid(7)
                        .SetMoney(info->MyInfo.Money() + 500)
                        .Build());
  front->Settle(msgid::M_RpyOpenGift);
  EXPECT_FALSE(w->wasAvailable());
  EXPECT_EQ(w->StatusLabel()->text(), TMBLocalization::Get("@Gift_OpenedMessage"));
  EXPECT_FLOAT_EQ(w->RewardLabel()->color().a, 0.5f);
  EXPECT_FALSE(w->TimeLabel()->object().active_self());
  w->ConfirmControl()->Press();
  EXPECT_EQ(Opened().size(), 1u) << "an opened gift is not asked for again";
  EXPECT_TRUE(w->Closing());
}

// A gift that expires while its window is shown turns within a second; deleting it then asks nothing,
// while deleting one that can still be opened asks first. The game master's gift opens no profile.
TEST_F(GiftWindows, AGiftExpiringOnScreenTurnsAndDeletingAsksOnlyWhileItCanBeOpened) {
  TMBGiftRecord g = Gift(8);
  g.heart = 2;
  g.from_kakaoid = "ADMIN";
  g.expire_time = now + 30;
  TMBUIWindowGiftMailRead* w = Show(g);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->ProfileButton()->interactable());
  EXPECT_EQ(w->SenderLabel()->text(), "GM" + TMBLocalization::Get("@NpcName_Popoki"));
  EXPECT_TRUE(w->wasAvailable());
  now += 31;
  Frames(1);
  EXPECT_FALSE(w->wasAvailable());
  EXPECT_EQ(w->StatusLabel()->text(), TMBLocalization::Get("@Gift_ExpiredMessage"));
  EXPECT_FALSE(w->TimeLabel()->object().active_self());
  const size_t asked = popups.lines.size();
  w->CancelControl()->Press();
  EXPECT_EQ(popups.lines.size(), asked) << "an expired gift goes without a question";
  EXPECT_EQ(Deleted(), (std::vector<std::vector<int64_t>>{{8}}));
  EXPECT_TRUE(w->Closing());
  Frames(3);

  front->pending.clear();
  w = Show(Gift(9));
  ASSERT_NE(w, nullptr);
  w->CancelControl()->Press();
  ASSERT_EQ(popups.ok.size(), 1u) << "an unopened gift asks first";
  EXPECT_EQ(Deleted().size(), 1u);
  EXPECT_FALSE(w->Closing());
  popups.ok.back()->Call();
  EXPECT_EQ(Deleted(), (std::vector<std::vector<int64_t>>{{8}, {9}}));
  EXPECT_TRUE(w->Closing());
}

}  // namespace
}  // namespace tmb::testing
