/*
 * Runs the order window of one bistro menu in two forms: the own bistro's, where the player
 * accepts or refuses orders, and a visited friend's, where the player places one. A shared base
 * builds the list and controls once, then redraws details and rows whenever the menu is set or the
 * orders change; the derived windows supply the menu, its orders and the details. A redraw moves
 * each row still wanted from the displayed map to the pending one, discards what is left and swaps
 * the two, so kept rows hold on to their objects and pictures. Taps send requests through the
 * network front, and the rows change on the router's events that follow.
 */
#include "features/bistro/bistro_order_windows.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/packet_filter.h"
#include "core/text.h"
#include "data/state/bistro_container.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/state/user_names.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/media/animation.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "enums/common.tmb.h"
#include "features/rewards/reward_controller.h"
#include "protocol/front/network.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

namespace bistro_order_detail {

constexpr const char* kRowTemplates = "Prefabs/UI/KilnUI/BistroOrderListRow";
// These two ids are looked up in the packet filter to tell whether an answer to an order is still
// out.
constexpr int32_t kAcceptRequest = 1224;
constexpr int32_t kRefuseRequest = 1227;
// The reply on which the visited bistro's window may give its order button back.
constexpr int32_t kOrderReply = 1222;
// The game ships Korean texts only: the order button's art says it all.
constexpr bool KoreanTexts() {
  return true;
}

// Looks for the child before asking for its label, so a template that lacks the part yields null,
// and the setters below then write nothing.
ui::Text* Label(SceneObject* root, std::string_view path) {
  return root && root->FindChild(std::string(path)) ? frame_parts::LabelOf(root, path) : nullptr;
}

// Writing a label also activates it, so a text the template keeps hidden appears once it has
// content.
void SetText(SceneObject* root, std::string_view path, const std::string& text) {
  if (ui::Text* t = Label(root, path)) {
    t->set_text(text);
    t->object().SetActive(true);
  }
}

// A player's own text: shown as written, never read as markup.
void SetPlayerText(SceneObject* root, std::string_view path, const std::string& text) {
  if (ui::Text* t = Label(root, path)) {
    t->set_rich_text(false);
    t->set_text(text);
    t->object().SetActive(true);
  }
}

void Show(SceneObject* root, std::string_view path, bool on) {
  if (SceneObject* o = root ? root->FindChild(std::string(path)) : nullptr) o->SetActive(on);
}

// A null sprite switches the image off instead of leaving the old picture up. The object's own
// active state is not touched; Show is there for that.
void SetSprite(SceneObject* root, std::string_view path, const std::shared_ptr<engine::Sprite>& sprite) {
  SceneObject* o = root ? root->FindChild(std::string(path)) : nullptr;
  if (!o) return;
  ui::Image* image = frame_parts::ImageOf(o, "");
  image->set_sprite(sprite);
  image->set_enabled(sprite != nullptr);
}

// Null while no binder or no network exists; callers then send nothing.
TMBNetwork* Network() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

}  // namespace bistro_order_detail

namespace bod = bistro_order_detail;

// ---- TMBKilnUIBistroOrderFullScreenWindow ----

std::string TMBKilnUIBistroOrderFullScreenWindow::CountText(const std::string& text) {
  // Length is counted in UTF-16 units, not bytes: a Hangul syllable counts as one although it
  // takes three bytes in UTF-8, and an emoji outside the basic plane counts as two.
  return "(" + std::to_string(TMBToUtf16(text).size()) + "/" +
         std::to_string(TMBUIFSWindowVisitBistroOrder::messageTextCountMax) + ")";
}

void TMBKilnUIBistroOrderFullScreenWindow::Awake() {
  TMBKilnUIBistroFullScreenWindow::Awake();
  // Build subscribes through this router, so a derived Awake has to call this one before Build.
  router = Router();
}

// Each part of the prefab is optional: a missing control, detail template or row template leaves
// its reference empty, and Refresh and AddOrder check for that before drawing. The row name picks
// the own or the visited bistro's row from the shared templates.
void TMBKilnUIBistroOrderFullScreenWindow::Build(const char* listName, const char* controlsName,
                                                 const char* rowName) {
  auto [scroll, content] = VerticalList(listName);
  list = scroll;
  rows = content;
  ui::RectTransform* controls = LoadListControls(controlsName);
  SceneObject* root = controls ? &controls->object() : nullptr;
  Controls = root;
  if (root) {
    if (root->FindChild("Details")) details = frame_parts::RectOf(root, "Details");
    if (root->FindChild("DetailTemplate")) {
      detailTemplate = frame_parts::RectOf(root, "DetailTemplate");
      // The template only serves to be copied. Because it is inactive, Refresh has to activate the
      // copy it makes.
      detailTemplate->object().SetActive(false);
    }
    BindListCaption(bod::Label(root, "Applicants/Title"), Local("@BistroOrder_Applicants"));
    BindListCaption(bod::Label(root, "Applicants/OrderHint"), Local("@BistroOrder_ApplicantOrder"));
    // The row templates wait, hidden, beside the controls.
    if (SceneObject* templates = engine::ObjectTemplate::Instantiate(bod::kRowTemplates, root, false)) {
      templates->SetActive(false);
      if (SceneObject* row = templates->FindChild(rowName)) orderTemplate = ui::RectTransform::Of(*row);
    }
  }
  // Each change to the orders runs a whole redraw, which is cheap enough because unchanged rows
  // are kept.
  if (router)
    subscriptions_.On(router->evt_BistroOrderChanged, this, &TMBKilnUIBistroOrderFullScreenWindow::Refresh);
}

