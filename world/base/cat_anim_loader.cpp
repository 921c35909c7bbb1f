/*
 * Collects the clip names a cat needs and loads those clips into an engine::Animation. The Add...
 * methods append names to a list the caller owns, and Load or the ownerless Start takes that list.
 * A clip comes from the shared container if it is held there, otherwise from an asset bundle
 * chosen by the name's prefix. Each answer raises a counter, and the one that reaches the target
 * runs Complete, which leaves _processLists, does a postponed bundle release and calls back.
 * Dispose releases the bundles at once, or leaves that to Complete while loads are running.
 */
#include "world/base/cat_anim_loader.h"

#include <algorithm>
#include <memory>

#include "core/asset_sources.h"
#include "core/global_util.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/media/animation.h"
#include "world/base/cat_asset_caches.h"

namespace tmb {

// Each name is also the file name that ClipPath builds, and its prefix picks the folder. The
// spelling, "C_DragAngDrop_In" included, therefore has to match the asset.
const std::vector<std::string> TMBCatAnimLoader::commonAnimClipNames = {"C_Appear",
                                                                        "C_Appear_Loop",
                                                                        "C_Born",
                                                                        "C_Born_Loop",
                                                                        "C_Catch_Ready",
                                                                        "C_Catch01",
                                                                        "C_Complete",
                                                                        "C_Complete_Loop",
                                                                        "C_DragAngDrop_In",
                                                                        "C_DragAngDrop_Loop01",
                                                                        "C_DragAngDrop_Loop02",
                                                                        "C_DragAngDrop_Out",
                                                                        "C_Finish",
                                                                        "C_Height_In",
                                                                        "C_Height_Loop",
                                                                        "C_Height_Out",
                                                                        "C_Hi",
                                                                        "C_LevelUp",
                                                                        "C_LevelUp_Loop",
                                                                        "C_Move",
                                                                        "C_MoveDown_Left",
                                                                        "C_MoveDown_Right",
                                                                        "C_MoveLeft",
                                                                        "C_MoveRight",
                                                                        "C_MoveUp_Left",
                                                                        "C_MoveUp_Right",
                                                                        "C_Notice",
                                                                        "C_Quest",
                                                                        "C_Run",
                                                                        "C_Select",
                                                                        "C_SelectIdle",
                                                                        "C_Yummy"};

// The I_, P_ and S_ prefixes have no branch in CatAnimFolder, so these names fall through to the
// idle folder.
const std::vector<std::string> TMBCatAnimLoader::idleGameAnimClipNames = {
    "I_Boring",       "I_Depressed01", "I_Look",           "I_Smile",          "I_stretch",
    "I_Wear",         "I_Yawn",        "P_Fly_In",         "P_Fly_Loop01",     "P_Fly_Loop02",
    "P_Fly_Out",      "P_SitSleep_In", "P_SitSleep_Loop1", "P_SitSleep_Loop2", "P_SitSleep_Loop3",
    "P_SitSleep_Out", "S_Cheeky",      "S_Depressed",      "S_Gloomy",         "S_Stand"};

// The G_ prefix sends these to the mini game folder and its shared bundle.
const std::vector<std::string> TMBCatAnimLoader::miniGameAnimClipNames = {
    "G_Again_In",     "G_Again_Loop", "G_Cham_In",  "G_Cham_Left", "G_Cham_Loop", "G_Cham_Lose",
    "G_Cham_Neutral", "G_Cham_Right", "G_Cham_Win", "G_Omo_Catch", "G_Omo_Fail",  "G_Omo_FakeJump",
    "G_Omo_In",       "G_Omo_Jump",   "G_Omo_Loop", "G_Omo_Play"};

namespace {

bool StartsWith(const std::string& s, const char* prefix) {
  // Searching backwards from position 0 can match only at the start, so the rest of the string is
  // not scanned. An empty name simply fails the test.
  return s.rfind(prefix, 0) == 0;
}

// Returns a reference to one of the class's path strings, so no copy is made. A name with an
// unknown prefix is not an error; it is looked for in the idle folder.
const std::string& CatAnimFolder(const std::string& name) {
  if (StartsWith(name, "A_")) return TMBCatAnimLoader::furnitureAnimPath;
  if (StartsWith(name, "G_")) return TMBCatAnimLoader::miniGameAnimPath;
  if (StartsWith(name, "C_")) return TMBCatAnimLoader::commonAnimPath;
  return TMBCatAnimLoader::idleAnimPath;
}

// Loaders started without an owner stay here until they complete.
std::vector<std::unique_ptr<TMBCatAnimLoader>>& CatAnimSelfOwned() {
  // A function-local static is built on first use, so it does not depend on the initialization
  // order of other files.
  static std::vector<std::unique_ptr<TMBCatAnimLoader>> loaders;
  return loaders;
}

}  // namespace

TMBCatAnimLoader::TMBCatAnimLoader() {
  _disposed = false;
}

TMBCatAnimLoader::~TMBCatAnimLoader() {
  // A loader destroyed during a load must not leave its pointer in the list: the entry would
  // dangle and keep the list from becoming empty, which Dispose and Complete test before releasing
  // bundles. The destructor itself releases no bundles.
  auto it = std::find(_processLists.begin(), _processLists.end(), this);
  if (it != _processLists.end()) _processLists.erase(it);
}

void TMBCatAnimLoader::AddCommonAnimNames(std::vector<std::string>& animNames) {
  animNames.insert(animNames.end(), commonAnimClipNames.begin(), commonAnimClipNames.end());
}

void TMBCatAnimLoader::AddIdleAnimNames(std::vector<std::string>& animNames) {
  animNames.insert(animNames.end(), idleGameAnimClipNames.begin(), idleGameAnimClipNames.end());
}

void TMBCatAnimLoader::AddMiniGameAnimNames(std::vector<std::string>& animNames) {
  animNames.insert(animNames.end(), miniGameAnimClipNames.begin(), miniGameAnimClipNames.end());
}

void TMBCatAnimLoader::AddMotionAnimNames(const std::string& motionName,
                                          std::vector<std::string>& animNames) {
  const TMBCatMotionData* row = TMBMetaDataBinder::instance().catMotionMetaData().GetData(motionName);
  // An unknown motion adds nothing, so callers may pass names straight from other tables.
  if (!row) return;
  // The in and out clips are optional, and an empty name marks one as absent. The order of the
  // result is in, out, then the main clips.
  if (!row->inAnim.animName.empty()) animNames.push_back(row->inAnim.animName);
  if (!row->outAnim.animName.empty()) animNames.push_back(row->outAnim.animName);
  for (const TMBCatAnimData& a : row->anims) animNames.push_back(a.animName);
}

// Gathers the motions of each order whose appliance is the cat's hobby appliance, then two fixed
// ones. An unknown cat returns early and gets not even those. Names may repeat, since nothing here
// removes duplicates.
void TMBCatAnimLoader::AddHobbyAnimNames(int32_t catId, std::vector<std::string>& animNames) {
  const TMBCatMetaData* kind = TMBMetaDataBinder::instance().itemMetaData().GetCatData(catId);
  if (!kind) return;
  const int32_t appliance = kind->hobbyAppliance;
  for (const TMBCatOrderMetaData* order : TMBMetaDataBinder::instance().catHobbyMetaData().GetOrderDatas(
           [appliance](const TMBCatOrderMetaData& o) { return o.applianceId == appliance; }))
    AddMotionAnimNames(order->motionName, animNames);
  AddMotionAnimNames("Water01", animNames);
  AddMotionAnimNames("Toilet01", animNames);
}

void TMBCatAnimLoader::AddPrivateAnimNames(int32_t catId, std::vector<std::string>& animNames) {
  const TMBCatMetaData* kind = TMBMetaDataBinder::instance().itemMetaData().GetCatData(catId);
  // An empty privateMotion means the cat has none, so the lookup is skipped.
  if (kind && !kind->privateMotion.empty()) AddMotionAnimNames(kind->privateMotion, animNames);
}

// "G_Omo_In" becomes the mini game folder followed by "/G_Omo_In.anim".
std::string TMBCatAnimLoader::ClipPath(const std::string& animName) {
  return CatAnimFolder(animName) + "/" + animName + ".anim";
}

std::string TMBCatAnimLoader::ClipBundleName(const std::string& animName) {
  // An A_ clip has a bundle of its own, named after its path without the extension. The other
  // clips share one bundle per folder, so "C_Hi" and "C_Run" give the same bundle name.
  if (StartsWith(animName, "A_"))
    return TMBGlobalUtil::GetBundleNameFromPath(TMBAssetSources::GetPathWithoutExtension(ClipPath(animName)));
  return TMBGlobalUtil::GetBundleNameFromPath(CatAnimFolder(animName));
}

// Runs one batch at a time: the target, the counter and the callback are single fields that a
// second call would overwrite. Repeated names do no harm to the count, because the target is the
// length of the list and each entry is counted once.
void TMBCatAnimLoader::Load(engine::Animation* animation, const std::vector<std::string>& animNames,
                            std::function<void()> OnLoadComplete) {
  // With no names there would be no answer to trigger Complete, so the callback is run right here,
  // before any state changes.
  if (animNames.empty()) {
    if (OnLoadComplete) OnLoadComplete();
    return;
  }
  _animation = animation;
  _onLoadComplete = std::move(OnLoadComplete);
  // Target and counter have to be set before the first request, because a held clip is counted
  // inside the loop, and the last one completes the batch there.
  _targetAnimNum = static_cast<int32_t>(animNames.size());
  _currentAnimNum = 0;
  _processLists.push_back(this);
  // A copy: the last answer may end this loader (and free a self-owned one) before the loop returns.
  const std::vector<std::string> names = animNames;
  // The built-in common clips are held once for the run; only the others are read per cat.
  const TMBGlobalCatAnimationClipContainer* held = TMBGlobalCatAnimationClipContainer::Context();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (std::shared_ptr<engine::AnimationClip> clip = held ? held->GetClip(name) : nullptr) {
      if (_animation) _animation->AddClip(clip, name);
      // The target can be reached only when each name has been asked for, so if this ends the
      // loader, the loop is at its last entry and touches no member again.
      if (++_currentAnimNum >= _targetAnimNum) Complete();
      continue;
    }
    const std::string bundle = ClipBundleName(name);
    // Noted before the request, so the bundle is on the release list whatever the load returns.
    _usedAssetBundleNameSet.insert(bundle);
    // The lambda keeps a bare this, so the loader has to live until its answers are in. For
    // loaders made by Start, the self-owned list sees to that.
    TMBAssetSources::LoadCatResource2(bundle, ClipPath(name), engine::AssetType::kAnimationClip,
                                      [this, name](std::shared_ptr<engine::Asset> asset) {
                                        // The cast gives null for a missing asset or one of
                                        // another type. Such a clip is not added but is still
                                        // counted below, or one bad name would keep the batch from
                                        // ever completing.
                                        auto clip = std::dynamic_pointer_cast<engine::AnimationClip>(asset);
                                        if (clip && _animation) _animation->AddClip(clip, name);
                                        if (++_currentAnimNum >= _targetAnimNum) Complete();
                                      });
  }
}

