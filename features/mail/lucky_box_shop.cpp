// The lucky cat's shop of boxes and its head-up display button.

#include <algorithm>
#include <any>
#include <cmath>

#include "core/atlas_container.h"
#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/user_info.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/scene_object.h"
#include "engine/settings.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_screens_support.h"
#include "features/mail/lucky_box_windows.h"
#include "ui/hud/global_menu.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/picture_marks.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

namespace lucky_shop_detail {

// Atlas names without a path: ShowSprite puts "UI/Atlas/" in front itself, and the badge code in
// BuildBoxes adds the same prefix by hand.
constexpr const char* kAbove = "TMB_Above";
constexpr const char* kLuckyCat = "TMB_LuckyCat";

TMBGameContextBinder* Context() {
  return TMBGameContextBinder::instance();
}

TMBGlobalLuckyBoxTableMetaData& Boxes() {
  return TMBMetaDataBinder::instance().luckyBoxMetaData();
}

// Returns null when the parent, the child or its text is absent, so callers test the result
// instead of checking each step.
ui::Text* Caption(SceneObject* parent, const std::string& name) {
  SceneObject* o = parent ? parent->FindChild(name) : nullptr;
  return o ? o->GetComponentInChildren<ui::Text>(true) : nullptr;
}

void SetCaption(SceneObject* parent, const std::string& name, const std::string& text) {
  if (ui::Text* t = Caption(parent, name)) {
    t->set_text(text);
    t->object().SetActive(true);
  }
}

ui::Text* Label(const TMBKilnUIFullScreenWindow& w, SceneObject* parent, const std::string& name, Vector2 at,
                Vector2 size, float fontSize) {
  return w.ListLabel(parent, name, "", at, size, fontSize, ui::TextAnchor::kMiddleCenter);
}

SceneObject* Part(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size) {
  return &TMBKilnUI::Rect(parent, name, at, size)->object();
}

// A price below 1 means the box is not sold in that currency. BindOffer relies on this to disable
// the button, so the fallback 0 for an unlisted currency also reads as "not sold".
int32_t PriceOf(const TMBLuckyBoxTableData& box, TMBControllerLuckyBox_AssetType currency) {
  switch (currency) {
    case TMBControllerLuckyBox_AssetType::Bell:
      return box.bell_cost;
    case TMBControllerLuckyBox_AssetType::Cash:
      return box.cash_cost;
    case TMBControllerLuckyBox_AssetType::Scissor:
      return box.special_cost;
  }
  return 0;
}

// The table's list is copied before sorting, so the table keeps its own order. The stable sort
// leaves boxes that compare equal in table order, which keeps rows from swapping places between
// refreshes.
std::vector<const TMBLuckyBoxTableData*> BoxesOnSale() {
  std::vector<const TMBLuckyBoxTableData*> boxes = Boxes().luckyBoxes();
  std::stable_sort(boxes.begin(), boxes.end(), LuckyBoxComparer{});
  return boxes;
}

// Sale time ends a box here only if it is a fortune box; for other boxes, and for null, the answer
// is false. RequestBox, Refresh and LateUpdate share this test, so they agree on when a box is
// gone.
bool Ended(const TMBLuckyBoxTableData* box) {
  return box && box->IsFortuneBox() && !box->IsInSaleTime();
}

// A table's date as the clock's calendar time, whole seconds.
TMBDateTime CivilOf(const TMBTableDateTime& t) {
  // Ticks are counted from the Unix epoch and divided as integers, so a fraction of a second is
  // dropped: an offset of 5.9 seconds' worth of ticks gives 5.
  return TMBDateTime::FromCivilSeconds((t.ticks - TMBTableDateTime::kUnixEpochTicks) /
                                       TMBTableDateTime::kTicksPerSecond);
}

}  // namespace lucky_shop_detail

namespace lsd = lucky_shop_detail;

// ---- the shop ----

TMBUIFSWindowLuckyBox::TMBUIFSWindowLuckyBox() {
  _identifier = "LuckyBox";
  AnswerMessage("OnOpen", &TMBUIFSWindowLuckyBox::OnOpen);
  AnswerMessage("OnClickGoBack", &TMBUIFSWindowLuckyBox::GoBack);
}

// Copies the style settings and nothing of the built page. Page references, the current box, the
// sprite cache and the subscriptions start at their defaults, so the copy builds its own parts in
// Awake. The identifier and message answers are set again because this constructor does not run
// the default one. A new style field must be added to this list or copies lose it.
TMBUIFSWindowLuckyBox::TMBUIFSWindowLuckyBox(const TMBUIFSWindowLuckyBox& o)
    : engine::ComponentOf<TMBUIFSWindowLuckyBox, TMBKilnUIFullScreenWindow>(o),
      titleShadowColor(o.titleShadowColor),
      titleShadowOffset(o.titleShadowOffset),
      bellPriceOutline(o.bellPriceOutline),
      gemPriceOutline(o.gemPriceOutline),
      detailGemPriceOutline(o.detailGemPriceOutline),
      scissorPriceOutline(o.scissorPriceOutline),
      priceOutlineWidth(o.priceOutlineWidth),
      reducedRewardIconScale(o.reducedRewardIconScale) {
  _identifier = "LuckyBox";
  AnswerMessage("OnOpen", &TMBUIFSWindowLuckyBox::OnOpen);
  AnswerMessage("OnClickGoBack", &TMBUIFSWindowLuckyBox::GoBack);
}

void TMBUIFSWindowLuckyBox::Awake() {
  TMBKilnUIFullScreenWindow::Awake();
  Build();
}

