/*
 * Runs a strip of notification icons in which items hold the content, rows draw it, and the list
 * pairs the two. Adding or removing an item changes the list's data at once, but a new item gets a
 * row, and the remaining rows close up, at the next Refresh. Refresh takes a row from the pool or
 * makes one, resets it, and hands it to the item through OnShow; removal runs OnHide and returns
 * the row to the pool. The list's Update retires items flagged with DeleteMe, while LateUpdate
 * decides each frame whether the canvas is visible and takes clicks. Rows animate their own badges
 * and share one sprite cache.
 */
#include "ui/hud/notify_icons.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/global_util.h"
#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "ui/hud/navigation.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb {

namespace {

using engine::SceneObject;
using engine::Vector2;
using engine::ui::RectTransform;

constexpr engine::Color kPressedTint{0.784f, 0.784f, 0.784f, 1};
// Zero alpha makes the image invisible without disabling it, so it can still receive presses.
constexpr engine::Color kNoPicture{1, 1, 1, 0};

}  // namespace

// ---- item ----

void TMBUINotifyIconItemBase::OnShow(TMBUINotifyIconItemLoader* row) {
  itemLoader = row;
  if (!row) return;
  // Records whose handler the row carries, so that OnHide can tell whether the row has since
  // passed to another item.
  row->onClickOwner = this;
  // The handler holds a weak pointer, so a row does not keep its item alive and a click after the
  // item is gone does nothing. The item must be owned by a shared_ptr, or the weak pointer is
  // empty from the start.
  row->onClick = [weak = weak_from_this()] {
    if (std::shared_ptr<TMBUINotifyIconItemBase> self = weak.lock()) self->OnButtonClick();
  };
}

void TMBUINotifyIconItemBase::OnHide() {
  // The handler is cleared only while this item still owns it; otherwise a late OnHide would wipe
  // the click of the row's next item.
  if (TMBUINotifyIconItemLoader* row = itemLoader.get(); row && row->onClickOwner == this) {
    row->onClick = nullptr;
    row->onClickOwner = nullptr;
  }
  itemLoader = nullptr;
}

// An item counts as new until its Identifier is in the shared string set under NewRemovedKey,
// which is where _deleteNew puts it.
bool TMBUINotifyIconItemBase::_isNew() const {
  return !TMBGlobalUtil::SharedStringSet::Contains(NewRemovedKey, Identifier.value_or(""));
}

void TMBUINotifyIconItemBase::_deleteNew() {
  if (_isNew()) TMBGlobalUtil::SharedStringSet::Add(NewRemovedKey, Identifier.value_or(""));
}

// ---- row ----

namespace {
// The map is created on first use and shared by all rows. Its shared pointers keep the sprites
// alive until ClearSpriteCache runs.
std::map<std::pair<std::string, std::string>, std::shared_ptr<engine::Sprite>>& NotifySprites() {
  static std::map<std::pair<std::string, std::string>, std::shared_ptr<engine::Sprite>> cache;
  return cache;
}
}  // namespace

std::shared_ptr<engine::Sprite> TMBUINotifyIconItemLoader::GetSprite(const std::string& atlasPath,
                                                                     const std::string& region) {
  auto& cache = NotifySprites();
  const auto key = std::make_pair(atlasPath, region);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::shared_ptr<engine::Sprite> made = TMBNativeAtlas::CreateSprite(atlasPath, region, false);
  // A null result is stored as well, so a region that could not be made is not tried again until
  // the cache is cleared.
  cache.emplace(key, made);
  return made;
}

void TMBUINotifyIconItemLoader::ClearSpriteCache() {
  NotifySprites().clear();
}

void TMBUINotifyIconItemLoader::SetSprite(engine::ui::Image* image, const std::string& atlasPath,
                                          const std::string& region) {
  if (!image) return;
  std::shared_ptr<engine::Sprite> sprite = GetSprite(atlasPath, region);
  // Taken before the move below, which leaves the local pointer empty.
  const bool found = sprite != nullptr;
  image->set_sprite(std::move(sprite));
  // Without a sprite the image is disabled, whereas SetIcon keeps its image enabled and merely
  // transparent.
  image->set_enabled(found);
  if (found) image->SetNativeSize();
}