// Picture loads are stopped in both maps before the rows are dropped, since a row may sit in
// either one and its routine handle goes with it.
void TMBKilnUIBistroOrderFullScreenWindow::OnDestroy() {
  subscriptions_.Clear();
  for (auto* m : {&displayed, &pending})
    for (auto& [key, row] : *m)
      if (row.Portrait.IsRunning()) StopRoutine(row.Portrait);
  displayed.clear();
  pending.clear();
  TMBKilnUIBistroFullScreenWindow::OnDestroy();
}

// The redraw comes first because the scroll position is a share of the content's height, which
// differs from menu to menu. Stopping the movement keeps the swing of an earlier drag from
// carrying the list away from its top, which is position 1.
void TMBKilnUIBistroOrderFullScreenWindow::SetMenuId(int32_t id) {
  menuId = id;
  Refresh();
  if (ui::ScrollRect* l = list.get()) {
    l->StopMovement();
    l->set_vertical_normalized_position(1);
  }
}

void TMBKilnUIBistroOrderFullScreenWindow::OnClickCloseAll() {
  if (TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance()) windows->CloseAll();
}

// Redraws everything from the current data. Past the first check each way out goes through
// FinishRows and sizes the list, so rows of an earlier menu never stay behind when the new one has
// nothing to show.
void TMBKilnUIBistroOrderFullScreenWindow::Refresh() {
  // Id 0 means that no menu has been set yet. An inactive window skips the redraw altogether.
  if (menuId == 0 || !is_active_and_enabled()) return;
  ++rebuilds_;
  const TMBBistroMenuPtr entry = FindMenu();
  const TMBBistroMenuMetaData* row = entry ? entry->MenuData() : nullptr;
  Product = row ? TMBMetaDataBinder::instance().itemMetaData().GetProductData(row->productId) : nullptr;
  ResetRows(details.get());
  // Avatars and ProductImage refer to the objects of the last redraw. Clearing them here means an
  // early return leaves the reward effects no stale start or target.
  Avatars.clear();
  ProductImage = nullptr;
  // The list is sized once, and only when its height changes: sizing it lays out every row it holds.
  auto sizeList = [content = rows.get()](float height) {
    if (content && content->size_delta().y != height)
      content->set_size_delta({content->size_delta().x, height});
  };
  // With pending still empty, FinishRows discards every displayed row.
  if (!Product || !details || !detailTemplate) {
    FinishRows();
    sizeList(0);
    return;
  }
  // The details are copied afresh on each redraw, unlike the rows, so whatever is bound to them
  // has to be bound again in FillDetails.
  SceneObject* detail = object().runtime().Instantiate(detailTemplate->object(), &details->object());
  detail->set_name("Detail");
  detail->SetActive(true);
  if (SceneObject* image = detail->FindChild("Product")) {
    ProductImage = frame_parts::ImageOf(image, "");
    ShowProduct(ProductImage.get(), *Product, true, 1);
  }
  bod::SetText(detail, "ProductName", Product->name);
  bod::SetText(detail, "SaleReward", Local("@BistroStore_SaleReward"));
  Icon(detail, "Money", BistroSprite("Product_Money"), 0, 0, 28);
  bod::SetText(detail, "Price", std::to_string(Product->sellPrice));
  // Amount and icon stand or fall together: a bonus below 1, or one without a sprite, hides both.
  auto bonus = Product->sellBonus >= 1 ? SellBonusSprite(*Product) : nullptr;
  bod::Show(detail, "Bonus", bonus != nullptr);
  bod::Show(detail, "BonusAmount", bonus != nullptr);
  if (bonus) {
    Icon(detail, "Bonus", bonus, 0, 0, 26);
    bod::SetText(detail, "BonusAmount", std::to_string(Product->sellBonus));
  }
  // A menu that cannot be ordered now shows what it is, and neither its stock nor its orders.
  if (!entry->isValid()) {
    FinishRows();
    sizeList(0);
    return;
  }
  FillDetails(detail, *entry);
  std::vector<TMBBistroOrderPtr> orders = Orders();
  // Accepted orders sink to the end while both groups keep their own order: orders 1, 2 and 3 with
  // only 2 accepted are listed as 1, 3, 2.
  std::stable_partition(orders.begin(), orders.end(),
                        [](const TMBBistroOrderPtr& o) { return o->state != "A"; });
  for (size_t i = 0; i < orders.size(); ++i) AddOrder(orders[i], static_cast<int>(i));
  FinishRows();
  sizeList(OrderSpacing() * static_cast<float>(orders.size()));
}

