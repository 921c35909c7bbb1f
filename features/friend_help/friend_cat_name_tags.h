#pragma once

// In a friend's house every cat carries a tag with its level and name; a cat moving between floors
// loses its tag for the move. The own cats get none.

#include <cstdint>
#include <string>

#include "core/subscriptions.h"
#include "engine/component.h"

namespace tmb {

class TMBCatAI;

class TMBControllerUIFriendCat : public engine::ComponentOf<TMBControllerUIFriendCat> {
 public:
  static inline const std::string nameTagTextColorFormat = "[00AEEF]{0} [-][FFFFFF]{1}[-]";
  static inline const std::string uiFriendCatPrefabPath = "Prefabs/UI/Common/TMBUIFriendCatNameTag";

  void Awake() override;
  void OnDestroy() override;

  // The tag's text for a cat: the level in colour, a blank, the name in white, as the text element
  // shows markup. The name is the player's and shows as typed.
  static std::string NameTagText(int32_t level, const std::string& name);

 private:
  void OnFriendCatLoaded();
  void OnCatFloorChangeStart(TMBCatAI* cat);
  void OnCatFloorChangeEnd(TMBCatAI* cat);

  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
