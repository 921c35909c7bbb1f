#pragma once

// Creates and holds the nineteen master tables and the text table, and fills them once, when the data-file
// sync reports that the files in the data folder are current (the first evt_MetaDataLoadingEnded).

#include <atomic>
#include <memory>

#include "core/event.h"
#include "core/global_util.h"
#include "core/subscriptions.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/shop_tables.h"
#include "data/tables/small_tables.h"
#include "data/tables/text_table.h"

namespace tmb {

class TMBGlobalEventRouter;

// Lets the global binder obtain the metadata binder in its place of the set-up order.
void InstallMetaDataBinderSeam();

class TMBMetaDataBinder : public TMBSubscriber {
 public:
  // Creates the tables, empty, in loading order.
  TMBMetaDataBinder();
  ~TMBMetaDataBinder();
  TMBMetaDataBinder(const TMBMetaDataBinder&) = delete;
  TMBMetaDataBinder& operator=(const TMBMetaDataBinder&) = delete;

  // The game's binder, created on first use. The global binder calls _init with its router.
  static TMBMetaDataBinder& instance();

  // Registers the loading handler on the router's evt_MetaDataLoadingEnded.
  void _init(TMBGlobalEventRouter& router);

  TMBGlobalItemMetaData& itemMetaData() const { return *itemMetaData_; }
  TMBGlobalCatFreeActMetaData& catFreeActMetaData() const { return *catFreeActMetaData_; }
  TMBGlobalCatMotionMetaData& catMotionMetaData() const { return *catMotionMetaData_; }
  TMBGlobalCatHobbyMetaData& catHobbyMetaData() const { return *catHobbyMetaData_; }
  TMBGlobalCatLinesMetaData& catLinesMetaData() const { return *catLinesMetaData_; }
  TMBGlobalFriendlyMetaData& friendlyMetaData() const { return *friendlyMetaData_; }
  TMBGlobalRoomTableMetaData& roomTableMetaData() const { return *roomTableMetaData_; }
  TMBGlobalLevelTableMetaData& levelTableMetaData() const { return *levelTableMetaData_; }
  TMBGlobalBistroMenuMetaData& bistroMenuMetaData() const { return *bistroMenuMetaData_; }
  TMBGlobalLuckyBoxTableMetaData& luckyBoxMetaData() const { return *luckyBoxMetaData_; }
  TMBGlobalPigCatMetaData& pigCatMetaData() const { return *pigCatMetaData_; }
  TMBGlobalCashShopMetaData& cashShopMetaData() const { return *cashShopMetaData_; }
  TMBGlobalUserTipMetaData& userTipMetaData() const { return *userTipMetaData_; }
  TMBGlobalTextFilter& textFilter() const { return *textFilter_; }
  TMBGlobalConstTableMetaData& constTableMetaData() const { return *constTableMetaData_; }
  TMBGlobalPassiveSkillMetaData& passiveSkillMetaData() const { return *passiveSkillMetaData_; }
  TMBGlobalConcertRewardTableMetaData& concertRewardMetaData() const { return *concertRewardMetaData_; }
  TMBGlobalEventTableMetaData& eventTableMetaData() const { return *eventTableMetaData_; }
  TMBGlobalShopItemContainer& shopItemContainer() const { return *shopItemContainer_; }
  TMBGlobalTextTable& textTable() const { return *textTable_; }

  // Whether the tables have been filled.
  bool loaded() const { return loaded_; }
  // The text filter's words as the core's input filters look for them; none before the tables load.
  std::shared_ptr<const TMBForbiddenWords> forbiddenWords() const { return forbiddenWords_.load(); }

 private:
  void OnMetaDataLoadingEnded();
  void KeepForbiddenWords();

  std::unique_ptr<TMBGlobalItemMetaData> itemMetaData_;
  std::unique_ptr<TMBGlobalCatFreeActMetaData> catFreeActMetaData_;
  std::unique_ptr<TMBGlobalCatMotionMetaData> catMotionMetaData_;
  std::unique_ptr<TMBGlobalCatHobbyMetaData> catHobbyMetaData_;
  std::unique_ptr<TMBGlobalCatLinesMetaData> catLinesMetaData_;
  std::unique_ptr<TMBGlobalFriendlyMetaData> friendlyMetaData_;
  std::unique_ptr<TMBGlobalRoomTableMetaData> roomTableMetaData_;
  std::unique_ptr<TMBGlobalLevelTableMetaData> levelTableMetaData_;
  std::unique_ptr<TMBGlobalBistroMenuMetaData> bistroMenuMetaData_;
  std::unique_ptr<TMBGlobalLuckyBoxTableMetaData> luckyBoxMetaData_;
  std::unique_ptr<TMBGlobalPigCatMetaData> pigCatMetaData_;
  std::unique_ptr<TMBGlobalCashShopMetaData> cashShopMetaData_;
  std::unique_ptr<TMBGlobalUserTipMetaData> userTipMetaData_;
  std::unique_ptr<TMBGlobalTextFilter> textFilter_;
  std::unique_ptr<TMBGlobalConstTableMetaData> constTableMetaData_;
  std::unique_ptr<TMBGlobalPassiveSkillMetaData> passiveSkillMetaData_;
  std::unique_ptr<TMBGlobalConcertRewardTableMetaData> concertRewardMetaData_;
  std::unique_ptr<TMBGlobalEventTableMetaData> eventTableMetaData_;
  std::unique_ptr<TMBGlobalShopItemContainer> shopItemContainer_;
  std::unique_ptr<TMBGlobalTextTable> textTable_;
  // Read by the input filters, which may run off the main thread.
  std::atomic<std::shared_ptr<const TMBForbiddenWords>> forbiddenWords_;

  TMBGlobalEventRouter* router_ = nullptr;
  bool loaded_ = false;
  TMBSubscriptions loading_;
};

}  // namespace tmb
