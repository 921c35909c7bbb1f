/*
 * Runs the full-screen window in which the player gives a cat an order or starts its concert, and
 * the smaller window that shows a present from the cat. SetCatCuid stores the cat's id and calls
 * Refresh, which rebuilds the rows from the cat's record and the tables; their buttons lead to
 * OnOrder and OnConcert, which only send requests. The window closes when the order's start or a
 * successful concert reply arrives through the event router. Meanwhile Update renews the concert's
 * caption and LateUpdate keeps the tutorial's limits in force. The record is looked up by id at
 * each use, so a cat that has gone leads to an empty page or a click without effect.
 */
#include "features/cat_activities/hobby_window.h"

#include <any>
#include <cmath>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/records.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "protocol/cat.tmb.h"
#include "protocol/front/network.h"
#include "ui/hud/cat_menu.h"
#include "ui/windows/framework/catalog_spotlight.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/icon_road.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/picture_marks.h"
#include "ui/windows/standard_dialogs.h"
#include "world/house/cats.h"

namespace tmb {

namespace {

namespace ui = engine::ui;
using engine::SceneObject;

constexpr int32_t kHeartMoneyType = 5;

// Null when there is no game context or no such cat. The windows keep the id and come here each
// time, so they never hold on to a record that has been removed.
TMBCatPropertyPtr HobbyRecord(int64_t cuid) {
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  TMBGlobalCatContainer* cats = c ? c->catContainer() : nullptr;
  return cats ? cats->GetCatProperty(cuid) : nullptr;
}

TMBNetwork* HobbyNetwork() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

// Counts as no hearts while the player's data is not there, so an order that costs hearts then
// looks too dear and its click leads to the question about hearts.
int32_t PlayerHearts() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* u = b ? b->UserInfo() : nullptr;
  return u ? u->MyInfo.Heart() : 0;
}

ui::Text* RowLabel(SceneObject* row, const char* name, engine::Vector2 at, engine::Vector2 size,
                   float fontSize) {
  ui::RectTransform* rect = TMBKilnUI::Rect(row, name, at, size);
  return TMBKilnUI::Text(rect, nullptr, "", fontSize, {0.306f, 0.047f, 0.047f, 1},
                         ui::TextAnchor::kMiddleCenter);
}

// The path runs from the row through its parts, as in "Rewards/Time". A missing row, part or text
// gives null.
ui::Text* LabelOf(SceneObject* row, const std::string& path) {
  SceneObject* o = row ? row->FindChild(path) : nullptr;
  return o ? o->GetComponent<ui::Text>() : nullptr;
}

// A part that does not exist is passed over, which lets LockRow hide an order button that was
// never made.
void Show(SceneObject* row, const char* part, bool on) {
  if (SceneObject* o = row ? row->FindChild(part) : nullptr) o->SetActive(on);
}

// The exchange booth's question when the hearts are short; its OK goes to the booth's heart page.
void AskForHearts() {
  TMBGlobalEventRouter* r = GlobalRouter();
  if (!r) return;
  auto ok = std::make_shared<TMBUIOKProcedure>([] {
    // The router is looked up again when OK is pressed, since the question may stand open for a
    // while and the one found above may be gone by then.
    if (TMBGlobalEventRouter* rr = GlobalRouter())
      rr->evt_GotoExchangeBoothConfirmed.Fire(static_cast<TMBCashShopData_MoneyType>(kHeartMoneyType));
  });
  r->evt_OKCancelPopupShow.Fire(TMBLocalization::Get("@GlobalOKCancelTitle"),
                                TMBLocalization::Get("@AskGoToExchangeBoothHeartVersion"), ok,
                                TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), false);
}

}  // namespace

// Only the base is copied. The members this class declares itself start from their defaults, so a
// copy does not share the rows or the subscriptions of its source.
TMBUIFSWindowCatHobby::TMBUIFSWindowCatHobby(const TMBUIFSWindowCatHobby& o)
    : engine::ComponentOf<TMBUIFSWindowCatHobby, TMBKilnUIFullScreenWindow>(o) {
  _identifier = "CatHobby";
}

TMBUIFSWindowCatHobby::~TMBUIFSWindowCatHobby() = default;

