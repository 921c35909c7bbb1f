#pragma once

// A cat's new level: the celebration with the dancing preview, effects drawn into the window and up to
// three reward rows revealed one after another; and the notice that a cat has reached its top level.

#include <map>
#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/routine.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace engine {
class Camera;
class Material;
class RenderTexture;
}  // namespace engine

namespace tmb {

class TMBCatProperty;

class TMBUIWindowCatLevelUp : public engine::ComponentOf<TMBUIWindowCatLevelUp, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* RewardEffectPath = "Prefabs/FX/Pf_FX_UI_Effect01";
  static constexpr const char* CelebrationEffectPath = "Prefabs/FX_Cat/Pf_FX_LevelUP";
  static constexpr const char* EffectShader = "Shaders/TMBUIRecruitmentEffect";
  static constexpr float RewardRevealTime = 0.8f;

  struct RewardRow {
    engine::ObjectRef<engine::ui::RectTransform> Root;
    engine::ObjectRef<engine::ui::Text> Description, Previous, Highlight;
  };

  TMBUIWindowCatLevelUp() { _identifier = "CatLevelUp"; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::CatLevelUp;
  }
  bool ReuseAfterClose() const override { return false; }
  bool ShowMessageBody() const override { return false; }
  bool CanConfirm() const override { return ready; }
  void Confirm() override { OnClickClose(); }
  void CloseFromHeader() override {
    if (ready) OnClickClose();
  }
  // The backdrop and the back key close it no sooner than its buttons do.
  void Dismiss() override { CloseFromHeader(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  // data[0]: the cat's id (int64_t), its record already at its new level.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;

  // Each tag colour multiplied channel by channel with `tint`, after the game's markup is converted.
  static std::string ApplyDescriptionTint(const std::string& text, engine::Color tint);
  // An effect drawn by the window's own camera at a point of the celebration's rectangle.
  void ShowEffect(engine::SceneObject* effect, engine::Vector2 at);

  bool Ready() const { return ready; }
  const RewardRow& SkillRow() const { return skillUp1; }
  const RewardRow& MaxSkillRow() const { return skillUp2; }
  const RewardRow& NewOrderRow() const { return newOrder; }
  engine::ui::Text* NameLabel() const { return catNameLabel.get(); }
  engine::ui::Text* DescriptionLabel() const { return catDescLabel.get(); }
  engine::ui::RawImage* Preview() const { return preview.get(); }
  engine::Vector2 SingleSkillPosition() const;
  bool HasEffectLayer() const { return effectCamera.get() != nullptr; }
  int32_t ShownLevel() const { return level; }

 private:
  void BindRow(RewardRow& row, const std::string& path);
  void ApplySkillUpLabel(RewardRow& row, const std::string& description, const std::string& previous,
                         const std::string& highlight);
  void EnsureEffectLayer();
  void TearDownEffectLayer();
  engine::Routine Reveal(float delay);
  engine::Routine RevealRow(RewardRow* row);

  engine::ObjectRef<engine::ui::Text> catNameLabel, catDescLabel;
  RewardRow skillUp1, skillUp2, newOrder;
  engine::ObjectRef<engine::ui::RectTransform> singleSkillPosition;
  engine::Vector2 skillUp1Position;
  engine::ObjectRef<engine::ui::RawImage> preview, celebration;
  engine::ObjectRef<engine::Camera> effectCamera;
  engine::ObjectRef<engine::SceneObject> effectRoot;
  std::shared_ptr<engine::RenderTexture> effectTexture;
  std::shared_ptr<engine::Material> effectMaterial;
  std::map<const engine::Material*, std::shared_ptr<engine::Material>> particleMaterials;
  bool ready = false;
  int32_t level = 0;
  int32_t revealsRunning = 0;
};

class TMBUIWindowCatMaxLevelAlert
    : public engine::ComponentOf<TMBUIWindowCatMaxLevelAlert, TMBKilnUIMessageWindow> {
 public:
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::CatMaxLevel;
  }
  bool ReuseAfterClose() const override { return false; }
  bool ShowMessageBody() const override { return false; }

  void Awake() override;
  // data[0]: the cat's id (int64_t), its record at its top level.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Confirm() override { OnClickClose(); }

  engine::ui::Image* Icon() const { return catIcon.get(); }
  engine::ui::Text* Description() const { return description.get(); }

 private:
  engine::ObjectRef<engine::ui::Image> catIcon;
  engine::ObjectRef<engine::ui::Text> description;
};

}  // namespace tmb
