/*
 * Runs the edit mode's inventory bar: tabs choose a list, the generator builds its cards from the
 * inventory, and the row shows them on a canvas of its own. A card turns a sideways drag into
 * scrolling and an upward pull into a furniture or theme drag event, while a tree card answers a
 * click. Main tabs, sub-tabs and the theme and tree edit modes drive each other through router
 * events. To keep that from looping, code that selects tabs in answer to an event first detaches
 * the tabs' change handlers and attaches them again afterwards.
 */
#include "ui/hud/deployment_inventory.h"

#include <algorithm>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "protocol/front/network.h"
#include "ui/hud/deployment_help.h"
#include "ui/hud/deployment_menus.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/base/tables.h"
#include "world/house/factory.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"

namespace tmb {

namespace {

using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
using Gen = TMBDeploymentInventoryContentGenerator;

// One above the sorting order 16 that Build gives the bar's navigation, so the cards lie over the
// bar's own graphics.
constexpr int kListSortingOrder = 17;
// Side of a card and also the largest side its picture may have; LoadIcon shrinks bigger pictures
// to it.
constexpr float kCardSize = 104;

SceneObject* BarChild(SceneObject* parent, const std::string& name, Vector3 at) {
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetParent(&parent->transform(), false);
  o->set_layer(engine::LayerMask::kUI);
  o->transform().set_local_position(at);
  return o;
}

// Takes a pointer to the flag, so one helper reads any mode flag. Without a binder or a state the
// answer is false, which callers take as not being in that mode.
bool BarFlag(bool TMBGlobalStateMachine::*flag) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b && b->State() && b->State()->*flag;
}

}  // namespace

// ---- card lists ----

bool Gen::Compare(RoomPartType part, FurnitureTab tab) {
  // The All and Unique tabs match no room part here; CreateFurnitureList decides those two itself
  // before it asks.
  return (part == ROOM_PARTTYPE_FLOOR && tab == FurnitureTab::Floor) ||
         (part == ROOM_PARTTYPE_CEILING && tab == FurnitureTab::Ceiling) ||
         (part == ROOM_PARTTYPE_ROOF && tab == FurnitureTab::Roof);
}

bool Gen::Compare(RoomThemePartType part, ThemeTab tab) {
  // All and Tree match nothing here: the caller lets All through without asking, and the tree tab
  // has its own generator.
  return (part == ROOMTheme_PARTTYPE_ROOF && tab == ThemeTab::Roof) ||
         (part == ROOMTheme_PARTTYPE_WALL && tab == ThemeTab::Wall) ||
         (part == ROOMTheme_PARTTYPE_TILE && tab == ThemeTab::Floor);
}

// Makes one card for each inventory entry that passes the tab, in the inventory's order. Entries
// with a count below 1 are skipped, so a furniture used up does not leave a card showing x0.
std::vector<TMBDeploymentInventoryItemData> Gen::CreateFurnitureList(FurnitureTab tab) {
  std::vector<TMBDeploymentInventoryItemData> out;
  TMBGlobalInventory* inv = house::Inventory();
  if (!inv) return out;
  const TMBGlobalItemMetaData& items = world::Items();
  for (const auto& entry : inv->Furnitures()) {
    if (!entry || entry->Cnt() < 1) continue;
    // The cast gives null both for an id without a row and for a row of another kind, so either
    // one is passed over.
    const auto* row = dynamic_cast<const TMBFurnitureMetaDataBase*>(items.GetData(entry->id));
    if (!row) continue;
    const FurnitureType kind = row->GetFurnitureType();
    // Stays null for furniture that is not a decoration. Such an entry gets 0 eco points and
    // appears under All and Unique, not under the tabs for room parts.
    const TMBDecorationMetaData* deco =
        kind == FURNITURE_TYPE_DECORATION ? items.GetDecorationData(entry->id) : nullptr;
    bool keep = tab == FurnitureTab::All;
    if (tab == FurnitureTab::Unique) keep = kind != FURNITURE_TYPE_DECORATION;
    if (deco && !keep) keep = Compare(deco->roomPart, tab);
    if (!keep) continue;
    TMBDeploymentInventoryItemData card;
    card.type = TMBDeploymentInventoryItemData::Type::Furniture;
    card.itemId = entry->id;
    card.count = entry->Cnt();
    card.ecoPoint = deco ? deco->decoPoint : 0;
    card.iconSprite = row->icon;
    card.fType = kind;
    out.push_back(card);
  }
  return out;
}

// Themes are held as single pieces, so equal ones are folded into one card. With three pieces of
// one theme, one of them on the wall, `owned` ends at 3, `excluded` at 1, and a single card stands
// for the other two.
std::vector<TMBDeploymentInventoryItemData> Gen::CreateThemeList(ThemeTab tab, int32_t& owned,
                                                                 int32_t& excluded) {
  owned = excluded = 0;
  std::vector<TMBDeploymentInventoryItemData> out;
  TMBGlobalInventory* inv = house::Inventory();
  if (!inv) return out;
  for (const auto& theme : inv->Themes()) {
    if (!theme) continue;
    const RoomThemePartType part = TMBRoomThemeMetaData::GetRoomThemePartType(theme->id);
    if (tab != ThemeTab::All && !Compare(part, tab)) continue;
    ++owned;
    // The test goes by the piece's guid and not by its item id, so a spare piece of a theme in use
    // still gets a card.
    if (house::IsAlreadyEquipped(theme->guid, part)) {
      ++excluded;
      continue;
    }
    // The card keeps the guid of the first free piece found; later pieces only raise its count.
    // That guid is what a drag of the card hands on.
    auto same = std::find_if(out.begin(), out.end(), [&](const auto& c) { return c.itemId == theme->id; });
    if (same != out.end()) {
      same->Add();
      continue;
    }
    TMBDeploymentInventoryItemData card;
    card.type = TMBDeploymentInventoryItemData::Type::Theme;
    card.itemId = theme->id;
    card.guid = theme->guid;
    const TMBRoomThemeMetaData* row = world::Items().GetRoomThemeData(theme->id);
    card.ecoPoint = row ? row->deco_point : 0;
    card.iconSprite = row ? row->icon : std::string();
    card.tType = part;
    out.push_back(card);
  }
  return out;
}

// Tree themes are piles with a count, so a pile gives one card and nothing is folded. The pile of
// the theme the tree wears is left out whole: with a count of 3 it adds 3 to both `owned` and
// `excluded` and makes no card.
std::vector<TMBDeploymentInventoryItemData> Gen::CreateTreeThemeList(int32_t& owned, int32_t& excluded) {
  owned = excluded = 0;
  std::vector<TMBDeploymentInventoryItemData> out;
  TMBGlobalInventory* inv = house::Inventory();
  TMBGlobalTreeContainer* trees = house::Trees();
  // Null without a container, and then no pile is taken for the worn one.
  const auto tree = trees ? trees->GetTreeProperty() : nullptr;
  if (!inv) return out;
  for (const auto& item : inv->Items()) {
    if (!item || TMBGlobalItemMetaData::GetItemType(item->id) != ITEM_TYPE_TREE) continue;
    // The server's pile counts: summed held to 32 bits, as a wrapped sum would be undefined.
    owned = TMBBalanceSum(owned, item->cnt);
    if (tree && item->id == tree->themeId) {
      excluded = TMBBalanceSum(excluded, item->cnt);
      continue;
    }
    TMBDeploymentInventoryItemData card;
    card.type = TMBDeploymentInventoryItemData::Type::Tree;
    card.itemId = item->id;
    card.guid = item->guid;
    card.count = item->cnt;
    const TMBTreeMetaData* row = world::Items().GetTreeData(item->id);
    card.ecoPoint = row ? row->deco_point : 0;
    card.iconSprite = row ? row->icon : std::string();
    out.push_back(card);
  }
  return out;
}

