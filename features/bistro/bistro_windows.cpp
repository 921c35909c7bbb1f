/*
 * Lists a bistro's menus as rows under four tabs and lets the player buy a locked one or open its
 * orders. The first part is a base shared by bistro windows: a per-window sprite cache, status
 * icons and product pictures that may arrive after the call. The menu window builds its frame once
 * in Awake; events, tab choices and closed dialogs then lead to Refresh, which discards the rows
 * and makes them anew from ListedMenus through AddMenu. Purchases pass through a confirmation
 * before a request is sent. The own scene and a friend's scene share this path but differ in data
 * source, icons and actions.
 */
#include "features/bistro/bistro_windows.h"

#include <algorithm>
#include <cmath>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "data/tables/small_tables.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "protocol/front/network.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

namespace bistro_windows_detail {

// The child is looked up first, so a null root or a missing path gives null and LabelOf is not
// called for it.
ui::Text* Label(SceneObject* root, std::string_view path) {
  return root && root->FindChild(std::string(path)) ? frame_parts::LabelOf(root, path) : nullptr;
}

ui::Image* ImageAt(SceneObject* root, std::string_view path) {
  return root && root->FindChild(std::string(path)) ? frame_parts::ImageOf(root, path) : nullptr;
}

// A null root or a missing child is ignored, so callers need not know whether a row template has
// the part.
void Show(SceneObject* root, std::string_view path, bool on) {
  if (SceneObject* o = root ? root->FindChild(std::string(path)) : nullptr) o->SetActive(on);
}

// Also activates the label, so a text hidden earlier comes back. An empty string does not hide it;
// use Show for that.
void SetText(SceneObject* root, std::string_view path, const std::string& text) {
  if (ui::Text* t = Label(root, path)) {
    t->set_text(text);
    t->object().SetActive(true);
  }
}

// A null sprite turns the image off, so it doesn't draw a blank rectangle. A later call with a
// sprite turns it on again.
void SetSprite(ui::Image* image, const std::shared_ptr<engine::Sprite>& sprite) {
  if (!image) return;
  image->set_sprite(sprite);
  image->set_enabled(sprite != nullptr);
}

// Null when the product table has no such row; Refresh leaves out a menu whose product is missing.
const TMBProductMetaData* ProductOf(const TMBBistroMenuMetaData& row) {
  return TMBMetaDataBinder::instance().itemMetaData().GetProductData(row.productId);
}

// Without user info the scene counts as the player's own, so callers then read the own bistro and
// never ask for a friend with an empty id.
bool IsMyScene() {
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  return !u || u->IsMyScene();
}

std::string SceneKakaoId() {
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  return u ? u->SceneInfo.KakaoId() : std::string();
}

}  // namespace bistro_windows_detail

namespace bwd = bistro_windows_detail;

// ---- TMBKilnUIBistroFullScreenWindow ----

TMBGlobalBistroContainer* TMBKilnUIBistroFullScreenWindow::Bistro() {
  // The shutdown check comes before instance(), so the binder is not touched while it is being
  // torn down. Callers must accept null.
  TMBGameContextBinder* c =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  return c ? c->bistroContainer() : nullptr;
}

TMBGlobalEventRouter* TMBKilnUIBistroFullScreenWindow::Router() {
  return GlobalRouter();
}

std::string TMBKilnUIBistroFullScreenWindow::Local(const std::string& key) {
  return TMBLocalization::Get(key);
}

// The menu flag selects the menu list's variant: LevelLimit gives Bistro_Icon08 with it and
// Bistro_Icon07 without. An empty name is a valid answer: CachedSprite turns it into null and
// SetSprite then hides the icon.
std::string TMBKilnUIBistroFullScreenWindow::StatusIcon(MyOrderState state, bool menu) {
  switch (state) {
    case MyOrderState::Avaiable:
    case MyOrderState::Invalid:
      return menu ? "Bistro_Icon04" : "";
    case MyOrderState::Complete:
      return "Bistro_Icon05";
    case MyOrderState::NoRemainMyOrderCnt:
    case MyOrderState::AlreadyOrder:
      return "Bistro_Icon09";
    case MyOrderState::NoStock:
      return "Bistro_Icon07";
    case MyOrderState::LevelLimit:
      return menu ? "Bistro_Icon08" : "Bistro_Icon07";
    case MyOrderState::ExceedMaxOrderCnt:
      return "Bistro_Icon06";
  }
  return {};
}

