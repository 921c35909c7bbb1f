/*
 * Keeps the rows of small data files as typed records and answers lookups on them. A table class
 * is a thin shell round its containers: a path method asks TMBTableEnv where the file lies, Load()
 * is the step that fills the container, and const getters read it, so loading has to come before
 * lookups. Many getters hand out pointers or references instead of copies, so their results should
 * not be kept past the table's life or a reload. The friendliness table reads no file, and
 * TMBNpcInfo stands apart: it has no Load() and is reached through a static pointer.
 */
#pragma once

// The small tables: constants, levels, rooms, attendance events, friendliness, bistro menus,
// concert rewards, pig-cat wishes, passive skills, loading tips, quest characters and the text
// filter lists.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/tables/table_common.h"
#include "enums/common.tmb.h"

namespace tmb {

// ---------------------------------------------------------------------------------------------
// Constants by name

class TMBGlobalConstTableMetaData : public TMBMetaTable {
 public:
  static constexpr int32_t NullInt = -1;
  static constexpr float NullFloat = -1.0f;
  static inline const std::string NullString;

  // Worked out anew at each call, so a data folder set through TMBTableEnv counts from the next
  // call on; it has to be set before Load() asks for the path.
  std::string filePath() const { return TMBTableEnv::FilePath("ConstTable.xml"); }
  void Load() override;

  // A present key whose text is not a number answers the missing-key value as well.
  int32_t GetConstantInt(std::string_view key) const;
  float GetConstantFloat(std::string_view key) const;
  // Answers by reference: a caller that needs the text after a reload or after the table is gone
  // has to copy it.
  const std::string& GetConstantString(std::string_view key) const;
  size_t Count() const { return _constTables.size(); }

 private:
  // The pointer lets the getters tell a key that is absent from one that is present with empty
  // text.
  const std::string* Find(std::string_view key) const;
  // Values stay as text and are converted on request, so one map serves the int, float and string
  // getters.
  std::unordered_map<std::string, std::string> _constTables;
};

// ---------------------------------------------------------------------------------------------
// Levels, rooms, attendance events, friendliness

struct TMBLevelData {
  int32_t level = 0;
  int32_t exp = 0;
  int32_t rewardGameMoney = 0;
  int32_t rewardCash = 0;
  int32_t friendCount = 0;
};

class TMBGlobalLevelTableMetaData : public TMBMetaTable {
 public:
  std::string filePath() const { return TMBTableEnv::FilePath("LevelTable.xml"); }
  void Load() override;
  const TMBLevelData* GetLevelTable(int32_t level) const { return levelTables.Find(level); }
  // This is the number of rows, not the highest level number. The two agree when levels run from 1
  // without a gap; with rows 1, 2 and 5 this is 3, and IsMaxLevel(3) already holds. On an empty
  // table it is 0, so level 0 and up count as the top.
  int32_t MaxLevel() const { return static_cast<int32_t>(levelTables.size()); }
  // A level the server gives past the table's last is at the top too (there is no next level to reach).
  bool IsMaxLevel(int32_t level) const { return level >= MaxLevel(); }
  // The highest level of the table; 0 while it holds none.
  int32_t LastLevel() const { return lastLevel_; }

 private:
  TMBOrderedDict<int32_t, TMBLevelData> levelTables;
  // Stored apart from the row count, which says nothing about the level numbers themselves.
  int32_t lastLevel_ = 0;
};

struct TMBRoomTable {
  int32_t room_floor = 0;
  int32_t limit_level = 0;
  int32_t limit_deco_point = 0;
  int32_t unlock_price = 0;
  int32_t cash = 0;
  int32_t furnitureId = 0;
  int32_t furnitureId2 = 0;
  int32_t furnitureId3 = 0;
  int32_t roofId = 0;
  int32_t wallId = 0;
  int32_t floorId = 0;
};

class TMBGlobalRoomTableMetaData : public TMBMetaTable {
 public:
  // These item ids are fixed in the code and do not come from RoomTable.xml, so they must be kept
  // in step with the item data by hand.
  static constexpr int32_t DEFAULT_FLOOR_ITEM_ID = 7020001;
  static constexpr int32_t DEFAULT_WALL_ITEM_ID = 7010017;
  static constexpr int32_t DEFAULT_ROOF_ITEM_ID = 7000001;