void TMBUIFSWindowCatHobby::Awake() {
  TMBKilnUIFullScreenWindow::Awake();
  if (ui::RectTransform* page = Page()) {
    SceneObject* p = &page->object();
    SceneObject* head = TMBKilnUI::Rect(p, "HobbySelectionLayout", {0, 250}, {600, 140})->object_ptr();
    catIcon = TMBKilnUI::Image(TMBKilnUI::Rect(head, "CatIcon", {-230, 0}, {110, 110}), nullptr,
                               engine::Color::white(), false);
    applianceIcon = TMBKilnUI::Image(TMBKilnUI::Rect(head, "ApplianceIcon", {230, 0}, {110, 110}), nullptr,
                                     engine::Color::white(), false);
    lines = RowLabel(head, "Lines", {0, 0}, {320, 110}, 20);
    ApplyListFont(lines.get());
    auto [scroll, content] = VerticalList("CatHobby");
    list = scroll;
    content_ = content;
  }
  router = GlobalRouter();
  // Without a router the window can still be filled and used, but it no longer closes by itself
  // when an order starts or a concert is granted.
  if (!router) return;
  using W = TMBUIFSWindowCatHobby;
  subscriptions_.On(router->evt_CatOrderStarted, this, &W::OnCatOrderStarted)
      .On(router->evt_HeartCntChanged, this, &W::OnHeartCntChanged)
      .On(router->evt_NetworkRpyConcertCat, this, &W::OnConcertReply);
}

void TMBUIFSWindowCatHobby::OnDestroy() {
  // The subscriptions go before the base is torn down, so that no event reaches a window that is
  // half gone.
  subscriptions_.Clear();
  sprites.clear();
  TMBKilnUIFullScreenWindow::OnDestroy();
}

void TMBUIFSWindowCatHobby::SetCatCuid(int64_t cuid) {
  _cuid = cuid;
  Refresh();
  // Refresh keeps the scroll position for the sake of the same cat, so for a newly chosen cat the
  // list is sent back to its top afterwards.
  if (ui::ScrollRect* l = list.get()) l->set_normalized_position({0, 1});
}

void TMBUIFSWindowCatHobby::OnCatOrderStarted(TMBCatAI* cat) {
  // The order of the tests matters: the cat has to be live before its property is read.
  if (!object().active_in_hierarchy() || !TMBCatAI::IsLive(cat) || !cat->property) return;
  // The event comes for any cat that starts an order, so it is compared with the cat on show;
  // another cat's start leaves the window open.
  if (cat->property->cuid == _cuid) OnClickClose();
}

void TMBUIFSWindowCatHobby::OnConcertReply(const M_RpyConcertCat* reply) {
  if (!reply || !object().active_in_hierarchy()) return;
  // A refused concert leaves the window open, with its rows as they were.
  if (reply->Result() == M_RpyConcertCat::Types::Result::RESULT_SUCCESS) OnClickClose();
}

void TMBUIFSWindowCatHobby::ShowIcon(ui::Image* image, int32_t itemId) {
  if (!image) return;
  // The image is emptied and hidden before the item is looked up, so an unknown item or a slow
  // load shows nothing instead of the former cat's picture.
  TMBIconRoad::Drop(image);
  image->set_sprite(nullptr);
  image->set_enabled(false);
  const TMBItemMetaDataBase* item = TMBMetaDataBinder::instance().itemMetaData().GetData(itemId);
  if (!item) return;
  const std::string atlas = TMBGlobalAtlasContainer::GetItemAtlasName(itemId);
  // The key joins atlas and icon name, so equal icon names in two atlases stay apart. Refresh asks
  // for the same icons again and again, and a held sprite is shown at once without a new request.
  auto key = std::make_pair(atlas, item->icon);
  if (auto held = sprites.find(key); held != sprites.end()) {
    image->set_sprite(held->second);
    image->set_enabled(true);
    return;
  }
  // A late icon for a cat the window no longer shows is dropped: the image has asked again since.
  engine::ObjectRef<TMBUIFSWindowCatHobby> self(this);
  TMBIconRoad::Show(
      image, atlas, item->icon,
      TMBIconRoad::Shown{false, std::nullopt, [self, key](ui::Image*, const TMBIconRoad::SpritePtr& sprite) {
                           if (TMBUIFSWindowCatHobby* w = self.get(); w && sprite) w->sprites[key] = sprite;
                         }});
}

