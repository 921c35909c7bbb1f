// The network front writing through the installed state binding: the lists after log-in fill the
// containers, and after a reconnect the cat list restores what is held without adding to it and the
// log-in keeps the counts it leaves out; a profile update keeps the values its reply leaves out, and the
// new comments counted from the log-in stay within their bounds.

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "core/global_binder.h"
#include "core/seam_registry.h"
#include "core/state_machine.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/social_containers.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "enums/common.tmb.h"
#include "net/login.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/state_binding.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/profile.tmb.h"
#include "state_probe.h"
#include "tests/support/dispatch.h"

namespace tmb {
namespace {

// Feeds server replies through DispatchTo into a TMBNetwork front, then reads the player-state
// containers to see what the binding left there. The fixture starts the player state and installs
// the binding before it builds the front, and drops the front first when it ends. Two switches
// steer the outcome: restoring_, which the front asks for through a seam, and the state's
// IsLoggedIn flag, which tells a first log-in from a reconnect. Tests that depend on a switch set
// it before they dispatch, so the order of their steps matters.
class StateBindingFrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::StartPlayerState();
    InstallNetworkStateBinding();
    // The binding has to be installed by now: the item list test expects a new front's state to be
    // a TMBStateBinding already.
    front_ = std::make_unique<TMBNetwork>(nullptr);
    // The lambda reads restoring_ at each call, so a test can flip the flag between two
    // dispatches. It holds this fixture's pointer and must not be called once the fixture is gone.
    TMBNetwork::isSessionRestoring.Fill([this] { return restoring_; });
  }
  void TearDown() override {
    front_.reset();
    // DefaultState is static and outlives the fixture, so it is cleared before the player state is
    // stopped.
    TMBNetwork::DefaultState() = nullptr;
    testing::StopPlayerState();
  }
  // Only the level varies: two lists name the same cat 901, and the level held shows which of them
  // was applied last.
  static MsgPtr<M_RpyGetCatlist> CatList(int32_t level) {
    return M_RpyGetCatlist::CreateBuilder()
        .SetResult(GlobalResult::RESULT_GET_START)
        .AddCat(Cat::CreateBuilder().SetCguid(901).SetCatid(1).SetName("Nabi").SetLev(level).Build())
        .Build();
  }
  // Declared first, so it is built before SetUp fills a TMBNetwork seam and destroyed after the
  // other members.
  TMBSeamSnapshot frontSeams_{"TMBNetwork."};
  std::unique_ptr<TMBNetwork> front_;
  bool restoring_ = false;
};

TEST_F(StateBindingFrontTest, ItemListSkipsItemsTheTablesLack) {
  ASSERT_NE(dynamic_cast<TMBStateBinding*>(front_->state.get()), nullptr);
  DispatchTo(*front_, M_RpyGetItemlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .AddItem(Item::CreateBuilder().SetIguid(701).SetItemid(2000001).SetCnt(3).Build())
                          .AddItem(Item::CreateBuilder().SetIguid(702).SetItemid(2999999).SetCnt(1).Build())
                          .Build());
  TMBGlobalInventory* inv = engine::Runtime::Current()->FindObjectOfType<TMBGlobalInventory>();
  ASSERT_NE(inv, nullptr);
  ASSERT_NE(inv->GetItem(701), nullptr);
  EXPECT_EQ(inv->GetItem(701)->cnt, 3);
  // The sample tables have no item 2999999, so guid 702 is left out while guid 701 from the same
  // reply is kept.
  EXPECT_EQ(inv->GetItem(702), nullptr);
}

TEST_F(StateBindingFrontTest, CatListAddsThenRestoresInPlace) {
  DispatchTo(*front_, CatList(2));
  EXPECT_EQ(testing::HeldCatLevel(901), 2);
  // From here the front sees a session being restored, so the second list updates cat 901 instead
  // of adding it.
  restoring_ = true;
  DispatchTo(*front_, CatList(4));
  EXPECT_EQ(testing::HeldCatLevel(901), 4);
  // The level alone would not show a doubled cat; the count of one does.
  EXPECT_EQ(testing::HeldCatCount(), 1u);
}