// Creates the lasting skeleton once: header, box list, detail page, buy buttons and reward list.
// Rows and tiles are not made here; Refresh makes them anew each time. The names given to the
// parts are lookup keys for BuildDetail and BindOffer, so renaming one means changing both places.
void TMBUIFSWindowLuckyBox::Build() {
  if (built_) return;
  built_ = true;
  if (TMBFullScreenFrame* frame = Frame())
    if (ui::Text* t = frame->title.get())
      TMBKilnUI::ApplyTextUnderlay(t, titleShadowColor, titleShadowOffset);
  ui::RectTransform* page = Page();
  if (!page) return;
  SceneObject* top = lsd::Part(&page->object(), "TopAnchor", {0, 0}, {600, 720});
  SceneObject* header = lsd::Part(top, "Header", {0, 300}, {600, 60});
  remainBell_ = lsd::Label(*this, header, "RemainBell", {160, 0}, {240, 40}, 24);
  BindListCaption(lsd::Label(*this, header, "BellTitle", {-160, 10}, {240, 30}, 22),
                  TMBLocalization::Get("@LuckyStore_BellTitle"));
  BindListCaption(lsd::Label(*this, header, "BellGuide", {-160, -16}, {240, 24}, 18),
                  TMBLocalization::Get("@LuckyStore_BellGuide"));

  auto [boxes, boxRows] = VerticalList("LuckyStoreBoxes");
  boxList_ = boxes;
  boxRows_ = boxRows;
  DressListFades(boxes);
  // The whole scroll list serves as the default page, so Refresh can swap it with the detail page
  // by toggling two objects.
  defaultPage_ = boxes ? &boxes->object() : nullptr;
  detailPage_ = lsd::Part(top, "DetailPage", {0, -20}, {600, 600});
  detail_ = lsd::Part(lsd::Part(detailPage_.get(), "BoxDetail", {0, 170}, {600, 260}), "LuckyStoreDetail",
                      {0, 0}, {600, 260});
  SceneObject* preview = lsd::Part(detail_.get(), "Preview", {-150, 0}, {260, 240});
  ui::RectTransform* setImage = ui::RectTransform::Of(*lsd::Part(preview, "SetImage", {0, 0}, {240, 220}));
  // The image starts disabled so that no plain white rectangle shows before ShowSprite has a
  // sprite for it.
  TMBKilnUI::Image(setImage, nullptr, engine::Color::white(), false)->set_enabled(false);
  // The untouched position and size are kept because this one image serves each box in turn;
  // BuildDetail restores them before it fits the next sprite.
  setImagePosition_ = setImage->anchored_position();
  setImageSize_ = setImage->size_delta();
  SceneObject* info = lsd::Part(detail_.get(), "Info", {140, 0}, {300, 240});
  lsd::Label(*this, info, "DetailName", {0, 90}, {300, 40}, 26);
  // The button callbacks hold an object reference instead of a bare pointer, so a click that
  // arrives after the window is destroyed finds null and does nothing.
  engine::ObjectRef<TMBUIFSWindowLuckyBox> self(this);
  const std::pair<const char*, AssetType> offers[] = {
      {"OpenCash", AssetType::Cash}, {"OpenBell", AssetType::Bell}, {"OpenScissor", AssetType::Scissor}};
  // Buttons are 56 high and 64 apart, which leaves a gap of 8: they sit at y 30, -34 and -98.
  float y = 30;
  for (const auto& [name, currency] : offers) {
    // Copied to a plain variable because a lambda cannot capture a structured binding before
    // C++20.
    const AssetType c = currency;
    // From the detail page the box is bought at once, without a question.
    Action(info, name, "", {0, y}, {220, 56}, [self, c] {
      TMBUIFSWindowLuckyBox* w = self.get();
      // The box is read at click time, not when the button is made, since these three buttons
      // outlive any single box shown on the page.
      if (!w || !w->currentBox_) return;
      w->RequestBox(w->currentBox_, c, lsd::PriceOf(*w->currentBox_, c), false);
    });
    y -= 64;
  }
  auto [rewards, rewardRows] = VerticalList("LuckyStoreRewards");
  rewardList_ = rewards;
  rewardRows_ = rewardRows;
  DressListFades(rewards);
  // Placed under the detail page so that hiding the page hides the rewards too. The list keeps its
  // local placement because the world position is not preserved.
  if (rewards) rewards->object().SetParent(detailPage_.get(), false);

  router_ = GlobalRouter();
  if (!router_) return;
  using W = TMBUIFSWindowLuckyBox;
  // Subscribed last, once the page parts exist, so that a handler cannot run against a half-built
  // window. OnDestroy clears the same set.
  subscriptions_.On(router_->evt_LuckyBoxUpdated, this, &W::Refresh)
      .On(router_->evt_FurnitureListChanged, this, &W::OnHoldingsChanged)
      .On(router_->evt_InventoryUpdated, this, &W::OnHoldingsChanged)
      .On(router_->evt_CatPropertyAdded, this, &W::OnCatAdded)
      .On(router_->evt_GameInfoBellChanged, this, &W::OnBellChanged);
}

void TMBUIFSWindowLuckyBox::OnDestroy() {
  // Unsubscribing comes first, so no event can reach the window while its router, sprites and base
  // class are being torn down.
  subscriptions_.Clear();
  router_ = nullptr;
  sprites_.clear();
  TMBKilnUIFullScreenWindow::OnDestroy();
}

ui::Button* TMBUIFSWindowLuckyBox::DetailFooterButton(const std::string& name) const {
  TMBFullScreenFrame* frame = Frame();
  SceneObject* o = frame && frame->footer ? frame->footer->object().FindChild(name) : nullptr;
  return o ? o->GetComponent<ui::Button>() : nullptr;
}

// Opening starts from the box list and drops what an earlier shortcut left behind.
// OpenShortcutDetail must therefore be called after this, or its go-back behaviour is wiped.
// Refresh precedes ScrollTo because the scroll limit comes from the rebuilt content height.
void TMBUIFSWindowLuckyBox::OnOpen() {
  closeWhenGoBack = false;
  currentBox_ = nullptr;
  onDetailClose_ = nullptr;
  Refresh();
  ScrollTo(0);
}

void TMBUIFSWindowLuckyBox::RefreshBell() {
  TMBGlobalUserInfo* user = GlobalUserInfo();
  if (ui::Text* t = remainBell_.get(); t && user)
    t->set_text(TMBKilnUI::ConvertColorMarkup(
        TMBLocalizedFormat("@LuckyBoxRemainBell", std::to_string(user->MyInfo.Bell()))));
}

// Empties a list before it is rebuilt. The children are copied to a separate vector first, since
// destroying them may change the list being walked. Each is also deactivated, so it is hidden at
// once and LocateBox, which skips inactive rows, will not return it.
void TMBUIFSWindowLuckyBox::ClearRows(ui::RectTransform* rows) {
  if (!rows) return;
  std::vector<SceneObject*> children(rows->object().children().begin(), rows->object().children().end());
  for (SceneObject* c : children) {
    c->SetActive(false);
    c->Destroy();
  }
}