// ---- a card ----

void TMBUIDeploymentInventoryListItem::Build() {
  // Rows are reused for other cards and Set calls this each time, so the parts are made at the
  // first call only.
  if (built_) return;
  built_ = true;
  SceneObject* o = object_ptr();
  auto centred = [o](const char* name, Vector2 at, Vector2 size) {
    return TMBKilnUI::Rect(o, name, at, size);
  };
  background_ = TMBKilnUI::Image(centred("Background", {0, 0}, {kCardSize, kCardSize}), nullptr,
                                 engine::Color::white(), true);
  icon_ = TMBKilnUI::Image(centred("Icon", {0, 0}, {kCardSize, kCardSize}), nullptr, engine::Color::white(),
                           false);
  ecoIcon_ =
      TMBKilnUI::Image(centred("EcoIcon", {-17, -50}, {70, 26}), nullptr, engine::Color::white(), false);
  // The card's frame and eco sign are its template's pictures.
  frame_parts::NoArtYet(&background_->object());
  frame_parts::NoArtYet(&ecoIcon_->object());
  ecoLabel_ = TMBKilnUI::Text(centred("EcoValue", {-2, -52}, {40, 18}), nullptr, "", 18,
                              engine::Color{0.135f, 0.706f, 0.21f, 1}, engine::ui::TextAnchor::kMiddleRight);
  countLabel_ = TMBKilnUI::Text(centred("Count", {32, 39}, {48, 20}), nullptr, "", 20, engine::Color::white(),
                                engine::ui::TextAnchor::kMiddleCenter);
}

// Binds the row to a card, whether it is new or showed another card before. What the earlier card
// left behind, a held camera or a picture still on its way, has to be ended first.
void TMBUIDeploymentInventoryListItem::Set(const TMBDeploymentInventoryItemData& card,
                                           engine::ui::ScrollRect* scroll) {
  Build();
  // A list rebuilt under a finger would otherwise leave the camera switched off by the press on
  // the earlier card.
  UnlockCamera();
  scroll_ = scroll;
  item_ = card;
  hasItem_ = true;
  // Makes icon requests of the earlier card stale; the callback in LoadIcon compares this number
  // with the one it was given.
  ++binding_;
  // The old picture is hidden until the new one arrives, so the card does not show a wrong item
  // meanwhile.
  if (engine::ui::Image* i = icon_.get()) i->object().SetActive(false);
  // With 0 or fewer points both the sign and the number are hidden; the text is still set but not
  // seen.
  const bool eco = card.ecoPoint > 0;
  if (engine::ui::Image* e = ecoIcon_.get()) e->object().SetActive(eco);
  if (engine::ui::Text* t = ecoLabel_.get()) {
    t->object().SetActive(eco);
    t->set_text(TMBFormat("+{0}", card.ecoPoint));
  }
  if (engine::ui::Text* t = countLabel_.get()) t->set_text(TMBFormat("x{0}", card.count));
  LoadIcon();
}

// Asks the item's atlas for the picture, which may come later. When there is no atlas name or no
// container the icon simply stays hidden, as Set left it.
void TMBUIDeploymentInventoryListItem::LoadIcon() {
  const std::string atlas = TMBGlobalAtlasContainer::GetItemAtlasName(item_.itemId);
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  TMBGlobalAtlasContainer* atlases = ctx ? ctx->atlasContainer() : nullptr;
  if (atlas.empty() || !atlases) return;
  // The row can be destroyed before the atlas answers, so the callback keeps a reference to test
  // instead of `this`.
  engine::ObjectRef<TMBUIDeploymentInventoryListItem> self(this);
  const int32_t binding = binding_;
  const std::string sprite = item_.iconSprite;
  // Furniture pictures are drawn larger than theme and tree ones.
  const float factor = item_.type == TMBDeploymentInventoryItemData::Type::Furniture ? 0.6f : 1.0f;
  atlases->GetNativeIconSource(
      atlas, [self, binding, sprite, factor](const TMBGlobalAtlasContainer::IconSource& source) {
        TMBUIDeploymentInventoryListItem* card = self.get();
        // A card bound to another item since the request keeps its new picture.
        if (!card || card->binding_ != binding) return;
        engine::ui::Image* icon = card->icon_.get();
        if (!icon) return;
        // An atlas that failed and a sprite it does not hold end the same way: the icon gets no
        // sprite and is hidden.
        std::shared_ptr<engine::Sprite> s = source ? source(sprite) : nullptr;
        icon->set_sprite(s);
        icon->object().SetActive(s != nullptr);
        if (!s) return;
        const float w = factor * s->rect().width, h = factor * s->rect().height;
        // Shrinks to the card but does not enlarge. A furniture sprite of 200 by 100 becomes 120
        // by 60 with the factor 0.6, then fits at 104 / 120 and is shown at 104 by 52. The 1 in
        // the inner maximum keeps an empty sprite from dividing by zero.
        const float fit = std::min(1.0f, kCardSize / std::max({w, h, 1.0f}));
        if (auto* rect = engine::ui::RectTransform::Of(icon->object()))
          rect->set_size_delta({w * fit, h * fit});
      });
}

// Starts a press and switches the camera control off, so that dragging a card does not move the
// view. cameraLocked_ also marks that a press is running: a second finger on the same card is
// ignored, and the drag handlers follow only the pointer stored here.
void TMBUIDeploymentInventoryListItem::OnPointerDown(engine::ui::PointerEventData& e) {
  if (e.button != engine::ui::InputButton::kLeft || !hasItem_ || cameraLocked_) return;
  cameraLocked_ = true;
  pointerId_ = e.pointer_id;
  pressAt_ = e.position;
  TMBGlobalStateMachine* flags = TMBGlobalBinder::Existing() ? TMBGlobalBinder::Existing()->State() : nullptr;
  (void)flags;
  engine::Component* camera = TMBGlobalStateMachine::findCameraController();
  // Remembers whether a controller was found, so that UnlockCamera switches the control on again
  // only where this press switched it off.
  cameraWasEnabled_ = camera != nullptr;
  if (camera) TMBGlobalUtil::DisableCameraControl();
  lifted_ = false;
}

