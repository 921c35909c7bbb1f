#pragma once

// Loads cat animation clips by name into an animation component: each clip's folder and bundle come
// from its name's prefix. Also the fixed clip lists and the lists of a cat's own motions.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/seam.h"
#include "engine/handle.h"

namespace engine {
class Animation;
}

namespace tmb {

class TMBCatAnimLoader {
 public:
  static inline const std::string commonAnimPath = "Cat/Anim/Anim_Common";
  static inline const std::string idleAnimPath = "Cat/Anim/Anim_Idle";
  static inline const std::string furnitureAnimPath = "Cat/Anim/Anim_Furniture";
  static inline const std::string miniGameAnimPath = "Cat/Anim/Anim_MiniGame";
  static const std::vector<std::string> commonAnimClipNames;
  static const std::vector<std::string> idleGameAnimClipNames;
  static const std::vector<std::string> miniGameAnimClipNames;

  TMBCatAnimLoader();
  ~TMBCatAnimLoader();
  TMBCatAnimLoader(const TMBCatAnimLoader&) = delete;
  TMBCatAnimLoader& operator=(const TMBCatAnimLoader&) = delete;

  static void AddCommonAnimNames(std::vector<std::string>& animNames);
  static void AddIdleAnimNames(std::vector<std::string>& animNames);
  static void AddMiniGameAnimNames(std::vector<std::string>& animNames);
  static void AddMotionAnimNames(const std::string& motionName, std::vector<std::string>& animNames);
  static void AddHobbyAnimNames(int32_t catId, std::vector<std::string>& animNames);
  static void AddPrivateAnimNames(int32_t catId, std::vector<std::string>& animNames);

  // Where a clip is read from: the resource path and its bundle.
  static std::string ClipPath(const std::string& animName);
  static std::string ClipBundleName(const std::string& animName);

  // Loads every name into `animation` (a name that cannot be loaded still counts as answered) and calls
  // back once all are answered. The loader must live until then; Start keeps one alive by itself.
  void Load(engine::Animation* animation, const std::vector<std::string>& animNames,
            std::function<void()> OnLoadComplete);
  // A loader that keeps itself alive until it completes.
  static void Start(engine::Animation* animation, const std::vector<std::string>& animNames,
                    std::function<void()> OnLoadComplete);

  // Releases the used bundles as soon as no loader is busy.
  static void Dispose();
  static void UnloadAssetBundles();
  static size_t BusyCount() { return _processLists.size(); }
  static const std::set<std::string>& UsedBundles() { return _usedAssetBundleNameSet; }

 private:
  void Complete();

  static inline bool _disposed = false;
  static inline std::vector<TMBCatAnimLoader*> _processLists;
  static inline std::set<std::string> _usedAssetBundleNameSet;

  // The figure may go (a scene change) before its clips are answered.
  engine::ObjectRef<engine::Animation> _animation;
  std::function<void()> _onLoadComplete;
  int32_t _targetAnimNum = 0;
  int32_t _currentAnimNum = 0;
  bool _selfOwned = false;
};

}  // namespace tmb