void TMBKilnUIBistroFullScreenWindow::ResetRows(ui::RectTransform* rows) {
  // Old rows are still children until the frame ends, next to the new ones. Deactivating them also
  // lets Rows() skip them and lets ShowProduct's late callback recognise a discarded row.
  if (!rows) return;
  // Gone at the end of the frame; out of sight at once.
  for (SceneObject* c : rows->object().children()) {
    c->SetActive(false);
    c->Destroy();
  }
}

void TMBKilnUIBistroFullScreenWindow::OnDestroy() {
  sprites.clear();
  TMBKilnUIFullScreenWindow::OnDestroy();
}

// Returns the window's one copy of a sprite. The sliced flag is part of the key, so the same atlas
// and name can be held both as a sliced and as a plain sprite.
std::shared_ptr<engine::Sprite> TMBKilnUIBistroFullScreenWindow::CachedSprite(const std::string& atlas,
                                                                              const std::string& name,
                                                                              bool sliced) {
  if (name.empty()) return nullptr;
  const std::string key = (sliced ? "Sliced/" : "") + atlas + "/" + name;
  if (auto it = sprites.find(key); it != sprites.end()) return it->second;
  std::shared_ptr<engine::Sprite> made = TMBNativeAtlas::CreateSprite(atlas, name, sliced);
  // A failed creation is not stored, so the next call tries again instead of finding a cached
  // null.
  if (made) sprites.emplace(key, made);
  return made;
}

std::shared_ptr<engine::Sprite> TMBKilnUIBistroFullScreenWindow::BistroSprite(const std::string& name,
                                                                              bool sliced) {
  return CachedSprite(BistroAtlas, name, sliced);
}

// Finds or makes a square icon under the parent. When a child of that name is reused, x, y and
// size are ignored and the child keeps its own layout.
ui::Image* TMBKilnUIBistroFullScreenWindow::Icon(SceneObject* parent, const std::string& name,
                                                 const std::shared_ptr<engine::Sprite>& sprite, float x,
                                                 float y, float size) {
  if (!parent) return nullptr;
  ui::Image* image = nullptr;
  ui::RectTransform* page = Page();
  // Directly under the page no lookup is made, so each such call makes a new image even if the
  // name is already taken there.
  if (!page || parent != &page->object()) {
    if (SceneObject* found = parent->FindChild(name)) {
      found->SetActive(true);
      image = frame_parts::ImageOf(found, "");
    }
  }
  if (!image) {
    ui::RectTransform* rect = TMBKilnUI::Rect(parent, name, {x, y}, {size, size});
    image = TMBKilnUI::Image(rect, nullptr, {1, 1, 1, 1}, false);
    image->set_preserve_aspect(true);
  }
  bwd::SetSprite(image, sprite);
  return image;
}

// Null for other bonus types or when neither atlas has the picture; AddMenu then hides both the
// bonus icon and its amount.
std::shared_ptr<engine::Sprite> TMBKilnUIBistroFullScreenWindow::SellBonusSprite(
    const TMBProductMetaData& p) {
  const char* name = p.sellBonusType == SELL_BONUS_TYPE_BELL   ? "Bell_small"
                     : p.sellBonusType == SELL_BONUS_TYPE_CASH ? "Gem_small"
                     : p.sellBonusType == SELL_BONUS_TYPE_EXP  ? "Exp_small"
                                                               : nullptr;
  if (!name) return nullptr;
  // The bistro atlas has precedence; the common atlas is asked when it lacks the name.
  if (auto s = BistroSprite(name)) return s;
  return CachedSprite(CommonAtlas, name, false);
}