TEST_F(StateBindingFrontTest, AReconnectsLogInKeepsTheCountsItLeavesOutAndNoneIsBelowNone) {
  using Builder = M_RpyLogin::Builder;
  using Me = TMBGlobalUserInfo::MyInfoProperty;
  // One log-in field: a pointer to the builder's setter, and a reader for the player value it ends
  // up in. This lets a single loop run the same steps for every field.
  struct Case {
    const char* field;
    Builder& (Builder::*set)(int32_t);
    int32_t (*read)(const Me&);
    int32_t negativeReadsAs;  // the day of the month is no count: it is taken as sent
  };
  const std::vector<Case> cases = {
      {"daily_login_count", &Builder::SetDailyLoginCount, [](const Me& m) { return m.DailyLoginCount(); }, 0},
      {"cons_daily_login_count", &Builder::SetConsDailyLoginCount,
       [](const Me& m) { return m.ConsDailyLoginCount(); }, 0},
      {"friend_cnt", &Builder::SetFriendCnt, [](const Me& m) { return m.FriendCount(); }, 0},
      {"both_friend_cnt", &Builder::SetBothFriendCnt, [](const Me& m) { return m.BothFriendCount(); }, 0},
      {"daily_invite_cnt", &Builder::SetDailyInviteCnt, [](const Me& m) { return m.DailyInviteCount; }, 0},
      {"monthly_invite_cnt", &Builder::SetMonthlyInviteCnt, [](const Me& m) { return m.MonthlyInviteCount; },
       0},
      {"invite_cnt", &Builder::SetInviteCnt, [](const Me& m) { return m.InviteCount; }, 0},
      {"reset_invite_day", &Builder::SetResetInviteDay, [](const Me& m) { return m.ResetInviteDay; }, -2},
  };
  Me& me = TMBGlobalBinder::instance()->UserInfo()->MyInfo;
  // Makes the first relogin below count as a reconnect rather than a first log-in.
  TMBGlobalBinder::instance()->State()->IsLoggedIn = true;
  // Sends a successful log-in that carries at most one of the tested fields. With a null case all
  // of them are left out and the value is ignored.
  auto relogin = [this](const Case* c, int32_t value) {
    Builder b;
    b.SetResult(M_RpyLogin::Types::Result::RESULT_SUCCESS).SetKakaoid("k-me").SetNickname("me");
    if (c) (b.*c->set)(value);
    DispatchTo(*front_, b.Build());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    relogin(&c, 4);
    EXPECT_EQ(c.read(me), 4);
    relogin(nullptr, 0);
    EXPECT_EQ(c.read(me), 4);
    // A count sent as -2 is held as 0, while reset_invite_day keeps the -2.
    relogin(&c, -2);
    EXPECT_EQ(c.read(me), c.negativeReadsAs);
    // A first log-in starts them from none.
    relogin(&c, 4);
    // The value is back at 4 here, so the 0 read below can only come from the first log-in and not
    // from the earlier negative value.
    TMBGlobalBinder::instance()->State()->IsLoggedIn = false;
    relogin(nullptr, 0);
    EXPECT_EQ(c.read(me), 0);
    // The reply itself has set the flag again. The next case needs that, as its first relogin must
    // be a reconnect.
    ASSERT_TRUE(TMBGlobalBinder::instance()->State()->IsLoggedIn);
  }
}

