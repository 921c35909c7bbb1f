// The mail controller in a running world: the box opens with its first pages, read marks and
// deletions go to the server as one request each and none is lost behind the packet filter, the
// container changes only on the server's confirmation, an opened gift's pile named without its count
// keeps the held count, and letters written by players show as typed.

#include "features/mail/mail_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/state_machine.h"
#include "data/state/inventory.h"
#include "data/state/mail_container.h"
#include "features/mail/mail_install.h"
#include "protocol/gift.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "tests/features/mail/mail_fixture.h"

namespace tmb::testing {
namespace {

TEST_F(MailWorld, OpeningTheBoxAsksForTheFirstPagesOnlyWhileMoreMayCome) {
  router->evt_GlobalMenuButtonClick.Fire(TMBUIGlobalMenuButton_Types::Mail);
  EXPECT_EQ(front->SentIds(), (std::vector<int32_t>{msgid::M_ReqGetMaillist, msgid::M_ReqGetNoticelist}));
  auto first = M_ReqGetMaillist::ParseFrom(std::span<const uint8_t>(front->sent[0].second));
  EXPECT_TRUE(first->HasMguid());
  EXPECT_EQ(first->Mguid(), 0);

  // A full page leaves paging open and the next page asks below its lowest id.
  LetterPage(100, 10);
  EXPECT_FALSE(box->NoMoreMail);
  EXPECT_EQ(box->UnreadMailCount(), 10);
  router->evt_MailListRequest.Fire();
  EXPECT_EQ(front->sent.back().first, msgid::M_ReqGetMaillist);
  EXPECT_EQ(M_ReqGetMaillist::ParseFrom(std::span<const uint8_t>(front->sent.back().second))->Mguid(), 91);
  // A short page ends it; a push never does, and a push without its letter files nothing.
  LetterPage(90, 3);
  EXPECT_TRUE(box->NoMoreMail);
  front->OnDispatch(M_NtfRecvMail::CreateBuilder().Build());
  EXPECT_EQ(box->Mails().size(), 13u);
  EXPECT_EQ(Held(0), nullptr);
  front->OnDispatch(M_NtfRecvMail::CreateBuilder().SetMail(Letter(200, "N")).Build());
  EXPECT_EQ(box->UnreadMailCount(), 14);

  // Both lists known to the end: the box opens with no request.
  front->OnDispatch(M_RpyGetNoticelist::CreateBuilder().Build());
  front->Settle(msgid::M_RpyGetNoticelist);
  const size_t before = front->sent.size();
  router->evt_MailShowList.Fire();
  EXPECT_EQ(front->sent.size(), before);

  // In edit mode the box stays shut.
  box->NoMoreMail = false;
  binder->State()->IsDeploymentMode = true;
  router->evt_MailShowList.Fire();
  binder->State()->IsDeploymentMode = false;
  EXPECT_EQ(front->sent.size(), before);
}

// A letter, notice or gift the server sent without its id is not filed: as the lowest id it would
// send the next page request back to the newest page, again and again.
TEST_F(MailWorld, AnEntryWithoutAnIdIsNotFiledAndPagingGoesOnBelowTheRest) {
  const MsgPtr<Mail> noId = Mail::CreateBuilder().SetState("N").SetFromKakaoid("friend-a").Build();
  const MsgPtr<Gift> noGguid = Gift::CreateBuilder().SetState("N").SetMoney(10).Build();
  auto letters = M_RpyGetMaillist::CreateBuilder();
  auto notices = M_RpyGetNoticelist::CreateBuilder();
  auto gifts = M_RpyGetGiftlist::CreateBuilder();
  for (int i = 0; i < 9; ++i) {
    letters.AddMail(Letter(100 - i, "N"));
    notices.AddNotice(Letter(200 - i, "N"));
    gifts.AddGift(Gift::CreateBuilder().SetGguid(300 - i).SetState("N").SetMoney(10).Build());
  }
  letters.AddMail(noId);
  notices.AddNotice(noId);
  gifts.AddGift(noGguid);
  front->OnDispatch(letters.Build());
  front->OnDispatch(notices.Build());
  front->OnDispatch(gifts.Build());
  front->OnDispatch(M_NtfRecvMail::CreateBuilder().SetMail(noId).Build());
  front->OnDispatch(M_NtfRecvNotice::CreateBuilder().AddNotice(noId).Build());
  for (int32_t id : {msgid::M_RpyGetMaillist, msgid::M_RpyGetNoticelist, msgid::M_RpyGetGiftlist})
    front->Settle(id);

  struct Case {
    const char* kind;
    size_t held;
    bool anyWithoutId;
    std::function<void()> next;
    std::function<int64_t()> asked;
  };
  auto last = [this](auto parse) { return parse(std::span<const uint8_t>(front->sent.back().second)); };
  const std::vector<Case> cases = {
      {"letters", box->Mails().size(),
       std::any_of(box->Mails().begin(), box->Mails().end(), [](const auto& m) { return m.mguid == 0; }),
       [this] { router->evt_MailListRequest.Fire(); },
       [&] { return last([](auto b) { return M_ReqGetMaillist::ParseFrom(b)->Mguid(); }); }},
      {"notices", box->Notices().size(),
       std::any_of(box->Notices().begin(), box->Notices().end(), [](const auto& m) { return m.mguid == 0; }),
       [this] { router->evt_NoticeListRequest.Fire(); },
       [&] { return last([](auto b) { return M_ReqGetNoticelist::ParseFrom(b)->Mguid(); }); }},
      {"gifts", box->Gifts().size(),
       std::any_of(box->Gifts().begin(), box->Gifts().end(), [](const auto& g) { return g.gguid == 0; }),
       [this] { router->evt_GiftMailRequest.Fire(); },
       [&] { return last([](auto b) { return M_ReqGetGiftlist::ParseFrom(b)->Gguid(); }); }},
  };
  const std::vector<int64_t> lowest{92, 192, 292};
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(c.held, 9u) << c.kind;
    EXPECT_FALSE(c.anyWithoutId) << c.kind;
    c.next();
    EXPECT_EQ(c.asked(), lowest[i]) << c.kind << ": the next page is asked below the lowest id held";
  }
  EXPECT_EQ(box->UnreadMailCount(), 9);
  EXPECT_EQ(box->UnreadNoticeCount(), 9);
  EXPECT_EQ(box->UnOpenedGiftCount(), 9);
}

// An opening's answer names its gift, or 0 for all of them; one that names none opens none.
TEST_F(MailWorld, AnOpenedGiftsAnswerWithoutItsIdOpensNoGift) {
  front->OnDispatch(M_RpyGetGiftlist::CreateBuilder()
                        .AddGift(Gift::CreateBuilder().SetGguid(7).SetState("N").SetMoney(10).Build())
                        .AddGift(Gift::CreateBuilder().SetGguid(8).SetState("N").SetMoney(20).Build())
                        .Build());
  front->Settle(msgid::M_RpyGetGiftlist);
  ASSERT_EQ(box->UnOpenedGiftCount(), 2);
  using Result = M_RpyOpenGift::Types::Result;
  struct Case {
    const char* name;
    MsgPtr<M_RpyOpenGift> reply;
    int32_t unopened;
  };
  const Case cases[] = {
      {"without its id", M_RpyOpenGift::CreateBuilder().SetResult(Result::RESULT_SUCCESS).Build(), 2},
      {"naming gift 8", M_RpyOpenGift::CreateBuilder().SetResult(Result::RESULT_SUCCESS).SetGguid(8).Build(),
       1},
  };
  for (const Case& c : cases) {
    front->OnDispatch(c.reply);
    EXPECT_EQ(box->UnOpenedGiftCount(), c.unopened) << c.name;
  }
  for (const TMBGiftProperty& g : box->Gifts()) EXPECT_EQ(g.IsOpened(), g.gguid == 8) << g.gguid;
}

// A pile the opened gift's answer names without its count keeps the count held; one with its count
// takes it.
TEST_F(MailWorld, AnOpenedGiftsPileNamedWithoutItsCountKeepsTheHeldCount) {
  TMBGlobalInventory& inventory = *context->inventory();
  inventory.UpdateItems({{701, 2000001, 3}, {702, 2000002, 5}}, ItemEvent::GetItemList);
  front->OnDispatch(M_RpyOpenGift::CreateBuilder()
                        .SetResult(M_RpyOpenGift::Types::Result::RESULT_SUCCESS)
                        .SetGguid(7)
                        .AddItem(Item::CreateBuilder().SetIguid(701).SetItemid(2000001))
                        .AddItem(Item::CreateBuilder().SetIguid(702).SetItemid(2000002).SetCnt(6))
                        .Build());
  ASSERT_NE(inventory.GetItem(701), nullptr);
  EXPECT_EQ(inventory.GetItem(701)->cnt, 3);
  ASSERT_NE(inventory.GetItem(702), nullptr);
  EXPECT_EQ(inventory.GetItem(702)->cnt, 6);
}

TEST_F(MailWorld, ReadMarksHeldBehindTheFilterGoOutWhenTheReplySettles) {
  LetterPage(10, 3);
  router->evt_MailAsRead.Fire(Held(10));
  router->evt_MailAsRead.Fire(Held(9));
  EXPECT_EQ(Changes<M_ReqUpdateMail>(msgid::M_ReqUpdateMail),
            (std::vector<std::pair<int64_t, std::string>>{{10, "R"}}));
  EXPECT_EQ(mail->HeldChanges().size(), 1u);
  // The container changes only on the server's word.
  EXPECT_TRUE(Held(10)->IsNew());
  front->OnDispatch(M_RpyUpdateMail::CreateBuilder()
                        .SetResult(M_RpyUpdateMail::Types::Result::RESULT_SUCCESS)
                        .AddMail(Mail::CreateBuilder().SetMguid(10).SetState("R").Build())
                        .Build());
  front->Settle(msgid::M_RpyUpdateMail);
  EXPECT_TRUE(Held(10)->IsRead());
  EXPECT_EQ(Held(10)->fromNickName, "A");  // an empty sender keeps the held one
  EXPECT_EQ(box->UnreadMailCount(), 2);
  EXPECT_EQ(Changes<M_ReqUpdateMail>(msgid::M_ReqUpdateMail),
            (std::vector<std::pair<int64_t, std::string>>{{10, "R"}, {9, "R"}}));
  EXPECT_TRUE(mail->HeldChanges().empty());

  // A refused change leaves the letter as it was; a read letter is not marked again.
  front->OnDispatch(M_RpyUpdateMail::CreateBuilder()
                        .SetResult(M_RpyUpdateMail::Types::Result::RESULT_FAIL_INVALID_MAIL)
                        .AddMail(Mail::CreateBuilder().SetMguid(9).SetState("R").Build())
                        .Build());
  front->Settle(msgid::M_RpyUpdateMail);
  EXPECT_TRUE(Held(9)->IsNew());
  router->evt_MailAsRead.Fire(Held(10));
  EXPECT_EQ(Changes<M_ReqUpdateMail>(msgid::M_ReqUpdateMail).size(), 2u);

  // Without a connection the mark waits for the restored session.
  front->connected = false;
  router->evt_MailAsRead.Fire(Held(8));
  front->connected = true;
  router->evt_SessionRestored.Fire();
  EXPECT_EQ(Changes<M_ReqUpdateMail>(msgid::M_ReqUpdateMail).back(),
            (std::pair<int64_t, std::string>{8, "R"}));
  EXPECT_TRUE(mail->HeldChanges().empty());
}

TEST_F(MailWorld, AnUpdateWithoutAStateKeepsTheHeldOneOfALetterAndANotice) {
  LetterPage(10, 2);
  front->OnDispatch(M_RpyGetNoticelist::CreateBuilder().AddNotice(Letter(20, "N")).Build());
  front->Settle(msgid::M_RpyGetNoticelist);
  ASSERT_EQ(box->UnreadMailCount(), 2);
  ASSERT_EQ(box->UnreadNoticeCount(), 1);
  // The sender still lands, so the entry was matched: only the missing state is kept.
  front->OnDispatch(M_RpyUpdateMail::CreateBuilder()
                        .SetResult(M_RpyUpdateMail::Types::Result::RESULT_SUCCESS)
                        .AddMail(Mail::CreateBuilder().SetMguid(10).SetFromNickname("B").Build())
                        .AddMail(Mail::CreateBuilder().SetMguid(9).SetState("R").Build())
                        .Build());
  front->Settle(msgid::M_RpyUpdateMail);
  front->OnDispatch(M_RpyUpdateNotice::CreateBuilder()
                        .SetResult(M_RpyUpdateNotice::Types::Result::RESULT_SUCCESS)
                        .AddNotice(Mail::CreateBuilder().SetMguid(20).SetFromNickname("C").Build())
                        .Build());
  front->Settle(msgid::M_RpyUpdateNotice);
  EXPECT_EQ(Held(10)->fromNickName, "B");
  EXPECT_TRUE(Held(10)->IsNew());
  EXPECT_TRUE(Held(9)->IsRead());
  EXPECT_EQ(box->UnreadMailCount(), 1);
  ASSERT_EQ(box->Notices().size(), 1u);
  EXPECT_EQ(box->Notices()[0].fromNickName, "C");
  EXPECT_TRUE(box->Notices()[0].IsNew());
  EXPECT_EQ(box->UnreadNoticeCount(), 1);
}

TEST_F(MailWorld, DeletingSelectedRowsIsOneRequestPerKind) {
  LetterPage(10, 3, "R");
  router->evt_MailGroupDelete.Fire(std::vector<TMBMailProperty*>{Held(10), Held(9), Held(8)});
  EXPECT_EQ(Changes<M_ReqUpdateMail>(msgid::M_ReqUpdateMail),
            (std::vector<std::pair<int64_t, std::string>>{{10, "D"}, {9, "D"}, {8, "D"}}));
  EXPECT_EQ(front->SentIds().size(), 1u);
  auto req = M_ReqUpdateMail::ParseFrom(std::span<const uint8_t>(front->sent[0].second));
  EXPECT_FALSE(req->HasMguid());
  EXPECT_FALSE(req->GetMail(0).HasMessage());

  TMBMailProperty notice;
  notice.mguid = 5;
  notice.state = "N";
  notice.isNotice = true;
  front->pending.clear();
  router->evt_MailGroupDelete.Fire(std::vector<TMBMailProperty*>{&notice, Held(10)});
  EXPECT_EQ(Changes<M_ReqUpdateNotice>(msgid::M_ReqUpdateNotice),
            (std::vector<std::pair<int64_t, std::string>>{{5, "D"}}))
      << "a mixed selection goes as one request of each kind";
  EXPECT_EQ(Changes<M_ReqUpdateMail>(msgid::M_ReqUpdateMail),
            (std::vector<std::pair<int64_t, std::string>>{{10, "D"}, {9, "D"}, {8, "D"}, {10, "D"}}));
  router->evt_MailGroupDelete.Fire(std::vector<TMBMailProperty*>{});
  EXPECT_EQ(front->SentIds().size(), 3u);
}

TEST_F(MailWorld, PlayersTextShowsAsTypedWhileTheGamesOwnMarkupStays) {
  auto record = [](int64_t id, const char* text, const char* from, const char* nickname) {
    TMBMailRecord r;
    r.mguid = id;
    r.state = "N";
    r.message = text;
    r.from_kakaoid = from;
    r.from_nickname = nickname;
    return r;
  };
  struct Case {
    const char* name;
    TMBMailRecord record;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"a player's letter", record(1, "[FF0000]red<b>", "friend-a", "[FF0000]A"),
       TMBMarkup::Escape("[FF0000]red<b>")},
      {"the game's own notice", record(2, "[FF0000]sale[-]", "NOTICE", "GM"), "[FF0000]sale[-]"},
  };
  for (const Case& c : cases) EXPECT_EQ(box->CreateMessageBody(&c.record), c.shown) << c.name;

