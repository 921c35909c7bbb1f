// The letter's reading and writing windows through the modal window controller: a letter from a
// mutual friend offers a reply that opens the writing window addressed to the sender and a delete
// that goes to the server; the writing window sends a letter only to a mutual friend and only a text
// the chat filter passes, takes a recipient chosen in the friend picker, and closes only once the
// letter went out, keeping the text otherwise.

#include "features/mail/mail_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/global_util.h"
#include "engine/runtime.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/mail/mail_delivery.h"
#include "tests/features/mail/mail_fixture.h"

namespace tmb::testing {
namespace {

class MailWindows : public MailWorld {
 protected:
  void SetUp() override {
    MailWorld::SetUp();
    info->MyInfo.AddFriend(Record("friend-b", 5, 1));
    info->MyInfo.AddFriend(Record("friend-c", 5, 0));
    TMBGlobalUtil::SetForbiddenWords({}, {"바보"});
  }
  void TearDown() override {
    TMBGlobalUtil::SetForbiddenWords({}, {});
    MailWorld::TearDown();
  }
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
  front->OnDispatch(M_RpySendMail::CreateBuilder()
                        .SetResult(M_RpySendMail::Types::Result::RESULT_FAIL)
                        .SetMailtype("N")
                        .Build());
  EXPECT_TRUE(scenes().empty());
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

}  // namespace
}  // namespace tmb::testing