// Builds the parts that order rows and the concert's row share. Their names are the paths by which
// LabelOf, Show and RowText find them, so a part renamed here must be renamed there as well. Gives
// null when the list was never built.
SceneObject* TMBUIFSWindowCatHobby::AddRow(const std::string& name, int index) {
  ui::RectTransform* content = content_.get();
  if (!content) return nullptr;
  const float pitch = RowHeight + rowSpacing;
  // Rows are placed by hand, downwards from the content's top edge. Were RowHeight 100 and
  // rowSpacing 10, the centres of rows 0 and 1 would lie at -50 and -160.
  ui::RectTransform* row =
      TMBKilnUI::Rect(content->object_ptr(), name, {0, -RowHeight * 0.5f - pitch * static_cast<float>(index)},
                      {content->size_delta().x, RowHeight});
  SceneObject* r = &row->object();
  TMBKilnUI::Image(TMBKilnUI::Rect(r, "Background", {0, 0}, {content->size_delta().x, RowHeight}), nullptr,
                   engine::Color::white(), false);
  frame_parts::NoArtYet(r->FindChild("Background"));
  RowLabel(r, "Title", {-150, 45}, {260, 36}, 24);
  SceneObject* rewards = TMBKilnUI::Rect(r, "Rewards", {-80, -15}, {380, 80})->object_ptr();
  RowLabel(rewards, "Time", {-130, 0}, {120, 30}, 20);
  RowLabel(rewards, "Money", {-10, 0}, {100, 30}, 20);
  RowLabel(rewards, "Experience", {90, 0}, {90, 30}, 20);
  RowLabel(rewards, "CatExperience", {170, 0}, {80, 30}, 20);
  SceneObject* locked = TMBKilnUI::Rect(r, "Locked", {150, 0}, {240, 80})->object_ptr();
  RowLabel(locked, "RequiredLevel", {0, 0}, {240, 40}, 20);
  // Each row carries its lock text hidden; LockRow brings it out in place of the rewards.
  locked->SetActive(false);
  return r;
}

void TMBUIFSWindowCatHobby::LockRow(SceneObject* row, int32_t level) {
  Show(row, "Rewards", false);
  Show(row, "Order", false);
  Show(row, "Locked", true);
  if (ui::Text* t = LabelOf(row, "Locked/RequiredLevel"))
    t->set_text(TMBLocalizedFormat("@CatHobbyRequireCatLevel", level));
}

void TMBUIFSWindowCatHobby::AddOrderRow(const TMBCatOrderMetaData& order, int index,
                                        const TMBCatProperty& cat) {
  SceneObject* row = AddRow("Hobby" + std::to_string(order.id), index);
  if (!row) return;
  if (ui::Text* t = LabelOf(row, "Title"))
    t->set_text(TMBKilnUI::ConvertColorMarkup(order.name.value_or("")));
  // A locked row ends here, before its button is made. It therefore has no entry in orderButtons
  // and cannot become the tutorial's control, even as the first row.
  if (cat.Level() < order.unlockLimitCatLevel) {
    LockRow(row, order.unlockLimitCatLevel);
    return;
  }
  // The figures are worked out for this cat, and the boost below is applied to the cat's
  // experience before the labels read it.
  TMBCatOrderValues v = TMBCatOrderValues::Of(order, cat);
  // What the order will bring: a boost that has ended grows it no more.
  cat.buffContainer.ApplyLiveBuffValue(TMBSpecialItemBuffContainer::SPECIAL_CAT_EXP_PER, v.catExp);
  using U = TMBGlobalUtil;
  // AddRow has just made these labels, so the lookups are used without a test. Dropping one of
  // them there would make this a null access.
  LabelOf(row, "Rewards/Time")->set_text(U::MakeTimeString(state::CountdownSeconds(v.coolTime)));
  // Grown by table rates, a figure may pass any whole type: held to 32 bits, as converting it would be
  // undefined.
  LabelOf(row, "Rewards/Money")->set_text(U::MakeDividedCount(TMBWhole32(v.money)));
  LabelOf(row, "Rewards/Experience")->set_text(U::MakeDividedCount(TMBWhole32(v.exp)));
  LabelOf(row, "Rewards/CatExperience")->set_text(U::MakeDividedCount(TMBWhole32(v.catExp)));
  // The order button with its heart cost; short of hearts it looks so, and still answers.
  const bool short_ = PlayerHearts() < order.heartCount;
  ui::RectTransform* rect = TMBKilnUI::Rect(row, "Order", {220, 0}, {140, 70});
  ui::Image* graphic = TMBKilnUI::Image(
      rect, nullptr, short_ ? engine::Color(1, 0.6f, 0.6f, 1) : engine::Color::white(), true);
  // The id is copied for the click handler, which runs long after this call and so must not depend
  // on the reference to the order.
  const int32_t orderId = order.id;
  // The button is made without a handler and given one afterwards, because the handler carries a
  // handle to the button itself. OnOrder needs it to tell whether the tutorial's button was
  // pressed.
  ui::Button* button = TMBKilnUI::Button(graphic, nullptr, nullptr, nullptr);
  engine::ObjectRef<ui::Button> self(button);
  button->on_click().AddListener([this, orderId, self] { OnOrder(orderId, self.get()); });
  SceneObject* heart = TMBKilnUI::Rect(&rect->object(), "Heart", {0, 0}, {120, 40})->object_ptr();
  RowLabel(heart, "HeartCount", {0, 0}, {120, 40}, 22)->set_text(std::to_string(order.heartCount));
  Show(row, "Insufficient", false);
  if (short_) TMBKilnUI::Rect(row, "Insufficient", {220, 40}, {10, 10});
  // Only the order in the first row serves as the tutorial's control; LateUpdate lights it and
  // OnOrder accepts no other button during that step.
  if (index == 0) HobbyOrderControl = &rect->object();
  orderButtons.emplace_back(button);
}