// Tries the native atlas at once and otherwise asks the atlas container, whose answer may come
// after this call has returned. Both ways end in ApplyProduct, so size and position come out the
// same.
void TMBKilnUIBistroFullScreenWindow::ShowProduct(ui::Image* image, const TMBProductMetaData& product,
                                                  bool useOriginalSize, float originalSizeScale) {
  if (!image) return;
  // Read before the picture is applied, because ApplyProduct moves the image and measures its
  // offset from this position. The callback carries the value along for the same reason.
  const Vector2 authored = ui::RectTransform::Of(image->object())->anchored_position();
  const std::string atlas = TMBGlobalAtlasContainer::GetItemAtlasName(product.itemId);
  const std::string icon = product.icon;
  if (auto sprite = CachedSprite(TMBGlobalAtlasContainer::IconAtlasPath + atlas, icon, false)) {
    ApplyProduct(image, atlas, icon, sprite, useOriginalSize, originalSizeScale, authored);
    return;
  }
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalAtlasContainer* atlases = ctx ? ctx->atlasContainer() : nullptr;
  // With nowhere to load from, the image is hidden instead of keeping an earlier product's
  // picture.
  if (!atlases || atlas.empty()) {
    bwd::SetSprite(image, nullptr);
    return;
  }
  // The callback holds object references, not raw pointers: a Refresh can destroy the row, or the
  // window can go, before the source arrives.
  engine::ObjectRef<TMBKilnUIBistroFullScreenWindow> self(this);
  engine::ObjectRef<ui::Image> target(image);
  atlases->GetNativeIconSource(atlas, [self, target, atlas, icon, useOriginalSize, originalSizeScale,
                                       authored](const TMBGlobalAtlasContainer::IconSource& source) {
    TMBKilnUIBistroFullScreenWindow* w = self.get();
    ui::Image* i = target.get();
    // ResetRows deactivates a row before destroying it, so an answer for a discarded row stops
    // here. The image is also left as it is when no source came.
    if (!w || !i || !source || !i->object().active_in_hierarchy()) return;
    // The prefix keeps these sprites apart from the native ones, which share the same map.
    const std::string key = "Bundle/" + atlas + "/" + icon;
    std::shared_ptr<engine::Sprite> sprite;
    if (auto it = w->sprites.find(key); it != w->sprites.end()) {
      sprite = it->second;
    } else if ((sprite = source(icon))) {
      w->sprites.emplace(key, sprite);
    }
    // The sprite may still be null if the source lacks the icon; ApplyProduct then hides the
    // image, and nothing was cached.
    w->ApplyProduct(i, atlas, icon, sprite, useOriginalSize, originalSizeScale, authored);
  });
}

void TMBKilnUIBistroFullScreenWindow::ApplyProduct(ui::Image* image, const std::string& atlas,
                                                   const std::string& icon,
                                                   const std::shared_ptr<engine::Sprite>& sprite,
                                                   bool useOriginalSize, float scale, Vector2 authored) {
  bwd::SetSprite(image, sprite);
  if (!sprite || !useOriginalSize) return;
  TMBNativeAtlas::ApplyOriginalIconSize(image, atlas, icon, authored);
  ui::RectTransform* r = ui::RectTransform::Of(image->object());
  r->set_size_delta(r->size_delta() * scale);
  // Scales the offset from the authored position, not the position itself. With authored (10, 20),
  // an image moved to (14, 20) and scale 0.5, the offset (4, 0) becomes (2, 0) and the image lands
  // on (12, 20). A scale of 1 changes nothing.
  r->set_anchored_position(authored + (r->anchored_position() - authored) * scale);
}

// ---- TMBUIFSWindowBistroMenu ----

const std::array<const char*, TMBUIFSWindowBistroMenu::kTabCount>& TMBUIFSWindowBistroMenu::TabCaptions() {
  // In tab order: all, ordinary, premium and special menus. The indices must match the cases of
  // ShowsUnderTab.
  static const std::array<const char*, kTabCount> captions{"전체메뉴", "일반메뉴", "고급메뉴", "특수메뉴"};
  return captions;
}

// A function-local static, so the choice outlives the window: OnClickClose writes it through the
// reference and the next OnOpen reads it.
int& TMBUIFSWindowBistroMenu::lastTab() {
  static int tab = 0;
  return tab;
}

// The tabs are filters, not a partition. A menu with cash 5 and catId 7 shows under tabs 2 and 3,
// and a free starter pack without a cat under 1 and 2. Tab 0 and unknown indices let everything
// through.
bool TMBUIFSWindowBistroMenu::ShowsUnderTab(const TMBBistroMenuMetaData& m, int tab) {
  switch (tab) {
    case 1:
      return m.cash == 0 && m.catId == 0;
    case 2:
      return m.cash > 0 || m.isStarterPack;
    case 3:
      return m.catId != 0;
    default:
      return true;
  }
}

