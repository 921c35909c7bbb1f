#pragma once

// Builds the figure of one owned cat from the prepared cat template: links it to its record and
// behaviour, gives it its emotion icon and speech balloon, registers it, loads its own clips, then its
// textures and accessories, and only then shows it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBCatAI;
class TMBCatProperty;

class TMBCatCreator {
 public:
  static inline const std::string catPrefabPath = "Prefabs/Cat/Cat/Cat";
  static inline const std::string emotionIconPrefabPath = "Prefabs/UI/Cat/TMBUICatEmotionIcon";
  static inline const std::string dialogPrefabPath = "Prefabs/UI/Cat/TMBUICatDialog_Small";
  static constexpr float catScaleFactor = 1.35f;
  static inline const engine::Vector3 emotionTooltipOffsetPos{0, 1.75f, 6};
  static inline const engine::Vector3 catScale{catScaleFactor, catScaleFactor, catScaleFactor};
  static inline engine::ObjectRef<engine::SceneObject> originalCatObj;

  TMBCatCreator() = default;
  TMBCatCreator(const TMBCatCreator&) = delete;
  TMBCatCreator& operator=(const TMBCatCreator&) = delete;

  // Prepares the template copy once, with the common and idle clips in it.
  static void CreateOriginalCatObj(std::function<void()> OnCreateComplete);
  // Builds one owned cat; the creator keeps itself until the cat is shown.
  static void Start(const std::shared_ptr<TMBCatProperty>& property,
                    const std::vector<std::string>& loadAnimNames, std::function<void()> OnCreateComplete,
                    std::function<void()> OnAnimLoaded);
  void Create(const std::shared_ptr<TMBCatProperty>& property, const std::vector<std::string>& loadAnimNames,
              std::function<void()> OnCreateComplete, std::function<void()> OnAnimLoaded);
  static void Dispose() {}
  static void UnloadAssetBundles() {}
  static size_t ProcessCount() { return _processLists.size(); }
  TMBCatAI* createdCat() const { return _createdCat.get(); }

 private:
  void OnTexturesLoaded();
  void OnAccessoriesLoaded();
  void Finish();
  // Ends a creation that made no cat, answering its caller all the same.
  void FailCreation();

  static inline std::vector<std::unique_ptr<TMBCatCreator>> _processLists;
  std::vector<std::string> _loadAnimNames;
  std::shared_ptr<TMBCatProperty> _property;
  engine::ObjectRef<TMBCatAI> _createdCat;
  std::function<void()> _onCreateComplete, _onAnimLoaded;
};

}  // namespace tmb
