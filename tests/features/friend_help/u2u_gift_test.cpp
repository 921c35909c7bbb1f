// Gifts between players without a server: the level is checked before anything is asked; each check
// reply opens the gift list, starts the purchase or shows its refusal (the friend's name as written);
// each send reply settles the store purchase and files the server's copy, or shows its failure; and
// the gems a package shows, with its bonus only while the bonus runs, are computed exactly; the
// confirmation stays open while its check is held back; a check reply acts for the friend it names.

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "data/state/mail_container.h"
#include "data/tables/shop_tables.h"
#include "data/tables/table_common.h"
#include "engine/runtime.h"
#include "engine/ui/selectable.h"
#include "features/friend_help/friend_help_install.h"
#include "features/friend_help/u2u_gift_controller.h"
#include "features/mail/friend_gift_window.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/features/friends/friends_fixture.h"

namespace tmb::testing {
namespace {

using CheckResult = M_RpyCheckSendGift::Types::Result;
using SendResult = M_RpySendGift::Types::Result;

// Adds the gift controller to the friends' world. A test acts on it in two ways, by the request
// event on the router or by a server reply through the front. It reads the outcome from three
// places: the requests recorded in the front, the lines of the popups, and the gift container,
// which holds the recipient and the product between a check and its purchase.
class U2UGiftTest : public FriendsWorld {
 protected:
  void SetUp() override {
    FriendsWorld::SetUp();
    InstallFriendHelp();
    // The controller joins while the object holding the controllers is inactive, and a step runs
    // after it is switched on again, so the setup below meets a controller that is already
    // running.
    controllers->SetActive(false);
    gifts = controllers->AddComponent<TMBControllerU2UGift>();
    controllers->SetActive(true);
    runtime_->Step();
    TMBFriendRecord odd = Record("friend-odd");
    // Colour markup inside the nickname lets a test tell a name shown as written from one the text
    // renderer would take for a colour.
    odd.nickname = "[FF0000]보리[-]";
    info->MyInfo.AddFriend(odd);
    gift = context->u2uContainer();
    // A fatal failure here keeps the test body from running, so the bodies use the container
    // without checking it again.
    ASSERT_NE(gift, nullptr);
  }
  // Decodes the recorded check requests, in the order sent, to pairs of package id and friend.
  // Other messages are skipped, so an empty result says that no check went out, not that nothing
  // was sent.
  std::vector<std::pair<int32_t, std::string>> Checks() const {
    std::vector<std::pair<int32_t, std::string>> out;
    for (const auto& [id, body] : front->sent) {
      if (id != msgid::M_ReqCheckSendGift) continue;
      auto req = M_ReqCheckSendGift::ParseFrom(std::span<const uint8_t>(body));
      out.emplace_back(req->Cashshopid(), req->Kakaoid());
    }
    return out;
  }
  // The reply built here names no friend, so the recipient already held in the container is the
  // one acted for. Settling afterwards ends the wait for the reply, as a check still waiting would
  // hold back the next one.
  void CheckReply(CheckResult r, int32_t cashShopId) {
    front->OnDispatch(M_RpyCheckSendGift::CreateBuilder().SetResult(r).SetCashshopid(cashShopId).Build());
    front->Settle(msgid::M_RpyCheckSendGift);
  }
  // Builds the line a titled popup leaves in the recorder. The title is looked up at the call, so
  // a test that sets its own text table must do so before it builds its expectations.
  static std::string Popup(const std::string& text) {
    return TMBLocalization::Get("@GlobalPopupTitle") + " / " + text;
  }