TMBUIFSWindowBistroMenu::TMBUIFSWindowBistroMenu() {
  _identifier = "BistroMenu";
  AnswerMessage("OnOpen", &TMBUIFSWindowBistroMenu::OnOpen);
}

// Of this class's own fields the copy takes over the font alone; tabs, list references and
// subscriptions belong to the source window. The message answer is registered again for the copy.
TMBUIFSWindowBistroMenu::TMBUIFSWindowBistroMenu(const TMBUIFSWindowBistroMenu& o)
    : engine::ComponentOf<TMBUIFSWindowBistroMenu, TMBKilnUIBistroFullScreenWindow>(o),
      menuStatusFont(o.menuStatusFont) {
  _identifier = "BistroMenu";
  AnswerMessage("OnOpen", &TMBUIFSWindowBistroMenu::OnOpen);
}

void TMBUIFSWindowBistroMenu::Awake() {
  TMBKilnUIBistroFullScreenWindow::Awake();
  Build();
}

void TMBUIFSWindowBistroMenu::Build() {
  // A second call would add another listener to each tab and subscribe to the events twice.
  if (built_) return;
  built_ = true;
  if (!menuStatusFont) menuStatusFont = messageFont;
  auto [scroll, content] = VerticalList("BistroMenu");
  list = scroll;
  rows = content;
  ui::RectTransform* controls = LoadListControls("BistroStore");
  // Root stays null if the controls failed to load; the tab loop and the label lookup below both
  // tolerate that.
  SceneObject* root = controls ? &controls->object() : nullptr;
  for (int i = 0; i < kTabCount; ++i) {
    SceneObject* tab = root ? root->FindChild("Header/Tabs/Tab" + std::to_string(i)) : nullptr;
    // A missing tab leaves its slot empty, and TabButton then returns null for that index.
    if (!tab) continue;
    const size_t at = static_cast<size_t>(i);
    tabs[at] = frame_parts::ButtonOf(tab, "");
    BindListCaption(bwd::Label(tab, "Caption"), TabCaptions()[at]);
    engine::ObjectRef<TMBUIFSWindowBistroMenu> self(this);
    tabs[at]->on_click().AddListener([self, i] {
      if (self) self->SelectTab(i);
    });
  }
  reopenTime = BindListCaption(bwd::Label(root, "Header/Countdown"), "");
  if (TMBGlobalEventRouter* r = Router()) {
    using W = TMBUIFSWindowBistroMenu;
    // These handlers may fire while the window is hidden; Refresh returns early then, and OnOpen
    // rebuilds the list through SelectTab.
    subscriptions_.On(r->evt_BistroMenuChanged, this, &W::Refresh)
        .On(r->evt_BistroOrderChanged, this, &W::Refresh)
        .On(r->evt_GlobalDialogDeactivated, this, &W::OnDialogClosed);
  }
}

void TMBUIFSWindowBistroMenu::OnDestroy() {
  // The subscriptions were made with a raw this, so they are dropped before the base class tears
  // the window down.
  subscriptions_.Clear();
  TMBKilnUIBistroFullScreenWindow::OnDestroy();
}

ui::Button* TMBUIFSWindowBistroMenu::TabButton(int tab) const {
  return tab >= 0 && tab < kTabCount ? tabs[static_cast<size_t>(tab)].get() : nullptr;
}

void TMBUIFSWindowBistroMenu::OnOpen() {
  if (TMBGlobalEventRouter* r = Router()) r->evt_SoundPlayRequested.Fire("Sounds/sfx/SFX_Restaurant_Enter");
  // Selecting the remembered tab also fills the list, so no separate Refresh is needed. The clock
  // is set right after, without waiting for the next tick in Update.
  SelectTab(lastTab());
  UpdateClock();
}

void TMBUIFSWindowBistroMenu::OnClickClose() {
  lastTab() = SelectedTabIndex;
  TMBKilnUIBistroFullScreenWindow::OnClickClose();
}

void TMBUIFSWindowBistroMenu::SelectTab(int index) {
  // Also guards the array accesses that depend on the index: anything outside 0 to 3 becomes the
  // first tab.
  if (index < 0 || index >= kTabCount) index = 0;
  SelectedTabIndex = index;
  if (TMBGlobalEventRouter* r = Router()) r->evt_SoundClipRequested.Fire(1);  // the global click
  std::vector<engine::ObjectRef<ui::Button>> buttons(tabs.begin(), tabs.end());
  TMBCatalogPageControls::ShowSelectedTab(buttons, index, false);
  Refresh();
  // Must come after Refresh, which restores the previous scroll position. A newly chosen tab
  // starts at the top, with leftover scrolling stopped.
  if (ui::ScrollRect* l = list.get()) {
    l->StopMovement();
    l->set_vertical_normalized_position(1);
  }
}