// Rebuilds whichever page currentBox_ selects: null means the box list, otherwise that box's
// detail page. Callers change currentBox_ first and then call this. An inactive window is skipped,
// and OnOpen brings it up to date later.
void TMBUIFSWindowLuckyBox::Refresh() {
  if (!object().active_in_hierarchy()) return;
  // Cleared here and set again by BuildBoxes, so it stays null while the detail page is shown.
  listedFortuneBox_ = nullptr;
  // A box whose sale has ended falls back to the list. Without this, LateUpdate would find the
  // same ended box and ask for a rebuild on each frame.
  if (lsd::Ended(currentBox_)) currentBox_ = nullptr;
  RefreshBell();
  const bool detail = currentBox_ != nullptr;
  if (defaultPage_) defaultPage_->SetActive(!detail);
  if (detailPage_) detailPage_->SetActive(detail);
  if (ui::Button* back = DetailFooterButton("OnClickGoBack")) back->object().SetActive(detail);
  ui::ScrollRect* list = detail ? rewardList_.get() : boxList_.get();
  ui::RectTransform* rows = detail ? rewardRows_.get() : boxRows_.get();
  // The offset is read before the rows are cleared and put back at the end, so an event that
  // triggers a refresh does not throw the player to the top of the list.
  const float kept = rows ? rows->anchored_position().y : 0;
  ClearRows(boxRows_.get());
  // Both lists are emptied, not just the visible one, so the hidden page keeps no stale rows. The
  // ownership records go with the tiles they point to.
  ClearRows(rewardRows_.get());
  rewardOwnership_.clear();
  if (detail)
    BuildDetail(*currentBox_);
  else
    BuildBoxes();
  if (list) ScrollTo(kept);
}

// Scrolls the list of the current page, with 0 as the top. The offset is clamped to what the
// content allows: with content 900 high in a viewport of 600 the limit is 300, so 450 becomes 300
// and -20 becomes 0.
void TMBUIFSWindowLuckyBox::ScrollTo(float offset) {
  ui::ScrollRect* list = currentBox_ ? rewardList_.get() : boxList_.get();
  ui::RectTransform* content = list ? list->content() : nullptr;
  if (!content) return;
  // Leftover fling movement would otherwise carry the list away from the position set below.
  list->StopMovement();
  const ui::RectTransform* viewport = list->viewport();
  // The lower bound of 0 covers content shorter than the viewport, and std::clamp needs an upper
  // limit that is not below the lower one.
  const float limit = std::max(0.0f, content->size_delta().y - (viewport ? viewport->size().y : 0.0f));
  content->set_anchored_position({content->anchored_position().x, std::clamp(offset, 0.0f, limit)});
  RefreshListFades(list);
}

void TMBUIFSWindowLuckyBox::DressListFades(ui::ScrollRect* list) {
  ui::RectTransform* viewport = list ? list->viewport() : nullptr;
  SceneObject* fades = viewport ? viewport->object().FindChild("ListScrollFades") : nullptr;
  if (!fades) return;
  // A band of the rows' own colour at each edge beyond which more rows lie.
  for (const char* side : {"Top", "Bottom"})
    if (SceneObject* f = fades->FindChild(side); f && !f->GetComponent<ui::Image>()) {
      TMBKilnUI::Image(ui::RectTransform::Of(*f), nullptr, {1, 0.96f, 0.9f, 0.85f}, false);
      TMBPictureMark::ColorFill(f);
    }
}

// Fills one buy button for a box and a currency. On the detail page the button already exists from
// Build and keeps its callback, so confirm has no effect there. In a list row the button is
// created here, and its callback carries the box, the price and confirm.
void TMBUIFSWindowLuckyBox::BindOffer(SceneObject* parent, const std::string& name,
                                      const TMBLuckyBoxTableData& box, AssetType currency, bool detail,
                                      bool confirm) {
  SceneObject* button = parent ? parent->FindChild(name) : nullptr;
  const int32_t price = lsd::PriceOf(box, currency);
  if (!button && !detail) {
    engine::ObjectRef<TMBUIFSWindowLuckyBox> self(this);
    const TMBLuckyBoxTableData* b = &box;
    // Less 120, these put the 100-wide buttons at x -60, 50 and 160 for bell, cash and scissor,
    // with 10 between them.
    const float x = currency == AssetType::Bell ? 60 : currency == AssetType::Cash ? 170 : 280;
    Action(parent, name, "", {x - 120, -20}, {100, 50}, [self, b, currency, price, confirm] {
      if (self) self->RequestBox(b, currency, price, confirm);
    });
    button = parent->FindChild(name);
  }
  if (!button) return;
  // Indexed by the numeric value of AssetType, so the order of the strings must match the enum.
  // RequestBox has a second table with the same rule.
  static const char* labels[] = {"@LuckyStore_OpenBell", "@LuckyStore_OpenGem", "@LuckyStore_OpenScissor"};
  if (ui::Text* caption = lsd::Caption(button, "Caption"))
    caption->set_text(price >= 1 ? TMBLocalization::Get(labels[static_cast<int>(currency)]) : "");
  ui::Text* amount = lsd::Label(*this, button, "Amount", {0, -16}, {90, 20}, 16);
  // An empty text is set when there is no price, because the detail page's button still carries
  // the previous box's amount.
  amount->set_text(price >= 1 ? std::to_string(price) : "");
  if (price >= 1) {
    const engine::Color outline = currency == AssetType::Cash
                                      ? (detail ? detailGemPriceOutline : gemPriceOutline)
                                  : currency == AssetType::Scissor ? scissorPriceOutline
                                                                   : bellPriceOutline;
    TMBKilnUI::ApplyTextOutline(amount, outline, priceOutlineWidth);
  }
  if (ui::Button* b = button->GetComponent<ui::Button>()) b->set_interactable(price > 0);
  SceneObject* unavailable = button->FindChild("Unavailable");
  // Created on first use and then toggled, because detail buttons are bound again for each box and
  // must be able to lose the overlay as well as gain it.
  if (!unavailable) unavailable = lsd::Part(button, "Unavailable", {0, 0}, {100, 50});
  unavailable->SetActive(price < 1);
  if (price < 1 && currency != AssetType::Scissor) {
    ui::Text* availability = lsd::Label(*this, unavailable, "Availability", {0, 0}, {100, 40}, 16);
    // The notice names the other currency: a box without a bell price says it is sold for gems,
    // and one without a cash price says bells.
    availability->set_text(
        TMBLocalization::Get(currency == AssetType::Bell ? "@LuckyStore_OnlyGem" : "@LuckyStore_OnlyBell"));
  }
  // An offer without a scissor price is hidden altogether, whereas bell and cash stay visible but
  // disabled. Setting it both ways brings the button back when the next box does have one.
  if (currency == AssetType::Scissor) button->SetActive(box.special_cost >= 1);
}

