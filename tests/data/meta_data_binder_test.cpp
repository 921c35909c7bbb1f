#include "data/tables/meta_data_binder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "engine/base/pattern.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "table_test_util.h"
#include "tests/paths.h"

namespace tmb {
namespace {

using testing::TableFolder;

class MetaDataBinder : public TableFolder {};

TEST_F(MetaDataBinder, TablesAreEmptyUntilTheSyncEndsAndLoadOnce) {
  UseSampleData();
  TMBGlobalEventRouter router;
  TMBMetaDataBinder binder;
  binder._init(router);
  // The core's filters read this binder's words, as the install has them read the program's one.
  auto words = TMBGlobalUtil::forbiddenWords.Replace([&binder] { return binder.forbiddenWords(); });
  EXPECT_EQ(binder.itemMetaData().GetData(1), nullptr);
  EXPECT_EQ(binder.constTableMetaData().GetConstantInt("DEFAULT_MAX_HELP_COUNT"), -1);
  EXPECT_TRUE(binder.shopItemContainer().Datas().empty());

  // Another subscriber of the same firing still runs after the binder unregisters itself.
  struct Flag : TMBSubscriber {
    int fired = 0;
    void On() { ++fired; }
  } flag;
  router.evt_MetaDataLoadingEnded.Register({&flag, &Flag::On});
  router.evt_MetaDataLoadingEnded.Fire();
  EXPECT_TRUE(binder.loaded());
  EXPECT_EQ(flag.fired, 1);
  EXPECT_EQ(log_.Count(engine::LogLevel::kError), 0u);
  EXPECT_NE(binder.itemMetaData().GetCatData(1), nullptr);
  EXPECT_EQ(binder.constTableMetaData().GetConstantInt("DEFAULT_MAX_HELP_COUNT"), 10);
  const size_t shopRows = binder.shopItemContainer().Datas().size();
  const size_t filterWords = binder.textFilter().Nicks().size();
  // A filter row of each file lost its word: it is left out of what the input checks get, with a
  // warning, instead of refusing every name and message.
  EXPECT_EQ(log_.Count(engine::LogLevel::kWarning, "has no word"), 2u);
  EXPECT_EQ(TMBGlobalUtil::IsValidNick("고양이집사"), ValidNickResult::valid);
  EXPECT_EQ(TMBGlobalUtil::IsValidNick("운영자"), ValidNickResult::invalidnick);
  EXPECT_TRUE(TMBGlobalUtil::IsValidChat("좋은 하루"));
  EXPECT_GT(shopRows, 0u);
  // The shop container was loaded after the item table, so its set index sees the decorations.
  EXPECT_NE(binder.shopItemContainer().GetItemsData(1), nullptr);

  router.evt_MetaDataLoadingEnded.Fire();
  EXPECT_EQ(flag.fired, 2);
  EXPECT_EQ(binder.shopItemContainer().Datas().size(), shopRows);
  EXPECT_EQ(binder.textFilter().Nicks().size(), filterWords);
}

TEST_F(MetaDataBinder, AMissingItemFileLeavesTheOtherTablesLoading) {
  for (const auto& entry : std::filesystem::directory_iterator(testing::SampleDataFolder())) {
    if (entry.path().extension() == ".xml" && entry.path().filename() != "Cat.xml") {
      std::filesystem::copy_file(entry.path(), folder() / entry.path().filename());
    }
  }
  TMBGlobalEventRouter router;
  TMBMetaDataBinder binder;
  binder._init(router);
  router.evt_MetaDataLoadingEnded.Fire();
  EXPECT_TRUE(binder.itemMetaData().GetCollection(ITEM_TYPE_CAT).empty());
  EXPECT_NE(binder.itemMetaData().GetDecorationData(5000001), nullptr);
  EXPECT_NE(binder.catMotionMetaData().GetData("idle_sit"), nullptr);
  EXPECT_EQ(binder.levelTableMetaData().MaxLevel(), 30);
  EXPECT_EQ(binder.roomTableMetaData().GetMaxRoomFloor(), 6);
  EXPECT_FALSE(binder.bistroMenuMetaData().GetBistroMenuDataList().empty());
  EXPECT_FALSE(binder.luckyBoxMetaData().luckyBoxesAll().empty());
  EXPECT_FALSE(binder.pigCatMetaData().Data().empty());
  EXPECT_FALSE(binder.cashShopMetaData().Data().empty());
  EXPECT_GT(binder.userTipMetaData().GetTipCount(), 0);
  EXPECT_NE(binder.passiveSkillMetaData().GetData(PASSIVE_MAX_HEART), nullptr);
  EXPECT_NE(binder.concertRewardMetaData().GetRewardTable(1), nullptr);
  EXPECT_NE(binder.eventTableMetaData().Get(7), nullptr);
  EXPECT_FALSE(binder.shopItemContainer().SetDatas().empty());
}

// Every keyed table of the sample set, its first row's key taken out, refuses that row with the reason
// (the column named) instead of filing it under the key's default (no box, cash-shop row or menu 0 is
// made), and loads every other row. The tables whose rows no column files take such a row. Every table
// file of the set is one or the other here, so that a table added later is judged too.
TEST_F(MetaDataBinder, EveryKeyedTableLeavesOutARowWithoutItsKeyAndLoadsTheRest) {
  const std::map<std::string, std::pair<const char*, const char*>> keyed = {
      {"Appliance.xml", {"Element", "ID"}},
      {"BistroMenuTable.xml", {"Element", "menu_id"}},
      {"CashShopTable.xml", {"Element", "cash_shop_id"}},
      {"Cat.xml", {"Element", "ID"}},
      {"CatDeco.xml", {"Element", "ID"}},
      {"CatFreeActs.xml", {"State", "type"}},
      {"CatLines.xml", {"Element", "ID"}},
      {"CatOrderTable.xml", {"Element", "id"}},
      {"ConcertRewardTable.xml", {"Element", "concert_reward_id"}},
      {"ConstTable.xml", {"Element", "ID"}},
      {"Decoration.xml", {"Element", "ID"}},
      {"Desire.xml", {"Element", "ID"}},
      {"EventTable.xml", {"Element", "event_id"}},
      {"Farm.xml", {"Element", "ID"}},
      {"LevelTable.xml", {"Element", "level"}},
      {"LuckyBoxItemTable.xml", {"Element", "box_id"}},
      {"LuckyBoxTable.xml", {"Element", "box_id"}},
      {"PassiveSkillTable.xml", {"Element", "id"}},
      {"PigCatTable.xml", {"Element", "ID"}},
      {"Product.xml", {"Element", "ID"}},
      {"RoomTable.xml", {"Element", "room_floor"}},
      {"RoomTheme.xml", {"Element", "ID"}},
      {"SetItemTable.xml", {"Element", "set_id"}},
      {"ShopTable.xml", {"Element", "shop_id"}},
      {"Special.xml", {"Element", "ID"}},
      {"Tree.xml", {"Element", "ID"}},
      {"Utility.xml", {"Element", "ID"}},
  };
  // Tips go by their place and the filters are word lists: their "id" and "ID" file nothing. A line
  // weight's type has a default, and a motion without a name is kept under the empty name, which no
  // look-up answers.
  const std::map<std::string, std::pair<const char*, const char*>> unkeyed = {
      {"CatLinesProb.xml", {"Element", "type"}},
      {"CatMotions.xml", {"Motion", "name"}},
      {"FilterChat.xml", {"Element", "ID"}},
      {"FilterNick.xml", {"Element", "ID"}},
      {"UserTip.xml", {"Element", "id"}}};
  // The rows some tables hold, which lose just the refused row.
  using Held = std::function<size_t(const TMBMetaDataBinder&)>;
  const std::map<std::string, Held> held = {
      {"ShopTable.xml", [](const TMBMetaDataBinder& b) { return b.shopItemContainer().Datas().size(); }},
      {"CashShopTable.xml", [](const TMBMetaDataBinder& b) { return b.cashShopMetaData().Data().size(); }},
      {"LevelTable.xml",
       [](const TMBMetaDataBinder& b) { return size_t(b.levelTableMetaData().MaxLevel()); }},
      {"Decoration.xml",
       [](const TMBMetaDataBinder& b) {
         return b.itemMetaData().GetCollection(ITEM_TYPE_DECORATION).size();
       }},
      {"LuckyBoxTable.xml",
       [](const TMBMetaDataBinder& b) { return b.luckyBoxMetaData().luckyBoxesAll().size(); }},
      {"PigCatTable.xml", [](const TMBMetaDataBinder& b) { return b.pigCatMetaData().Data().size(); }},
      {"BistroMenuTable.xml",
       [](const TMBMetaDataBinder& b) { return b.bistroMenuMetaData().GetBistroMenuDataList().size(); }},
  };
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(testing::SampleDataFolder())) {
    std::filesystem::copy_file(entry.path(), folder() / entry.path().filename());
    // The quest list is the quest collection's, not the binder's.
    if (entry.path().extension() == ".xml" && entry.path().filename() != "Quest.xml")
      files.insert(entry.path().filename().string());
  }
  std::map<std::string, size_t> whole;
  {
    TMBGlobalEventRouter router;
    TMBMetaDataBinder binder;
    binder._init(router);
    router.evt_MetaDataLoadingEnded.Fire();
    for (const auto& [file, count] : held) whole[file] = count(binder);
  }
  std::set<std::string> judged;
  for (const auto* list : {&keyed, &unkeyed})
    for (const auto& [file, row] : *list) judged.insert(file);
  EXPECT_EQ(files, judged) << "each table file is keyed or not";