void TMBUIFSWindowBistroMenu::OnDialogClosed(SceneObject* owner) {
  if (!owner) return;
  // Another bistro window closing may leave this list out of date, so it is rebuilt. Other
  // dialogs, and this window's own closing, are ignored.
  if (owner->GetComponent<TMBKilnUIBistroFullScreenWindow>() && owner != &object()) Refresh();
}

void TMBUIFSWindowBistroMenu::Update() {
  // Unscaled time keeps the countdown running when game time is slowed or paused. After a tick at
  // 10.3 the next comes at the first frame from 11.3 on.
  const float now = object().runtime().time().unscaled_time();
  if (now < nextTick) return;
  nextTick = now + 1;
  UpdateClock();
}

void TMBUIFSWindowBistroMenu::UpdateClock() {
  ui::Text* t = reopenTime.get();
  TMBGlobalBistroContainer* bistro = Bistro();
  if (!t || !bistro) return;
  // The own bistro's day, in a friend's house too; from the day's end until the controller moves it
  // on, zero seconds.
  const int32_t left = state::CoolSeconds(bistro->ExpireTime);
  t->set_text(TMBKilnUI::ConvertColorMarkup(
      TMBLocalizedFormat("@BistroReopenTimeFormat", TMBGlobalUtil::MakeTimeString(left)) + "[-]"));
}

// Collects what the current tab shows, already filtered and sorted. Entries returned here have a
// non-null MenuData, which the sort, Refresh and AddMenu rely on without checking.
std::vector<TMBBistroMenuPtr> TMBUIFSWindowBistroMenu::ListedMenus() const {
  std::vector<TMBBistroMenuPtr> out;
  TMBGlobalBistroContainer* bistro = Bistro();
  if (!bistro) return out;
  const bool own = bwd::IsMyScene();
  std::vector<TMBBistroMenuPtr> source;
  if (own) {
    source = bistro->MenuEntries();
  } else if (auto info = bistro->GetFriendMenuInfo(bwd::SceneKakaoId())) {
    source = info->MenuEntries();
  }
  for (const TMBBistroMenuPtr& e : source) {
    const TMBBistroMenuMetaData* row = e ? e->MenuData() : nullptr;
    if (!row || !e->isValid()) continue;
    // Locked menus are listed in the own bistro alone, and there without starter packs. A friend's
    // list holds opened menus only.
    if (!e->IsOpened() && !(own && !row->isStarterPack)) continue;
    if (!ShowsUnderTab(*row, SelectedTabIndex)) continue;
    out.push_back(e);
  }
  // Opened before locked, then free before paid, then by ascending id. An opened paid menu 3, an
  // opened free menu 9 and a locked free menu 1 come out as 9, 3, 1.
  std::stable_sort(out.begin(), out.end(), [](const TMBBistroMenuPtr& a, const TMBBistroMenuPtr& b) {
    if (a->IsOpened() != b->IsOpened()) return a->IsOpened();
    const bool aFree = a->MenuData()->cash == 0, bFree = b->MenuData()->cash == 0;
    if (aFree != bFree) return aFree;
    return a->MenuId() < b->MenuId();
  });
  return out;
}

void TMBUIFSWindowBistroMenu::Refresh() {
  if (!is_active_and_enabled()) return;
  ui::ScrollRect* l = list.get();
  ui::RectTransform* content = rows.get();
  // Taken before the rows go, since the rebuild changes the content's height, and put back at the
  // end so an event does not make the list jump.
  const float position = l ? l->vertical_normalized_position() : 1.0f;
  ResetRows(content);
  const bool own = bwd::IsMyScene();
  const std::string friendId = own ? std::string() : bwd::SceneKakaoId();
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  const int32_t level = u ? u->MyInfo.Level() : 0;
  int index = 0;
  for (const TMBBistroMenuPtr& e : ListedMenus()) {
    const TMBProductMetaData* product = bwd::ProductOf(*e->MenuData());
    // Skipped before index is advanced, so a menu without a product leaves no gap between rows.
    if (!product) continue;
    AddMenu(e, *product, own, friendId, level, index++);
  }
  // The height follows from the count: 7 rows need 7 times MenuRowHeight, and no rows give zero.
  if (content) content->set_size_delta({content->size_delta().x, static_cast<float>(index) * MenuRowHeight});
  if (l) l->set_vertical_normalized_position(position);
}

