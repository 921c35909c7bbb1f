// Wire form of the friend, visit, follow, lookup, invitation, help and lucky-box messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/friends.tmb.h"
#include "protocol/friends_help.tmb.h"
#include "wire_golden.h"

namespace {

using tmb::MsgPtr;

using namespace tmb::golden;

// "name=tag" pairs of a class's sorted field-name table, for comparing with the server's table.
template <class Names, class Tags>
std::string NameTable(const Names& names, const Tags& tags) {
  // Walks both arrays by one index, so names[i] and tags[i] must describe the same field. The loop
  // is bounded by names alone: tags must be at least as long, and extra tags at its end would go
  // unnoticed. An empty table gives an empty string.
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    // The separator goes before an entry unless it is the first, so the result has no leading or
    // trailing space and can be compared with a plain literal.
    if (!out.empty()) out += ' ';
    // Printed tags are whole wire tags, field number times 8 plus wire type, not bare field
    // numbers: aguid is field 4 as a varint, so it prints as 32. A changed wire type therefore
    // shows up here as clearly as a renumbered field.
    out += std::string(names[i]) + "=" + std::to_string(tags[i]);
  }
  return out;
}

// Covers the small records that the larger messages embed. Each case holds a description, a
// callback that builds the message and the expected bytes in hex.
TEST(FriendsMessages, RecordWireForms) {
  ExpectWireForms({
      {"friend with every field; fields 14 and 16 take a double and a two-byte tag",
       [] {
         // Two values take several varint bytes: catcnt 10003 is 93 4E (0x13 + 78 * 128) and birth
         // 19900101 is C5 CD BE 09. Field 14 has tag 71 (14 * 8 + 1) followed by eight
         // little-endian bytes, so 1.5 ends in F8 3F. Field 16 gives tag value 128, which no
         // longer fits in seven bits and becomes 80 01.
         return tmb::Friend::CreateBuilder()
             .SetKakaoid("k")
             .SetNickname("n")
             .SetUrl("u")
             .SetAguid(4)
             .SetGender("W")
             .SetLev(6)
             .SetDecoPoint(7)
             .SetPigcat(1)
             .SetBistroMenu("12,15(15)")
             .SetBistroPoint(10)
             .SetBoth(1)
             .SetCatcnt(10003)
             .SetBirth(19900101)
             .SetLastLoginTime(1.5)
             .SetAttr("D")
             .SetBistroMyOrder(2)
             .Build();
       },
       "0A 01 6B 12 01 6E 1A 01 75 20 04 2A 01 57 30 06 38 07 40 01 4A 09 31 32 2C 31 35 28 31 35 29"
       " 50 0A 58 01 60 93 4E 68 C5 CD BE 09 71 00 00 00 00 00 00 F8 3F 7A 01 44 80 01 02"},
      {"invited friend",
       [] { return tmb::InviteFriend::CreateBuilder().SetKakaoid("k").SetRegTime(1.0).Build(); },
       "0A 01 6B 11 00 00 00 00 00 00 F0 3F"},
      {"help with every field",
       [] {
         return tmb::Help::CreateBuilder()
             .SetHguid(1)
             .SetItemid(2)
             .SetFromKakaoid("k")
             .SetFromNickname("n")
             .SetFromUrl("u")
             .Build();
       },
       "08 01 10 02 1A 01 6B 22 01 6E 2A 01 75"},
      {"own helps write their item ids unpacked",
       [] { return tmb::MyHelp::CreateBuilder().SetKakaoid("a").AddItemid(1).AddItemid(2).Build(); },
       "0A 01 61 10 01 10 02"},
  });
}

