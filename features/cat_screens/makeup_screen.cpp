/*
 * Lets the player try decorations on a preview cat and sends the result as one request. Open picks
 * a cat, and ChangeCat loads its record into the shared preview and calls Refresh, which works out
 * what that cat may wear and hands the entries to four lists, one per body part. A pressed row
 * changes nothing itself: it fires an event through the router, the screen changes the preview,
 * and the lists then move their marks. The stored record stays the reference throughout, so the
 * apply and reset buttons are live just while the preview differs from it. OnClose destroys the
 * screen, so the next Create builds a new one.
 */
#include "features/cat_screens/makeup_screen.h"

#include <algorithm>
#include <cmath>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/media/animation.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_rotators.h"
#include "features/cat_screens/cat_screens_support.h"
#include "features/cats/cat_keeping.h"
#include "ui/windows/framework/icon_road.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/message_window.h"
#include "world/base/cat_makeup_handler.h"
#include "world/base/cat_view.h"
#include "world/base/render_texture_cat.h"
#include "world/house/cats.h"

namespace tmb {

namespace ui = engine::ui;
namespace cs = cat_screens;

namespace {

const engine::Color kMakeupInk{0.306f, 0.047f, 0.047f, 1};

ui::Text* MakeupLabel(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                      engine::Vector2 size, int fontSize,
                      ui::TextAnchor anchor = ui::TextAnchor::kMiddleCenter) {
  ui::RectTransform* r = TMBKilnUI::Rect(parent, name, at, size);
  return TMBKilnUI::Text(r, nullptr, "", fontSize, kMakeupInk, anchor);
}

// An empty caption makes a button without a label. The label takes no raycasts, so a press on the
// text still reaches the face below it.
ui::Button* MakeupButton(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                         engine::Vector2 size, const std::string& caption, std::function<void()> onClick) {
  ui::RectTransform* r = TMBKilnUI::Rect(parent, name, at, size);
  ui::Image* face = TMBKilnUI::Image(r, nullptr, engine::Color{1, 0.93f, 0.8f, 1}, false);
  ui::Button* b = TMBKilnUI::Button(face, std::move(onClick), nullptr, nullptr);
  if (!caption.empty())
    if (ui::Text* t = MakeupLabel(&r->object(), "Label", {0, 0}, size, 22)) {
      t->set_text(caption);
      t->set_raycast_target(false);
    }
  return b;
}

// Unlike GetCatDecoData, this goes by the item's type alone and doesn't say which part of the body
// the item is for.
bool IsMakeupDeco(int32_t itemId) {
  return TMBGlobalItemMetaData::GetItemType(itemId) == ITEM_TYPE_CAT_DECO;
}

// No cat container and a container without cats both come back as an empty list, so callers need a
// single check.
std::vector<TMBCatAI*> MakeupCats() {
  TMBGlobalCatContainer* cats = cs::Cats();
  return cats ? cats->Cats() : std::vector<TMBCatAI*>{};
}

}  // namespace

// ---- row ----

void TMBUIMakeupItem::Build(float height) {
  // The 8 units taken off the height are the gap between rows: at a spacing of 120 a row is 112
  // high.
  auto* rect = ui::RectTransform::Of(object());
  rect->set_size_delta({110, height - 8});
  ui::Image* face = object().GetComponent<ui::Image>();
  if (!face) face = TMBKilnUI::Image(rect, nullptr, engine::Color{1, 1, 1, 1}, false);
  engine::ObjectRef<TMBUIMakeupItem> self(this);
  // The press works as a toggle, and the mark decides its direction: a marked row asks to be taken
  // off, an unmarked one to be put on. The mark itself changes later, when the screen has handled
  // the event and calls Select on the lists.
  button = TMBKilnUI::Button(
      face,
      [self] {
        TMBUIMakeupItem* row = self.get();
        if (!row || !row->hasData) return;
        if (TMBGlobalEventRouter* r = cs::Router()) {
          if (row->Marked())
            r->evt_UIMakeupUnequipPreviewItem.Fire(row->data.itemId);
          else
            r->evt_UIMakeupEquipPreviewItem.Fire(row->data.itemId);
        }
      },
      nullptr, nullptr);
  ui::RectTransform* iconRect = TMBKilnUI::Rect(&object(), "Icon", {0, 4}, {80, 80});
  icon = TMBKilnUI::Image(iconRect, nullptr, engine::Color::white(), false);
  icon->set_raycast_target(false);
  ui::RectTransform* mark = TMBKilnUI::Rect(&object(), "Selection", {0, 0}, {110, height - 8});
  ui::Image* ring = TMBKilnUI::Image(mark, nullptr, engine::Color{1, 0.5f, 0, 0.4f}, false);
  // The ring covers the whole row, so it has to let presses through to the button's face.
  ring->set_raycast_target(false);
  selection = &mark->object();
  ui::RectTransform* group = TMBKilnUI::Rect(&object(), "Count", {30, -36}, {50, 26});
  countDigits = TMBKilnUI::Text(group, nullptr, "", 20, kMakeupInk, ui::TextAnchor::kMiddleRight);
  countDigits->set_raycast_target(false);
  count = &group->object();
  selection->SetActive(false);
  count->SetActive(false);
}

// Rows are pooled, so this may replace another item's data. The old sprite is let go before the
// new icon is asked for, and the new one is held in itemSprite once it arrives, which may be after
// this method has returned.
void TMBUIMakeupItem::Set(const TMBInventoryViewData& entry, bool marked) {
  data = entry;
  hasData = true;
  ++binding;
  itemSprite.reset();
  const TMBItemMetaDataBase* row = TMBMetaDataBinder::instance().itemMetaData().GetData(entry.itemId);
  // The icon at its native size, from the resources or, on the bundle road, the atlas's bundle; a row
  // rebound meanwhile asks again, and the late icon of its older item is dropped.
  engine::ObjectRef<TMBUIMakeupItem> self(this);
  // An item without a table row is asked for with empty atlas and icon names.
  TMBIconRoad::Show(
      icon.get(), row ? TMBGlobalAtlasContainer::GetItemAtlasName(entry.itemId) : std::string(),
      row ? row->icon : std::string(),
      TMBIconRoad::Shown{true, std::nullopt, [self](ui::Image*, const TMBIconRoad::SpritePtr& s) {
                           if (TMBUIMakeupItem* item = self.get()) item->itemSprite = s;
                         }});
  ShowCount(entry.cnt);
  SetMarked(marked);
  object().SetActive(true);
}

// Leaves the row hidden and ready for another Set. ItemId returns 0 from here on, which is how
// Select knows to pass over it.
void TMBUIMakeupItem::Clear() {
  if (!hasData) return;
  hasData = false;
  data = TMBInventoryViewData();
  ++binding;
  itemSprite.reset();
  if (ui::Image* i = icon.get()) {
    TMBIconRoad::Drop(i);
    i->set_sprite(nullptr);
  }
  object().SetActive(false);
}

void TMBUIMakeupItem::SetMarked(bool marked) {
  if (engine::SceneObject* s = selection.get()) s->SetActive(marked);
}

// The ring's active state is the one record of the mark, so what the player sees and what the next
// press does can't drift apart.
bool TMBUIMakeupItem::Marked() const {
  engine::SceneObject* s = selection.get();
  return s && s->active_self();
}

// A single copy shows no number. The text isn't wiped when the group is hidden, which is why
// CountShown looks at the group before it reads the digits.
void TMBUIMakeupItem::ShowCount(int32_t n) {
  engine::SceneObject* group = count.get();
  if (!group) return;
  group->SetActive(n > 1);
  if (n <= 1) return;
  // As many digits as the row has room for: a larger pile shows the largest number that fits.
  int32_t most = 1;
  // With DigitCount at 2 this gives 100, so a pile of 57 shows 57 and a pile of 250 shows 99.
  for (int i = 0; i < DigitCount; ++i) most *= 10;
  if (ui::Text* t = countDigits.get()) t->set_text(std::to_string(std::min(n, most - 1)));
}

std::string TMBUIMakeupItem::CountShown() const {
  engine::SceneObject* group = count.get();
  ui::Text* t = countDigits.get();
  return group && group->active_self() && t ? t->text() : std::string();
}

// ---- list ----

void TMBUIMakeupItemList::Build(ui::ScrollRect* s) {
  scroll = s;
  if (!s) return;
  engine::ObjectRef<TMBUIMakeupItemList> self(this);
  // Scrolling calls this for every small movement; BindVisibleRows returns early until a different
  // row comes first.
  s->on_value_changed().AddListener([self](engine::Vector2) {
    if (TMBUIMakeupItemList* l = self.get()) l->BindVisibleRows();
  });
}

// Keeps the entries of this list's own part, so the screen can pass the same full set to all four
// lists. The order of the entries is kept, and the list goes back to its top.
void TMBUIMakeupItemList::UpdateList(const std::vector<TMBInventoryViewData>& entries, int32_t wornItem) {
  data.clear();
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  for (const TMBInventoryViewData& e : entries)
    if (const TMBCatDecoMetaData* deco = items.GetCatDecoData(e.itemId);
        deco && static_cast<int32_t>(deco->decoPart) == decoPartType)
      data.push_back(e);
  equippedItem = wornItem;
  ui::ScrollRect* s = scroll.get();
  ui::RectTransform* content = s ? s->content() : nullptr;
  ui::RectTransform* viewport = s ? s->viewport() : nullptr;
  if (!content || !viewport) return;
  // The content is at least as tall as the viewport. In a viewport 400 high, three items need 360
  // and get 400, while ten items get 1200 and can be scrolled.
  const float height = std::max(viewport->rect().height, itemSpacing * static_cast<float>(data.size()));
  content->set_size_delta({content->size_delta().x, height});
  s->StopMovement();
  content->set_anchored_position({0, 0});
  // No computed first row is ever -1, so the call below binds the new data even when the list
  // already stood at its top.
  firstVisible = -1;
  BindVisibleRows();
}

// Shows a long list with a few row objects by moving them to the entries near the viewport and
// filling them again. It depends on data and equippedItem being up to date, since each bound row
// takes its mark from them.
void TMBUIMakeupItemList::BindVisibleRows() {
  ui::ScrollRect* s = scroll.get();
  ui::RectTransform* content = s ? s->content() : nullptr;
  ui::RectTransform* viewport = s ? s->viewport() : nullptr;
  if (!content || !viewport) return;
  const float y = content->anchored_position().y;
  // Binding begins one row above the first visible one: at y = 250 the division gives 2, so first
  // is 1. A list pulled past its top has a negative y, which counts as 0.
  const int32_t first = std::max(0, static_cast<int32_t>(std::floor(std::max(y, 0.0f) / itemSpacing)) - 1);
  if (first == firstVisible) return;
  firstVisible = first;
  // A viewport of 400 at a spacing of 120 shows up to 4 whole rows' worth; two more cover the row
  // above and the one cut off below, so 6. The count then stays within the number of entries.
  const int32_t fit = static_cast<int32_t>(std::ceil(viewport->rect().height / itemSpacing)) + 2;
  const int32_t count = std::min(std::max(fit, visiblePoolSize), static_cast<int32_t>(data.size()));
  // The pool grows when needed and doesn't shrink; spare rows are cleared further down and wait
  // for a longer list.
  while (static_cast<int32_t>(rows.size()) < count) {
    ui::RectTransform* r =
        TMBKilnUI::Rect(&content->object(), "Item" + std::to_string(rows.size()), {0, 0}, {110, 110});
    r->set_anchors({0.5f, 1}, {0.5f, 1});
    auto* row = r->object().AddComponent<TMBUIMakeupItem>();
    row->Build(itemSpacing);
    rows.emplace_back(row);
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    TMBUIMakeupItem* row = rows[i].get();
    if (!row) continue;
    const size_t at = static_cast<size_t>(first) + i;
    if (static_cast<int32_t>(i) < count && at < data.size()) {
      // Rows hang from the content's top edge, so positions run downwards as negative numbers.
      // Entry 2 sits at -300, the middle of its slot from 240 to 360.
      ui::RectTransform::Of(row->object())
          ->set_anchored_position({0, -itemSpacing * (static_cast<float>(at) + 0.5f)});
      row->Set(data[at], data[at].itemId == equippedItem);
    } else {
      row->Clear();
    }
  }
}

// The screen offers each item to all four lists, and a list ignores one that belongs to another
// part. As a list holds one equippedItem, putting on a second item also takes the mark off the
// first.
void TMBUIMakeupItemList::Select(int32_t itemId, bool equip) {
  const TMBCatDecoMetaData* deco = TMBMetaDataBinder::instance().itemMetaData().GetCatDecoData(itemId);
  if (!deco || static_cast<int32_t>(deco->decoPart) != decoPartType) return;
  if (equip)
    equippedItem = itemId;
  else if (equippedItem == itemId)
    equippedItem = 0;
  else
    return;
  // Just the bound rows are repainted. An entry outside the pool gets its mark when it is scrolled
  // in, as binding compares it with equippedItem.
  for (const auto& ref : rows)
    if (TMBUIMakeupItem* row = ref.get(); row && row->ItemId() != 0)
      row->SetMarked(row->ItemId() == equippedItem);
}

// An entry of the list that is scrolled out of the pool has no row, so null doesn't mean that the
// item is missing from Entries.
TMBUIMakeupItem* TMBUIMakeupItemList::RowOf(int32_t itemId) const {
  for (const auto& ref : rows)
    if (TMBUIMakeupItem* row = ref.get(); row && row->ItemId() == itemId && row->object().active_self())
      return row;
  return nullptr;
}

// ---- screen ----

TMBUIMakeup* TMBUIMakeup::Create() {
  // There is one screen at a time: a second call returns the existing one, whether or not it has
  // been opened.
  if (TMBUIMakeup* open = current_.get()) return open;
  ui::RectTransform* surface = TMBKilnUI::CreateModal("TMBUIMakeup");
  // Switched off before the component is added, so that Awake and OnEnable wait for Open.
  // Otherwise the idle motion would start on a screen with no cat chosen.
  surface->object().SetActive(false);
  auto* screen = surface->object().AddComponent<TMBUIMakeup>();
  current_ = screen;
  return screen;
}

void TMBUIMakeup::Awake() {
  auto* surface = ui::RectTransform::Of(object());
  engine::SceneObject* root = &object();
  ui::RectTransform* back = TMBKilnUI::Rect(root, "Background", {0, 0}, {0, 0});
  TMBKilnUI::Stretch(back);
  TMBKilnUI::Image(back, nullptr, engine::Color{0.98f, 0.94f, 0.86f, 1}, false);
  ui::RectTransform* shot = TMBKilnUI::Rect(root, "CatTexture", {-120, 220}, {360, 400});
  catTexture = shot->object().AddComponent<ui::RawImage>();
  rotator = shot->object().AddComponent<TMBUICatDragRotator>();
  nameLabel = MakeupLabel(root, "CatName", {-120, 450}, {360, 44}, 28);
  ui::RectTransform* bubble = TMBKilnUI::Rect(root, "DialogBalloon", {150, 380}, {260, 90});
  TMBKilnUI::Image(bubble, nullptr, engine::Color::white(), false)->set_raycast_target(false);
  balloonText = MakeupLabel(&bubble->object(), "Text", {0, 0}, {240, 80}, 20);
  auto* entrance = bubble->object().AddComponent<engine::Animation>();
  // The entrance is started by ShowLine, each time a line appears.
  entrance->set_play_automatically(false);
  entrance->AddClip(BalloonClipPath, BalloonClip);
  balloon = &bubble->object();
  static const std::array<const char*, 4> names{"HeadList", "FaceList", "FrontList", "BackList"};
  for (int part = 0; part < 4; ++part) {
    // The lists stand side by side at x = -225, -75, 75 and 225. The index is used as the part
    // number everywhere: in decoPartType, in List and in GetDecoItemId, so the order of the names
    // must follow the parts.
    ui::RectTransform* viewport =
        TMBKilnUI::Rect(root, names[static_cast<size_t>(part)], {-225.0f + 150.0f * part, -200}, {130, 400});
    TMBKilnUI::Image(viewport, nullptr, engine::Color{1, 1, 1, 0.6f}, false);
    auto* list = viewport->object().AddComponent<TMBUIMakeupItemList>();
    list->decoPartType = part;
    list->Build(TMBKilnUI::VerticalList(viewport));
    lists[static_cast<size_t>(part)] = list;
  }
  engine::ObjectRef<TMBUIMakeup> self(this);
  // Turns a method into a button callback that looks the screen up at the time of the press and
  // does nothing once it is gone.
  auto call = [self](void (TMBUIMakeup::*f)()) {
    return [self, f] {
      if (TMBUIMakeup* s = self.get()) (s->*f)();
    };
  };
  leftBtn = MakeupButton(root, "Left", {-280, 220}, {60, 80}, "<", call(&TMBUIMakeup::SelectLeftCat));
  rightBtn = MakeupButton(root, "Right", {40, 220}, {60, 80}, ">", call(&TMBUIMakeup::SelectRightCat));
  // Held down, these turn the preview; the drag across it does the same by hand.
  for (UICatRotateType turn : {UICatRotateType::Left, UICatRotateType::Right}) {
    const bool left = turn == UICatRotateType::Left;
    // No click action is given, because TMBUICatRotator, added below, does the turning.
    ui::Button* b = MakeupButton(root, left ? "RotateLeft" : "RotateRight", {left ? -280.0f : 40.0f, 90},
                                 {60, 50}, left ? "<<" : ">>", nullptr);
    auto* turner = b->object().AddComponent<TMBUICatRotator>();
    turner->rotateType = turn;
    rotateButtons[left ? 0 : 1] = turner;
  }
  applyBtn = MakeupButton(root, "Apply", {120, -440}, {160, 64}, TMBLocalization::Get("@BtnText_OK"),
                          call(&TMBUIMakeup::OnApply));
  rollbackBtn = MakeupButton(root, "Reset", {-120, -440}, {160, 64}, TMBLocalization::Get("@BtnText_Cancel"),
                             call(&TMBUIMakeup::OnReset));
  closeBtn = TMBKilnUI::CreateHeaderClose(root, {280, 440}, TMBKilnUI::HeaderCloseSize,
                                          call(&TMBUIMakeup::OnClickClose), false);
  (void)surface;
  router = cs::Router();
  // The handlers are bound to this object and are removed in OnDestroy. evt_AllWindowsClose goes
  // straight to OnClose, so that road doesn't fire evt_GlobalDialogDeactivated as the close button
  // does.
  if (router)
    subscriptions_.On(router->evt_InventoryUpdated, this, &TMBUIMakeup::Evt_InventoryUpdated)
        .On(router->evt_UIMakeupEquipPreviewItem, this, &TMBUIMakeup::Evt_EquipPreviewItem)
        .On(router->evt_UIMakeupUnequipPreviewItem, this, &TMBUIMakeup::Evt_UnequipPreviewItem)
        .On(router->evt_CatDecoChanged, this, &TMBUIMakeup::Evt_CatDecoChanged)
        .On(router->evt_AllWindowsClose, this, &TMBUIMakeup::OnClose);
}

void TMBUIMakeup::OnDestroy() {
  subscriptions_.Clear();
  // Cleared only while it still names this screen, so the end of an old screen can't make Create
  // forget a newer one.
  if (current_.get() == this) current_ = nullptr;
}

void TMBUIMakeup::OnEnable() {
  // idleDelay starts at 0, so the first motion plays at once. If the screen is switched off and on
  // again, the wait last drawn is used.
  StartRoutine(kIdleRoutine, IdleMotion(idleDelay));
}

void TMBUIMakeup::OnDisable() {
  StopRoutine(kIdleRoutine);
  TMBKilnUI::EndModal(&object());
}

// The routine starts its next run and returns; clang takes the coroutine's call to itself for endless
// recursion.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winfinite-recursion"
#endif
// Each run plays one motion, draws the next wait and starts its successor under the same name, so
// a single StopRoutine ends the chain. A missing preview skips the motion but keeps the chain
// going.
engine::Routine TMBUIMakeup::IdleMotion(float wait) {
  co_await engine::WaitSeconds{wait};
  if (TMBCatMakeupHandler* makeup = Makeup()) makeup->PlayWearMotion();
  idleDelay = engine::Random::Range(TMBCatMakeupHandler::kMinIdleWait, TMBCatMakeupHandler::kMaxIdleWait);
  StartRoutine(kIdleRoutine, IdleMotion(idleDelay));
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The animation root is preferred and the preview's own object stands in when there is none. Open,
// the rotators and OnClose all go through here, so they turn and straighten the same object.
engine::SceneObject* TMBUIMakeup::PreviewObject() const {
  TMBUIRenderTextureCat* cat = TMBUIRenderTextureCat::Instance();
  if (!cat) return nullptr;
  if (engine::SceneObject* root = cat->catAnimationRoot.get()) return root;
  return &cat->object();
}

// The record belongs to the preview's view and may be replaced when another cat is set, so callers
// should use it at once and not keep it.
const TMBCatProperty* TMBUIMakeup::PreviewRecord() const {
  TMBUIRenderTextureCat* cat = TMBUIRenderTextureCat::Instance();
  TMBCatView* view = cat ? cat->catView.get() : nullptr;
  return view ? view->property.get() : nullptr;
}

TMBCatMakeupHandler* TMBUIMakeup::Makeup() const {
  TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance();
  return preview ? preview->Makeup() : nullptr;
}

// Without a chosen cat or a preview the answer is false, which leaves both buttons off and makes
// OnApply and OnReset do nothing.
bool TMBUIMakeup::PreviewDiffers() const {
  TMBCatMakeupHandler* makeup = Makeup();
  return selectedCatProperty && makeup && makeup->IsChanged(*selectedCatProperty);
}

TMBUIMakeupItemList* TMBUIMakeup::List(int32_t part) const {
  return part >= 0 && part < 4 ? lists[static_cast<size_t>(part)].get() : nullptr;
}

void TMBUIMakeup::Open() {
  const std::vector<TMBCatAI*> cats = MakeupCats();
  // With no cats the screen isn't shown, and it stays inactive for a later Open.
  if (cats.empty()) return;
  // Its parts are made when it first wakes.
  object().SetActive(true);
  TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance();
  if (engine::SceneObject* p = PreviewObject()) p->transform().set_local_euler_angles({0, 0, 0});
  if (preview) {
    preview->Assign(catTexture.get());
    preview->Enable(true);
  }
  if (TMBUICatDragRotator* r = rotator.get()) {
    r->targetObj = PreviewObject();
    r->ResetPosition();
  }
  for (const auto& turner : rotateButtons)
    if (TMBUICatRotator* t = turner.get()) {
      t->RotateStop();
      t->targetObj = PreviewObject();
    }
  HideBalloons();
  // One past the end is the value for no selected cat: ChangeCat turns it into 0 and starts with
  // the first.
  selectedCatIndex = static_cast<int32_t>(cats.size());
  for (size_t i = 0; i < cats.size(); ++i)
    if (cats[i] && cats[i]->isSelected) {
      selectedCatIndex = static_cast<int32_t>(i);
      break;
    }
  // Must be set before ChangeCat, because Refresh returns at once on a screen that isn't opened.
  opened = true;
  ChangeCat();
  TMBKilnUI::BeginModal(&object(), object().GetComponent<ui::Canvas>());
  if (router) router->evt_GlobalDialogActivated.Fire(&object());
}

// Loads the cat at selectedCatIndex, and with it drops whatever was being tried on the previous
// one. The cats are read afresh on each call, so an index left too high by a shorter list goes
// back to 0.
void TMBUIMakeup::ChangeCat() {
  const std::vector<TMBCatAI*> cats = MakeupCats();
  if (cats.empty()) return;
  const int32_t n = static_cast<int32_t>(cats.size());
  // The choice goes round in a circle. With three cats, left from 0 gives -1 and lands on 2, and
  // right from 2 gives 3 and lands on 0.
  if (selectedCatIndex < 0) selectedCatIndex = n - 1;
  if (selectedCatIndex >= n) selectedCatIndex = 0;
  TMBCatAI* cat = cats[static_cast<size_t>(selectedCatIndex)];
  selectedCatProperty = cat ? cat->property : nullptr;
  if (TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance())
    preview->Set(selectedCatProperty.get());
  Refresh();
  ShowLine();
}

void TMBUIMakeup::SelectLeftCat() {
  if (MakeupCats().empty()) return;
  --selectedCatIndex;
  ChangeCat();
}

void TMBUIMakeup::SelectRightCat() {
  if (MakeupCats().empty()) return;
  ++selectedCatIndex;
  ChangeCat();
}

// Rebuilds the offer from the inventory and the other cats' records, then fills the lists. The
// marks come from the stored record, not from the preview.
void TMBUIMakeup::Refresh() {
  if (!opened || !object().active_self() || !selectedCatProperty) return;
  // The name is the player's, shown as written.
  if (ui::Text* t = nameLabel.get()) t->set_text(TMBGlobalUtil::EscapeMarkup(selectedCatProperty->Name()));
  inventoryViewDatas.clear();
  // Finds the entry of an item or adds one, so several piles of one decoration become a single
  // row. The reference holds until the next entry is added, since growing the vector may move its
  // elements.
  auto entryOf = [this](int32_t itemId) -> TMBInventoryViewData& {
    for (TMBInventoryViewData& e : inventoryViewDatas)
      if (e.itemId == itemId) return e;
    inventoryViewDatas.emplace_back(itemId);
    return inventoryViewDatas.back();
  };
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  if (TMBGlobalInventory* inventory = ctx ? ctx->inventory() : nullptr)
    for (const auto& item : inventory->Items())
      if (item && IsMakeupDeco(item->id) && item->cnt > 0) {
        TMBInventoryViewData& e = entryOf(item->id);
        e.guids.push_back(item->guid);
        // Piles of one decoration may together pass what 32 bits hold: the sum is held at the top.
        e.cnt = TMBBalanceSum(e.cnt, item->cnt);
      }
  // What the player's other cats wear, stored ones too, is not here to wear (the server counts them
  // all); what the chosen cat wears stays offered.
  if (TMBGlobalCatContainer* container = cs::Cats())
    for (const TMBCatPropertyPtr& other : container->CatProperties()) {
      // The same cat may be present as a second record object, so the cuid is compared as well as
      // the pointer. Otherwise the chosen cat's own items would be taken off its offer.
      if (!other || other == selectedCatProperty || other->cuid == selectedCatProperty->cuid) continue;
      for (int32_t part = 0; part < TMBCatProperty::DECO_PART_COUNT; ++part)
        if (const int32_t worn = other->GetDecoItemId(part); worn != 0)
          for (TMBInventoryViewData& e : inventoryViewDatas)
            if (e.itemId == worn) --e.cnt;
    }
  // Other cats may wear more copies than the piles hold: such rows are not offered either.
  std::erase_if(inventoryViewDatas, [](const TMBInventoryViewData& e) { return e.cnt <= 0; });
  for (int32_t part = 0; part < 4; ++part)
    if (TMBUIMakeupItemList* list = List(part))
      list->UpdateList(inventoryViewDatas, selectedCatProperty->GetDecoItemId(part));
  UpdateButtons();
}

void TMBUIMakeup::UpdateButtons() {
  const bool differs = PreviewDiffers();
  if (ui::Button* b = applyBtn.get()) b->set_interactable(differs);
  if (ui::Button* b = rollbackBtn.get()) b->set_interactable(differs);
}

// The preview is changed first, because UpdateButtons compares it with the stored record.
void TMBUIMakeup::Evt_EquipPreviewItem(int32_t itemId) {
  TMBCatMakeupHandler* makeup = Makeup();
  if (!opened || !makeup) return;
  makeup->Equip(itemId);
  UpdateButtons();
  for (const auto& l : lists)
    if (TMBUIMakeupItemList* list = l.get()) list->Select(itemId, true);
}

void TMBUIMakeup::Evt_UnequipPreviewItem(int32_t itemId) {
  TMBCatMakeupHandler* makeup = Makeup();
  if (!opened || !makeup) return;
  makeup->Unequip(itemId);
  UpdateButtons();
  for (const auto& l : lists)
    if (TMBUIMakeupItemList* list = l.get()) list->Select(itemId, false);
}

// Sends all four parts, changed or not, with 0 for a bare part. The lists are filled again when
// evt_CatDecoChanged arrives.
void TMBUIMakeup::OnApply() {
  const TMBCatProperty* preview = PreviewRecord();
  if (!selectedCatProperty || !preview || !PreviewDiffers()) return;
  std::array<int32_t, 4> parts{};
  for (int32_t part = 0; part < 4; ++part) parts[static_cast<size_t>(part)] = preview->GetDecoItemId(part);
  TMBCatKeepingRequests::Dress(selectedCatProperty->cuid, parts);
}

void TMBUIMakeup::OnReset() {
  if (!PreviewDiffers()) return;
  if (TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance())
    preview->Set(selectedCatProperty.get());
  Refresh();
}

// Anything being tried on is dropped first, as the pieces may no longer be owned. OnReset returns
// without refreshing when nothing was tried on, so Refresh is called here in any case.
void TMBUIMakeup::Evt_InventoryUpdated() {
  if (!opened || !object().active_self()) return;
  OnReset();
  Refresh();
}

void TMBUIMakeup::Evt_CatDecoChanged(int64_t) {
  Refresh();
}

// Draws one of the lines for this screen by weight and shows it for a short while. Without a cat,
// lines or weights the balloon stays hidden.
void TMBUIMakeup::ShowLine() {
  HideBalloons();
  if (!selectedCatProperty) return;
  const TMBGlobalCatLinesMetaData& table = TMBMetaDataBinder::instance().catLinesMetaData();
  const TMBCatLinesMetaData* lines = table.GetLinesData(selectedCatProperty->catId);
  const std::vector<const TMBCatLinesProbMetaData*> probs = table.GetLinesProbData(TMBCat::LinesType::Makeup);
  if (!lines || probs.empty()) return;
  float sum = 0;
  for (const TMBCatLinesProbMetaData* p : probs) sum += p ? p->prob : 0;
  // The draw walks along the weights. With 1, 2 and 1 the sum is 4; a random value of 0.5 gives r
  // = 2, the first weight lowers it to 1, and the second, being larger, is chosen.
  float r = sum * engine::Random::Value();
  const TMBCatLinesProbMetaData* chosen = nullptr;
  for (const TMBCatLinesProbMetaData* p : probs) {
    if (!p) continue;
    if (p->prob > r) {
      chosen = p;
      break;
    }
    r -= p->prob;
  }
  // Nothing is chosen when all weights are zero or r comes out at the full sum. The first entry
  // may itself be null, hence the test below.
  if (!chosen) chosen = probs.front();
  const std::string line = chosen ? lines->GetLines(chosen->name) : std::string();
  if (line.empty()) return;
  if (ui::Text* t = balloonText.get()) t->set_text(TMBKilnUIMessageWindow::ConvertMarkup(line));
  if (engine::SceneObject* b = balloon.get()) {
    b->SetActive(true);
    if (auto* a = b->GetComponent<engine::Animation>(); a && a->HasClip(BalloonClip)) a->Play(BalloonClip);
  }
  StartRoutine("HideBalloonsLater", HideBalloonsLater());
}

void TMBUIMakeup::HideBalloons() {
  // Stops the timer of an earlier line, which would otherwise hide the next balloon too soon.
  StopRoutine("HideBalloonsLater");
  if (engine::SceneObject* b = balloon.get()) b->SetActive(false);
}

engine::Routine TMBUIMakeup::HideBalloonsLater() {
  co_await engine::WaitSeconds{2};
  if (engine::SceneObject* b = balloon.get()) b->SetActive(false);
}

void TMBUIMakeup::OnClickClose() {
  // Answers the evt_GlobalDialogActivated of Open, and is fired while the object still exists,
  // since OnClose destroys it.
  if (router) router->evt_GlobalDialogDeactivated.Fire(&object());
  OnClose();
}

void TMBUIMakeup::OnClose() {
  // Closing twice is harmless, and a screen that was made but not yet opened outlives
  // evt_AllWindowsClose.
  if (!opened) return;
  opened = false;
  StopRoutine(kIdleRoutine);
  // The preview cat is shared and outlives this screen, so the turners let go of it before it is
  // set straight for its next user.
  if (TMBUICatDragRotator* r = rotator.get()) r->targetObj = nullptr;
  for (const auto& turner : rotateButtons)
    if (TMBUICatRotator* t = turner.get()) {
      t->RotateStop();
      t->targetObj = nullptr;
    }
  if (engine::SceneObject* p = PreviewObject()) p->transform().set_local_euler_angles({0, 0, 0});
  if (TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance()) preview->Enable(false);
  TMBKilnUI::EndModal(&object());
  object().Destroy();
}

}  // namespace tmb
