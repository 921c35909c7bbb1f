#pragma once

// The bubble over the tree's gem fruit: a talk bubble with the waiting text, or an icon (a gem with
// the count when the fruit is ripe, "new" otherwise). Touching either tells the gem-fruit controller.

#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "engine/ui/forward.h"

namespace tmb {

class TMBUIGemFruitDialog : public engine::ComponentOf<TMBUIGemFruitDialog> {
 public:
  TMBUIGemFruitDialog();
  void Awake() override;

  // The bubble's object with its parts ("TalkBubble" with "Bg" and "Label", "Icons" with "IconBg",
  // "Icon" and "Count"), in the world-icon layer.
  static TMBUIGemFruitDialog* Create();

  engine::ObjectRef<engine::SceneObject> TalkBubble, Icons;
  engine::ObjectRef<engine::ui::Text> TalkBubbleLabel, Count;
  engine::ObjectRef<engine::ui::Image> Icon;
  // The icon atlas of the bubble's icons.
  static constexpr const char* IconAtlas = "TMB_Emoticon";
  // The sprite the icon shows: "Emo_Gem" for a ripe fruit, "Emo_New" otherwise.
  std::string iconSprite;

  void SetTarget(engine::SceneObject* target);
  void SetLabel(const std::string& text);
  void ActiveBubble(std::string text);
  void ActiveIcon(bool pickable);
  void Deactive();
  void SetMessage(engine::SceneObject* listener, const std::string& handler);

  bool bubbleShown() const;
  bool iconShown() const;
  bool countShown() const;
  std::string label() const;
};

}  // namespace tmb
