/*
 * Runs the beauty shop window, where decorations are tried on a preview cat and bought together.
 * The preview cat's record is the working state: Equip and Unequip change what it wears, and
 * Refresh then rebuilds the offers, the basket, the totals and the buttons by comparing it with
 * the selected cat's record. Row clicks don't call the window directly but fire router events it
 * subscribed to in Build. ChangeCat must have picked a cat before Refresh does anything. OnBuy
 * sends one request for the four parts, and the cat-change event or the reply packet brings the
 * next Refresh.
 */
#include "features/shops/beauty_shop.h"

#include <algorithm>
#include <cmath>

#include "core/atlas_container.h"
#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/shop_tables.h"
#include "data/tables/table_common.h"
#include "engine/media/animation.h"
#include "engine/media/rendering.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_rotators.h"
#include "features/cats/cat_keeping.h"
#include "features/shops/shop_tabs.h"
#include "protocol/messages_fwd.tmb.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/price_rows.h"
#include "world/base/cat_makeup_handler.h"
#include "world/base/cat_view.h"
#include "world/base/render_texture_cat.h"
#include "world/base/tables.h"
#include "world/house/cats.h"
#include "world/house/house_checks.h"

namespace tmb {

using engine::SceneObject;
namespace ui = engine::ui;

namespace {

constexpr float kBeautyIdleMin = 10, kBeautyIdleMax = 30;
// Basket rows go downwards from the top: with these numbers the four possible rows sit at 65, 22,
// -21 and -64.
constexpr float kBasketTop = 65, kBasketStep = 43;

void BeautyShow(SceneObject* root, std::string_view path, bool on) {
  SceneObject* o = root ? (path.empty() ? root : root->FindChild(std::string(path))) : nullptr;
  if (o && o->active_self() != on) o->SetActive(on);
}

ui::Text* BeautyLabel(SceneObject* root, std::string_view path) {
  return root && root->FindChild(std::string(path)) ? frame_parts::LabelOf(root, path) : nullptr;
}

void BeautyText(SceneObject* root, std::string_view path, const std::string& text) {
  if (ui::Text* t = BeautyLabel(root, path)) t->set_text(text);
}

const TMBCatDecoMetaData* BeautyDeco(int32_t itemId) {
  return world::Items().GetCatDecoData(itemId);
}

int32_t BeautyPlayerLevel() {
  TMBGlobalUserInfo* u = GlobalUserInfo();
  return u ? u->MyInfo.Level() : 0;
}

// ChangeCat and SelectCatById both index into this list, so the filtering has to be the same for
// both. Cats without a record are dropped here, which lets callers read property without a check.
// With no game context the list is empty.
std::vector<TMBCatAI*> BeautyCats() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  std::vector<TMBCatAI*> out = cats ? cats->Cats() : std::vector<TMBCatAI*>{};
  std::erase_if(out, [](TMBCatAI* c) { return !c || !c->property; });
  return out;
}

// A money row's price after the cats' skill for cheaper decorations, by the shop rows' one reckoning,
// which the server charges too.
int32_t BeautyMoneyPrice(const TMBShopData& row) {
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  return house::ShopRowPrice(row, ctx ? ctx->catSkillContainer() : nullptr);
}

// The first row of the shop table that sells the item, whatever its sale time.
const TMBShopData* BeautyRowOf(int32_t itemId) {
  for (const auto& row : world::Shops().Datas())
    if (row && row->itemid == itemId && row->buy_type != 0) return row.get();
  return nullptr;
}

// Table times are counted in ticks from their own origin; taking off the Unix epoch's tick count
// first makes the quotient seconds since 1970.
TMBDateTime BeautyCivil(const TMBTableDateTime& t) {
  return TMBDateTime::FromCivilSeconds((t.ticks - TMBTableDateTime::kUnixEpochTicks) /
                                       TMBTableDateTime::kTicksPerSecond);
}

void BeautyDestroyChildren(ui::RectTransform* parent) {
  if (!parent) return;
  // Gone at the end of the frame; out of sight and out of the lookups at once.
  for (SceneObject* c : parent->object().children()) {
    c->SetActive(false);
    c->set_name("");
    c->Destroy();
  }
}

}  // namespace

// ---- TMBBeautyShopNewItemFinder ----