TEST_F(StateBindingFrontTest, AProfileUpdateKeepsTheValuesItsReplyLeavesOut) {
  using Me = TMBGlobalUserInfo::MyInfoProperty;
  // Nickname, memo, gender, main picture, birth: the player's own values, then the own profile's.
  using Shown = std::vector<std::string>;
  // Flattens both copies of the profile into nine strings, so one comparison covers them all. A
  // missing own profile shows as "-" in the last four places.
  auto shown = [](const Me& m) {
    const auto held = m.userProfiles.find(m.KakaoId());
    const TMBUserProfile* p = held == m.userProfiles.end() ? nullptr : &held->second;
    return Shown{m.NickName(),
                 m.Memo(),
                 TranslateGender(m.Gender()),
                 m.GetMyMainProfileImage(),
                 std::to_string(m.Birth()),
                 p ? p->nickname : "-",
                 p ? p->message : "-",
                 p ? TranslateGender(p->gender) : "-",
                 p ? std::to_string(p->birth) : "-"};
  };
  const Shown before{"me", "hi", "W", "main", "19900101", "me", "hi", "W", "19900101"};
  const Shown after{"me2", "hello", "M", "second", "19990202", "me2", "hello", "M", "19990202"};
  // Positions in Shown, which must stay in the order that the lambda above fills.
  enum {
    kNickname,
    kMemo,
    kGender,
    kUrl,
    kBirth,
    kProfileNickname,
    kProfileMemo,
    kProfileGender,
    kProfileBirth
  };
  Me& me = TMBGlobalBinder::instance()->UserInfo()->MyInfo;
  for (const char* left : {"nickname", "message", "gender", "birth", "url"}) {
    SCOPED_TRACE(left);
    // Each pass begins with a first log-in carrying every value, so nothing is left over from the
    // previous pass.
    TMBGlobalBinder::instance()->State()->IsLoggedIn = false;
    DispatchTo(*front_, M_RpyLogin::CreateBuilder()
                            .SetResult(M_RpyLogin::Types::Result::RESULT_SUCCESS)
                            .SetKakaoid("k-me")
                            .SetNickname("me")
                            .SetMessage("hi")
                            .SetGender("W")
                            .SetBirth(19900101)
                            .SetUrl("main")
                            .AddProfileUrl("second")
                            .Build());
    ASSERT_EQ(shown(me), before);
    // As a string_view the name is compared by its characters; comparing the raw pointers would
    // compare addresses.
    const std::string_view out = left;
    auto b = M_RpyUpdateProfile::CreateBuilder();
    b.SetResult(M_RpyUpdateProfile::Types::Result::RESULT_SUCCESS).AddProfileUrl("main");
    if (out != "nickname") b.SetNickname(after[kNickname]);
    if (out != "message") b.SetMessage(after[kMemo]);
    if (out != "gender") b.SetGender(after[kGender]);
    if (out != "birth") b.SetBirth(19990202);
    if (out != "url") b.SetUrl(after[kUrl]);
    DispatchTo(*front_, b.Build());
    Shown expected = after;
    // Puts the old value back at the given positions. With the nickname left out, places 0 and 5
    // expect "me" and the other seven the new values.
    auto keep = [&](std::initializer_list<int> fields) {
      for (int f : fields) expected[static_cast<size_t>(f)] = before[static_cast<size_t>(f)];
    };
    if (out == "nickname") keep({kNickname, kProfileNickname});
    if (out == "message") keep({kMemo, kProfileMemo});
    if (out == "gender") keep({kGender, kProfileGender});
    if (out == "birth") keep({kBirth, kProfileBirth});
    // One position is enough, as the profile half of Shown holds no picture.
    if (out == "url") keep({kUrl});
    EXPECT_EQ(shown(me), expected);
  }
}

// The log-in's count of new comments and each comment pushed after it: none below none, none past
// what the count holds.
TEST_F(StateBindingFrontTest, ThePushedCommentsCountOnFromTheLogInsCountWithinItsBounds) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t atLogIn, shownAtLogIn, afterPush;
  };
  // A log-in count of -3 shows as 0 and the push makes it 1. At the int32 maximum the push changes
  // nothing, where a plain increment would overflow.
  const Case cases[] = {
      {2, 2, 3}, {-3, 0, 1}, {std::numeric_limits<int32_t>::min(), 0, 1}, {kMax, kMax, kMax}};
  // Raised before each push, so the four comments carry guids 101 to 104 and none repeats.
  int64_t vguid = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atLogIn);
    TMBGlobalBinder::instance()->State()->IsLoggedIn = false;
    DispatchTo(*front_, M_RpyLogin::CreateBuilder()
                            .SetResult(M_RpyLogin::Types::Result::RESULT_SUCCESS)
                            .SetKakaoid("k-me")
                            .SetNickname("me")
                            .SetNewVisitorbookCnt(c.atLogIn)
                            .Build());
    const TMBGlobalVisitorBookContainer* book = TMBGameContextBinder::instance()->visitorBookContainer();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->UnReadNewCommentCount(), c.shownAtLogIn);
    DispatchTo(*front_, M_NtfRecvVisitorBook::CreateBuilder()
                            .SetVisitorbook(VisitorBook::CreateBuilder()
                                                .SetVguid(++vguid)
                                                .SetState("N")
                                                .SetMessage("hi")
                                                .SetFromKakaoid("k-friend")
                                                .Build())
                            .Build());
    // Read through the pointer taken before the push, so the container must have been updated in
    // place.
    EXPECT_EQ(book->UnReadNewCommentCount(), c.afterPush);
  }
}

}  // namespace
}  // namespace tmb
