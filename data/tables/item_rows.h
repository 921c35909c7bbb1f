/*
 * Gives the item kinds a common base, so that code holding a base pointer can reach the id, name
 * and icon of a row and fill it through the virtual FillData. The furniture kinds share a middle
 * class that adds size, prefab and audio clip. Numbers and enums start from a default here, so a
 * column that the element lacks still leaves a defined value. The shop container later reads the
 * set ids of decorations and room themes to group them.
 */
#pragma once

// The master rows of every item kind. Each row class fills its own columns from an "Element" of
// its file; a subclass runs its parent's FillData first.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/tables/cat_enums.h"
#include "data/tables/table_common.h"
#include "enums/common.tmb.h"

namespace tmb {

// Being polymorphic matters twice: a row can be deleted through a pointer to this class, and the
// shop container can ask typeid for the class of a row it holds by base pointer.
class TMBItemMetaDataBase {
 public:
  virtual ~TMBItemMetaDataBase() = default;
  virtual void FillData(const TMBTableRow& element);

  // Empty text gives 0; anything else must be a number.
  static int32_t ConvertToInt(std::string_view text);
  static int32_t ConvertToInt(const char* text);
  static float ConvertToFloat(std::string_view text);
  static double ConvertToDouble(std::string_view text);
  // 0 is also the default of itemId, so a row whose id was never filled counts as invalid. A
  // negative id does not.
  static bool InvalidItem(int32_t itemId) { return itemId == 0; }

 protected:
  // The base columns of one attribute; true when the name is one of them. Subclasses offer each
  // attribute here first, so an element is walked once whatever the depth of the class.
  bool FillBaseColumn(TMBColumnName n, const TMBTableAttribute& a);

 public:
  int32_t itemId = 0;
  TMBRowText name;
  TMBRowText icon;
  int32_t pileCntMax = 0;
  TMBRowText description;
};

struct TMBCollectionCameraInfo {
  float x = 0, y = 0, z = 0, w = 0;
};

class TMBCatMetaData : public TMBItemMetaDataBase {
 public:
  static constexpr std::string_view confirmNewCatKeyPrefix = "CONFIRM_NEWCAT";

  void FillData(const TMBTableRow& element) override;

  int32_t MainOrder() const;
  // New until the player has opened the cat's details (a stored setting marks that).
  bool IsNew() const;
  int32_t GetRequirementExp(int32_t catLevel) const;

  CatType catType = CAT_TYPE_NORMAL;
  int32_t category = 0;
  std::string resName;
  std::string faceTag;
  int32_t collectionOrder = 0;
  std::string outlineColor;
  // The empty braces zero the four slots, which std::array would otherwise leave indeterminate.
  // InvalidItem reads such a 0 as no item.
  std::array<int32_t, 4> defalutDecoItemIds{};
  int32_t limitLevel = 0;
  int32_t hobbyAppliance = 0;
  // Optional, so that a name never given can be told from an empty one.
  std::optional<std::string> hobbyName;
  std::vector<int32_t> orders;
  int32_t presentId = 0;
  int32_t getQuestId = 0;
  std::vector<int32_t> exps;
  PassiveType passiveType = PASSIVE_INVALID;
  std::optional<std::string> passiveValue;
  // Held apart from passiveType, with a value text of its own, so the two passives may differ in
  // kind as well as in strength.
  PassiveType passiveTypeMaxLevel = PASSIVE_INVALID;
  std::optional<std::string> passiveValueMaxLevel;
  TMBCollectionCameraInfo collectionCameraInfo;
  std::string atlas;
  std::string concertName;
  int32_t _mainOrder = 0;
  std::string privateMotion;
  bool _isNew = false;
};

// Orders cats by collectionOrder, smaller first.
struct CatCollectionComparer {
  // Two cats with the same order, say 3 and 3, give false both ways and count as equivalent:
  // std::sort may leave them in either order, and a std::set would keep just one. Neither pointer
  // may be null.
  bool operator()(const TMBCatMetaData* a, const TMBCatMetaData* b) const {
    return a->collectionOrder < b->collectionOrder;
  }
  // Compares instead of subtracting, because a difference can overflow: -2000000000 against
  // 2000000000 gives -1 here, while their difference does not fit in 32 bits.
  int Compare(const TMBCatMetaData& a, const TMBCatMetaData& b) const {
    return a.collectionOrder < b.collectionOrder ? -1 : (a.collectionOrder > b.collectionOrder ? 1 : 0);
  }
};

class TMBCatDecoMetaData : public TMBItemMetaDataBase {
 public:
  void FillData(const TMBTableRow& element) override;

  // The default is a real part, not a marker for none, so a row without a part looks the same as
  // one for the head.
  CatDecoPartType decoPart = CATDECO_PARTTYPE_HEAD;
  CatType catType = CAT_TYPE_NORMAL;
  std::string resName;
  BuyType buyType = BUY_TYPE_GAMEMONEY;
  int32_t buyPrice = 0;
  int32_t sellPrice = 0;
  std::string atlas;
};

class TMBProductMetaData : public TMBItemMetaDataBase {
 public:
  void FillData(const TMBTableRow& element) override;