// Builds one row per box on sale, from the top down. Refresh has already cleared the old rows and
// decided that the list is the page to show.
void TMBUIFSWindowLuckyBox::BuildBoxes() {
  ui::RectTransform* rows = boxRows_.get();
  if (!rows) return;
  const std::vector<const TMBLuckyBoxTableData*> boxes = lsd::BoxesOnSale();
  engine::ObjectRef<TMBUIFSWindowLuckyBox> self(this);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const TMBLuckyBoxTableData& box = *boxes[i];
    // Kept for LateUpdate, which rebuilds the list when this box's sale time runs out.
    if (box.IsFortuneBox()) listedFortuneBox_ = &box;
    // The name "Box" plus the id is how LocateBox finds the row again; box 12 becomes "Box12".
    ui::RectTransform* row =
        TMBKilnUI::Rect(&rows->object(), "Box" + std::to_string(box.box_id),
                        {0, FirstRowOffset - RowPitch * static_cast<float>(i)}, {580, 130});
    // Anchored to the top centre, so the negative offsets count down from the top edge and rows
    // stay put when the content height changes.
    row->set_anchor_min({0.5f, 1});
    row->set_anchor_max({0.5f, 1});
    TMBKilnUI::Image(row, nullptr, {1, 0.96f, 0.9f, 1}, true);
    SceneObject* r = &row->object();
    TMBPictureMark::ColorFill(r);
    ShowSprite(r, "BoxIcon", box.box_atlas, box.box_icon, false, true);
    // Table text, with its colour marks.
    lsd::Label(*this, r, "BoxName", {-150, 35}, {260, 36}, 24)
        ->set_text(TMBKilnUI::ConvertColorMarkup(box.box_name));
    if (box.New) {
      ShowSprite(r, "NewBadge", lsd::kAbove, "Shop_New_Slot", false);
      // ShowSprite may have created the badge just now, so it is looked up before the padding is
      // applied to its image.
      if (SceneObject* badge = r->FindChild("NewBadge"))
        TMBNativeAtlas::ApplyOriginalFixedSpritePadding(
            badge->GetComponent<ui::Image>(), std::string("UI/Atlas/") + lsd::kAbove, "Shop_New_Slot");
    }
    if (box.IsEndTimeExist()) {
      SceneObject* tag = lsd::Part(r, "ExpirationTag", {200, 45}, {160, 30});
      ShowSprite(tag, "Background", lsd::kAbove, "Limited_Tag", false);
      lsd::Label(*this, tag, "Expiration", {0, 0}, {160, 30}, 16)
          ->set_text(TMBGlobalUtil::GetEndTimeString(lsd::CivilOf(box.endTime)));
    }
    // The callback keeps a pointer to the table's entry, not a copy, so that entry has to outlive
    // the row.
    const TMBLuckyBoxTableData* b = &box;
    Action(r, "Details", TMBLocalization::Get("@LuckyStore_Details"), {-150, -20}, {120, 44}, [self, b] {
      if (self) self->OpenDetailLuckBox(b);
    });
    BindOffer(r, "OpenBell", box, AssetType::Bell, false, true);
    BindOffer(r, "OpenCash", box, AssetType::Cash, false, true);
    BindOffer(r, "OpenScissor", box, AssetType::Scissor, false, true);
  }
  // The content height decides how far ScrollTo can go, so it must follow the number of rows. This
  // also undoes any extra height LocateBox added.
  rows->set_size_delta({rows->size_delta().x, RowPitch * static_cast<float>(boxes.size())});
}

// Fills the lasting detail panel and builds new reward tiles. Everything on the panel has to be
// set or reset for each box, since the parts still hold the previous box's values.
void TMBUIFSWindowLuckyBox::BuildDetail(const TMBLuckyBoxTableData& box) {
  SceneObject* panel = detail_.get();
  if (!panel) return;
  SceneObject* preview = panel->FindChild("Preview");
  // A preview needs both an atlas and an image name; with either missing the whole preview area is
  // hidden.
  const bool hasPreview = !box.atlas.empty() && !box.set_img.empty();
  if (preview) {
    preview->SetActive(hasPreview);
    SceneObject* image = preview->FindChild("SetImage");
    if (ui::RectTransform* r = image ? ui::RectTransform::Of(*image) : nullptr) {
      // Restores the size and position saved in Build, so that fitting one box's sprite does not
      // add to the fitting of the last.
      r->set_anchored_position(setImagePosition_);
      r->set_size_delta(setImageSize_);
    }
    if (image) image->SetActive(hasPreview);
    if (hasPreview) ShowSprite(preview, "SetImage", box.atlas, box.set_img, false, true);
  }
  SceneObject* info = panel->FindChild("Info");
  lsd::SetCaption(info, "DetailName", TMBKilnUI::ConvertColorMarkup(box.box_name));
  BindOffer(info, "OpenCash", box, AssetType::Cash, true, false);
  BindOffer(info, "OpenBell", box, AssetType::Bell, true, false);
  BindOffer(info, "OpenScissor", box, AssetType::Scissor, true, false);
  ui::RectTransform* rows = rewardRows_.get();
  if (!rows) return;
  // Each pair is one line of two tiles, left and right. Either side may be null, as with the last
  // line of an odd number of rewards, and then that half stays empty.
  const auto pairs = TMBLuckyBoxItemGenerator::CreateLuckyBoxRewardItems(box.box_id);
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].dataL) BuildRewardTile(rows, *pairs[i].dataL, false, i);
    if (pairs[i].dataR) BuildRewardTile(rows, *pairs[i].dataR, true, i);
  }
  // A line takes 120 of height, so 3 pairs give 360. BuildRewardTile uses the same pitch, and the
  // two must change together.
  rows->set_size_delta({rows->size_delta().x, 120.0f * static_cast<float>(pairs.size())});
}