double TMBUINotifyIconItemLoader::Now() const {
  // Unscaled time keeps the badge animation running when game time is slowed or paused.
  return runtime().time().unscaled_time_double();
}

void TMBUINotifyIconItemLoader::Awake() {
  // A row that already has its icon is left alone, so a late Awake cannot undo what an item has
  // set on it.
  if (!icon) ResetVisuals();
}

void TMBUINotifyIconItemLoader::Build() {
  SceneObject* row = object_ptr();
  RectTransform* iconRect = TMBKilnUI::Rect(row, "Icon", {0, 0}, {kIconSize, kIconSize});
  icon = TMBKilnUI::Image(iconRect, nullptr, engine::Color::white(), false);
  // The click handler goes through this reference instead of a raw this, so it finds null if the
  // row has been destroyed.
  engine::ObjectRef<TMBUINotifyIconItemLoader> self(this);
  button_ = TMBKilnUI::Button(
      icon.get(),
      [self] {
        // The sound plays before the handler is checked, so a press is heard even on a row with no
        // item attached.
        if (TMBControllerSound* sound = TMBControllerSound::instance())
          sound->Play(TMBControllerSound::ClipTypes::GlobalClick);
        TMBUINotifyIconItemLoader* r = self.get();
        if (!r || !r->onClick) return;
        // Copied: the item may leave the strip, and the row change hands, while it runs.
        auto click = r->onClick;
        click();
      },
      nullptr, nullptr);
  if (engine::ui::Button* b = button_.get()) {
    b->set_transition(engine::ui::Transition::kColorTint);
    engine::ui::ColorBlock colors = b->colors();
    colors.pressed_color = kPressedTint;
    // With no fade, the pressed tint appears and disappears at once.
    colors.fade_duration = 0;
    b->set_colors(colors);
  }
  RectTransform* badgeRect = TMBKilnUI::Rect(row, "Badge", {40, -46}, {48, 52});
  badge = TMBKilnUI::Image(badgeRect, nullptr, engine::Color::white(), false);
  // The pulse is a child of the badge, so it hides with the badge and its own scale is multiplied
  // by the badge's breathing scale.
  RectTransform* pulseRect = TMBKilnUI::Rect(&badgeRect->object(), "Pulse", {0, 0}, {60, 60});
  pulse = TMBKilnUI::Image(pulseRect, GetSprite(BadgeAtlas, "Quest_IconFx"), engine::Color::white(), false);
}

SceneObject* TMBUINotifyIconItemLoader::badgeObject() const {
  engine::ui::Image* b = badge.get();
  return b ? b->object_ptr() : nullptr;
}

bool TMBUINotifyIconItemLoader::BadgeShown() const {
  SceneObject* b = badgeObject();
  return b && b->active_self();
}

bool TMBUINotifyIconItemLoader::Pulsing() const {
  engine::ui::Image* p = pulse.get();
  return BadgeShown() && p && p->object().active_self();
}

// Brings a fresh or pooled row to a known state, building its parts on first use. Refresh calls it
// before OnShow, so whatever the item then sets replaces these defaults.
void TMBUINotifyIconItemLoader::ResetVisuals() {
  if (!icon) Build();
  if (SceneObject* b = badgeObject()) {
    b->SetActive(false);
    // Update stops scaling a hidden badge and leaves it at its last size, for example 1.07, so the
    // scale is put back here.
    b->transform().set_local_scale({1, 1, 1});
  }
  badgeRegion_.clear();
  BadgeEffectOff();
  SetIcon("TMB_GlobalTop2", "Quest_Btn05_normal");
}