std::vector<SceneObject*> TMBUIFSWindowBistroMenu::Rows() const {
  std::vector<SceneObject*> out;
  // Rows discarded by ResetRows remain children until the frame ends; the active check leaves them
  // out.
  if (ui::RectTransform* content = rows.get())
    for (SceneObject* c : content->object().children())
      if (c->active_self()) out.push_back(c);
  return out;
}

SceneObject* TMBUIFSWindowBistroMenu::Row(int32_t menuId) const {
  for (SceneObject* r : Rows())
    if (r->name() == "Menu" + std::to_string(menuId)) return r;
  return nullptr;
}

std::string TMBUIFSWindowBistroMenu::LockedText(const TMBBistroMenuEntry& entry) {
  const TMBBistroMenuMetaData* row = entry.MenuData();
  if (!row) return {};
  // A price takes precedence over a cat: a menu with cash 5 and a catId still names the required
  // level. Only a free menu tied to a cat goes on to the cat's name.
  if (row->cash >= 1 || row->catId == 0)
    return TMBLocalizedFormat("@BistroLockedMenuUserLevel", row->limitLevel);
  std::string name;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  // The player's own cat of that id supplies the name; if there is none, or its name is empty, the
  // kind's name from the tables is used.
  if (TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr) {
    const int32_t catId = row->catId;
    if (auto cat = cats->GetCatProperty([catId](const TMBCatProperty& c) { return c.catId == catId; }))
      name = cat->Name();
  }
  if (name.empty())
    if (const TMBCatMetaData* kind = TMBMetaDataBinder::instance().itemMetaData().GetCatData(row->catId))
      name = kind->name;
  // The cat's name is the player's own text: no markup of it takes effect.
  return TMBLocalizedFormat("@BistroLockedMenuCat", TMBMarkup::Escape(name), 10);
}