  TMBControllerU2UGift* gifts = nullptr;
  TMBGlobalU2UGiftContainer* gift = nullptr;
};

TEST_F(U2UGiftTest, BelowTheLevelNothingIsAskedAndFromItTheServerIsAskedAboutTheFriend) {
  struct Case {
    int32_t level;
    std::vector<std::pair<int32_t, std::string>> checks;
    std::vector<std::string> popups;
  };
  // Levels 9 and 10 are the two sides of the limit. The id 0 in the expected check asks about the
  // friend alone, with no package chosen yet.
  const std::vector<Case> cases = {
      {9, {}, {Popup(TMBLocalization::Get("@U2UGiftFailMessage_LowLevel"))}},
      {10, {{0, "friend-odd"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    front->sent.clear();
    // A check left waiting by an earlier case would hold back this one's, and the list of checks
    // would then be empty for the wrong reason.
    front->pending.clear();
    popups.lines.clear();
    info->MyInfo.SetLevel(c.level);
    info->MyInfo.SyncDisplayLevel();
    router->evt_U2UGiftRequested.Fire(std::string("friend-odd"));
    EXPECT_EQ(Checks(), c.checks);
    EXPECT_EQ(popups.lines, c.popups);
    EXPECT_EQ(gift->RecipientKakaoId, "friend-odd") << "the recipient is kept either way";
  }
}

TEST_F(U2UGiftTest, EachCheckReplyOpensTheListBuysOrShowsItsRefusal) {
  const std::string nick = "[FF0000]보리[-]";
  // If escaping left this nickname unchanged, the case that expects the name as written would pass
  // without any escaping being done.
  ASSERT_NE(TMBMarkup::Escape(nick), nick);
  struct Case {
    const char* name;
    CheckResult result;
    int32_t cashShopId;
    std::optional<std::string> popup;
    bool listOpens;
    std::string product;
  };
  // On success the package id decides: 0 opens the list, 21002 is found in the table and starts
  // the purchase of its product, and 21999 is not found, so neither happens and no popup shows.
  // The refusals carry 0, and their result alone picks the text.
  const std::vector<Case> cases = {
      {"allowed: the list", CheckResult::RESULT_SUCCESS, 0, std::nullopt, true, ""},
      {"the package allowed: its product", CheckResult::RESULT_SUCCESS, 21002, std::nullopt, false,
       "com.keld.tambletkr.product22"},
      {"a package the table lacks", CheckResult::RESULT_SUCCESS, 21999, std::nullopt, false, ""},
      {"level", CheckResult::RESULT_FAIL_NOT_ENOUGH_LEVEL, 0,
       Popup(TMBLocalization::Get("@U2UGiftFailMessage_LowLevel")), false, ""},
      {"day's count", CheckResult::RESULT_FAIL_NOT_ENOUGH_COUNT, 0,
       Popup(TMBLocalization::Get("@U2UGiftFailMessage_DailyGiftCount")), false, ""},
      {"sent today, the name as written", CheckResult::RESULT_FAIL_ALREADY_SENT_KAKAOID, 0,
       Popup(TMBFormat(TMBLocalization::Get("@U2UGiftFailMessage_AlreadySent"), TMBMarkup::Escape(nick))),
       false, ""},
      {"full box", CheckResult::RESULT_FAIL_ALREADY_FULL_GIFT, 0,
       Popup(TMBLocalization::Get("@U2UGiftFailMessage_RecipientMaxRecv")), false, ""},
      {"no such friend", CheckResult::RESULT_FAIL_CANT_FIND_KAKAOID, 0,
       TMBFormat(TMBLocalization::Get("@CommonFail2"), 615, 6), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A list left open by an earlier case would count as opened by this one, so the windows are
    // closed and given two frames before the reply.
    windows->CloseAll();
    Frames(2);
    popups.lines.clear();
    // Clearing drops the product of the case before, which would otherwise fail the cases that
    // expect none. The recipient goes with it and has to be set again before the reply.
    gift->Clear();
    gift->RecipientKakaoId = "friend-odd";
    CheckReply(c.result, c.cashShopId);
    Frames(1);
    // There is no active window in the cases that open nothing, so the pointer is tested before
    // its type is read.
    const auto* active = windows->ActiveWindowInfo();
    const bool listOpen = active && active->type == TMBControllerFullScreenWindow::Types::U2UGift;
    EXPECT_EQ(listOpen, c.listOpens);
    if (listOpen) {
      auto* list = active->windowObject->GetComponent<TMBUIFSWindowU2UGift>();
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->RecipientKakaoId, "friend-odd");
      EXPECT_EQ(list->RecipientNickname(), nick);
    }
    EXPECT_EQ(gift->ProductId, c.product);
    // The purchase is the store's to speak of (here: that it is not ready).
    if (!c.product.empty()) continue;
    if (c.popup) {
      ASSERT_EQ(popups.lines.size(), 1u);
      // The expected text is searched for within the line, since the general failure text is given
      // here without a title while the other refusals include theirs.
      EXPECT_NE(popups.lines[0].find(*c.popup), std::string::npos) << popups.lines[0];
    } else {
      EXPECT_TRUE(popups.lines.empty());
    }
  }
}

// The confirmation closes only once its check went out: one held back behind a check still waiting
// leaves it open, to be confirmed again once that is answered.
TEST_F(U2UGiftTest, AGiftCheckHeldBackLeavesItsConfirmationOpen) {
  // The window's data holds the address of this row, not a copy, so the row has to outlive the
  // window and stands at the top of the test.
  TMBCashShopData row;
  row.cash_shop_id = 21001;
  row.name = "보석 10개";
  row.amount = 10;
  row.buy_price = 1200;
  // Runs three frames before looking, so that an opening or a closing started just before can take
  // effect. A window already on its way out counts as gone.
  auto shown = [this]() -> TMBUIWindowU2UGift* {
    Frames(3);
    for (auto* w : engine::Runtime::Current()->FindObjectsOfType<TMBUIWindowU2UGift>(false))
      if (w->is_active_and_enabled() && !w->Closing()) return w;
    return nullptr;
  };
  modal->EnqueueWindow(TMBControllerModalWindow::Types::U2UGiftAlert,
                       std::make_shared<TMBWindowData>(TMBWindowData{std::string("friend-odd"), &row}));
  TMBUIWindowU2UGift* w = shown();
  ASSERT_NE(w, nullptr);
  // Marking the request as waiting stands in for an earlier check without its answer, which is
  // what holds the next one back.
  front->pending.insert(msgid::M_ReqCheckSendGift);
  w->ConfirmControl()->Press();
  // Comparing the pointers shows that the very same window stayed, not that another was opened in
  // its place.
  EXPECT_EQ(shown(), w) << "held back: the window stays";
  EXPECT_TRUE(Checks().empty());
  front->Settle(msgid::M_RpyCheckSendGift);
  w->ConfirmControl()->Press();
  // The check carries the row's own id, 21001, where a request made from the friend alone carries
  // 0.
  EXPECT_EQ(Checks(), (std::vector<std::pair<int32_t, std::string>>{{21001, "friend-odd"}}));
  EXPECT_EQ(shown(), nullptr) << "sent: the window goes";
}

// A package checked for one friend while the player asks a gift for another (that check held back
// behind the first): the reply names the friend it was checked for, and the purchase or the refusal is
// for that friend. A reply without a name keeps the one held.
TEST_F(U2UGiftTest, ACheckReplyActsForTheFriendItNamesThoughAnotherWasAskedSince) {
  info->MyInfo.AddFriend(Record("friend-b"));
  // The refusal's text needs its {0}: the two friends' refusals differ in nothing but the name put
  // there.
  TMBLocalization::SetTable({{"GlobalPopupTitle", "알림"},
                             {"U2UGiftFailMessage_AlreadySent", "오늘은 이미 {0}님에게 선물했어요."}});
  struct Case {
    const char* name;
    std::optional<std::string> named;
    CheckResult result;
    std::string recipient, product;
    std::optional<std::string> popup;
  };
  const std::vector<Case> cases = {
      {"the package bought for the one checked", "friend-odd", CheckResult::RESULT_SUCCESS, "friend-odd",
       "com.keld.tambletkr.product22", std::nullopt},
      {"refused for the one checked, named as written", "friend-odd",
       CheckResult::RESULT_FAIL_ALREADY_SENT_KAKAOID, "friend-odd", "",
       Popup(TMBFormat(TMBLocalization::Get("@U2UGiftFailMessage_AlreadySent"),
                       TMBMarkup::Escape("[FF0000]보리[-]")))},
      {"no name: the held one", std::nullopt, CheckResult::RESULT_SUCCESS, "friend-b",
       "com.keld.tambletkr.product22", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    popups.lines.clear();
    gift->Clear();
    gift->RecipientKakaoId = "friend-odd";
    front->sent.clear();
    front->pending = {msgid::M_ReqCheckSendGift};
    // The request makes friend-b the recipient held even though its check does not go out. In the
    // first case the recipient so passes from friend-odd to friend-b, and the reply's name brings
    // it back to friend-odd.
    router->evt_U2UGiftRequested.Fire(std::string("friend-b"));
    ASSERT_TRUE(Checks().empty()) << "the second check is held back";
    auto reply = M_RpyCheckSendGift::CreateBuilder();
    reply.SetResult(c.result).SetCashshopid(c.result == CheckResult::RESULT_SUCCESS ? 21002 : 0);
    // The name is set only where the case has one, so that the last case sends a reply with the
    // field absent, not one with an empty name.
    if (c.named) reply.SetKakaoid(*c.named);
    front->OnDispatch(reply.Build());
    front->Settle(msgid::M_RpyCheckSendGift);
    EXPECT_EQ(gift->RecipientKakaoId, c.recipient);
    EXPECT_EQ(gift->ProductId, c.product);
    // The successful cases go on to the store, whose popups are not this test's concern, so the
    // lines are compared for the refusal alone.
    if (c.popup) {
      EXPECT_EQ(popups.lines, std::vector<std::string>{*c.popup});
    }
  }
}

TEST_F(U2UGiftTest, ASendReplyFilesTheServersCopyOnlyOnSuccessAndShowsOnlyRealFailures) {
  struct Case {
    const char* name;
    SendResult result;
    bool filed;
    std::optional<std::string> popup;
  };
  const std::vector<Case> cases = {
      {"success", SendResult::RESULT_SUCCESS, true, std::nullopt},
      {"held already: quiet", SendResult::RESULT_FAIL_DUPLICATE, false, std::nullopt},
      {"a receipt never taken: quiet", SendResult::RESULT_FAIL_INVALID_ARGUMENT, false, std::nullopt},
      {"billing", SendResult::RESULT_FAIL_BILLING, false,
       TMBFormat(TMBLocalization::Get("@CommonFail2"), 613, 7)},
  };
  // The id rises before each reply, 6101 for the first case to 6104 for the last, so a notice
  // found under the current id can only come from the current reply.
  int64_t mguid = 6100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    popups.lines.clear();
    // Notices stay from case to case, so each case compares with the count it started from: the
    // success raises it by one and the three failures leave it.
    const size_t before = context->mailContainer()->Notices().size();
    // The failures carry a complete mail as well, which leaves the result as the one thing that
    // decides whether it is filed.
    front->OnDispatch(M_RpySendGift::CreateBuilder()
                          .SetResult(c.result)
                          .SetCashshopid(21002)
                          .SetProductid("com.keld.tambletkr.product22")
                          .SetMail(Mail::CreateBuilder()
                                       .SetMguid(++mguid)
                                       .SetState("N")
                                       .SetCashshopid(21002)
                                       .SetFromKakaoid("friend-odd")
                                       .SetFromNickname("[FF0000]보리[-]"))
                          .Build());
    front->Settle(msgid::M_RpySendGift);
    const auto& notices = context->mailContainer()->Notices();
    EXPECT_EQ(notices.size(), before + (c.filed ? 1 : 0));
    if (c.filed) {
      EXPECT_TRUE(
          std::any_of(notices.begin(), notices.end(), [&](const auto& n) { return n.mguid == mguid; }));
    }
    if (c.popup) {
      ASSERT_EQ(popups.lines.size(), 1u);
      EXPECT_NE(popups.lines[0].find(*c.popup), std::string::npos) << popups.lines[0];
    } else {
      EXPECT_TRUE(popups.lines.empty());
    }
  }
}

// The amount is worked out from a row and a time alone, so no world is set up. Noon is used for
// the times, well away from the change of day.
TEST(U2UGiftAmount, TheBonusCountsOnlyWhileItRunsAndInWholeGems) {
  auto at = [](int y, int m, int d) { return TMBTableDateTime::FromCivil(y, m, d, 12); };
  struct Case {
    const char* name;
    int32_t amount, bonus;
    TMBTableDateTime now;
    bool monthly;
    bool promoted;
    int64_t shown;
  };
  // The dated period runs from 20 December to 5 January, the month days from 1 to 7. With 15 gems
  // and 7 percent the sum is 16.05, cut to 16. With 100 and 5 percent it is exactly 105, which a
  // rounding error just below must not cut to 104. On 3 February the dated period is over, so the
  // bonus depends on whether month days are counted.
  const std::vector<Case> cases = {
      {"half again inside the period", 100, 50, at(2027, 1, 1), false, true, 150},
      {"after its end", 100, 50, at(2027, 1, 6), false, false, 100},
      {"16.05 cut to 16", 15, 7, at(2027, 1, 1), false, true, 16},
      {"5 % of 100 is 105, not 104", 100, 5, at(2027, 1, 1), false, true, 105},
      {"no bonus", 100, 0, at(2027, 1, 1), false, false, 100},
      {"on a day of the month the list counts", 100, 10, at(2027, 2, 3), true, true, 110},
      {"the gift window counts no month days", 100, 10, at(2027, 2, 3), false, false, 100},
      {"after the month days", 100, 10, at(2027, 2, 8), true, false, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMBCashShopData row;
    row.amount = c.amount;
    row.event_value = c.bonus;
    row.event_start = TMBTableDateTime::FromCivil(2026, 12, 20);
    row.event_end = TMBTableDateTime::FromCivil(2027, 1, 5);
    // The month days are set in every case, and the flag passed below decides whether they count.
    // Without it 3 February gives the plain 100, with it 110.
    row.monthly_event_start = 1;
    row.monthly_event_end = 7;
    const TMBU2UGiftAmount a = TMBU2UGiftAmount::At(row, c.now, c.monthly);
    EXPECT_EQ(a.promoted, c.promoted);
    EXPECT_EQ(a.amount, c.shown);
  }
}

}  // namespace
}  // namespace tmb::testing