bool TMBBeautyShopNewItemFinder::Find(CatDecoPartType part) {
  for (const auto& row : world::Shops().Datas()) {
    if (!row || row->buy_type == 0 || !row->isNew) continue;
    const TMBCatDecoMetaData* deco = BeautyDeco(row->itemid);
    if (deco && deco->decoPart == part) return true;
  }
  return false;
}

// ---- TMBUIFSWindowBeautyShop ----

const std::array<CatDecoPartType, TMBUIFSWindowBeautyShop::kTabCount>& TMBUIFSWindowBeautyShop::tabOrders() {
  // The position in this array is the tab number: the badges, the captions in Build and the order
  // of the basket rows follow it. A change of order here needs the same change in kCaptions.
  static const std::array<CatDecoPartType, kTabCount> order{CATDECO_PARTTYPE_HEAD, CATDECO_PARTTYPE_FACE,
                                                            CATDECO_PARTTYPE_FRONT, CATDECO_PARTTYPE_BACK};
  return order;
}

const std::vector<PassiveType>& TMBUIFSWindowBeautyShop::HeaderSkills() {
  static const std::vector<PassiveType> skills{PASSIVE_BUY_CATDECO_MONEY_PER};
  return skills;
}

TMBUIFSWindowBeautyShop::TMBUIFSWindowBeautyShop() {
  _identifier = Identifier;
  AnswerMessage("OnOpen", &TMBUIFSWindowBeautyShop::OnOpen);
}

// A copy answers what its original answers; its parts are its own, made when it wakes.
TMBUIFSWindowBeautyShop::TMBUIFSWindowBeautyShop(const TMBUIFSWindowBeautyShop& o) : ComponentOf(o) {
  _identifier = Identifier;
  AnswerMessage("OnOpen", &TMBUIFSWindowBeautyShop::OnOpen);
}

CatDecoPartType TMBUIFSWindowBeautyShop::currentCatDecoPartType() const {
  return tabOrders()[static_cast<size_t>(std::clamp(SelectedTabIndex, 0, kTabCount - 1))];
}

void TMBUIFSWindowBeautyShop::Awake() {
  TMBKilnUIFullScreenWindow::Awake();
  Build();
}

