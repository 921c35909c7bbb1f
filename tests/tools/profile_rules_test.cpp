// The loopback game server's profiles: an unknown identity is the sample player until the run asks for
// new players, who start without a nickname; pictures come in two passes up to a cap, a seventh is
// refused, and only the player's own addresses are deleted or replaced, a replacement only while its
// picture is held; the nickname rules, the taken names,
// the gender letters and the once-chosen nickname; lookups answer known players only; an account is deleted
// only for the signed-in player's own id.

#include "tools/game_server/profile_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "protocol/friends.tmb.h"
#include "protocol/profile.tmb.h"
#include "tests/paths.h"

namespace tmb::loopback {
namespace {

// Drives the profile rules by way of serialised requests, so a test covers the parsing of a
// request and the form of its reply as well as the decision. Ask packs a message with the player's
// identity, Call picks the handler by message id, and the single reply frame is parsed back.
// Upload builds on Ask to send a whole picture: begin, data and end for the large one, then the
// same for its thumbnail under the name the server gave. Replies are checked against the state
// that the rules object holds, and a player signs in before sending requests.
class ProfileRulesTest : public ::testing::Test {
 protected:
  ProfileRulesTest() : rules(TMB_SOURCE_DIR "/tools/sample_data") {
    ProfileRules::Profile me;
    me.kakaoid = "sample-player";
    me.nickname = "샘플";
    me.gender = "W";
    rules.SetSamplePlayer(me);
    ProfileRules::Profile other;
    other.kakaoid = "friend-chorong";
    other.nickname = "초롱";
    other.url = std::string(ProfileRules::OriginMark) + "/pictures/chorong.png";
    rules.AddPlayer(other);
    // The friend's picture needs real bytes: a refused deletion by another player is proved by
    // these still being there.
    rules.StorePicture("chorong.png", "png");
    rules.SetOrigin("https://127.0.0.1:9");
  }

