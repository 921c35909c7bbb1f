#pragma once

// One card of the cat collection book, and the badge of the global menu's collection button.
//
// A card shows a kind of cat (owned or not), a tab's collection reward, or nothing, and carries what a
// player does to a cat from the book: store it away, bring it back, recruit it, buy a paid one the
// shop sells, go to the lucky box that holds one, open its details, claim the tab's reward.
//
// The badge lights when a collection reward waits to be claimed or a collectable kind is new.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/forward.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"

namespace engine {
class RenderTexture;
class SceneObject;
class Sprite;
}  // namespace engine

namespace tmb {

class Quest;
class QuestComponent;
class TMBCatCollection;
class TMBCatProperty;

class TMBUICatCollectionItem : public engine::ComponentOf<TMBUICatCollectionItem> {
 public:
  static constexpr const char* Atlas = "UI/Atlas/TMB_Collection";
  static constexpr int TextureSize = 256;

  // Binds the card's parts once it is placed; `stage` is the card slot's 3D preview, none for a flat
  // icon.
  void Initialize(std::shared_ptr<engine::ui::Font> messageFont,
                  std::shared_ptr<engine::ui::Font> collectionFont, TMBCatCollection* stage);
  // A cat (a record with cuid 0 for a kind not owned), or the empty card for none.
  void Set(std::shared_ptr<TMBCatProperty> cat);
  void SetReward(int32_t questId);
  // The kind's recruitment quest: the table's, else the kind's id + 1000000.
  static int32_t GetQuestId(int32_t catId);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  // ---- the actions ----
  void OnClickDetail();
  void OnClickStore();
  void OnClickReturn();
  void OnClickGet();
  void OnClickBuy();
  void OnClickLuckyBox();
  void OnClickReward();

  // ---- what the player sees ----
  const std::shared_ptr<TMBCatProperty>& Cat() const { return cat_; }
  bool IsRewardCard() const { return rewardShown_; }
  std::string BoxSprite() const { return boxSprite_; }
  std::string ShownName() const;
  std::string RewardText() const;
  float LevelFill() const;
  bool LevelShown() const;
  bool Shows(const char* part) const;
  engine::ui::Button* Select() const { return select_.get(); }
  engine::ui::Button* StoreButton() const { return storeButton_.get(); }
  engine::ui::Button* ReturnButton() const { return returnButton_.get(); }
  engine::ui::Button* GetButton() const { return getButton_.get(); }
  engine::ui::Button* BuyButton() const { return buyButton_.get(); }
  engine::ui::Button* LuckyBoxButton() const { return luckyBoxButton_.get(); }
  engine::ui::Button* RewardButton() const { return rewardButton_.get(); }
  std::string PriceText() const;
  bool RewardClaimed() const;
  TMBCatCollection* Stage() const { return collection_.get(); }
  bool OwnsPreview() const;

 private:
  void ResetCard(bool hasPreview);
  void ShowLocked();
  void ShowIcon();
  void SetBox(const std::string& sprite);
  std::shared_ptr<engine::Sprite> SpriteOf(const std::string& atlas, const std::string& name, bool icon);
  void ReleaseStoreAndReturn();
  // Whether a request the card made is still the one on screen.
  bool Showing(int64_t cuid) const;

  void OnCatStored(int64_t cuid);
  void OnCatDeployed(TMBCatAI* cat);
  void OnPacketReceived(int32_t replyId);

  std::map<std::pair<std::string, std::string>, std::shared_ptr<engine::Sprite>> sprites_;
  engine::ObjectRef<engine::ui::Image> background_, catIcon_, levelFill_, rewardIcon_, rewardGlow_;
  engine::ObjectRef<engine::ui::RawImage> preview_;
  engine::ObjectRef<engine::ui::Text> catName_, rewardLabel_, price_;
  engine::ObjectRef<engine::SceneObject> visitIcon_, storeIcon_, eventIcon_, newIcon_, reward_,
      rewardComplete_;
  engine::ObjectRef<engine::ui::Button> select_, storeButton_, returnButton_, getButton_, buyButton_,
      luckyBoxButton_, rewardButton_;
  float rewardGlowStart_ = 0;
  std::shared_ptr<engine::RenderTexture> texture_;
  engine::ObjectRef<TMBCatCollection> collection_;
  std::shared_ptr<TMBCatProperty> cat_;
  int64_t qguid_ = 0;
  int32_t rewardQuest_ = 0;
  bool rewardShown_ = false;
  std::string boxSprite_;
  TMBSubscriptions subscriptions_;
};

class TMBUICatCollectionMenu : public engine::ComponentOf<TMBUICatCollectionMenu> {
 public:
  engine::ObjectRef<engine::SceneObject> newBadge;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;
  void Refresh();
  bool Allowed() const { return allowed_; }
  // A collection reward waits to be claimed, or a collectable kind is new.
  static bool BadgeWanted();

 private:
  void OnModalWindowClosed(TMBControllerModalWindow_Types type);
  void OnQuestUpdateComponent(const QuestComponent* component);
  void OnQuestComplete(const Quest* quest);
  bool allowed_ = true;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