void TMBUIDeploymentInventoryListItem::OnInitializePotentialDrag(engine::ui::PointerEventData& e) {
  // The card receives the drag events itself, so the row scrolls only because the card passes them
  // on.
  if (engine::ui::ScrollRect* s = scroll_.get(); s && s->enabled()) s->OnInitializePotentialDrag(e);
}

void TMBUIDeploymentInventoryListItem::OnBeginDrag(engine::ui::PointerEventData& e) {
  if (!cameraLocked_ || e.pointer_id != pointerId_) return;
  engine::ui::ScrollRect* s = scroll_.get();
  // UpdateList turns horizontal scrolling off when the cards fit the row. The drag then moves
  // nothing sideways, but pulling a card out still works.
  if (s && s->enabled() && s->horizontal()) {
    s->OnBeginDrag(e);
    scrolling_ = true;
  }
}

// Decides between scrolling and pulling out. The height is measured from the point of the press,
// so a slow upward drag counts as much as a quick one, and a card can be pulled out after some
// scrolling. Tree cards have no pull-out and keep scrolling.
void TMBUIDeploymentInventoryListItem::OnDrag(engine::ui::PointerEventData& e) {
  if (!cameraLocked_ || e.pointer_id != pointerId_) return;
  if (item_.type != TMBDeploymentInventoryItemData::Type::Tree && e.position.y - pressAt_.y > kPullOut) {
    lifted_ = true;
    if (scrolling_)
      if (engine::ui::ScrollRect* s = scroll_.get()) s->OnEndDrag(e);
    scrolling_ = false;
    // Also ends the press: with cameraLocked_ false the next OnDrag returns at its first test, so
    // the drag event below is fired once for a press.
    UnlockCamera();
    TMBGlobalEventRouter* router = GlobalRouter();
    if (!router) return;
    if (item_.type == TMBDeploymentInventoryItemData::Type::Furniture)
      router->evt_FurnitureDragOccured.Fire(static_cast<int32_t>(item_.fType), item_.itemId);
    else
      router->evt_ThemeDragOccured.Fire(TMBGlobalFactory::CreateThemeDragInfo(
          static_cast<int32_t>(item_.tType), item_.guid, item_.itemId, 0));
    return;
  }
  if (scrolling_)
    if (engine::ui::ScrollRect* s = scroll_.get()) s->OnDrag(e);
}

// Tests scrolling_ and not cameraLocked_, because the pointer-up may have released the camera
// before the end of the drag arrives, and the row must still be told.
void TMBUIDeploymentInventoryListItem::OnEndDrag(engine::ui::PointerEventData& e) {
  if (!scrolling_ || e.pointer_id != pointerId_) return;
  if (engine::ui::ScrollRect* s = scroll_.get()) s->OnEndDrag(e);
  scrolling_ = false;
}

void TMBUIDeploymentInventoryListItem::OnPointerUp(engine::ui::PointerEventData& e) {
  // Lifting another finger does not end the press that holds the camera.
  if (e.pointer_id == pointerId_) UnlockCamera();
}

// A click does something on tree cards only: it fires the event with the tree theme's item id.
// Furniture and room themes are taken out by dragging.
void TMBUIDeploymentInventoryListItem::OnPointerClick(engine::ui::PointerEventData& e) {
  if (e.button != engine::ui::InputButton::kLeft || lifted_ || !hasItem_) return;
  if (item_.type == TMBDeploymentInventoryItemData::Type::Tree)
    if (TMBGlobalEventRouter* router = GlobalRouter())
      router->evt_UIInventoryReturnTreeTheme.Fire(item_.itemId);
}

// A card hidden in the middle of a drag cannot count on its end or pointer-up events. It therefore
// closes the scroll with an event of its own and gives the camera back.
void TMBUIDeploymentInventoryListItem::OnDisable() {
  if (scrolling_)
    if (engine::ui::ScrollRect* s = scroll_.get()) {
      engine::ui::PointerEventData end(engine::ui::EventSystem::Current());
      s->OnEndDrag(end);
    }
  scrolling_ = false;
  UnlockCamera();
}

// May be called at any time and more than once: without a held press it does nothing. Set, OnDrag,
// OnPointerUp and OnDisable rely on that.
void TMBUIDeploymentInventoryListItem::UnlockCamera() {
  if (!cameraLocked_) return;
  cameraLocked_ = false;
  if (cameraWasEnabled_) TMBGlobalUtil::EnableCameraControl();
}

// ---- the row ----

void TMBUIDeploymentInventoryList::Build() {
  // UpdateList calls this each time, so the canvas is made with the first list and then kept.
  if (canvas_) return;
  engine::ui::RectTransform* layer = TMBKilnUI::CreateModal("DeploymentInventoryListCanvas");
  if (auto* c = layer->object().GetComponent<engine::ui::Canvas>()) c->set_sorting_order(kListSortingOrder);
  canvas_ = layer;
  raycaster_ = layer->object().GetComponent<engine::ui::GraphicRaycaster>();
  TMBKilnUI::EnsureEventSystem();
  scroll_ = TMBKilnUI::HorizontalList(layer, Width, Height);
  // The row sits along the bottom of the screen, over the bar.
  if (engine::ui::ScrollRect* s = scroll_.get())
    if (engine::ui::RectTransform* vp = s->viewport())
      vp->Set({0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 20}, {Width, Height});
}

// Lays the cards out and reuses the rows made before. The pool grows to the longest list shown so
// far; rows beyond the present list are switched off and kept for later.
void TMBUIDeploymentInventoryList::UpdateList(const std::vector<TMBDeploymentInventoryItemData>& cards) {
  // Kept even if the row cannot be laid out, because LateUpdate shows the canvas only while there
  // are cards.
  items_ = cards;
  Build();
  engine::ui::ScrollRect* s = scroll_.get();
  engine::ui::RectTransform* content = s ? s->content() : nullptr;
  if (!content) return;
  // The content is never narrower than the row. It becomes wider only when the cards need more
  // than Width, and that same comparison switches scrolling on.
  const float width = std::max(Width, static_cast<float>(cards.size()) * Spacing);
  content->Set({0, 1}, {0, 1}, {0, 1}, {0, 0}, {width, Height});
  s->set_horizontal(width > Width);
  // A list that fits goes back to its start, since it could not be scrolled back by hand. A longer
  // one keeps its position, so a plain refresh does not jump; tab changes call ResetPosition
  // themselves.
  if (width <= Width) s->set_horizontal_normalized_position(0);
  for (size_t i = 0; i < rows_.size(); ++i)
    if (TMBUIDeploymentInventoryListItem* r = rows_[i].get()) r->object().SetActive(i < cards.size());
  for (size_t i = 0; i < cards.size(); ++i) {
    // The index rises by one with each turn, so adding a single row here is enough to keep up with
    // the cards.
    if (i == rows_.size()) {
      engine::ui::RectTransform* rect =
          TMBKilnUI::Rect(&content->object(), "Card" + std::to_string(i), {0, 0}, {kCardSize, kCardSize});
      rows_.emplace_back(rect->object().AddComponent<TMBUIDeploymentInventoryListItem>());
    }
    TMBUIDeploymentInventoryListItem* row = rows_[i].get();
    if (!row) continue;
    // Places the card by its centre, from the content's top left corner. Card 0 has its centre at
    // x 60, and with a side of 104 it reaches from 8 to 112; the next one lies Spacing further
    // right.
    if (auto* rect = engine::ui::RectTransform::Of(row->object()))
      rect->Set({0, 1}, {0, 1}, {0.5f, 0.5f}, {static_cast<float>(i) * Spacing + 60, -70},
                {kCardSize, kCardSize});
    row->object().SetActive(true);
    // Runs after the row is active, and again for rows whose card did not change, so counts and
    // pictures are always taken from the new list.
    row->Set(cards[i], s);
  }
}

