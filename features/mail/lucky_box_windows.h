#pragma once

// The lucky cat's screens: the full-screen shop of its boxes (a list of the boxes on sale with their
// offers, and a detail page per box with its preview, prices and every reward it can give), the reveal
// that stages the opening of one box once the server has drawn it, and the head-up display's button
// that shows once the lucky cat stands in the house, with a badge while a new box is unseen.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/subscriptions.h"
#include "data/tables/item_meta_data.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/ui/forward.h"
#include "engine/ui/selectable.h"
#include "features/mail/lucky_box.h"
#include "features/quests/shortcut.h"
#include "ui/windows/framework/kiln_full_screen_window.h"
#include "ui/windows/framework/message_window.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;
class TMBLuckyBoxItemTableData;
class TMBLuckyBoxTableData;

// ---- the shop ----

class TMBUIFSWindowLuckyBox : public engine::ComponentOf<TMBUIFSWindowLuckyBox, TMBKilnUIFullScreenWindow>,
                              public TMBShortCutWindow {
 public:
  using LuckyBoxReward = TMBLuckyBoxReward;
  using AssetType = TMBControllerLuckyBox_AssetType;
  static constexpr float RowPitch = 140;
  static constexpr float FirstRowOffset = -65;
  static constexpr int32_t FortuneBoxId = 12;

  struct Ownership {
    engine::ObjectRef<engine::SceneObject> tile;
    int32_t itemId = 0;
    ItemType kind = ITEM_TYPE_CAT;
  };

  TMBUIFSWindowLuckyBox();
  TMBUIFSWindowLuckyBox(const TMBUIFSWindowLuckyBox& o);
  std::string TitleAtlas() const override { return "TMB_LuckyCat"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }
  bool TopCloseHighlightsOnHover() const override { return true; }
  // The footer's close and go-back buttons are the frame's own, go-back shown on the detail page only.

  void Awake() override;
  void OnDestroy() override;
  void LateUpdate() override;

  void OnOpen();
  void Refresh();
  void ScrollTo(float offset);
  // The box's row brought into view; none when the list does not show it.
  engine::SceneObject* LocateBox(int32_t boxId);
  void OpenDetailLuckBox(const TMBLuckyBoxTableData* box);
  void SetCloseGoBack(bool on) { closeWhenGoBack = on; }
  void GoBack();
  // Buys after the balance check; with `confirm` the player is asked first.
  void RequestBox(const TMBLuckyBoxTableData* box, AssetType currency, int32_t price, bool confirm);

  // The shortcuts' view of the window.
  engine::SceneObject* LocateShortcutItem(int32_t id, bool highlight) override;
  bool OpenShortcutDetail(int32_t id, std::function<void()> onClose) override;

  // The text a reward tile's attribute block shows, by the reward's kind ("" hides it).
  static std::string SpecialPeriodText(int32_t periodSeconds);

  const TMBLuckyBoxTableData* currentBox() const { return currentBox_; }
  const TMBLuckyBoxTableData* listedFortuneBox() const { return listedFortuneBox_; }
  engine::ui::RectTransform* BoxRows() const { return boxRows_.get(); }
  engine::ui::RectTransform* RewardRows() const { return rewardRows_.get(); }
  engine::ui::ScrollRect* BoxList() const { return boxList_.get(); }
  engine::ui::Text* RemainBell() const { return remainBell_.get(); }
  engine::SceneObject* DetailPanel() const { return detail_.get(); }
  engine::ui::Button* DetailFooterButton(const std::string& name) const;
  const std::vector<Ownership>& rewardOwnership() const { return rewardOwnership_; }
  bool closeWhenGoBack = false;

  // ---- authored ----
  engine::Color titleShadowColor{0.35f, 0.15f, 0.05f, 1};
  engine::Vector2 titleShadowOffset{1, -1};
  engine::Color bellPriceOutline{0.45f, 0.3f, 0, 1}, gemPriceOutline{0.1f, 0.2f, 0.5f, 1},
      detailGemPriceOutline{0.1f, 0.2f, 0.5f, 1}, scissorPriceOutline{0.3f, 0.3f, 0.3f, 1};
  float priceOutlineWidth = 1.5f;
  engine::Vector3 reducedRewardIconScale{1, 1, 1};

 private:
  void Build();
  void BuildBoxes();
  void BuildDetail(const TMBLuckyBoxTableData& box);
  void BuildRewardTile(engine::ui::RectTransform* rows, const TMBLuckyBoxItemTableData& row, bool right,
                       size_t pairIndex);
  void BindOffer(engine::SceneObject* parent, const std::string& name, const TMBLuckyBoxTableData& box,
                 AssetType currency, bool detail, bool confirm);
  void RefreshOwnership(bool catsOnly);
  bool Owns(const Ownership& o) const;
  // A fixed widget keeps its authored box, less the margins the atlas's icon catalogue records.
  void ShowSprite(engine::SceneObject* parent, const std::string& imageName, const std::string& atlas,
                  const std::string& name, bool nativeSize, bool fixedWidget = false);
  // The edge fades of a list given their art.
  static void DressListFades(engine::ui::ScrollRect* list);
  void OnBellChanged(int32_t) { RefreshBell(); }
  void OnHoldingsChanged() { RefreshOwnership(false); }
  void OnCatAdded(TMBCatProperty*) { RefreshOwnership(true); }
  void RefreshBell();
  void ClearRows(engine::ui::RectTransform* rows);

  TMBGlobalEventRouter* router_ = nullptr;
  const TMBLuckyBoxTableData* currentBox_ = nullptr;
  const TMBLuckyBoxTableData* listedFortuneBox_ = nullptr;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<engine::Sprite>> sprites_;
  engine::ObjectRef<engine::SceneObject> defaultPage_, detailPage_, detail_, defaultFooter_, detailFooter_;
  engine::ObjectRef<engine::ui::ScrollRect> boxList_, rewardList_;
  engine::ObjectRef<engine::ui::RectTransform> boxRows_, rewardRows_;
  engine::ObjectRef<engine::ui::Text> remainBell_;
  engine::Vector2 setImagePosition_, setImageSize_;
  std::vector<Ownership> rewardOwnership_;
  std::function<void()> onDetailClose_;
  TMBSubscriptions subscriptions_;
  bool built_ = false;
};