void TMBUINotifyIconItemLoader::SetIcon(const std::string& atlasName, const std::string& region) {
  engine::ui::Image* image = icon.get();
  if (!image) return;
  const std::string path = "UI/Atlas/" + atlasName;
  // Recorded before the lookup, so the region name is kept even when no picture is found.
  iconRegion_ = region;
  std::shared_ptr<engine::Sprite> sprite = GetSprite(path, region);
  auto* rect = RectTransform::Of(image->object());
  if (!sprite) {
    // No picture, but the icon keeps its square and stays pressable: the row still leads where it says.
    image->set_sprite(nullptr);
    image->set_color(kNoPicture);
    rect->set_anchored_position({0, 0});
    rect->set_size_delta({kIconSize, kIconSize});
    image->set_raycast_padding({0, 0, 0, 0});
    return;
  }
  image->set_sprite(std::move(sprite));
  image->set_color(engine::Color::white());
  image->set_enabled(true);
  TMBNativeAtlas::ApplyOriginalSpriteSize(image, path, region, {0, 0}, true);
  // Whatever the art's size and offset, the pressable area is the square centred on the row.
  const Vector2 size = rect->size_delta();
  const Vector2 at = rect->anchored_position();
  const float half = kIconSize / 2;
  // Padding moves each edge inward, or outward when negative, in the order left, bottom, right,
  // top. Suppose kIconSize were 100 and the art 120 wide, shifted 10 to the right: it spans -50 to
  // 70, left padding is 60 - 50 - 10 = 0 and right padding is 60 - 50 + 10 = 20, which leaves -50
  // to 50. Art 80 wide with no shift gets -10 on both sides and grows to the same square.
  image->set_raycast_padding({size.x / 2 - half - at.x, size.y / 2 - half - at.y, size.x / 2 - half + at.x,
                              size.y / 2 - half + at.y});
}

// Chooses the picture only. Whether the badge counts as shown depends on its object being active,
// which SetQuestBadge or other callers control.
void TMBUINotifyIconItemLoader::SetBadge(const std::string& region) {
  badgeRegion_ = region;
  SetSprite(badge.get(), BadgeAtlas, region);
}

void TMBUINotifyIconItemLoader::SetQuestBadge(QuestBadge state) {
  // A state other than these three gives a null region, which hides the badge and clears its
  // recorded region.
  const char* region = state == QuestBadge::New        ? "Quest_New"
                       : state == QuestBadge::Progress ? "Quest_Progress"
                       : state == QuestBadge::Complete ? "Quest_Complete"
                                                       : nullptr;
  SceneObject* b = badgeObject();
  if (b) b->SetActive(region != nullptr);
  if (region) {
    SetBadge(region);
  } else {
    badgeRegion_.clear();
  }
}

void TMBUINotifyIconItemLoader::BadgeEffectOn(float seconds) {
  const double now = Now();
  // A duration under one second means no end: 0 pulses until BadgeEffectOff, while 5 stops five
  // seconds from now. The end time is on the same clock that Update reads.
  effectEnd = seconds < 1 ? std::numeric_limits<double>::infinity() : now + seconds;
  pulseStart = now;
  if (engine::ui::Image* p = pulse.get()) p->object().SetActive(true);
}

void TMBUINotifyIconItemLoader::BadgeEffectOff() {
  if (engine::ui::Image* p = pulse.get()) p->object().SetActive(false);
}

void TMBUINotifyIconItemLoader::Update() {
  SceneObject* b = badgeObject();
  // A hidden badge skips everything below, including the end check, so an effect that ran out
  // meanwhile is switched off on the first update after the badge returns.
  if (!b || !b->active_self()) return;
  const double t = Now();
  // The badge breathes from 1.0 to 1.1 and back every 0.8 seconds.
  const double d = std::clamp(t / 0.4 - 2 * std::floor(t / 0.8), 0.0, 2.0);
  const float e = static_cast<float>(1 + 0.1 * (1 - std::abs(d - 1)));
  b->transform().set_local_scale({e, e, e});
  engine::ui::Image* p = pulse.get();
  if (!p || !p->object().active_self()) return;
  if (t >= effectEnd) {
    BadgeEffectOff();
    return;
  }
  // One ring a second grows to double size while it fades out.
  const double since = t - pulseStart;
  // Keeps the fraction of the current second: 2.25 seconds after the start gives 0.25, so the ring
  // is drawn at scale 1.25 with alpha 0.75.
  const float f = static_cast<float>(std::clamp(since - std::floor(since), 0.0, 1.0));
  p->object().transform().set_local_scale({1 + f, 1 + f, 1});
  p->set_color({1, 1, 1, 1 - f});
}

// ---- list ----

void TMBUINotifyIconsListLoader::Start() {
  Refresh();
}

void TMBUINotifyIconsListLoader::OnEnable() {
  // Before the first Refresh there is no canvas, and Start does the building. Later enables
  // refresh to catch up on changes made while the list was disabled.
  if (canvas_) Refresh();
}

