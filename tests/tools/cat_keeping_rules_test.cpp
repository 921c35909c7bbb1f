// The loopback server's cats refuse a name, a dress, a finish-now, a gift or a move that a real server
// would refuse, and a refused request changes nothing.

#include "tools/game_server/cat_keeping_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "protocol/cat.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/house_edit_rules.h"

namespace tmb::loopback {
namespace {

using KeptEquipResult = M_RpyEquipCatDecoItem::Types::Result;
using KeptNameResult = M_RpyUpdateCatName::Types::Result;
using KeptUpdateResult = M_RpyUpdateCat::Types::Result;
using KeptStoreResult = M_RpyInvenCat::Types::Result;
using KeptDeployResult = M_RpyDeployCat::Types::Result;

// The head items and the face item are different parts, so the tests can put an item on the wrong
// part as well as on its own.
constexpr int32_t kKeptHead = 1000001;       // head part, sold by shop entry 29 for 100 money
constexpr int32_t kKeptOtherHead = 1000005;  // head part, shop entry 33 for 500 money
constexpr int32_t kKeptFace = 1000002;       // face part

// Three objects share one world: purse_ holds the clock, the money and the item piles, cats_ holds
// the cats, and rules_ changes both. The tests read purse_ and cats_ directly, to see that a
// refusal left them alone.
class CatKeepingRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the test moves the clock, so a stalled machine carries no case past a boundary.
    purse_->HoldRealTime();
    // Level 10, 300 money and 10 gems, the figures that the sums in the tests start from.
    purse_->SetPlayer(10, 300, 10);
    purse_->SetBellAndHearts(7, 3, 5);
    // The hat 나비 wears is the player's: a pile counts the copies worn.
    purse_->AddPile(kKeptHead, {701, 1});
    Add(901, 1, 3, "나비", {kKeptHead, 0, 0, 0});
    // Cat 902 has an order whose cool time is 0, so the order counts as finished, not running.
    Add(902, 3, 2, "모모", {}, 105);
  }
  // A cat of that kind and level, with a running order when `orderId` is set.
  void Add(int64_t cguid, int32_t catId, int32_t lev, const std::string& name, std::array<int32_t, 4> deco,
           int32_t orderId = 0, double coolTime = 0) {
    CatRules::CatState c;
    c.cguid = cguid;
    c.catId = catId;
    c.lev = lev;
    c.name = name;
    c.deco = deco;
    c.orderId = orderId;
    c.coolTime = coolTime;
    cats_->AddCat(c);
  }
  // One request serves three actions, chosen by type: 1 renames the cat, 2 finishes its order now
  // for gems, 3 collects its gift. The fields an action does not use are sent as "" or 0.
  MsgPtr<M_RpyUpdateCat> Update(int64_t cguid, int32_t type, const std::string& name, int32_t cash,
                                int32_t gift) {
    return rules_.Update(*M_ReqUpdateCat::CreateBuilder()
                              .SetCguid(cguid)
                              .SetUpdateType(type)
                              .SetName(name)
                              .SetCash(cash)
                              .SetGift(gift)
                              .Build());
  }
  // Both arrays run head, face, front, back. A shop entry of 0 buys nothing for that part, and an
  // item of 0 leaves the part bare, so the request describes the whole dress and not a change to
  // it.
  MsgPtr<M_RpyEquipCatDecoItem> Equip(int64_t cguid, std::array<int32_t, 4> shops,
                                      std::array<int32_t, 4> items) {
    return rules_.Equip(*M_ReqEquipCatDecoItem::CreateBuilder()
                             .SetCguid(cguid)
                             .SetHeadShopid(shops[0])
                             .SetHead(items[0])
                             .SetFaceShopid(shops[1])
                             .SetFace(items[1])
                             .SetFrontShopid(shops[2])
                             .SetFront(items[2])
                             .SetBackShopid(shops[3])
                             .SetBack(items[3])
                             .Build());
  }
  // The order of these three matters: cats_ is built from purse_, and rules_ from both.
  std::shared_ptr<FarmRules> purse_ = std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", 1.7e9);
  std::shared_ptr<CatRules> cats_ = std::make_shared<CatRules>(TMB_SOURCE_DIR "/tools/sample_data", purse_);
  CatKeepingRules rules_{TMB_SOURCE_DIR "/tools/sample_data", purse_, cats_};
};

