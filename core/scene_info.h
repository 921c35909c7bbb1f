#pragma once

// The game's two scenes by name, and the current and previous one.

#include <array>
#include <string>
#include <string_view>

#include "core/event.h"
#include "core/forward.h"
#include "core/subscriptions.h"

namespace engine {
struct Scene;
}

namespace tmb {

class TMBGlobalEventRouter;

class TMBGlobalSceneInfo : public TMBSubscriber {
 public:
  using Type = TMBGlobalSceneInfo_Type;

  // Starts at the engine's active scene (a name other than the two counts as Intro) and follows
  // evt_LevelLoadingFinished.
  explicit TMBGlobalSceneInfo(TMBGlobalEventRouter* router);
  TMBGlobalSceneInfo(TMBGlobalEventRouter* router, std::string_view activeSceneName);
  TMBGlobalSceneInfo(const TMBGlobalSceneInfo&) = delete;
  TMBGlobalSceneInfo& operator=(const TMBGlobalSceneInfo&) = delete;

  void Destroy();

  Type Current() const { return _current; }
  Type Prev() const { return _prev; }
  std::string CurrentName() const { return name(_current); }
  static std::string name(Type tp);
  static Type type(std::string_view sceneName);
  static bool IsScene(const engine::Scene& scene, Type expected);

  void OnLevelLoadingFinished(Type scene);

 private:
  static const std::array<const char*, 2> _sceneNames;
  TMBGlobalEventRouter* router_;
  Type _prev = Type::Intro;
  Type _current = Type::Intro;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