void TMBUIDeploymentInventoryList::ResetPosition() {
  if (engine::ui::ScrollRect* s = scroll_.get()) {
    // Left-over momentum would carry the row away from its start again.
    s->StopMovement();
    s->set_horizontal_normalized_position(0);
  }
}

void TMBUIDeploymentInventoryList::SetInteractive(bool on) {
  // Keeps what the bar asked for apart from what is in force: LateUpdate combines it with the
  // input block again while the row is shown, so it takes effect once the block ends.
  interactive_ = on;
  if (auto* r = raycaster_.get()) r->set_enabled(on && !TMBKilnUI::BlocksZuroveInput());
}

bool TMBUIDeploymentInventoryList::LayerShown() const {
  engine::ui::RectTransform* layer = canvas_.get();
  return layer && layer->object().active_self();
}

// The canvas is a layer of its own and does not follow the bar by itself, so its visibility is
// worked out here each frame.
void TMBUIDeploymentInventoryList::LateUpdate() {
  engine::ui::RectTransform* layer = canvas_.get();
  if (!layer) return;
  TMBUIBinder* ui = TMBUIBinder::Existing();
  TMBControllerFullScreenWindow* full = TMBControllerFullScreenWindow::instance();
  TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
  // Needs the interface camera and at least one card. A full screen window hides the row in every
  // case; a modal window hides it unless Zurove input is blocked, and in that case the row stays
  // visible but its raycaster is off.
  const bool show = ui && ui->camera() && !items_.empty() && !(full && full->ActiveWindow()) &&
                    (TMBKilnUI::BlocksZuroveInput() || !(modal && modal->ActiveWindow()));
  if (layer->object().active_self() != show) layer->object().SetActive(show);
  if (!show) return;
  if (auto* r = raycaster_.get()) r->set_enabled(interactive_ && !TMBKilnUI::BlocksZuroveInput());
}

void TMBUIDeploymentInventoryList::OnEnable() {
  // Lets the static TryGetPointerTarget find the row that is in use.
  active = this;
}

void TMBUIDeploymentInventoryList::OnDisable() {
  // Clears the entry only if it is still this row, so another row enabled in the meantime stays
  // registered.
  if (active.get() == this) active = nullptr;
  // LateUpdate does not run on a disabled row, so the canvas has to be hidden here.
  if (engine::ui::RectTransform* layer = canvas_.get()) layer->object().SetActive(false);
}

void TMBUIDeploymentInventoryList::OnDestroy() {
  // The canvas is not a child of the row and would outlive it.
  if (engine::ui::RectTransform* layer = canvas_.get()) layer->object().Destroy();
}

// Finds the card under a screen point by a raycast through the row's own canvas. On false the
// target is null, so callers cannot pick up an old value.
bool TMBUIDeploymentInventoryList::TryGetPointerTarget(Vector3 screen, SceneObject** target) {
  *target = nullptr;
  TMBUIDeploymentInventoryList* l = active.get();
  engine::ui::GraphicRaycaster* ray = l ? l->raycaster_.get() : nullptr;
  engine::ui::EventSystem* es = engine::ui::EventSystem::Current();
  // A raycaster that is off or hidden counts as no hit, so a hidden or blocked row does not catch
  // the pointer.
  if (!ray || !ray->enabled() || !ray->object().active_in_hierarchy() || !es) return false;
  l->hits_.clear();
  engine::ui::PointerEventData data(es);
  data.position = {screen.x, screen.y};
  ray->Raycast(data, l->hits_);
  // Only the topmost hit counts. If it does not belong to a card, as on an empty part of the row,
  // the search ends there.
  if (l->hits_.empty() || !l->hits_.front().object) return false;
  auto* card = l->hits_.front().object->GetComponentInParent<TMBUIDeploymentInventoryListItem>();
  if (!card) return false;
  *target = card->object_ptr();
  return true;
}

// ---- the bar ----

TMBUIDeploymentInventory::TMBUIDeploymentInventory() {
  // These strings are what other objects send to the bar, so they have to stay as they are even if
  // a method is renamed.
  AnswerMessage("ManualUpdate", &TMBUIDeploymentInventory::ManualUpdate);
  AnswerMessage("MakeVisible", &TMBUIDeploymentInventory::MakeVisible);
  AnswerMessage("MakeInVisible", &TMBUIDeploymentInventory::MakeInVisible);
  AnswerMessage("RollBackVisible", &TMBUIDeploymentInventory::RollBackVisible);
  AnswerMessage("SetAndUpdateDefaultSubTab", &TMBUIDeploymentInventory::SetAndUpdateDefaultSubTab);
  AnswerMessage("SetSkipShowHideHooker", &TMBUIDeploymentInventory::SetSkipShowHideHooker);
  AnswerMessage("SetCancelButtonEnable", &TMBUIDeploymentInventory::SetCancelButtonEnable);
  AnswerMessage("SetTryingToBuyTreeTheme", &TMBUIDeploymentInventory::SetTryingToBuyTreeTheme);
  AnswerMessage("OnClickSave", &TMBUIDeploymentInventory::OnClickSave);
}