  std::string filePath() const { return TMBTableEnv::FilePath("RoomTable.xml"); }
  void Load() override;
  const TMBRoomTable* GetRoomTable(int32_t roomFloor) const { return roomTables.Find(roomFloor); }
  // Counts rows, as MaxLevel() does for levels: it names the top floor as long as floors are
  // numbered from 1 without gaps.
  int32_t GetMaxRoomFloor() const { return static_cast<int32_t>(roomTables.size()); }

 private:
  TMBOrderedDict<int32_t, TMBRoomTable> roomTables;
};

struct TMBEventTable {
  int32_t id = 0;
  int32_t money = 0;
  int32_t cash = 0;
  std::string name;
};

class TMBGlobalEventTableMetaData : public TMBMetaTable {
 public:
  std::string filePath() const { return TMBTableEnv::FilePath("EventTable.xml"); }
  void Load() override;
  const TMBEventTable* Get(int32_t eventId) const { return eventTable.Find(eventId); }

 private:
  TMBOrderedDict<int32_t, TMBEventTable> eventTable;
};

struct TMBFriendlyMetaData {
  int32_t level = 0;
  int32_t point = 0;
  int32_t nextLevelNeedPoint = 0;
};

// Has no file: the list stays empty for the whole run.
class TMBGlobalFriendlyMetaData : public TMBMetaTable {
 public:
  void Load() override {}
  int32_t MaxLevel() const { return static_cast<int32_t>(_friendlyDatas.size()); }
  // This lookup and IsMaxLevel() take points, not a level, unlike the methods of the level table
  // that look alike.
  const TMBFriendlyMetaData* GetFriendlyData(int32_t points) const;
  bool IsMaxLevel(int32_t points) const;

 private:
  std::vector<TMBFriendlyMetaData> _friendlyDatas;
};

// ---------------------------------------------------------------------------------------------
// Bistro menus

class TMBBistroMenuMetaData {
 public:
  // A menu is a default one when it is tied to no cat, costs no cash and has no period. Sale
  // times, limitLevel and the starter pack flag have no say: catId 0, cash 0 and period 7 is not a
  // default menu.
  bool IsDefaultMenu() const { return catId == 0 && cash == 0 && period == 0; }
  // Reads the server clock at each call. To judge a whole list at one instant, fetch the time once
  // and pass it to the overload below, or a sale may end between two rows.
  bool IsInSaleTime() const { return IsInSaleTime(TMBTableEnv::ServerDateTime()); }
  bool IsInSaleTime(TMBTableDateTime now) const {
    return TMBIsInSaleWindow(start_saleTime, end_saleTime, now);
  }

  int32_t menuId = 0;
  int32_t productId = 0;
  int32_t limitLevel = 0;
  int32_t catId = 0;
  int32_t cash = 0;
  bool isStarterPack = false;
  bool isDailyQuest1 = false;
  int32_t acceptCnt = 0;
  int32_t rewardCnt = 0;
  int32_t rewardCnt_Friend = 0;
  int32_t sell_bonus = 0;
  TMBTableDateTime start_saleTime;
  TMBTableDateTime end_saleTime;
  int32_t period = 0;
};

struct MenuDataComparer {
  // Orders rows by menuId. Both pointers are followed without a test, so a list sorted with this
  // must hold no null rows. Rows with equal ids count as equivalent, and a plain std::sort may
  // leave them in either order.
  bool operator()(const TMBRowPtr<TMBBistroMenuMetaData>& a,
                  const TMBRowPtr<TMBBistroMenuMetaData>& b) const {
    return a->menuId < b->menuId;
  }
};

class TMBGlobalBistroMenuMetaData : public TMBMetaTable {
 public:
  std::string filePath() const { return TMBTableEnv::FilePath("BistroMenuTable.xml"); }
  void Load() override;
  const TMBBistroMenuMetaData* GetBistroMenuData(int32_t menuId) const;
  // Gives the table's own list, not a copy, so a loop over it must be finished before the table is
  // loaded again.
  const std::vector<TMBRowPtr<TMBBistroMenuMetaData>>& GetBistroMenuDataList() const { return _BistroData; }

