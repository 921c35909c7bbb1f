#pragma once

// The notification strip: a short row of shortcut icons floating over the house beside the HUD. The
// list keeps its icon items in order, lays them out in a horizontal scroll view on an overlay canvas
// of its own, decides every frame whether the strip may be seen, and pools its row views. What icons
// exist and what each shows and does belongs to the features that make the items; this layer knows
// only their contract.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/event.h"
#include "core/seam.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/resources.h"
#include "engine/ui/event_system.h"
#include "engine/ui/forward.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBUINotifyIconItemLoader;

// One icon of the strip. Kinds derive from it; the list owns the items it holds and calls `Destroy`
// exactly when it drops one.
class TMBUINotifyIconItemBase : public TMBSubscriber,
                                public std::enable_shared_from_this<TMBUINotifyIconItemBase> {
 public:
  static constexpr const char* NewRemovedKey = "NotificationNewRemoved";

  virtual ~TMBUINotifyIconItemBase() = default;

  int32_t SortKey = 0;
  // Two items with equal identifiers (both absent included) are the same icon.
  std::optional<std::string> Identifier;
  std::string TypeId;
  // Set by the item when it should leave the strip; the list removes it on its next sweep.
  bool DeleteMe = false;
  engine::ObjectRef<TMBUINotifyIconItemLoader> itemLoader;

  virtual void Destroy() {}
  // Remembers the row and makes its click this item's `OnButtonClick`.
  virtual void OnShow(TMBUINotifyIconItemLoader* row);
  virtual void OnHide();
  virtual void OnButtonClick() {}

 protected:
  // Whether the player has not yet seen this icon (its identifier is not among the seen marks).
  bool _isNew() const;
  void _deleteNew();
};

// One row of the strip: the icon button, its badge and the ring that pulses behind the badge.
class TMBUINotifyIconItemLoader : public engine::ComponentOf<TMBUINotifyIconItemLoader> {
 public:
  enum class QuestBadge : int32_t { None = 0, New = 1, Progress = 2, Complete = 3 };
  static constexpr const char* BadgeAtlas = "UI/Atlas/TMB_GlobalTop2";
  static constexpr float kIconSize = 128;

  // Run when the icon is pressed; set by the item shown in the row.
  std::function<void()> onClick;
  const void* onClickOwner = nullptr;
  engine::ObjectRef<engine::ui::Image> icon, badge, pulse;
  double effectEnd = 0, pulseStart = 0;  // unscaled seconds; an endless pulse ends at +infinity

  void Awake() override;
  void Update() override;

  engine::SceneObject* badgeObject() const;
  engine::ui::Button* Button() const { return button_.get(); }

  void ResetVisuals();
  // An atlas under "UI/Atlas/"; a region the atlas lacks leaves no picture, the button still pressable.
  void SetIcon(const std::string& atlasName, const std::string& region);
  void SetBadge(const std::string& region);
  void SetQuestBadge(QuestBadge state);
  // Seconds of pulsing; below 1 the pulse does not end by itself.
  void BadgeEffectOn(float seconds);
  void BadgeEffectOff();

  // What the row shows: the regions asked for ("" for none), and whether the pulse runs.
  const std::string& IconRegion() const { return iconRegion_; }
  const std::string& BadgeRegion() const { return badgeRegion_; }
  bool BadgeShown() const;
  bool Pulsing() const;

  static void SetSprite(engine::ui::Image* image, const std::string& atlasPath, const std::string& region);
  // One sprite per atlas and region for every row, made once (a region the atlas lacks is kept as none).
  static std::shared_ptr<engine::Sprite> GetSprite(const std::string& atlasPath, const std::string& region);
  static void ClearSpriteCache();

 private:
  void Build();
  double Now() const;
  engine::ObjectRef<engine::ui::Button> button_;
  std::string iconRegion_, badgeRegion_;
};

class TMBUINotifyIconsListLoader : public engine::ComponentOf<TMBUINotifyIconsListLoader> {
 public:
  using Item = std::shared_ptr<TMBUINotifyIconItemBase>;
  static constexpr float kRowPitch = 130, kViewportWidth = 600, kViewportHeight = 160;
  static constexpr int kSortingOrder = 11;
  // Where the strip's viewport lies in the anchor object's local units: its centre and size.
  static constexpr engine::Vector2 kViewportOffset{300, -80};

  // Whether a pig-cat window is among the open windows: the strip steps aside for it.
  static inline TMBSeam<bool()> pigCatWindowOpen{"TMBUINotifyIconsListLoader.pigCatWindowOpen", false};

  // The object template of one row; it carries a TMBUINotifyIconItemLoader.
  engine::ObjectRef<engine::SceneObject> rowTemplate;
  float updateInterval = 1;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void LateUpdate() override;

  const std::vector<Item>& Items() const { return items_; }
  // False when an item with the same identifier is there; the refused item is destroyed at once unless
  // it is that very item. Callers refresh afterwards.
  bool Add(Item item);
  bool Remove(const std::optional<std::string>& identifier);
  void RemoveAt(size_t index);
  int RemoveAllType(const std::string& typeId);
  bool ContainsType(const std::string& typeId) const;
  void Clear();
  void Refresh();
  // Scrolls the strip to the icon and gives its row; none (logged) for an identifier the strip lacks.
  engine::SceneObject* Locate(const std::string& identifier);
  // The row under a screen point, when the strip is shown and takes touches.
  bool TryGetPointerTarget(engine::Vector3 screen, engine::SceneObject** target);

  engine::ui::RectTransform* CanvasRect() const { return canvas_.get(); }
  engine::ui::ScrollRect* Scroll() const { return scroll_.get(); }
  TMBUINotifyIconItemLoader* RowOf(const TMBUINotifyIconItemBase* item) const;
  bool Shown() const;

 private:
  void Build();
  bool Free() const;
  std::vector<Item> items_;
  std::map<const TMBUINotifyIconItemBase*, engine::ObjectRef<TMBUINotifyIconItemLoader>> rows_;
  std::vector<engine::ObjectRef<TMBUINotifyIconItemLoader>> pool_;
  std::vector<engine::ui::RaycastResult> hits_;
  engine::ObjectRef<engine::ui::RectTransform> canvas_;
  engine::ObjectRef<engine::ui::ScrollRect> scroll_;
  engine::ObjectRef<engine::ui::GraphicRaycaster> raycaster_;
  double nextUpdate_ = 0;
  std::string logged_;
};

}  // namespace tmb