void TMBUIFSWindowCatHobby::AddConcertRow(int index, const TMBCatProperty& cat) {
  SceneObject* row = AddRow("Concert", index);
  if (!row) return;
  const TMBCatMetaData* kind = cat.CatData();
  if (ui::Text* t = LabelOf(row, "Title"))
    t->set_text(TMBKilnUI::ConvertColorMarkup(kind ? kind->concertName : ""));
  Show(row, "Rewards", false);
  // The concert belongs to cats at the highest level. For the others the row names that level as
  // the one required and has no button, so concert stays empty and Update has nothing to renew.
  if (!cat.IsMaxLevel()) {
    LockRow(row, TMBCatProperty::GetMaxLevel());
    return;
  }
  ui::RectTransform* rect = TMBKilnUI::Rect(row, "ConcertButton", {220, 0}, {160, 70});
  ui::Image* graphic = TMBKilnUI::Image(rect, nullptr, engine::Color::white(), true);
  ui::Button* button = TMBKilnUI::Button(
      graphic, [this] { OnConcert(); }, nullptr, nullptr);
  concert = button;
  concertText = RowLabel(&rect->object(), "ConcertCaption", {0, 0}, {160, 40}, 20);
  // Has to come after both handles are set, as it finds the button and its caption through them.
  RefreshConcertCaption();
}