// ---- the reveal ----

class TMBUIWindowLuckyBox : public engine::ComponentOf<TMBUIWindowLuckyBox, TMBKilnUIMessageWindow> {
 public:
  static constexpr int32_t FortuneBoxId = 12;
  static constexpr double TextDelay = 0.4;
  // A half turn about the view axis: where the back light starts and the front light ends each turn.
  static inline const engine::Quaternion LightHalfTurn = engine::Quaternion::Euler(0, 0, 180);

  TMBUIWindowLuckyBox() = default;
  TMBUIWindowLuckyBox(const TMBUIWindowLuckyBox& o)
      : engine::ComponentOf<TMBUIWindowLuckyBox, TMBKilnUIMessageWindow>(o),
        rewardDigitSpacing(o.rewardDigitSpacing),
        shakeSeconds(o.shakeSeconds),
        rewardNumberStepSeconds(o.rewardNumberStepSeconds),
        rewardNumberOffsets(o.rewardNumberOffsets),
        retryGemPriceOutline(o.retryGemPriceOutline),
        retryItemPriceOutline(o.retryItemPriceOutline),
        retryPriceOutlineWidth(o.retryPriceOutlineWidth) {}
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::LuckyBox;
  }
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  int ConfirmButtonIndex() const override { return 0; }
  bool CanConfirm() const override { return revealed; }

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Show(const std::shared_ptr<TMBLuckyBoxEffectParam>& record);
  void Confirm() override;
  void Dismiss() override;
  void CloseFromHeader() override { Confirm(); }

  bool Revealed() const { return revealed; }
  const TMBLuckyBoxEffectParam* Current() const { return current.get(); }
  engine::ui::Button* RetryButton() const { return CancelControl(); }
  engine::ui::Text* DescriptionText() const { return description.get(); }
  engine::ui::Text* InventoryHint() const { return inventoryHint.get(); }
  // The digit sprites the reward number shows, one per digit shown.
  const std::vector<std::string>& ShownDigits() const { return shownDigits; }
  engine::ui::Image* FrontLight() const { return frontLight.get(); }
  engine::ui::Image* BackLight() const { return backLight.get(); }
  engine::ui::Image* NumberMultiplier() const { return numberMultiplier.get(); }
  engine::ui::RectTransform* RewardNumber() const { return rewardNumber.get(); }
  const std::vector<engine::ObjectRef<engine::ui::Image>>& RewardDigits() const { return rewardDigits; }
  engine::Vector2 CenteredNumberPosition() const { return centeredNumberPosition; }
  // Unscaled seconds at which the lights began and the number began to rise; minus infinity while not.
  double LightStartedAt() const { return lightStartedAt; }
  double RewardNumberStartedAt() const { return rewardNumberStartedAt; }
  // The retry button's art and prices, one set per currency.
  engine::ui::Image* RetryGemArt() const { return retryGemArt.get(); }
  engine::ui::Image* RetryBellMark() const { return retryBellMark.get(); }
  engine::ui::Image* RetryScissorMark() const { return retryScissorMark.get(); }
  engine::ui::Text* RetryGemPrice() const { return retryGemPrice.get(); }
  engine::ui::Text* RetryBellPrice() const { return retryBellPrice.get(); }
  engine::ui::Text* RetryScissorPrice() const { return retryScissorPrice.get(); }
  engine::ui::Image* StandardRetryArt() const { return standardRetryArt.get(); }
  int generation = 0;

  // ---- authored ----
  float rewardDigitSpacing = 30;
  float shakeSeconds = 0.6f;
  // The reward number rises in two steps of this many seconds, by the first offset, then the second.
  float rewardNumberStepSeconds = 0.12f;
  engine::Vector2 rewardNumberOffsets{24, 10};
  engine::Color retryGemPriceOutline{0.1f, 0.2f, 0.5f, 1}, retryItemPriceOutline{0.2f, 0.1f, 0, 1};
  float retryPriceOutlineWidth = 1.5f;

 private:
  engine::Routine Reveal(std::shared_ptr<TMBLuckyBoxEffectParam> record, bool fortune, int gen);
  void ShowRewardNumber(int32_t count);
  void ShowRetryPrice(const TMBLuckyBoxEffectParam& record);
  void BuildRetryContent();
  void StepLights(double now);
  void StepRewardNumber(double now);
  void OnTransactionEnded(const M_RpyGiveLuckyBox* reply);
  void OnReconnectStarted();
  void LoadArt(engine::ui::Image* image, const std::string& atlas, const std::string& name);

  TMBGlobalEventRouter* router = nullptr;
  std::shared_ptr<TMBLuckyBoxEffectParam> current;
  bool revealed = false, retryRequested = false;
  engine::ObjectRef<engine::ui::RectTransform> rewardContent;
  engine::ObjectRef<engine::ui::Image> boxTop, boxBottom, pocket, frontLight, backLight, reward,
      numberMultiplier, numberDigit;
  engine::ObjectRef<engine::ui::Text> description, inventoryHint;
  engine::ObjectRef<engine::ui::RectTransform> rewardNumber, retryContent, retryCaptionSlot;
  engine::ObjectRef<engine::ui::Image> retryGemArt, retryBellMark, retryScissorMark, standardRetryArt;
  engine::ObjectRef<engine::ui::Text> retryGemPrice, retryBellPrice, retryScissorPrice, retryCaption;
  engine::ui::SpriteState standardRetrySprites, gemRetrySprites;
  engine::ui::Transition standardRetryTransition = engine::ui::Transition::kColorTint;
  std::vector<engine::ObjectRef<engine::ui::Image>> rewardDigits;
  std::vector<std::string> shownDigits;
  engine::Vector2 boxTopOrigin, boxBottomOrigin, numberOrigin, digitOrigin, centeredNumberPosition;
  engine::Vector3 frontLightScale = engine::Vector3::one(), backLightScale = engine::Vector3::one();
  double lightStartedAt = -std::numeric_limits<double>::infinity();
  double rewardNumberStartedAt = -std::numeric_limits<double>::infinity();
  std::string revealTitle;
  std::map<std::string, std::shared_ptr<engine::Sprite>> artwork;
  TMBSubscriptions subscriptions_;
};

// ---- the head-up display's button ----

class TMBUILuckyBoxMenu : public engine::ComponentOf<TMBUILuckyBoxMenu> {
 public:
  static constexpr int32_t LuckyCatFurnitureId = 10000002;
  static constexpr const char* badgeCheck = "LUCKYBOX_NEW_BOX_ID_{0}";

  TMBUILuckyBoxMenu() = default;
  TMBUILuckyBoxMenu(const TMBUILuckyBoxMenu& o)
      : engine::ComponentOf<TMBUILuckyBoxMenu>(o), newBadge(o.newBadge) {}

  void Awake() override;
  void OnDestroy() override;
  void Refresh();
  void OnGlobalDialogActivated(engine::SceneObject* dialog);
  static std::string BadgeCheckCreator(int32_t boxId);

  bool Shown() const { return shown_; }
  bool BadgeShown() const;
  engine::ObjectRef<engine::SceneObject> newBadge;

 private:
  TMBGlobalEventRouter* router_ = nullptr;
  bool shown_ = false;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
