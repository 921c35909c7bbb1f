#pragma once

// The celebration of the week's reward, once the server has granted it: the icons of the week's
// achievements by category, the one reward shown with its amount, a turning light and a bobbing
// character. It cannot be closed in its first five seconds of game time, and fades out when closed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/resources.h"
#include "engine/ui/forward.h"
#include "engine/ui/tween.h"

namespace tmb {

class TMBUIWeeklyAchievementReward : public engine::ComponentOf<TMBUIWeeklyAchievementReward> {
 public:
  static constexpr const char* TemplatePath = "Prefabs/UI/Quest/TMBUIWeeklyAchievementReward";
  static constexpr const char* QuestAtlas = "UI/Atlas/TMB_Quest";
  static constexpr const char* LuckyCatAtlas = "UI/Atlas/TMB_LuckyCat";
  static constexpr const char* RewardSound = "Sounds/sfx/SFX_Weekly_Reward";
  static constexpr float CloseGuardSeconds = 5.0f;
  static constexpr float FadeSeconds = 0.5f;

  // An image of the template and the sprite it is given when the window is made.
  struct Art {
    engine::ObjectRef<engine::ui::Image> image;
    std::string atlas, sprite;
  };

  // Makes the window from its template at the root of the scene; none when the template is missing.
  static TMBUIWeeklyAchievementReward* Create();
  // The template's own settings: "art" ([{"image": child path, "atlas", "sprite"}]), "bobStart" and
  // "bobEnd" (local positions), "bobDelay" (seconds), "lightCurve" and "bobCurve" ([[time, value], ...]).
  static bool SetField(TMBUIWeeklyAchievementReward& w, std::string_view field, const nlohmann::json& value);

  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  void Set(int32_t deltaBell, int32_t deltaCash, int32_t deltaMoney);
  void OnClickClose();
  void SetReward(const std::string& sprite, int32_t amount);
  // The sprite `name` of `atlas` on `image`, kept for the window's life; false (the image unchanged)
  // when the atlas has no such sprite.
  bool Bind(engine::ui::Image* image, const std::string& atlas, const std::string& name);
  // The icon of a weekly achievement's category.
  static const char* CategoryIcon(int32_t category);

  std::vector<Art> art;
  std::vector<engine::ObjectRef<engine::ui::Image>> items;
  engine::ObjectRef<engine::ui::Image> rewardIcon;
  engine::ObjectRef<engine::ui::Text> rewardLabel;
  std::shared_ptr<engine::ui::Font> labelFont;
  engine::ObjectRef<engine::ui::CanvasGroup> visibility;
  engine::ObjectRef<engine::ui::Button> closeButton;
  engine::ObjectRef<engine::SceneObject> rotatingLight, bobbingCharacter;
  engine::Vector3 bobStart, bobEnd;
  engine::ui::AnimationCurve lightCurve = engine::ui::AnimationCurve::Linear(0, 0, 1, 1);
  engine::ui::AnimationCurve bobCurve = engine::ui::AnimationCurve::EaseInOut(0, 0, 1, 1);
  float bobDelay = 0;

  std::vector<std::shared_ptr<engine::Sprite>> ownedSprites;
  float startTime = 0, unscaledStartTime = 0;
  bool closed = false;

  // Read-outs.
  bool Shown() const { return started_; }
  float FadeElapsed() const { return fadeElapsed_; }

 private:
  bool started_ = false;
  float fadeFrom_ = 1, fadeElapsed_ = 0;
  // Child paths of "art" entries, resolved once the tree is built.
  std::vector<std::string> artPaths_;
};

}  // namespace tmb
