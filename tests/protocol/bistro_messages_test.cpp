// Wire form of the bistro records, list, menu and order messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/bistro.tmb.h"
#include "wire_golden.h"

namespace {

using tmb::MsgPtr;

using namespace tmb::golden;

// A tag is the field number times eight plus the wire type: 08 is field 1 as a varint, 1A is field
// 3 with a length in front, and 11 is field 2 as an eight-byte double, lowest byte first.
TEST(BistroMessages, RecordWireForms) {
  ExpectWireForms({
      {"order with every field",
       [] {
         // The setters run from field 7 down to field 1, yet the bytes climb from 08 to 3A, so the
         // encoding follows field numbers and not the order of the calls.
         return tmb::BistroOrder::CreateBuilder()
             .SetOrderUrl("u")
             .SetOrderNickname("n")
             .SetOrderKakaoid("npc_01")
             .SetMessage("m")
             .SetState("O")
             .SetMenuid(2)
             .SetBoguid(1)
             .Build();
       },
       "08 01 10 02 1A 01 4F 22 01 6D 2A 06 6E 70 63 5F 30 31 32 01 6E 3A 01 75"},
      {"an order built with some fields writes only those",
       [] { return tmb::BistroOrder::CreateBuilder().SetState("A").SetBoguid(9).Build(); }, "08 09 1A 01 41"},
      {"own order in a friend's bistro",
       [] { return tmb::MyBistroOrder::CreateBuilder().SetKakaoid("k").SetMenuid(2).Build(); },
       "08 02 12 01 6B"},
      {"open menu with its end",
       [] { return tmb::Menu::CreateBuilder().SetExpireTime(1.0).SetMenuid(3).Build(); },
       "08 03 11 00 00 00 00 00 00 F0 3F"},
  });
}

TEST(BistroMessages, ListAndMenuWireForms) {
  ExpectWireForms({
      {"bistro list request is empty", [] { return tmb::M_ReqGetBistrolist::CreateBuilder().Build(); }, ""},
      {"bistro list reply",
       [] {
         // Nested records carry their byte length: the menu's 0B is 11, two bytes for its id and
         // nine for the tag and double of its end. The order needs only 02 and the own order 05.
         return tmb::M_RpyGetBistrolist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .SetExpireTime(1.5)
             .AddMenu(tmb::Menu::CreateBuilder().SetMenuid(3).SetExpireTime(1.0))
             .AddOrder(tmb::BistroOrder::CreateBuilder().SetBoguid(1))
             .AddMyOrder(tmb::MyBistroOrder::CreateBuilder().SetMenuid(2).SetKakaoid("k"))
             .SetBuffCnt(4)
             .Build();
       },
       "08 02 11 00 00 00 00 00 00 F8 3F 1A 0B 08 03 11 00 00 00 00 00 00 F0 3F 22 02 08 01 2A 05 08 02 12 "
       "01 6B"
       " 30 04"},
      {"orders of one menu",
       [] { return tmb::M_ReqGetBistroOrderlist::CreateBuilder().SetMenuid(101).Build(); }, "08 65"},
      {"orders of one menu, reply",
       [] {
         // The end time has another field number in each list reply: 2 in the bistro list (tag
         // 11), 3 here (19) and 4 in the friend's reply (21). A failing result does not keep the
         // other fields from being written.
         return tmb::M_RpyGetBistroOrderlist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_FAIL_NO_DATA)
             .SetMenuid(101)
             .SetExpireTime(1.0)
             .AddOrder(tmb::BistroOrder::CreateBuilder().SetBoguid(1))
             .Build();
       },
       "08 06 10 65 19 00 00 00 00 00 00 F0 3F 22 02 08 01"},
      {"orders of a friend's menu",
       [] {
         // The friend's id takes field 1 here and moves the menu id to field 2, while the request
         // for one's own menu has the menu id in field 1.
         return tmb::M_ReqGetFriendBistroOrderlist::CreateBuilder().SetKakaoid("abc").SetMenuid(3).Build();
       },
       "0A 03 61 62 63 10 03"},
      {"orders of a friend's menu, reply",
       [] {
         return tmb::M_RpyGetFriendBistroOrderlist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .SetKakaoid("k")
             .SetMenuid(3)
             .SetExpireTime(1.0)
             .AddOrder(tmb::BistroOrder::CreateBuilder().SetBoguid(1))
             .Build();
       },
       "08 02 12 01 6B 18 03 21 00 00 00 00 00 00 F0 3F 2A 02 08 01"},
      {"buying a cash menu", [] { return tmb::M_ReqOpenMenu::CreateBuilder().SetMenuid(3).Build(); },
       "08 03"},
      {"menu bought",
       [] {
         // This reply has a Result enum of its own, whereas the three list replies above share
         // GlobalResult, so equal numbers need not mean the same outcome.
         return tmb::M_RpyOpenMenu::CreateBuilder()
             .SetResult(tmb::M_RpyOpenMenu::Types::Result::RESULT_SUCCESS)
             .SetMenuid(3)
             .SetCash(10)
             .SetExpireTime(1.5)
             .Build();
       },
       "08 01 10 03 18 0A 21 00 00 00 00 00 00 F8 3F"},
  });
}