// Throws away the rows and builds them anew, which is simpler than matching old rows to new data.
// It may be called again for the same cat, and the list then stays where the player had scrolled
// it.
void TMBUIFSWindowCatHobby::Refresh() {
  ShowHeaderSkills(HeaderSkills);
  // Read before the rows go, since the change of content height below can move the list.
  const engine::Vector2 scroll = list ? list->normalized_position() : engine::Vector2{0, 1};
  if (ui::RectTransform* content = content_.get()) {
    // Walks a copy of the child list, because destroying a child may change the list itself.
    for (SceneObject* child : std::vector<SceneObject*>(content->object().children())) {
      // Hidden first, since a destroyed row may linger for a while and would otherwise be seen
      // beneath the new ones.
      child->SetActive(false);
      child->Destroy();
    }
  }
  // The handles to the old rows are dropped before the new ones are made. Otherwise a cat with a
  // locked concert would keep the former cat's button and caption.
  concert.reset();
  concertText.reset();
  orderButtons.clear();
  HobbyOrderControl.reset();
  TMBCatPropertyPtr cat = HobbyRecord(_cuid);
  const TMBCatMetaData* kind = cat ? cat->CatData() : nullptr;
  // The cat or its table row is missing: the header is emptied and the list gets no height. All
  // row handles were reset above, so Update and the tutorial find no button to work on.
  if (!cat || !kind) {
    if (catIcon) catIcon->set_enabled(false);
    if (applianceIcon) applianceIcon->set_enabled(false);
    if (lines) lines->set_text("");
    if (content_) content_->set_size_delta({content_->size_delta().x, 0});
    return;
  }
  ShowIcon(catIcon.get(), cat->catId);
  ShowIcon(applianceIcon.get(), kind->hobbyAppliance);
  if (lines)
    lines->set_text(TMBKilnUI::ConvertColorMarkup(
        TMBMetaDataBinder::instance().catLinesMetaData().GetLines(cat->catId, "hobby")));
  int index = 0;
  const TMBGlobalCatHobbyMetaData& orders = TMBMetaDataBinder::instance().catHobbyMetaData();
  // The index moves on only for an order the table knows, so an unknown id leaves no gap between
  // the rows.
  for (int32_t id : kind->orders)
    if (const TMBCatOrderMetaData* order = orders.GetOrderData(id)) AddOrderRow(*order, index++, *cat);
  AddConcertRow(index++, *cat);
  const float pitch = RowHeight + rowSpacing;
  // There is one gap fewer than there are rows. Three rows 100 high with a spacing of 10 give 110
  // * 3 - 10 = 320. The concert's row is always counted, so the height cannot fall below one row.
  if (content_)
    content_->set_size_delta({content_->size_delta().x, pitch * static_cast<float>(index) - rowSpacing});
  // The position is a fraction of what can be scrolled, so it is put back only once the new height
  // is known.
  if (list) list->set_normalized_position(scroll);
  // The new buttons know nothing of a tutorial step under way, so its limits are applied at once
  // and not left to the next frame.
  ApplyTutorialInput();
}

// Checks everything again at the click, because hearts, cat and tutorial step may have changed
// since the row was drawn.
void TMBUIFSWindowCatHobby::OnOrder(int32_t orderId, ui::Button* button) {
  const bool tutorial = TutorialSeams::isHobbySelectionStep();
  // During the tutorial's step only the lit button is answered. A missing button or control is
  // turned away as well.
  if (tutorial && (!button || &button->object() != HobbyOrderControl.get())) return;
  const TMBCatOrderMetaData* order = TMBMetaDataBinder::instance().catHobbyMetaData().GetOrderData(orderId);
  TMBCatPropertyPtr cat = HobbyRecord(_cuid);
  if (!order || !cat) return;
  // Tested before the cat's work, so a player short of hearts gets the question even while the cat
  // is busy. The hearts are only compared here; nothing is taken off.
  if (PlayerHearts() < order->heartCount) {
    AskForHearts();
    return;
  }
  // A cat still at work does not take another order.
  if (!cat->IsWorkable()) return;
  TMBNetwork* network = HobbyNetwork();
  if (!network) return;
  network->ReqOrderCat(cat->cuid, orderId);
  // The tutorial hears of the click only after the request has gone out, so a click that was
  // turned away above does not move it on.
  if (tutorial && button) TutorialSeams::onUIButtonClick(&button->object(), "*OnOrderHobby");
}

void TMBUIFSWindowCatHobby::OnConcert() {
  // Asks without a test of the time left: RefreshConcertCaption keeps the button disabled while
  // the cat still has to wait.
  if (TMBNetwork* network = HobbyNetwork()) network->ReqConcertCat(_cuid);
}

void TMBUIFSWindowCatHobby::RefreshConcertCaption() {
  ui::Button* button = concert.get();
  // Without a button, as in a locked row, there is nothing to renew.
  if (!button) return;
  TMBCatPropertyPtr cat = HobbyRecord(_cuid);
  const double left = cat ? state::CoolTime(cat->concertExpireTime) : 0;
  // With 90 seconds left the button is off and its caption gives the remaining time. At zero or
  // below it turns on with the start text, unless the tutorial wants an order chosen first.
  if (left <= 0) {
    button->set_interactable(!TutorialSeams::isHobbySelectionStep());
    if (concertText) concertText->set_text(TMBLocalization::Get("@BtnText_Start"));
  } else {
    button->set_interactable(false);
    if (concertText)
      concertText->set_text(TMBLocalizedFormat("@Concert_RemainCoolTime",
                                               TMBGlobalUtil::MakeTimeString(state::CountdownSeconds(left))));
  }
}