// The expected strings are in name order, not field order, because the tables are sorted by name.
// A new field must be inserted at its sorted place in both the names and the tags, or the later
// pairs shift against each other.
TEST(FriendsMessages, RecordNameTables) {
  // Tag modulo 8 gives the wire type: 0 is a varint, 1 an eight-byte value and 2 a length-prefixed
  // one. last_login_time=113 is the lone double here, 14 * 8 + 1.
  EXPECT_EQ(NameTable(tmb::Friend::_friendFieldNames, tmb::Friend::_friendFieldTags),
            "aguid=32 attr=122 birth=104 bistro_menu=74 bistro_my_order=128 bistro_point=80 both=88 "
            "catcnt=96 deco_point=56 gender=42 kakaoid=10 last_login_time=113 lev=48 nickname=18 "
            "pigcat=64 url=26");
  // FriendData shares many names with Friend but not their numbers: lev is 72 (field 9) here and
  // 48 (field 6) in Friend, and birth is field 7 instead of 13. Tags can't be carried over from
  // one record to the other.
  EXPECT_EQ(NameTable(tmb::FriendData::_friendDataFieldNames, tmb::FriendData::_friendDataFieldTags),
            "aguid=40 appliance=162 birth=56 bistro_expire_time=113 bistro_menu=122 bistro_order=130 "
            "cat=154 deco_point=80 decoration=178 farm=170 flags=90 gender=50 kakaoid=10 lev=72 "
            "message=66 nickname=18 pigcat_expire_time=105 pigcat_state=98 profile_url=34 room=138 "
            "seed=146 tree=194 url=26 utility=186");
  EXPECT_EQ(NameTable(tmb::Help::_helpFieldNames, tmb::Help::_helpFieldTags),
            "from_kakaoid=26 from_nickname=34 from_url=42 hguid=8 itemid=16");
  // heart_cool_time=97 is field 12 as an eight-byte double. The same field sent as a varint would
  // carry tag 96, which DecodingEdgeCases feeds to this message.
  EXPECT_EQ(NameTable(tmb::M_RpyInviteFriend::_mRpyInviteFriendFieldNames,
                      tmb::M_RpyInviteFriend::_mRpyInviteFriendFieldTags),
            "bell=16 cash=32 daily_invite_cnt=112 deco_point=64 delta_bell=40 delta_cash=56 "
            "delta_money=48 gift=146 heart=72 heart_cool_time=97 heart_time=88 invite_cnt=104 "
            "invite_friend=138 max_heart=80 money=24 monthly_invite_cnt=120 reset_invite_day=128 result=8");
  // Name order and number order part ways here: reward_delta_bell is field 19 (152) but comes
  // before reward_delta_cash, field 18 (144).
  EXPECT_EQ(NameTable(tmb::M_RpyGiveLuckyBox::_mRpyGiveLuckyBoxFieldNames,
                      tmb::M_RpyGiveLuckyBox::_mRpyGiveLuckyBoxFieldTags),
            "appliance=106 bell=24 boxid=16 cash=128 cat=98 deco_point=56 decoration=114 delta_bell=40 "
            "delta_cash=136 delta_money=48 gift=170 heart=64 heart_cool_time=89 heart_time=80 item=122 "
            "max_heart=72 money=32 result=8 reward_delta_bell=152 reward_delta_cash=144 "
            "reward_delta_money=160");

  // A reader that names its fields finds them through these tables.
  EXPECT_EQ(tmb::M_RpyGetFriendlist::FieldTagForName("last"), 40u);
  // 26 is field 3 with a length prefix (3 * 8 + 2), the 1A that opens the npc entry in the list
  // page case below.
  EXPECT_EQ(tmb::M_RpyGetFriendlist::FieldTagForName("npc"), 26u);
  // An unknown name gives 0, which can't clash with a real field because field numbers start at 1.
  // The extra letter also shows that a known name as prefix is not enough for a match.
  EXPECT_EQ(tmb::M_RpyGetFriendlist::FieldTagForName("lastx"), 0u);
  // The two player lookups put nickname in different places: field 2 in the search reply (18) and
  // field 5 in the profile reply (42).
  EXPECT_EQ(tmb::M_RpySearchNickname::FieldTagForName("nickname"), 18u);
  EXPECT_EQ(tmb::M_RpyGetProfile::FieldTagForName("nickname"), 42u);
}