// Gives an order its row, taking the one from the last redraw if there is one. The row is moved
// out of displayed, so that FinishRows finds there only rows whose orders are gone.
void TMBKilnUIBistroOrderFullScreenWindow::AddOrder(const TMBBistroOrderPtr& order, int index) {
  ui::RectTransform* content = rows.get();
  if (!content || !orderTemplate) return;
  // The second half of the key tells apart orders that share an id: two orders with id 7 get the
  // keys (7, 0) and (7, 1), so neither takes the other's row.
  RowKey key{order->boguid, 0};
  while (pending.count(key)) ++key.second;
  OrderRow row;
  bool made = false;
  if (auto it = displayed.find(key); it != displayed.end()) {
    row = std::move(it->second);
    displayed.erase(it);
    // The derived window may turn down a kept row that can no longer be used; a new one is then
    // made in its place.
    if (Discards(row)) {
      DiscardRow(row);
      row = OrderRow{};
    } else {
      made = true;
    }
  }
  if (!made) {
    SceneObject* o = object().runtime().Instantiate(orderTemplate->object(), &content->object());
    o->set_name("Order" + std::to_string(order->boguid));
    o->SetActive(true);
    row.Root = o;
    if (SceneObject* avatar = o->FindChild("Profile/Avatar")) {
      row.Avatar = avatar->GetComponent<ui::RawImage>();
      if (!row.Avatar) row.Avatar = avatar->AddComponent<ui::RawImage>();
    }
    if (o->FindChild("Profile/Frame")) {
      // The listener outlives many redraws, during which the row's record moves between maps and
      // its order is replaced. It therefore remembers only the row's object and looks up the
      // current order when tapped.
      engine::ObjectRef<TMBKilnUIBistroOrderFullScreenWindow> self(this);
      engine::ObjectRef<SceneObject> root(o);
      frame_parts::ButtonOf(o, "Profile/Frame")->on_click().AddListener([self, root] {
        const OrderRow* shown = self ? self->RowOf(root.get()) : nullptr;
        if (shown && shown->Order && self->router)
          self->router->evt_ShowUserProfile.Fire(shown->Order->order_kakaoid);
      });
    }
    // Runs once for each new object and not for a kept row, so listeners added there do not pile
    // up.
    OnRowCreated(row);
  }
  row.Order = order;
  // The row goes into the map before it is bound, because the picture loader's callback searches
  // the maps for it and must find it however early it runs.
  auto placed = pending.emplace(key, std::move(row)).first;
  BindRow(placed->second, index);
}

// Writes all that depends on the order, hidden parts included, because a kept row still carries
// what the last redraw gave it.
void TMBKilnUIBistroOrderFullScreenWindow::BindRow(OrderRow& row, int index) {
  SceneObject* o = row.Root.get();
  if (!o) return;
  const TMBBistroOrderEntry& order = *row.Order;
  const bool accepted = order.state == "A";
  // The sibling index is also what ShownRows sorts by, so it has to match the row's place in the
  // list.
  o->SetSiblingIndex(index);
  ui::RectTransform* r = ui::RectTransform::Of(*o);
  // A kept row in its place is not laid out again: placing a row lays out all it holds.
  const Vector2 at = ui::RectTransform::Of(orderTemplate->object())->anchored_position() +
                     Vector2{0, -OrderSpacing() * static_cast<float>(index)};
  if (r->anchored_position() != at) r->set_anchored_position(at);
  bod::SetSprite(o, "Background",
                 BistroSprite(IsVisiting() && accepted ? "Bistro_OrderList_done" : "Bistro_OrderList", true));
  if (o->FindChild("Profile/Frame")) {
    ui::Button* frame = frame_parts::ButtonOf(o, "Profile/Frame");
    ui::Image* image = frame_parts::ImageOf(o, "Profile/Frame");
    // A sprite swap acts on the button's target graphic, so the frame's own image is put in where
    // the template names none.
    if (!frame->target_graphic()) frame->set_target_graphic(image);
    image->set_sprite(BistroSprite("Bistro_ListUser_normal"));
    ui::SpriteState swap;
    swap.highlighted_sprite = swap.pressed_sprite = BistroSprite("Bistro_ListUser_touch");
    frame->set_sprite_state(swap);
    frame->set_transition(ui::Transition::kSpriteSwap);
  }
  // OnOrderAccepted finds the row through this entry. If two orders share an id, the row bound
  // last is the one found.
  Avatars[order.boguid] = row.Avatar;
  LoadPicture(row);
  bod::SetPlayerText(o, "Name", GetDisplayNickName(order.order_kakaoid, order.order_nickname));
  const std::optional<TMBKakaoFriend> kakao = GetKakaoFriend(order.order_kakaoid);
  const bool kakaoNamed = kakao && !kakao->nickname.empty();
  bod::Show(o, "KakaoName", kakaoNamed);
  // Hidden first and shown again only if there is a friend's name and a sprite; otherwise a kept
  // row could go on showing an icon that no longer applies.
  bod::Show(o, "Profile/KakaoIcon", false);
  if (kakaoNamed) {
    bod::SetPlayerText(o, "KakaoName", TMBGlobalUtil::GetKakaoDisplayNickName(kakao->nickname));
    if (auto icon = BistroSprite("KakaoIcon")) {
      bod::Show(o, "Profile/KakaoIcon", true);
      bod::SetSprite(o, "Profile/KakaoIcon", icon);
    }
  }
  // An order without a message shows the stock request with the product's name filled in.
  if (order.order_message.empty())
    bod::SetText(o, "Message",
                 TMBLocalizedFormat("@BistroOrderMessageDefalut", Product ? Product->name : ""));
  else
    bod::SetPlayerText(o, "Message", order.order_message);
  bod::Show(o, "Accepted", accepted);
  if (accepted)
    bod::SetSprite(o, "Accepted",
                   BistroSprite(IsVisiting() ? "Bistro_MenuList_Done2" : "Bistro_MenuList_Done"));
}