  // The caller pairs the message id with the reply type by hand; nothing here checks that they
  // belong together. A wrong frame count is reported but does not stop the test, and with no frame
  // at all the at(0) throws rather than reading past the end.
  template <class Reply, class M>
  MsgPtr<Reply> Ask(const std::string& identity, int32_t id, const M& message) {
    GameRequest r{"https", id, message.ToByteArray(), identity};
    // The answer is kept in a named local because the span handed to the parser only views its
    // bytes.
    const GameAnswer a = Call(r);
    EXPECT_EQ(a.frames.size(), 1u);
    return Reply::ParseFrom(std::span<const uint8_t>(a.frames.at(0).body));
  }
  GameAnswer Call(const GameRequest& r) {
    switch (r.id) {
      case msgid::M_ReqUploadProfileBegin:
        return rules.Begin(r);
      case msgid::M_ReqUploadProfile:
        return rules.Piece(r);
      case msgid::M_ReqUploadProfileEnd:
        return rules.End(r);
      case msgid::M_ReqDeleteProfile:
        return rules.Delete(r);
      case msgid::M_ReqCheckNickname:
        return rules.Check(r);
      case msgid::M_ReqUpdateProfile:
        return rules.Update(r);
      case msgid::M_ReqSearchNickname:
        return rules.Search(r);
      case msgid::M_ReqGetProfile:
        return rules.Get(r);
      // Every id not listed above goes to account deletion, so a new kind of request needs its own
      // case before a test sends it.
      default:
        return rules.DeleteMe(r);
    }
  }
  // One whole picture, both passes; the end reply of the thumbnail pass.
  MsgPtr<M_RpyUploadProfileEnd> Upload(const std::string& who, const std::string& large,
                                       const std::string& thumb, const std::string& replaced = "",
                                       const std::function<void(bool thumbnail)>& beforeEnd = {}) {
    using B = M_RpyUploadProfileBegin;
    auto begin = Ask<B>(who, msgid::M_ReqUploadProfileBegin,
                        *M_ReqUploadProfileBegin::CreateBuilder()
                             .SetFilename("pic")
                             .SetDeleteUrl(replaced)
                             .SetThumbnail(0)
                             .Build());
    // A null result means the large pass was refused at its begin. A refusal at an end comes back
    // as a reply instead, and tests rely on telling the two apart.
    if (begin->Result() != B::Types::Result::RESULT_SUCCESS) return nullptr;
    Ask<M_RpyUploadProfile>(who, msgid::M_ReqUploadProfile,
                            *M_ReqUploadProfile::CreateBuilder().SetFilename("pic").SetData(large).Build());
    // The hook runs once the data has arrived and before the pass ends, first with false for the
    // large picture and then with true for the thumbnail. This is where a test can change the
    // player's pictures in the middle of an upload.
    if (beforeEnd) beforeEnd(false);
    auto end = Ask<M_RpyUploadProfileEnd>(who, msgid::M_ReqUploadProfileEnd,
                                          *M_ReqUploadProfileEnd::CreateBuilder()
                                               .SetFilename("pic")
                                               .SetDeleteUrl(replaced)
                                               .SetThumbnail(0)
                                               .Build());
    // No thumbnail is sent after a failed large pass, and largeUrl keeps its earlier value.
    if (end->Result() != M_RpyUploadProfileEnd::Types::Result::RESULT_SUCCESS) return end;
    largeUrl = end->UploadUrl();
    // The thumbnail must go under the server's name for the picture, not under "pic". An address
    // ending in /pictures/abc_large.png is cut to abc_large.png here and to abc by the next line.
    std::string name = end->UploadUrl().substr(end->UploadUrl().rfind('/') + 1);
    name = name.substr(0, name.rfind("_large.png"));
    // The result of this begin is not looked at; the reply returned is the one to the thumbnail's
    // end.
    Ask<B>(who, msgid::M_ReqUploadProfileBegin,
           *M_ReqUploadProfileBegin::CreateBuilder()
                .SetFilename(name)
                .SetDeleteUrl(replaced)
                .SetThumbnail(1)
                .Build());
    Ask<M_RpyUploadProfile>(who, msgid::M_ReqUploadProfile,
                            *M_ReqUploadProfile::CreateBuilder().SetFilename(name).SetData(thumb).Build());
    if (beforeEnd) beforeEnd(true);
    return Ask<M_RpyUploadProfileEnd>(who, msgid::M_ReqUploadProfileEnd,
                                      *M_ReqUploadProfileEnd::CreateBuilder()
                                           .SetFilename(name)
                                           .SetDeleteUrl(replaced)
                                           .SetThumbnail(1)
                                           .Build());
  }

  MsgPtr<M_RpyDeleteProfile> Delete(const std::string& who, const std::string& url) {
    return Ask<M_RpyDeleteProfile>(who, msgid::M_ReqDeleteProfile,
                                   *M_ReqDeleteProfile::CreateBuilder().SetDeleteUrl(url).Build());
  }

