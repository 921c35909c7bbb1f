#pragma once

// The master tables the house reads, through the metadata binder.

#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "data/tables/small_tables.h"

namespace tmb::world {

inline const TMBGlobalItemMetaData& Items() {
  return TMBMetaDataBinder::instance().itemMetaData();
}
inline const TMBGlobalRoomTableMetaData& RoomTables() {
  return TMBMetaDataBinder::instance().roomTableMetaData();
}
inline const TMBGlobalShopItemContainer& Shops() {
  return TMBMetaDataBinder::instance().shopItemContainer();
}

}  // namespace tmb::world