// Makes one row: picture and price first, then state and times, then what a click does. The index
// sets the vertical place and must count shown rows only.
void TMBUIFSWindowBistroMenu::AddMenu(const TMBBistroMenuPtr& entry, const TMBProductMetaData& product,
                                      bool own, const std::string& friendId, int32_t level, int index) {
  ui::RectTransform* content = rows.get();
  const TMBBistroMenuMetaData& menu = *entry->MenuData();
  // Rows are placed by their centre, downwards from the top of the content: index 0 sits at -0.5
  // row heights and index 2 at -2.5.
  ui::RectTransform* r =
      content ? ListRow(&content->object(), "BistroStore", "Menu" + std::to_string(entry->MenuId()),
                        {0, -MenuRowHeight * (static_cast<float>(index) + 0.5f)})
              : nullptr;
  if (!r) return;
  SceneObject* o = &r->object();
  o->SetActive(true);
  const bool opened = entry->IsOpened();
  ui::Image* background = frame_parts::ImageOf(o, "");
  bwd::SetSprite(background,
                 BistroSprite(opened ? "Bistro_MenuList_normal" : "Bistro_MenuList_disable", true));
  // SetSprite turns the image off when the sprite is missing; the row's background stays enabled
  // regardless.
  if (background) background->set_enabled(true);
  if (ui::Image* image = bwd::ImageAt(o, "Product")) ShowProduct(image, product, true, 1);
  bwd::SetText(o, "ProductName", product.name);

  // The sale reward.
  if (SceneObject* prices = o->FindChild("Prices")) {
    if (!own) {
      ui::RectTransform* pr = ui::RectTransform::Of(*prices);
      // The shift is relative to the current position, so it must be applied once per row.
      pr->set_anchored_position(pr->anchored_position() + Vector2{0, -12});
    }
    bwd::SetText(prices, "SaleReward", Local("@BistroStore_SaleReward"));
    bwd::SetSprite(bwd::ImageAt(prices, "Money"), BistroSprite("Product_Money"));
    bwd::SetText(prices, "Price", std::to_string(product.sellPrice));
    auto bonus = product.sellBonus >= 1 ? SellBonusSprite(product) : nullptr;
    bwd::Show(prices, "Bonus", bonus != nullptr);
    bwd::Show(prices, "BonusAmount", bonus != nullptr);
    if (bonus) {
      bwd::SetSprite(bwd::ImageAt(prices, "Bonus"), bonus);
      bwd::SetText(prices, "BonusAmount", std::to_string(product.sellBonus));
    }
  }

  // State, status text and times.
  TMBGlobalBistroContainer* bistro = Bistro();
  // An empty string means the part is not shown; the branches below fill in just what applies to
  // the row.
  std::string status, statusText, useTime, saleEnd;
  if (!own) {
    // In a friend's bistro the icon tells the visitor's own order state, and no stock or time
    // texts are set.
    status = bistro ? StatusIcon(bistro->GetMyOrderState(friendId, entry->MenuId()), true) : "";
  } else if (opened) {
    const bool full = bistro && bistro->IsFullyAccepted(menu);
    // An order of this menu in any state other than "A" counts as waiting.
    const bool waiting = bistro && bistro->GetOrderEntry([&](const TMBBistroOrderEntry& e) {
      return e.menuid == entry->MenuId() && e.state != "A";
    }) != nullptr;
    // Full wins over waiting: a menu with no room left shows Bistro_Icon07 even if orders are
    // still unanswered.
    status = full ? "Bistro_Icon07" : waiting ? "Bistro_Icon02" : "Bistro_Icon01";
    statusText =
        TMBLocalizedFormat("@BistroStockCountFormat", bistro ? bistro->StockLeft(menu) : menu.acceptCnt);
    if (entry->ExpireTime() > 0) {
      const int32_t left = state::CoolSeconds(entry->ExpireTime());
      // The remaining seconds are added to the current time to give an end moment: 3600 left shows
      // the device's local time one hour from now.
      useTime = TMBLocalizedFormat("@Bistro_ExpireTimeFormat",
                                   TMBClock::ToDeviceLocal(TMBClock::GetSystemTime() + left));
    }
  } else {
    status = "Bistro_Icon03";
    statusText = TMBLocalizedFormat("@BistroAcceptCountFormat", menu.acceptCnt);
    // Only a paid menu with a limited period shows how long it will last once bought; this is a
    // duration, unlike the end moment of an opened menu.
    if (menu.cash >= 1 && menu.period >= 1) {
      useTime = TMBGlobalUtil::MakeTimeString(menu.period);
      // The table holds ticks, so the epoch's ticks are subtracted before dividing: a value 50
      // seconds' worth of ticks past the epoch gives 50.
      if (menu.end_saleTime.IsSet())
        saleEnd = TMBLocalizedFormat(
            "@Bistro_SaleEndTimeFormat",
            TMBDateTime::FromCivilSeconds((menu.end_saleTime.ticks - TMBTableDateTime::kUnixEpochTicks) /
                                          TMBTableDateTime::kTicksPerSecond));
    }
  }
  bwd::Show(o, "UseTime", !useTime.empty());
  if (!useTime.empty()) {
    SceneObject* group = o->FindChild("UseTime");
    bwd::SetSprite(bwd::ImageAt(group, "Icon"), BistroSprite("Special_Period"));
    bwd::SetText(group, "Title", Local("@Bistro_UseTime"));
    bwd::SetText(group, "Time", useTime);
  }
  bwd::Show(o, "SaleTimeTag", !saleEnd.empty());
  if (!saleEnd.empty()) {
    SceneObject* tag = o->FindChild("SaleTimeTag");
    bwd::SetSprite(bwd::ImageAt(tag, "Background"), CachedSprite("UI/Atlas/TMB_Above", "Limited_Tag", false));
    bwd::SetText(tag, "Label", saleEnd);
  }
  bwd::SetSprite(bwd::ImageAt(o, "State"), BistroSprite(status));
  bwd::Show(o, "Lock", !opened);
  if (!opened) bwd::SetSprite(bwd::ImageAt(o, "Lock"), BistroSprite("Bistro_MenuLock"));
  // Both labels start hidden, then at most one is shown: Stock for an opened menu, Availability
  // for a locked one.
  bwd::Show(o, "Stock", false);
  bwd::Show(o, "Availability", false);
  if (own && !statusText.empty()) {
    ui::Text* t = bwd::Label(o, opened ? "Stock" : "Availability");
    if (t) {
      t->set_text(statusText);
      if (opened && menuStatusFont) TMBKilnUI::ApplyFont(t, menuStatusFont);
      t->object().SetActive(true);
    }
  }

  // Buying, the requirement of a locked menu, and the row's own button.
  const bool buyable = own && !opened && menu.cash >= 1 && level >= menu.limitLevel;
  bwd::Show(o, "BuyMenu", buyable);
  bwd::Show(o, "Requirement", false);
  engine::ObjectRef<TMBUIFSWindowBistroMenu> self(this);
  if (buyable) {
    bwd::Label(o, "BuyMenu/Label");  // the price's label, made when the row's template has none
    BindListAction(o, "BuyMenu", std::to_string(menu.cash), [self, entry] {
      if (self) self->BuyMenu(entry);
    });
  } else if (own && !opened) {
    const std::string locked = LockedText(*entry);
    if (!locked.empty()) {
      if (ui::Text* t = bwd::Label(o, "Requirement")) {
        // Converting here is harmless to a cat's name, because LockedText has already escaped it;
        // markup in the localized format still takes effect.
        t->set_text(TMBKilnUI::ConvertColorMarkup(locked));
        if (menuStatusFont) TMBKilnUI::ApplyFont(t, menuStatusFont);
        t->object().SetActive(true);
      }
    }
  }
  ui::Button* button = frame_parts::ButtonOf(o, "");
  if (!button) return;
  const int32_t menuId = entry->MenuId();
  bool enabled = true;
  std::function<void()> action;
  // A click opens the orders in a friend's bistro or for a valid opened menu, and buys a buyable
  // one. For other rows the button is made non-interactable and gets no listener.
  if (!own || (opened && entry->isValid())) {
    action = [menuId] {
      if (TMBGlobalEventRouter* r = Router()) r->evt_UIOpenBistroOrder.Fire(menuId);
    };
  } else if (!opened && buyable) {
    action = [self, entry] {
      if (self) self->BuyMenu(entry);
    };
  } else {
    enabled = false;
  }
  button->set_interactable(enabled);
  if (action) button->on_click().AddListener(std::move(action));
}