  // A cat reward names a cat only for a whole-number cat id.
  TMBMailRecord reward = record(3, "", "CAT_REWARD", "12abc");
  const std::string partial = box->CreateMessageBody(&reward);
  reward.from_nickname = "x";
  EXPECT_EQ(partial, box->CreateMessageBody(&reward));

  // Forming the bodies again starts from the letter's own text, not from the shown one.
  front->OnDispatch(
      M_RpyGetMaillist::CreateBuilder().AddMail(Letter(7, "N", "friend-a", "A", "[b]x")).Build());
  box->UpdateContents();
  EXPECT_EQ(Held(7)->message, TMBMarkup::Escape("[b]x"));
}

TEST_F(MailWorld, WritingInAFriendsHouseNeedsAMutualFriend) {
  info->MyInfo.AddFriend(Record("friend-b", 5, 1));
  info->MyInfo.AddFriend(Record("friend-c", 5, 0));
  info->SceneInfo.SetKakaoId("friend-c");
  info->SceneInfo.SetKakaoName("C");
  router->evt_GlobalMenuButtonClick.Fire(TMBUIGlobalMenuButton_Types::Mail);
  EXPECT_TRUE(Queued(TMBControllerModalWindow::Types::MailWrite).empty());
  ASSERT_EQ(popups.lines.size(), 1u);
  EXPECT_NE(popups.lines[0].find("MailWritingIsAvailableOnlyBothFriend"), std::string::npos)
      << popups.lines[0];
  EXPECT_TRUE(front->sent.empty());

  info->SceneInfo.SetKakaoId("friend-b");
  info->SceneInfo.SetKakaoName("B");
  router->evt_GlobalMenuButtonClick.Fire(TMBUIGlobalMenuButton_Types::Mail);
  EXPECT_EQ(popups.lines.size(), 1u) << "a mutual friend takes letters";
  EXPECT_TRUE(front->sent.empty()) << "the player's own box stays shut in a friend's house";
}

}  // namespace
}  // namespace tmb::testing