  auto withoutFirstKey = [](std::string text, const char* rowName, const char* column) {
    const size_t row = text.find(std::string("<") + rowName + " ");
    const size_t at = text.find(std::string(" ") + column + "=\"", row);
    const size_t end = text.find('"', text.find('"', at) + 1);
    if (row == std::string::npos || at == std::string::npos || at > text.find('>', row)) return std::string();
    return text.erase(at, end + 1 - at);
  };
  for (const auto* list : {&keyed, &unkeyed}) {
    for (const auto& [file, row] : *list) {
      SCOPED_TRACE(file);
      std::ifstream in(testing::SampleDataFolder() / file, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::string edited = withoutFirstKey(text, row.first, row.second);
      ASSERT_FALSE(edited.empty()) << "the first row has its key";
      Write(file, edited);
      log_.sink().Clear();
      {
        TMBGlobalEventRouter router;
        TMBMetaDataBinder binder;
        binder._init(router);
        router.evt_MetaDataLoadingEnded.Fire();
        const std::string reason =
            file + ": row 1: row without its key \"" + row.second + "\"; the row is left out";
        EXPECT_EQ(log_.Count(engine::LogLevel::kError, reason), list == &keyed ? 1u : 0u);
        EXPECT_EQ(log_.Count(engine::LogLevel::kError, file + ": row"), list == &keyed ? 1u : 0u)
            << "nothing else of the file is refused";
        if (const auto count = held.find(file); count != held.end()) {
          EXPECT_EQ(count->second(binder), whole.at(file) - 1) << "every other row loads";
        }
        EXPECT_EQ(binder.luckyBoxMetaData().GetLuckBoxData(0), nullptr);
        EXPECT_EQ(binder.cashShopMetaData().GetUsingCashShopId(0), nullptr);
        EXPECT_EQ(binder.bistroMenuMetaData().GetBistroMenuData(0), nullptr);
        EXPECT_EQ(binder.levelTableMetaData().GetLevelTable(0), nullptr);
      }
      Write(file, text);
    }
  }
}

// The sample set is what the loopback server serves: its CRC-32 list must match the files, and
// the ids one table names must exist where they are owned.
TEST_F(MetaDataBinder, SampleSetMatchesItsCrcListAndItsOwnIds) {
  std::ifstream listFile(testing::SampleDataFolder() / "CheckData.json");
  ASSERT_TRUE(listFile);
  const nlohmann::json list = nlohmann::json::parse(listFile);
  // Every table and the text table are listed, so the sync fetches and checks each of them.
  std::set<std::string> files, listed;
  for (const auto& entry : std::filesystem::directory_iterator(testing::SampleDataFolder())) {
    if (entry.path().extension() == ".xml" || entry.path().filename() == TMBGlobalTextTable::FileName)
      files.insert(entry.path().filename().string());
  }
  for (const auto& item : list) listed.insert(item.at("filename").get<std::string>());
  EXPECT_EQ(listed, files);
  EXPECT_TRUE(listed.count(TMBGlobalTextTable::FileName));
  for (const auto& item : list) {
    const std::string name = item.at("filename");
    std::ifstream in(testing::SampleDataFolder() / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    EXPECT_EQ(crc, item.at("value").get<uint32_t>()) << name << ": run tools/sample_data/make_sample_data.py";
  }

  UseSampleData();
  TMBGlobalEventRouter router;
  TMBMetaDataBinder binder;
  binder._init(router);
  router.evt_MetaDataLoadingEnded.Fire();
  const TMBGlobalItemMetaData& items = binder.itemMetaData();
  for (const auto* row : items.GetCollection(ITEM_TYPE_CAT)) {
    auto* cat = static_cast<const TMBCatMetaData*>(row);
    EXPECT_NE(items.GetApplianceData(cat->hobbyAppliance), nullptr) << cat->itemId;
    for (int32_t order : cat->orders)
      EXPECT_NE(binder.catHobbyMetaData().GetOrderData(order), nullptr) << order;
    EXPECT_NE(binder.catLinesMetaData().GetLinesData(cat->itemId), nullptr) << cat->itemId;
  }
  for (const auto& shop : binder.shopItemContainer().Datas())
    EXPECT_NE(items.GetData(shop->itemid), nullptr) << shop->itemid;
  for (const auto& menu : binder.bistroMenuMetaData().GetBistroMenuDataList()) {
    EXPECT_NE(items.GetProductData(menu->productId), nullptr) << menu->menuId;
    if (menu->catId != 0) {
      EXPECT_NE(items.GetCatData(menu->catId), nullptr) << menu->menuId;
    }
  }
  for (const auto& reward : binder.luckyBoxMetaData().luckyBoxItems()) {
    if (reward->rewardType == TMBLuckyBoxItemTableData::item) {
      EXPECT_NE(items.GetData(reward->itemId), nullptr);
    }
    EXPECT_NE(binder.luckyBoxMetaData().GetLuckBoxData(reward->box_id), nullptr);
  }
  for (int floor = 1; floor <= binder.roomTableMetaData().GetMaxRoomFloor(); ++floor) {
    const TMBRoomTable* room = binder.roomTableMetaData().GetRoomTable(floor);
    ASSERT_NE(room, nullptr);
    EXPECT_NE(items.GetRoomThemeData(room->roofId), nullptr);
    EXPECT_NE(items.GetRoomThemeData(room->wallId), nullptr);
    EXPECT_NE(items.GetRoomThemeData(room->floorId), nullptr);
  }
  EXPECT_NE(items.GetRoomThemeData(TMBGlobalRoomTableMetaData::DEFAULT_WALL_ITEM_ID), nullptr);
  EXPECT_NE(items.GetTreeData(TMBTreeMetaData::GetDefaultThemeId()), nullptr);
  for (const auto& wish : binder.pigCatMetaData().Data())
    EXPECT_NE(items.GetProductData(wish.item_id), nullptr);
  EXPECT_NE(binder.cashShopMetaData().GetUsingCashShopId(TMBGlobalCashShopMetaData::StarterPackCashShopId),
            nullptr);
}

// The "@key" texts of the client: every key the built code, its templates or its tables show.
std::set<std::string> KeysShownByTheClient() {
  static const base::Pattern key(R"re("@([A-Za-z][A-Za-z0-9_]*)")re");
  std::set<std::string> keys;
  const std::filesystem::path root(TMB_SOURCE_DIR);
  for (const char* folder : {"account", "app", "core", "data", "engine", "features", "net", "platform",
                             "protocol", "ui", "update", "world", "tools/sample_data"}) {
    if (!std::filesystem::exists(root / folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".json" && ext != ".xml"))
        continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const std::string body = text.str();
      // A quest condition's "@" argument is a step's counter or key, not a text.
      for (const base::Pattern::Match& m : key.FindAll(body))
        if (m.position < 5 || body.compare(m.position - 5, 5, "arg1=") != 0) keys.insert(m.groups[1]);
    }
  }
  return keys;
}

// The sync's text table reaches the localised texts with the tables, and holds a Korean text for
// every key the client shows, so no screen shows a key.
TEST_F(MetaDataBinder, TheTextTableLoadsWithTheTablesAndCoversEveryKeyShown) {
  TMBLocalization::Clear();
  UseSampleData();
  TMBGlobalEventRouter router;
  TMBMetaDataBinder binder;
  binder._init(router);
  EXPECT_EQ(TMBLocalization::Get("@Loading_Furniture"), "@Loading_Furniture");
  router.evt_MetaDataLoadingEnded.Fire();
  EXPECT_EQ(TMBLocalization::Get("@Loading_Furniture"), "가구를 옮기는 중...");
  // The tables' own localised names read the same texts.
  EXPECT_EQ(TMBTableEnv::LocalizedText("@NpcName_Popoki"), TMBLocalization::Get("@NpcName_Popoki"));

  const std::set<std::string> keys = KeysShownByTheClient();
  EXPECT_GT(keys.size(), 50u);
  for (const std::string& k : keys) {
    if (k == "key") continue;  // the word itself, in comments
    ASSERT_TRUE(TMBLocalization::Has(k)) << "\"@" << k << "\" has no text: add it to the texts of "
                                         << "tools/sample_data/make_sample_data.py and run it";
    const std::u16string text = TMBToUtf16(TMBLocalization::Get("@" + k));
    const bool korean =
        std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0xAC00 && c <= 0xD7A3; });
    // A text of placeholders and units only, such as "{0}일", need not hold a whole word.
    if (text.find(u'{') == std::u16string::npos) {
      EXPECT_TRUE(korean) << k;
    }
  }
  TMBLocalization::Clear();
}