void TMBCatAnimLoader::Complete() {
  // Moved to a local so that the function object survives if the callback destroys this loader or
  // starts another Load on it.
  std::function<void()> done = std::move(_onLoadComplete);
  _onLoadComplete = nullptr;
  auto it = std::find(_processLists.begin(), _processLists.end(), this);
  // Leaving the list comes before the test below, which would otherwise still find this loader and
  // never release the bundles.
  if (it != _processLists.end()) _processLists.erase(it);
  // Carries out a Dispose that came while loads were running. Clearing the flag keeps it from
  // being applied again to a later batch.
  if (_disposed && _processLists.empty()) {
    UnloadAssetBundles();
    _disposed = false;
  }
  // Read before the callback, because an owner may delete its loader in there and the member would
  // be gone.
  const bool selfOwned = _selfOwned;
  // The callback runs before a self-owned loader goes; it must not be touched afterwards.
  if (done) done();
  if (selfOwned) {
    // Erasing the entry destroys this very object, so it has to be the last step. The destructor
    // does not touch this list.
    auto& owned = CatAnimSelfOwned();
    auto own = std::find_if(owned.begin(), owned.end(), [this](const auto& p) { return p.get() == this; });
    if (own != owned.end()) owned.erase(own);
  }
}

void TMBCatAnimLoader::Start(engine::Animation* animation, const std::vector<std::string>& animNames,
                             std::function<void()> OnLoadComplete) {
  // Load would return without reaching Complete for an empty list, and the new loader would then
  // stay in the self-owned list for good.
  if (animNames.empty()) {
    if (OnLoadComplete) OnLoadComplete();
    return;
  }
  auto loader = std::make_unique<TMBCatAnimLoader>();
  TMBCatAnimLoader* raw = loader.get();
  raw->_selfOwned = true;
  // Stored before Load, which may complete before it returns; Complete has to find the entry to
  // free it. Moving the unique_ptr does not move the loader, so raw stays valid.
  CatAnimSelfOwned().push_back(std::move(loader));
  raw->Load(animation, animNames, std::move(OnLoadComplete));
}

void TMBCatAnimLoader::Dispose() {
  _disposed = true;
  // While a load is registered the bundles are still needed, so only the flag is left behind for
  // Complete.
  if (_processLists.empty()) UnloadAssetBundles();
}

void TMBCatAnimLoader::UnloadAssetBundles() {
  for (const std::string& name : _usedAssetBundleNameSet) TMBAssetSources::unloadBundle(name, false);
  // Emptied so that a second Dispose does not unload the same bundles again.
  _usedAssetBundleNameSet.clear();
}

}  // namespace tmb
