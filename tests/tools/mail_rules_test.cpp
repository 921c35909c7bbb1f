// The loopback game server's letters and notices, as the sample world serves them: pages of ten
// below the lowest id held, state changes only for the player's own, and letters only to mutual
// friends with a text of at most 120 characters, filed in the friend's box.

#include "tools/game_server/mail_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/mail.tmb.h"
#include "tools/game_server/sample_world.h"

namespace tmb::loopback {
namespace {

// Keeps the page's own order, so front() is the first letter served and the comparison with 1503,
// 1502, 1501 also checks that ids run downwards.
std::vector<int64_t> Ids(const MsgPtr<M_RpyGetMaillist>& page) {
  std::vector<int64_t> ids;
  for (const auto& m : page->MailList()) ids.push_back(m->Mguid());
  return ids;
}

// A vector of pairs rather than a map keeps the order of the changes and lets one id appear twice,
// which the case that deletes and reads 1520 in a single request relies on.
MsgPtr<M_ReqUpdateMail> Change(std::vector<std::pair<int64_t, std::string>> changes) {
  auto b = M_ReqUpdateMail::CreateBuilder();
  for (const auto& [id, state] : changes)
    b.AddMail(Mail::CreateBuilder().SetMguid(id).SetState(state).Build());
  return b.Build();
}

TEST(MailRules, TheSampleBoxPagesByTensBelowTheLowestIdHeld) {
  SampleWorld world;
  auto mail = world.MailBox();
  ASSERT_EQ(world.mails.size(), 23u);
  // An id of 0 stands for no letter held yet and serves the newest page. The 23 letters run from
  // 1523 to 1501, so the pages hold 1523 to 1514, 1513 to 1504 and the last three.
  auto page = [&](int64_t below) {
    return mail->LetterPage(*M_ReqGetMaillist::CreateBuilder().SetMguid(below).Build());
  };
  const auto first = page(0);
  ASSERT_EQ(first->MailCount(), 10);
  EXPECT_EQ(Ids(first).front(), 1523);
  EXPECT_EQ(Ids(page(1514)).size(), 10u);
  EXPECT_EQ(Ids(page(1504)), (std::vector<int64_t>{1503, 1502, 1501}));

  // Deleted letters leave the pages.
  ASSERT_EQ(mail->UpdateLetters(*Change({{1523, "D"}}))->Result(),
            M_RpyUpdateMail::Types::Result::RESULT_SUCCESS);
  EXPECT_EQ(Ids(page(0)).front(), 1522);
  // Comparing one page with the whole list works only while the sample's notices fit on a single
  // page.
  auto notices = mail->NoticePage(*M_ReqGetNoticelist::CreateBuilder().SetMguid(0).Build());
  EXPECT_EQ(notices->NoticeCount(), static_cast<int32_t>(world.notices.size()));
}

TEST(MailRules, AChangeNamingALetterNotThePlayersChangesNothing) {
  using R = M_RpyUpdateMail::Types::Result;
  SampleWorld world;
  auto mail = world.MailBox();
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, std::string>> changes;
    R result;
  };
  // The cases run in order against one box and build on each other: the fourth deletes 1521, which
  // is why the fifth is refused for reading it.
  const std::vector<Case> cases = {
      {"another player's letter among the player's", {{1522, "R"}, {77, "D"}}, R::RESULT_FAIL_INVALID_MAIL},
      {"a state no player sets", {{1522, "N"}}, R::RESULT_FAIL_INVALID_STATE},
      {"nothing named", {}, R::RESULT_FAIL_INVALID_MAIL},
      {"read and deleted together", {{1522, "R"}, {1521, "D"}}, R::RESULT_SUCCESS},
      {"a deleted letter is not read again", {{1521, "R"}}, R::RESULT_FAIL_INVALID_STATE},
      {"deleted and read again in one change", {{1520, "D"}, {1520, "R"}}, R::RESULT_FAIL_INVALID_STATE},
  };
  // Taken before any case runs. The last case starts with a deletion of 1520 that would be valid
  // alone, so finding this same state at the end shows that a refused change is not half applied.
  const std::string before1520 = [&] {
    for (const auto& l : mail->Letters())
      if (l.mguid == 1520) return l.state;
    return std::string();
  }();
  // If 1520 began as deleted, the comparison at the end could not tell a rolled back deletion from
  // one that was kept.
  ASSERT_NE(before1520, "D");
  for (const Case& c : cases) {
    const auto reply = mail->UpdateLetters(*Change(c.changes));
    EXPECT_EQ(reply->Result(), c.result) << c.name;
    // A success answers with as many letters as were changed, a refusal with none.
    EXPECT_EQ(reply->MailCount(), c.result == R::RESULT_SUCCESS ? static_cast<int32_t>(c.changes.size()) : 0)
        << c.name;
  }
  const auto letters = mail->Letters();
  auto stateOf = [&](int64_t id) {
    for (const auto& l : letters)
      if (l.mguid == id) return l.state;
    return std::string();
  };
  EXPECT_EQ(stateOf(1522), "R");
  EXPECT_EQ(stateOf(1521), "D");
  EXPECT_EQ(stateOf(1520), before1520);
}

TEST(MailRules, ALetterGoesOnlyToAMutualFriendWithinTheLength) {
  using R = M_RpySendMail::Types::Result;
  SampleWorld world;
  auto mail = world.MailBox();
  std::string longest;
  // Each of these characters takes three bytes in UTF-8, so the text is 360 bytes long and passes
  // only if the limit counts characters, not bytes.
  for (int i = 0; i < 120; ++i) longest += "가";
  struct Case {
    const char* name;
    std::string to, text, type;
    R result;
  };
  // A one-way friend is refused with the same result as a stranger, so the reply does not tell the
  // two apart.
  const std::vector<Case> cases = {
      {"a mutual friend", "friend-chorong", "안녕", "N", R::RESULT_SUCCESS},
      {"120 characters of three bytes each", "friend-dubu", longest, "N", R::RESULT_SUCCESS},
      {"121 characters", "friend-dubu", longest + "a", "N", R::RESULT_FAIL_INVALID_ARGUMENT},
      {"an empty text", "friend-dubu", "", "N", R::RESULT_FAIL_INVALID_ARGUMENT},
      {"a one-way friend", "friend-borimom", "안녕", "N", R::RESULT_FAIL_INVALID_KAKAOID},
      {"a stranger", "someone", "안녕", "N", R::RESULT_FAIL_INVALID_KAKAOID},
  };
  for (const Case& c : cases) {
    const auto reply = mail->Send(
        *M_ReqSendMail::CreateBuilder().SetKakaoid(c.to).SetMessage(c.text).SetMailtype(c.type).Build(), 50);
    EXPECT_EQ(reply->Result(), c.result) << c.name;
    // The mail type comes back on refusals too.
    EXPECT_EQ(reply->Mailtype(), c.type) << c.name;
  }
  ASSERT_EQ(mail->Box("friend-chorong").size(), 1u);
  EXPECT_EQ(mail->Box("friend-chorong")[0].message, "안녕");
  EXPECT_EQ(mail->Box("friend-chorong")[0].fromKakaoid, world.kakaoid);
  // Three letters were tried for this friend and one was within the limits, so a count of one
  // shows that refused letters are not filed.
  EXPECT_EQ(mail->Box("friend-dubu").size(), 1u);
  EXPECT_TRUE(mail->Box("friend-borimom").empty());
}

}  // namespace
}  // namespace tmb::loopback