// Sends each name down both paths, the typed update on cat 901 and the plain rename on cat 902,
// which must agree. Five characters pass, as in Momo5; the name of six does not, nor do an empty
// one, a space or a punctuation mark.
TEST_F(CatKeepingRulesTest, ANewNameMustPassTheCatNameRuleAndTheNameFilter) {
  struct Case {
    std::string name;
    bool accepted;
  };
  const Case cases[] = {
      {"보리", true},   {"Momo5", true},  {"", false},       {"다섯글자넘게", false},
      {"보 리", false}, {"보리!", false}, {"운영자", false}, {"운1영자", false},  // digits cannot hide a word
      {"xGMx", false},
  };
  for (const Case& c : cases) {
    const auto reply = Update(901, 1, c.name, 0, 0);
    EXPECT_EQ(reply->Result(),
              c.accepted ? KeptUpdateResult::RESULT_SUCCESS : KeptUpdateResult::RESULT_FAIL_INVALID_NAME)
        << c.name;
    // The reply names the action even when it is refused.
    EXPECT_EQ(reply->UpdateType(), 1);
    if (c.accepted) {
      EXPECT_EQ(reply->Name(), c.name);
    }
    const auto byName =
        rules_.Rename(*M_ReqUpdateCatName::CreateBuilder().SetCguid(902).SetName(c.name).Build());
    EXPECT_EQ(byName->Result(),
              c.accepted ? KeptNameResult::RESULT_SUCCESS : KeptNameResult::RESULT_FAIL_INVALID_NAME)
        << c.name;
  }
  EXPECT_EQ(cats_->CatNow(901)->name, "Momo5") << "the last accepted name stays";
  // The name is one accepted above, so the unknown cat is what fails.
  EXPECT_EQ(Update(999, 1, "보리", 0, 0)->Result(), KeptUpdateResult::RESULT_FAIL_INVALID_CGUID);
}