// Covers the paged friend lists, the follower messages and the house data sent for a visit.
// Several of these messages have the same shape, so the tag of each list is what the cases mainly
// pin down.
TEST(FriendsMessages, ListAndVisitWireForms) {
  ExpectWireForms({
      {"own friend list request is empty", [] { return tmb::M_ReqGetFriendlist::CreateBuilder().Build(); },
       ""},
      {"another player's friend list",
       [] { return tmb::M_ReqGetFriendlist::CreateBuilder().SetKakaoid("abc").Build(); }, "0A 03 61 62 63"},
      {"last page marker",
       [] {
         // Fields that were not set leave no bytes: between result (field 1) and last (field 5,
         // tag 28) nothing stands for the id or the two lists.
         return tmb::M_RpyGetFriendlist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .SetLast(1)
             .Build();
       },
       "08 02 28 01"},
      {"friend list page with an npc and a friend",
       [] {
         // Presence follows the setter call, not the value: the empty id is still written as 12 00
         // and last 0 as 28 00. The npc entry 1A 07 counts its nested bytes, two for tag and
         // length plus five for "npc_1". Npcs and friends share the Friend record and are told
         // apart by field number alone, 3 against 4.
         return tmb::M_RpyGetFriendlist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .SetKakaoid("")
             .AddNpc(tmb::Friend::CreateBuilder().SetKakaoid("npc_1"))
             .AddFriend(tmb::Friend::CreateBuilder().SetKakaoid("a"))
             .SetLast(0)
             .Build();
       },
       "08 02 12 00 1A 07 0A 05 6E 70 63 5F 31 22 03 0A 01 61 28 00"},
      {"refresh names each player in order",
       [] { return tmb::M_ReqRefreshFriendlist::CreateBuilder().AddKakaoid("b").AddKakaoid("a").Build(); },
       "0A 01 62 0A 01 61"},
      {"refresh reply",
       [] {
         // With no id or npc list in this reply, friends sit in field 2 (tag 12), not in field 4
         // as in the paged list.
         return tmb::M_RpyRefreshFriendlist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .AddFriend(tmb::Friend::CreateBuilder().SetKakaoid("a"))
             .Build();
       },
       "08 02 12 03 0A 01 61"},
      {"recommendation request is empty",
       [] { return tmb::M_ReqGetRecommendFriendlist::CreateBuilder().Build(); }, ""},
      {"recommendations sit in field 3",
       [] {
         // The id takes field 2 here, which moves the friends to field 3 (tag 1A). Reading this
         // reply with the layout of the refresh reply would take the id string for a Friend
         // record.
         return tmb::M_RpyGetRecommendFriendlist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_FAIL_NO_DATA)
             .SetKakaoid("k")
             .AddFriend(tmb::Friend::CreateBuilder().SetKakaoid("a"))
             .Build();
       },
       "08 06 12 01 6B 1A 03 0A 01 61"},
      {"kakao friend request with three ids",
       [] {
         // A repeated string has no count in front: the tag 0A comes again for each element, and
         // the elements keep the order in which they were added.
         return tmb::M_ReqGetKaKaoFriendlist::CreateBuilder()
             .AddKakaoid("a")
             .AddKakaoid("b")
             .AddKakaoid("c")
             .Build();
       },
       "0A 01 61 0A 01 62 0A 01 63"},
      {"kakao friend reply",
       [] {
         // These bytes equal those of the refresh reply above. Nothing in the encoding names the
         // message type, so a reader has to know from elsewhere which class to parse.
         return tmb::M_RpyGetKaKaoFriendlist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .AddFriend(tmb::Friend::CreateBuilder().SetKakaoid("a"))
             .Build();
       },
       "08 02 12 03 0A 01 61"},
      {"follower request is empty", [] { return tmb::M_ReqGetFollowerlist::CreateBuilder().Build(); }, ""},
      {"follower reply",
       [] {
         return tmb::M_RpyGetFollowerlist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .AddFollower(tmb::Friend::CreateBuilder().SetKakaoid("a"))
             .Build();
       },
       "08 02 12 03 0A 01 61"},
      {"follower push with an add and a remove",
       [] {
         // The two halves differ in kind: an added follower is a whole Friend record (0A 03 wraps
         // 0A 01 61), while a removed one is just the id string (12 01 62).
         return tmb::M_NtfFollower::CreateBuilder()
             .SetAddFollower(tmb::Friend::CreateBuilder().SetKakaoid("a"))
             .SetRemoveFollower("b")
             .Build();
       },
       "0A 03 0A 01 61 12 01 62"},
      {"visit request", [] { return tmb::M_ReqVisitFriend::CreateBuilder().SetKakaoid("abc").Build(); },
       "0A 03 61 62 63"},
      {"visit reply with every list of the house record",
       [] {
         // The nested record is 51 hex, or 81 bytes, long, so adding or dropping anything inside
         // it changes that length too. The lists from field 16 on need two-byte tags: bistro_order
         // is 16 * 8 + 2 = 130, written 82 01. The result comes from an enum nested in this
         // message, not from GlobalResult, so the same number can mean something else in another
         // reply.
         return tmb::M_RpyVisitFriend::CreateBuilder()
             .SetResult(tmb::M_RpyVisitFriend::Types::Result::RESULT_SUCCESS)
             .SetFriendData(tmb::FriendData::CreateBuilder()
                                .SetKakaoid("a")
                                .AddProfileUrl("p1")
                                .AddProfileUrl("p2")
                                .SetPigcatState("S")
                                .SetPigcatExpireTime(1.5)
                                .SetBistroExpireTime(1.0)
                                .AddBistroMenu(tmb::Menu::CreateBuilder().SetMenuid(3))
                                .AddBistroOrder(tmb::BistroOrder::CreateBuilder().SetBoguid(1))
                                .AddRoom(tmb::Room::CreateBuilder().SetRguid(2))
                                .AddSeed(tmb::Seed::CreateBuilder().SetSguid(3))
                                .AddCat(tmb::Cat::CreateBuilder().SetCguid(4))
                                .AddAppliance(tmb::Appliance::CreateBuilder().SetApguid(5))
                                .AddFarm(tmb::Farm::CreateBuilder().SetFguid(6))
                                .AddDecoration(tmb::Decoration::CreateBuilder().SetDguid(7))
                                .AddUtility(tmb::Utility::CreateBuilder().SetUguid(8))
                                .AddTree(tmb::Tree::CreateBuilder().SetTguid(9)))
             .Build();
       },
       "08 01 12 51 0A 01 61 22 02 70 31 22 02 70 32 62 01 53 69 00 00 00 00 00 00 F8 3F"
       " 71 00 00 00 00 00 00 F0 3F 7A 02 08 03 82 01 02 08 01 8A 01 02 08 02 92 01 02 08 03"
       " 9A 01 02 08 04 A2 01 02 08 05 AA 01 02 08 06 B2 01 02 08 07 BA 01 02 08 08 C2 01 02 08 09"},
      {"room push",
       [] {
         // Rooms and trees take fields 1 and 2 here, but 17 and 24 in FriendData. The pushes
         // number their lists independently of the house record.
         return tmb::M_NtfFriendRoom::CreateBuilder()
             .AddRoom(tmb::Room::CreateBuilder().SetRguid(30))
             .AddTree(tmb::Tree::CreateBuilder().SetTguid(1))
             .Build();
       },
       "0A 02 08 1E 12 02 08 01"},
      {"cat push",
       [] {
         return tmb::M_NtfFriendCat::CreateBuilder().AddCat(tmb::Cat::CreateBuilder().SetCguid(4)).Build();
       },
       "0A 02 08 04"},
      {"final furniture push",
       [] {
         // Each list gets a different id, 1 to 4, so two lists swapped on the wire would fail the
         // comparison.
         return tmb::M_NtfFriendFurniture::CreateBuilder()
             .AddAppliance(tmb::Appliance::CreateBuilder().SetApguid(1))
             .AddFarm(tmb::Farm::CreateBuilder().SetFguid(2))
             .AddDecoration(tmb::Decoration::CreateBuilder().SetDguid(3))
             .AddUtility(tmb::Utility::CreateBuilder().SetUguid(4))
             .SetLast(1)
             .Build();
       },
       "0A 02 08 01 12 02 08 02 1A 02 08 03 22 02 08 04 28 01"},
  });
}

