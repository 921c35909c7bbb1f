#pragma once

// Turns a furniture record into a furniture object: loads its model, adds the component of its kind,
// initialises it, gives a farm its slots, then registers the object and hands it to the caller.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/seam.h"
#include "data/state/house_records.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBFurnitureBase;
struct TMBCatPropsData;

class TMBFurnitureCreator : public std::enable_shared_from_this<TMBFurnitureCreator> {
 public:
  static inline const std::string furniturePrefabPath = "Prefabs/";

  // Starts one creation; the callback is called exactly once, with none when the model could not be
  // made at all (no furniture row).
  void Create(const TMBFurniturePropertyPtr& property,
              std::function<void(TMBFurnitureBase*)> onCreateComplete);

  // The model's path; empty when the item has no furniture row.
  static std::string PrefabPath(const TMBFurnitureProperty& property);
  // Makes `model` (a plain box when none) the furniture of the record, registered when it has a
  // server guid; the synchronous form of a creation.
  static TMBFurnitureBase* Build(engine::SceneObject* model, const TMBFurniturePropertyPtr& property);
  // Creations under way.
  static size_t Running() { return _processLists.size(); }
  // Whether the list already names a prop of that id.
  static bool IsPending(const std::vector<const TMBCatPropsData*>* props, const std::string& id);
  // The props of the appliance's hobby motions that the cat props cache does not hold yet, each once,
  // in the order of the order table; none without the cache.
  static std::vector<const TMBCatPropsData*> PropsToPreload(int32_t applianceId);
  // Counts one loaded prop; the creation completes with the last.
  void OnLoadProps();
  // Asks for the props bundle to be unloaded once no creation runs; a new creator withdraws the ask.
  static void Dispose();
  // Unloads the props bundle, keeping what was made from it.
  static void UnloadAssetBundles();
  static bool Disposed() { return _disposed; }
  static inline const std::string propsBundleName = "Prefabs_Cat_BG_Acc";

  TMBFurnitureCreator() { _disposed = false; }

 private:
  void OnModelLoaded(engine::SceneObject* o);
  void OnComplete();

  static inline std::vector<std::shared_ptr<TMBFurnitureCreator>> _processLists;
  static inline bool _disposed = false;
  TMBFurniturePropertyPtr _property;
  TMBFurnitureBase* _createdFurniture = nullptr;
  std::function<void(TMBFurnitureBase*)> _onCreateComplete;
  int32_t _targetPropsNum = 0;
  int32_t _currentPropsNum = 0;
};

}  // namespace tmb