 private:
  // Room for the rows; declared before them, so that they are destroyed first.
  TMBRowArena rowArena_;
  std::vector<TMBRowPtr<TMBBistroMenuMetaData>> _BistroData;
};

// ---------------------------------------------------------------------------------------------
// Concert rewards

class TMBConcertRewardTable {
 public:
  // The value max is one past the last real kind and can serve as a count, but it is no reward
  // itself. The enum is unscoped, so exp, money and the others are also names of the enclosing
  // class.
  enum rewardType : int32_t { exp = 0, money = 1, bell = 2, cash = 3, item = 4, max = 5 };
  static rewardType ParseRewardType(std::string_view text);

  int32_t concert_reward_id = 0;
  // A record that nobody has filled in reads as an exp reward, since exp is 0; the default alone
  // does not show that the kind was parsed.
  rewardType reward_type = exp;
  int32_t itemId = 0;
  std::string name;
  int32_t cnt = 0;
  int32_t prob = 0;
  int32_t last_prob = 0;
};

class TMBGlobalConcertRewardTableMetaData : public TMBMetaTable {
 public:
  std::string filePath() const { return TMBTableEnv::FilePath("ConcertRewardTable.xml"); }
  void Load() override;
  const TMBConcertRewardTable* GetRewardTable(int32_t rewardId) const { return rewardTable.Find(rewardId); }

 private:
  TMBOrderedDict<int32_t, TMBConcertRewardTable> rewardTable;
};

// ---------------------------------------------------------------------------------------------
// Pig-cat wishes

enum class TMBPigCatComponentGrade : int32_t { Easy = 0, Normal = 1, Hard = 2, Bistro = 3 };
TMBPigCatComponentGrade TranslateGrade(std::string_view text);

struct TMBPigCatGenMetaData {
  int32_t item_id = 0;
  int32_t cnt_min = 0;
  int32_t cnt_max = 0;
  TMBPigCatComponentGrade grade = TMBPigCatComponentGrade::Easy;
  double bell = 0;
  double cash = 0;
};

class TMBGlobalPigCatMetaData : public TMBMetaTable {
 public:
  std::string filePath() const { return TMBTableEnv::FilePath("PigCatTable.xml"); }
  void Load() override;
  const std::vector<TMBPigCatGenMetaData>& Data() const { return data_; }
  const TMBPigCatGenMetaData* Find(int32_t itemId) const;

 private:
  std::vector<TMBPigCatGenMetaData> data_;
};

// ---------------------------------------------------------------------------------------------
// Passive skills

struct TMBPassiveSkillMetaData {
  // Starts as the invalid type, so a record whose type was not set cannot pass for a real skill.
  PassiveType passiveType = PASSIVE_INVALID;
  std::string description;
  std::string value_prefix;
  std::string value_postfix;
  std::string value_postfix_levelup;
  std::string additionalDescription;
};

class TMBGlobalPassiveSkillMetaData : public TMBMetaTable {
 public:
  std::string filePath() const { return TMBTableEnv::FilePath("PassiveSkillTable.xml"); }
  void Load() override;
  const TMBPassiveSkillMetaData* GetData(PassiveType type) const { return dataDictionary.Find(type); }
  std::string GetSkillDescription(PassiveType type, std::string_view value) const;