void TMBUINotifyIconsListLoader::OnDisable() {
  // LateUpdate does not run on a disabled component, so the canvas has to be hidden here.
  if (RectTransform* c = canvas_.get()) c->object().SetActive(false);
}

void TMBUINotifyIconsListLoader::OnDestroy() {
  // Items go first, so their OnHide still finds the rows before the canvas is destroyed.
  Clear();
  if (RectTransform* c = canvas_.get()) c->object().Destroy();
  canvas_ = nullptr;
}

// Gives null for an item that Refresh has not shown yet, as well as for one whose row object is
// gone.
TMBUINotifyIconItemLoader* TMBUINotifyIconsListLoader::RowOf(const TMBUINotifyIconItemBase* item) const {
  auto it = rows_.find(item);
  return it == rows_.end() ? nullptr : it->second.get();
}

bool TMBUINotifyIconsListLoader::Add(Item item) {
  if (!item) return false;
  for (const Item& held : items_) {
    // Identifiers are unique in the strip, and two items without one also count as equal. A
    // different object with a taken identifier is destroyed here, so the caller must not go on
    // using it; adding the same object twice just returns false.
    if (held->Identifier != item->Identifier) continue;
    if (held != item) item->Destroy();
    return false;
  }
  items_.push_back(std::move(item));
  // The stable sort keeps items with equal SortKey in the order they were added: a second item
  // with key 2 lands after the first.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const Item& a, const Item& b) { return a->SortKey < b->SortKey; });
  return true;
}

bool TMBUINotifyIconsListLoader::Remove(const std::optional<std::string>& identifier) {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->Identifier == identifier) {
      RemoveAt(i);
      return true;
    }
  return false;
}

void TMBUINotifyIconsListLoader::RemoveAt(size_t index) {
  if (index >= items_.size()) return;
  // This copy keeps the item alive after it leaves the list, so OnHide and Destroy can still be
  // called on it.
  Item item = items_[index];
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  if (auto it = rows_.find(item.get()); it != rows_.end()) {
    // The row is fetched before the map entry is erased, since the iterator is invalid afterwards.
    // It may be null if the row object was destroyed, in which case nothing goes to the pool.
    TMBUINotifyIconItemLoader* row = it->second.get();
    item->OnHide();
    rows_.erase(it);
    if (row) {
      row->object().SetActive(false);
      pool_.emplace_back(row);
    }
  }
  item->Destroy();
}

int TMBUINotifyIconsListLoader::RemoveAllType(const std::string& typeId) {
  int removed = 0;
  // Going backwards keeps the unvisited indexes valid as entries are erased. The bounds are
  // checked again because OnHide and Destroy run item code, which may itself shrink the list.
  for (size_t i = items_.size(); i-- > 0;)
    if (i < items_.size() && items_[i]->TypeId == typeId) {
      RemoveAt(i);
      ++removed;
    }
  return removed;
}

bool TMBUINotifyIconsListLoader::ContainsType(const std::string& typeId) const {
  return std::any_of(items_.begin(), items_.end(), [&](const Item& i) { return i->TypeId == typeId; });
}

void TMBUINotifyIconsListLoader::Clear() {
  for (size_t i = items_.size(); i-- > 0;)
    if (i < items_.size()) RemoveAt(i);
}

void TMBUINotifyIconsListLoader::Build() {
  // The strip has a canvas of its own, so hiding and destroying it are handled explicitly in
  // OnDisable, LateUpdate and OnDestroy.
  RectTransform* canvas = TMBKilnUI::CreateModal("NotificationIconsCanvas");
  if (auto* c = canvas->object().GetComponent<engine::ui::Canvas>()) c->set_sorting_order(kSortingOrder);
  raycaster_ = canvas->object().GetComponent<engine::ui::GraphicRaycaster>();
  TMBKilnUI::EnsureEventSystem();
  engine::ui::ScrollRect* scroll = TMBKilnUI::HorizontalList(canvas, kViewportWidth, kViewportHeight);
  if (RectTransform* viewport = scroll ? scroll->viewport() : nullptr)
    if (auto* mask = viewport->object().GetComponent<engine::ui::RectMask2D>()) mask->set_softness({18, 0});
  canvas_ = canvas;
  scroll_ = scroll;
}