// First the refusals, which can share one cat and one purse because none of them changes anything,
// then a chain of accepted dresses in which each step depends on the one before.
TEST_F(CatKeepingRulesTest, APartTakesOnlyAnItemTheCatWearsThePlayerHoldsOrBuysNow) {
  struct Case {
    std::array<int32_t, 4> shops, items;
    KeptEquipResult result;
  };
  // The first case asks for what the cat already wears, which is an error of its own and not a
  // silent success.
  const Case cases[] = {
      {{0, 0, 0, 0}, {kKeptHead, 0, 0, 0}, KeptEquipResult::RESULT_FAIL_DONT_CHANGED},
      {{0, 0, 0, 0}, {kKeptOtherHead, 0, 0, 0}, KeptEquipResult::RESULT_FAIL_INVALID_IGUID},  // not owned
      {{0, 0, 0, 0},
       {kKeptFace, 0, 0, 0},
       KeptEquipResult::RESULT_FAIL_INVALID_ITEMTYPE},  // a face on the head
      {{0, 0, 0, 0}, {2000001, 0, 0, 0}, KeptEquipResult::RESULT_FAIL_INVALID_ITEMTYPE},  // no decoration
      {{29, 0, 0, 0},
       {kKeptOtherHead, 0, 0, 0},
       KeptEquipResult::RESULT_FAIL_INVALID_SHOPID},  // sells another item
      {{999, 0, 0, 0}, {kKeptOtherHead, 0, 0, 0}, KeptEquipResult::RESULT_FAIL_INVALID_SHOPID},
      {{33, 0, 0, 0}, {kKeptOtherHead, 0, 0, 0}, KeptEquipResult::RESULT_FAIL_NOT_ENOUGH_MONEY},  // 500 > 300
  };
  for (const Case& c : cases) EXPECT_EQ(Equip(901, c.shops, c.items)->Result(), c.result);
  EXPECT_EQ(cats_->CatNow(901)->deco, (std::array<int32_t, 4>{kKeptHead, 0, 0, 0}));
  EXPECT_EQ(purse_->Money(), 300) << "a refused dress costs nothing";

  // Taken off, the head item stays in the player's piles, which count what the cats wear too; bought
  // with the face item, it goes on again: only the bought face's pile changes.
  const auto off = Equip(901, {0, 0, 0, 0}, {0, 0, 0, 0});
  ASSERT_EQ(off->Result(), KeptEquipResult::RESULT_SUCCESS);
  EXPECT_EQ(off->ItemCount(), 0);
  // The head has no shop entry, so it comes from the pile, and just the face is bought: 300 - 200
  // leaves 100.
  const auto dressed = Equip(901, {0, 30, 0, 0}, {kKeptHead, kKeptFace, 0, 0});
  ASSERT_EQ(dressed->Result(), KeptEquipResult::RESULT_SUCCESS);
  EXPECT_EQ(dressed->Head(), kKeptHead);
  EXPECT_EQ(dressed->Face(), kKeptFace);
  EXPECT_EQ(dressed->Money(), 100) << "the face item's 200";
  EXPECT_EQ(dressed->Cash(), 10);
  std::map<int32_t, int32_t> piles;
  for (const auto& i : dressed->ItemList()) piles[i->Itemid()] = i->Cnt();
  EXPECT_EQ(piles, (std::map<int32_t, int32_t>{{kKeptFace, 1}})) << "the face bought, worn and held";
  // One face item for two cats: it cannot go on the other cat too until the first takes it off.
  EXPECT_EQ(Equip(902, {0, 0, 0, 0}, {0, kKeptFace, 0, 0})->Result(),
            KeptEquipResult::RESULT_FAIL_INVALID_IGUID);
  // Leaving the face at 0 takes it off 901, which frees the copy for 902 in the next step.
  ASSERT_EQ(Equip(901, {0, 0, 0, 0}, {kKeptHead, 0, 0, 0})->Result(), KeptEquipResult::RESULT_SUCCESS);
  EXPECT_EQ(Equip(902, {0, 0, 0, 0}, {0, kKeptFace, 0, 0})->Result(), KeptEquipResult::RESULT_SUCCESS);
  EXPECT_EQ(purse_->Money(), 100);
  // A second copy held lets both cats wear it.
  purse_->AddToPile(kKeptFace, 1);
  EXPECT_EQ(Equip(901, {0, 0, 0, 0}, {kKeptHead, kKeptFace, 0, 0})->Result(),
            KeptEquipResult::RESULT_SUCCESS);
}