 private:
  TMBOrderedDict<PassiveType, TMBPassiveSkillMetaData> dataDictionary;
};

// ---------------------------------------------------------------------------------------------
// Loading-screen tips

struct TMBUserTipData {
  int32_t id = 0;
  std::string tip;
};

class TMBGlobalUserTipMetaData : public TMBMetaTable {
 public:
  std::string filePath() const { return TMBTableEnv::FilePath("UserTip.xml"); }
  void Load() override;
  int32_t GetTipCount() const { return static_cast<int32_t>(tipTables.size()); }
  const TMBUserTipData* GetTip(int32_t index) const;

 private:
  std::vector<TMBUserTipData> tipTables;
};

// ---------------------------------------------------------------------------------------------
// Quest and tutorial characters, built in code

class TMBNpcProperty {
 public:
  // Numbers are written out, so adding a member does not shift the others. A new member needs a
  // number of its own, because TMBNpcInfo keys its map by this type and holds one property for
  // each key.
  enum Types : int32_t {
    None = 0,
    SOtter00 = 1,
    Otter00 = 2,
    Llama00 = 3,
    SLlama00 = 4,
    Panda00 = 5,
    SPanda00 = 6,
    Fox00 = 7,
    SFox00 = 8,
    SPopoki00 = 9,
    SPopoki01 = 10,
    SPopoki02 = 11,
    Popoki00 = 12,
    Popoki01 = 13,
    Popoki02 = 14,
    SMailMan00 = 15,
    MailMan00 = 16,
    Cat = 17,
    Pumpkin = 18,
    BlueRanger = 19,
    PinkRanger = 20,
    RedRanger = 21,
  };

  // Strings are taken by value and moved into place. Inside the parentheses atlasPath, spriteName
  // and name mean the parameters, outside them the members of the same name; in the body the
  // members would be hidden.
  TMBNpcProperty(Types type, std::string atlasPath, std::string spriteName, std::string name)
      : Type(type),
        atlasPath(std::move(atlasPath)),
        spriteName(std::move(spriteName)),
        name(std::move(name)) {}

  // Constant members make a property fixed once built: it can be copy-constructed but not
  // assigned.
  const Types Type;
  const std::string atlasPath;
  const std::string spriteName;
  const std::string name;
};

class TMBNpcInfo {
 public:
  TMBNpcInfo();
  ~TMBNpcInfo();
  // Copying is ruled out because the table is the sole owner of its properties and the static
  // pointer refers to one particular object.
  TMBNpcInfo(const TMBNpcInfo&) = delete;
  TMBNpcInfo& operator=(const TMBNpcInfo&) = delete;

  // The most recently created table.
  static TMBNpcInfo* instance;

  // The table keeps ownership of the property; the pointer is good until the table is destroyed
  // and must not be deleted.
  const TMBNpcProperty* Get(TMBNpcProperty::Types type) const;

 private:
  // Each property has a heap block of its own, so its address stays the same when other entries
  // are added.
  std::map<TMBNpcProperty::Types, std::unique_ptr<TMBNpcProperty>> _infos;
};

// ---------------------------------------------------------------------------------------------
// Forbidden words

struct TMBNickFilterData {
  int32_t id = 0;
  std::string nick;
};

struct TMBChatFilterData {
  int32_t id = 0;
  std::string chat;
};

class TMBGlobalTextFilter : public TMBMetaTable {
 public:
  std::string nickPath() const { return TMBTableEnv::FilePath("FilterNick.xml"); }
  std::string chatPath() const { return TMBTableEnv::FilePath("FilterChat.xml"); }
  void Load() override;
  // Public beside Load(), so that the nickname list and the chat list, which come from separate
  // files, can be read one without the other.
  void LoadNick();
  void LoadChat();
  const std::vector<TMBNickFilterData>& Nicks() const { return nickFilterDatas; }
  const std::vector<TMBChatFilterData>& Chats() const { return chatFilterDatas; }

 private:
  std::vector<TMBNickFilterData> nickFilterDatas;
  std::vector<TMBChatFilterData> chatFilterDatas;
};

}  // namespace tmb
