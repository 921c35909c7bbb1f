// The loopback server takes the held cats' skills off its prices and adds them to its pay by the
// client's own reckoning, so it charges and pays what the client shows: also for a cat past the top
// level, which the client holds no top-level skill for, and for a ranger while a cat lifts the rangers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "protocol/cat.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/cat_keeping_rules.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/house_edit_rules.h"

namespace tmb::loopback {
namespace {

const std::filesystem::path kSkillPriceData = TMB_SOURCE_DIR "/tools/sample_data";

// A copy of the sample data whose cat table gives 나비 5% a level and 10% at the top level off
// decorations, 호두 5% a level off farm upgrades and 두리 2.5% a level off cat decorations, and makes
// 보보 (2 help money a level, at the top level 50% more) a ranger.
class SkillTables {
 public:
  SkillTables()
      : folder_(std::filesystem::temp_directory_path() / ("skill-prices-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::copy(kSkillPriceData, folder_, std::filesystem::copy_options::recursive);
    std::stringstream in;
    in << std::ifstream(folder_ / "Cat.xml").rdbuf();
    std::string text = in.str();
    auto replace = [&](const std::string& from, const std::string& to) {
      const size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    };
    replace(
        "passive_type=\"PASSIVE_SELL_PRODUCT_MONEY_PER\" passive_value=\"5\" "
        "passive_type_maxlevel=\"PASSIVE_SELL_PRODUCT_MONEY_PER\"",
        "passive_type=\"PASSIVE_BUY_DECORATION_MONEY_PER\" passive_value=\"5\" "
        "passive_type_maxlevel=\"PASSIVE_BUY_DECORATION_MONEY_PER\"");
    replace("passive_type=\"PASSIVE_UPGRADE_FARM_MONEY_PER\" passive_value=\"10\"",
            "passive_type=\"PASSIVE_UPGRADE_FARM_MONEY_PER\" passive_value=\"5\"");
    replace("passive_type=\"PASSIVE_BUY_CATDECO_MONEY_PER\" passive_value=\"20\"",
            "passive_type=\"PASSIVE_BUY_CATDECO_MONEY_PER\" passive_value=\"2.5\"");
    replace("ID=\"6851\"", "ID=\"10003\"");
    std::ofstream(folder_ / "Cat.xml") << text;
  }
  ~SkillTables() { std::filesystem::remove_all(folder_); }
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

constexpr int32_t kNabi = 1, kRangerLifter = 8, kDuri = 10, kHodu = 6850, kBobo = 10003;

// The rules a price is asked of, over a purse at level 10 with plenty of both currencies.
struct PricedWorld {
  explicit PricedWorld(const std::filesystem::path& data)
      : wallet(std::make_shared<FarmRules>(data, 1.7e9)),
        cats(std::make_shared<CatRules>(data, wallet)),
        house(data, wallet),
        keeping(data, wallet, cats) {
    wallet->SetPlayer(10, 9000, 500);
    house.SetCats(cats);
    // As the sample world ties them: a part bought while dressing a cat is priced as the shop's rows.
    keeping.SetMoneyPrice([this](int32_t itemId, int32_t price, const std::vector<CatRules::CatState>& all) {
      return house.RowPrice(itemId, BUY_TYPE_GAMEMONEY, price, all);
    });
  }
  std::shared_ptr<FarmRules> wallet;
  std::shared_ptr<CatRules> cats;
  HouseEditRules house;
  CatKeepingRules keeping;
};

TEST(SkillPriceRules, PricesAndPayFollowTheClientsReckoningOfTheHeldCatsSkills) {
  const SkillTables tables;
  // What the server asks or pays for: row 2's decoration (120 money), a farm upgrade of 1000 money, a
  // farm helped (the table's 30 money), and the straw hat (200 money) put on the first cat.
  using Reckon = std::function<int32_t(PricedWorld&)>;
  const Reckon shop = [](PricedWorld& w) {
    const int32_t before = w.wallet->Money();
    w.house.Buy(*M_ReqBuyItem::CreateBuilder().SetShopid(2).Build());
    return before - w.wallet->Money();
  };
  const Reckon upgrade = [](PricedWorld& w) { return w.house.UpgradeMoney(1000); };
  const Reckon help = [](PricedWorld& w) { return w.house.HelpFarmMoney(30); };
  const Reckon dress = [](PricedWorld& w) {
    const int32_t before = w.wallet->Money();
    w.keeping.Equip(
        *M_ReqEquipCatDecoItem::CreateBuilder().SetCguid(901).SetHeadShopid(6606).SetHead(1006606).Build());
    return before - w.wallet->Money();
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> cats;  // kind and level
    Reckon reckon;
    int32_t expected;
  } cases[] = {
      {"no cat: the row's price", {}, shop, 120},
      {"나비 at the top level: 50% and the top level's 10% off", {{kNabi, 10}}, shop, 48},
      {"나비 past the top level: its own 55% only", {{kNabi, 11}}, shop, 54},
      {"호두 past the top level: its own 55% only", {{kHodu, 11}}, upgrade, 450},
      {"보보 at the top level: 20 more, then half of the 50", {{kBobo, 10}}, help, 75},
      {"보보 past the top level: its own 22 more only", {{kBobo, 11}}, help, 52},
      {"보보 a ranger lifted: 40 more, then all of the 70", {{kBobo, 10}, {kRangerLifter, 1}}, help, 140},
      {"두리's 2.5% off the hat, as the table writes it", {{kDuri, 1}}, dress, 195},
  };
  for (const Case& c : cases) {
    PricedWorld w(tables.Folder());
    int64_t cguid = 901;
    for (const auto& [kind, level] : c.cats) w.cats->AddCat({cguid++, kind, level});
    EXPECT_EQ(c.reckon(w), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tmb::loopback