// A broken synced copy keeps the texts already loaded; a missing one is reported as none.
TEST_F(MetaDataBinder, ABrokenOrMissingTextTableKeepsTheTextsThere) {
  TMBLocalization::SetTable({{"GlobalPopupTitle", "알림"}});
  EXPECT_FALSE(TMBGlobalTextTable::LoadSynced());  // the test's empty data folder
  {
    std::ofstream out(folder() / TMBGlobalTextTable::FileName);
    out << "{ not json";
  }
  EXPECT_FALSE(TMBGlobalTextTable::LoadSynced());
  TMBGlobalTextTable{}.Load();
  EXPECT_EQ(TMBLocalization::Get("@GlobalPopupTitle"), "알림");
  TMBLocalization::Clear();
}

// The data folder's text table reads alike with a byte-order mark or without; a missing one is said
// to be missing and keeps the texts there.
TEST_F(MetaDataBinder, TheTextTableLoadsWithOrWithoutAMarkAndKeepsTheTextsWhenMissing) {
  for (const char* mark : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(std::strlen(mark));
    std::ofstream(folder() / TMBGlobalTextTable::FileName, std::ios::binary | std::ios::trunc)
        << mark << R"({"A": "가", "@B": "나\n", "C\/D": "\"다\"\t"})";
    TMBGlobalTextTable{}.Load();
    EXPECT_EQ(TMBLocalization::Get("@A"), "가");
    EXPECT_EQ(TMBLocalization::Get("@B"), "나\n");
    EXPECT_EQ(TMBLocalization::Get("@C/D"), "\"다\"\t");
  }
  // Escapes the tables' own reader reads, then one it leaves to the general reader: the texts before
  // it are read from the file as it was.
  std::ofstream(folder() / TMBGlobalTextTable::FileName, std::ios::binary | std::ios::trunc)
      << R"({"A": "가", "E": "라\n", "F\/G": "마", "H": "\u0041"})";
  TMBGlobalTextTable{}.Load();
  EXPECT_EQ(TMBLocalization::Get("@E"), "라\n");
  EXPECT_EQ(TMBLocalization::Get("@F/G"), "마");
  EXPECT_EQ(TMBLocalization::Get("@H"), "A");
  std::filesystem::remove(folder() / TMBGlobalTextTable::FileName);
  engine::ScopedLogCapture log;
  TMBGlobalTextTable{}.Load();
  EXPECT_TRUE(log.Contains("Text table not found"));
  EXPECT_EQ(TMBLocalization::Get("@A"), "가");
  TMBLocalization::Clear();
}

}  // namespace
}  // namespace tmb

namespace tmb {
namespace {

TEST_F(MetaDataBinder, TheGlobalBinderObtainsItThroughItsSeam) {
  UseSampleData();
  engine::Runtime runtime;
  TMBGlobalBinder::ResetSingletonForTesting();
  InstallMetaDataBinderSeam();
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  ASSERT_NE(binder, nullptr);
  const auto& steps = binder->SetupSteps();
  EXPECT_NE(std::find(steps.begin(), steps.end(), "MetaDataBinder"), steps.end());
  binder->router()->evt_MetaDataLoadingEnded.Fire();
  EXPECT_TRUE(TMBMetaDataBinder::instance().loaded());
  EXPECT_NE(TMBMetaDataBinder::instance().itemMetaData().GetCatData(1), nullptr);
  TMBSeamRegistry::Clear("TMBGlobalBinder.");
  TMBGlobalBinder::ResetSingletonForTesting();
}

}  // namespace
}  // namespace tmb
