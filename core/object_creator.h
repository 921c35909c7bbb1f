#pragma once

// A scene component that makes one object from a template path set in the scene and puts it below
// itself, and the static transform-tree operations much of the game leans on.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/seam.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace tmb {

class TMBUtility {
 public:
  TMBUtility() = delete;
  // Moves the target under the parent (none: the scene root) keeping its local placement.
  static engine::SceneObject* SetParent(engine::SceneObject* target, engine::Transform* parent);
  static engine::SceneObject* Instantiate(const engine::SceneObject* src, engine::Transform* parent);
  // Depth first in child order, the object itself excluded.
  static engine::SceneObject* FindGameObject(const engine::SceneObject* go, std::string_view name);
  // The transform itself when nothing below it has the name.
  static engine::Transform* FindTransform(engine::Transform* t, std::string_view name);
  static std::vector<engine::SceneObject*> FindGameObjects(const engine::SceneObject* go,
                                                           std::string_view name);
  static void Find(std::vector<engine::SceneObject*>& list, const engine::SceneObject* go,
                   std::string_view name);
  // Cut to at most maxLength bytes without splitting a character; a character that starts at the last
  // allowed byte is taken whole.
  static std::string SubString(std::string_view text, int maxLength);
};

class TMBObjectCreator : public engine::ComponentOf<TMBObjectCreator> {
 public:
  enum class Types {
    CatPrefab = 0,
    FxCatPrefab = 1,
    FxPrefab = 2,
    FurniturePrefab = 3,
    TreePrefab = 4,
    EtcPrefab = 5
  };
  static constexpr const char* kCompletedMessage = "OnObjectCreateCompleted";

  TMBObjectCreator();
  TMBObjectCreator(const TMBObjectCreator& o);
  static TMBObjectCreator* Instance() { return instance.get(); }

  Types type = Types::EtcPrefab;
  std::string bundlePath;

  // The cats load the cat template's clips before it is handed over; the world's install fills this.
  // Empty, the cat is handed over as it is.
  static inline TMBSeam<void(engine::SceneObject* cat, std::function<void()> loaded)> loadCatAnimations{
      "TMBObjectCreator.loadCatAnimations",
      [](engine::SceneObject*, const std::function<void()>& loaded) { loaded(); }};

  // Makes the object of bundlePath, puts it below this creator, then runs the callback and tells the
  // object's components; also when the template is missing, so that no caller waits for ever.
  void Create(Types kind, std::function<void()> callback);
  void _onTargetLoaded(engine::SceneObject* target);

 private:
  std::function<void()> _completeCallback;
  static inline engine::ObjectRef<TMBObjectCreator> instance;
};

}  // namespace tmb