void TMBKilnUIBistroOrderFullScreenWindow::LoadPicture(OrderRow& row) {
  const std::string& url = row.Order->order_url;
  ui::RawImage* avatar = row.Avatar.get();
  // A finished picture of the same address is kept as long as its texture is there. In all other
  // cases, a load still running or one that failed included, the routine is stopped and the load
  // starts over.
  if (row.Loaded && row.Url == url && avatar && avatar->texture()) return;
  if (row.Portrait.IsRunning()) StopRoutine(row.Portrait);
  row.Portrait = {};
  // Address and flag are set before the routine starts, since its callback compares the one and
  // writes the other; setting them afterwards could wipe out a result that came at once.
  row.Url = url;
  row.Loaded = false;
  if (!avatar) return;
  engine::ObjectRef<ui::RawImage> target(avatar);
  engine::ObjectRef<TMBKilnUIBistroOrderFullScreenWindow> self(this);
  engine::ObjectRef<SceneObject> root = row.Root;
  // Only through the profile pictures' own loader: an order's address is another player's text.
  row.Portrait = StartRoutine(TMBGlobalUtil::LoadProfileImage(
      url,
      [target](std::shared_ptr<engine::Texture> texture) {
        if (ui::RawImage* image = target.get()) image->set_texture(std::move(texture));
      },
      [self, root, url](bool ok) {
        if (!self) return;
        // The row is searched for by object and address together. If it has been given another
        // address since, the late result matches nothing and does not mark the new picture as
        // loaded.
        for (auto* m : {&self->pending, &self->displayed})
          for (auto& [key, r] : *m)
            if (r.Root.get() == root.get() && r.Url == url) r.Loaded = ok;
      }));
}

// The object is hidden before it is destroyed, so it is out of sight whenever the destruction
// takes effect, and the cleared root keeps lookups from returning the row.
void TMBKilnUIBistroOrderFullScreenWindow::DiscardRow(OrderRow& row) {
  if (row.Portrait.IsRunning()) StopRoutine(row.Portrait);
  row.Portrait = {};
  if (SceneObject* o = row.Root.get()) {
    o->SetActive(false);
    o->Destroy();
  }
  row.Root = nullptr;
}

// Closes a redraw. If rows 1, 2 and 3 were displayed and the orders are now 2, 3 and 4, then 2 and
// 3 were moved to pending, 4 was made there, and 1 is discarded here. Clearing before the swap
// leaves pending empty for the next redraw, and OnRowsBuilt comes last so that it sees the new
// rows in displayed.
void TMBKilnUIBistroOrderFullScreenWindow::FinishRows() {
  for (auto& [key, row] : displayed) DiscardRow(row);
  displayed.clear();
  std::swap(displayed, pending);
  OnRowsBuilt();
}

const TMBKilnUIBistroOrderFullScreenWindow::OrderRow* TMBKilnUIBistroOrderFullScreenWindow::RowOf(
    const SceneObject* root) const {
  // Without this check a null root would match a row whose own object is gone.
  if (!root) return nullptr;
  for (const auto* m : {&displayed, &pending})
    for (const auto& [key, row] : *m)
      if (row.Root.get() == root) return &row;
  return nullptr;
}

// The map is keyed by order id, which says nothing about the place on screen, hence the sort. The
// pointers lead into the map and hold only until the next redraw moves or discards rows.
std::vector<const TMBKilnUIBistroOrderFullScreenWindow::OrderRow*>
TMBKilnUIBistroOrderFullScreenWindow::ShownRows() const {
  std::vector<const OrderRow*> out;
  for (const auto& [key, row] : displayed)
    if (row.Root) out.push_back(&row);
  std::sort(out.begin(), out.end(), [](const OrderRow* a, const OrderRow* b) {
    return a->Root->sibling_index() < b->Root->sibling_index();
  });
  return out;
}

// ---- TMBUIFSWindowBistroOrder ----

TMBUIFSWindowBistroOrder::TMBUIFSWindowBistroOrder() {
  _identifier = "BistroOrder";
  AnswerMessage("OnClickBack", &TMBUIFSWindowBistroOrder::OnClickBack);
  AnswerMessage("OnClickCloseAll", &TMBUIFSWindowBistroOrder::OnClickCloseAll);
}

TMBUIFSWindowBistroOrder::TMBUIFSWindowBistroOrder(const TMBUIFSWindowBistroOrder& o)
    : engine::ComponentOf<TMBUIFSWindowBistroOrder, TMBKilnUIBistroOrderFullScreenWindow>(o) {
  _identifier = "BistroOrder";
  AnswerMessage("OnClickBack", &TMBUIFSWindowBistroOrder::OnClickBack);
  AnswerMessage("OnClickCloseAll", &TMBUIFSWindowBistroOrder::OnClickCloseAll);
}