// Covers requests that name a player by id or nickname, and their replies. The search and profile
// replies hold the same data under different numbers, which makes them easy to mix up.
TEST(FriendsMessages, FollowLookupAndInvitationWireForms) {
  ExpectWireForms({
      {"follow request carries the id even when empty",
       [] { return tmb::M_ReqAddFriend::CreateBuilder().SetKakaoid("").Build(); }, "0A 00"},
      {"follow reply with the separate INSET member",
       [] {
         // RESULT_FAIL_INSET is 12 (0C), the same number that the follow row of the result bounds
         // test lists second.
         return tmb::M_RpyAddFriend::CreateBuilder()
             .SetResult(tmb::M_RpyAddFriend::Types::Result::RESULT_FAIL_INSET)
             .SetFriend(tmb::Friend::CreateBuilder().SetKakaoid("x"))
             .Build();
       },
       "08 0C 12 03 0A 01 78"},
      {"unfollow request", [] { return tmb::M_ReqRemoveFriend::CreateBuilder().SetKakaoid("x").Build(); },
       "0A 01 78"},
      {"unfollow reply",
       [] {
         // Field 2 is the bare id string here, whereas the follow reply puts a whole Friend record
         // under the same number.
         return tmb::M_RpyRemoveFriend::CreateBuilder()
             .SetResult(tmb::M_RpyRemoveFriend::Types::Result::RESULT_SUCCESS)
             .SetKakaoid("x")
             .Build();
       },
       "08 01 12 01 78"},
      {"nickname search", [] { return tmb::M_ReqSearchNickname::CreateBuilder().SetNickname("n").Build(); },
       "0A 01 6E"},
      {"search reply: nickname 2, kakaoid 3, aguid 4, lev 5",
       [] {
         // birth 119900101 has nine digits and still fits four varint bytes: 69 + 15 * 128 + 22 *
         // 16384 + 57 * 2097152, written C5 8F 96 39.
         return tmb::M_RpySearchNickname::CreateBuilder()
             .SetResult(tmb::M_RpySearchNickname::Types::Result::RESULT_SUCCESS)
             .SetNickname("n")
             .SetKakaoid("k")
             .SetAguid(4)
             .SetLev(5)
             .SetUrl("u")
             .SetGender("M")
             .SetBirth(119900101)
             .SetMessage("m")
             .AddProfileUrl("a")
             .AddProfileUrl("b")
             .Build();
       },
       "08 01 12 01 6E 1A 01 6B 20 04 28 05 32 01 75 3A 01 4D 40 C5 8F 96 39 4A 01 6D 52 01 61 52 01 62"},
      {"profile lookup", [] { return tmb::M_ReqGetProfile::CreateBuilder().SetKakaoid("k").Build(); },
       "0A 01 6B"},
      {"lookup reply: kakaoid 2, aguid 3, lev 4, nickname 5",
       [] {
         // Built with the same values as the search reply, so only fields 2 to 5 differ in the
         // bytes. From url (tag 32) to the end both encodings are identical.
         return tmb::M_RpyGetProfile::CreateBuilder()
             .SetResult(tmb::M_RpyGetProfile::Types::Result::RESULT_SUCCESS)
             .SetKakaoid("k")
             .SetAguid(4)
             .SetLev(5)
             .SetNickname("n")
             .SetUrl("u")
             .SetGender("M")
             .SetBirth(119900101)
             .SetMessage("m")
             .AddProfileUrl("a")
             .AddProfileUrl("b")
             .Build();
       },
       "08 01 12 01 6B 18 04 20 05 2A 01 6E 32 01 75 3A 01 4D 40 C5 8F 96 39 4A 01 6D 52 01 61 52 01 62"},
      {"invitation list request is empty",
       [] { return tmb::M_ReqGetInviteFriendlist::CreateBuilder().Build(); }, ""},
      {"invitation list reply",
       [] {
         // The nested length 0C is 12: three bytes for the id, then one tag byte and eight bytes
         // for the double reg_time.
         return tmb::M_RpyGetInviteFriendlist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .AddInviteFriend(tmb::InviteFriend::CreateBuilder().SetKakaoid("k").SetRegTime(1.0))
             .Build();
       },
       "08 02 12 0C 0A 01 6B 11 00 00 00 00 00 00 F0 3F"},
      {"invitation carries the id alone",
       [] { return tmb::M_ReqInviteFriend::CreateBuilder().SetKakaoid("7").Build(); }, "0A 01 37"},
      {"invitation reply with every field",
       [] {
         // Most numbers equal their own field number, bell 2 up to reset_invite_day 16, so a
         // misplaced value is easy to spot in the hex. The gift is 11 hex, 17 bytes, long: two for
         // gguid, then tag, length and the 13 letters of INVITE_FRIEND under the gift's field 11.
         return tmb::M_RpyInviteFriend::CreateBuilder()
             .SetResult(tmb::M_RpyInviteFriend::Types::Result::RESULT_SUCCESS)
             .SetBell(2)
             .SetMoney(3)
             .SetCash(4)
             .SetDeltaBell(5)
             .SetDeltaMoney(6)
             .SetDeltaCash(7)
             .SetDecoPoint(8)
             .SetHeart(9)
             .SetMaxHeart(10)
             .SetHeartTime(11)
             .SetHeartCoolTime(1.5)
             .SetInviteCnt(13)
             .SetDailyInviteCnt(14)
             .SetMonthlyInviteCnt(15)
             .SetResetInviteDay(16)
             .SetInviteFriend(tmb::InviteFriend::CreateBuilder().SetKakaoid("k"))
             .SetGift(tmb::Gift::CreateBuilder().SetGguid(1).SetFromKakaoid("INVITE_FRIEND"))
             .Build();
       },
       "08 01 10 02 18 03 20 04 28 05 30 06 38 07 40 08 48 09 50 0A 58 0B 61 00 00 00 00 00 00 F8 3F"
       " 68 0D 70 0E 78 0F 80 01 10 8A 01 03 0A 01 6B 92 01 11 08 01 5A 0D 49 4E 56 49 54 45 5F 46 52 49"
       " 45 4E 44"},
  });
}

