#pragma once

// The window of one cat in full: its preview at its hobby, its name (the player renames an owned
// cat here), level, hobby and experience, and three pages: the conditions to recruit it, its skills
// and its story. Its confirm button carries the cat's main action: to the cat in the house for an
// owned one; for one not owned, buying a paid one the shop sells (the button then shows the price),
// going to the lucky box that holds it, or recruiting it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/forward.h"
#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace engine {
class RenderTexture;
}  // namespace engine

namespace tmb {

class TMBCatDetailInfo;
class TMBCatProperty;
class TMBQuestConditionElement;
class TMBQuestItem;

class TMBUIWindowCatDetailInfo
    : public engine::ComponentOf<TMBUIWindowCatDetailInfo, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* detailInfoCatPrefabPath = "Prefabs/Cat/Cat/DetailInfoCat";
  static constexpr const char* LayoutPath = "Prefabs/UI/KilnUI/CatDetailLayout";
  static constexpr int RowCount = 4;
  // Let go of when the window closes: the preview's hobby setting loaded them.
  static constexpr std::array<const char*, 2> StageBundles{"Prefabs_Cat_BG_Acc", "Prefabs_Furniture"};

  // Set on the template: the price's outline on the purchase button.
  engine::Color purchasePriceOutline{0.306f, 0.047f, 0.047f, 1};
  float purchaseOutlineWidth = 0.2f;

  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::CatDetailInfo;
  }
  bool ReuseAfterClose() const override { return false; }
  bool ShowMessageBody() const override { return false; }
  bool CanConfirm() const override { return canAct_; }
  int ConfirmButtonIndex() const override { return 0; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  // data[0]: the cat's record.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Confirm() override;
  void OnClickClose() override;
  // The tutorial guides the player to close the window (its step waits for the closing button):
  // that button alone takes input, and its press is the step's confirmation.
  bool GuideDismissal() const override { return guidedClose(); }
  void Dismiss() override;
  // Whether the tutorial is at that step; the quests, which stand beside the cat screens, answer it.
  static inline TMBSeam<bool()> guidedClose{"TMBUIWindowCatDetailInfo.guidedClose", false};

  void SelectTab(int index, bool playSound);
  void RefreshConditions();
  // The player's renaming: the edit button opens the input, a submission is judged and sent.
  void EditName();
  void SubmitName(const std::string& text);

  // ---- what the player sees ----
  const std::shared_ptr<TMBCatProperty>& Cat() const { return cat_; }
  int Page() const { return page_; }
  std::string ShownName() const;
  std::string LevelText() const;
  std::string ExperienceText() const;
  std::string SkillText() const;
  std::string MaxSkillText() const;
  std::string StoryText() const;
  std::string ConditionText(int row) const;
  std::string ProgressText(int row) const;
  bool ConditionShown(int row) const;
  bool ConditionDone(int row) const;
  bool Shows(const char* part) const;
  engine::ui::Button* EditButton() const { return editName_.get(); }
  engine::ui::InputField* NameInput() const { return nameInput_.get(); }
  engine::ui::Button* TabButton(int i) const;
  // The confirm action buys the cat.
  bool Buys() const { return canBuy_; }
  // The price on the purchase button, "" while it does not show.
  std::string PriceText() const;
  TMBCatDetailInfo* Stage() const { return stage_.get(); }

 private:
  void DrawCondition(int row, const TMBQuestConditionElement& element, int64_t qcguid);
  // The confirm button moves into the purchase holder and shows the price and the caption.
  void ShowPurchase(int32_t price, const std::string& caption);
  void ResetName();
  void OnCatNameChanged(TMBCatProperty* cat);

  engine::ObjectRef<engine::SceneObject> layout_;
  std::array<engine::ObjectRef<engine::SceneObject>, 3> pages_;
  std::array<engine::ObjectRef<engine::ui::Button>, 3> tabs_;
  std::array<engine::ObjectRef<engine::SceneObject>, RowCount> rows_, checks_, pendings_;
  std::array<engine::ObjectRef<engine::ui::Text>, RowCount> conditions_, progress_;
  std::array<bool, RowCount> done_{};
  engine::Color pendingDescriptionColor_{0.306f, 0.047f, 0.047f, 1},
      pendingProgressColor_{0.306f, 0.047f, 0.047f, 1};
  engine::Color unlockedSkillColor_{0.306f, 0.047f, 0.047f, 1};
  engine::ObjectRef<engine::ui::Text> catName_, hobby_, level_, experience_, skill_, maxSkill_, story_;
  engine::ObjectRef<engine::ui::InputField> nameInput_;
  engine::ObjectRef<engine::ui::RawImage> portrait_;
  engine::ObjectRef<engine::ui::Image> experienceBar_;
  engine::ObjectRef<engine::ui::Button> editName_;
  engine::ObjectRef<engine::SceneObject> buyButton_;
  engine::ObjectRef<TMBCatDetailInfo> stage_;
  std::shared_ptr<engine::RenderTexture> renderTexture_;
  std::shared_ptr<TMBCatProperty> cat_;
  bool canAct_ = false;
  bool canBuy_ = false;
  const TMBQuestItem* quest_ = nullptr;
  int64_t questComponentId_ = -1;
  float nextConditionUpdate_ = 0;
  int page_ = 0;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
