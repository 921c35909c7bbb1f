#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "data/state/mail_container.h"
#include "data/state/state_common.h"
#include "state_test_util.h"

namespace tmb {
namespace {

using testing::PlayerState;

struct ItemLog : TMBSubscriber {
  std::vector<std::array<int32_t, 4>> changes;
  int updates = 0;
  void Count(int32_t id, int32_t cnt, int32_t change, int32_t ev) {
    changes.push_back({id, cnt, change, ev});
  }
  void Updated() { ++updates; }
};

class Containers : public PlayerState {
 protected:
  void SetUp() override {
    PlayerState::SetUp();
    router->evt_ItemCountChanged.Register({&items, &ItemLog::Count});
    router->evt_InventoryUpdated.Register({&items, &ItemLog::Updated});
  }
  TMBGlobalInventory& inv() { return *context->inventory(); }
  ItemLog items;
};

TEST_F(Containers, ItemPilesTakeAbsoluteCountsAndSkipUnknownItems) {
  inv().UpdateItem(0x100000000LL, 2000001, 4, ItemEvent::BuyItem);
  inv().UpdateItem(0x100000000LL, 2000001, 1, ItemEvent::SellItem);
  inv().UpdateItem(0x100000000LL, 0, 0, ItemEvent::SellItem);
  EXPECT_EQ(items.changes, (std::vector<std::array<int32_t, 4>>{
                               {2000001, 4, 4, 0}, {2000001, 1, -3, 1}, {2000001, 0, -1, 1}}));
  EXPECT_EQ(inv().GetItem(0x100000000LL), nullptr);

  // A new pile under id 0 cannot be looked up: refused and reported, nothing announced.
  items.changes.clear();
  EXPECT_FALSE(inv().UpdateItem(9, 0, 3, ItemEvent::BuyItem));
  EXPECT_TRUE(log_.Contains("not exist item id = 0"));
  EXPECT_TRUE(items.changes.empty());

  // Inside a list, the unknown item is skipped and the rest applied.
  EXPECT_FALSE(
      inv().UpdateItems({{1, 2000001, 2}, {2, 1999999, 5}, {3, 2000002, 6}}, ItemEvent::GetItemList));
  EXPECT_EQ(inv().Items().size(), 2u);
  EXPECT_EQ(inv().GetItemUsingItemId(2000002)->cnt, 6);

  // Two piles of one item: the first to arrive answers.
  inv().UpdateItem(4, 2000001, 999, ItemEvent::BuyItem);
  EXPECT_EQ(inv().GetItemGuidUsingItemId(2000001), 1);
  EXPECT_FALSE(inv().IsExceedPileCnt(2000001));

  inv().ConsumeItem(1, ItemEvent::SpecialItem);
  inv().ConsumeItem(1, ItemEvent::SpecialItem);
  EXPECT_EQ(inv().GetItem(1), nullptr);
  const size_t before = items.changes.size();
  inv().ConsumeItem(777, ItemEvent::SpecialItem);
  EXPECT_EQ(items.changes.size(), before);
}

TEST_F(Containers, ThemePiecesFollowTheirPileButNeverLoseWornOnes) {
  std::set<int64_t> worn;
  auto wornSeam = TMBStateWorldLinks::isThemeEquipped.Replace(
      [&](int64_t guid, int32_t part) { return part == 1 && worn.count(guid); });
  inv().UpdateItem(50, 7010001, 3, ItemEvent::BuyItem);
  ASSERT_EQ(inv().Themes().size(), 3u);
  const int64_t first = inv().Themes()[0]->guid;
  EXPECT_EQ(inv().Themes()[1]->guid, first + 1);
  EXPECT_EQ(inv().Themes()[2]->guid, first + 2);

  worn = {first, first + 1};
  inv().UpdateItem(50, 7010001, 1, ItemEvent::SellItem);  // two must go, only one is free
  EXPECT_EQ(inv().Themes().size(), 3u);
  worn = {first + 1};
  inv().UpdateItem(50, 7010001, 1, ItemEvent::SellItem);
  ASSERT_EQ(inv().Themes().size(), 1u);
  EXPECT_EQ(inv().Themes()[0]->guid, first + 1);

  inv().UpdateItem(60, 8000000, 2, ItemEvent::BuyItem);  // not a theme id
  EXPECT_EQ(inv().Themes().size(), 1u);
}

// A theme count past what a player can hold is the server's error: the pile keeps its count and its
// pieces, nothing is announced, and it is logged; a count at the limit is taken. Client guids of the
// pieces never pass the 32 bits rooms hold them in.
TEST_F(Containers, ThemeCountsPastTheLimitAreRefusedAndPieceGuidsStayIn32Bits) {
  inv().UpdateItem(50, 7010001, 2, ItemEvent::BuyItem);
  items.changes.clear();
  for (int32_t wild :
       {std::numeric_limits<int32_t>::max(), 10'000'000, TMBGlobalInventory::kThemePileBound + 1}) {
    SCOPED_TRACE(wild);
    EXPECT_FALSE(inv().UpdateItem(50, 7010001, wild, ItemEvent::GetItemList));
    EXPECT_EQ(inv().GetItem(50)->cnt, 2);
    EXPECT_EQ(inv().Themes().size(), 2u);
  }
  EXPECT_FALSE(inv().UpdateItems({{51, 7000001, 5'000'000}, {52, 7000002, 3}}, ItemEvent::UnlockRoom));
  EXPECT_EQ(inv().GetItem(51), nullptr);
  EXPECT_EQ(inv().GetItem(52)->cnt, 3) << "the rest of the reply still applies";
  EXPECT_EQ(log_.Count(engine::LogLevel::kError, "more than 999"), 4u);
  EXPECT_EQ(items.changes.size(), 1u);
  EXPECT_TRUE(inv().UpdateItem(50, 7010001, TMBGlobalInventory::kThemePileBound, ItemEvent::BuyItem));
  EXPECT_EQ(inv().Themes().size(), static_cast<size_t>(TMBGlobalInventory::kThemePileBound) + 3);

  const int64_t saved = TMBThemeItem::Guid;
  TMBThemeItem::Guid = std::numeric_limits<int32_t>::max() - 1;
  inv().UpdateItem(53, 7020001, 3, ItemEvent::BuyItem);
  EXPECT_EQ(inv().GetItem(53)->cnt, 3);
  EXPECT_EQ(inv().GetThemeUsingItemId(7020001), nullptr) << "no guid left for three pieces";
  inv().UpdateItem(53, 7020001, 2, ItemEvent::BuyItem);
  ASSERT_NE(inv().GetThemeUsingItemId(7020001), nullptr);
  for (const auto& t : inv().Themes()) EXPECT_LE(t->guid, std::numeric_limits<int32_t>::max());
  TMBThemeItem::Guid = saved;
}

// The pieces are bounded in all, not only by pile: a reply whose piles would leave more than the
// bound is refused whole and logged once, nothing announced; one within it is taken, and a later
// pile past the bound is refused on its own. A complete list is judged on its piles alone, since it
// ends every other.
TEST_F(Containers, ThemePiecesAreBoundedInAllAndAReplyPastTheBoundIsRefusedWhole) {
  constexpr int32_t kFull = TMBGlobalInventory::kThemePileBound;
  constexpr size_t kBound = TMBGlobalInventory::kThemePiecesBound;
  auto piles = [](int64_t firstGuid, size_t n, int32_t count) {
    std::vector<TMBItemRecord> out;
    for (size_t i = 0; i < n; ++i) out.push_back({firstGuid + static_cast<int64_t>(i), 7000001, count});
    return out;
  };
  const size_t fit = kBound / kFull;  // full piles that fit
  std::vector<TMBItemRecord> tooMany = piles(100, 5000, kFull);
  tooMany.push_back({99, 2000001, 4});
  EXPECT_FALSE(inv().UpdateItems(tooMany, ItemEvent::GetItemList));
  EXPECT_EQ(log_.Count(engine::LogLevel::kError, "past the 10000 a player holds; refused"), 1u);
  EXPECT_TRUE(inv().Items().empty()) << "none of the reply applies";
  EXPECT_TRUE(inv().Themes().empty());
  EXPECT_TRUE(items.changes.empty());

  ASSERT_TRUE(inv().UpdateItems(piles(100, fit, kFull), ItemEvent::GetItemList));
  EXPECT_EQ(inv().Themes().size(), fit * kFull);
  const size_t room = kBound - fit * kFull;
  EXPECT_FALSE(inv().UpdateItem(900, 7010001, static_cast<int32_t>(room) + 1, ItemEvent::BuyItem));
  EXPECT_EQ(inv().GetItem(900), nullptr);
  EXPECT_TRUE(inv().UpdateItem(900, 7010001, static_cast<int32_t>(room), ItemEvent::BuyItem));
  EXPECT_EQ(inv().Themes().size(), kBound);
  // Pieces given back make room again, pile by pile.
  EXPECT_TRUE(inv().UpdateItems({{100, 7000001, 0}, {901, 7020001, kFull}}, ItemEvent::SellItem));
  EXPECT_EQ(inv().Themes().size(), kBound);

  // A complete list of a few piles is taken whatever the pieces held before it.
  EXPECT_FALSE(inv().RestoreItems(piles(5000, fit + 1, kFull)));
  EXPECT_EQ(inv().Themes().size(), kBound) << "a refused list changes nothing";
  EXPECT_TRUE(inv().RestoreItems(piles(5000, 2, 3)));
  EXPECT_EQ(inv().Themes().size(), 6u);
  EXPECT_EQ(inv().Items().size(), 2u);
}

// A reply's item id of any value is told a theme item or not, also the lowest ones (the theme test runs
// before the reply's ids are looked up in the tables); such an id is unknown and changes nothing.
TEST_F(Containers, ItemIdsOfAnyValueAreToldThemeItemsOrNot) {
  constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
  const struct {
    int32_t itemId;
    bool theme;
  } cases[] = {{kLeast, false},    {kLeast + 6'999'999, false},
               {-1, false},        {6'999'999, false},
               {7'000'000, true},  {7'999'999, true},
               {8'000'000, false}, {std::numeric_limits<int32_t>::max(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.itemId);
    EXPECT_EQ(TMBThemeItem::IsThemeItem(c.itemId), c.theme);
  }
  EXPECT_FALSE(inv().UpdateItems({{60, kLeast, 3}}, ItemEvent::GetItemList));
  EXPECT_FALSE(inv().RestoreItems({{60, kLeast, 3}}));
  EXPECT_TRUE(inv().Items().empty());
  EXPECT_TRUE(inv().Themes().empty());
}

TEST_F(Containers, StoredFurnitureIsListedOncePerPieceAndComesFirst) {
  inv().AddFurniture(3, 30);
  inv().AddFurniture(1, 10);
  inv().AddFurniture(2, 20);
  inv().AddFurniture(3, 30);  // a push of a item already held
  EXPECT_EQ(inv().GetFurnitrue(3)->Cnt(), 1);
  EXPECT_EQ(inv().Furnitures().front()->id, 3);
  EXPECT_EQ(items.updates, 4);
  inv().SortFurnitures();
  EXPECT_EQ(inv().Furnitures()[0]->id, 1);
  EXPECT_EQ(inv().Furnitures()[2]->id, 3);
  inv().RemoveFurniture(2, 20);
  EXPECT_EQ(inv().GetFurnitrue(2), nullptr);
  EXPECT_EQ(inv().Furnitures().size(), 2u);
}

TEST_F(Containers, SkillValuesFollowTheirTypesRule) {
  auto& skills = *context->catSkillContainer();
  auto& cats = *context->catContainer();
  auto ranger = std::make_shared<TMBCatProperty>();
  ranger->cuid = 1;
  ranger->catId = 10003;
  auto plain = std::make_shared<TMBCatProperty>();
  plain->cuid = 2;
  cats.AddCatProperty(ranger);
  cats.AddCatProperty(plain);

  struct Case {
    const char* name;
    PassiveType type;
    std::vector<TMBCatSkillInfo> list;
    bool rangerBuff;
    float base;
    float bonus;
  };
  auto s = [](PassiveType t, int64_t owner, int32_t level, float value) {
    return TMBCatSkillInfo{t, owner, level, value};
  };
  const Case cases[] = {
      {"none held", PASSIVE_HELP_MONEY, {}, false, 50, 0},
      {"amount",
       PASSIVE_HELP_MONEY,
       {s(PASSIVE_HELP_MONEY, 2, 3, 5), s(PASSIVE_HELP_MONEY, 2, 1, 2)},
       false,
       0,
       17},
      {"percentage", PASSIVE_HELP_MONEY_PER, {s(PASSIVE_HELP_MONEY_PER, 2, 2, 10)}, false, 55, 11},
      {"at least one", PASSIVE_ORDER_CAT_EXP_PER, {s(PASSIVE_ORDER_CAT_EXP_PER, 2, 1, 10)}, false, 0, 1},
      {"discount",
       PASSIVE_BUY_DECORATION_MONEY_PER,
       {s(PASSIVE_BUY_DECORATION_MONEY_PER, 2, 1, 10)},
       false,
       99,
       -9},
      {"last value",
       PASSIVE_INTERACT_COOLTIME,
       {s(PASSIVE_INTERACT_COOLTIME, 2, 4, 3), s(PASSIVE_INTERACT_COOLTIME, 2, 4, 7)},
       false,
       60,
       -7},
      {"time cut",
       PASSIVE_ORDER_CAT_COOLTIME,
       {s(PASSIVE_ORDER_CAT_COOLTIME, 2, 1, 0), s(PASSIVE_ORDER_CAT_COOLTIME, 2, 1, 0)},
       false,
       500,
       -480},
      {"time cut rangers",
       PASSIVE_ORDER_CAT_COOLTIME,
       {s(PASSIVE_ORDER_CAT_COOLTIME, 1, 1, 0), s(PASSIVE_ORDER_CAT_COOLTIME, 1, 1, 0)},
       true,
       500,
       -480},
      {"ranger doubled", PASSIVE_HELP_MONEY, {s(PASSIVE_HELP_MONEY, 1, 2, 4)}, true, 0, 16},
      {"other cat single", PASSIVE_HELP_MONEY, {s(PASSIVE_HELP_MONEY, 2, 2, 4)}, true, 0, 8},
      {"no bonus type", PASSIVE_HEART_TIME, {s(PASSIVE_HEART_TIME, 2, 5, 9)}, false, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    skills.ClearPassiveSkill();
    for (const auto& k : c.list) skills.AddPassiveSkill(c.type, k);
    if (c.rangerBuff) skills.AddPassiveSkill(PASSIVE_BUFF_RANGER_CAT, s(PASSIVE_BUFF_RANGER_CAT, 1, 1, 0));
    EXPECT_FLOAT_EQ(skills.GetSkillValue(c.type, c.base), c.bonus);
    float target = c.base;
    skills.ApplySkillValue(c.type, target);
    EXPECT_FLOAT_EQ(target, c.base + c.bonus);
  }
}

TEST_F(Containers, LimitsAreConstantPlusBonus) {
  auto& skills = *context->catSkillContainer();
  skills.AddPassiveSkill(PASSIVE_MAX_VISIT_COUNT, {PASSIVE_MAX_VISIT_COUNT, 1, 2, 1});
  skills.AddPassiveSkill(PASSIVE_MAX_VISIT_COUNT, {PASSIVE_MAX_VISIT_COUNT, 2, 3, 1});
  EXPECT_EQ(context->socialActivityContainer()->MaxVisitCount(), 25);  // 20 + 2 + 3
  auto& social = *context->socialActivityContainer();
  social.AddMyHelp("f", 1);
  social.FindMyHelp("f")->AddItemId(2);
  EXPECT_EQ(social.RemainHelpCountTo("f"), 8);
  EXPECT_EQ(social.RemainHelpCountTo("never"), 10);
  EXPECT_EQ(context->catContainer()->MaxCatCount(), 5);
  EXPECT_EQ(context->bistroContainer()->MaxOrderCount(), 3);
}

// A skill bonus of a cat level from the server or a passive value from the tables ("inf", "nan" parse)
// gives a limit a count can be: held to 32 bits, never below none, and no bonus when it is no number.
TEST_F(Containers, LimitsWithABonusPastAnyCountStayCounts) {
  auto& skills = *context->catSkillContainer();
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const int32_t most = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    int32_t level;
    float value;
    int32_t visits, cats, orders;
  };
  const Case cases[] = {
      {"level past 32 bits", most, 1, most, most, most},
      {"infinite value", 1, inf, most, most, most},
      {"value no number", 1, nan, 20, 5, 3},
      {"below none", most, -2, 0, 0, 0},
      {"minus infinity", 1, -inf, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    skills.ClearPassiveSkill();
    for (PassiveType t :
         {PASSIVE_MAX_VISIT_COUNT, PASSIVE_CAT_MAX_COUNT_TREE, PASSIVE_MAX_BISTRO_ORDER_COUNT})
      skills.AddPassiveSkill(t, {t, 2, c.level, c.value});
    EXPECT_EQ(context->socialActivityContainer()->MaxVisitCount(), c.visits);
    EXPECT_EQ(context->catContainer()->MaxCatCount(), c.cats);
    EXPECT_EQ(context->bistroContainer()->MaxOrderCount(), c.orders);
    EXPECT_EQ(context->bistroContainer()->RemainOrderCnt(), c.orders);
  }
}

TEST_F(Containers, MailPagesSetMarksAndUnreadFollowsStoredMails) {
  auto& mail = *context->mailContainer();
  mail.SetUnreadMailCount(25);
  std::vector<TMBMailRecord> page;
  for (int i = 1; i <= 10; ++i) page.push_back({i, i <= 4 ? "N" : "R", "hello", "u", "n", "", 0, 0, 0});
  mail.AddMails(page);
  EXPECT_FALSE(mail.NoMoreMail);
  EXPECT_EQ(mail.UnreadMailCount(), 4);
  EXPECT_EQ(mail.Mails()[0].message, "hello");
  mail.AddMails({page[0]});
  EXPECT_TRUE(mail.NoMoreMail);
  EXPECT_EQ(mail.Mails().size(), 10u);
  mail.AddNotices({page[0], page[1], page[2]}, true);
  EXPECT_FALSE(mail.NoMoreNotice);
  EXPECT_EQ(mail.GetLowestMailGuid(), 1);
  mail.Clear();
  EXPECT_EQ(mail.GetLowestMailGuid(), 0);
  EXPECT_FALSE(mail.NoMoreMail);
}

// A change to one list recounts that list only: a notice pushed (a gem fruit's, a bistro order's, the
// server's) leaves the log-in's count of mails not yet loaded, and a mail leaves the notices' count.
TEST_F(Containers, OnlyTheListThatChangedIsRecounted) {
  auto& mail = *context->mailContainer();
  const TMBMailRecord fresh{70, "N", "hi", "ADMIN", "", "", 0, 0, 0};
  const TMBMailRecord read{71, "R", "hi", "ADMIN", "", "", 0, 0, 0};
  const TMBMailRecord readIt{70, "R", "", "", "", "", 0, 0, 0};
  struct Case {
    const char* name;
    bool heldBefore;  // mail and notice 70, both new, are held before the change
    std::function<void(TMBGlobalMailContainer&)> change;
    int32_t mails, notices;
  };
  const Case cases[] = {
      {"one notice", false, [&](auto& m) { m.AddNotice(fresh); }, 25, 1},
      {"a pushed notice page", false,
       [&](auto& m) {
         m.AddNotices({fresh, read}, true);
       },
       25, 1},
      {"a notice page", false, [&](auto& m) { m.AddNotices({fresh}, false); }, 25, 1},
      {"a notice read", true, [&](auto& m) { m.UpdateNotice({readIt}); }, 25, 0},
      {"one mail", false, [&](auto& m) { m.AddMail(fresh); }, 1, 3},
      {"a mail page", false,
       [&](auto& m) {
         m.AddMails({fresh, read});
       },
       1, 3},
      {"a mail read", true, [&](auto& m) { m.UpdateMail({readIt}); }, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mail.Clear();
    if (c.heldBefore) {
      mail.AddNotice(fresh);
      mail.AddMail(fresh);
    }
    // The log-in's count of new mails, and a count of notices the held ones do not make.
    mail.SetUnreadMailCount(25);
    mail.SetUnreadNotice(3);
    c.change(mail);
    EXPECT_EQ(mail.UnreadMailCount(), c.mails);
    EXPECT_EQ(mail.UnreadNoticeCount(), c.notices);
  }
}

TEST_F(Containers, GiftsSortOpenableFirstThenNewest) {
  auto& mail = *context->mailContainer();
  TMBGiftRecord a, b, c, d;
  a.gguid = 1, a.state = "N", a.reg_time = 100;
  b.gguid = 2, b.state = "N", b.reg_time = 300, b.expire_time = 10;  // long past
  c.gguid = 3, c.state = "N", c.reg_time = 200;
  d.gguid = 4, d.state = "D", d.reg_time = 400;  // deleted: the list may still name it
  mail.AddGifts({a, b, c, d});
  ASSERT_EQ(mail.Gifts().size(), 4u);
  EXPECT_EQ(mail.Gifts()[0].gguid, 3);
  EXPECT_EQ(mail.Gifts()[1].gguid, 1);
  EXPECT_EQ(mail.Gifts()[2].gguid, 4);
  EXPECT_EQ(mail.Gifts()[3].gguid, 2);
  EXPECT_FALSE(mail.Gifts()[2].IsOpenGiftAvailable());
  EXPECT_EQ(mail.UnOpenedGiftCount(), 2);
  mail.OpenGift(0);
  EXPECT_EQ(mail.UnOpenedGiftCount(), 0);
  // Opening them all leaves a deleted one deleted: it does not come back as opened.
  for (const auto& g : mail.Gifts()) EXPECT_EQ(g.IsDeleted(), g.gguid == 4) << g.gguid;
}

TEST_F(Containers, OrderStateAnswersInItsOrderOfTests) {
  auto& bistro = *context->bistroContainer();
  auto info = std::make_shared<TMBBistroFriendMenuInfo>();
  TMBFriendDataRecord f;
  f.kakaoid = "f";
  f.lev = 2;
  for (int i = 0; i < 20; ++i) f.bistro_order.push_back({30 - i, 1, "o", "", "", "", i == 0 ? "A" : "O"});
  info->SetInfo(f);
  bistro.AddFriendMenuInfo(info);
  ASSERT_EQ(info->OrderEntries().front()->boguid, 11);  // sorted ascending

  EXPECT_EQ(bistro.GetMyOrderState("f", 999), MyOrderState::Invalid);
  EXPECT_EQ(bistro.GetMyOrderState("stranger", 1), MyOrderState::Invalid);
  EXPECT_EQ(bistro.GetMyOrderState("f", 1), MyOrderState::ExceedMaxOrderCnt);
  info->RemoveOrderEntry([](const TMBBistroOrderEntry& e) { return e.boguid == 11; });
  EXPECT_EQ(bistro.GetMyOrderState("f", 1), MyOrderState::Avaiable);  // 19 orders
  bistro.AddMyOrder("f", 2);
  EXPECT_EQ(bistro.GetMyOrderState("f", 1), MyOrderState::AlreadyOrder);
  EXPECT_EQ(bistro.GetMyOrderState("f", 2), MyOrderState::Complete);
  bistro.AddMyOrder("g", 1);
  bistro.AddMyOrder("h", 1);
  EXPECT_EQ(bistro.GetMyOrderState("f", 2), MyOrderState::Complete);
  auto npc = std::make_shared<TMBBistroFriendMenuInfo>();
  npc->kakaoid = "npc_01";
  bistro.AddFriendMenuInfo(npc);
  EXPECT_EQ(bistro.GetMyOrderState("npc_01", 1), MyOrderState::NoRemainMyOrderCnt);

  // The player's own menus appear when first read.
  EXPECT_EQ(bistro.GetMenuEntry(1), nullptr);
  EXPECT_EQ(bistro.MenuEntries().size(), 7u);
  EXPECT_NE(bistro.GetMenuEntry(1), nullptr);
}

// Menu 1 takes 2 accepted orders a day; the server may report more than that.
TEST_F(Containers, BistroStockIsFullAtOrAboveItsAcceptCountAndNeverShownBelowZero) {
  auto& bistro = *context->bistroContainer();
  auto info = std::make_shared<TMBBistroFriendMenuInfo>();
  TMBFriendDataRecord f;
  f.kakaoid = "f";
  f.lev = 1;  // default menu 1 open
  info->SetInfo(f);
  bistro.AddFriendMenuInfo(info);
  const TMBBistroMenuMetaData& menu = *info->GetMenuEntry(1)->MenuData();
  ASSERT_EQ(menu.acceptCnt, 2);
  struct Case {
    int accepted;
    int stock;
    MyOrderState state;
  };
  for (const Case& c : {Case{0, 2, MyOrderState::Avaiable}, Case{1, 1, MyOrderState::Avaiable},
                        Case{2, 0, MyOrderState::NoStock}, Case{3, 0, MyOrderState::NoStock}}) {
    std::vector<TMBBistroOrderRecord> orders{{100, 1, "w", "", "", "", "O"}, {101, 2, "x", "", "", "", "A"}};
    for (int i = 0; i < c.accepted; ++i) orders.push_back({200 + i, 1, "a", "", "", "", "A"});
    info->InitOrderEntries(orders);
    EXPECT_EQ(info->GetAcceptCnt(1), c.accepted);
    EXPECT_EQ(info->StockLeft(menu), c.stock) << c.accepted;
    EXPECT_EQ(info->IsFullyAccepted(menu), c.stock == 0) << c.accepted;
    EXPECT_EQ(info->HasMenuStock(), c.stock > 0) << c.accepted;  // menu 1 is the friend's only menu
    EXPECT_EQ(bistro.GetMyOrderState("f", 1), c.state) << c.accepted;
  }
  // A table's accept count at either end of 32 bits is a count like any other.
  TMBBistroMenuMetaData far = menu;
  for (const int32_t acceptCnt : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(acceptCnt);
    far.acceptCnt = acceptCnt;
    const bool none = acceptCnt < 0;
    EXPECT_EQ(info->StockLeft(far), none ? 0 : acceptCnt - 3);
    EXPECT_EQ(info->IsFullyAccepted(far), none);
  }
}

TEST_F(Containers, BistroOrderListsRebuildSortedAndTakeRepeatsInPlace) {
  auto& bistro = *context->bistroContainer();
  auto ids = [&] {
    std::vector<int64_t> out;
    for (const auto& e : bistro.OrderEntries()) out.push_back(e->boguid);
    return out;
  };
  bistro.InitOrderEntries(
      {{9, 1, "a", "", "", "", "O"}, {2, 3, "b", "", "", "", "A"}, {5, 1, "c", "", "", "", "O"}});
  EXPECT_EQ(ids(), (std::vector<int64_t>{2, 5, 9}));
  // A second list replaces the first rather than adding to it.
  bistro.InitOrderEntries({{7, 1, "d", "", "", "", "O"}, {4, 3, "e", "", "", "", "O"}});
  EXPECT_EQ(ids(), (std::vector<int64_t>{4, 7}));
  bistro.InitOrderEntries({});
  EXPECT_TRUE(bistro.OrderEntries().empty());
  // An order a list names twice is held once, as its last record says, and its acceptance counts once.
  bistro.InitOrderEntries(
      {{6, 1, "a", "", "", "", "O"}, {2, 1, "b", "", "", "", "A"}, {6, 1, "a", "", "", "", "A"}});
  EXPECT_EQ(ids(), (std::vector<int64_t>{2, 6}));
  EXPECT_EQ(bistro.OrderEntries().back()->state, "A");
  EXPECT_EQ(bistro.GetAcceptCnt(1), 2);
  EXPECT_FALSE(bistro.HasWaitingOrder());

  bistro.InitOrderEntries({{7, 1, "d", "", "", "hi", "O"}, {4, 3, "e", "", "", "", "O"}});
  // A notice delivered twice changes the held entry instead of listing the order twice.
  bistro.PutOrderEntry({7, 1, "d", "닉", "", "hello", "A"});
  bistro.PutOrderEntry({3, 1, "f", "", "", "", "O"});
  EXPECT_EQ(ids(), (std::vector<int64_t>{3, 4, 7}));
  EXPECT_EQ(bistro.OrderEntries().back()->state, "A");
  EXPECT_EQ(bistro.OrderEntries().back()->order_message, "hello");
  EXPECT_TRUE(bistro.HasWaitingOrder());

  // One menu's orders are replaced; the other menus' stay.
  bistro.ReplaceMenuOrders(1, {{8, 1, "g", "", "", "", "O"}});
  EXPECT_EQ(ids(), (std::vector<int64_t>{4, 8}));
  bistro.ReplaceMenuOrders(3, {});
  EXPECT_EQ(ids(), (std::vector<int64_t>{8}));
}

// The player orders once a day at each friend's; a list or reply naming a friend again holds one order.
TEST_F(Containers, MyBistroOrdersHoldOnePerFriend) {
  auto& bistro = *context->bistroContainer();
  const int32_t most = bistro.MaxOrderCount();
  ASSERT_GT(most, 2);
  bistro.AddMyOrder("f", 1);
  bistro.AddMyOrder("g", 2);
  bistro.AddMyOrder("f", 3);
  ASSERT_EQ(bistro.MyOrderList().size(), 2u);
  EXPECT_EQ(bistro.GetMyOrder("f")->menuid, 3);
  EXPECT_EQ(bistro.GetMyOrder("g")->menuid, 2);
  EXPECT_EQ(bistro.RemainOrderCnt(), most - 2);
  bistro.RemoveMyOrder(bistro.GetMyOrder("f"));
  EXPECT_EQ(bistro.GetMyOrder("f"), nullptr);
  EXPECT_EQ(bistro.RemainOrderCnt(), most - 1);
}

TEST_F(Containers, FriendBistroTextOpensAndBlocksMenus) {
  TMBFriendRecord r;
  r.kakaoid = "f";
  r.lev = 1;  // default menu 1 only
  r.bistro_menu = "4,x,5(5)";
  TMBFriendProperty f(r);
  EXPECT_EQ(f.openedMenuIds, (std::vector<int32_t>{1, 4, 5}));
  EXPECT_EQ(f.orderableMenuIds, (std::vector<int32_t>{1, 4}));
  EXPECT_TRUE(f.isBistroEnabled());
  f.SetBistroInfo("E");
  EXPECT_FALSE(f.isBistroOpen);
  EXPECT_FALSE(f.isBistroEnabled());

  // A menu the text names again, the default one or its own, is held once, and its "(id)" blocks it.
  struct Case {
    const char* text;
    std::vector<int32_t> opened, orderable;
  };
  for (const Case& c : {Case{"1,4", {1, 4}, {1, 4}}, Case{"1(1)", {1}, {}}, Case{"4,1,4(1,4)", {1, 4}, {}},
                        Case{"4,4(4)", {1, 4}, {1}}}) {
    SCOPED_TRACE(c.text);
    f.SetBistroInfo(c.text);
    EXPECT_EQ(f.openedMenuIds, c.opened);
    EXPECT_EQ(f.orderableMenuIds, c.orderable);
    EXPECT_EQ(f.isBistroEnabled(), !c.orderable.empty());
  }
}

TEST_F(Containers, CashMenusAndSystemSenders) {
  struct Case {
    const char* bistro;
    bool cash;
  };
  // Menu 4 costs gems; 5 does not; 99 is not in the table.
  for (const Case& c :
       {Case{"5", false}, Case{"4,5", true}, Case{"99", false}, Case{"(4)", false}, Case{"5,4(4)", true}}) {
    TMBFriendRecord r;
    r.kakaoid = "f";
    r.lev = 1;
    r.bistro_menu = c.bistro;
    EXPECT_EQ(TMBFriendProperty(r).HasCashBistroMenu(), c.cash) << c.bistro;
  }
  for (const char* id : {"tamblet_npc", "NOTICE", "U2U_GIFT", "my_npc_2"})
    EXPECT_TRUE(TMBFriendProperty::IsNPC(id)) << id;
  for (const char* id : {"kakao-123", "notice", "NPC", "ADMIN"})
    EXPECT_FALSE(TMBFriendProperty::IsNPC(id)) << id;
}

struct PigLog : TMBSubscriber {
  std::vector<TMBPigCatState> states;
  void On(TMBPigCatState s) { states.push_back(s); }
};

TEST_F(Containers, PigCatServerStateMapsByLetterAndRoomCount) {
  auto& pig = *context->pigcatContainer();
  PigLog log;
  router->evt_PigCatStateChanged.Register({&log, &PigLog::On});
  int32_t rooms = 4;
  auto roomSeam = TMBStateWorldLinks::unlockedRoomCount.Replace([&] { return rooms; });
  struct Case {
    const char* letter;
    double expire;
    int32_t rooms;
    TMBPigCatState expected;
  };
  const Case cases[] = {
      {"W", 0, 4, TMBPigCatState::Unavailable}, {"W", 0, 5, TMBPigCatState::Waiting},
      {"W", 9, 0, TMBPigCatState::Waiting},     {"S", 9, 0, TMBPigCatState::Started},
      {"Q", 7, 0, TMBPigCatState::Started},     {"C", 9, 0, TMBPigCatState::Finished},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.letter) + std::to_string(c.rooms));
    rooms = c.rooms;
    pig.SetPigCatState(c.letter, c.expire, 12);
    EXPECT_EQ(pig.State(), c.expected);
    EXPECT_EQ(pig.LocalExpireTime(), c.expire);
    EXPECT_EQ(pig.RewardBells(), 12);
  }
  // Waiting written twice in a row is announced once.
  EXPECT_EQ(log.states, (std::vector<TMBPigCatState>{TMBPigCatState::Waiting, TMBPigCatState::Started,
                                                     TMBPigCatState::Finished}));

  // During a visit the server's word is still about the own pig cat: the friend's info keeps its
  // state, the start condition counts the own tree's rooms, and the change is announced.
  info->SceneInfo.Initialize(0, std::string("f"));
  auto friendInfo = std::make_shared<TMBFriendPigCatInfo>();
  friendInfo->State = TMBPigCatState::Finished;
  pig.FriendPigCatInfos["f"] = friendInfo;
  rooms = 2;  // the friend's tree
  pig.SetPigCatState("W", 0, 1);
  EXPECT_EQ(friendInfo->State, TMBPigCatState::Finished);
  EXPECT_EQ(pig.State(), TMBPigCatState::Finished);
  EXPECT_EQ(pig.LocalState(), TMBPigCatState::Waiting) << "the own tree had five rooms when last counted";
  EXPECT_EQ(log.states.size(), 4u);

  TMBPigCatComponentEntry e;
  e.itemid = 2000003;
  e.count = 3;
  EXPECT_EQ(e.gemRequired(), 1);  // ceil(0.9)
  e.itemid = 1;
  EXPECT_EQ(e.gemRequired(), std::nullopt) << "an item the table lacks has no price";
}

TEST_F(Containers, PigCatProgressIsTheShareOfFedComponentsOfTheScenesPigCat) {
  auto& pig = *context->pigcatContainer();
  EXPECT_EQ(pig.CompletePercentage(), 0.0f) << "an empty list is no progress";
  pig.CurrentQuest.ComponentEntries.resize(4);
  pig.CurrentQuest.ComponentEntries[2].complete = "Y";
  EXPECT_FLOAT_EQ(pig.CompletePercentage(), 0.25f);
  pig.CurrentQuest.ComponentEntries[0].complete = "y";  // only "Y" is fed
  EXPECT_FLOAT_EQ(pig.CompletePercentage(), 0.25f);

  info->SceneInfo.Initialize(0, std::string("f"));
  EXPECT_EQ(pig.CompletePercentage(), 0.0f) << "no visit info yet";
  auto friendInfo = std::make_shared<TMBFriendPigCatInfo>();
  pig.FriendPigCatInfos["f"] = friendInfo;
  EXPECT_EQ(pig.CompletePercentage(), 0.0f) << "its list not fetched yet";
  friendInfo->ComponentEntries.emplace(3);
  (*friendInfo->ComponentEntries)[0].complete = "Y";
  (*friendInfo->ComponentEntries)[1].complete = "Y";
  EXPECT_FLOAT_EQ(pig.CompletePercentage(), 2.0f / 3.0f);
}

TEST_F(Containers, VisitorBookKeepsNewestFirstAndSwitchesWithTheScene) {
  auto& book = *context->visitorBookContainer();
  EXPECT_EQ(book.GetLowestGuid(), -1);
  EXPECT_EQ(book.GetHighestGuid(), 0);
  for (int64_t id : {5, 9, 7}) book.Add(TMBVisitorBookRecord{id, "N", "", "", "", "m", 0});
  EXPECT_EQ(book.Comments()[0].guid, 9);
  EXPECT_EQ(book.Comments()[2].guid, 5);
  EXPECT_FALSE(book.AddToMe(TMBVisitorBookRecord{7, "N", "", "", "", "", 0}));

  info->SceneInfo.Initialize(0, std::string("f"));
  router->evt_SceneLoadingEnded.Fire();
  EXPECT_TRUE(book.Comments().empty());
  book.Add(TMBVisitorBookRecord{1, "R", "", "", "", "", 0});
  book.myCommentNoMoreData = true;
  book.Clear();
  EXPECT_FALSE(book.myCommentNoMoreData);
  info->FillMyDataToSceneInfo();
  router->evt_SceneLoadingEnded.Fire();
  EXPECT_EQ(book.Comments().size(), 3u);
}

TEST_F(Containers, GemFruitsUpdateInPlaceAndExpire) {
  auto& fruits = *binder->GemFruit();
  const double now = TMBClock::GetSystemTime();
  fruits.Add({1, 11, 0, now - 5, 0, 0});
  fruits.Add({2, 22, 0, now + 60, 0, 0});
  fruits.Add({1, 99, 3, now + 30, 4, 5});
  ASSERT_EQ(fruits.Fruits().size(), 2u);
  EXPECT_EQ(fruits.Fruits()[0].cashShopId, 11);
  EXPECT_EQ(fruits.Fruits()[0].pickCount, 4);
  EXPECT_EQ(fruits.GetValidGemFruit()->guid, 1);
  EXPECT_FALSE(fruits.Update(3, 0, 0, 0, 0));
  EXPECT_FALSE(fruits.DonShowCheckOption());
  fruits.SetDonShowCheckOption(true);
  EXPECT_TRUE(fruits.DonShowCheckOption());
}

// A second tree list (a new log-in in the same run) refreshes the tree held: the house reads the first.
TEST_F(Containers, ASecondTreeListRefreshesTheTreeHeld) {
  TMBGlobalTreeContainer& trees = *context->treeContainer();
  auto tree = [](int64_t guid, int32_t themeId) {
    auto record = std::make_shared<TMBTreeProperty>();
    record->guid = guid;
    record->themeId = themeId;
    return record;
  };
  trees.AddTreeProperty(tree(501, 6000001));
  const std::shared_ptr<TMBTreeProperty> first = trees.GetTreeProperty();
  trees.AddTreeProperty(tree(501, 6000002));
  ASSERT_EQ(trees.GetTreeProperty(), first);  // the objects keep pointing at the one record
  EXPECT_EQ(first->themeId, 6000002);
  trees.AddTreeProperty(first);
  EXPECT_EQ(first->themeId, 6000002);
  trees.AddTreeProperty(tree(502, 6000003));
  EXPECT_EQ(trees.GetTreeProperty(), first);
}

TEST_F(Containers, MiniGameRewardsAddUpDeltasAndKeepLatestTotals) {
  auto& game = *context->miniGameContext();
  game.ResetResultInfo();
  TMBBalanceRecord first, second, third;
  first.level = 3;
  first.exp = 10;
  first.money = 100;
  second.level = 3;
  second.exp = 14;
  second.money = 150;
  third.exp = 15;  // a reply without money keeps the money gathered
  game.AddGameReward(first, 2, 5, 1, 4, 2, 30);
  game.AddGameReward(second, 2, 7, 2, 4, 2, 50);
  game.AddGameReward(third, 2, 8, 3, 1, 1, 0);
  EXPECT_EQ(game.ResultReward().deltaMoney, 80);
  EXPECT_EQ(game.ResultReward().money, 150);
  EXPECT_EQ(game.ResultReward().exp, 15);
  game.ResetResultInfo();
  EXPECT_EQ(game.ResultReward().type, TMBCatRewardInfo::RewardType::MiniGame);
  EXPECT_EQ(game.ResultReward().deltaMoney, 0);
}

// Countdowns take any time the server sends: past, unknown, or further off than their seconds hold.
TEST(Countdown, SecondsAndFiguresAreWholeAndHeldToWhatTheLabelsCount) {
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  const struct {
    double seconds;
    int32_t shown;
  } cases[] = {{-5, 0},
               {0, 0},
               {0.9, 0},
               {59.99, 59},
               {2147483646.5, kMost - 1},
               {2147483648.0, kMost},
               {1e300, kMost},
               {std::numeric_limits<double>::infinity(), kMost},
               {-std::numeric_limits<double>::infinity(), 0},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) EXPECT_EQ(state::CountdownSeconds(c.seconds), c.shown) << c.seconds;
  // Figures of either sign keep theirs, whole toward zero.
  const struct {
    double figure;
    int32_t whole;
  } figures[] = {{-2.9, -2},
                 {2147483648.0f, kMost},
                 {-2147483649.0, std::numeric_limits<int32_t>::min()},
                 {-std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::min()},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& f : figures) EXPECT_EQ(TMBWhole32(f.figure), f.whole) << f.figure;
}

}  // namespace
}  // namespace tmb