// Checks the sale and the balance, then asks for confirmation. Nothing is deducted or unlocked
// here; the list is rebuilt when the menu or order events fire.
void TMBUIFSWindowBistroMenu::BuyMenu(const TMBBistroMenuPtr& entry) {
  TMBGlobalEventRouter* r = Router();
  const TMBBistroMenuMetaData* menu = entry ? entry->MenuData() : nullptr;
  if (!r || !menu) return;
  if (!menu->IsInSaleTime() || menu->cash <= 0) {
    r->evt_NotifyPopupShow.Fire(Local("@GlobalPopupTitle"), Local("@BistroMenuFailCanNotBuy"), nullptr,
                                false);
    return;
  }
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  // Missing user info counts as no gems, so the player is led to the exchange booth. The same
  // happens with 20 gems and a price of 30; exactly 30 goes on to the confirmation.
  const int32_t gems = u ? u->MyInfo.Cash() : 0;
  if (gems < menu->cash) {
    // The exchange centre answers this; nothing is sent for the menu.
    auto ok = std::make_shared<TMBUIOKProcedure>([] {
      if (TMBGlobalEventRouter* router = Router())
        router->evt_GotoExchangeBoothConfirmed.Fire(
            static_cast<TMBCashShopData_MoneyType>(TMBCashShopData::MoneyType::cash));
    });
    r->evt_OKCancelPopupShow.Fire(Local("@GlobalOKCancelTitle"), Local("@AskGoToExchangeBoothGemVersion"), ok,
                                  TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), false);
    return;
  }
  const int32_t menuId = entry->MenuId();
  // The request goes out only on confirmation. The procedure keeps just the menu id and looks up
  // the network at that time, so it does not depend on this window still existing.
  auto ok = std::make_shared<TMBUIOKProcedure>([menuId] {
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    if (TMBNetwork* n = b ? b->Network() : nullptr) n->ReqOpenMenu(menuId);
  });
  r->evt_OKCancelPopupShow.Fire(Local("@GlobalOKCancelTitle"),
                                TMBLocalizedFormat("@BistroOpenMenuFormat", menu->cash), ok,
                                TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), true);
}

}  // namespace tmb