// Covers help requests between players, their rewards and the lucky box. Several cases set a few
// fields only, to show that every other field stays off the wire.
TEST(FriendsMessages, HelpAndLuckyBoxWireForms) {
  ExpectWireForms({
      {"help list request is empty", [] { return tmb::M_ReqGetHelplist::CreateBuilder().Build(); }, ""},
      {"help list reply with only its result",
       [] {
         return tmb::M_RpyGetHelplist::CreateBuilder().SetResult(tmb::GlobalResult::RESULT_GET_START).Build();
       },
       "08 02"},
      {"help list reply with every field",
       [] {
         // expire_time takes field 2 as a double (tag 11). In my_help the item ids 1 and 2 each
         // repeat tag 10, so the nested form matches that of a MyHelp written alone.
         return tmb::M_RpyGetHelplist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .SetExpireTime(1.5)
             .AddHelp(tmb::Help::CreateBuilder().SetHguid(1))
             .AddMyHelp(tmb::MyHelp::CreateBuilder().SetKakaoid("a").AddItemid(1).AddItemid(2))
             .SetRewardCatCnt(5)
             .SetRewardFarmCnt(6)
             .SetBuffCnt(7)
             .Build();
       },
       "08 02 11 00 00 00 00 00 00 F8 3F 1A 02 08 01 22 07 0A 01 61 10 01 10 02 28 05 30 06 38 07"},
      {"friend help list request",
       [] { return tmb::M_ReqGetFriendHelplist::CreateBuilder().SetKakaoid("a").Build(); }, "0A 01 61"},
      {"friend help list reply",
       [] {
         // Field 2 is the player's id here but expire_time in the own help list. The help entries
         // are field 3 in both.
         return tmb::M_RpyGetFriendHelplist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .SetKakaoid("a")
             .AddHelp(tmb::Help::CreateBuilder().SetHguid(1))
             .Build();
       },
       "08 02 12 01 61 1A 02 08 01"},
      {"help request writes an item id of 0",
       [] { return tmb::M_ReqHelpFriend::CreateBuilder().SetKakaoid("a").SetItemid(0).Build(); },
       "0A 01 61 10 00"},
      {"help reply with only its result",
       [] {
         return tmb::M_RpyHelpFriend::CreateBuilder()
             .SetResult(tmb::M_RpyHelpFriend::Types::Result::RESULT_SUCCESS)
             .Build();
       },
       "08 01"},
      {"help reply with every field",
       [] {
         // The item is 9 bytes long: itemid 11000100 needs four varint bytes (A4 B2 9F 05) plus
         // its tag, and iguid and cnt take two each.
         return tmb::M_RpyHelpFriend::CreateBuilder()
             .SetResult(tmb::M_RpyHelpFriend::Types::Result::RESULT_SUCCESS)
             .SetKakaoid("a")
             .SetItemid(3)
             .SetMoney(4)
             .SetBell(5)
             .SetDeltaMoney(6)
             .SetDeltaBell(7)
             .SetDeltaHeart(8)
             .SetHeart(9)
             .SetHeartCoolTime(1.5)
             .AddItem(tmb::Item::CreateBuilder().SetIguid(1).SetItemid(11000100).SetCnt(2))
             .Build();
       },
       "08 01 12 01 61 18 03 20 04 28 05 30 06 38 07 40 08 48 09 51 00 00 00 00 00 00 F8 3F"
       " 5A 09 08 01 10 A4 B2 9F 05 18 02"},
      {"help push",
       [] {
         return tmb::M_NtfHelp::CreateBuilder()
             .SetHelp(tmb::Help::CreateBuilder().SetHguid(5).SetItemid(3))
             .Build();
       },
       "0A 04 08 05 10 03"},
      {"reward request", [] { return tmb::M_ReqRewardHelp::CreateBuilder().SetHguid(300).Build(); },
       "08 AC 02"},
      {"reward request for an id beyond 32 bits",
       [] { return tmb::M_ReqRewardHelp::CreateBuilder().SetHguid(2147483648LL).Build(); },
       "08 80 80 80 80 08"},
      {"reward reply echoes a 64-bit help id",
       [] {
         // 2147483648 is one above the largest signed 32-bit value. Held in 32 bits it would turn
         // negative and be written as ten bytes, not as 80 80 80 80 08, so hguid has to stay
         // 64-bit all the way through.
         return tmb::M_RpyRewardHelp::CreateBuilder()
             .SetResult(tmb::M_RpyRewardHelp::Types::Result::RESULT_SUCCESS)
             .SetHguid(2147483648LL)
             .Build();
       },
       "08 01 10 80 80 80 80 08"},
      {"reward reply with a heart cool time",
       [] {
         return tmb::M_RpyRewardHelp::CreateBuilder()
             .SetResult(tmb::M_RpyRewardHelp::Types::Result::RESULT_SUCCESS)
             .SetHguid(7)
             .SetHeartCoolTime(1.5)
             .Build();
       },
       "08 01 10 07 59 00 00 00 00 00 00 F8 3F"},
      {"refused reward names its help",
       [] {
         return tmb::M_RpyRewardHelp::CreateBuilder()
             .SetResult(tmb::M_RpyRewardHelp::Types::Result::RESULT_FAIL_NOT_ENOUGH_HELP_COUNT)
             .SetHguid(7)
             .Build();
       },
       "08 06 10 07"},
      {"reward totals",
       [] {
         // No result is set, and Build still succeeds, with the bytes starting at field 3 (tag
         // 18). The result is thus not a required field of this message.
         return tmb::M_RpyRewardHelp::CreateBuilder()
             .SetLev(3)
             .SetExp(4)
             .SetMoney(5)
             .SetCash(6)
             .SetDeltaExp(7)
             .SetDeltaMoney(8)
             .SetHeart(9)
             .SetMaxHeart(10)
             .Build();
       },
       "18 03 20 04 28 05 30 06 38 07 40 08 48 09 50 0A"},
      {"lucky box paid with bells still writes the gem price 0",
       [] { return tmb::M_ReqGiveLuckyBox::CreateBuilder().SetBoxid(5).SetCash(0).Build(); }, "08 05 10 00"},
      {"lucky box paid with 50 gems",
       [] { return tmb::M_ReqGiveLuckyBox::CreateBuilder().SetBoxid(3).SetCash(50).Build(); }, "08 03 10 32"},
      {"lucky box refused for want of scissors",
       [] {
         return tmb::M_RpyGiveLuckyBox::CreateBuilder()
             .SetResult(tmb::M_RpyGiveLuckyBox::Types::Result::RESULT_FAIL_NOT_ENOUGH_SCISSORS)
             .Build();
       },
       "08 09"},
      {"bell prize",
       [] {
         // reward_delta_bell is field 19, 19 * 8 = 152, hence the two-byte tag 98 01. The new
         // balance 110 and the prize 10 travel as separate fields.
         return tmb::M_RpyGiveLuckyBox::CreateBuilder()
             .SetResult(tmb::M_RpyGiveLuckyBox::Types::Result::RESULT_SUCCESS)
             .SetBoxid(3)
             .SetBell(110)
             .SetRewardDeltaBell(10)
             .Build();
       },
       "08 01 10 03 18 6E 98 01 0A"},
      {"a negative bell change takes ten bytes",
       [] { return tmb::M_RpyGiveLuckyBox::CreateBuilder().SetDeltaBell(-100).Build(); },
       "28 9C FF FF FF FF FF FF FF FF 01"},
      {"item prize",
       [] {
         // iguid is not set, so the item starts at its field 2 (tag 10). The item list itself is
         // field 15, the last number with a one-byte tag (7A).
         return tmb::M_RpyGiveLuckyBox::CreateBuilder()
             .AddItem(tmb::Item::CreateBuilder().SetItemid(3).SetCnt(2))
             .Build();
       },
       "7A 04 10 03 18 02"},
      {"the remaining lucky-box fields",
       [] {
         // A delta_cash of -5 is sign-extended to 64 bits before it is written, which gives FB,
         // eight FF and 01. Positive values of this size take one byte, so lengths depend on the
         // sign.
         return tmb::M_RpyGiveLuckyBox::CreateBuilder()
             .SetMoney(4)
             .SetDecoPoint(7)
             .SetHeart(8)
             .SetMaxHeart(9)
             .SetHeartTime(10)
             .SetHeartCoolTime(1.5)
             .SetCat(tmb::Cat::CreateBuilder().SetCguid(1))
             .SetAppliance(tmb::Appliance::CreateBuilder().SetApguid(2))
             .SetDecoration(tmb::Decoration::CreateBuilder().SetDguid(3))
             .SetCash(16)
             .SetDeltaCash(-5)
             .SetRewardDeltaCash(18)
             .SetRewardDeltaMoney(20)
             .SetGift(tmb::Gift::CreateBuilder().SetGguid(9).SetItemid(1).SetCnt(2))
             .Build();
       },
       "20 04 38 07 40 08 48 09 50 0A 59 00 00 00 00 00 00 F8 3F 62 02 08 01 6A 02 08 02 72 02 08 03"
       " 80 01 10 88 01 FB FF FF FF FF FF FF FF FF 01 90 01 12 A0 01 14 AA 01 06 08 09 38 01 40 02"},
  });
}

