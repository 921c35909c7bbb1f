/*
 * Builds the state containers on the binder's own scene object and fills seams that other classes
 * declare. _init makes each container through Add or AddSeam, which set the slot and note the name
 * in the creation order; when a seam yields nothing, the slot stays empty and its getter returns
 * null. Clear later empties part of the set without removing a component. InstallPlayerStateSeams
 * does not touch the binder: it stores functions that look up the tables when they are called, not
 * when they are stored.
 */
#include "data/state/game_context_binder.h"

#include "core/global_binder.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/log.h"
#include "engine/scene_object.h"

namespace tmb {

// Constructor and destructor are defined here because the header only forward-declares TMBNpcInfo,
// and the unique_ptr that owns it needs the full type to delete it.
TMBGameContextBinder::TMBGameContextBinder() = default;
TMBGameContextBinder::~TMBGameContextBinder() = default;

template <class T>
T* TMBGameContextBinder::Add(engine::ObjectRef<T>& slot, const char* name) {
  slot = object().AddComponent<T>();
  creationOrder_.emplace_back(name);
  return slot.get();
}

engine::Component* TMBGameContextBinder::AddSeam(engine::ObjectRef<engine::Component>& slot, const Seam& seam,
                                                 const char* name) {
  // The seam gets the scene object to make its component on. A null result is a normal case: the
  // name is not recorded and set-up goes on with the next container.
  slot = seam(object());
  if (!slot) {
    engine::Log::Debug(std::string("Game context: no ") + name + " yet");
    return nullptr;
  }
  creationOrder_.emplace_back(name);
  return slot.get();
}

void TMBGameContextBinder::_init() {
  TMBSingleton<TMBGameContextBinder>::_init();
  Add(treeContainer_, "treeContainer");
  Add(furnitureContainer_, "furnitureContainer");
  Add(catContainer_, "catContainer");
  AddSeam(catEffectContainer_, Seams::catEffectContainer, "catEffectContainer");
  AddSeam(catPropsContainer_, Seams::catPropsContainer, "catPropsContainer");
  AddSeam(catAnimContainer_, Seams::catAnimContainer, "catAnimContainer");
  AddSeam(catActionStrategyProvider_, Seams::catActionStrategyProvider, "catActionStrategyProvider");
  Add(catSkillContainer_, "catSkillContainer");
  Add(inventory_, "inventory");
  Add(friendGamePropertyContainer_, "friendGamePropertyContainer");
  Add(bistroContainer_, "bistroContainer");
  Add(pigcatContainer_, "pigcatContainer");
  Add(soundContainer_, "soundContainer");
  Add(visitorBookContainer_, "visitorBookContainer");
  Add(socialActivityContainer_, "socialActivityContainer");
  Add(miniGameContext_, "miniGameContext");
  Add(mailContainer_, "mailContainer");
  Add(atlasContainer_, "atlasContainer");
  Add(u2uContainer_, "u2uContainer");
  // Not a component, so it has no entry in the creation order and the binder owns it directly.
  npcInfo_ = std::make_unique<TMBNpcInfo>();
  object().DontDestroyOnLoad();
}

void TMBGameContextBinder::Clear() {
  // Slots are empty before _init, so each getter's result is tested before use.
  if (auto* c = treeContainer()) c->Clear();
  if (auto* c = furnitureContainer()) c->Clear();
  if (auto* c = catContainer()) c->ClearCatProperty();
  if (auto* c = inventory()) c->Clear();
  if (auto* c = bistroContainer()) c->Clear();
  if (auto* c = pigcatContainer()) c->Clear();
  if (auto* c = socialActivityContainer()) c->Clear();
  if (auto* c = mailContainer()) c->Clear();
  if (auto* c = visitorBookContainer()) c->Clear();
}

namespace {

// The atlas column of the item's row; empty when the table has no row for the id.
std::string ItemAtlasColumn(int32_t itemId) {
  const TMBGlobalItemMetaData& items = state::Tables().itemMetaData();
  // The id's type picks the table. A missing row breaks out to the shared empty return, as does an
  // item type with no case here.
  switch (TMBGlobalItemMetaData::GetItemType(itemId)) {
    case ITEM_TYPE_CAT:
      if (const auto* row = items.GetCatData(itemId)) return row->atlas;
      break;
    case ITEM_TYPE_CAT_DECO:
      if (const auto* row = items.GetCatDecoData(itemId)) return row->atlas;
      break;
    case ITEM_TYPE_APPLIANCE:
      if (const auto* row = items.GetApplianceData(itemId)) return row->atlas;
      break;
    case ITEM_TYPE_DECORATION:
      if (const auto* row = items.GetDecorationData(itemId)) return row->atlas;
      break;
    case ITEM_TYPE_TREE:
      if (const auto* row = items.GetTreeData(itemId)) return row->atlas;
      break;
    case ITEM_TYPE_ROOM:
      if (const auto* row = items.GetRoomThemeData(itemId)) return row->atlas;
      break;
    default:
      break;
  }
  return {};
}

}  // namespace

void InstallPlayerStateSeams() {
  TMBGlobalBinder::userInfo.Fill(
      [](TMBGlobalBinder& binder) { return std::make_shared<TMBGlobalUserInfo>(binder.router()); });
  TMBGlobalBinder::gemFruit.Fill(
      [](TMBGlobalBinder&) { return std::make_shared<TMBGlobalGemFruitContainer>(); });
  TMBGlobalAtlasContainer::itemAtlasColumn.Fill([](int32_t itemId) { return ItemAtlasColumn(itemId); });
  TMBGlobalUserInfo::lastLevel.Fill([] { return state::Tables().levelTableMetaData().LastLevel(); });
}

}  // namespace tmb