// The reward target is part of the controls, so it can be looked up only after Build has loaded
// them.
void TMBUIFSWindowBistroOrder::Awake() {
  TMBKilnUIBistroOrderFullScreenWindow::Awake();
  Build("BistroOrders", "BistroOrder", "OwnOrder");
  if (SceneObject* c = Controls.get()) rewardBistroTarget = c->FindChild("RewardBistroTarget");
  if (router) {
    using W = TMBUIFSWindowBistroOrder;
    // Packets are watched in both directions because a request going out and a reply coming in can
    // each change whether an answer is pending.
    subscriptions_.On(router->evt_BistroOrderAccepted, this, &W::OnOrderAccepted)
        .On(router->evt_NetworkPacketSent, this, &W::OnPacket)
        .On(router->evt_NetworkPacketReceived, this, &W::OnPacket);
  }
}

TMBBistroMenuPtr TMBUIFSWindowBistroOrder::FindMenu() const {
  TMBGlobalBistroContainer* bistro = Bistro();
  return bistro ? bistro->GetMenuEntry(menuId) : nullptr;
}

// Takes this menu's orders in whatever state they are; the visited bistro's list leaves out those
// in state R.
std::vector<TMBBistroOrderPtr> TMBUIFSWindowBistroOrder::Orders() const {
  TMBGlobalBistroContainer* bistro = Bistro();
  const int32_t menu = menuId;
  return bistro ? bistro->GetOrderEnties([menu](const TMBBistroOrderEntry& e) { return e.menuid == menu; })
                : std::vector<TMBBistroOrderPtr>{};
}

void TMBUIFSWindowBistroOrder::FillDetails(SceneObject* detail, const TMBBistroMenuEntry& menu) {
  TMBGlobalBistroContainer* bistro = Bistro();
  const TMBBistroMenuMetaData* row = menu.MenuData();
  bod::SetText(detail, "Stock",
               TMBLocalizedFormat("@BistroStockCountFormat", bistro && row ? bistro->StockLeft(*row) : 0));
  bod::SetText(detail, "AcceptReward", Local("@BistroOrder_AcceptReward"));
  if (SceneObject* reward = detail->FindChild("Reward")) {
    reward->SetActive(true);
    if (Product) ShowProduct(frame_parts::ImageOf(reward, ""), *Product, true, 0.33f);
  }
  if (Product) bod::SetText(detail, "RewardName", Product->name);
}

// Either request being out counts, so an accept holds back a refuse and the other way round.
// Without a packet filter nothing counts as pending.
bool TMBUIFSWindowBistroOrder::AnswerPending() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  const TMBGlobalPacketFilter* filter = b ? b->PacketFilter() : nullptr;
  return filter &&
         (!filter->IsAvailableToSend(bod::kAcceptRequest) || !filter->IsAvailableToSend(bod::kRefuseRequest));
}

// The buttons capture the row's object and not its order, as the order behind a kept row is
// replaced on each redraw. Accept and Refuse look up the current one.
void TMBUIFSWindowBistroOrder::OnRowCreated(OrderRow& row) {
  SceneObject* o = row.Root.get();
  SceneObject* control = o ? o->FindChild("Control") : nullptr;
  if (!control) return;
  engine::ObjectRef<TMBUIFSWindowBistroOrder> self(this);
  engine::ObjectRef<SceneObject> root(o);
  // The buttons' captions, made when the row's template has none.
  bod::Label(control, "Accept/Label");
  bod::Label(control, "Refuse/Label");
  row.Accept = BindListAction(control, "Accept", Local("@BistroOrder_AcceptButton"), [self, root] {
    if (self) self->Accept(root);
  });
  row.Refuse = BindListAction(control, "Refuse", Local("@BistroOrder_RefuseButton"), [self, root] {
    if (self) self->Refuse(root);
  });
}

// PlayAcceptedEffect leaves a canvas group on the controls, faded out and deaf to taps, so its
// presence marks a row whose buttons are used up. The row template's controls must therefore have
// no such group of their own, or every row would be rebuilt on each redraw.
bool TMBUIFSWindowBistroOrder::Discards(const OrderRow& row) const {
  SceneObject* o = row.Root.get();
  SceneObject* control = o ? o->FindChild("Control") : nullptr;
  return control && control->GetComponent<ui::CanvasGroup>() != nullptr;
}

void TMBUIFSWindowBistroOrder::BindRow(OrderRow& row, int index) {
  TMBKilnUIBistroOrderFullScreenWindow::BindRow(row, index);
  SceneObject* o = row.Root.get();
  if (!o) return;
  const TMBBistroOrderEntry& order = *row.Order;
  bod::Show(o, "Profile/FriendIcon", IsBothFriend(order.order_kakaoid));
  if (IsBothFriend(order.order_kakaoid))
    bod::SetSprite(o, "Profile/FriendIcon", BistroSprite("Bistro_FriendIcon"));
  // Only an accepted order loses its buttons; an order in any other state but O keeps them, greyed
  // out by RefreshAnswerButtons.
  bod::Show(o, "Control", order.state != "A");
}