// Guards against reading a number that the client's enum doesn't know as if it were a valid
// result.
TEST(FriendsMessages, ResultsOutsideTheirEnumReadAsAbsent) {
  // In each row the first number lies outside the reply's enum and the second is one it knows.
  // Help reward shows this: 9 is refused below, while 8 is still valid. A result added to an enum
  // moves these bounds, so its row must change with it.
  const std::vector<ResultBoundCase> cases = {
      {"friend list", ReadResult<tmb::M_RpyGetFriendlist>(), 10, 9},
      {"visit", ReadResult<tmb::M_RpyVisitFriend>(), 7, 6},
      {"follow", ReadResult<tmb::M_RpyAddFriend>(), 13, 12},
      {"unfollow", ReadResult<tmb::M_RpyRemoveFriend>(), 6, 5},
      {"search", ReadResult<tmb::M_RpySearchNickname>(), 6, 5},
      {"lookup", ReadResult<tmb::M_RpyGetProfile>(), 6, 5},
      {"invitation", ReadResult<tmb::M_RpyInviteFriend>(), 11, 10},
      {"help list", ReadResult<tmb::M_RpyGetHelplist>(), 12, 9},
      {"help", ReadResult<tmb::M_RpyHelpFriend>(), 11, 10},
      {"help reward", ReadResult<tmb::M_RpyRewardHelp>(), 9, 8},
      {"lucky box", ReadResult<tmb::M_RpyGiveLuckyBox>(), 11, 10},
  };
  ExpectResultBounds(cases);

  // Result 9 is out of range for this reply and is followed by hguid 7, which shows what happens
  // to the fields after a bad result.
  auto help = Parse<tmb::M_RpyRewardHelp>("08 09 10 07");
  // The getter falls back to RESULT_INVALID and does not pass on the raw 9, so a switch over the
  // enum never meets an unnamed value here.
  EXPECT_EQ(help->Result(), tmb::M_RpyRewardHelp::Types::Result::RESULT_INVALID);
  // The unknown result doesn't stop the parse: the fields after it are still filled in.
  EXPECT_EQ(help->Hguid(), 7);
}