// Sets the limits and lifts them again, depending on the step, so calling it each frame does no
// harm. During the step the list does not scroll, the footer's close button is off and only the
// first order can be pressed. The concert's button is not handled here but in
// RefreshConcertCaption.
void TMBUIFSWindowCatHobby::ApplyTutorialInput() {
  const bool step = TutorialSeams::isHobbySelectionStep();
  if (list) list->set_vertical(!step);
  if (ui::Button* b = FooterClose()) b->set_interactable(!step);
  for (const auto& b : orderButtons)
    if (b) b->set_interactable(!step || &b->object() == HobbyOrderControl.get());
}

void TMBUIFSWindowCatHobby::OnDisable() {
  // Takes back the control handed to the tutorial, so that it does not go on pointing at a button
  // that is no longer on view.
  if (TutorialSeams::tutorialExists()) TutorialSeams::presentCatHobbyOrder(nullptr);
  TMBKilnUIFullScreenWindow::OnDisable();
}

// After the frame's layout: the step may have begun since the last refresh.
void TMBUIFSWindowCatHobby::LateUpdate() {
  ApplyTutorialInput();
  // Made in the first frame that has an overlay to lie on and kept from then on, so the uses below
  // still test for it.
  if (!shade && Overlay())
    shade = std::make_unique<TMBCatalogSpotlight>(ui::RectTransform::Of(Overlay()->object()), 0);
  if (!TutorialSeams::tutorialExists()) {
    if (shade) shade->Show(nullptr);
    return;
  }
  // Outside the step, or when the first order is locked, the target is null, which withdraws both
  // the tutorial's pointer and the light.
  SceneObject* target = TutorialSeams::isHobbySelectionStep() ? HobbyOrderControl.get() : nullptr;
  TutorialSeams::presentCatHobbyOrder(target);
  if (shade) shade->Show(target ? ui::RectTransform::Of(*target) : nullptr);
}

void TMBUIFSWindowCatHobby::Update() {
  // Unscaled time, so the countdown keeps running when the game's time is slowed or stopped.
  const double now = engine::Time::Current().unscaled_time_double();
  // Renews the caption about once a second, not each frame: after a turn at 12.3 the next comes at
  // 13.3 or in the first frame later. This is also what turns the button on when the wait ends.
  if (concert && now >= nextTick) {
    nextTick = now + 1;
    RefreshConcertCaption();
  }
}

SceneObject* TMBUIFSWindowCatHobby::Row(const std::string& name) const {
  return content_ ? content_->object().FindChild(name) : nullptr;
}

std::vector<std::string> TMBUIFSWindowCatHobby::RowNames() const {
  std::vector<std::string> out;
  if (content_)
    for (SceneObject* c : content_->object().children())
      if (!c->destroy_pending()) out.push_back(c->name());
  return out;
}

std::string TMBUIFSWindowCatHobby::RowText(const std::string& row, const std::string& part) const {
  SceneObject* r = Row(row);
  if (!r) return {};
  static const char* const kPaths[][2] = {{"Time", "Rewards/Time"},
                                          {"Money", "Rewards/Money"},
                                          {"Experience", "Rewards/Experience"},
                                          {"CatExperience", "Rewards/CatExperience"},
                                          {"RequiredLevel", "Locked/RequiredLevel"},
                                          {"HeartCount", "Order/Heart/HeartCount"},
                                          {"ConcertCaption", "ConcertButton/ConcertCaption"}};
  // A name that is not in the list above is used as the path itself, so "Title" is found directly
  // beneath the row.
  std::string path = part;
  for (const auto& p : kPaths)
    if (part == p[0]) path = p[1];
  SceneObject* o = r->FindChild(path);
  // Text in a hidden part reads as empty, so asking a locked row for its "Time" gives an empty
  // string although the label exists.
  ui::Text* t = o && o->active_in_hierarchy() ? o->GetComponent<ui::Text>() : nullptr;
  return t ? t->text() : std::string();
}

float TMBUIFSWindowCatHobby::ContentHeight() const {
  return content_ ? content_->size_delta().y : 0;
}