std::string TMBUIFSWindowLuckyBox::SpecialPeriodText(int32_t periodSeconds) {
  // Whole days, rounded down: 176400 seconds gives 2, anything under 86400 gives 0, and a negative
  // period counts as 0.
  return TMBLocalizedFormat("@RemainTimeOverDay", std::to_string(std::max(0, periodSeconds) / 86400));
}

// Builds one reward's tile: icon, name, then a block of details that depends on what the reward
// is. The details are picked by trying the item tables in turn, so an item found in none of them
// shows just its icon and name.
void TMBUIFSWindowLuckyBox::BuildRewardTile(ui::RectTransform* rows, const TMBLuckyBoxItemTableData& row,
                                            bool right, size_t pairIndex) {
  const auto& items = TMBMetaDataBinder::instance().itemMetaData();
  ui::RectTransform* tile =
      TMBKilnUI::Rect(&rows->object(), "Reward" + std::to_string(row.itemId),
                      {right ? 145.0f : -145.0f, -60 - 120.0f * static_cast<float>(pairIndex)}, {280, 110});
  tile->set_anchor_min({0.5f, 1});
  tile->set_anchor_max({0.5f, 1});
  SceneObject* t = &tile->object();
  SceneObject* artwork = lsd::Part(lsd::Part(t, "Icons", {-90, 0}, {90, 90}), "Artwork", {0, 0}, {90, 90});
  const int32_t kind = TMBGlobalItemMetaData::GetItemType(row.itemId);
  if (row.rewardType == TMBLuckyBoxItemTableData::item) {
    if (const TMBItemMetaDataBase* data = items.GetData(row.itemId))
      ShowSprite(artwork, "ItemIcon", TMBGlobalAtlasContainer::GetItemAtlasName(row.itemId), data->icon,
                 true);
    // Applied after the sprite, to the parent of the icon, so it scales the native size that
    // ShowSprite sets, including a sprite that arrives later.
    if (kind == ITEM_TYPE_CAT || kind == ITEM_TYPE_DECORATION)
      artwork->transform().set_local_scale(reducedRewardIconScale);
  } else {
    // Any reward that is neither an item nor bells is drawn as gems here, and the currency block
    // below makes the same choice.
    ShowSprite(artwork, "ItemIcon", "TMB_ProductIcon",
               row.rewardType == TMBLuckyBoxItemTableData::bell ? "Big_Bell" : "Big_Gem", true);
  }
  // Table text, with its colour marks.
  lsd::Label(*this, t, right ? "RewardNameRight" : "RewardName", {40, 30}, {180, 30}, 20)
      ->set_text(TMBKilnUI::ConvertColorMarkup(row.name));
  auto attribute = [&](const std::string& name, const std::string& text, float y) {
    // No part is made for an empty text, which is how a room part outside the known range leaves
    // its line out.
    if (text.empty()) return;
    SceneObject* a = lsd::Part(t, name, {40, y}, {180, 24});
    lsd::Label(*this, a, "Text", {0, 0}, {180, 24}, 16)->set_text(text);
  };
  // Tested first because the later branches look itemId up in the item tables, which has meaning
  // for item rewards alone.
  if (row.rewardType != TMBLuckyBoxItemTableData::item) {
    const bool bell = row.rewardType == TMBLuckyBoxItemTableData::bell;
    SceneObject* currency = lsd::Part(t, "Currency", {40, -10}, {180, 30});
    ShowSprite(currency, "Icon", lsd::kLuckyCat, bell ? "Bell_small" : "Gem_small", false);
    lsd::Label(*this, currency, "Text", {20, 0}, {140, 30}, 18)
        ->set_text(std::to_string(row.count) +
                   TMBLocalization::Get(bell ? "@BellCurrencyCode" : "@CashCurrencyCode"));
  } else if (const TMBSpecialItemMetaData* special = items.GetSpecialItemData(row.itemId);
             special &&
             (special->type == SPECIAL_CAT_EXP_PER || special->type == SPECIAL_FARM_COOLTIME_PER)) {
    const bool exp = special->type == SPECIAL_CAT_EXP_PER;
    SceneObject* block = lsd::Part(t, "Special", {40, -20}, {180, 50});
    // Rounded to the nearest whole number, with halves going away from zero: 12.5 shows as 13 and
    // 12.4 as 12.
    const std::string value = std::to_string(static_cast<int>(std::lround(special->value)));
    SceneObject* effect = lsd::Part(block, "Effect", {0, 12}, {180, 24});
    ShowSprite(effect, "Icon", lsd::kLuckyCat, exp ? "Special_ExpCat" : "Special_Time", false);
    // Experience is a gain and cooldown a reduction, so the sign comes from the type and not from
    // the value.
    lsd::Label(*this, effect, "Text", {20, 0}, {140, 24}, 16)->set_text((exp ? "+" : "-") + value + "%");
    SceneObject* period = lsd::Part(block, "Period", {0, -12}, {180, 24});
    ShowSprite(period, "Icon", lsd::kLuckyCat, "Special_Period", false);
    lsd::Label(*this, period, "Text", {20, 0}, {140, 24}, 16)->set_text(SpecialPeriodText(special->period));
  } else if (const TMBDecorationMetaData* deco = items.GetDecorationData(row.itemId)) {
    static const char* parts[] = {"@FurniturePartFloor", "@FurniturePartCeiling", "@FurniturePartRoof"};
    const int part = static_cast<int>(deco->roomPart);
    // The part number indexes the name table, so it is checked against the table's length first. A
    // new part needs a new string and a higher bound.
    attribute("Part", part >= 0 && part < 3 ? TMBLocalization::Get(parts[part]) : "", 0);
    attribute("Size", TMBLocalizedFormat("@FurnitureSizeFormat", std::to_string(deco->size)), -22);
    attribute("Eco", TMBLocalizedFormat("@EcoPointFormat", std::to_string(deco->decoPoint)), -44);
  } else if (const TMBRoomThemeMetaData* theme = items.GetRoomThemeData(row.itemId)) {
    static const char* parts[] = {"@RoomThemePartRoof", "@RoomThemePartWall", "@RoomThemePartTile"};
    const int part = static_cast<int>(TMBRoomThemeMetaData::GetRoomThemePartType(row.itemId));
    attribute("ThemePart", part >= 0 && part < 3 ? TMBLocalization::Get(parts[part]) : "", 0);
    attribute("ThemeEco", TMBLocalizedFormat("@EcoPointFormat", std::to_string(theme->deco_point)), -22);
  } else if (const TMBCatDecoMetaData* catDeco = items.GetCatDecoData(row.itemId)) {
    static const char* parts[] = {"@LuckyBoxCatDecoHead", "@LuckyBoxCatDecoFace", "@LuckyBoxCatDecoFront",
                                  "@LuckyBoxCatDecoBack"};
    const int part = static_cast<int>(catDeco->decoPart);
    SceneObject* accessory = lsd::Part(t, "Accessory", {40, -10}, {180, 30});
    ShowSprite(accessory, "Icon", lsd::kLuckyCat, "CatDeco_Icon", false);
    lsd::Label(*this, accessory, "Text", {20, 0}, {140, 30}, 16)
        ->set_text(part >= 0 && part < 4 ? TMBLocalization::Get(parts[part]) : "");
  } else if (items.GetCatData(row.itemId)) {
    const int32_t catId = row.itemId;
    Action(t, right ? "CatDetailsRight" : "CatDetails", "", {100, -30}, {60, 40}, [catId] {
      TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
      // The shared flag is raised before the window is queued, so a second tap while it is still
      // set does not queue another. The callback captures just the cat id and does not depend on
      // this window being alive.
      if (!windows || cat_screens::DetailOpenReserved()) return;
      cat_screens::DetailOpenReserved() = true;
      auto cat = std::make_shared<TMBCatProperty>();
      cat->catId = catId;
      windows->EnqueueWindow(TMBControllerModalWindow::Types::CatDetailInfo,
                             std::make_shared<TMBWindowData>(std::vector<std::any>{std::any(cat)}));
    });
  }
  // These are the kinds Owns can answer for. A kind added here needs a case there, or its tile
  // will not be marked.
  if (row.rewardType == TMBLuckyBoxItemTableData::item &&
      (kind == ITEM_TYPE_CAT || kind == ITEM_TYPE_CAT_DECO || kind == ITEM_TYPE_DECORATION ||
       kind == ITEM_TYPE_ROOM)) {
    Ownership o{engine::ObjectRef<SceneObject>(t), row.itemId, static_cast<ItemType>(kind)};
    // An empty holder made before the record is used: RefreshOwnership skips tiles without it, and
    // adds the sprite when the item is owned.
    lsd::Part(t, "Owned", {110, 40}, {40, 40});
    rewardOwnership_.push_back(o);
    RefreshOwnership(false);
  }
}