  int32_t farm = 0;
  int32_t limitLevel = 0;
  int32_t coolTime = 0;
  CostType costType = COST_TYPE_GAMEMONEY;
  int32_t cost = 0;
  int32_t sellPrice = 0;
  int32_t ingredient1 = 0;
  int32_t ingredient2 = 0;
  SellBonusType sellBonusType = SELL_BONUS_TYPE_INVALID;
  int32_t sellBonus = 0;
};

class TMBFurnitureMetaDataBase : public TMBItemMetaDataBase {
 public:
  void FillData(const TMBTableRow& element) override;
  // Not virtual: a call through a base pointer runs this same code whatever the subclass.
  FurnitureType GetFurnitureType() const;

 protected:
  bool FillFurnitureColumn(TMBColumnName n, const TMBTableAttribute& a);

 public:
  int32_t size = 0;
  TMBRowText prefab;
  std::string audioclip;
};

class TMBApplianceMetaData : public TMBFurnitureMetaDataBase {
 public:
  void FillData(const TMBTableRow& element) override;

  std::string motionName;
  std::string atlas;
};

class TMBFarmMetaData : public TMBFurnitureMetaDataBase {
 public:
  void FillData(const TMBTableRow& element) override;

  int32_t floor = 0;
  int32_t defaultSlotCount = 0;
  int32_t upgradeIncrease = 0;
  // These three arrays have indexes 0 to 8, while the utility row's array stops at 7, so one loop
  // bound cannot serve both classes. The operator[] of std::array does not check.
  std::array<int32_t, 9> upgradeLevels{};
  std::array<int32_t, 9> upgradePrices{};
  std::array<int32_t, 9> upgradeCashes{};
  std::string upgrade_prefab;
};

class TMBDecorationMetaData : public TMBFurnitureMetaDataBase {
 public:
  void FillData(const TMBTableRow& element) override;

  RoomPartType roomPart = ROOM_PARTTYPE_FLOOR;
  int32_t decoPoint = 0;
  int32_t sellPrice = 0;
  // The shop container groups decorations by this number. Rows left at 0 are grouped too, under
  // key 0.
  int32_t set_id = 0;
  std::string atlas;
};

class TMBDesireMetaData : public TMBFurnitureMetaDataBase {
 public:
  void FillData(const TMBTableRow& element) override;

  std::string motionName;
  DesireType desireType = DESIRE_TYPE_HUNGER;
};

class TMBUtilityMetaData : public TMBFurnitureMetaDataBase {
 public:
  void FillData(const TMBTableRow& element) override;

  // A cast zero instead of a named member, so the default holds whether or not the enum names that
  // value.
  UtilityType utType = static_cast<UtilityType>(0);
  int32_t defaultCnt = 0;
  int32_t upgradeIncrease = 0;
  std::array<int32_t, 8> upgradeCntLv{};
  std::string upgrade_prefab;  // no column fills it
};

class TMBEmotionMetaData : public TMBItemMetaDataBase {
 public:
  void FillData(const TMBTableRow& element) override;

  TMBCat::EmotionType emotionType = TMBCat::EmotionType::Type_Max;
  float ratio = 0;
};

class TMBTreeMetaData : public TMBItemMetaDataBase {
 public:
  void FillData(const TMBTableRow& element) override;
  // The answer hangs on two fixed ids, so a further snow tree has to be added here. The default
  // theme, 6000001, gives false.
  bool IsSnowTree() const { return itemId == 6000002 || itemId == 6000003; }
  static int32_t GetDefaultThemeId() { return 6000001; }

  int32_t deco_point = 0;
  int32_t sell_price = 0;
  std::string prefab;
  std::string atlas;
};

class TMBRoomThemeMetaData : public TMBItemMetaDataBase {
 public:
  void FillData(const TMBTableRow& element) override;
  // Static and given just the id, so a caller needs no row at hand.
  static RoomThemePartType GetRoomThemePartType(int32_t itemId);

  std::string part;
  int32_t deco_point = 0;
  int32_t sell_price = 0;
  int32_t set_id = 0;
  std::string model_name;
  std::string prefab;
  std::string atlas;
};

class TMBSpecialItemMetaData : public TMBItemMetaDataBase {
 public:
  void FillData(const TMBTableRow& element) override;
  std::string GetDescText() const;

  SpecialItemType type = SPECIAL_INVALID;
  // The binder passes this to the core's buff arithmetic. A row left at 0 yields the value 0,
  // whereas an id without a row yields no value at all.
  float value = 0;
  int32_t period = 0;
};

// PassiveType by member name, as the cat file spells it.
PassiveType TMBParsePassiveType(std::string_view text, bool allowNumbers);

}  // namespace tmb