// Builds the bar in code and returns it inactive. The order matters: the navigation comes before
// the graphics and hit areas that register with it, and the tabs come before they are grouped.
TMBUIDeploymentInventory* TMBUIDeploymentInventory::Build(SceneObject* parent, SceneObject* controllers) {
  SceneObject* o = BarChild(parent, "DeploymentInventory", {0, -400, 0});
  o->SetActive(false);
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  nav->sortingOrder = 16;
  SceneObject* content = BarChild(o, "Content", {0, 0, 0});
  auto graphic = [nav](SceneObject* at, const char* name, float w, float h, const char* region) {
    auto* g = TMBKilnUIHudGraphic::AddSprite(at, name, 0, 0, w, h, "UI/Atlas/TMB_Shop", region, 10);
    g->object().set_layer(engine::LayerMask::kUI);
    nav->graphics.push_back(g);
  };
  // The hit area has the same 90 by 60 as the picture. No action is given here; `act` binds it
  // further down, and tabs are left without one.
  auto button = [&](SceneObject* at, const char* name, Vector3 pos, const char* region) {
    SceneObject* b = BarChild(at, name, pos);
    graphic(b, "Background", 90, 60, region);
    nav->AddHitControl(b, 90, 60, nullptr);
    return b;
  };
  auto tab = [&](SceneObject* at, const char* name, Vector3 pos) {
    SceneObject* t = button(at, name, pos, "Edit_Tab");
    return t->AddComponent<TMBKilnUIHudTab>();
  };
  auto* bar = o->AddComponent<TMBUIDeploymentInventory>();
  bar->controllers = controllers;
  bar->navigation = nav;
  bar->Content = content;
  bar->saveButton = button(o, "OnClickSave", {250, 120, 0}, "Edit_Save");
  bar->cancelBtn = button(o, "CancelButton", {150, 120, 0}, "Edit_Cancel");
  SceneObject* shop = button(o, "InteriorShopButton", {-250, 120, 0}, "Edit_Shop");
  bar->ShowHideButton = button(o, "ShowHideButton", {0, 120, 0}, "Edit_Hide_normal");
  bar->TabFurniture = tab(content, "TabFurniture", {-250, 70, 0});
  bar->TabTheme = tab(content, "TabTheme", {-150, 70, 0});
  SceneObject* fsub = BarChild(content, "FurnitureSubTabs", {0, 70, 0});
  SceneObject* tsub = BarChild(content, "ThemeSubTabs", {0, 70, 0});
  bar->FurnitureSubTabsRoot = fsub;
  bar->ThemeSubTabsRoot = tsub;
  bar->TabFurnitureAll = tab(fsub, "All", {-40, 0, 0});
  bar->TabFurnitureRoof = tab(fsub, "Roof", {20, 0, 0});
  bar->TabFurnitureCeiling = tab(fsub, "Ceiling", {80, 0, 0});
  bar->TabFurnitureFloor = tab(fsub, "Floor", {140, 0, 0});
  bar->TabFurnitureCatOnly = tab(fsub, "CatOnly", {200, 0, 0});
  bar->TabThemeAll = tab(tsub, "All", {-40, 0, 0});
  bar->TabThemeRoof = tab(tsub, "Roof", {20, 0, 0});
  bar->TabThemeWall = tab(tsub, "Wall", {80, 0, 0});
  bar->TabThemeFloor = tab(tsub, "Floor", {140, 0, 0});
  bar->TabThemeTree = tab(tsub, "Tree", {200, 0, 0});
  SceneObject* purchase = BarChild(o, "TreePurchasePanel", {0, 0, 0});
  SceneObject* ok = button(purchase, "OK", {-60, 0, 0}, "Edit_OK");
  SceneObject* no = button(purchase, "Cancel", {60, 0, 0}, "Edit_Cancel");
  bar->TreePurchasePanel = purchase;
  auto* list = BarChild(content, "List", {0, -20, 0})->AddComponent<TMBUIDeploymentInventoryList>();
  bar->list = list;
  // Radio groups: a tab deselects its alternatives.
  auto group = [](std::vector<TMBKilnUIHudTab*> tabs) {
    // Gives each tab the others of its group as alternatives: the two main tabs get one each, the
    // five sub-tabs of a group four each.
    for (TMBKilnUIHudTab* t : tabs)
      for (TMBKilnUIHudTab* other : tabs)
        if (other != t) t->alternatives.emplace_back(other);
  };
  group({bar->TabFurniture.get(), bar->TabTheme.get()});
  // Reads the tab members, so all five must have been assigned by now; the loop in `group` does
  // not test for null.
  group(bar->FurnitureSubTabs());
  group(bar->ThemeSubTabs());
  engine::ObjectRef<TMBUIDeploymentInventory> self(bar);
  // Binds a button to a method of the bar through a reference, so a click that comes after the bar
  // is gone does nothing.
  auto act = [nav, self](SceneObject* source, void (TMBUIDeploymentInventory::*method)()) {
    nav->BindAction(
        source,
        [self, method] {
          if (TMBUIDeploymentInventory* b = self.get()) (b->*method)();
        },
        false);
  };
  act(bar->saveButton.get(), &TMBUIDeploymentInventory::OnClickSave);
  act(bar->cancelBtn.get(), &TMBUIDeploymentInventory::OnClickCancel);
  act(shop, &TMBUIDeploymentInventory::OnClickInteriorShop);
  act(bar->ShowHideButton.get(), &TMBUIDeploymentInventory::OnClickToggleVisibility);
  act(ok, &TMBUIDeploymentInventory::OnClickTreePurchaseOK);
  act(no, &TMBUIDeploymentInventory::OnClickTreePurchaseCancel);
  // Added last, because the help looks up the bar's navigation to register its graphics there.
  TMBUIDeploymentInventoryHelp::Build(o);
  o->AddComponent<TMBUIDeployGuide>();
  return bar;
}

// Entries can be null if a tab no longer exists, so the loops that set or clear handlers test each
// one.
std::vector<TMBKilnUIHudTab*> TMBUIDeploymentInventory::FurnitureSubTabs() const {
  return {TabFurnitureAll.get(), TabFurnitureRoof.get(), TabFurnitureCeiling.get(), TabFurnitureFloor.get(),
          TabFurnitureCatOnly.get()};
}

std::vector<TMBKilnUIHudTab*> TMBUIDeploymentInventory::ThemeSubTabs() const {
  return {TabThemeAll.get(), TabThemeRoof.get(), TabThemeWall.get(), TabThemeFloor.get(), TabThemeTree.get()};
}

// Sets the starting sub-tabs with their handlers detached, so choosing All here neither builds a
// list nor starts an edit mode. The first list comes from OnEnable.
void TMBUIDeploymentInventory::Awake() {
  visibleState = true;
  _router = GlobalRouter();
  if (_router) {
    using B = TMBUIDeploymentInventory;
    subscriptions_.On(_router->evt_ThemeEditStarted, this, &B::Evt_ThemeEditStarted);
    subscriptions_.On(_router->evt_ThemeEditEnded, this, &B::Evt_ThemeEditEnded);
    subscriptions_.On(_router->evt_TreeEditStarted, this, &B::Evt_TreeEditStarted);
    subscriptions_.On(_router->evt_TreeEditEnded, this, &B::Evt_TreeEditEnded);
  }
  ClearFurnitureSubTabHandler();
  SelectFurnitureSubTab(FurnitureTab::All);
  RegisterFurnitureSubTabHandler();
  ClearThemeSubTabHandler();
  SelectThemeSubTab(ThemeTab::All);
  RegisterThemeSubTabHandler();
  if (SceneObject* p = TreePurchasePanel.get()) p->SetActive(false);
}

void TMBUIDeploymentInventory::OnDestroy() {
  // During a shutdown the router may already be gone, so its subscriptions are not touched.
  if (!_router || TMBGlobalBinder::IsShuttingDown()) return;
  subscriptions_.Clear();
}

// Opens the bar in a fixed state: shown, interactive and on the furniture tab. The furniture
// sub-tab is not reset, so the list is that of currentFurnitureMode.
void TMBUIDeploymentInventory::OnEnable() {
  if (SceneObject* c = Content.get()) c->SetActive(true);
  if (TMBUIDeploymentInventoryList* l = list.get()) l->SetInteractive(true);
  // Detached so that selecting the furniture tab does not run its handler, which could fire the
  // events that end an edit mode.
  ClearMainTabHandler();
  SelectMainTab(TabFurniture.get());
  RegisterMainTabHandler();
  HandleFurnitureTabActivated();
  _skipShowHideHooker = false;
  visibleState = true;
  Slide(showPos, false);
  // OnDisable switches it on again, so multi-touch is off exactly while the bar is enabled.
  engine::Input::SetMultiTouchEnabled(false);
}