void TMBUIFSWindowBeautyShop::Build() {
  // Runs once. Without a page it leaves built_ false, so OnOpen can try again when Awake came too
  // early. A second full run would add the tab listeners and the subscriptions twice.
  if (built_ || !Page()) return;
  built_ = true;
  auto [scroll, content] = VerticalList("BeautyItems");
  list = scroll;
  rows = content;
  ui::RectTransform* controls = LoadListControls("BeautyStore");
  SceneObject* root = controls ? &controls->object() : nullptr;
  // The buttons hold a handle instead of a bare pointer: a click that comes after the window is
  // gone finds null and does nothing.
  engine::ObjectRef<TMBUIFSWindowBeautyShop> self(this);
  auto call = [self](auto f) {
    return [self, f] {
      if (TMBUIFSWindowBeautyShop* w = self.get()) f(*w);
    };
  };
  if (SceneObject* model = root ? root->FindChild("CatPreview/Model") : nullptr) {
    catTexture = model->GetComponent<ui::RawImage>();
    if (!catTexture) catTexture = model->AddComponent<ui::RawImage>();
    rotator = model->GetComponent<TMBUICatDragRotator>();
    if (!rotator) rotator = model->AddComponent<TMBUICatDragRotator>();
  }
  if (SceneObject* bar = root ? root->FindChild("CatPreview/NameBar") : nullptr) {
    nameLabel = BindListCaption(BeautyLabel(bar, "CatName"), TMBLocalization::Get("@BeautyStore_Cat"));
    prevCatBtn =
        BindListAction(bar, "PreviousCat", "", call([](TMBUIFSWindowBeautyShop& w) { w.ChangeCat(-1); }));
    nextCatBtn = BindListAction(bar, "NextCat", "", call([](TMBUIFSWindowBeautyShop& w) { w.ChangeCat(1); }));
  }
  static constexpr const char* kCaptions[kTabCount] = {"@BeautyStore_Head", "@BeautyStore_Face",
                                                       "@BeautyStore_Chest", "@BeautyStore_Back"};
  for (int i = 0; i < kTabCount; ++i) {
    const size_t at = static_cast<size_t>(i);
    SceneObject* tab = root ? root->FindChild("TabStrip/Tab" + std::to_string(i)) : nullptr;
    if (!tab) continue;
    tabs[at] = frame_parts::ButtonOf(tab, "");
    if (tab->FindChild("Label"))
      BindListCaption(BeautyLabel(tab, "Label"), TMBLocalization::Get(kCaptions[i]));
    tabs[at]->on_click().AddListener(call([i](TMBUIFSWindowBeautyShop& w) { w.SelectTab(i); }));
    tabBadges[at] = tab->FindChild("New");
    selectedTabBadges[at] = tab->FindChild("Selected/New");
  }
  if (SceneObject* purchase = root ? root->FindChild("Purchase") : nullptr) {
    wishlist = frame_parts::RectOf(purchase, "WishList");
    totalMoney = BindListCaption(BeautyLabel(purchase, "Totals/Money"), "");
    totalCash = BindListCaption(BeautyLabel(purchase, "Totals/Cash"), "");
  }
  if (SceneObject* footer = root ? root->FindChild("Footer") : nullptr) {
    closeBtn = BindListAction(footer, "Close", TMBLocalization::Get("@LuckyBoxBottomBtnClose"),
                              call([](TMBUIFSWindowBeautyShop& w) { w.OnClickClose(); }));
    buyBtn = BindListAction(footer, "Buy", "", call([](TMBUIFSWindowBeautyShop& w) { w.OnBuy(); }));
    rollbackBtn = BindListAction(footer, "Rollback", TMBLocalization::Get("@BeautyStore_Reset"),
                                 call([](TMBUIFSWindowBeautyShop& w) { w.OnRollBack(); }));
  }
  UpdateTotalLabels();
  _router = GlobalRouter();
  // Subscribed from the build until OnDestroy, not just while the window is open. That is why the
  // four handlers check is_active_and_enabled before they touch the preview or the lists.
  if (_router) {
    using W = TMBUIFSWindowBeautyShop;
    subscriptions_.On(_router->evt_CatDecoChanged, this, &W::OnCatDecoChanged)
        .On(_router->evt_NetworkPacketReceived, this, &W::OnPacketReceived)
        .On(_router->evt_UIBeautyShopEquipPreviewItem, this, &W::Equip)
        .On(_router->evt_UIBeautyShopUnequipPreviewItem, this, &W::Unequip);
  }
}

SceneObject* TMBUIFSWindowBeautyShop::PreviewObject() const {
  TMBUIRenderTextureCat* cat = TMBUIRenderTextureCat::Instance();
  if (!cat) return nullptr;
  if (SceneObject* root = cat->catAnimationRoot.get()) return root;
  return &cat->object();
}

// What the preview wears now, tried-on items included. It is read against _selectedCatProperty to
// learn what is planned, and is null while the preview has no view.
const TMBCatProperty* TMBUIFSWindowBeautyShop::PreviewRecord() const {
  TMBUIRenderTextureCat* cat = TMBUIRenderTextureCat::Instance();
  TMBCatView* view = cat ? cat->catView.get() : nullptr;
  return view ? view->property.get() : nullptr;
}

// False when the cat or the preview is missing, so a true answer also tells OnRollBack that there
// is a record to go back to.
bool TMBUIFSWindowBeautyShop::PreviewDiffers() const {
  TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance();
  TMBCatMakeupHandler* makeup = preview ? preview->Makeup() : nullptr;
  return _selectedCatProperty && makeup && makeup->IsChanged(*_selectedCatProperty);
}

ui::Button* TMBUIFSWindowBeautyShop::TabButton(int tab) const {
  return tab >= 0 && tab < kTabCount ? tabs[static_cast<size_t>(tab)].get() : nullptr;
}

bool TMBUIFSWindowBeautyShop::TabBadge(int tab) const {
  if (tab < 0 || tab >= kTabCount) return false;
  const size_t at = static_cast<size_t>(tab);
  SceneObject* badge = (tab == SelectedTabIndex ? selectedTabBadges[at] : tabBadges[at]).get();
  return badge && badge->active_in_hierarchy();
}

// Destroyed rows stay children until the frame ends; the active check leaves them out, so a lookup
// right after Refresh sees just the new rows.
std::vector<SceneObject*> TMBUIFSWindowBeautyShop::Rows() const {
  std::vector<SceneObject*> out;
  if (ui::RectTransform* content = rows.get())
    for (SceneObject* c : content->object().children())
      if (c->active_self()) out.push_back(c);
  return out;
}

