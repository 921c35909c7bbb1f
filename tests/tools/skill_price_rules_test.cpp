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

#include "protocol/shop.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/house_edit_rules.h"

namespace tmb::loopback {
namespace {

const std::filesystem::path kSkillPriceData = TMB_SOURCE_DIR "/tools/sample_data";

// A copy of the sample data whose cat table gives 나비 5% a level and 10% at the top level off
// decorations, 호두 5% a level off farm upgrades, and makes 보보 (2 help money a level, at the top
// level 50% more) a ranger.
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
    replace("ID=\"6851\"", "ID=\"10003\"");
    std::ofstream(folder_ / "Cat.xml") << text;
  }
  ~SkillTables() { std::filesystem::remove_all(folder_); }
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

constexpr int32_t kNabi = 1, kRangerLifter = 8, kHodu = 6850, kBobo = 10003;

TEST(SkillPriceRules, PricesAndPayFollowTheClientsReckoningOfTheHeldCatsSkills) {
  const SkillTables tables;
  // What the server asks or pays for: row 2's decoration (120 money), a farm upgrade of 1000 money,
  // and a farm helped (the table's 30 money).
  using Reckon = std::function<int32_t(HouseEditRules&, FarmRules&)>;
  const Reckon shop = [](HouseEditRules& house, FarmRules& wallet) {
    const int32_t before = wallet.Money();
    house.Buy(*M_ReqBuyItem::CreateBuilder().SetShopid(2).Build());
    return before - wallet.Money();
  };
  const Reckon upgrade = [](HouseEditRules& house, FarmRules&) { return house.UpgradeMoney(1000); };
  const Reckon help = [](HouseEditRules& house, FarmRules&) { return house.HelpFarmMoney(30); };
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
  };
  for (const Case& c : cases) {
    auto wallet = std::make_shared<FarmRules>(tables.Folder(), 1.7e9);
    wallet->SetPlayer(10, 9000, 500);
    auto cats = std::make_shared<CatRules>(tables.Folder(), wallet);
    int64_t cguid = 901;
    for (const auto& [kind, level] : c.cats) cats->AddCat({cguid++, kind, level});
    HouseEditRules house(tables.Folder(), wallet);
    house.SetCats(cats);
    EXPECT_EQ(c.reckon(house, *wallet), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tmb::loopback