  // The test framework builds a new fixture for each test, so players, pictures and the retired
  // sample player never carry over from one test to the next.
  ProfileRules rules;
  std::string largeUrl;  // the last upload's large pass's address
};

TEST_F(ProfileRulesTest, AnUnknownIdentityIsTheSamplePlayerUntilTheRunAsksForNewPlayers) {
  EXPECT_EQ(rules.SignIn("guest-1").nickname, "샘플");
  EXPECT_EQ(rules.SignIn("guest-1").nickname, "샘플") << "known the second time";
  // Another device takes the one sample player with it: its nickname is never held twice.
  EXPECT_EQ(rules.SignIn("guest-2").nickname, "샘플");
  // The sample player moved to guest-2, so the identity that held it before is no longer known.
  EXPECT_FALSE(rules.ProfileOf("guest-1"));
  rules.RetireSamplePlayer();
  const ProfileRules::Profile fresh = rules.SignIn("guest-3");
  EXPECT_EQ(fresh.nickname, "");
  EXPECT_NE(fresh.aguid, 0);
  EXPECT_TRUE(fresh.url.empty() && fresh.pictures.empty());
  // The nickname check names the owner of a nickname, which shows that the sample player's belongs
  // to guest-2 alone.
  auto owner = Ask<M_RpyCheckNickname>("guest-3", msgid::M_ReqCheckNickname,
                                       *M_ReqCheckNickname::CreateBuilder().SetNickname("샘플").Build());
  EXPECT_EQ(owner->Kakaoid(), "guest-2");
  EXPECT_EQ(rules.SignIn("guest-2").nickname, "샘플") << "the sample player stays with its identity";
}

TEST_F(ProfileRulesTest, PicturesAreStoredByteForByteUpToSixAndOnlyOwnOnesChange) {
  rules.SignIn("guest-1");
  auto first = Upload("guest-1", "LARGE-1", "thumb-1");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->Result(), M_RpyUploadProfileEnd::Types::Result::RESULT_SUCCESS);
  EXPECT_EQ(first->Url(), first->UploadUrl()) << "the first picture is the main one";
  EXPECT_TRUE(first->UploadUrl().ends_with("_large.png"));
  EXPECT_EQ(rules.PictureBytes(first->UploadUrl()), "LARGE-1");
  // The thumbnail's address is the large one's without the "_large" part: abc_large.png gives
  // abc.png.
  const std::string thumb = first->UploadUrl().substr(0, first->UploadUrl().rfind("_large.png")) + ".png";
  EXPECT_EQ(rules.PictureBytes(thumb), "thumb-1");
  // Served is asked with the path from /pictures/ on, while PictureBytes takes the full address.
  EXPECT_EQ(rules.Served(thumb.substr(thumb.find("/pictures/"))), "thumb-1");
  for (int i = 2; i <= 6; ++i) ASSERT_TRUE(Upload("guest-1", "L", "t")) << i;
  // The main picture is held in url and the others in pictures, so a full set of six shows as five
  // here.
  EXPECT_EQ(rules.ProfileOf("guest-1")->pictures.size(), 5u);
  EXPECT_EQ(Upload("guest-1", "L", "t"), nullptr) << "a seventh is refused at its begin";
  // A replacement takes the place of the picture it names; another player's address is refused.
  const std::string second = rules.ProfileOf("guest-1")->pictures[0];
  // The set is full, yet a replacement is let in because it leaves the count at six.
  auto replaced = Upload("guest-1", "NEW", "new", second);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(rules.ProfileOf("guest-1")->pictures[0], replaced->UploadUrl());
  // The bytes of the replaced picture go with its address.
  EXPECT_FALSE(rules.PictureBytes(second));
  EXPECT_EQ(Upload("guest-1", "L", "t", "https://127.0.0.1:9/pictures/chorong.png"), nullptr);
  using D = M_RpyDeleteProfile;
  auto foreign = Ask<D>(
      "guest-1", msgid::M_ReqDeleteProfile,
      *M_ReqDeleteProfile::CreateBuilder().SetDeleteUrl("https://127.0.0.1:9/pictures/chorong.png").Build());
  EXPECT_EQ(foreign->Result(), D::Types::Result::RESULT_FAIL_CANT_DELETE);
  EXPECT_TRUE(rules.PictureBytes("https://127.0.0.1:9/pictures/chorong.png"));
  auto own = Ask<D>("guest-1", msgid::M_ReqDeleteProfile,
                    *M_ReqDeleteProfile::CreateBuilder().SetDeleteUrl(first->UploadUrl()).Build());
  EXPECT_EQ(own->Result(), D::Types::Result::RESULT_SUCCESS);
  EXPECT_EQ(own->Url(), replaced->UploadUrl()) << "the next picture becomes the main one";
  // Six pictures less the deleted one leave five: the new main one and four in the list.
  EXPECT_EQ(own->ProfileUrlList().size(), 4u);
}

// The thumbnail pass goes where its large picture was let in: one naming no picture, or another, at a
// full set would pass the cap or replace what was not asked for.
TEST_F(ProfileRulesTest, AThumbnailPassTakesThePlaceItsLargePictureNamed) {
  using Begin = M_RpyUploadProfileBegin;
  using End = M_RpyUploadProfileEnd;
  rules.SignIn("guest-1");
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(Upload("guest-1", "L", "t")) << i;
  // This is a copy, so it stays the state to compare with whatever the passes below do.
  const ProfileRules::Profile full = *rules.ProfileOf("guest-1");
  ASSERT_EQ(full.pictures.size(), 5u);
  // Runs a single pass, where Upload runs both with one address. That lets the thumbnail name a
  // different picture from the large pass, and the data and end are sent even after a refused
  // begin, to show that the end is refused too.
  auto pass = [&](const std::string& name, const std::string& replaced, int32_t thumbnail) {
    auto begin = Ask<Begin>("guest-1", msgid::M_ReqUploadProfileBegin,
                            *M_ReqUploadProfileBegin::CreateBuilder()
                                 .SetFilename(name)
                                 .SetDeleteUrl(replaced)
                                 .SetThumbnail(thumbnail)
                                 .Build());
    Ask<M_RpyUploadProfile>("guest-1", msgid::M_ReqUploadProfile,
                            *M_ReqUploadProfile::CreateBuilder().SetFilename(name).SetData("x").Build());
    auto end = Ask<End>("guest-1", msgid::M_ReqUploadProfileEnd,
                        *M_ReqUploadProfileEnd::CreateBuilder()
                             .SetFilename(name)
                             .SetDeleteUrl(replaced)
                             .SetThumbnail(thumbnail)
                             .Build());
    return std::make_pair(begin->Result(), end);
  };
  // The large pass names pictures[0] each time, so neither an empty address nor pictures[1]
  // matches it.
  for (const std::string& named : {std::string(), full.pictures[1]}) {
    SCOPED_TRACE(named.empty() ? "naming none" : "naming another");
    const auto [largeBegun, large] = pass("pic", full.pictures[0], 0);
    ASSERT_EQ(largeBegun, Begin::Types::Result::RESULT_SUCCESS);
    ASSERT_EQ(large->Result(), End::Types::Result::RESULT_SUCCESS);
    std::string name = large->UploadUrl().substr(large->UploadUrl().rfind('/') + 1);
    name = name.substr(0, name.rfind("_large.png"));
    const auto [thumbBegun, thumb] = pass(name, named, 1);
    EXPECT_EQ(thumbBegun, Begin::Types::Result::RESULT_FAIL_INVALID_URL);
    EXPECT_NE(thumb->Result(), End::Types::Result::RESULT_SUCCESS);
    const ProfileRules::Profile held = *rules.ProfileOf("guest-1");
    EXPECT_EQ(held.url, full.url);
    // Even pictures[0] is still there, although the large pass that named it succeeded: the
    // profile had not changed by the time the thumbnail was refused. The second turn of the loop
    // therefore starts from the same full set.
    EXPECT_EQ(held.pictures, full.pictures);
  }
}

// A replacement whose picture is deleted before its upload ends has no place to take: it is refused,
// and nothing of it is kept.
TEST_F(ProfileRulesTest, AReplacementOfAPictureDeletedMeanwhileIsRefused) {
  // Without this each new identity would take over the sample player instead of starting with no
  // pictures.
  rules.RetireSamplePlayer();
  struct Case {
    bool main;           // the picture replaced is the main one
    bool thumbnailPass;  // it goes while the thumbnail is sent, else while the large picture is
  } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "main " << c.main << ", thumbnail pass " << c.thumbnailPass);
    const std::string who = "player-" + std::to_string(++n);
    rules.SignIn(who);
    // The first upload becomes the main picture and the second the only entry in pictures, which
    // is what the choice of target below depends on.
    auto a = Upload(who, "A", "a");
    auto b = Upload(who, "B", "b");
    ASSERT_TRUE(a && b);
    const std::string target = c.main ? a->UploadUrl() : b->UploadUrl();
    const std::string kept = c.main ? b->UploadUrl() : a->UploadUrl();
    // The uploads of A and B have set this, so it is cleared to show whether the large pass of the
    // replacement succeeded.
    largeUrl.clear();
    auto end = Upload(who, "NEW", "new", target, [&](bool thumbnail) {
      if (thumbnail != c.thumbnailPass) return;
      EXPECT_EQ(Delete(who, target)->Result(), M_RpyDeleteProfile::Types::Result::RESULT_SUCCESS);
    });
    // A reply rather than null shows the begin was accepted, as the picture was still held then.
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Result(), M_RpyUploadProfileEnd::Types::Result::RESULT_FAIL_INVALID_URL);
    const ProfileRules::Profile held = *rules.ProfileOf(who);
    // One picture is left in either case, and it is the main one: B moves up when A is deleted,
    // and A stays when B is.
    EXPECT_EQ(held.url, kept);
    EXPECT_TRUE(held.pictures.empty());
    EXPECT_EQ(largeUrl.empty(), !c.thumbnailPass) << "the large pass ends only with its picture still held";
    if (!largeUrl.empty()) {
      EXPECT_FALSE(rules.PictureBytes(largeUrl)) << "the large picture is not kept";
    }
    // The refused upload leaves nothing behind: a new picture goes in as ever.
    auto again = Upload(who, "C", "c");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Result(), M_RpyUploadProfileEnd::Types::Result::RESULT_SUCCESS);
  }
}