std::vector<SceneObject*> TMBUIFSWindowBeautyShop::BasketRows() const {
  std::vector<SceneObject*> out;
  if (ui::RectTransform* basket = wishlist.get())
    for (SceneObject* c : basket->object().children())
      if (c->active_self()) out.push_back(c);
  return out;
}

SceneObject* TMBUIFSWindowBeautyShop::Row(int32_t itemId) const {
  for (SceneObject* r : Rows())
    if (r->name() == "BeautyItem" + std::to_string(itemId)) return r;
  return nullptr;
}

void TMBUIFSWindowBeautyShop::TurnPreview(bool back) {
  if (SceneObject* p = PreviewObject()) p->transform().set_local_euler_angles({0, back ? 180.0f : 0.0f, 0});
}

void TMBUIFSWindowBeautyShop::OnOpen() {
  Build();
  if (TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance()) {
    TurnPreview(false);
    preview->Enable(true);
    preview->Assign(catTexture.get());
    if (TMBUICatDragRotator* r = rotator.get()) {
      r->targetObj = PreviewObject();
      r->ResetPosition();
    }
  }
  // Emptied before ChangeCat, which puts whatever the basket holds on the cat it picks; otherwise
  // the last visit's choice would come back.
  _wishList.clear();
  ChangeCat(0);
  SelectTab(SelectedTabIndex);
  // Stopped first so that reopening does not leave two chains of idle motions running. The wait of
  // 0 starts the first motion without a pause; later ones come 10 to 30 seconds apart.
  StopRoutine("IdleMotion");
  StartRoutine("IdleMotion", IdleMotion(0));
  ShowHeaderSkills(HeaderSkills());
}

// The preview cat is a shared instance, so closing the window turns it to the front again and
// switches it off. The rotator is reset while it still has its target and only then lets go of it.
void TMBUIFSWindowBeautyShop::OnDisable() {
  StopAllRoutines();
  if (TMBUICatDragRotator* r = rotator.get()) {
    r->ResetPosition();
    r->targetObj = nullptr;
  }
  if (TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance()) {
    TurnPreview(false);
    preview->Enable(false);
  }
  TMBKilnUIFullScreenWindow::OnDisable();
}

void TMBUIFSWindowBeautyShop::OnDestroy() {
  subscriptions_.Clear();
  icons.Clear();
  TMBKilnUIFullScreenWindow::OnDestroy();
}

void TMBUIFSWindowBeautyShop::Update() {
  TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance();
  ui::RawImage* image = catTexture.get();
  // The preview's texture may be replaced while the window is open; the image is then assigned
  // again, as it would otherwise go on showing the old one.
  if (preview && image && image->texture() != preview->PreviewTexture()) preview->Assign(image);
}