// Each kind is looked up where its holdings are kept: cats in the cat container, cat accessories
// and room themes in the inventory, decorations among the furniture. A missing container counts as
// not owned.
bool TMBUIFSWindowLuckyBox::Owns(const Ownership& o) const {
  TMBGameContextBinder* c = lsd::Context();
  if (!c) return false;
  switch (o.kind) {
    case ITEM_TYPE_CAT:
      if (TMBGlobalCatContainer* cats = c->catContainer())
        for (const auto& cat : cats->CatProperties())
          if (cat && cat->catId == o.itemId) return true;
      return false;
    case ITEM_TYPE_CAT_DECO:
    case ITEM_TYPE_ROOM:
      return c->inventory() && c->inventory()->GetItemUsingItemId(o.itemId) != nullptr;
    case ITEM_TYPE_DECORATION:
      if (TMBGlobalFurnitureContainer* f = c->furnitureContainer())
        for (const auto& p : f->GetFurnitureProperties(FURNITURE_TYPE_DECORATION))
          if (p && p->id == o.itemId) return true;
      return false;
    default:
      return false;
  }
}

// Updates the marks on the existing tiles without rebuilding them. With catsOnly the other kinds
// are skipped, which saves searching the inventory and furniture when just a cat has changed.
void TMBUIFSWindowLuckyBox::RefreshOwnership(bool catsOnly) {
  for (const Ownership& o : rewardOwnership_) {
    SceneObject* tile = o.tile.get();
    if (!tile || (catsOnly && o.kind != ITEM_TYPE_CAT)) continue;
    SceneObject* owned = tile->FindChild("Owned");
    if (!owned) continue;
    const bool own = Owns(o);
    if (own) ShowSprite(tile, "Owned", lsd::kAbove, "Shop_Own", false);
    // Comes after ShowSprite, which switches the object on, and hides the mark again for an item
    // no longer held.
    owned->SetActive(own);
  }
}