TEST_F(ProfileRulesTest, AnOversizedPassIsRefusedAtItsEnd) {
  rules.SignIn("guest-1");
  Ask<M_RpyUploadProfileBegin>(
      "guest-1", msgid::M_ReqUploadProfileBegin,
      *M_ReqUploadProfileBegin::CreateBuilder().SetFilename("big").SetThumbnail(0).Build());
  const std::string piece(8192, 'x');
  // The test is on the bytes sent before each piece, so the loop ends just past the cap. With a
  // cap of 16384, three pieces would go out, 24576 bytes in all.
  for (size_t sent = 0; sent <= ProfileRules::MaxPictureBytes; sent += piece.size())
    Ask<M_RpyUploadProfile>("guest-1", msgid::M_ReqUploadProfile,
                            *M_ReqUploadProfile::CreateBuilder().SetFilename("big").SetData(piece).Build());
  auto end = Ask<M_RpyUploadProfileEnd>(
      "guest-1", msgid::M_ReqUploadProfileEnd,
      *M_ReqUploadProfileEnd::CreateBuilder().SetFilename("big").SetThumbnail(0).Build());
  EXPECT_EQ(end->Result(), M_RpyUploadProfileEnd::Types::Result::RESULT_FAIL_UPLOAD);
}

TEST_F(ProfileRulesTest, NicknamesFollowTheRulesAreChosenOnceAndGendersAreLetters) {
  rules.SignIn("guest-1");
  // The order matters: guest-1 has already taken the sample player, and only identities first seen
  // after this start without a nickname.
  rules.RetireSamplePlayer();
  rules.SignIn("guest-2");  // a new player
  using C = M_RpyCheckNickname;
  auto taken = Ask<C>("guest-2", msgid::M_ReqCheckNickname,
                      *M_ReqCheckNickname::CreateBuilder().SetNickname("초롱").Build());
  // A taken nickname is still a successful check; the owner's id, empty for a free name, carries
  // the answer.
  EXPECT_EQ(taken->Result(), C::Types::Result::RESULT_SUCCESS);
  EXPECT_EQ(taken->Kakaoid(), "friend-chorong");
  auto free = Ask<C>("guest-2", msgid::M_ReqCheckNickname,
                     *M_ReqCheckNickname::CreateBuilder().SetNickname("새이름").Build());
  EXPECT_EQ(free->Kakaoid(), "");
  using U = M_RpyUpdateProfile;
  using R = U::Types::Result;
  // The cases share state and must run in this order. The refused ones leave guest-2 without a
  // nickname, the accepted one fixes it, and the next is refused for trying another. The last
  // shows that a player may send the nickname already held.
  struct Case {
    std::string who, gender, nickname;
    int32_t birth;
    R result;
  } cases[] = {
      {"guest-2", "X", "새이름", 19900101, R::RESULT_FAIL_INVALID_ARGUMENT},
      {"guest-2", "M", "초롱", 19900101, R::RESULT_FAIL_ALREADY_NICKNAME},
      {"guest-2", "M", "관리자1", 19900101, R::RESULT_FAIL_INVALID_NICKNAME},  // a forbidden word
      {"guest-2", "M", "새 이름", 19900101, R::RESULT_FAIL_INVALID_NICKNAME},
      {"guest-2", "M", "새이름", 19900231, R::RESULT_FAIL_INVALID_ARGUMENT},
      {"guest-2", "M", "새이름", 119900101, R::RESULT_SUCCESS},          // the age hidden
      {"guest-2", "N", "다른이름", 0, R::RESULT_FAIL_INVALID_NICKNAME},  // chosen once
      {"guest-1", "M", "샘플", 0, R::RESULT_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nickname + " " + c.gender);
    auto reply = Ask<U>(c.who, msgid::M_ReqUpdateProfile,
                        *M_ReqUpdateProfile::CreateBuilder()
                             .SetGender(c.gender)
                             .SetBirth(c.birth)
                             .SetMessage("hi")
                             .SetUrl("")
                             .SetNickname(c.nickname)
                             .Build());
    EXPECT_EQ(reply->Result(), c.result);
  }
  EXPECT_EQ(rules.ProfileOf("guest-2")->nickname, "새이름");
  // The birth is kept as sent, with the extra leading 1 that hides the age, and the later refused
  // update with birth 0 did not touch it.
  EXPECT_EQ(rules.ProfileOf("guest-2")->birth, 119900101);
}

