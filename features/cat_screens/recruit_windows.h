#pragma once

// A cat joining the house. The recruitment window asks whether to take the cat in, shows it over a
// burst and lists its recruitment quest's conditions with their progress; its confirm runs the step
// its opener gave once every condition is met. The new-cat window announces a visiting cat with its
// story and conditions, and its confirm leads to the cat's details.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/seam.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace engine {
class Camera;
class Material;
class RenderTexture;
class Sprite;
}  // namespace engine

namespace tmb {

class TMBCatProperty;
class TMBQuestConditionElement;
class TMBQuestItem;
class TMBUIOKProcedure;

class TMBUIWindowGetCatOkCancel
    : public engine::ComponentOf<TMBUIWindowGetCatOkCancel, TMBKilnUIMessageWindow> {
 public:
  static constexpr int RowCount = 4;
  static constexpr const char* CompletionEffectPath = "Prefabs/FX/Pf_FX_Recruitment";
  static constexpr const char* EffectShader = "Shaders/TMBUIRecruitmentEffect";
  // The tutorial's recruitment input: 0 free use, 3 the guided recruitment step, anything else blocks.
  static inline TMBSeam<int()> recruitmentInput{"TMBUIWindowGetCatOkCancel.recruitmentInput", 0};
  // A touch on the window's backdrop, which the tutorial's recruitment guide waits for.
  static inline TMBSeam<void()> recruitmentTouched{"TMBUIWindowGetCatOkCancel.recruitmentTouched"};

  TMBUIWindowGetCatOkCancel() { _identifier = "TMBUIWindowGetCatOkCancel"; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::GetCatOkCancel;
  }
  bool ReuseAfterClose() const override { return false; }
  bool ShowMessageBody() const override { return false; }
  bool CanConfirm() const override { return CanRecruit(); }
  TMBTutorialInput InputMode() const override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;
  // The data: the cat kind's id, then the recruitment step (an OK procedure) or nothing.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Confirm() override;
  void Dismiss() override;
  void OnBackdropTouch() override;

  // A step is held, the quest exists and every component of its running instance is done.
  bool CanRecruit() const;
  void Refresh();

  int32_t catId = 0;
  std::string MainText() const;
  std::string RowText(int row) const;
  std::string RowProgress(int row) const;
  bool RowMarked(int row) const;
  bool RowDone(int row) const;
  bool DimShown() const;
  bool BurstShown() const;

 private:
  void SetRow(int row, const std::string& text, const std::string& progress, bool done);
  void PlayPreview();
  void PlayCompletionEffect();
  void StopCompletionEffect();

  engine::ObjectRef<engine::ui::RawImage> portrait, completionImage;
  engine::ObjectRef<engine::ui::Image> tutorialDim;
  engine::ObjectRef<engine::ui::Text> mainLabel;
  std::array<engine::ObjectRef<engine::ui::Image>, RowCount> marks;
  std::array<engine::ObjectRef<engine::ui::Text>, RowCount> labels, progressLabels;
  std::array<bool, RowCount> done{};
  std::shared_ptr<engine::Sprite> completeIcon, incompleteIcon;
  std::shared_ptr<TMBUIOKProcedure> recruit;
  const TMBQuestItem* quest = nullptr;
  int64_t questGuid = -1, componentGuid = -1;
  std::string description;
  float nextRefresh = 0;
  bool previewReady = false;
  std::shared_ptr<TMBCatProperty> previewRecord;
  engine::ObjectRef<engine::Camera> effectCamera;
  std::shared_ptr<engine::RenderTexture> effectTexture;
  std::shared_ptr<engine::Material> effectCompositeMaterial;
  std::vector<std::shared_ptr<engine::Material>> effectMaterials;
};

class TMBUIWindowNewCat : public engine::ComponentOf<TMBUIWindowNewCat, TMBKilnUIMessageWindow> {
 public:
  static constexpr int RowCount = 4;

  TMBUIWindowNewCat() { _identifier = "NewCatNotice"; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::NewCat;
  }
  bool ReuseAfterClose() const override { return false; }
  bool ShowMessageBody() const override { return false; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // data[0]: the cat kind's id.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Confirm() override;

  engine::ui::Text* NameLabel() const { return catName.get(); }
  engine::ui::Text* TitleLabel() const { return catTitle.get(); }
  engine::ui::Text* StoryLabel() const { return story.get(); }
  std::string ConditionText(int row) const;
  bool ConditionShown(int row) const;
  bool ConditionDone(int row) const;

  engine::Color completedConditionColor{0, 0.392f, 0.863f, 1};

 private:
  void DrawConditions();

  int32_t catId = 0;
  engine::ObjectRef<engine::ui::RawImage> preview;
  engine::ObjectRef<engine::ui::Text> catName, catTitle, story;
  engine::ObjectRef<engine::ui::ScrollRect> storyScroll;
  engine::Color normalConditionColor{0.306f, 0.047f, 0.047f, 1};
  std::shared_ptr<engine::Sprite> completeIcon, incompleteIcon;
  std::array<engine::ObjectRef<engine::ui::Image>, RowCount> marks;
  std::array<const TMBQuestConditionElement*, RowCount> elements{};
  std::array<engine::ObjectRef<engine::ui::Text>, RowCount> conditions;
  float nextRefresh = 0;
  std::shared_ptr<TMBCatProperty> previewRecord;
};

}  // namespace tmb