TEST(BistroMessages, OrderWireForms) {
  ExpectWireForms({
      {"order with an empty note still writes it",
       [] {
         // Calling the setter is what makes a field present, whatever the value: the empty note
         // becomes tag 1A with length 00.
         return tmb::M_ReqOrderMenu::CreateBuilder().SetKakaoid("k").SetMenuid(3).SetMessage("").Build();
       },
       "0A 01 6B 10 03 1A 00"},
      {"order reply",
       [] {
         // The item's bytes 08 02 18 05 jump from field 1 to field 3, because its field 2 was
         // never set. Result 14 is written as 0E.
         return tmb::M_RpyOrderMenu::CreateBuilder()
             .SetResult(tmb::M_RpyOrderMenu::Types::Result::RESULT_FAIL_EXPIRED_MENU)
             .SetKakaoid("k")
             .SetMenuid(3)
             .SetExpireTime(1.0)
             .SetOrder(tmb::BistroOrder::CreateBuilder().SetBoguid(1).SetState("O"))
             .AddItem(tmb::Item::CreateBuilder().SetIguid(2).SetCnt(5))
             .Build();
       },
       "08 0E 12 01 6B 18 03 21 00 00 00 00 00 00 F0 3F 2A 05 08 01 1A 01 4F 32 04 08 02 18 05"},
      {"new order push",
       [] {
         return tmb::M_NtfBistroOrderlist::CreateBuilder()
             .SetOrder(tmb::BistroOrder::CreateBuilder().SetBoguid(5).SetMenuid(3))
             .Build();
       },
       "0A 04 08 05 10 03"},
      {"acceptance; the 64-bit menu id has the bytes a 32-bit one would",
       [] { return tmb::M_ReqAcceptOrder::CreateBuilder().SetMenuid(101).SetBoguid(5).Build(); },
       "08 65 10 05"},
      {"a negative menu id is sign-extended",
       [] { return tmb::M_ReqAcceptOrder::CreateBuilder().SetMenuid(-1).SetBoguid(5).Build(); },
       "08 FF FF FF FF FF FF FF FF FF 01 10 05"},
      {"acceptance reply",
       [] {
         return tmb::M_RpyAcceptOrder::CreateBuilder()
             .SetResult(tmb::M_RpyAcceptOrder::Types::Result::RESULT_SUCCESS)
             .SetOrder(tmb::BistroOrder::CreateBuilder().SetBoguid(5).SetState("A"))
             .AddItem(tmb::Item::CreateBuilder().SetIguid(2).SetCnt(1))
             .Build();
       },
       "08 01 12 05 08 05 1A 01 41 1A 04 08 02 18 01"},
      {"items an order brought, with its notice",
       [] {
         // The mail is a single nested message in field 4, written as 22 02 08 03, and follows the
         // item list in field 3 just as the setters do.
         return tmb::M_NtfOrderItem::CreateBuilder()
             .SetFromKakaoid("k")
             .SetItemid(2)
             .AddItem(tmb::Item::CreateBuilder().SetIguid(2).SetCnt(1))
             .SetMail(tmb::Mail::CreateBuilder().SetMguid(3))
             .Build();
       },
       "0A 01 6B 10 02 1A 04 08 02 18 01 22 02 08 03"},
      {"refusal", [] { return tmb::M_ReqRefuseOrder::CreateBuilder().SetMenuid(3).SetBoguid(5).Build(); },
       "08 03 10 05"},
      {"refusal reply",
       [] {
         return tmb::M_RpyRefuseOrder::CreateBuilder()
             .SetResult(tmb::M_RpyRefuseOrder::Types::Result::RESULT_SUCCESS)
             .SetOrder(tmb::BistroOrder::CreateBuilder().SetBoguid(5).SetState("R"))
             .Build();
       },
       "08 01 12 05 08 05 1A 01 52"},
  });
}