// The beauty shop's goods: a straw hat on sale until an hour after the clock starts, an autumn scarf
// whose sale ended, a pair of wings for gems.
TEST_F(CatKeepingRulesTest, ABoughtPartIsOnSaleAndItsMoneyPriceIsLessTheCatsSkill) {
  constexpr int32_t kStraw = 1006606, kScarf = 1006607, kWings = 1006604;
  struct Case {
    const char* what;
    // 7200 seconds is two hours, past the hour for which the hat is still on sale.
    double later;  // seconds the clock moves on first
    bool skilledCat;
    std::array<int32_t, 4> shops, items;
    KeptEquipResult result;
    // A refusal leaves 300 and 10. The wings cost 8 gems with or without the skilled cat's help,
    // so 10 becomes 2.
    int32_t money, cash;  // the purse after it
  };
  const Case cases[] = {
      {"the hat at its full 200",
       0,
       false,
       {6606, 0, 0, 0},
       {kStraw, 0, 0, 0},
       KeptEquipResult::RESULT_SUCCESS,
       100,
       10},
      {"the hat less 두리's 20 per cent",
       0,
       true,
       {6606, 0, 0, 0},
       {kStraw, 0, 0, 0},
       KeptEquipResult::RESULT_SUCCESS,
       140,
       10},
      {"the hat and the wings; gems take no skill",
       0,
       true,
       {6606, 0, 0, 6604},
       {kStraw, 0, 0, kWings},
       KeptEquipResult::RESULT_SUCCESS,
       140,
       2},
      {"the hat once its sale ended",
       7200,
       true,
       {6606, 0, 0, 0},
       {kStraw, 0, 0, 0},
       KeptEquipResult::RESULT_FAIL_NOT_AVAILABLE_TIME,
       300,
       10},
      {"the scarf, ended long ago",
       0,
       true,
       {0, 0, 6607, 0},
       {0, 0, kScarf, 0},
       KeptEquipResult::RESULT_FAIL_NOT_AVAILABLE_TIME,
       300,
       10},
      {"the unsold crown",
       0,
       true,
       {6608, 0, 0, 0},
       {1006608, 0, 0, 0},
       KeptEquipResult::RESULT_FAIL_INVALID_BUYTYPE,
       300,
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto purse = std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", 1.7e9);
    purse->SetPlayer(10, 300, 10);
    purse->Advance(c.later);
    auto cats = std::make_shared<CatRules>(TMB_SOURCE_DIR "/tools/sample_data", purse);
    CatRules::CatState cheese;
    // The cat to be dressed is there in every case; the cat with the skill is added only where the
    // case asks for it.
    cheese.cguid = 902;
    cheese.catId = 2;
    cats->AddCat(cheese);
    if (c.skilledCat) {
      CatRules::CatState duri;
      duri.cguid = 905;
      duri.catId = 10;
      duri.lev = 1;
      // Kept in storage, so the cases also show that a stored cat's skill lowers the price.
      duri.stored = true;
      cats->AddCat(duri);
    }
    CatKeepingRules rules{TMB_SOURCE_DIR "/tools/sample_data", purse, cats};
    // As the sample world ties them: the part is priced as the shop's rows, after the cats' skills.
    const HouseEditRules prices{TMB_SOURCE_DIR "/tools/sample_data", purse};
    // The callback gets all the cats because the discount depends on which skills are owned. It
    // refers to prices by reference, so prices has to be alive whenever Equip is called.
    rules.SetMoneyPrice([&prices](int32_t itemId, int32_t price, const std::vector<CatRules::CatState>& all) {
      return prices.RowPrice(itemId, BUY_TYPE_GAMEMONEY, price, all);
    });
    const auto reply = rules.Equip(*M_ReqEquipCatDecoItem::CreateBuilder()
                                        .SetCguid(902)
                                        .SetHeadShopid(c.shops[0])
                                        .SetHead(c.items[0])
                                        .SetFaceShopid(c.shops[1])
                                        .SetFace(c.items[1])
                                        .SetFrontShopid(c.shops[2])
                                        .SetFront(c.items[2])
                                        .SetBackShopid(c.shops[3])
                                        .SetBack(c.items[3])
                                        .Build());
    EXPECT_EQ(reply->Result(), c.result);
    EXPECT_EQ(purse->Money(), c.money);
    EXPECT_EQ(purse->Cash(), c.cash);
    // The cat starts bare, so after a refusal it must still be wearing nothing.
    const std::array<int32_t, 4> worn =
        c.result == KeptEquipResult::RESULT_SUCCESS ? c.items : std::array<int32_t, 4>{};
    EXPECT_EQ(cats->CatNow(902)->deco, worn);
  }
}

// Takes the refusals in turn: no order at all, an order already finished, an offer below the
// price, and a purse that cannot pay. The accepted request that follows uses the same cat, which
// shows that the refusals left its order running.
TEST_F(CatKeepingRulesTest, FinishNowAsksForARunningOrderAndTheServersPrice) {
  const double now = purse_->Now();
  Add(903, 3, 1, "모모", {}, 105, now + 3000);  // 3000 s: 5.01 -> 6 gems
  EXPECT_EQ(Update(901, 2, "", 6, 0)->Result(), KeptUpdateResult::RESULT_FAIL_DONT_ORDERED);
  EXPECT_EQ(Update(902, 2, "", 6, 0)->Result(), KeptUpdateResult::RESULT_FAIL_ALREADY_COMPLETED);
  EXPECT_EQ(Update(903, 2, "", 5, 0)->Result(), KeptUpdateResult::RESULT_FAIL_INVALID_ARGUMENT)
      << "below the price";
  // 5 gems against an offer of 6: the offer is now right and the purse is what falls short.
  purse_->SetPlayer(10, 300, 5);
  EXPECT_EQ(Update(903, 2, "", 6, 0)->Result(), KeptUpdateResult::RESULT_FAIL_NOT_ENOUGH_CASH);
  purse_->SetPlayer(10, 300, 10);
  // The purse pays the 6 gems, so 10 becomes 4, and the cool time moves to now or earlier. That is
  // why the same request, sent again, finds the order completed.
  const auto done = Update(903, 2, "", 6, 0);
  ASSERT_EQ(done->Result(), KeptUpdateResult::RESULT_SUCCESS);
  EXPECT_EQ(done->Cash(), 4);
  EXPECT_LE(done->CoolTime(), purse_->Now());
  EXPECT_EQ(Update(903, 2, "", 6, 0)->Result(), KeptUpdateResult::RESULT_FAIL_ALREADY_COMPLETED);
}

// Which gift a cat gives depends on its kind, so a cat of kind 2 is added beside the fixture's
// two.
TEST_F(CatKeepingRulesTest, ADailyGiftComesFromADailyPassiveOnceItsTimeHasRunOut) {
  EXPECT_EQ(Update(901, 3, "", 0, 1)->Result(), KeptUpdateResult::RESULT_FAIL_INVALID_PASSIVE)
      << "kind 1's passive skill gives no gift";
  // Type 9 is none of the known actions, so it is an argument error whatever the cat.
  EXPECT_EQ(Update(901, 9, "", 0, 0)->Result(), KeptUpdateResult::RESULT_FAIL_INVALID_ARGUMENT);
  // Kind 2 gives two gems a day.
  Add(904, 2, 1, "치즈", {});
  EXPECT_EQ(Update(904, 3, "", 0, 0)->Result(), KeptUpdateResult::RESULT_FAIL_INVALID_ARGUMENT)
      << "no gift asked";
  // Two gems on top of 10 make 12, while bells and hearts come back as the fixture set them.
  const auto gift = Update(904, 3, "", 0, 1);
  ASSERT_EQ(gift->Result(), KeptUpdateResult::RESULT_SUCCESS);
  EXPECT_EQ(gift->UpdateType(), 3);
  EXPECT_EQ(gift->DeltaCash(), 2);
  EXPECT_EQ(gift->Cash(), 12);
  EXPECT_EQ(gift->Bell(), 7);
  EXPECT_EQ(gift->Heart(), 3);
  EXPECT_GE(gift->GiftExpireTime(), purse_->Now() + CatKeepingRules::kGiftInterval - 1);
  EXPECT_EQ(Update(904, 3, "", 0, 1)->Result(), KeptUpdateResult::RESULT_FAIL_NOT_EXPIRED_GIFT_TIME);
  EXPECT_EQ(purse_->Cash(), 12) << "one gift a day";
  // Exactly one interval is enough; the second gift needs no extra second.
  purse_->Advance(CatKeepingRules::kGiftInterval);
  EXPECT_EQ(Update(904, 3, "", 0, 1)->Result(), KeptUpdateResult::RESULT_SUCCESS);
}

// Follows cat 902 out of the house and back, with a refusal at each point where the move makes no
// sense: deploying a cat already in the house, storing one already stored, and storing an unknown
// one.
TEST_F(CatKeepingRulesTest, ACatMovesToTheStorageAndBackOnlyFromWhereItIs) {
  EXPECT_EQ(rules_.Deploy(*M_ReqDeployCat::CreateBuilder().SetCguid(901).Build())->Result(),
            KeptDeployResult::RESULT_FAIL_ALREADY_DEPLOYED);
  const auto stored = rules_.Store(*M_ReqInvenCat::CreateBuilder().SetCguid(902).Build());
  ASSERT_EQ(stored->Result(), KeptStoreResult::RESULT_SUCCESS);
  EXPECT_EQ(stored->Inven(), "Y");
  EXPECT_EQ(stored->Orderid(), 0) << "storing ends the order";
  EXPECT_EQ(stored->Heart(), 3);
  EXPECT_EQ(cats_->CatNow(902)->orderId, 0);
  EXPECT_EQ(rules_.Store(*M_ReqInvenCat::CreateBuilder().SetCguid(902).Build())->Result(),
            KeptStoreResult::RESULT_FAIL_ALREADY_INVEN);
  EXPECT_EQ(rules_.Store(*M_ReqInvenCat::CreateBuilder().SetCguid(999).Build())->Result(),
            KeptStoreResult::RESULT_FAIL_INVALID_CGUID);
  // The house holds five cats (CAT_MAX_COUNT_TREE): with five in it, the stored one cannot come back.
  for (int64_t g = 910; g < 914; ++g) Add(g, 1, 1, "고양이", {});
  EXPECT_EQ(rules_.Deploy(*M_ReqDeployCat::CreateBuilder().SetCguid(902).Build())->Result(),
            KeptDeployResult::RESULT_FAIL_ALREADY_FULL_CAT);
  // Storing 913 brings the house down to four, and that gives 902 its place.
  ASSERT_EQ(rules_.Store(*M_ReqInvenCat::CreateBuilder().SetCguid(913).Build())->Result(),
            KeptStoreResult::RESULT_SUCCESS);
  const auto back = rules_.Deploy(*M_ReqDeployCat::CreateBuilder().SetCguid(902).Build());
  ASSERT_EQ(back->Result(), KeptDeployResult::RESULT_SUCCESS);
  EXPECT_EQ(back->Inven(), "N");
  std::string inven;
  for (const auto& c : cats_->CatsNow())
    if (c.cguid == 902 || c.cguid == 913) inven += c.stored ? "Y" : "N";
  // The cats come in the order they were added, so the first letter is 902, back in the house, and
  // the second is 913, in storage.
  EXPECT_EQ(inven, "NY") << "the server keeps where each cat is";
}

// The house takes the table's base of cats and what the cats' skill for a larger house adds, as the
// client counts it: every cat owned, stored ones too, its value times its level, the top level's own
// skill once more, a value with a fraction as written.
TEST(CatKeepingRulesHouse, ACatComesBackOnlyWhileTheHouseWithItsSkillHasRoom) {
  // The process number keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("cat-keeping-house-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data);
  // Kind 1 has no skill and fills places. Kind 20 adds 1 for each level and 2 more at the top;
  // kind 21 adds 1.5 for each level and has no extra skill at the top.
  std::ofstream(data / "Cat.xml") << R"(<?xml version="1.0" encoding="utf-8"?>
<Table>
  <Element ID="1" />
  <Element ID="20" passive_type="PASSIVE_CAT_MAX_COUNT_TREE" passive_value="1"
           passive_type_maxlevel="PASSIVE_CAT_MAX_COUNT_TREE" passive_value_maxlevel="2" />
  <Element ID="21" passive_type="PASSIVE_CAT_MAX_COUNT_TREE" passive_value="1.5" />
</Table>
)";
  std::ofstream(data / "ConstTable.xml") << R"(<?xml version="1.0" encoding="utf-8"?>
<Table>
  <Element ID="CAT_MAX_COUNT_TREE" value="5" />
</Table>
)";
  const struct {
    const char* what;
    int32_t skillKind;
    int32_t skillLevel;  // 0: no such cat
    bool skillStored;
    // The skilled cat is not counted here: when it is not stored it takes a place too, so 6 placed
    // cats with it make seven in the house.
    int64_t placed;  // other cats in the house
    KeptDeployResult result;
  } cases[] = {
      {"five without the skill", 20, 0, false, 5, KeptDeployResult::RESULT_FAIL_ALREADY_FULL_CAT},
      {"a stored cat's skill at level 1 makes room for a sixth", 20, 1, true, 5,
       KeptDeployResult::RESULT_SUCCESS},
      {"at level 2, seven: six in it", 20, 2, false, 5, KeptDeployResult::RESULT_SUCCESS},
      {"at level 2, seven: seven in it", 20, 2, false, 6, KeptDeployResult::RESULT_FAIL_ALREADY_FULL_CAT},
      {"at the top level, ten and two more: sixteen in it", 20, 10, false, 15,
       KeptDeployResult::RESULT_SUCCESS},
      {"at the top level, seventeen in it", 20, 10, false, 16,
       KeptDeployResult::RESULT_FAIL_ALREADY_FULL_CAT},
      {"1.5 at level 2, eight: seven in it", 21, 2, false, 6, KeptDeployResult::RESULT_SUCCESS},
      {"1.5 at level 2, eight: eight in it", 21, 2, false, 7, KeptDeployResult::RESULT_FAIL_ALREADY_FULL_CAT},
      {"1.5 at level 3, nine and a half, held to nine: eight in it", 21, 3, false, 7,
       KeptDeployResult::RESULT_SUCCESS},
      {"1.5 at level 3, nine: nine in it", 21, 3, false, 8, KeptDeployResult::RESULT_FAIL_ALREADY_FULL_CAT},
  };
  // Kind 21 pins down the rounding. At level 2 the room is 5 + 3 = 8, where cutting 1.5 to 1 first
  // would give 7. At level 3 it is 5 + 4.5 = 9.5, held to 9, so a house of nine is full although 9
  // is below 9.5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The purse and the cats read the sample tables; the rules under test and the skill rules read
    // the small tables written above.
    auto purse = std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", 1.7e9);
    auto cats = std::make_shared<CatRules>(TMB_SOURCE_DIR "/tools/sample_data", purse);
    auto add = [&](int64_t cguid, int32_t catId, int32_t lev, bool stored) {
      CatRules::CatState cat;
      cat.cguid = cguid;
      cat.catId = catId;
      cat.lev = lev;
      cat.stored = stored;
      cats->AddCat(cat);
    };
    // The ranges of numbers stay apart: 800 is the skilled cat, 810 to 825 at most are the placed
    // ones, and 900 is the stored cat that asks to come back.
    if (c.skillLevel > 0) add(800, c.skillKind, c.skillLevel, c.skillStored);
    for (int64_t i = 0; i < c.placed; ++i) add(810 + i, 1, 1, false);
    add(900, 1, 1, true);
    CatKeepingRules rules(data, purse, cats);
    // As the sample world ties them: the skills held as the client holds them.
    const HouseEditRules skills{data, purse};
    rules.SetHeldSkills([&skills](const std::vector<CatRules::CatState>& all,
                                  TMBGlobalCatSkillContainer& held) { skills.HeldSkills(all, held); });
    EXPECT_EQ(rules.Deploy(*M_ReqDeployCat::CreateBuilder().SetCguid(900).Build())->Result(), c.result);
    // A refused cat must still be in storage, and an accepted one must have left it.
    EXPECT_EQ(cats->CatNow(900)->stored, c.result != KeptDeployResult::RESULT_SUCCESS);
  }
  std::filesystem::remove_all(data);
}