void TMBUIDeploymentInventory::OnDisable() {
  // Two-finger zoom comes back with the house view.
  engine::Input::SetMultiTouchEnabled(true);
}

bool TMBUIDeploymentInventory::PanelGuided() const {
  return TMBDeploymentMenuTutorial::isDeploymentPanelGuided();
}

bool TMBUIDeploymentInventory::AtSaveStep() const {
  return TMBDeploymentMenuTutorial::isDeploymentSaveStep();
}

// Sets the restriction anew each frame, which also lifts it in the first frame after the guide
// ends. While the guide runs, the save button is let through on the save step and nothing before
// it.
void TMBUIDeploymentInventory::Update() {
  const bool restricted = PanelGuided();
  SceneObject* allowed = restricted && AtSaveStep() ? saveButton.get() : nullptr;
  if (TMBKilnUINavigation* n = navigation.get()) n->RestrictTutorialInput(restricted, allowed);
  // Fires in every frame of the save step, so listeners must bear being told repeatedly.
  if (allowed && _router) _router->evt_TutorialDeploymentSaveShown.Fire(allowed);
}

// Moves the bar at once. The place is counted from the fixed base that Build uses, not from where
// the bar is now, so repeated calls do not add up.
void TMBUIDeploymentInventory::Slide(Vector3 to, bool hideContentAfter) {
  // The bar's resting place is its show position under the interface root.
  object().transform().set_local_position(Vector3(0, -400, 0) + to);
  if (hideContentAfter)
    if (SceneObject* c = Content.get()) c->SetActive(false);
}

void TMBUIDeploymentInventory::MakeVisible() {
  // Returning when already visible keeps a repeated call from changing anything; the skip flag
  // makes both hooks do nothing.
  if (_skipShowHideHooker || visibleState) return;
  if (TMBUIDeploymentInventoryList* l = list.get()) l->SetInteractive(true);
  if (SceneObject* c = Content.get()) c->SetActive(true);
  Slide(showPos, false);
  if (TMBKilnUINavigation* n = navigation.get())
    n->SetButtonSprites(ShowHideButton.get(), "Edit_Hide_normal", "Edit_Hide_touch");
  visibleState = true;
}

// Hides the bar and notes how it stood before, for RollBackVisible.
void TMBUIDeploymentInventory::MakeInVisible() {
  if (_skipShowHideHooker) return;
  // Stored before the early return on purpose. If the player has hidden the bar and something
  // hides it again, this becomes false and RollBackVisible leaves it hidden; if it was shown, this
  // is true and it comes back.
  prevVisibleState = visibleState;
  if (!visibleState) return;
  if (TMBUIDeploymentInventoryList* l = list.get()) l->SetInteractive(false);
  Slide(hidePos, true);
  // The same button now opens the bar, so it gets the pictures for opening; MakeVisible puts the
  // hiding ones back.
  if (TMBKilnUINavigation* n = navigation.get())
    n->SetButtonSprites(ShowHideButton.get(), "Edit_Open_normal", "Edit_Open_touch");
  visibleState = false;
}

void TMBUIDeploymentInventory::RollBackVisible() {
  if (prevVisibleState) MakeVisible();
}

// Builds the present list again after the inventory changed, without moving the scroll position.
void TMBUIDeploymentInventory::ManualUpdate() {
  if (TabCurrent == TabTheme.get())
    UpdateSubTabList(currentThemeMode);
  else
    UpdateSubTabList(currentFurnitureMode);
}

// Goes to the All sub-tab of the current main tab. If it is selected already no change would be
// reported, so the list is rebuilt and rewound here; otherwise selecting it leaves that work to
// the change handler.
void TMBUIDeploymentInventory::SetAndUpdateDefaultSubTab() {
  const bool theme = TabCurrent == TabTheme.get();
  TMBKilnUIHudTab* all = theme ? TabThemeAll.get() : TabFurnitureAll.get();
  if (all && all->Selected()) {
    if (theme)
      UpdateSubTabList(ThemeTab::All);
    else
      UpdateSubTabList(FurnitureTab::All);
    if (TMBUIDeploymentInventoryList* l = list.get()) l->ResetPosition();
  } else if (all) {
    all->SetSelected(true);
  }
}

void TMBUIDeploymentInventory::SetCancelButtonEnable(bool enable) {
  if (TMBKilnUINavigation* n = navigation.get()) n->SetInteractable(cancelBtn.get(), enable);
}

void TMBUIDeploymentInventory::UpdateSubTabList(FurnitureTab mode) {
  // Remembered so that ManualUpdate and a return to the furniture tab show the same list again.
  currentFurnitureMode = mode;
  if (TMBUIDeploymentInventoryList* l = list.get()) l->UpdateList(Gen::CreateFurnitureList(mode));
}

void TMBUIDeploymentInventory::UpdateSubTabList(ThemeTab mode) {
  currentThemeMode = mode;
  int32_t owned = 0, excluded = 0;
  // Tree themes come from the inventory's item piles and the rest from its themes, hence the two
  // generators.
  if (TMBUIDeploymentInventoryList* l = list.get())
    l->UpdateList(mode == ThemeTab::Tree ? Gen::CreateTreeThemeList(owned, excluded)
                                         : Gen::CreateThemeList(mode, owned, excluded));
}

// Switches what is shown, without selecting a tab or firing an event. That is why both the tab
// handlers and the router handlers can call it.
void TMBUIDeploymentInventory::HandleFurnitureTabActivated() {
  TabCurrent = TabFurniture.get();
  if (SceneObject* f = FurnitureSubTabsRoot.get()) f->SetActive(true);
  if (SceneObject* t = ThemeSubTabsRoot.get()) t->SetActive(false);
  UpdateSubTabList(currentFurnitureMode);
  if (TMBUIDeploymentInventoryList* l = list.get()) l->ResetPosition();
}

// The counterpart for themes; it shows the list of currentThemeMode, so a caller that wants
// another sub-tab must select that one first.
void TMBUIDeploymentInventory::HandleThemeTabActivated() {
  TabCurrent = TabTheme.get();
  if (SceneObject* f = FurnitureSubTabsRoot.get()) f->SetActive(false);
  if (SceneObject* t = ThemeSubTabsRoot.get()) t->SetActive(true);
  UpdateSubTabList(currentThemeMode);
  if (TMBUIDeploymentInventoryList* l = list.get()) l->ResetPosition();
}

// Callers detach the main tab handlers first, as a change seen by them would switch the lists and
// edit modes again.
void TMBUIDeploymentInventory::SelectMainTab(TMBKilnUIHudTab* tab) {
  for (TMBKilnUIHudTab* t : {TabFurniture.get(), TabTheme.get()})
    if (t) t->SetSelected(t == tab);
}