void TMBUINotifyIconsListLoader::Refresh() {
  // A disabled list ignores the request; OnEnable refreshes once it is active again.
  if (!is_active_and_enabled()) return;
  if (!canvas_) Build();
  engine::ui::ScrollRect* scroll = scroll_.get();
  RectTransform* content = scroll ? scroll->content() : nullptr;
  if (!content) return;
  // The content is at least as wide as the viewport, so scrolling turns on only when the rows need
  // more room than that.
  const float width = std::max(static_cast<float>(items_.size()) * kRowPitch, kViewportWidth);
  content->set_size_delta({width, kViewportHeight});
  scroll->set_horizontal(width > kViewportWidth);
  // Returns a strip that no longer scrolls to its start, so a leftover offset cannot push the
  // icons out of view.
  if (!scroll->horizontal()) scroll->set_horizontal_normalized_position(0);
  for (size_t i = 0; i < items_.size(); ++i) {
    // Held by value because OnShow may remove the item from the list while it is still in use
    // here.
    const Item item = items_[i];
    TMBUINotifyIconItemLoader* row = RowOf(item.get());
    if (!row) {
      // A pooled reference may point to a row that has been destroyed, so null entries are dropped
      // until a live row turns up or the pool is empty.
      while (!row && !pool_.empty()) {
        row = pool_.back().get();
        pool_.pop_back();
      }
      if (!row) {
        // Without a template, or if instantiating it fails, a bare object is made. The row
        // component is added when missing, and ResetVisuals builds its parts.
        SceneObject* made = rowTemplate ? runtime().Instantiate(*rowTemplate, &content->object()) : nullptr;
        if (!made) made = SceneObject::Create("NotifyIcon");
        made->transform().SetParent(&content->transform(), false);
        row = made->GetComponent<TMBUINotifyIconItemLoader>();
        if (!row) row = made->AddComponent<TMBUINotifyIconItemLoader>();
      }
      row->object().SetActive(true);
      row->ResetVisuals();
      // Registered before OnShow, so that if the item removes itself during that call, RemoveAt
      // finds the row and returns it to the pool.
      rows_[item.get()] = row;
      item->OnShow(row);
      // Showing may refresh the strip again (an item that leaves at once); stop on what it left.
      if (i >= items_.size() || items_[i] != item) return;
    }
    // Rows that were already shown are placed again too, which closes gaps and makes room after
    // items come, go or sort differently.
    RectTransform* rect = RectTransform::Of(row->object());
    rect->set_anchors({0, 1}, {0, 1});
    rect->set_anchored_position({static_cast<float>(i) * kRowPitch + 60, -70});
  }
  // What the strip shows, in the debug log whenever it changes.
  std::string shown;
  for (const Item& item : items_) {
    shown += shown.empty() ? "" : ", ";
    shown += item->Identifier.value_or("-");
    if (TMBUINotifyIconItemLoader* row = RowOf(item.get()); row && row->BadgeShown())
      shown += " [" + row->BadgeRegion() + "]";
  }
  if (shown != logged_) {
    logged_ = shown;
    engine::Log::Debug("The notification strip shows: " + (shown.empty() ? std::string("nothing") : shown));
  }
}

void TMBUINotifyIconsListLoader::Update() {
  const double now = runtime().time().time_double();
  if (now < nextUpdate_) return;
  nextUpdate_ = now + updateInterval;
  for (const Item& item : items_)
    if (item->DeleteMe) {
      // Copied because item refers to a list slot that Remove erases. That is also why the loop
      // returns at once: one flagged item leaves per pass, and three need three passes,
      // updateInterval apart.
      const std::optional<std::string> id = item->Identifier;
      Remove(id);
      Refresh();
      return;
    }
}

bool TMBUINotifyIconsListLoader::Free() const {
  return !TMBKilnUINavigation::isShowingSceneTransition() && !TMBKilnUINavigation::isStillCutShowing() &&
         !pigCatWindowOpen();
}