// ---- the hobby's present ----

void TMBUIWindowCatHobbyReward::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* cardRect = Card();
  // Without a card nothing is built, and the handles that Set fills stay empty.
  if (!cardRect) return;
  SceneObject* card = &cardRect->object();
  const auto font = MessageFont();
  SceneObject* notice = TMBKilnUI::Rect(card, "Notice", {0, 90}, {dimension.x - 40, 150})->object_ptr();
  SceneObject* bg = TMBKilnUI::Rect(notice, "CatBackground", {0, 0}, {dimension.x - 40, 150})->object_ptr();
  SetAtlasIcon(TMBKilnUI::Image(ui::RectTransform::Of(*bg), nullptr, engine::Color::white(), false),
               "TMB_PopUp", "PopUp_CatReward1", false);
  catIcon = TMBKilnUI::Image(TMBKilnUI::Rect(notice, "CatIcon", {-160, 0}, {110, 110}), nullptr,
                             engine::Color::white(), false);
  comment = TMBKilnUI::Text(TMBKilnUI::Rect(notice, "CatMessage", {60, 0}, {300, 120}), font, "", 22,
                            {0.306f, 0.047f, 0.047f, 1}, ui::TextAnchor::kMiddleLeft);
  SceneObject* present = TMBKilnUI::Rect(card, "Present", {0, -80}, {dimension.x - 40, 150})->object_ptr();
  SceneObject* rbg =
      TMBKilnUI::Rect(present, "RewardBackground", {0, 0}, {dimension.x - 40, 150})->object_ptr();
  SetAtlasIcon(TMBKilnUI::Image(ui::RectTransform::Of(*rbg), nullptr, engine::Color::white(), false),
               "TMB_PopUp", "PopUp_CatReward2", false);
  SceneObject* slot = TMBKilnUI::Rect(present, "RewardSlot", {-160, 0}, {110, 110})->object_ptr();
  rewardIcon = TMBKilnUI::Image(TMBKilnUI::Rect(slot, "RewardIcon", {0, 0}, {100, 100}), nullptr,
                                engine::Color::white(), false);
  description = TMBKilnUI::Text(TMBKilnUI::Rect(present, "RewardDescription", {60, 0}, {300, 120}), font, "",
                                22, {0.306f, 0.047f, 0.047f, 1}, ui::TextAnchor::kMiddleLeft);
}

void TMBUIWindowCatHobbyReward::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // The record is found as the window shows: it may have gone while the window waited its turn.
  const int64_t* cuid = datas.size() > 0 ? std::any_cast<int64_t>(&datas[0]) : nullptr;
  const TMBCatPropertyPtr cat = cuid ? HobbyRecord(*cuid) : nullptr;
  // The casts ask for the exact types, a 64-bit cat id and then a 32-bit item id. Data of any
  // other type counts as missing and does not throw.
  const int32_t* item = datas.size() > 1 ? std::any_cast<int32_t>(&datas[1]) : nullptr;
  // With the cat gone, neither its line nor the present is filled in, since the description names
  // the cat.
  if (!cat) return;
  const TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  if (const TMBCatMetaData* kind = cat->CatData())
    SetAtlasIcon(catIcon.get(), TMBGlobalAtlasContainer::GetItemAtlasName(cat->catId), kind->icon, true);
  if (comment)
    comment->set_text(
        TMBKilnUI::ConvertColorMarkup(tables.catLinesMetaData().GetLines(cat->catId, "reward")));
  const TMBItemMetaDataBase* present = item ? tables.itemMetaData().GetData(*item) : nullptr;
  // Without a known item the cat still appears with its line, and only the description is cleared.
  if (!present) {
    if (description) description->set_text("");
    return;
  }
  SetAtlasIcon(rewardIcon.get(), TMBGlobalAtlasContainer::GetItemAtlasName(*item), present->icon, true);
  // The cat's name is the player's text: shown as written, never read as markup.
  if (description)
    description->set_text(TMBKilnUI::ConvertColorMarkup(
        TMBLocalizedFormat("@CatHobbyRewardDescription", TMBGlobalUtil::EscapeMarkup(cat->Name()),
                           TMBGlobalUtil::AddKoreanEULREUL(present->name))));
}

}  // namespace tmb