// Both buttons need an open order and no answer under way. Accepting also needs room on the menu,
// and refusing needs an order that is not the NPC's: once the menu is fully accepted, a friend's
// open order can still be refused but no longer accepted.
void TMBUIFSWindowBistroOrder::RefreshAnswerButtons() {
  TMBGlobalBistroContainer* bistro = Bistro();
  const TMBBistroMenuPtr menu = FindMenu();
  const TMBBistroMenuMetaData* row = menu ? menu->MenuData() : nullptr;
  // While an answer is out, another waits for it: a tap now would be held back and lost.
  const bool waiting = AnswerPending();
  for (auto* m : {&displayed, &pending})
    for (auto& [key, r] : *m) {
      if (!r.Order) continue;
      const bool open = r.Order->state == "O";
      if (ui::Button* accept = r.Accept.get())
        accept->set_interactable(open && !waiting && row && bistro && !bistro->IsFullyAccepted(*row));
      if (ui::Button* refuse = r.Refuse.get())
        refuse->set_interactable(open && !waiting &&
                                 r.Order->order_kakaoid != TMBGlobalBistroContainer::NPC_ID);
    }
}

void TMBUIFSWindowBistroOrder::Accept(const engine::ObjectRef<SceneObject>& rowRoot) {
  const OrderRow* row = RowOf(rowRoot.get());
  // Checked again at the tap, because the buttons show the state as of their last refresh. The row
  // is left as it is here; it changes when the order data does.
  if (!row || !row->Order || row->Order->state != "O" || AnswerPending()) return;
  if (TMBNetwork* n = bod::Network()) n->ReqAcceptOrder(row->Order->menuid, row->Order->boguid);
}

void TMBUIFSWindowBistroOrder::Refuse(const engine::ObjectRef<SceneObject>& rowRoot) {
  const OrderRow* row = RowOf(rowRoot.get());
  if (!row || !row->Order || row->Order->state != "O" || AnswerPending()) return;
  if (row->Order->order_kakaoid == TMBGlobalBistroContainer::NPC_ID) return;
  if (TMBNetwork* n = bod::Network()) n->ReqRefuseOrder(row->Order->menuid, row->Order->boguid);
}

// Ignored when the window is inactive or shows another menu, since the accepted order then has no
// row here.
void TMBUIFSWindowBistroOrder::OnOrderAccepted(int64_t boguid, int32_t menu, int32_t productId) {
  if (!is_active_and_enabled() || menu != menuId || !ProductImage) return;
  auto it = Avatars.find(boguid);
  ui::RawImage* avatar = it == Avatars.end() ? nullptr : it->second.get();
  // The row is reached by going up twice, from the avatar to Profile to the row, so the template
  // has to keep the avatar directly under Profile and that directly under the row.
  SceneObject* profile = avatar ? avatar->object().parent() : nullptr;
  SceneObject* row = profile ? profile->parent() : nullptr;
  if (!row) return;
  StartRoutine(PlayAcceptedEffect(row->FindChild("Control"), row->FindChild("Accepted")));
  // Two copies of the product fly off from the product picture: the first to the bistro's reward
  // target, the second to the avatar of the player who ordered.
  PlayRewardEffect(rewardBistroTarget.get(), 0, productId);
  PlayRewardEffect(&avatar->object(), 1, productId);
}

void TMBUIFSWindowBistroOrder::PlayRewardEffect(SceneObject* target, int index, int32_t productId) {
  TMBControllerReward* rewards = TMBControllerReward::instance();
  ui::Image* from = ProductImage.get();
  // If the reward controller or either end is missing, no effect starts, and the count below does
  // not rise.
  if (!rewards || !from || !target) return;
  rewards->Create(TMBControllerReward::EffectType::Item, &from->object(), target, 0)
      .Index(index)
      .ItemId(productId)
      .TopMost();
  ++rewardEffects_;
}

// Fades the answer buttons out and the accepted mark in. The parts are held by references that
// turn null when their objects go, as a redraw may discard the row between two frames.
engine::Routine TMBUIFSWindowBistroOrder::PlayAcceptedEffect(engine::ObjectRef<SceneObject> control,
                                                             engine::ObjectRef<SceneObject> accepted) {
  if (!control || !accepted) co_return;
  auto* controlFade = control->GetComponent<ui::CanvasGroup>();
  if (!controlFade) controlFade = control->AddComponent<ui::CanvasGroup>();
  // Taps are cut off before the fade begins, so buttons still visible cannot be pressed again.
  controlFade->set_blocks_raycasts(false);
  controlFade->set_interactable(false);
  auto* acceptedFade = accepted->GetComponent<ui::CanvasGroup>();
  if (!acceptedFade) acceptedFade = accepted->AddComponent<ui::CanvasGroup>();
  acceptedFade->set_alpha(0);
  // A redraw that already knows the order as accepted has hidden the controls; they must be active
  // to be seen fading.
  control->SetActive(true);
  if (auto* anim = control->GetComponent<engine::Animation>()) anim->Play();
  // Unscaled time keeps the effect running at its own pace even when game time is slowed or
  // stopped.
  const float start = object().runtime().time().unscaled_time();
  engine::ObjectRef<ui::CanvasGroup> controlRef(controlFade), acceptedRef(acceptedFade);
  for (;;) {
    if (!control || !accepted || !controlRef || !acceptedRef) co_return;
    const float t = object().runtime().time().unscaled_time() - start;
    // The end state is set outright, so it does not depend on where the last frame happened to
    // fall.
    if (t >= AcceptEffectSeconds) {
      control->SetActive(false);
      acceptedRef->set_alpha(1);
      co_return;
    }
    // The controls stay whole until 0.4 s, are half faded at 0.65 s and gone at 0.9 s. The mark
    // starts at 0.8 s, is at half at 1.0 s and full at 1.2 s, so the two overlap briefly, unless
    // AcceptEffectSeconds ends the effect sooner.
    controlRef->set_alpha(1 - std::clamp((t - 0.4f) * 2, 0.0f, 1.0f));
    acceptedRef->set_alpha(std::clamp((t - 0.8f) / 0.4f, 0.0f, 1.0f));
    co_await engine::WaitNextFrame{};
  }
}

