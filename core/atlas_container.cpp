/*
 * Serves icon sources by atlas name from the cache, from a load already under way, or from a new
 * load. With bundles switched off, the resource reader answers before GetNativeIconSource returns;
 * otherwise a bundle is tried first and the resources second. Both ways end in Finish, which moves
 * the name out of pendingIcons and calls the waiting callbacks.
 */
#include "core/atlas_container.h"

#include "core/asset_sources.h"
#include "core/sound_container.h"
#include "engine/handle.h"

namespace tmb {

// Integer division picks the case: 3000012 gives 3 and asks the item's own row, 11000005 gives 11
// and gets the fixed product atlas.
std::string TMBGlobalAtlasContainer::GetItemAtlasName(int32_t itemId) {
  // The item's kind is its id divided by a million (the tables' item kinds).
  switch (itemId / 1000000) {
    case 0:    // cat
    case 1:    // cat decoration
    case 3:    // appliance
    case 5:    // decoration
    case 6:    // tree
    case 7: {  // room
      return itemAtlasColumn(itemId);
    }
    case 2:   // product
    case 11:  // special
      return "TMB_ProductIcon";
    case 4:   // farm
    case 10:  // utility
      return "TMB_FarmIcon";
    case 8:
      return "TMB_DesireIcon";
    case 9:
      return "TMB_Emoticon";
    default:
      return {};
  }
}

// Callbacks still waiting are dropped uncalled: Finish no longer finds their list when the load
// ends.
void TMBGlobalAtlasContainer::Clear() {
  pendingIcons.clear();
  nativeIcons.clear();
}

void TMBGlobalAtlasContainer::GetNativeIconSource(const std::string& name, OnLoaded onLoaded) {
  if (name.empty()) {
    if (onLoaded) onLoaded(nullptr);
    return;
  }
  if (auto it = nativeIcons.find(name); it != nativeIcons.end()) {
    if (onLoaded) onLoaded(it->second);
    return;
  }
  if (auto it = pendingIcons.find(name); it != pendingIcons.end()) {
    it->second->push_back(std::move(onLoaded));
    return;
  }
  auto list = std::make_shared<Pending>();
  list->push_back(std::move(onLoaded));
  // Registered before the load starts, because Finish discards a result whose list is not in
  // pendingIcons.
  pendingIcons[name] = list;
  auto fromResources = [](const std::string& atlas) { return readResourceIcons(atlas); };
  if (!TMBAssetSources::isUseAssetBundleForEditor) {
    Finish(name, list, fromResources(name));
    return;
  }
  const std::string bundleName = TMBGlobalSoundContainer::GetBundleNameFromPath(IconAtlasPath + name);
  // The load can outlive this object, so the callback tests this reference before touching any
  // member.
  engine::ObjectRef<TMBGlobalAtlasContainer> self(this);
  TMBAssetSources::loadBundle(bundleName, [self, name, list, bundleName, fromResources] {
    if (!self) return;
    std::shared_ptr<engine::AssetBundle> b = TMBAssetSources::LoadedBundle(bundleName);
    IconSource source = b ? readBundleIcons(b, name) : IconSource();
    // The sprites taken from the bundle stay; the bundle itself is not kept.
    if (b) TMBAssetSources::unloadBundle(bundleName, false);
    if (!source) source = fromResources(name);
    self->Finish(name, list, source);
  });
}

void TMBGlobalAtlasContainer::Finish(const std::string& name, const std::shared_ptr<Pending>& list,
                                     const IconSource& source) {
  // A load that Clear overtook is stale.
  auto it = pendingIcons.find(name);
  // Comparing the list, not just the name, also rejects an old load when the same atlas was
  // requested again after Clear.
  if (it == pendingIcons.end() || it->second != list) return;
  // Erased before the callbacks run, so one that asks for this atlas again cannot append to the
  // list being iterated.
  pendingIcons.erase(it);
  if (source) nativeIcons[name] = source;
  for (const auto& callback : *list)
    if (callback) callback(source);
}

}  // namespace tmb
