// Wire form of the pig-cat component record and its messages, at home and at a friend's.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/pigcat.tmb.h"
#include "wire_golden.h"

namespace {

using tmb::MsgPtr;

using namespace tmb::golden;

// A proposed component: only the product and the count.
tmb::PigCatComponent::Builder Proposed(int32_t itemid, int32_t cnt) {
  // Pcguid stays unset, so the record starts with tag 10 instead of 08: Proposed(2, 3) encodes as
  // 10 02 18 03. The builder is returned unbuilt, and AddComponent takes it as readily as a
  // finished message.
  tmb::PigCatComponent::Builder b = tmb::PigCatComponent::CreateBuilder();
  b.SetItemid(itemid).SetCnt(cnt);
  return b;
}

MsgPtr<tmb::PigCatComponent> Component(int64_t pcguid) {
  // The smallest useful record: Component(1) encodes as 08 01, so inside a reply it shows up as
  // the reply's component tag, length 02, then 08 01.
  return tmb::PigCatComponent::CreateBuilder().SetPcguid(pcguid).Build();
}

// Each row pairs a label and a lambda that builds a message with the hex of its encoding. A tag
// byte is field number * 8 + wire type, so text in field 4 starts with 4 * 8 + 2 = 34, or 22 in
// hex. Renumbering a field or changing its type breaks its row.
TEST(PigCatMessages, OwnPigCatWireForms) {
  ExpectWireForms({
      {"component with every field",
       [] {
         // The eight values all differ, so two swapped fields would change the bytes. Numbers take
         // tag and value (08 01); one-letter texts take tag, length and ASCII code, as in 22 01 59
         // for "Y".
         return tmb::PigCatComponent::CreateBuilder()
             .SetPcguid(1)
             .SetItemid(2)
             .SetCnt(3)
             .SetComplete("Y")
             .SetHelp("N")
             .SetFromKakaoid("k")
             .SetFromNickname("n")
             .SetFromUrl("u")
             .Build();
       },
       "08 01 10 02 18 03 22 01 59 2A 01 4E 32 01 6B 3A 01 6E 42 01 75"},
      {"component list request is empty",
       [] { return tmb::M_ReqGetPigCatComponentlist::CreateBuilder().Build(); }, ""},
      {"component list reply keeps the order received",
       [] {
         // The higher id goes in first on purpose: an encoder that sorted components would give 08
         // 01 before 08 02 and fail here.
         return tmb::M_RpyGetPigCatComponentlist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .AddComponent(Component(2))
             .AddComponent(Component(1))
             .Build();
       },
       "08 02 12 02 08 02 12 02 08 01"},
      {"setting starts 1 second ahead; components carry only fields 2 and 3",
       [] {
         // Both times are doubles, eight bytes with the lowest first: 1.0 ends in F0 3F and 3600.0
         // in 20 AC 40. The item id 2000001 needs three varint bytes, 81 89 7A (1 + 9 * 128 + 122
         // * 16384), which makes each component 6 bytes long.
         return tmb::M_ReqSettingPigCat::CreateBuilder()
             .SetStartTime(1)
             .SetExpireTime(3600)
             .SetBell(30)
             .AddComponent(Proposed(2000001, 3))
             .AddComponent(Proposed(2000002, 1))
             .Build();
       },
       "09 00 00 00 00 00 00 F0 3F 11 00 00 00 00 00 20 AC 40 18 1E 22 06 10 81 89 7A 18 03 22 06 10 82 89 "
       "7A 18 01"},
      {"setting reply",
       [] {
         // The state is field 2 here, the expire time 3, the bell 4 and the components 5. The
         // start reply puts cash in field 2 and moves these four up by one, so the two layouts
         // can't share expected bytes.
         return tmb::M_RpySettingPigCat::CreateBuilder()
             .SetResult(tmb::M_RpySettingPigCat::Types::Result::RESULT_SUCCESS)
             .SetPigcatState("W")
             .SetPigcatExpireTime(1.5)
             .SetPigcatBell(30)
             .AddComponent(Component(1))
             .Build();
       },
       "08 01 12 01 57 19 00 00 00 00 00 00 F8 3F 20 1E 2A 02 08 01"},
      {"free start writes cash 0 and never start_time",
       [] { return tmb::M_ReqStartPigCat::CreateBuilder().SetCash(0).Build(); }, "08 00"},
      {"start reply",
       [] {
         // Cash in field 2 pushes the expire time to field 4, hence tag 21 where the setting reply
         // has 19. The double 1.5 itself is the same eight bytes ending in F8 3F.
         return tmb::M_RpyStartPigCat::CreateBuilder()
             .SetResult(tmb::M_RpyStartPigCat::Types::Result::RESULT_FAIL_COOL_TIME)
             .SetCash(5)
             .SetPigcatState("S")
             .SetPigcatExpireTime(1.5)
             .SetPigcatBell(30)
             .AddComponent(Component(1))
             .Build();
       },
       "08 06 10 05 1A 01 53 21 00 00 00 00 00 00 F8 3F 28 1E 32 02 08 01"},
      {"feed from the inventory writes all three fields",
       [] { return tmb::M_ReqFeedPigCat::CreateBuilder().SetPcguid(5).SetIguid(7).SetCash(0).Build(); },
       "08 05 10 07 18 00"},
      {"feed reply with a used-up stack",
       [] {
         // A negative delta is sign-extended to 64 bits before it is written, so -5 takes ten
         // bytes, FB through the final 01. The item's count of 0 is still written as 18 00, which
         // lets a reader tell a used-up stack from a count that was not sent. Item and component
         // are passed as builders.
         return tmb::M_RpyFeedPigCat::CreateBuilder()
             .SetResult(tmb::M_RpyFeedPigCat::Types::Result::RESULT_SUCCESS)
             .SetPigcatState("S")
             .SetMoney(1)
             .SetCash(2)
             .SetBell(3)
             .SetDeltaMoney(4)
             .SetDeltaCash(-5)
             .SetDeltaBell(6)
             .SetItem(tmb::Item::CreateBuilder().SetIguid(7).SetItemid(8).SetCnt(0))
             .SetComponent(tmb::PigCatComponent::CreateBuilder().SetPcguid(5).SetComplete("Y"))
             .Build();
       },
       "08 01 12 01 53 18 01 20 02 28 03 30 04 38 FB FF FF FF FF FF FF FF FF 01 40 06 4A 06 08 07 10 08 18 00"
       " 52 05 08 05 22 01 59"},
  });
}

// These rows use the same label, lambda and hex layout. Several replies here resemble one another
// but number their fields differently, so compare tags, not just values, when editing one.
TEST(PigCatMessages, HelpCompletionAndFriendWireForms) {
  ExpectWireForms({
      {"ask for help", [] { return tmb::M_ReqHelpPigCat::CreateBuilder().SetPcguid(5).SetHelp("Y").Build(); },
       "08 05 12 01 59"},
      {"withdraw the wish",
       [] { return tmb::M_ReqHelpPigCat::CreateBuilder().SetPcguid(5).SetHelp("N").Build(); },
       "08 05 12 01 4E"},
      {"help reply",
       [] {
         // Only the id and the help flag are set, so the nested record is 08 05 2A 01 59 with
         // length 05. Tag 2A is the component's field 5; the complete flag would be 22.
         return tmb::M_RpyHelpPigCat::CreateBuilder()
             .SetResult(tmb::M_RpyHelpPigCat::Types::Result::RESULT_SUCCESS)
             .SetComponent(tmb::PigCatComponent::CreateBuilder().SetPcguid(5).SetHelp("Y"))
             .Build();
       },
       "08 01 12 05 08 05 2A 01 59"},
      {"completion writes fields 1 to 3 even when zero",
       [] {
         // Presence, not value, decides what is written: a zero that was set still goes out. The
         // two zero doubles take 9 bytes each with their tags and the bell takes 2, so 20 bytes
         // come before the component.
         return tmb::M_ReqCompletePigCat::CreateBuilder()
             .SetStartTime(0)
             .SetExpireTime(0)
             .SetBell(0)
             .AddComponent(Proposed(2, 3))
             .Build();
       },
       "09 00 00 00 00 00 00 00 00 11 00 00 00 00 00 00 00 00 18 00 22 04 10 02 18 03"},
      {"completion reply",
       [] {
         // Two bells travel in this reply: 110 in field 2 (10 6E) and the pig-cat's 40 in field 5.
         // The latter reads 28 28 because tag and value happen to be the same byte. The delta is
         // field 7, so it follows the component.
         return tmb::M_RpyCompletePigCat::CreateBuilder()
             .SetResult(tmb::M_RpyCompletePigCat::Types::Result::RESULT_SUCCESS)
             .SetBell(110)
             .SetPigcatState("W")
             .SetPigcatExpireTime(1.5)
             .SetPigcatBell(40)
             .AddComponent(Component(1))
             .SetDeltaBell(10)
             .Build();
       },
       "08 01 10 6E 1A 01 57 21 00 00 00 00 00 00 F8 3F 28 28 32 02 08 01 38 0A"},
      {"friend's components",
       [] { return tmb::M_ReqGetFriendPigCat::CreateBuilder().SetKakaoid("abc").Build(); }, "0A 03 61 62 63"},
      {"friend's components, reply",
       [] {
         // The kakaoid takes field 2, where the start reply has cash, so the remaining fields keep
         // the start reply's numbers 3 to 6.
         return tmb::M_RpyGetFriendPigCat::CreateBuilder()
             .SetResult(tmb::M_RpyGetFriendPigCat::Types::Result::RESULT_SUCCESS)
             .SetKakaoid("k")
             .SetPigcatState("S")
             .SetPigcatExpireTime(1.5)
             .SetPigcatBell(30)
             .AddComponent(Component(1))
             .Build();
       },
       "08 01 12 01 6B 1A 01 53 21 00 00 00 00 00 00 F8 3F 28 1E 32 02 08 01"},
      {"feed a friend's component from stack 7",
       [] {
         // Stack id and cash are both sent, with the unused one as zero: here 28 07 and 30 00.
         return tmb::M_ReqFeedFriendPigCat::CreateBuilder()
             .SetKakaoid("abc")
             .SetPcguid(5)
             .SetItemid(3)
             .SetCnt(2)
             .SetIguid(7)
             .SetCash(0)
             .Build();
       },
       "0A 03 61 62 63 10 05 18 03 20 02 28 07 30 00"},
      {"feed a friend's component with 12 gems",
       [] {
         // The mirror of the stack case: stack id 0 is written as 28 00 and the 12 gems as 30 0C.
         // Dropping the zero would shorten the message by two bytes.
         return tmb::M_ReqFeedFriendPigCat::CreateBuilder()
             .SetKakaoid("abc")
             .SetPcguid(5)
             .SetItemid(3)
             .SetCnt(2)
             .SetIguid(0)
             .SetCash(12)
             .Build();
       },
       "0A 03 61 62 63 10 05 18 03 20 02 28 00 30 0C"},
      {"friend feed reply carries its expire time as text",
       [] {
         // As text, "1.5" is 22 03 31 2E 35, while the double form of field 4 would start with 21.
         // Item is a repeated field here, added with AddItem, whereas the player's own feed reply
         // holds a single one set with SetItem.
         return tmb::M_RpyFeedFriendPigCat::CreateBuilder()
             .SetResult(tmb::M_RpyFeedFriendPigCat::Types::Result::RESULT_SUCCESS)
             .SetKakaoid("k")
             .SetPigcatState("S")
             .SetPigcatExpireTime("1.5")
             .SetMoney(1)
             .SetCash(2)
             .SetBell(3)
             .SetDeltaMoney(4)
             .SetDeltaCash(5)
             .SetDeltaBell(6)
             .AddItem(tmb::Item::CreateBuilder().SetIguid(7).SetCnt(1))
             .SetComponent(Component(5))
             .Build();
       },
       "08 01 12 01 6B 1A 01 53 22 03 31 2E 35 28 01 30 02 38 03 40 04 48 05 50 06 5A 04 08 07 18 01 62 02 "
       "08 05"},
      {"feed push",
       [] {
         // The push has no result field; its component is field 1. The nested record is 2 + 3 + 3
         // = 8 bytes, which is the length 08 after tag 0A.
         return tmb::M_NtfFeedPigCat::CreateBuilder()
             .SetComponent(
                 tmb::PigCatComponent::CreateBuilder().SetPcguid(5).SetComplete("Y").SetFromKakaoid("k"))
             .Build();
       },
       "0A 08 08 05 22 01 59 32 01 6B"},
  });
}

TEST(PigCatMessages, ResultsOutsideTheirEnumReadAsAbsent) {
  // The bounds differ by reply because the component list uses GlobalResult and the others a
  // Result enum nested in their own message. When one enum's range changes, its row here has to
  // change too.
  const std::vector<ResultBoundCase> cases = {
      {"component list", ReadResult<tmb::M_RpyGetPigCatComponentlist>(), 10, 9},
      {"setting", ReadResult<tmb::M_RpySettingPigCat>(), 7, 6},
      {"start", ReadResult<tmb::M_RpyStartPigCat>(), 9, 8},
      {"feed", ReadResult<tmb::M_RpyFeedPigCat>(), 13, 12},
      {"help", ReadResult<tmb::M_RpyHelpPigCat>(), 8, 7},
      {"completion", ReadResult<tmb::M_RpyCompletePigCat>(), 7, 6},
      {"friend's components", ReadResult<tmb::M_RpyGetFriendPigCat>(), 7, 6},
      {"friend feed", ReadResult<tmb::M_RpyFeedFriendPigCat>(), 15, 14},
  };
  ExpectResultBounds(cases);

  // No result is sent at all here. The getter still answers, with RESULT_INVALID, so HasResult is
  // what shows that the field was absent.
  auto completion = Parse<tmb::M_RpyCompletePigCat>("10 6E");
  EXPECT_FALSE(completion->HasResult());
  EXPECT_EQ(completion->Result(), tmb::M_RpyCompletePigCat::Types::Result::RESULT_INVALID);
  EXPECT_EQ(completion->Bell(), 110);
}

TEST(PigCatMessages, ExpireTimeKindsDifferBetweenReplies) {
  // Field 4 is text in the friend feed reply...
  auto feed = Parse<tmb::M_RpyFeedFriendPigCat>("08 01 22 03 31 2E 35");
  // Tag 22 is field 4 with a length prefix, the wire type this reply declares, so the characters
  // come back as sent, without conversion to a number.
  EXPECT_EQ(feed->PigcatExpireTime(), "1.5");

  // ...and a double in the completion and friend component replies, where text is skipped.
  auto completion = Parse<tmb::M_RpyCompletePigCat>("08 01 22 03 31 2E 35 28 28");
  // The skipped text must consume exactly its length byte and three characters. Only then is the
  // next byte read as tag 28 with value 28, which gives the bell of 40 checked below.
  EXPECT_FALSE(completion->HasPigcatExpireTime());
  EXPECT_EQ(completion->PigcatExpireTime(), 0.0);
  EXPECT_EQ(completion->PigcatBell(), 40);

  // Field 4 comes before field 2 here, so this also shows that fields may arrive out of order and
  // that parsing goes on after a skipped one.
  auto friend_list = Parse<tmb::M_RpyGetFriendPigCat>("22 03 31 2E 35 12 01 6B");
  EXPECT_FALSE(friend_list->HasPigcatExpireTime());
  EXPECT_EQ(friend_list->Kakaoid(), "k");

  // A double sent where text is declared is skipped as well.
  auto double_in_text = Parse<tmb::M_RpyFeedFriendPigCat>("21 00 00 00 00 00 00 F8 3F");
  // Tag 21 announces eight fixed bytes, which are dropped whole because the declared type expects
  // tag 22.
  EXPECT_FALSE(double_in_text->HasPigcatExpireTime());
}

TEST(PigCatMessages, DecodingEdgeCases) {
  // A feed reply without component or item reads the defaults.
  auto feed = Parse<tmb::M_RpyFeedPigCat>("08 01 20 05");
  // An absent component can still be read through its getter, which yields a record of defaults. A
  // Pcguid of 0 therefore does not prove that one was sent; HasComponent does.
  EXPECT_FALSE(feed->HasItem());
  EXPECT_FALSE(feed->HasComponent());
  EXPECT_EQ(feed->Component().Pcguid(), 0);
  EXPECT_EQ(feed->Cash(), 5);

  // A component without its flags reads empty texts, which count as not fed.
  auto component = Parse<tmb::PigCatComponent>("08 05 10 03 18 02");
  // An absent flag reads as "", which is neither "Y" nor "N", so code that compares with "N" alone
  // would miss it.
  EXPECT_EQ(component->Complete(), "");
  EXPECT_EQ(component->Help(), "");
  EXPECT_FALSE(component->HasFromKakaoid());

  // A reply without components has an empty list.
  auto list = Parse<tmb::M_RpyGetPigCatComponentlist>("08 02");
  // Repeated fields are judged by their count, and no entry has to be sent for the count to be
  // readable.
  EXPECT_EQ(list->ComponentCount(), 0);

  // A second component field of the push merges into the first.
  auto push = Parse<tmb::M_NtfFeedPigCat>("0A 02 08 05 0A 03 22 01 59");
  // The first copy holds only the id (08 05), the second only the flag (22 01 59). If the later
  // copy replaced the earlier one, the id would read 0.
  EXPECT_EQ(push->Component().Pcguid(), 5);
  EXPECT_EQ(push->Component().Complete(), "Y");
}

}  // namespace
