#pragma once

// The master table of every item the player can own or place, one dictionary per item kind, with
// an optional pre-parse of its files on background threads while the game is still starting.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/tables/item_rows.h"
#include "data/tables/table_common.h"

namespace tmb {

class TMBGlobalItemMetaData : public TMBMetaTable {
 public:
  using ItemRows = std::vector<std::unique_ptr<TMBItemMetaDataBase>>;
  using ItemDictionary = TMBOrderedDict<int32_t, TMBItemMetaDataBase>;

  // One background parse of one kind's file.
  struct PreparedParse {
    std::atomic<bool> finished{false};
    std::string text;              // the text that was parsed
    std::optional<ItemRows> rows;  // none when parsing failed
  };
  struct PreparedBatch {
    std::array<std::shared_ptr<PreparedParse>, ITEM_TYPE_MAX> slots;
  };

  // The pre-parse as a step routine: the engine calls Step once a frame until it answers false.
  class PrepareRoutine {
   public:
    PrepareRoutine(TMBGlobalItemMetaData& table, std::shared_ptr<PreparedBatch> batch)
        : table_(&table), batch_(std::move(batch)) {}
    bool Step();

   private:
    TMBGlobalItemMetaData* table_;
    std::shared_ptr<PreparedBatch> batch_;
    int kind_ = 0;
    bool waitingFrame_ = false;
  };

  TMBGlobalItemMetaData();
  ~TMBGlobalItemMetaData() override;

  void Load() override;
  PrepareRoutine PrepareItems();

  static ItemType GetItemType(int32_t itemId) { return static_cast<ItemType>(itemId / 1000000); }
  const TMBItemMetaDataBase* GetData(int32_t itemId) const;

  const TMBCatMetaData* GetCatData(int32_t itemId) const;
  const TMBCatDecoMetaData* GetCatDecoData(int32_t itemId) const;
  const TMBProductMetaData* GetProductData(int32_t itemId) const;
  const TMBApplianceMetaData* GetApplianceData(int32_t itemId) const;
  const TMBFarmMetaData* GetFarmData(int32_t itemId) const;
  const TMBDecorationMetaData* GetDecorationData(int32_t itemId) const;
  const TMBTreeMetaData* GetTreeData(int32_t itemId) const;
  const TMBRoomThemeMetaData* GetRoomThemeData(int32_t itemId) const;
  const TMBDesireMetaData* GetDesireData(int32_t itemId) const;
  const TMBUtilityMetaData* GetUtilityData(int32_t itemId) const;
  const TMBSpecialItemMetaData* GetSpecialItemData(int32_t itemId) const;

  int32_t GetSetId(int32_t itemId) const;
  static bool IsDeployAvailable(int32_t itemId);
  void GetDataUsingFarmId(std::vector<const TMBProductMetaData*>& list, int32_t farmId) const;
  void GetEmotionDataUsingEmotionType(std::vector<const TMBEmotionMetaData*>& list,
                                      TMBCat::EmotionType type) const;
  std::vector<const TMBItemMetaDataBase*> GetCollection(ItemType kind) const;
  // The same rows in place, without a copy of the list (none for a kind out of range).
  const std::vector<TMBRowPtr<TMBItemMetaDataBase>>& Rows(ItemType kind) const;

  static std::unique_ptr<TMBItemMetaDataBase> CreateItemData(ItemType kind, const TMBTableRow& element);
  // Parses `text` (consumed: parsed in place) and hands each row to `callback`. Throws on failure.
  static void ParseItems(ItemType kind, std::string& text,
                         const std::function<void(std::unique_ptr<TMBItemMetaDataBase>)>& callback);
  static std::string GetMetaFilePath(std::string_view fileName) { return TMBTableEnv::FilePath(fileName); }
  static void LoadMetaData(const std::string& path, const std::function<void(std::string&)>& callback);

  const std::array<std::string, ITEM_TYPE_MAX>& filePaths() const { return filePaths_; }
  bool preparing() const { return prepared_ != nullptr; }
  // Whether every background parse started by the current pre-parse has finished.
  bool PreparedParsesFinished() const;
  // How many kinds the last Load took from the pre-parse (for diagnostics and tests).
  int preparedKindsUsed() const { return preparedKindsUsed_; }

 private:
  template <class Row>
  const Row* Typed(int32_t itemId, ItemType kind) const;
  void LoadData(int kind);

  std::array<std::string, ITEM_TYPE_MAX> filePaths_;
  std::array<ItemDictionary, ITEM_TYPE_MAX> _itemDataDictionaries;
  std::shared_ptr<PreparedBatch> prepared_;
  int preparedKindsUsed_ = 0;
};

}  // namespace tmb