TEST(FriendsMessages, DecodingEdgeCases) {
  // Item ids arrive packed or unpacked and are written unpacked.
  auto packed = Parse<tmb::MyHelp>("0A 01 61 12 03 01 02 03");
  // The packed bytes above use tag 12, field 2 with a length, and hold all ids in one block. Here
  // each id has its own tag 10, the same field as a varint, so the parser must accept both wire
  // types for it.
  auto unpacked = Parse<tmb::MyHelp>("0A 01 61 10 01 10 02 10 03");
  EXPECT_TRUE(packed->Equals(*unpacked));
  // An ASSERT, not an EXPECT, because the next line reads index 2 and must not run on a shorter
  // list.
  ASSERT_EQ(packed->ItemidCount(), 3);
  EXPECT_EQ(packed->GetItemid(2), 3);
  // Writing doesn't remember how the ids arrived, so a packed message comes out in the unpacked
  // form and may change length.
  EXPECT_EQ(ToHex(packed->ToByteArray()), "0A 01 61 10 01 10 02 10 03");

  // A heart cool time sent as a varint under field 12 is skipped, the rest still read.
  auto invite = Parse<tmb::M_RpyInviteFriend>("08 01 60 05 68 03");
  // The table gives field 12 the tag 97, but 60 hex is 96, the varint form. The wire type mismatch
  // makes it an unknown field. Its value 05 still has to be consumed, or the next tag, 68, would
  // be read from the wrong place.
  EXPECT_FALSE(invite->HasHeartCoolTime());
  // An absent double reads as 0.0, just like one sent as 0, so code that needs the difference must
  // ask HasHeartCoolTime first.
  EXPECT_EQ(invite->HeartCoolTime(), 0.0);
  EXPECT_EQ(invite->InviteCnt(), 3);

  // A second friend_data merges into the first.
  auto visit = Parse<tmb::M_RpyVisitFriend>("08 01 12 03 0A 01 61 12 02 48 05");
  // The first part carries the id and the second only lev (tag 48, field 9). If the later part
  // replaced the earlier one, the id would be empty here.
  EXPECT_EQ(visit->FriendData().Kakaoid(), "a");
  EXPECT_EQ(visit->FriendData().Lev(), 5);

  // Absent records read as their defaults.
  auto no_data = Parse<tmb::M_RpyVisitFriend>("08 04");
  EXPECT_FALSE(no_data->HasFriendData());
  // The getter can be used without a presence check: an absent house record reads as an empty one,
  // with lists of length 0.
  EXPECT_EQ(no_data->FriendData().ProfileUrlCount(), 0);
  auto no_friend = Parse<tmb::M_RpyAddFriend>("08 09");
  EXPECT_EQ(no_friend->Friend().Kakaoid(), "");
  auto empty_help = Parse<tmb::M_NtfHelp>("");
  // Zero bytes are a complete, valid message, so a successful parse says nothing about whether a
  // help was sent. The getters below return 0 for both ids, and HasHelp tells the cases apart.
  EXPECT_FALSE(empty_help->HasHelp());
  EXPECT_EQ(empty_help->Help().Hguid(), 0);
  EXPECT_EQ(empty_help->Help().Itemid(), 0);

  // A furniture push without last is not the final one.
  auto furniture = Parse<tmb::M_NtfFriendFurniture>("0A 02 08 01");
  EXPECT_FALSE(furniture->HasLast());
  // Last() is 0 both when the field is missing and when it was sent as 0, so testing the value
  // alone is enough to detect the final push.
  EXPECT_EQ(furniture->Last(), 0);

  // A request without fields ignores whatever bytes it is sent.
  EXPECT_TRUE(
      Parse<tmb::M_ReqGetHelplist>("08 01 12 01 61")->Equals(tmb::M_ReqGetHelplist::DefaultInstance()));

  // The follower push may carry neither part.
  auto follower = Parse<tmb::M_NtfFollower>("12 01 62");
  // These bytes hold only the removal, field 2. A handler must check each part separately, since
  // AddFollower is absent here although the message is valid.
  EXPECT_FALSE(follower->HasAddFollower());
  EXPECT_EQ(follower->RemoveFollower(), "b");
}

}  // namespace
