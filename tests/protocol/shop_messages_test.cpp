// Wire form of the shop, sale, store purchase, gem-priced purchase and paid gift messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/shop.tmb.h"
#include "wire_golden.h"

namespace {

using tmb::MsgPtr;

using namespace tmb::golden;

// A receipt as the store bridge reports a failed purchase: only the package and product are known,
// but every field is set.
MsgPtr<tmb::PurchaseInfo> FailedReceipt() {
  return tmb::PurchaseInfo::CreateBuilder()
      .SetOrderId("")
      .SetPackageName("p")
      .SetProductId("com.keld.tambletkr.product1")
      .SetPurchaseState("")
      .SetPurchaseTime(0)
      .SetPurchaseToken("")
      .SetSignature("")
      .Build();
}

TEST(ShopMessages, ShopAndSaleWireForms) {
  ExpectWireForms({
      {"shop list request is empty", [] { return tmb::M_ReqGetShoplist::CreateBuilder().Build(); }, ""},
      {"shop list reply",
       [] {
         return tmb::M_RpyGetShoplist::CreateBuilder()
             .SetResult(tmb::GlobalResult::RESULT_GET_START)
             .AddItem(tmb::ShopItem::CreateBuilder().SetShopid(1).SetItemid(2).SetBuyType(2).SetBuyPrice(30))
             .Build();
       },
       "08 02 12 08 08 01 10 02 18 02 20 1E"},
      {"shop list reply without entries",
       [] {
         return tmb::M_RpyGetShoplist::CreateBuilder().SetResult(tmb::GlobalResult::RESULT_GET_START).Build();
       },
       "08 02"},
      {"purchase names the shop row",
       [] { return tmb::M_ReqBuyItem::CreateBuilder().SetShopid(101).Build(); }, "08 65"},
      {"cat purchase reply; heart_cool_time is the double under tag 65",
       [] {
         return tmb::M_RpyBuyItem::CreateBuilder()
             .SetResult(tmb::M_RpyBuyItem::Types::Result::RESULT_SUCCESS)
             .SetMoney(1)
             .SetCash(2)
             .SetDecoPoint(3)
             .SetHeart(4)
             .SetMaxHeart(5)
             .SetHeartTime(6)
             .SetHeartCoolTime(1.5)
             .SetItemid(7)
             .SetCat(tmb::Cat::CreateBuilder().SetCguid(8))
             .SetAppliance(
                 tmb::Appliance::CreateBuilder().SetApguid(9).SetFurnitureid(3000001).SetLev(1).SetMap(101))
             .SetDecoration(tmb::Decoration::CreateBuilder().SetDguid(10))
             .AddItem(tmb::Item::CreateBuilder().SetIguid(11).SetItemid(12).SetCnt(1))
             .Build();
       },
       "08 01 10 01 18 02 20 03 28 04 30 05 38 06 41 00 00 00 00 00 00 F8 3F 48 07 52 02 08 08"
       " 5A 0B 08 09 10 C1 8D B7 01 18 01 20 65 62 02 08 0A 6A 06 08 0B 10 0C 18 01"},
      {"refused purchase",
       [] {
         return tmb::M_RpyBuyItem::CreateBuilder()
             .SetResult(tmb::M_RpyBuyItem::Types::Result::RESULT_FAIL_NOT_ENOUGH_MONEY)
             .Build();
       },
       "08 03"},
      {"sale of a product stack and a decoration",
       [] {
         return tmb::M_ReqSellItem::CreateBuilder()
             .AddItem(tmb::Item::CreateBuilder().SetIguid(1).SetItemid(2000001).SetCnt(3))
             .AddDecoration(tmb::Decoration::CreateBuilder().SetDguid(2).SetFurnitureid(5000001))
             .Build();
       },
       "0A 08 08 01 10 81 89 7A 18 03 12 07 08 02 10 C1 96 B1 02"},
      {"a sale of neither kind is an empty request",
       [] { return tmb::M_ReqSellItem::CreateBuilder().Build(); }, ""},
      {"sale reply with every field",
       [] {
         return tmb::M_RpySellItem::CreateBuilder()
             .SetResult(tmb::M_RpySellItem::Types::Result::RESULT_SUCCESS)
             .SetMoney(1)
             .AddItem(tmb::Item::CreateBuilder().SetIguid(1).SetCnt(0))
             .AddDecoration(tmb::Decoration::CreateBuilder().SetDguid(2))
             .SetLev(5)
             .SetExp(6)
             .SetCash(7)
             .SetBell(8)
             .SetHeart(9)
             .SetMaxHeart(10)
             .SetHeartCoolTime(1.5)
             .SetDeltaMoney(12)
             .SetDeltaCash(13)
             .SetDeltaBell(14)
             .SetDeltaExp(15)
             .Build();
       },
       "08 01 10 01 1A 04 08 01 18 00 22 02 08 02 28 05 30 06 38 07 40 08 48 09 50 0A"
       " 59 00 00 00 00 00 00 F8 3F 60 0C 68 0D 70 0E 78 0F"},
  });
}

TEST(ShopMessages, PurchaseAndGiftWireForms) {
  ExpectWireForms({
      {"receipt with every field; the time is a 64-bit varint",
       [] {
         return tmb::PurchaseInfo::CreateBuilder()
             .SetOrderId("a")
             .SetPackageName("b")
             .SetProductId("c")
             .SetPurchaseTime(1400000000000LL)
             .SetPurchaseState("0")
             .SetPurchaseToken("t")
             .SetSignature("s")
             .Build();
       },
       "0A 01 61 12 01 62 1A 01 63 20 80 E0 82 B4 DF 28 2A 01 30 32 01 74 3A 01 73"},
      {"failed store purchase still sends all seven receipt fields",
       [] {
         return tmb::M_ReqBuyGem::CreateBuilder()
             .SetCashshopid(10001)
             .SetPinfo(FailedReceipt())
             .SetSuccess(0)
             .Build();
       },
       "08 91 4E 12 2A 0A 00 12 01 70 1A 1B 63 6F 6D 2E 6B 65 6C 64 2E 74 61 6D 62 6C 65 74 6B 72 2E 70 72 6F"
       " 64 75 63 74 31 20 00 2A 00 32 00 3A 00 18 00"},
      {"starter pack purchase reply",
       [] {
         return tmb::M_RpyBuyGem::CreateBuilder()
             .SetResult(tmb::M_RpyBuyGem::Types::Result::RESULT_SUCCESS)
             .SetCashshopid(30001)
             .SetProductid("x")
             .SetSuccess(1)
             .SetCash(100)
             .SetDeltaCash(50)
             .SetFlags("GP")
             .SetGguid(7)
             .SetFrtguid(8)
             .SetExpireTime(1.5)
             .Build();
       },
       "08 01 10 B1 EA 01 1A 01 78 20 01 28 64 30 32 3A 02 47 50 40 07 48 08 51 00 00 00 00 00 00 F8 3F"},
      {"gem-priced purchase",
       [] { return tmb::M_ReqBuyWithGem::CreateBuilder().SetCashshopid(20001).Build(); }, "08 A1 9C 01"},
      {"gem-priced purchase reply",
       [] {
         return tmb::M_RpyBuyWithGem::CreateBuilder()
             .SetResult(tmb::M_RpyBuyWithGem::Types::Result::RESULT_SUCCESS)
             .SetCashshopid(1)
             .SetMoney(2)
             .SetCash(3)
             .SetDeltaMoney(4)
             .SetDeltaHeart(5)
             .SetHeart(6)
             .SetHeartCoolTime(1.5)
             .Build();
       },
       "08 01 10 01 18 02 20 03 28 04 30 05 38 06 41 00 00 00 00 00 00 F8 3F"},
      {"paid gift with its receipt",
       [] {
         return tmb::M_ReqSendGift::CreateBuilder()
             .SetCashshopid(1)
             .SetPinfo(tmb::PurchaseInfo::CreateBuilder().SetOrderId("o"))
             .SetSuccess(1)
             .SetKakaoid("k")
             .SetNickname("n")
             .SetMessage("m")
             .Build();
       },
       "08 01 12 03 0A 01 6F 18 01 22 01 6B 2A 01 6E 32 01 6D"},
      {"paid gift reply with the sender's mail and scissors",
       [] {
         return tmb::M_RpySendGift::CreateBuilder()
             .SetResult(tmb::M_RpySendGift::Types::Result::RESULT_FAIL_DUPLICATE)
             .SetCashshopid(1)
             .SetKakaoid("k")
             .SetProductid("p")
             .SetSuccess(1)
             .SetMail(tmb::Mail::CreateBuilder().SetMguid(2))
             .AddItem(tmb::Item::CreateBuilder().SetIguid(3).SetItemid(11000100).SetCnt(4))
             .Build();
       },
       "08 06 10 01 1A 01 6B 22 01 70 28 01 32 02 08 02 3A 09 08 03 10 A4 B2 9F 05 18 04"},
      {"recipient check only",
       [] { return tmb::M_ReqCheckSendGift::CreateBuilder().SetCashshopid(0).SetKakaoid("k").Build(); },
       "08 00 12 01 6B"},
      {"gift check reply",
       [] {
         return tmb::M_RpyCheckSendGift::CreateBuilder()
             .SetResult(tmb::M_RpyCheckSendGift::Types::Result::RESULT_FAIL_ALREADY_FULL_GIFT)
             .SetCashshopid(0)
             .SetKakaoid("k")
             .Build();
       },
       "08 0A 10 00 1A 01 6B"},
  });
}

TEST(ShopMessages, ReceiptNamesKeepTheirCamelCase) {
  std::string names;
  for (size_t i = 0; i < tmb::PurchaseInfo::_purchaseInfoFieldNames.size(); ++i) {
    names += std::string(tmb::PurchaseInfo::_purchaseInfoFieldNames[i]) + "=" +
             std::to_string(tmb::PurchaseInfo::_purchaseInfoFieldTags[i]) + " ";
  }
  EXPECT_EQ(names,
            "orderId=10 packageName=18 productId=26 purchaseState=42 purchaseTime=32 purchaseToken=50 "
            "signature=58 ");
  EXPECT_EQ(tmb::M_RpyBuyGem::FieldTagForName("expire_time"), 81u);
  EXPECT_EQ(tmb::M_RpySellItem::FieldTagForName("heart_cool_time"), 89u);
}

TEST(ShopMessages, ResultsOutsideTheirEnumReadAsAbsent) {
  const std::vector<ResultBoundCase> cases = {
      {"shop list", ReadResult<tmb::M_RpyGetShoplist>(), 10, 9},
      {"purchase", ReadResult<tmb::M_RpyBuyItem>(), 15, 14},
      {"sale", ReadResult<tmb::M_RpySellItem>(), 8, 7},
      {"store purchase", ReadResult<tmb::M_RpyBuyGem>(), 9, 8},
      {"gem-priced purchase", ReadResult<tmb::M_RpyBuyWithGem>(), 7, 6},
      {"paid gift", ReadResult<tmb::M_RpySendGift>(), 10, 9},
      {"gift check", ReadResult<tmb::M_RpyCheckSendGift>(), 13, 12},
  };
  ExpectResultBounds(cases);

  auto gem = Parse<tmb::M_RpyBuyGem>("08 0C 1A 01 78");
  EXPECT_EQ(gem->Result(), tmb::M_RpyBuyGem::Types::Result::RESULT_INVALID);
  EXPECT_EQ(gem->Productid(), "x");
}

TEST(ShopMessages, DecodingEdgeCases) {
  // A purchase reply without appliance reads the default appliance: guid 0, level 0.
  auto decoration = Parse<tmb::M_RpyBuyItem>("08 01 48 C1 96 B1 02 62 02 08 0A");
  EXPECT_FALSE(decoration->HasAppliance());
  EXPECT_EQ(decoration->Appliance().Apguid(), 0);
  EXPECT_EQ(decoration->Appliance().Lev(), 0);
  EXPECT_EQ(decoration->Decoration().Dguid(), 10);
  EXPECT_EQ(decoration->Itemid(), 5000001);

  // heart_cool_time sent as a varint is skipped.
  auto wrong_kind = Parse<tmb::M_RpyBuyItem>("08 01 40 05 48 07");
  EXPECT_FALSE(wrong_kind->HasHeartCoolTime());
  EXPECT_EQ(wrong_kind->Itemid(), 7);

  // Shop list without entries.
  auto empty = Parse<tmb::M_RpyGetShoplist>("08 02");
  EXPECT_EQ(empty->ItemCount(), 0);

  // The receipt's fields are present even when empty, so the server sees empty texts, not
  // missing ones.
  auto request = Parse<tmb::M_ReqBuyGem>(ToHex(tmb::M_ReqBuyGem::CreateBuilder()
                                                   .SetCashshopid(1)
                                                   .SetPinfo(FailedReceipt())
                                                   .SetSuccess(0)
                                                   .Build()
                                                   ->ToByteArray()));
  EXPECT_TRUE(request->Pinfo().HasOrderId());
  EXPECT_TRUE(request->Pinfo().HasSignature());
  EXPECT_TRUE(request->Pinfo().HasPurchaseTime());
  EXPECT_EQ(request->Pinfo().PurchaseTime(), 0);
  EXPECT_TRUE(request->HasSuccess());
}

}  // namespace