// Sets the tabs and the remembered mode but does not build the list; that follows with the next
// UpdateSubTabList.
void TMBUIDeploymentInventory::SelectFurnitureSubTab(FurnitureTab mode) {
  const std::pair<TMBKilnUIHudTab*, FurnitureTab> tabs[] = {
      {TabFurnitureAll.get(), FurnitureTab::All},
      {TabFurnitureRoof.get(), FurnitureTab::Roof},
      {TabFurnitureCeiling.get(), FurnitureTab::Ceiling},
      {TabFurnitureFloor.get(), FurnitureTab::Floor},
      {TabFurnitureCatOnly.get(), FurnitureTab::Unique}};
  for (auto [t, m] : tabs)
    if (t) t->SetSelected(m == mode);
  currentFurnitureMode = mode;
}

// Like its furniture counterpart it leaves the list alone, so event handlers call
// HandleThemeTabActivated after it.
void TMBUIDeploymentInventory::SelectThemeSubTab(ThemeTab mode) {
  const std::pair<TMBKilnUIHudTab*, ThemeTab> tabs[] = {{TabThemeAll.get(), ThemeTab::All},
                                                        {TabThemeRoof.get(), ThemeTab::Roof},
                                                        {TabThemeWall.get(), ThemeTab::Wall},
                                                        {TabThemeFloor.get(), ThemeTab::Floor},
                                                        {TabThemeTree.get(), ThemeTab::Tree}};
  for (auto [t, m] : tabs)
    if (t) t->SetSelected(m == mode);
  currentThemeMode = mode;
}

// Used in pairs with RegisterMainTabHandler around a selection made by code. Without the second
// call the tabs would no longer react to the player.
void TMBUIDeploymentInventory::ClearMainTabHandler() {
  for (TMBKilnUIHudTab* t : {TabFurniture.get(), TabTheme.get()})
    if (t) t->Changed = nullptr;
}

void TMBUIDeploymentInventory::RegisterMainTabHandler() {
  // The tabs store these closures, so they hold a reference to test and not a bare pointer to the
  // bar.
  engine::ObjectRef<TMBUIDeploymentInventory> self(this);
  if (TMBKilnUIHudTab* t = TabFurniture.get())
    t->Changed = [self] {
      if (TMBUIDeploymentInventory* b = self.get()) b->onFurnitureMainTabValueChanged();
    };
  if (TMBKilnUIHudTab* t = TabTheme.get())
    t->Changed = [self] {
      if (TMBUIDeploymentInventory* b = self.get()) b->onThemeMainTabValueChanged();
    };
}

void TMBUIDeploymentInventory::ClearFurnitureSubTabHandler() {
  for (TMBKilnUIHudTab* t : FurnitureSubTabs())
    if (t) t->Changed = nullptr;
}

void TMBUIDeploymentInventory::RegisterFurnitureSubTabHandler() {
  engine::ObjectRef<TMBUIDeploymentInventory> self(this);
  for (TMBKilnUIHudTab* t : FurnitureSubTabs())
    if (t)
      t->Changed = [self] {
        if (TMBUIDeploymentInventory* b = self.get()) b->onFurnitureSubTabValueChanged();
      };
}

void TMBUIDeploymentInventory::ClearThemeSubTabHandler() {
  for (TMBKilnUIHudTab* t : ThemeSubTabs())
    if (t) t->Changed = nullptr;
}

void TMBUIDeploymentInventory::RegisterThemeSubTabHandler() {
  engine::ObjectRef<TMBUIDeploymentInventory> self(this);
  for (TMBKilnUIHudTab* t : ThemeSubTabs())
    if (t)
      t->Changed = [self] {
        if (TMBUIDeploymentInventory* b = self.get()) b->onThemeSubTabValueChanged();
      };
}

void TMBUIDeploymentInventory::onFurnitureMainTabValueChanged() {
  // The handler also runs when the tab is deselected by its alternative; that call must do
  // nothing.
  if (!TabFurniture || !TabFurniture->Selected()) return;
  HandleFurnitureTabActivated();
  if (!_router) return;
  // Ends whichever edit mode is on. The bar's own handler for these events selects the furniture
  // tab once more with the handlers detached, so this does not come round again.
  if (BarFlag(&TMBGlobalStateMachine::IsEditThemeMode)) _router->evt_ThemeEditEnded.Fire();
  if (BarFlag(&TMBGlobalStateMachine::IsEditTreeMode)) _router->evt_TreeEditEnded.Fire();
}

// Shows the theme list, then enters the edit mode that fits the selected sub-tab: tree mode for
// Tree, theme mode for the others. A mode that is on already is not started again.
void TMBUIDeploymentInventory::onThemeMainTabValueChanged() {
  if (!TabTheme || !TabTheme->Selected()) return;
  HandleThemeTabActivated();
  if (!_router) return;
  if (TabThemeTree && TabThemeTree->Selected()) {
    if (!BarFlag(&TMBGlobalStateMachine::IsEditTreeMode))
      _router->evt_TreeEditStarted.Fire(TMBDeployment_State::Edit);
  } else if (!BarFlag(&TMBGlobalStateMachine::IsEditThemeMode)) {
    // Comes back to Evt_ThemeEditStarted, which outside tree mode selects All. Returning to the
    // theme tab with Wall selected thus ends on All.
    _router->evt_ThemeEditStarted.Fire(TMBDeployment_State::Edit);
  }
}

// Runs for the tab that lost the selection as well as for the new one, so it looks for the
// selected tab instead of trusting the caller. With none selected the list stays as it is.
void TMBUIDeploymentInventory::onFurnitureSubTabValueChanged() {
  const std::pair<TMBKilnUIHudTab*, FurnitureTab> order[] = {
      {TabFurnitureAll.get(), FurnitureTab::All},
      {TabFurnitureRoof.get(), FurnitureTab::Roof},
      {TabFurnitureCeiling.get(), FurnitureTab::Ceiling},
      {TabFurnitureFloor.get(), FurnitureTab::Floor},
      {TabFurnitureCatOnly.get(), FurnitureTab::Unique}};
  for (auto [t, m] : order)
    if (t && t->Selected()) {
      UpdateSubTabList(m);
      if (TMBUIDeploymentInventoryList* l = list.get()) l->ResetPosition();
      return;
    }
}