// ---- TMBUIFSWindowVisitBistroOrder ----

TMBUIFSWindowVisitBistroOrder::TMBUIFSWindowVisitBistroOrder() {
  _identifier = "VisitBistroOrder";
  AnswerMessage("OnClickCloseAll", &TMBUIFSWindowVisitBistroOrder::OnClickCloseAll);
}

TMBUIFSWindowVisitBistroOrder::TMBUIFSWindowVisitBistroOrder(const TMBUIFSWindowVisitBistroOrder& o)
    : engine::ComponentOf<TMBUIFSWindowVisitBistroOrder, TMBKilnUIBistroOrderFullScreenWindow>(o) {
  _identifier = "VisitBistroOrder";
  AnswerMessage("OnClickCloseAll", &TMBUIFSWindowVisitBistroOrder::OnClickCloseAll);
}

// Read from the current scene on each call and not stored, so it follows the house being visited;
// empty when there is no user info.
std::string TMBUIFSWindowVisitBistroOrder::FriendId() {
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  return u ? u->SceneInfo.KakaoId() : std::string();
}

void TMBUIFSWindowVisitBistroOrder::Awake() {
  TMBKilnUIBistroOrderFullScreenWindow::Awake();
  Build("VisitBistroOrders", "VisitBistroOrder", "VisitOrder");
  if (router) {
    using W = TMBUIFSWindowVisitBistroOrder;
    subscriptions_.On(router->evt_ItemCountChanged, this, &W::OnItemCountChanged)
        .On(router->evt_NetworkPacketReceived, this, &W::OnPacketReceived);
  }
}

// Null as long as nothing is held for this friend, which makes Refresh clear the window.
TMBBistroMenuPtr TMBUIFSWindowVisitBistroOrder::FindMenu() const {
  TMBGlobalBistroContainer* bistro = Bistro();
  auto info = bistro ? bistro->GetFriendMenuInfo(FriendId()) : nullptr;
  return info ? info->GetMenuEntry(menuId) : nullptr;
}

std::vector<TMBBistroOrderPtr> TMBUIFSWindowVisitBistroOrder::Orders() const {
  TMBGlobalBistroContainer* bistro = Bistro();
  auto info = bistro ? bistro->GetFriendMenuInfo(FriendId()) : nullptr;
  const int32_t menu = menuId;
  return info ? info->GetOrderEnties(
                    [menu](const TMBBistroOrderEntry& e) { return e.menuid == menu && e.state != "R"; })
              : std::vector<TMBBistroOrderPtr>{};
}

// The path relies on the name Refresh gives its copy of the details. A hidden icon counts as none,
// because FillDetails hides it whenever the menu can be ordered.
ui::Image* TMBUIFSWindowVisitBistroOrder::OrderStateIcon() const {
  SceneObject* d = Details();
  SceneObject* icon = d ? d->FindChild("Detail/OrderState") : nullptr;
  return icon && icon->active_self() ? icon->GetComponent<ui::Image>() : nullptr;
}