void TMBUINotifyIconsListLoader::LateUpdate() {
  RectTransform* canvas = canvas_.get();
  if (!canvas) return;
  TMBUIBinder* binder = TMBUIBinder::Existing();
  engine::Camera* camera = binder ? binder->camera() : nullptr;
  // The strip shows only while the binder's camera is active and draws the layer this object is
  // on.
  const bool seen = camera && camera->enabled() && camera->object().active_in_hierarchy() &&
                    engine::LayerMask::Contains(camera->culling_mask(), object().layer());
  const bool fullScreen = TMBKilnUINavigation::activeFullScreenWindow();
  const bool modal = TMBKilnUINavigation::activeModalWindow();
  const bool blocked = TMBKilnUI::BlocksZuroveInput();
  // A full-screen window hides the strip in any case. A modal window hides it unless input is
  // blocked; then the strip stays visible, but its raycaster is switched off below so it takes no
  // clicks.
  const bool visible = seen && Free() && !items_.empty() && !fullScreen && (!modal || blocked);
  if (canvas->object().active_self() != visible) canvas->object().SetActive(visible);
  if (!visible) return;
  if (engine::ui::GraphicRaycaster* ray = raycaster_.get()) ray->set_enabled(!blocked);
  engine::ui::ScrollRect* scroll = scroll_.get();
  RectTransform* viewport = scroll ? scroll->viewport() : nullptr;
  if (!viewport) return;
  if (auto* drawn = canvas->object().GetComponent<engine::ui::Canvas>()) drawn->UpdateCanvas();
  TMBKilnUINavigation::Place(canvas, viewport, transform(), kViewportOffset,
                             {kViewportWidth, kViewportHeight}, camera);
  // Refresh lays rows out in units of kViewportWidth. If the placed viewport is 1.5 times that
  // wide, the content is scaled by 1.5 to match.
  const float s = viewport->size_delta().x / kViewportWidth;
  if (RectTransform* content = scroll->content()) content->transform().set_local_scale({s, s, 1});
}

bool TMBUINotifyIconsListLoader::Shown() const {
  RectTransform* canvas = canvas_.get();
  return canvas && canvas->object().active_in_hierarchy();
}

SceneObject* TMBUINotifyIconsListLoader::Locate(const std::string& identifier) {
  // The list size stands for not found. The lookup also fails for an item that is listed but has
  // no row yet, so Refresh must come before Locate.
  size_t index = items_.size();
  for (size_t i = 0; i < items_.size() && index == items_.size(); ++i)
    if (items_[i]->Identifier == identifier) index = i;
  TMBUINotifyIconItemLoader* row = index < items_.size() ? RowOf(items_[index].get()) : nullptr;
  if (!row) {
    engine::Log::Warning("The notification strip has no icon \"" + identifier + "\" to locate");
    return nullptr;
  }
  engine::ui::ScrollRect* scroll = scroll_.get();
  RectTransform* content = scroll ? scroll->content() : nullptr;
  if (scroll && content && scroll->horizontal()) {
    engine::ui::Canvas::ForceUpdateCanvases(runtime());
    // This is above zero because Refresh enables horizontal scrolling only when the content is
    // wider than the viewport. With a pitch of 100 and room of 300, index 2 scrolls to 0.67, and
    // index 5 is clamped to 1.
    const float room = content->size_delta().x - kViewportWidth;
    scroll->set_horizontal_normalized_position(
        std::clamp(static_cast<float>(index) * kRowPitch / room, 0.0f, 1.0f));
  }
  return row->object_ptr();
}

bool TMBUINotifyIconsListLoader::TryGetPointerTarget(engine::Vector3 screen, SceneObject** target) {
  *target = nullptr;
  engine::ui::GraphicRaycaster* ray = raycaster_.get();
  engine::ui::EventSystem* es = engine::ui::EventSystem::Current(runtime());
  // LateUpdate disables the raycaster while input is blocked, so no target is reported then
  // either.
  if (!ray || !ray->is_active_and_enabled() || !es) return false;
  engine::ui::PointerEventData data(es);
  data.position = {screen.x, screen.y};
  // The hit list is a reused member, so results of the previous call must be dropped first.
  hits_.clear();
  ray->Raycast(data, hits_);
  if (hits_.empty() || !hits_.front().object) return false;
  // The ray hits a graphic such as the icon, which is a child of the row, so the row is looked up
  // through the parents. Only the front hit is considered.
  auto* row = hits_.front().object->GetComponentInParent<TMBUINotifyIconItemLoader>();
  if (!row) return false;
  *target = row->object_ptr();
  return true;
}

}  // namespace tmb
