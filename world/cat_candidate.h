#pragma once

// A cat the player does not own yet, wandering through the house while the quest that brings it
// runs. What the cat controller asks of the candidates: their list, their quest icons, whether a first
// entrance is on screen, and their talk.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBCatAI;
class TMBCatProperty;

class TMBCatCandidate : public engine::ComponentOf<TMBCatCandidate> {
 public:
  engine::ObjectRef<TMBCatAI> catAI;
  // The quest icons over the candidate; none while not shown.
  engine::ObjectRef<engine::SceneObject> _completedIcon, _progressIcon;
  // The candidate may speak once it wanders.
  bool _isTalkReady = false;

  std::string TypeName() const override { return "TMBCatCandidate"; }
  void OnDestroy() override;

  // Gives the candidate its record and enters it in the list of candidates.
  void Set(std::shared_ptr<TMBCatProperty> prop);
  const std::shared_ptr<TMBCatProperty>& Property() const { return _property; }

  static const std::vector<TMBCatCandidate*>& Candidates();
  static bool Contains(int32_t catId);
  // A first entrance is on screen: the popup queue's current event is a new cat's.
  static bool NowPlaying();
  // The popup queue stands above the house; the start-up fills it.
  static std::function<bool()>& newCatEntranceShown();

  bool isCompleted() const { return _completedIcon.get() != nullptr; }
  bool isInProgress() const { return _progressIcon.get() != nullptr; }
  // One of the cat's own candidate lines ("ment_1" to "ment_3") for `duration` seconds; nothing in the
  // tutorial, before it wanders, or for a cat without lines.
  void Talk(float duration);

 private:
  void Leave();
  std::shared_ptr<TMBCatProperty> _property;
};

}  // namespace tmb