// Brings the edit mode in line with the sub-tab before it builds the list, since the events below
// can change tabs and lists themselves.
void TMBUIDeploymentInventory::onThemeSubTabValueChanged() {
  const bool tree = TabThemeTree && TabThemeTree->Selected();
  if (_router) {
    if (tree) {
      // Theme mode must end before tree mode starts: its end puts the bar on the furniture tab,
      // and the start of tree mode then brings back the theme tab with Tree. The other way round
      // the bar would stay on furniture.
      if (BarFlag(&TMBGlobalStateMachine::IsEditThemeMode)) _router->evt_ThemeEditEnded.Fire();
      if (!BarFlag(&TMBGlobalStateMachine::IsEditTreeMode))
        _router->evt_TreeEditStarted.Fire(TMBDeployment_State::Edit);
    } else if (BarFlag(&TMBGlobalStateMachine::IsEditTreeMode)) {
      // Tree mode is not ended here; Evt_ThemeEditStarted does that when it finds the tree flag
      // still set.
      _router->evt_ThemeEditStarted.Fire(TMBDeployment_State::Edit);
    }
  }
  const std::pair<TMBKilnUIHudTab*, ThemeTab> order[] = {{TabThemeAll.get(), ThemeTab::All},
                                                         {TabThemeRoof.get(), ThemeTab::Roof},
                                                         {TabThemeWall.get(), ThemeTab::Wall},
                                                         {TabThemeFloor.get(), ThemeTab::Floor},
                                                         {TabThemeTree.get(), ThemeTab::Tree}};
  for (auto [t, m] : order)
    if (t && t->Selected()) {
      UpdateSubTabList(m);
      if (TMBUIDeploymentInventoryList* l = list.get()) l->ResetPosition();
      return;
    }
}

// Brings the bar to the theme tab when theme editing starts, whether the player chose the tab or
// something else fired the event.
void TMBUIDeploymentInventory::Evt_ThemeEditStarted(TMBDeployment_State) {
  ClearMainTabHandler();
  SelectMainTab(TabTheme.get());
  RegisterMainTabHandler();
  if (BarFlag(&TMBGlobalStateMachine::IsEditTreeMode)) {
    if (_router) _router->evt_TreeEditEnded.Fire();
    // Coming from tree mode by a click on, say, Wall, the player has already chosen a sub-tab.
    // Returning here keeps Wall instead of falling back to All, and onThemeSubTabValueChanged
    // builds its list.
    if (!TabThemeTree || !TabThemeTree->Selected()) return;
  }
  if (SceneObject* t = ThemeSubTabsRoot.get()) t->SetActive(true);
  // Detached so that selecting All is not taken for a choice by the player, which would run the
  // mode switch again.
  ClearThemeSubTabHandler();
  SelectThemeSubTab(ThemeTab::All);
  RegisterThemeSubTabHandler();
  HandleThemeTabActivated();
}

// Leaving theme mode always lands on the furniture tab, with the handlers detached so that no
// further event is fired.
void TMBUIDeploymentInventory::Evt_ThemeEditEnded() {
  ClearMainTabHandler();
  SelectMainTab(TabFurniture.get());
  RegisterMainTabHandler();
  HandleFurnitureTabActivated();
}

// Shows the theme tab with its Tree sub-tab, for editing as well as for trying on a theme from the
// shop.
void TMBUIDeploymentInventory::Evt_TreeEditStarted(TMBDeployment_State state) {
  ClearMainTabHandler();
  SelectMainTab(TabTheme.get());
  RegisterMainTabHandler();
  ClearThemeSubTabHandler();
  if (SceneObject* t = ThemeSubTabsRoot.get()) t->SetActive(true);
  SelectThemeSubTab(ThemeTab::Tree);
  // Must follow the selection of Tree, as it builds the list from currentThemeMode.
  HandleThemeTabActivated();
  RegisterThemeSubTabHandler();
  // For a theme tried on from the shop there is nothing to pick from the bar, so the cards and the
  // hide button give way to the panel with OK and cancel. Either of its buttons brings them back.
  if (state == TMBDeployment_State::PurchaseFromStore) {
    if (SceneObject* c = Content.get()) c->SetActive(false);
    if (SceneObject* s = ShowHideButton.get()) s->SetActive(false);
    if (SceneObject* p = TreePurchasePanel.get()) p->SetActive(true);
  }
}

void TMBUIDeploymentInventory::Evt_TreeEditEnded() {
  // Tree mode also ends when theme mode takes over. The bar then has to stay on the theme tab, not
  // jump to furniture.
  if (BarFlag(&TMBGlobalStateMachine::IsEditThemeMode)) return;
  ClearMainTabHandler();
  SelectMainTab(TabFurniture.get());
  RegisterMainTabHandler();
  HandleFurnitureTabActivated();
}

void TMBUIDeploymentInventory::OnClickToggleVisibility() {
  // The tutorial's guide keeps the bar as it is; the shop and cancel buttons are held back by the
  // same test.
  if (PanelGuided()) return;
  if (visibleState)
    MakeInVisible();
  else
    MakeVisible();
}

void TMBUIDeploymentInventory::OnClickInteriorShop() {
  if (PanelGuided()) return;
  // The controllers are reached by message name, so the bar needs no knowledge of which of them
  // opens the shop.
  if (SceneObject* c = controllers.get()) c->SendMessage("OpenInteriorShopUIOnClick");
}

void TMBUIDeploymentInventory::OnClickCancel() {
  if (PanelGuided()) return;
  if (SceneObject* c = controllers.get()) c->SendMessage("OnClickDeploymentCancel");
}

// During the guide saving is possible on the save step only; outside it there is no limit.
void TMBUIDeploymentInventory::OnClickSave() {
  // Read once at the start, because the events and the message below may move the tutorial on
  // before the last line needs the answer.
  const bool saveStep = AtSaveStep();
  if (PanelGuided() && !saveStep) return;
  if (_router) _router->evt_WantToHideCurrentUI.Fire();
  if (SceneObject* c = controllers.get()) c->SendMessage("OnClickDeploymentDone");
  // Told last, so the tutorial goes on only after the save has been asked for.
  if (saveStep && _router) _router->evt_TutorialUIButtonClicked.Fire(saveButton.get(), "*OnClickSave");
}

void TMBUIDeploymentInventory::OnClickTreePurchaseOK() {
  // Set through the SetTryingToBuyTreeTheme message. Without a row there is nothing to buy, and OK
  // just closes the panel.
  if (const TMBShopData* row = tryingToBuyTreeTheme) {
    // A purchase that cannot go out (no connection, or one still awaiting its answer) buys nothing:
    // the tree takes its own theme back as on a cancel, not left wearing one the player lacks.
    TMBNetwork* n = house::Network();
    if (!n || !n->ReqBuyItem(row->shop_id)) return OnClickTreePurchaseCancel();
    // Cleared once the request is out, so a second OK does not buy the theme again.
    tryingToBuyTreeTheme = nullptr;
  }
  if (SceneObject* c = Content.get()) c->SetActive(true);
  if (SceneObject* s = ShowHideButton.get()) s->SetActive(true);
  if (SceneObject* p = TreePurchasePanel.get()) p->SetActive(false);
}

// Also the way out when a purchase could not be sent. The bar is restored and the pending row
// forgotten before the event goes out, so listeners find the panel already closed.
void TMBUIDeploymentInventory::OnClickTreePurchaseCancel() {
  if (SceneObject* c = Content.get()) c->SetActive(true);
  if (SceneObject* s = ShowHideButton.get()) s->SetActive(true);
  if (SceneObject* p = TreePurchasePanel.get()) p->SetActive(false);
  tryingToBuyTreeTheme = nullptr;
  if (_router) _router->evt_TreeThemePurchaseCancel.Fire();
}

}  // namespace tmb