TEST_F(ProfileRulesTest, LookupsAnswerKnownPlayersAndAnAccountGoesOnlyByItsOwnId) {
  rules.SignIn("guest-1");
  auto found = Ask<M_RpySearchNickname>("guest-1", msgid::M_ReqSearchNickname,
                                        *M_ReqSearchNickname::CreateBuilder().SetNickname("초롱").Build());
  EXPECT_EQ(found->Kakaoid(), "friend-chorong");
  EXPECT_EQ(found->Url(), "https://127.0.0.1:9/pictures/chorong.png");
  // The trailing space makes this a different nickname: the search does not trim what it is given.
  auto none = Ask<M_RpySearchNickname>("guest-1", msgid::M_ReqSearchNickname,
                                       *M_ReqSearchNickname::CreateBuilder().SetNickname("초롱 ").Build());
  EXPECT_EQ(none->Result(), M_RpySearchNickname::Types::Result::RESULT_FAIL_CANT_FIND_KAKAOID);
  auto unknown = Ask<M_RpyGetProfile>("guest-1", msgid::M_ReqGetProfile,
                                      *M_ReqGetProfile::CreateBuilder().SetKakaoid("nobody").Build());
  EXPECT_EQ(unknown->Result(), M_RpyGetProfile::Types::Result::RESULT_FAIL_CANT_FIND_KAKAOID);
  using D = M_RpyDeleteMe;
  auto other = Ask<D>("guest-1", msgid::M_ReqDeleteMe,
                      *M_ReqDeleteMe::CreateBuilder().SetKakaoid("friend-chorong").Build());
  EXPECT_EQ(other->Result(), D::Types::Result::RESULT_FAIL_INVALID_KAKAOID);
  EXPECT_TRUE(rules.ProfileOf("friend-chorong"));
  auto own =
      Ask<D>("guest-1", msgid::M_ReqDeleteMe, *M_ReqDeleteMe::CreateBuilder().SetKakaoid("guest-1").Build());
  EXPECT_EQ(own->Result(), D::Types::Result::RESULT_SUCCESS);
  EXPECT_FALSE(rules.ProfileOf("guest-1"));
  // The sample player was not retired in this test, yet the deleted identity does not get it back.
  EXPECT_EQ(rules.SignIn("guest-1").nickname, "") << "the next start meets the first-time profile";
}

}  // namespace
}  // namespace tmb::loopback