// The routine starts its next run and returns; clang takes the coroutine's call to itself for endless
// recursion.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winfinite-recursion"
#endif
engine::Routine TMBUIFSWindowBeautyShop::IdleMotion(float wait) {
  co_await engine::WaitSeconds{wait};
  TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance();
  TMBCatMakeupHandler* makeup = preview ? preview->Makeup() : nullptr;
  // The chain ends here when the preview is gone, the window is closed or PlayWearMotion answers
  // false; the next OnOpen starts a new one.
  if (!makeup || !is_active_and_enabled() || !makeup->PlayWearMotion()) co_return;
  StartRoutine("IdleMotion", IdleMotion(engine::Random::Range(kBeautyIdleMin, kBeautyIdleMax)));
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

void TMBUIFSWindowBeautyShop::ChangeCat(int step) {
  const std::vector<TMBCatAI*> cats = BeautyCats();
  TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance();
  // Without a cat or a preview there is nothing to dress. The null record makes Refresh, Equip and
  // OnBuy return early, so the two buttons have to be switched off here.
  if (cats.empty() || !preview) {
    _selectedCatProperty = nullptr;
    if (ui::Button* b = buyBtn.get()) b->set_interactable(false);
    if (ui::Button* b = rollbackBtn.get()) b->set_interactable(false);
    return;
  }
  const int32_t n = static_cast<int32_t>(cats.size());
  // Wraps both ways. A C++ remainder keeps the sign, so with 3 cats a step of -1 from index 0
  // gives -1, then 2 once n is added: the last cat. An index left over from a longer list wraps
  // too, 4 becoming 1 on a step of 0.
  _selectedCatIndex = ((step + _selectedCatIndex) % n + n) % n;
  _selectedCatProperty = cats[static_cast<size_t>(_selectedCatIndex)]->property;
  // The cat's own look goes on first and the basket's items over it. The basket list holds nothing
  // above the player's level, so such items, though tried on, are not carried to the next cat.
  // Refresh comes last because it clears and refills the list this loop reads.
  preview->Set(_selectedCatProperty.get());
  // The planned purchase moves to the new cat.
  if (TMBCatMakeupHandler* makeup = preview->Makeup())
    for (const TMBShopData& row : _wishList) makeup->Equip(row.itemid);
  Refresh();
}

// An id that no cat has leaves the choice as it was. Otherwise the step of 0 makes ChangeCat load
// the cat at the index just set, which fits because both read BeautyCats.
void TMBUIFSWindowBeautyShop::SelectCatById(int32_t catId) {
  const std::vector<TMBCatAI*> cats = BeautyCats();
  for (size_t i = 0; i < cats.size(); ++i)
    if (cats[i]->property->catId == catId) {
      _selectedCatIndex = static_cast<int32_t>(i);
      ChangeCat(0);
      return;
    }
}

void TMBUIFSWindowBeautyShop::SelectTab(int index) {
  if (index < 0 || index >= kTabCount) return;
  SelectedTabIndex = index;
  TMBCatalogPageControls::ShowSelectedTab(
      std::vector<engine::ObjectRef<ui::Button>>(tabs.begin(), tabs.end()), index, false);
  for (int i = 0; i < kTabCount; ++i) {
    const size_t at = static_cast<size_t>(i);
    // A tab has one badge for its plain look and one for its selected look, and at most one of the
    // two is lit; TabBadge picks between them by the same rule.
    const bool isNew = TMBBeautyShopNewItemFinder::Find(tabOrders()[at]);
    BeautyShow(tabBadges[at].get(), "", isNew && i != index);
    BeautyShow(selectedTabBadges[at].get(), "", isNew && i == index);
  }
  // Refresh keeps the scroll position, so the jump to the top has to follow it; the tab then
  // starts at its first row.
  Refresh();
  if (ui::ScrollRect* l = list.get()) {
    l->StopMovement();
    l->set_vertical_normalized_position(1);
  }
}

// Rows are found by the name AddOffer gives them, so only an item on the open tab can be found;
// for another part, SelectTab has to come first.
ui::RectTransform* TMBUIFSWindowBeautyShop::LocateItem(int32_t itemId) {
  return LocateRow(list.get(), "BeautyItem" + std::to_string(itemId), false);
}

bool TMBUIFSWindowBeautyShop::SelectShortcutTab(int tab, int) {
  if (tab < 0 || tab >= kTabCount) return false;
  SelectTab(tab);
  return true;
}

SceneObject* TMBUIFSWindowBeautyShop::LocateShortcutItem(int32_t id, bool) {
  ui::RectTransform* row = LocateItem(id);
  return row ? &row->object() : nullptr;
}

void TMBUIFSWindowBeautyShop::Refresh() {
  if (!_selectedCatProperty || !is_active_and_enabled()) return;
  ui::ScrollRect* l = list.get();
  // Read before the rows go and set back after the content has its new height, so that trying
  // something on doesn't throw the player back to the top. With no list it counts as 1, the top.
  const float position = l ? l->vertical_normalized_position() : 1.0f;
  // The name is the player's, shown as written.
  if (ui::Text* t = nameLabel.get()) t->set_text(TMBGlobalUtil::EscapeMarkup(_selectedCatProperty->Name()));
  BeautyDestroyChildren(rows.get());
  const TMBCatProperty* preview = PreviewRecord();
  if (!preview) return;
  const CatDecoPartType part = currentCatDecoPartType();
  std::vector<TMBShopData> offers;
  // An unsold row (no price kind) is never offered.
  for (const auto& row : world::Shops().Datas())
    if (row && TMBUIShopListItem::IsOnSale(*row))
      if (const TMBCatDecoMetaData* deco = BeautyDeco(row->itemid); deco && deco->decoPart == part)
        offers.push_back(*row);
  std::stable_sort(offers.begin(), offers.end(), ShopDataComparer());
  for (size_t i = 0; i < offers.size(); ++i)
    AddOffer(offers[i], static_cast<int>(i), preview->GetDecoItemId(part) == offers[i].itemid);
  if (ui::RectTransform* content = rows.get())
    content->set_size_delta({content->size_delta().x, RowHeight * static_cast<float>(offers.size())});
  if (l) l->set_vertical_normalized_position(position);
  UpdateWishList(*preview);
}

// The half step puts row 0 half a RowHeight below the top and row 2 two and a half. Here worn
// means worn by the preview, whether the cat has the item already or is just trying it on.
void TMBUIFSWindowBeautyShop::AddOffer(const TMBShopData& row, int index, bool worn) {
  ui::RectTransform* content = rows.get();
  ui::RectTransform* r =
      content ? ListRow(&content->object(), "BeautyStore", "BeautyItem" + std::to_string(row.itemid),
                        {0, (static_cast<float>(index) + 0.5f) * -RowHeight})
              : nullptr;
  if (!r) return;
  SceneObject* o = &r->object();
  o->SetActive(true);
  // A player of level 5 sees an item of buy_level 8 masked, but once it is on the preview the mask
  // gives way to the selected mark.
  const bool locked = !worn && BeautyPlayerLevel() < row.buy_level;
  BeautyShow(o, "Selected", worn);
  BeautyShow(o, "LevelMask", locked);
  BeautyText(o, "Level", locked ? TMBLocalization::Get("@LevelPrefix") + std::to_string(row.buy_level) : "");
  BeautyShow(o, "New", row.isNew);
  BeautyShow(o, "Sale", row.IsEndTimeExist());
  BeautyText(o, "Sale/SaleTime",
             row.IsEndTimeExist()
                 ? TMBLocalizedFormat("@BeautyShop_SaleEndTimeFormat", BeautyCivil(row.endTime))
                 : "");
  BeautyText(o, "Name", std::string(row.name));
  BeautyText(o, "Price",
             TMBGlobalUtil::MakeDividedCount(row.buy_price) +
                 TMBLocalization::Get(row.buy_type == 2 ? "@CashCurrencyCode" : "@CurrencyCode"));
  // The lock does not change the click: an item above the level can be tried on.
  const int32_t itemId = row.itemid;
  // The handler holds copies of the id, the flag and the router pointer, so it needs neither the
  // table row nor the window. Its event leads to a Refresh that destroys this very row, but the
  // row goes only at the end of the frame, so the click can finish.
  if (ui::Button* b = frame_parts::ButtonOf(o, ""))
    b->on_click().AddListener([router = _router, itemId, worn] {
      if (!router || !TMBGlobalBinder::Existing()) return;
      if (worn)
        router->evt_UIBeautyShopUnequipPreviewItem.Fire(itemId);
      else
        router->evt_UIBeautyShopEquipPreviewItem.Fire(itemId);
    });
  ShowIcon(o, itemId);
}

void TMBUIFSWindowBeautyShop::ShowIcon(SceneObject* row, int32_t itemId) {
  const TMBItemMetaDataBase* item = world::Items().GetData(itemId);
  if (!BeautyDeco(itemId) || !item || !row || !row->FindChild("ItemIcon")) return;
  icons.Show(
      frame_parts::ImageOf(row, "ItemIcon"), TMBGlobalAtlasContainer::GetItemAtlasName(itemId),
      std::string(item->icon),
      [](ui::Image* i, const std::shared_ptr<engine::Sprite>& s) {
        // The template places the icon; the sprite gives its size.
        const engine::Vector2 at = ui::RectTransform::Of(i->object())->anchored_position();
        i->set_sprite(s);
        i->set_enabled(s != nullptr);
        if (s) i->SetNativeSize();
        ui::RectTransform::Of(i->object())->set_anchored_position(at);
      },
      false);
}

// Works the basket out afresh: a part is in it when the preview's item differs from the cat's own
// and the shop table sells it. Rows, totals and _wishList are emptied first, so nothing from an
// earlier call is counted twice.
void TMBUIFSWindowBeautyShop::UpdateWishList(const TMBCatProperty& preview) {
  BeautyDestroyChildren(wishlist.get());
  _totalGameMoney = _totalCash = 0;
  _wishList.clear();
  const int32_t level = BeautyPlayerLevel();
  int made = 0;
  for (CatDecoPartType part : tabOrders()) {
    const int32_t itemId = preview.GetDecoItemId(part);
    if (!_selectedCatProperty || itemId == _selectedCatProperty->GetDecoItemId(part)) continue;
    const TMBShopData* row = BeautyRowOf(itemId);
    if (!row) continue;
    ui::RectTransform* basket = wishlist.get();
    ui::RectTransform* r =
        basket ? ListRow(&basket->object(), "BeautyBasket", "Preview" + std::to_string(itemId),
                         {0, kBasketTop - kBasketStep * static_cast<float>(made)})
               : nullptr;
    ++made;
    if (r) {
      SceneObject* o = &r->object();
      o->SetActive(true);
      if (ui::Image* own = frame_parts::ImageOf(o, "")) own->set_enabled(part == currentCatDecoPartType());
      BeautyText(o, "Name", std::string(row->name));
      BeautyShow(o, "MoneyIcon", row->buy_type != 2);
      BeautyShow(o, "CashIcon", row->buy_type == 2);
      BeautyText(o, "Price",
                 TMBGlobalUtil::MakeDividedCount(row->buy_price) +
                     TMBLocalization::Get(row->buy_type == 2 ? "@CashCurrencyCode" : "@CurrencyCode"));
      BindListAction(o, "Remove", "", [router = _router, itemId] {
        if (router && TMBGlobalBinder::Existing()) router->evt_UIBeautyShopUnequipPreviewItem.Fire(itemId);
      });
    }
    // Above the player's level it stays in the basket, neither counted nor bought. The table's prices
    // together may pass what 32 bits hold: the total is held to the most they carry.
    if (level < row->buy_level) continue;
    if (row->buy_type == 2)
      _totalCash = TMBBalanceSum(_totalCash, row->buy_price);
    else if (row->buy_type == 1)
      _totalGameMoney = TMBBalanceSum(_totalGameMoney, BeautyMoneyPrice(*row));
    _wishList.push_back(*row);
  }
  UpdateTotalLabels();
  // The two buttons go by different tests. An item above the player's level, tried on alone,
  // leaves _wishList empty and Buy off, yet the preview differs from the record, so Rollback is
  // on.
  if (ui::Button* b = buyBtn.get()) b->set_interactable(!_wishList.empty());
  if (ui::Button* b = rollbackBtn.get()) b->set_interactable(PreviewDiffers());
}

void TMBUIFSWindowBeautyShop::UpdateTotalLabels() {
  TMBUIPriceRows::SetPrices(totalMoney.get(), totalCash.get(), _totalGameMoney, _totalCash);
  TMBUIPriceRows::Recolour(totalMoney.get(), totalCash.get(), _totalGameMoney, _totalCash);
}

namespace {
TMBCatMakeupHandler* BeautyMakeup() {
  TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance();
  return preview ? preview->Makeup() : nullptr;
}
}  // namespace

// Heard when an offer is clicked. The preview turns its back for an item worn there and faces
// front for the others, so the new piece is in view. Refresh then finds the difference and puts it
// in the basket.
void TMBUIFSWindowBeautyShop::Equip(int32_t itemId) {
  TMBCatMakeupHandler* makeup = BeautyMakeup();
  if (!is_active_and_enabled() || !_selectedCatProperty || !makeup) return;
  makeup->Equip(itemId);
  if (const TMBCatDecoMetaData* deco = BeautyDeco(itemId))
    TurnPreview(deco->decoPart == CATDECO_PARTTYPE_BACK);
  Refresh();
}

// With the cat's own hat 11 and hat 12 on the preview, 12 comes off and 11 goes back on, so the
// part equals the record again and leaves the basket. Clicking hat 11 itself ends with it on as
// before.
void TMBUIFSWindowBeautyShop::Unequip(int32_t itemId) {
  TMBCatMakeupHandler* makeup = BeautyMakeup();
  if (!is_active_and_enabled() || !_selectedCatProperty || !makeup) return;
  const TMBCatDecoMetaData* deco = BeautyDeco(itemId);
  if (!deco) return;
  makeup->Unequip(itemId);
  // The cat's own item of that part goes back on.
  if (const int32_t own = _selectedCatProperty->GetDecoItemId(deco->decoPart); own != 0) makeup->Equip(own);
  Refresh();
}

void TMBUIFSWindowBeautyShop::OnRollBack() {
  if (!PreviewDiffers()) return;
  if (TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance())
    preview->Set(_selectedCatProperty.get());
  // The preview matches the record again, so this finds nothing for the basket, sets the totals to
  // 0 and switches both buttons off.
  Refresh();
}

// The id is not looked at: a change of any cat rebuilds the window. Once a bought item is in the
// selected cat's record it no longer differs from the preview and drops out of the basket.
void TMBUIFSWindowBeautyShop::OnCatDecoChanged(int64_t) {
  if (!is_active_and_enabled()) return;
  _wishList.clear();
  Refresh();
}

void TMBUIFSWindowBeautyShop::OnPacketReceived(int32_t id) {
  // Heard after the reply's handler: a refused dress bought nothing and brings no change of the cat,
  // so Buy is on again for the basket still held, to be tried again.
  if (id == msgid::M_RpyEquipCatDecoItem && is_active_and_enabled()) Refresh();
}

// Checks the money first, then the gems, then each item's sale time and pile limit. A failed check
// returns before a request is sent and leaves the basket as it is, so the player can change it and
// press Buy again.
void TMBUIFSWindowBeautyShop::OnBuy() {
  if (_wishList.empty() || !_selectedCatProperty) return;
  TMBGlobalUserInfo::MyInfoProperty* me = TMBUIPriceRows::Player();
  if (!me) return;
  // The totals shown, after the cats' skill, are what the player must hold.
  if (me->Money() < _totalGameMoney)
    return TMBUIPriceRows::AskExchange(_router, "@AskGoToExchangeBooth", TMBUIPriceRows::kGameMoney);
  if (me->Cash() < _totalCash)
    return TMBUIPriceRows::AskExchange(_router, "@AskGoToExchangeBoothGemVersion", TMBUIPriceRows::kCash);
  const TMBCatProperty* preview = PreviewRecord();
  if (!preview) return;
  // Both arrays are indexed by part. items starts as what the cat wears and shopIds as 0, so
  // buying just a face item changes that one pair and sends the other three as worn, with shop id
  // 0.
  std::array<int32_t, 4> items{}, shopIds{};
  for (int32_t part = 0; part < 4; ++part)
    items[static_cast<size_t>(part)] = _selectedCatProperty->GetDecoItemId(part);
  auto alert = [this](const std::string& text) {
    if (_router)
      _router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), text, nullptr, false);
  };
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  TMBGlobalInventory* inventory = ctx ? ctx->inventory() : nullptr;
  for (const TMBShopData& row : _wishList) {
    const TMBItemMetaDataBase* item = world::Items().GetData(row.itemid);
    const std::string name =
        TMBGlobalUtil::AddKoreanEUNNEUN(item ? std::string(item->name) : std::string(row.name));
    // A sale may end while the window stays open, since the offers are filtered only on Refresh,
    // so the time is checked again here.
    if (!row.IsInSaleTime()) return alert(TMBLocalizedFormat("@BeautyShop_NotSaleAlert", name));
    const TMBCatDecoMetaData* deco = BeautyDeco(row.itemid);
    // The synced table may name a part the request has no pair for (a server item the cat wears).
    if (!deco || deco->decoPart < 0 || deco->decoPart >= CATDECO_PARTTYPE_MAX) continue;
    const auto part = static_cast<size_t>(deco->decoPart);
    shopIds[part] = row.shop_id;
    items[part] = preview->GetDecoItemId(deco->decoPart);
    int64_t held = 0;  // the server's piles together may pass 32 bits
    if (inventory)
      for (const auto& it : inventory->Items())
        if (it && it->id == row.itemid) held += it->cnt;
    // The limit is set against what is already held: with pileCntMax 1 and one in the inventory, 1
    // >= 1 refuses. A limit of 0 or less is not checked.
    if (item && item->pileCntMax > 0 && held >= item->pileCntMax)
      return alert(TMBLocalizedFormat("@BeautyShop_MaxCountAlert", name, item->pileCntMax));
  }
  // Off only while a purchase is on its way: one refused here or held back may be tried again.
  if (TMBCatKeepingRequests::Dress(_selectedCatProperty->cuid, items, shopIds))
    if (ui::Button* b = buyBtn.get()) b->set_interactable(false);
}

}  // namespace tmb