// Puts a sprite on a named child, creating the child and its image when needed. Sources are tried
// in order: this window's cache, the atlas, a single icon, and last a request whose answer may
// come later. With an empty atlas or sprite name it returns at once and leaves an existing image
// as it was.
void TMBUIFSWindowLuckyBox::ShowSprite(SceneObject* parent, const std::string& imageName,
                                       const std::string& atlas, const std::string& name, bool nativeSize,
                                       bool fixedWidget) {
  if (!parent || atlas.empty() || name.empty()) return;
  SceneObject* o = parent->FindChild(imageName);
  if (!o) o = lsd::Part(parent, imageName, {0, 0}, {80, 80});
  o->SetActive(true);
  ui::Image* image = o->GetComponent<ui::Image>();
  if (!image) image = TMBKilnUI::Image(ui::RectTransform::Of(*o), nullptr, engine::Color::white(), false);
  if (fixedWidget) {
    image->set_preserve_aspect(false);
    TMBNativeAtlas::ApplyOriginalFixedSpritePadding(image, "UI/Atlas/Icon/" + atlas, name);
  }
  // Captures nativeSize by value because the late answer below uses it after this call has
  // returned. A null sprite disables the image instead of showing it blank.
  auto apply = [nativeSize](ui::Image* i, const std::shared_ptr<engine::Sprite>& s) {
    i->set_sprite(s);
    i->set_enabled(s != nullptr);
    if (s && nativeSize) i->SetNativeSize();
  };
  // The atlas is part of the key, so equal sprite names in two atlases do not collide.
  const auto key = std::make_pair(atlas, name);
  if (auto it = sprites_.find(key); it != sprites_.end()) return apply(image, it->second);
  std::shared_ptr<engine::Sprite> sprite = TMBNativeAtlas::CreateSprite("UI/Atlas/" + atlas, name, false);
  if (!sprite) sprite = TMBNativeAtlas::CreateIcon(atlas, name);
  if (sprite) {
    // Only a found sprite is cached; a miss is looked up again next time.
    sprites_[key] = sprite;
    return apply(image, sprite);
  }
  // Clears the image while the request runs. Otherwise the reused preview would go on showing the
  // previous box's picture.
  apply(image, nullptr);
  TMBGameContextBinder* ctx = lsd::Context();
  TMBGlobalAtlasContainer* container = ctx ? ctx->atlasContainer() : nullptr;
  if (!container) return;
  engine::ObjectRef<TMBUIFSWindowLuckyBox> self(this);
  engine::ObjectRef<ui::Image> target(image);
  const bool preview = imageName == "SetImage";
  container->GetNativeIconSource(
      atlas, [self, target, key, apply, preview](const TMBGlobalAtlasContainer::IconSource& source) {
        TMBUIFSWindowLuckyBox* w = self.get();
        ui::Image* i = target.get();
        // By the time of the answer a refresh may have destroyed the row or the page may be
        // hidden; in both cases the result is dropped.
        if (!w || !i || !source || !i->object().active_in_hierarchy()) return;
        // A preview of a box no longer shown is dropped.
        if (preview &&
            (!w->currentBox_ || w->currentBox_->atlas != key.first || w->currentBox_->set_img != key.second))
          return;
        auto it = w->sprites_.find(key);
        // Another request for the same sprite may have been answered first, in which case its
        // cached sprite is shared instead of making a second one.
        std::shared_ptr<engine::Sprite> s = it != w->sprites_.end() ? it->second : source(key.second);
        if (s) w->sprites_[key] = s;
        apply(i, s);
      });
}

// Every buy button ends here. The checks run in order: sale still open, enough balance, then the
// question if confirm is set. Nothing is deducted here; a request that passes is handed on through
// evt_LuckyBoxOpenRequested.
void TMBUIFSWindowLuckyBox::RequestBox(const TMBLuckyBoxTableData* box, AssetType currency, int32_t price,
                                       bool confirm) {
  if (!box || !router_) return;
  // The box may have ended since its button was drawn or while the question was open, so the page
  // is rebuilt and nothing is bought.
  if (lsd::Ended(box)) return Refresh();
  TMBGlobalUserInfo* user = GlobalUserInfo();
  if (!user) return;
  const int32_t balance = currency == AssetType::Cash      ? user->MyInfo.Cash()
                          : currency == AssetType::Scissor ? TMBLuckyBoxScissorsHeld()
                                                           : user->MyInfo.Bell();
  // Opened at once, not queued: behind a queued window (a reveal) the question would wait unseen.
  auto ask = [this](const std::string& text, std::function<void()> ok) {
    router_->evt_OKCancelPopupShow.Fire(TMBLocalization::Get("@GlobalOKCancelTitle"), text,
                                        std::make_shared<TMBUIOKProcedure>(std::move(ok)),
                                        static_cast<TMBUIWindowOKCancel_AutoCloseTag>(0), std::any(), false);
  };
  // Too little cash leads to an offer to visit the exchange booth, while the other currencies get
  // a notice with the shortfall: price 50 with 30 held reports 20.
  if (balance < price) {
    if (currency == AssetType::Cash)
      return ask(TMBLocalization::Get("@AskGoToExchangeBoothGemVersion"), [] {
        // The answer may come after this window is gone, so the router is fetched again instead of
        // using the member.
        if (TMBGlobalEventRouter* r = ExistingRouter())
          r->evt_GotoExchangeBoothConfirmed.Fire(static_cast<TMBCashShopData_MoneyType>(2));
      });
    router_->evt_NotifyPopupShow.Fire(
        TMBLocalization::Get("@GlobalPopupTitle"),
        TMBLocalizedFormat(currency == AssetType::Bell ? "@ManekiRequiredBell" : "@ManekiRequiredScissor",
                           std::to_string(price - balance)),
        nullptr, false);
    return;
  }
  if (!confirm) {
    // The event takes a non-const pointer, hence the cast.
    router_->evt_LuckyBoxOpenRequested.Fire(const_cast<TMBLuckyBoxTableData*>(box), currency);
    return;
  }
  static const char* keys[] = {"@LuckyBoxOpenConfirmBell", "@LuckyBoxOpenConfirmGem",
                               "@LuckyBoxOpenConfirmScissor"};
  engine::ObjectRef<TMBUIFSWindowLuckyBox> self(this);
  ask(TMBLocalizedFormat(keys[static_cast<int>(currency)], std::to_string(price)),
      [self, box, currency, price] {
        // Accepting runs the whole request again without the question, so sale time and balance
        // are checked a second time, as both may have changed while the popup was open.
        if (self) self->RequestBox(box, currency, price, false);
      });
}

// Scrolls the list to a box's row and returns the row, or null if that box is not listed. Rows
// exist only on the list page, so an open detail page is left first.
SceneObject* TMBUIFSWindowLuckyBox::LocateBox(int32_t boxId) {
  if (currentBox_) {
    currentBox_ = nullptr;
    Refresh();
  }
  ui::ScrollRect* list = boxList_.get();
  ui::RectTransform* content = list ? list->content() : nullptr;
  SceneObject* row = content ? content->object().FindChild("Box" + std::to_string(boxId)) : nullptr;
  if (!row || !row->active_self()) return nullptr;
  ui::RectTransform* r = ui::RectTransform::Of(*row);
  const engine::Rect rect = r->rect();
  // The row's top edge less a margin of 10. A row 130 high with a centred pivot at y -355 has its
  // top at 290, which gives an offset of 280; the first rows are held at 0.
  const float offset = std::max(0.0f, -r->anchored_position().y - (rect.y + rect.height) - 10);
  const ui::RectTransform* viewport = list->viewport();
  const float view = viewport ? viewport->size().y : 0.0f;
  // ScrollTo clamps to the content height, so a row near the end could not reach the top. The
  // content is lengthened when needed: offset 280 in a view of 600 requires 880.
  if (content->size_delta().y < offset + view)
    content->set_size_delta({content->size_delta().x, offset + view});
  ScrollTo(offset);
  return row;
}