void TMBUIFSWindowVisitBistroOrder::FillDetails(SceneObject* detail, const TMBBistroMenuEntry& menu) {
  // These refer to the last copy of the details. They stay null when the function returns early,
  // which the order code and the listeners take as having no message field.
  messageInput = nullptr;
  messageCount = nullptr;
  orderButton = detail->FindChild("OrderMenu") ? frame_parts::ButtonOf(detail, "OrderMenu") : nullptr;
  bod::Show(detail, "OrderMessageBackground", true);
  const std::string friendId = FriendId();
  const TMBBistroMenuMetaData* row = menu.MenuData();
  if (friendId != TMBGlobalBistroContainer::NPC_ID && row) {
    const std::vector<TMBBistroOrderPtr> shown = Orders();
    // Stock is what the accepted orders leave of the menu's accept count: 5 with 2 accepted shows
    // 3, and 5 with 7 accepted shows 0, not -2.
    const auto accepted =
        std::count_if(shown.begin(), shown.end(), [](const auto& o) { return o->state == "A"; });
    // Worked out past 32 bits, as the own bistro's stock: a table's accept count near their bottom
    // would overflow the subtraction.
    bod::SetText(detail, "Stock",
                 TMBLocalizedFormat("@BistroStockCountFormat",
                                    std::max(0, TMBBalanceChange(row->acceptCnt, accepted))));
  }
  TMBGlobalBistroContainer* bistro = Bistro();
  // Without a container the state is Invalid, so the window falls into the branch that offers no
  // order.
  const MyOrderState state =
      bistro ? bistro->GetMyOrderState(friendId, menu.MenuId()) : MyOrderState::Invalid;
  bod::Show(detail, "OrderState", false);
  // Any state but the orderable one shows its icon in place of the message field and locks the
  // button, and no input is set up.
  if (state != MyOrderState::Avaiable) {
    Icon(detail, "OrderState", BistroSprite(StatusIcon(state, false)), 213, -46, 142);
    bod::Show(detail, "OrderMessage", false);
    bod::Show(detail, "MessageCount", false);
    if (ui::Button* b = orderButton.get()) b->set_interactable(false);
    return;
  }
  SceneObject* message = detail->FindChild("OrderMessage");
  if (!message) return;
  message->SetActive(true);
  ui::Text* text = bod::Label(message, "Text");
  if (text) {
    // What the player types is shown as plain characters, so tags in it do not act as markup.
    text->set_rich_text(false);
    text->set_text("");
  }
  ui::Text* placeholder = bod::Label(message, "Placeholder");
  if (placeholder)
    placeholder->set_text(TMBLocalizedFormat("@BistroOrderMessageDefalut", Product ? Product->name : "") +
                          " " + Local("@BistroOrderMessageInput"));
  messageCount = bod::Label(detail, "MessageCount");
  if (ui::Text* count = messageCount.get()) {
    count->set_text(CountText(""));
    count->object().SetActive(true);
  }
  auto* field = message->GetComponent<ui::InputField>();
  if (!field) field = message->AddComponent<ui::InputField>();
  field->set_text_component(text);
  field->set_placeholder(placeholder);
  field->set_target_graphic(frame_parts::ImageOf(message, ""));
  field->set_line_type(ui::LineType::kMultiLineSubmit);
  // The same limit that CountText prints after the slash, so the counter and the field agree.
  field->set_character_limit(messageTextCountMax);
  field->set_navigation(ui::NavigationMode::kNone);
  engine::ObjectRef<TMBUIFSWindowVisitBistroOrder> self(this);
  field->on_value_changed().AddListener([self](const std::string& value) {
    if (self && self->messageCount) self->messageCount->set_text(CountText(value));
  });
  messageInput = field;
  if (ui::Button* b = orderButton.get()) {
    b->set_interactable(true);
    BindListAction(detail, "OrderMenu", Local("@BistroOrder"), [self] {
      if (self) self->OrderMenu();
    });
    // Comes after BindListAction, which is handed the caption, so that the caption ends up hidden.
    if (bod::KoreanTexts()) bod::Show(&b->object(), "Caption", false);
  }
}

// Sends the player's order with the typed message. The button was enabled at the last redraw, so
// the conditions are tested again here.
void TMBUIFSWindowVisitBistroOrder::OrderMenu() {
  TMBGlobalBistroContainer* bistro = Bistro();
  TMBNetwork* network = bod::Network();
  const std::string friendId = FriendId();
  // An order already placed with this friend blocks another one, whichever menu it was for.
  if (!bistro || !network || bistro->GetMyOrder(friendId)) return;
  if (bistro->GetMyOrderState(friendId, menuId) != MyOrderState::Avaiable) return;
  // No field means an empty message, which the order rows replace with the stock request.
  const std::string message = messageInput ? messageInput->text() : std::string();
  network->ReqOrderMenu(friendId, menuId, message);
  // Held back behind an earlier order, or not sent at all, the button stays for another tap.
  if (network->LastSendWentOut())
    if (ui::Button* b = orderButton.get()) b->set_interactable(false);
}

// Acts on the order reply alone, and unlocks the button only if the player still has no order here
// and the menu can still be ordered.
void TMBUIFSWindowVisitBistroOrder::OnPacketReceived(int32_t replyId) {
  if (replyId != bod::kOrderReply || !is_active_and_enabled()) return;
  // A refused order leaves the menu open to order: the button waits no longer, and the message typed
  // stays for another try. An accepted one has already redrawn the details without it.
  TMBGlobalBistroContainer* bistro = Bistro();
  const std::string friendId = FriendId();
  if (!bistro || bistro->GetMyOrder(friendId) ||
      bistro->GetMyOrderState(friendId, menuId) != MyOrderState::Avaiable)
    return;
  if (ui::Button* b = orderButton.get()) b->set_interactable(true);
}

// Item counts change for many reasons; only a change caused by ordering at a bistro plays the
// effect. It starts from the order button, so without one there is nothing to play.
void TMBUIFSWindowVisitBistroOrder::OnItemCountChanged(int32_t, int32_t, int32_t delta, int32_t itemEvent) {
  if (itemEvent != static_cast<int32_t>(ItemEvent::OrderBistroMenu) || !is_active_and_enabled() ||
      !orderButton)
    return;
  if (TMBControllerReward* rewards = TMBControllerReward::instance()) {
    rewards->CreateScissor(&orderButton->object(), delta);
    ++scissorEffects_;
  }
}

}  // namespace tmb