TEST(BistroMessages, ResultsOutsideTheirEnumReadAsAbsent) {
  // Each row ends in two neighbouring numbers at the edge of that reply's enum. The first three
  // rows share 10 and 9 because those replies share GlobalResult; the others differ with their own
  // enums, so adding a result means moving that row's pair.
  const std::vector<ResultBoundCase> cases = {
      {"bistro list", ReadResult<tmb::M_RpyGetBistrolist>(), 10, 9},
      {"menu orders", ReadResult<tmb::M_RpyGetBistroOrderlist>(), 10, 9},
      {"friend menu orders", ReadResult<tmb::M_RpyGetFriendBistroOrderlist>(), 10, 9},
      {"menu opening", ReadResult<tmb::M_RpyOpenMenu>(), 9, 8},
      {"order", ReadResult<tmb::M_RpyOrderMenu>(), 16, 15},
      {"acceptance", ReadResult<tmb::M_RpyAcceptOrder>(), 11, 10},
      {"refusal", ReadResult<tmb::M_RpyRefuseOrder>(), 7, 6},
  };
  ExpectResultBounds(cases);

  // Hex 63 is result 99, far past the enum. The getter falls back to RESULT_INVALID, and the parse
  // goes on to read the id behind it.
  auto order = Parse<tmb::M_RpyOrderMenu>("08 63 12 01 6B");
  EXPECT_EQ(order->Result(), tmb::M_RpyOrderMenu::Types::Result::RESULT_INVALID);
  EXPECT_EQ(order->Kakaoid(), "k");
}

TEST(BistroMessages, DecodingEdgeCases) {
  // An order without state reads the empty state.
  auto order = Parse<tmb::BistroOrder>("08 05 10 03");
  // The Has call is what tells a missing state from one sent as an empty string, since State()
  // gives the same text for both.
  EXPECT_FALSE(order->HasState());
  EXPECT_EQ(order->State(), "");

  // A menu without its end reads 0.
  auto menu = Parse<tmb::Menu>("08 03");
  EXPECT_FALSE(menu->HasExpireTime());
  EXPECT_EQ(menu->ExpireTime(), 0.0);

  // A new-order push without its order.
  auto push = Parse<tmb::M_NtfBistroOrderlist>("");
  // Zero bytes are a valid message with no field set, and Order() can still be read through
  // without a check first.
  EXPECT_FALSE(push->HasOrder());
  EXPECT_EQ(push->Order().Boguid(), 0);

  // An order-item push without its mail reads the empty mail.
  auto items = Parse<tmb::M_NtfOrderItem>("1A 04 08 02 18 01");
  EXPECT_FALSE(items->HasMail());
  EXPECT_EQ(items->Mail().Mguid(), 0);
  ASSERT_EQ(items->ItemCount(), 1);
  EXPECT_EQ(items->GetItem(0).Cnt(), 1);

  // The widened menu id reads back negative ids whole.
  auto accept = Parse<tmb::M_ReqAcceptOrder>("08 FF FF FF FF FF FF FF FF FF 01 10 05");
  // The varint is ten bytes long because -1 fills all 64 bits and each byte carries seven. Read as
  // an unsigned 32-bit number, it would come out as 4294967295.
  EXPECT_EQ(accept->Menuid(), -1);

  // Orders of a list reply keep the order of the bytes; sorting is the client's business.
  auto list = Parse<tmb::M_RpyGetBistrolist>("08 02 22 02 08 09 22 02 08 04");
  // The ids come as 9 and then 4, so a parser that sorted them would fail here.
  ASSERT_EQ(list->OrderCount(), 2);
  EXPECT_EQ(list->GetOrder(0).Boguid(), 9);
  EXPECT_EQ(list->GetOrder(1).Boguid(), 4);
  EXPECT_EQ(list->MyOrderCount(), 0);
}

}  // namespace