// Storing 902 leaves 901 alone in the house, and then 901 cannot be stored. Once 902 is back the
// same request succeeds, so the rule is about how many cats remain, not about which cat it is.
TEST_F(CatKeepingRulesTest, TheLastCatOfTheHouseStays) {
  ASSERT_EQ(rules_.Store(*M_ReqInvenCat::CreateBuilder().SetCguid(902).Build())->Result(),
            KeptStoreResult::RESULT_SUCCESS);
  EXPECT_EQ(rules_.Store(*M_ReqInvenCat::CreateBuilder().SetCguid(901).Build())->Result(),
            KeptStoreResult::RESULT_FAIL_UPDATE);
  EXPECT_FALSE(cats_->CatNow(901)->stored);
  ASSERT_EQ(rules_.Deploy(*M_ReqDeployCat::CreateBuilder().SetCguid(902).Build())->Result(),
            KeptDeployResult::RESULT_SUCCESS);
  EXPECT_EQ(rules_.Store(*M_ReqInvenCat::CreateBuilder().SetCguid(901).Build())->Result(),
            KeptStoreResult::RESULT_SUCCESS)
      << "with another cat back in the house";
}

// A dress's prices are summed in 64 bits: parts that together cost more than 32 bits hold are more than
// any purse, and are refused rather than charged at a wrapped, smaller sum.
TEST_F(CatKeepingRulesTest, ADressDearerThan32BitsHoldIsRefusedUncharged) {
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("cat-keeping-dear-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data);
  std::ofstream(data / "CatDeco.xml") << R"(<?xml version="1.0" encoding="utf-8"?>
<Table>
  <Element ID="1100001" deco_part="0" />
  <Element ID="1100002" deco_part="1" />
  <Element ID="1100003" deco_part="2" />
</Table>
)";
  // Each item is sold twice at the same price, by entries 71 to 73 for gems and 81 to 83 for
  // money, so both sums are tested with one set of items.
  std::ofstream(data / "ShopTable.xml") << R"(<?xml version="1.0" encoding="utf-8"?>
<Table>
  <Element shop_id="71" itemid="1100001" buy_type="2" buy_level="1" buy_price="1500000000" />
  <Element shop_id="72" itemid="1100002" buy_type="2" buy_level="1" buy_price="1500000000" />
  <Element shop_id="73" itemid="1100003" buy_type="2" buy_level="1" buy_price="1500000000" />
  <Element shop_id="81" itemid="1100001" buy_type="1" buy_level="1" buy_price="1500000000" />
  <Element shop_id="82" itemid="1100002" buy_type="1" buy_level="1" buy_price="1500000000" />
  <Element shop_id="83" itemid="1100003" buy_type="1" buy_level="1" buy_price="1500000000" />
</Table>
)";
  {
    // Reads the tables written above but works on the fixture's purse and cats. The inner block
    // ends its life before the folder is removed.
    CatKeepingRules dear(data, purse_, cats_);
    constexpr int32_t kHeld = 300'000'000;
    const struct {
      const char* what;
      std::array<int32_t, 4> shops;
      KeptEquipResult result;
      int32_t money, cash;  // the purse after it
    } cases[] = {
        {"three parts for gems", {71, 72, 73, 0}, KeptEquipResult::RESULT_FAIL_NOT_ENOUGH_CASH, kHeld, kHeld},
        {"three parts for money",
         {81, 82, 83, 0},
         KeptEquipResult::RESULT_FAIL_NOT_ENOUGH_MONEY,
         kHeld,
         kHeld},
        {"two parts for gems", {71, 72, 0, 0}, KeptEquipResult::RESULT_FAIL_NOT_ENOUGH_CASH, kHeld, kHeld},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      // Money and gems are both set afresh for each case, and both are checked afterwards, so a
      // charge to the wrong one would show too.
      purse_->SetPlayer(10, kHeld, kHeld);
      std::array<int32_t, 4> items{};
      // Part numbers and item numbers run in step: part 0 takes 1100001, part 1 takes 1100002 and
      // part 2 takes 1100003. A part without a shop entry stays bare, as the fourth does in each
      // case.
      for (size_t part = 0; part < 4; ++part)
        items[part] = c.shops[part] ? 1100001 + static_cast<int32_t>(part) : 0;
      const auto r = dear.Equip(*M_ReqEquipCatDecoItem::CreateBuilder()
                                     .SetCguid(902)
                                     .SetHeadShopid(c.shops[0])
                                     .SetHead(items[0])
                                     .SetFaceShopid(c.shops[1])
                                     .SetFace(items[1])
                                     .SetFrontShopid(c.shops[2])
                                     .SetFront(items[2])
                                     .SetBackShopid(c.shops[3])
                                     .SetBack(items[3])
                                     .Build());
      EXPECT_EQ(r->Result(), c.result);
      EXPECT_EQ(purse_->Money(), c.money);
      EXPECT_EQ(purse_->Cash(), c.cash);
      EXPECT_EQ(cats_->CatNow(902)->deco, (std::array<int32_t, 4>{})) << "the cat wears what it wore";
    }
  }
  std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace tmb::loopback