// If the box has already ended, Refresh clears it again and the list is shown instead; ScrollTo
// then follows whichever page resulted.
void TMBUIFSWindowLuckyBox::OpenDetailLuckBox(const TMBLuckyBoxTableData* box) {
  if (!box) return;
  currentBox_ = box;
  Refresh();
  ScrollTo(0);
}

// Normally returns from the detail page to the list. When the detail was opened by a shortcut it
// leaves the window instead, through the caller's callback if there is one, otherwise by closing.
void TMBUIFSWindowLuckyBox::GoBack() {
  if (closeWhenGoBack) {
    // Moved out and cleared before it runs, so the callback can set a new one, or close this
    // window, without disturbing the function being executed. The explicit null is needed because
    // a moved-from std::function has an unspecified state.
    std::function<void()> onClose = std::move(onDetailClose_);
    onDetailClose_ = nullptr;
    if (onClose)
      onClose();
    else
      OnClickClose();
    return;
  }
  currentBox_ = nullptr;
  Refresh();
  ScrollTo(0);
}

SceneObject* TMBUIFSWindowLuckyBox::LocateShortcutItem(int32_t id, bool highlight) {
  (void)highlight;
  return LocateBox(id);
}

// Returns false for an unknown id and leaves the window unchanged. Otherwise the detail page is
// shown and GoBack will leave the window and run onClose instead of going to the list.
bool TMBUIFSWindowLuckyBox::OpenShortcutDetail(int32_t id, std::function<void()> onClose) {
  const TMBLuckyBoxTableData* box = lsd::Boxes().GetLuckBoxData(id);
  if (!box) return false;
  OpenDetailLuckBox(box);
  SetCloseGoBack(true);
  onDetailClose_ = std::move(onClose);
  return true;
}

void TMBUIFSWindowLuckyBox::LateUpdate() {
  TMBKilnUIFullScreenWindow::LateUpdate();
  // Watches the box on the detail page, or else the listed fortune box, so a sale that ends while
  // the window is open disappears without any event. With neither set, Ended gets null and nothing
  // happens.
  const TMBLuckyBoxTableData* watched = currentBox_ ? currentBox_ : listedFortuneBox_;
  if (lsd::Ended(watched)) Refresh();
}

// ---- the head-up display's button ----

std::string TMBUILuckyBoxMenu::BadgeCheckCreator(int32_t boxId) {
  // The settings key that records a box as seen; box 7 gives "LUCKYBOX_NEW_BOX_ID_7". Changing the
  // prefix would make boxes already seen count as new again.
  return "LUCKYBOX_NEW_BOX_ID_" + std::to_string(boxId);
}

void TMBUILuckyBoxMenu::Awake() {
  router_ = GlobalRouter();
  if (!router_) return;
  using M = TMBUILuckyBoxMenu;
  subscriptions_.On(router_->evt_SceneLoadingEnded, this, &M::Refresh)
      .On(router_->evt_ManekiUnlocked, this, &M::Refresh)
      .On(router_->evt_GlobalDialogActivated, this, &M::OnGlobalDialogActivated);
}

void TMBUILuckyBoxMenu::OnDestroy() {
  // The subscriptions are cleared only while the global binder still exists, which may no longer
  // be so when the whole game is shutting down.
  if (TMBGlobalBinder::Existing()) subscriptions_.Clear();
  router_ = nullptr;
}

bool TMBUILuckyBoxMenu::BadgeShown() const {
  SceneObject* badge = newBadge.get();
  return badge && badge->active_self();
}

// Decides two things: whether the button is offered, which needs the lucky cat among the utility
// furniture, and whether its badge is lit. Outside the player's own scene it returns before
// changing either.
void TMBUILuckyBoxMenu::Refresh() {
  TMBGlobalUserInfo* user = GlobalUserInfo();
  if (!user || !user->IsMyScene()) return;
  TMBGameContextBinder* c = lsd::Context();
  TMBGlobalFurnitureContainer* furniture = c ? c->furnitureContainer() : nullptr;
  shown_ = false;
  if (furniture)
    for (const auto& p : furniture->GetFurnitureProperties(FURNITURE_TYPE_UTILITY))
      if (p && p->id == LuckyCatFurnitureId) shown_ = true;
  // The button this menu stands on is offered only where the lucky cat is.
  if (auto* button = GetComponent<TMBUIGlobalMenuButton>()) {
    button->offered = shown_;
    // This only hides the button. Showing it is not done here; the offered flag is set for the
    // menu button to use.
    if (!shown_) object().SetActive(false);
  }
  SceneObject* badge = newBadge.get();
  // Switched off first, so each early return below leaves it dark and the loop has just to light
  // it. One new, available box whose seen flag is still 0 is enough.
  if (badge) badge->SetActive(false);
  if (!shown_ || !badge || !engine::Settings::HasGame()) return;
  const engine::Settings& settings = engine::Settings::Game();
  for (const auto& box : lsd::Boxes().luckyBoxesAll())
    if (box->New && box->IsAvailable() && settings.GetInt(BadgeCheckCreator(box->box_id), 0) == 0) {
      badge->SetActive(true);
      return;
    }
}

// Opening the shop counts as seeing every new box in its list. The flags are written before
// Refresh reads them, so the badge goes out at once; dialogs other than the shop are ignored.
void TMBUILuckyBoxMenu::OnGlobalDialogActivated(SceneObject* dialog) {
  if (!dialog || !dialog->GetComponent<TMBUIFSWindowLuckyBox>() || !engine::Settings::HasGame()) return;
  engine::Settings& settings = engine::Settings::Game();
  for (const TMBLuckyBoxTableData* box : lsd::Boxes().luckyBoxes())
    if (box->New) settings.SetInt(BadgeCheckCreator(box->box_id), 1);
  Refresh();
}

}  // namespace tmb
