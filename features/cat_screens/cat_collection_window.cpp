/*
 * Builds and drives a full-screen book that sorts the cat kinds into tabs and pages of cards, and
 * loads art ahead of its use. Build makes the widgets once, and SelectTab leads to Refresh, which
 * collects and sorts the tab's kinds, restyles the tabs and hands over to RefreshPage for the
 * cards. Paging goes straight to RefreshPage, because the collected list stays valid between
 * refreshes. Router events lead back to Refresh or close the book. Separate routines fill the
 * asset cache: one for the pages near the shown one, two for the first page before the book is
 * ever built. Static fields carry the last tab and its scroll position from one opening to the
 * next.
 */
#include "features/cat_screens/cat_collection_window.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/user_info.h"
#include "data/tables/cat_enums.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/scene_object.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_collection_card.h"
#include "features/cat_screens/cat_screens_support.h"
#include "features/quests/quest_context.h"
#include "protocol/friends_help.tmb.h"
#include "ui/startup/loading_controller.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/native_atlas.h"
#include "world/base/cat_view.h"

namespace tmb {

namespace ui = engine::ui;
namespace cs = cat_screens;
using engine::SceneObject;

// Written by OnClickClose and read by OnOpen; the first-page routines read it too, so they warm
// the tab that OnOpen will select.
int TMBUIFSWindowCatCollection::lastTab = 0;
float TMBUIFSWindowCatCollection::lastTabScroll = 0;
// A latch for the whole program, set by PrepareFirstPage or by Build, whichever comes first. Once
// it is set PrepareFirstPage does nothing.
bool TMBUIFSWindowCatCollection::firstPagePrepared = false;

namespace {

using Kinds = std::vector<const TMBCatMetaData*>;

// Rows under the cat item type that are not really cat rows are dropped by the cast, so callers
// need no null check.
std::vector<const TMBCatMetaData*> CatTable() {
  Kinds out;
  for (const TMBItemMetaDataBase* row :
       TMBMetaDataBinder::instance().itemMetaData().GetCollection(ITEM_TYPE_CAT))
    if (const auto* kind = dynamic_cast<const TMBCatMetaData*>(row)) out.push_back(kind);
  return out;
}

// Turns one page of kinds into records for the cards. A kind the player lacks gets a fresh record
// with only catId filled in. The result is shorter on the last page and empty when `start` is past
// the end: 8 kinds with start 6 give two records at most.
std::vector<std::shared_ptr<TMBCatProperty>> PageRecords(const Kinds& kinds, size_t start) {
  std::vector<std::shared_ptr<TMBCatProperty>> out;
  for (size_t i = start; i < kinds.size() && i < start + TMBUIFSWindowCatCollection::MaxCatCntPerPage; ++i) {
    std::shared_ptr<TMBCatProperty> owned = TMBUIFSWindowCatCollection::FindOwned(kinds[i]->itemId);
    if (!owned) {
      owned = std::make_shared<TMBCatProperty>();
      owned->catId = kinds[i]->itemId;
    }
    out.push_back(std::move(owned));
  }
  return out;
}

// A label of the authored layout, made when the layout carries only its place.
ui::Text* LayoutLabel(SceneObject* root, const char* path) {
  return root && root->FindChild(path) ? frame_parts::LabelOf(root, path) : nullptr;
}

// PreparePreviews asks this before each cat, so a long preload gives way soon after things change.
// A scene transition stops both sorts of preload; an open window or a foreign scene stops only the
// one started from home, since the book itself is an open window.
bool PreloadStops(bool fromHome) {
  if (TMBControllerLoading::IsShowingSceneTransition()) return true;
  if (!fromHome) return false;
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  const TMBGlobalUserInfo* info = cs::Info();
  return (windows && windows->ActiveWindow()) || !info || !info->IsMyScene();
}

// Fills the asset cache with what the cards of one page draw: the cats' textures and faces and the
// decorations they wear; one cat at a time, each waiting for its loads.
engine::Routine PreparePreviews(std::vector<std::shared_ptr<TMBCatProperty>> cats, bool fromHome) {
  for (const std::shared_ptr<TMBCatProperty>& cat : cats) {
    if (PreloadStops(fromHome)) co_return;
    const TMBCatMetaData* kind = cs::Kind(cat->catId);
    if (!kind || kind->resName.empty()) continue;
    const std::string base = TMBCatView::catTexturePath + kind->resName + "/" + kind->resName;
    // The loads of one cat are all requested before the first wait below, so they can proceed
    // together instead of one after another.
    std::vector<std::shared_ptr<engine::ResourceRequest>> loads;
    loads.push_back(engine::Resources::LoadAsync(base, engine::AssetType::kTexture));
    for (const char* face : TMBUIFSWindowCatCollection::FaceSuffixes)
      loads.push_back(engine::Resources::LoadAsync(base + "_Face" + face, engine::AssetType::kTexture));
    // An owned cat is loaded with what it wears now, a kind not owned with the table's defaults.
    // The defaults' size sets how many parts are looked at in both cases, which keeps the index in
    // range.
    for (int32_t part = 0; part < static_cast<int32_t>(kind->defalutDecoItemIds.size()); ++part) {
      const int32_t item =
          cat->cuid != 0 ? cat->GetDecoItemId(part) : kind->defalutDecoItemIds[static_cast<size_t>(part)];
      const auto* deco = item > 0 ? dynamic_cast<const TMBCatDecoMetaData*>(
                                        TMBMetaDataBinder::instance().itemMetaData().GetData(item))
                                  : nullptr;
      if (!deco || deco->resName.empty()) continue;
      loads.push_back(
          engine::Resources::LoadAsync(TMBUIFSWindowCatCollection::AccessoryPath(part) + deco->resName,
                                       engine::AssetType::kObjectTemplate));
    }
    for (const auto& load : loads) co_await engine::WaitFor(load);
  }
}

}  // namespace

// ---- the book's contents ----

std::shared_ptr<TMBCatProperty> TMBUIFSWindowCatCollection::FindOwned(int32_t catId) {
  // A linear search that returns the first record of the kind, so with several cats of one kind
  // the container's order decides which one the card shows.
  TMBGlobalCatContainer* cats = cs::Cats();
  if (!cats) return nullptr;
  for (const TMBCatPropertyPtr& record : cats->CatProperties())
    if (record && record->catId == catId) return record;
  return nullptr;
}

bool TMBUIFSWindowCatCollection::OnSale(int32_t itemId) {
  const TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  // A shop entry settles the answer alone: when it is out of its sale time, the lucky boxes are
  // not asked.
  if (const TMBShopData* entry = tables.shopItemContainer().GetUsingItemId(itemId))
    return entry->IsInSaleTime();
  const TMBGlobalLuckyBoxTableMetaData& boxes = tables.luckyBoxMetaData();
  // With no shop entry, the kind counts as on sale while the box that holds it is available.
  if (const TMBLuckyBoxItemTableData* prize = boxes.GetLuckBoxItemData(itemId)) {
    const TMBLuckyBoxTableData* box = boxes.GetLuckBoxData(prize->box_id);
    return box && box->IsAvailable();
  }
  return false;
}

// Gives the tab a kind belongs to, or nothing when the book should leave it out. Tab 0 takes the
// event and paid kinds; the others each cover ten levels.
std::optional<int> TMBUIFSWindowCatCollection::TabOf(const TMBCatMetaData& kind) {
  if (kind.collectionOrder == 0) return std::nullopt;
  switch (kind.catType) {
    case CAT_TYPE_NORMAL:
    case CAT_TYPE_RARE:
      // Integer division rounds toward zero, so without this test a limit of -5 would give -5 / 10
      // + 1 = 1 and land in the first level tab.
      if (kind.limitLevel < 0) return std::nullopt;
      // Levels 0 to 9 give tab 1, 10 to 19 give tab 2, and 25 gives 25 / 10 + 1 = 3.
      return kind.limitLevel / 10 + 1;
    case CAT_TYPE_EVENT_RARE:
      return 0;
    case CAT_TYPE_CASH_RARE:
      // A paid kind is listed while it can be bought or won, and stays listed once owned even
      // after its sale ends.
      if (FindOwned(kind.itemId) || OnSale(kind.itemId)) return 0;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// Appends the selected tab's kinds to `out` in table order without clearing it. With `badges`
// given, the same pass also marks the tabs that hold a new kind; it only ever sets true, so the
// caller must reset the array first.
void TMBUIFSWindowCatCollection::CollectCats(int selectedTab, Kinds& out,
                                             std::array<bool, TabCount>* badges) {
  for (const TMBCatMetaData* kind : CatTable()) {
    // A paid kind's tab asks the shop; without badges to fill, only its own tab needs the answer.
    if (!badges && selectedTab != 0 && kind->catType == CAT_TYPE_CASH_RARE) continue;
    const std::optional<int> tab = TabOf(*kind);
    if (!tab) continue;
    if (*tab == selectedTab) out.push_back(kind);
    // The range test protects the array from a level beyond the last tab. IsNew comes last, so it
    // is not asked again for a tab already marked.
    if (badges && *tab >= 0 && *tab < TabCount && !(*badges)[static_cast<size_t>(*tab)] && kind->IsNew())
      (*badges)[static_cast<size_t>(*tab)] = true;
  }
}

Kinds TMBUIFSWindowCatCollection::GetCatDatasByTabIndex(int tabIndex) {
  Kinds out;
  CollectCats(tabIndex, out, nullptr);
  return out;
}

void TMBUIFSWindowCatCollection::SortCats(Kinds& cats) {
  // Stable, so kinds the comparer finds equal keep their table order and do not swap places
  // between refreshes.
  std::stable_sort(cats.begin(), cats.end(), CatCollectionComparer());
}

// The folder for a decoration part. An unknown part gives an empty folder, which leaves the caller
// with the bare resource name as its path.
std::string TMBUIFSWindowCatCollection::AccessoryPath(int32_t part) {
  switch (part) {
    case 0:
      return "Prefabs/Cat/Acc/Head/";
    case 1:
      return "Prefabs/Cat/Acc/Face/";
    case 2:
      return "Prefabs/Cat/Acc/Front/";
    case 3:
      return "Prefabs/Cat/Acc/Back/";
    default:
      return "";
  }
}

// ---- the window ----

TMBUIFSWindowCatCollection::TMBUIFSWindowCatCollection() {
  _identifier = "CatCollection";
  AnswerMessage("OnOpen", &TMBUIFSWindowCatCollection::OnOpen);
}

// Only the base is copied. The members of this class start afresh instead of being shared with the
// source, so the identifier and the OnOpen handler have to be set again here.
TMBUIFSWindowCatCollection::TMBUIFSWindowCatCollection(const TMBUIFSWindowCatCollection& o)
    : engine::ComponentOf<TMBUIFSWindowCatCollection, TMBKilnUIFullScreenWindow>(o) {
  _identifier = "CatCollection";
  AnswerMessage("OnOpen", &TMBUIFSWindowCatCollection::OnOpen);
}

void TMBUIFSWindowCatCollection::Awake() {
  TMBKilnUIFullScreenWindow::Awake();
  Build();
}

void TMBUIFSWindowCatCollection::OnDestroy() {
  subscriptions_.Clear();
  TMBKilnUIFullScreenWindow::OnDestroy();
}

void TMBUIFSWindowCatCollection::Build() {
  if (built_) return;
  // Set before the navigation is loaded, so a missing template is reported once and not looked for
  // again.
  built_ = true;
  // The real book is being made, so a later call to PrepareFirstPage has nothing left to gain.
  firstPagePrepared = true;
  ui::RectTransform* page = Page();
  SceneObject* nav =
      page ? engine::ObjectTemplate::Instantiate(NavigationPath, &page->object(), false) : nullptr;
  if (!nav) {
    engine::Log::Error(std::string("The cat collection's navigation is missing: ") + NavigationPath);
    return;
  }
  const std::shared_ptr<ui::Font> font = PageFont();
  // The click listeners capture this reference instead of `this` and test it before use, so a
  // click that arrives after the window is gone does nothing.
  engine::ObjectRef<TMBUIFSWindowCatCollection> self(this);
  if (SceneObject* viewport = nav->FindChild("Tabs")) {
    // The strip is wider than the page: the player scrolls it sideways.
    SceneObject* strip = viewport->FindChild("Content");
    // With no Content child the tabs sit directly in the viewport and there is no scrolling.
    // tabScroll_ then stays empty, which OnOpen and OnClickClose check for.
    if (!strip) strip = viewport;
    if (strip != viewport) {
      if (!viewport->GetComponent<ui::RectMask2D>()) viewport->AddComponent<ui::RectMask2D>();
      auto* list = viewport->AddComponent<ui::ScrollRect>();
      list->set_viewport(ui::RectTransform::Of(*viewport));
      list->set_content(ui::RectTransform::Of(*strip));
      list->set_horizontal(true);
      list->set_vertical(false);
      list->set_movement_type(ui::MovementType::kClamped);
      tabScroll_ = list;
    }
    SceneObject* tabTemplate = strip->FindChild("TabTemplate");
    for (int j = 0; j < TabCount && tabTemplate; ++j) {
      // The last tab is the template itself, the others are clones. It has to be used last: each
      // clone copies its position, which must still be the authored one.
      SceneObject* tab = j < TabCount - 1 ? runtime().Instantiate(*tabTemplate, strip) : tabTemplate;
      // The clones were added behind the template, so it moves to the end to keep the sibling
      // order equal to the tab order.
      if (j == TabCount - 1) tab->SetSiblingIndex(strip->child_count() - 1);
      tab->set_name("Tab" + std::to_string(j));
      if (ui::RectTransform* r = ui::RectTransform::Of(*tab)) {
        const engine::Vector2 at = r->anchored_position();
        // Each tab is shifted by its index times its width: authored at x 20 and 100 wide, tab 3
        // lands at 320.
        r->set_anchored_position({at.x + static_cast<float>(j) * r->size_delta().x, at.y});
      }
      const size_t at = static_cast<size_t>(j);
      tabs_[at] = frame_parts::ButtonOf(tab, "");
      tabs_[at]->on_click().AddListener([self, j] {
        if (self) self->SelectTab(j);
      });
      tabNormal_[at] = tab->FindChild("Normal");
      tabSelected_[at] = tab->FindChild("Selected");
      // The caption is the first level of the tab: tab 1 gives 10 * 0 + 1 = 1, tab 2 gives 10 and
      // tab 3 gives 20. The extra 1 keeps the first level tab from reading "Lv.0".
      const std::string caption = j == 0 ? TMBLocalization::Get("@Collection_Cash")
                                         : "Lv." + std::to_string(10 * (j - 1) + (j == 1 ? 1 : 0));
      char icon[32];
      // The number is padded to two digits, so tab 3 asks for Collection_TabIcon03. Tab 0 has a
      // name of its own outside this series.
      std::snprintf(icon, sizeof icon, "Collection_TabIcon%02d", j);
      const std::string iconName = j == 0 ? "Collection_TabIconS01" : icon;
      for (SceneObject* state : {tabNormal_[at].get(), tabSelected_[at].get()}) {
        if (!state) continue;
        if (ui::Text* label = BindListCaption(LayoutLabel(state, "Label"), caption))
          label->set_rich_text(false);
        if (state->FindChild("Icon"))
          frame_parts::ImageOf(state, "Icon")
              ->set_sprite(TMBNativeAtlas::CreateSprite(TabArtAtlas, iconName, false));
      }
      tab->SetActive(true);
    }
  }
  population_ = BindListCaption(LayoutLabel(nav, "Header/Population"), "");
  TMBGlobalCatContainer* container = cs::Cats();
  if (SceneObject* holders = nav->FindChild("Cards")) {
    const auto slots = holders->children();
    // Stops at the shorter of the authored places and the card array. A place whose card fails to
    // load leaves its entry empty, and RefreshPage skips it.
    for (size_t s = 0; s < slots.size() && s < cards_.size(); ++s) {
      SceneObject* card = engine::ObjectTemplate::Instantiate(CardPath, slots[s], false);
      if (!card) continue;
      card->set_name("Cat" + std::to_string(s));
      auto* item = card->GetComponent<TMBUICatCollectionItem>();
      if (!item) item = card->AddComponent<TMBUICatCollectionItem>();
      // The 3D preview belongs to the slot, not to the cat, so the card keeps the same stage while
      // pages turn. Without a container the card gets none.
      item->Initialize(messageFont, font,
                       container ? container->GetCollectionCat(static_cast<int32_t>(s)) : nullptr);
      cards_[s] = item;
    }
  }
  if (SceneObject* controls = nav->FindChild("PageControls")) {
    previous_ = frame_parts::ButtonOf(controls, "PreviousPage");
    next_ = frame_parts::ButtonOf(controls, "NextPage");
    // The listeners pass the neighbouring index unchecked, because SelectPage refuses one outside
    // the book.
    previous_->on_click().AddListener([self] {
      if (self) self->SelectPage(self->pageIndex_ - 1);
    });
    next_->on_click().AddListener([self] {
      if (self) self->SelectPage(self->pageIndex_ + 1);
    });
    pageLabel_ = BindListCaption(LayoutLabel(controls, "PageNumber"), "");
  }
  if (TMBGlobalEventRouter* r = cs::Router()) {
    using W = TMBUIFSWindowCatCollection;
    // These last until OnDestroy, not until the book closes, so handlers can run while it is
    // hidden. Refresh and the closing handlers therefore test that the window is active.
    subscriptions_.On(r->evt_CatListChanged, this, &W::Refresh)
        .On(r->evt_CatStored, this, &W::OnCatStored)
        .On(r->evt_CatNameChanged, this, &W::OnCatNameChanged)
        .On(r->evt_QuestComplete, this, &W::OnQuestComplete)
        .On(r->evt_ModalWindowClosed, this, &W::OnModalWindowClosed)
        .On(r->evt_GetCatSucceeded, this, &W::OnGetCatSucceeded)
        .On(r->evt_UICatShortcut, this, &W::OnCatShortcut)
        .On(r->evt_LuckyBoxTransactionEnded, this, &W::OnLuckyBoxTransactionEnded);
  }
}

void TMBUIFSWindowCatCollection::OnOpen() {
  if (TMBGlobalEventRouter* r = cs::Router()) r->evt_WantToHideCurrentUI.Fire();
  // Selecting the tab also fills the cards and starts at page 0; the last page is not remembered.
  SelectTab(lastTab);
  ui::ScrollRect* strip = tabScroll_.get();
  // The normalized position is relative to the content's size, so the layout must be rebuilt
  // before the position is restored. Zero means nothing was stored or the strip was at its start,
  // and is skipped.
  if (strip && lastTabScroll != 0) {
    if (ui::RectTransform* content = strip->content())
      ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*content);
    strip->set_horizontal_normalized_position(lastTabScroll);
  }
}

void TMBUIFSWindowCatCollection::OnClickClose() {
  if (ui::ScrollRect* strip = tabScroll_.get()) {
    // The strip may still be gliding; stopping it first makes the stored position the one where it
    // comes to rest.
    strip->StopMovement();
    lastTabScroll = strip->horizontal_normalized_position();
  }
  // Stored before the base class closes the window, while the selection is still this window's
  // own.
  lastTab = selectedTab_;
  TMBKilnUIFullScreenWindow::OnClickClose();
}

// Goes to the first page of a tab. Indexes outside the tabs are ignored. The click sound plays for
// calls from code too, such as OnOpen and ShowCat.
void TMBUIFSWindowCatCollection::SelectTab(int index) {
  if (index < 0 || index >= TabCount) return;
  pageIndex_ = 0;
  selectedTab_ = index;
  if (TMBControllerSound* sound = TMBControllerSound::instance())
    sound->Play(TMBControllerSound::ClipTypes::GlobalClick);
  Refresh();
}

void TMBUIFSWindowCatCollection::SelectPage(int index) {
  if (index < 0 || index >= TotalPages()) return;
  pageIndex_ = index;
  RefreshPage();
}

// Opens the page that holds a kind. The kinds are collected and sorted here just as Refresh does
// it, so the place found is also the place in cats_.
void TMBUIFSWindowCatCollection::ShowCat(int32_t catId) {
  const TMBCatMetaData* kind = cs::Kind(catId);
  if (!kind) return;
  const int tab = kind->catType == CAT_TYPE_CASH_RARE || kind->catType == CAT_TYPE_EVENT_RARE
                      ? 0
                      : kind->limitLevel / 10 + 1;
  Kinds kinds = GetCatDatasByTabIndex(tab);
  SortCats(kinds);
  const auto at = std::find(kinds.begin(), kinds.end(), kind);
  // The tab must come first, since SelectTab returns to page 0 and rebuilds the list that
  // SelectPage checks its index against.
  SelectTab(tab);
  // A kind at place 13 with six cards a page is on page 13 / 6 = 2, counted from 0. A kind its tab
  // does not list opens the first page.
  SelectPage(at == kinds.end() ? 0 : static_cast<int>(at - kinds.begin()) / MaxCatCntPerPage);
}

// A level tab whose kinds fill every page gets one more for its reward card, so that no tab loses it.
int TMBUIFSWindowCatCollection::TotalPages() const {
  const int n = static_cast<int>(cats_.size());
  const bool rewardCard = questIds[static_cast<size_t>(selectedTab_)] >= 1;
  // The reward card takes a slot like a cat. With six cards a page, 12 cats and a reward make 13
  // slots and (13 + 5) / 6 = 3 pages; without a reward they make 2. An empty tab still has one
  // page.
  const int slots = n + (rewardCard ? 1 : 0);
  return std::max(1, (slots + MaxCatCntPerPage - 1) / MaxCatCntPerPage);
}

void TMBUIFSWindowCatCollection::Refresh() {
  // A hidden window skips the work; OnOpen refreshes through SelectTab anyway.
  if (!is_active_and_enabled()) return;
  TMBGlobalCatContainer* container = cs::Cats();
  if (ui::Text* p = population_.get())
    p->set_text(TMBKilnUI::ConvertColorMarkup(TMBLocalizedFormat("@Collection_PopulationFormat",
                                                                 container ? container->CatCount() : 0,
                                                                 container ? container->MaxCatCount() : 0)));
  cats_.clear();
  // Cleared here because CollectCats only adds marks and would keep those of kinds no longer new.
  newByTab_ = {};
  CollectCats(selectedTab_, cats_, &newByTab_);
  SortCats(cats_);
  // Must follow the new list: TotalPages reads cats_, and a list that has shrunk could leave the
  // index past the last page.
  pageIndex_ = std::clamp(pageIndex_, 0, TotalPages() - 1);
  const TMBQuestContext* quests = cs::Quests();
  const int32_t level = cs::PlayerLevel();
  for (int i = 0; i < TabCount; ++i) {
    const size_t at = static_cast<size_t>(i);
    const bool selected = i == selectedTab_;
    // Style 1 is the plain tab, 2 one whose quest is ready or completed, 3 one above the player's
    // level. Tab 0 has no level range, so it keeps style 1 and is not marked ready.
    int style = 1;
    bool ready = false;
    if (i >= 1) {
      const int32_t q = questIds[at];
      const bool allDone = cs::QuestReady(q);
      // The level test comes first, so a locked tab is not shown as ready even when its quest is.
      // Tab 3 unlocks at level 10 * 2 = 20.
      if (level < 10 * (i - 1)) {
        style = 3;
      } else if (allDone) {
        style = 2;
        ready = true;
      } else {
        style = quests && quests->IsCompleted(q) ? 2 : 1;
      }
    }
    tabStyles_[at] = style;
    tabReady_[at] = ready;
    // The selected tab takes no clicks; selecting it again would throw the player back to its
    // first page.
    if (ui::Button* b = tabs_[at].get()) b->set_interactable(!selected);
    // Both looks of a tab get the same art and marks, and exactly one of them is visible.
    SetTabArt(tabNormal_[at].get(), !selected, style, newByTab_[at], ready);
    SetTabArt(tabSelected_[at].get(), selected, style, newByTab_[at], ready);
  }
  RefreshPage();
}

// Sets up one of a tab's two looks. A missing look or child is skipped, so a layout may leave out
// marks it does not want.
void TMBUIFSWindowCatCollection::SetTabArt(SceneObject* state, bool visible, int style, bool hasNew,
                                           bool ready) {
  if (!state) return;
  auto show = [state](const char* child, bool on) {
    if (SceneObject* c = state->FindChild(child)) c->SetActive(on);
  };
  show("Art1", style == 1);
  show("Art2", style == 2);
  show("Art3", style == 3);
  show("New", hasNew);
  show("Complete", ready);
  state->SetActive(visible);
}

// Fills the cards from cats_ and must run after Refresh has set the list and pageIndex_. With six
// cards a page, 8 cats and page 1, `first` is 6 and `end` is 8: slots 0 and 1 show cats, slot 2
// the reward, since 6 + 2 equals the cat count, and slots 3 to 5 are emptied.
void TMBUIFSWindowCatCollection::RefreshPage() {
  const int n = static_cast<int>(cats_.size());
  const int first = pageIndex_ * MaxCatCntPerPage;
  const int end = std::min(first + MaxCatCntPerPage, n);
  const int32_t questId = questIds[static_cast<size_t>(selectedTab_)];
  const std::vector<std::shared_ptr<TMBCatProperty>> records = PageRecords(cats_, static_cast<size_t>(first));
  for (int s = 0; s < MaxCatCntPerPage; ++s) {
    TMBUICatCollectionItem* card = cards_[static_cast<size_t>(s)].get();
    if (!card) continue;
    const int at = first + s;
    if (at < end)
      card->Set(records[static_cast<size_t>(s)]);
    else if (at == n && questId >= 1)
      card->SetReward(questId);
    else
      card->Set(nullptr);
  }
  const int pages = TotalPages();
  if (ui::Button* b = previous_.get()) b->set_interactable(pageIndex_ > 0);
  if (ui::Button* b = next_.get()) b->set_interactable(pageIndex_ < pages - 1);
  if (ui::Text* label = pageLabel_.get()) {
    label->set_text(std::to_string(pageIndex_ + 1) + "/" + std::to_string(pages));
    if (SceneObject* parent = label->object().parent()) parent->SetActive(pages > 1);
  }
  // A preload still running was started for an earlier state of the page, so it is stopped before
  // another takes its place.
  if (upcomingPreviews_.IsRunning()) StopRoutine(upcomingPreviews_);
  upcomingPreviews_ = {};
  // The neighbours of this page have already been gone through, so a refresh that stays on it does
  // not request them again.
  if (preparedFromTab_ == selectedTab_ && preparedFromPage_ == pageIndex_) return;
  upcomingPreviews_ = StartRoutine(PrepareAdjacentPreviews());
}

// Loads ahead for the two likeliest moves: the next page and the first page of the next tab, which
// is where SelectTab would go.
engine::Routine TMBUIFSWindowCatCollection::PrepareAdjacentPreviews() {
  // The loads start a frame later, apart from the work of filling the cards.
  co_await engine::WaitNextFrame{};
  if (pageIndex_ + 1 < TotalPages())
    co_await PreparePreviews(PageRecords(cats_, static_cast<size_t>(MaxCatCntPerPage * (pageIndex_ + 1))),
                             false);
  if (selectedTab_ + 1 < TabCount) {
    Kinds next;
    CollectCats(selectedTab_ + 1, next, nullptr);
    SortCats(next);
    co_await PreparePreviews(PageRecords(next, 0), false);
  }
  // Reached only when the routine runs to its end. One stopped by RefreshPage leaves the old
  // marks, so its page is tried again later.
  preparedFromTab_ = selectedTab_;
  preparedFromPage_ = pageIndex_;
  upcomingPreviews_ = {};
}

// ---- the first page, before the first opening ----

namespace {
// Holds only the WarmTemplates routine, the one that StopFirstPage ends. PrepareFirstPageOn checks
// for itself whether to go on.
engine::RoutineHandle& FirstPageRoutine() {
  static engine::RoutineHandle handle;
  return handle;
}
// The routine can only be stopped through the controller that started it, so that controller is
// kept with the handle.
engine::ObjectRef<TMBControllerFullScreenWindow>& FirstPageOwner() {
  static engine::ObjectRef<TMBControllerFullScreenWindow> owner;
  return owner;
}

// The first tab's page, once the transition is over and while the player has opened nothing.
engine::Routine PrepareFirstPageOn(engine::ObjectRef<TMBControllerFullScreenWindow> windows) {
  co_await engine::WaitWhile{[] { return TMBControllerLoading::IsShowingSceneTransition(); }};
  // Looked up after the wait, not before, since the transition may have changed the scene, the
  // user info or the open window.
  const TMBGlobalUserInfo* info = cs::Info();
  TMBControllerFullScreenWindow* w = windows.get();
  if (!w || w->ActiveWindow() || !info || !info->IsMyScene()) co_return;
  Kinds kinds;
  TMBUIFSWindowCatCollection::CollectCats(TMBUIFSWindowCatCollection::lastTab, kinds, nullptr);
  TMBUIFSWindowCatCollection::SortCats(kinds);
  co_await PreparePreviews(PageRecords(kinds, 0), true);
}

// The text a label of a template is authored with, "" when it has none.
std::string AuthoredText(const engine::ObjectTemplate* t, const std::string& path) {
  const engine::TemplateNode* node = t ? &t->root() : nullptr;
  size_t from = 0;
  while (node && from <= path.size()) {
    const size_t slash = path.find('/', from);
    const std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    const engine::TemplateNode* next = nullptr;
    for (const engine::TemplateNode& c : node->children)
      if (c.name == name) next = &c;
    node = next;
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  if (!node) return "";
  for (const engine::TemplateComponent& c : node->components)
    if (c.type == "Text" && c.fields && c.fields->is_object())
      if (auto it = c.fields->find("text"); it != c.fields->end() && it->is_string())
        return TMBLocalization::Get(it->get<std::string>());
  return "";
}

// The templates the first opening instantiates, and the glyphs its first page draws, one cat's name a
// frame; the loading screen stops this when it has hidden.
engine::Routine WarmTemplates(std::string windowPath) {
  co_await engine::WaitNextFrame{};
  // The three loads are requested together but awaited one by one further down, so the card and
  // navigation can load while the names are handled.
  auto window = engine::Resources::LoadAsync(windowPath, engine::AssetType::kObjectTemplate);
  auto card =
      engine::Resources::LoadAsync(TMBUIFSWindowCatCollection::CardPath, engine::AssetType::kObjectTemplate);
  auto nav = engine::Resources::LoadAsync(TMBUIFSWindowCatCollection::NavigationPath,
                                          engine::AssetType::kObjectTemplate);
  co_await engine::WaitFor(window);
  const auto windowTemplate = window->Get<engine::ObjectTemplate>();
  // The book's labels take the kit's font: its template names none of its own.
  const std::shared_ptr<ui::Font> font = TMBKilnUI::ResolveFont(ui::Font::Default());
  if (!windowTemplate || !font) co_return;
  Kinds kinds;
  TMBUIFSWindowCatCollection::CollectCats(TMBUIFSWindowCatCollection::lastTab, kinds, nullptr);
  TMBUIFSWindowCatCollection::SortCats(kinds);
  const std::vector<std::shared_ptr<TMBCatProperty>> page = PageRecords(kinds, 0);
  co_await engine::WaitNextFrame{};
  // The tab captions: the name of tab 0, and "Lv." with the digits that levels 1 to 50 need.
  font->TryAddCharacters(TMBLocalization::Get("@Collection_Cash") + "Lv.012345");
  for (const std::shared_ptr<TMBCatProperty>& cat : page) {
    font->TryAddCharacters(cat->Name());
    co_await engine::WaitNextFrame{};
  }
  co_await engine::WaitFor(card);
  const auto cardTemplate = card->Get<engine::ObjectTemplate>();
  if (!cardTemplate) co_return;
  const std::string store = AuthoredText(cardTemplate.get(), "StoreButton/Label");
  const std::string back = AuthoredText(cardTemplate.get(), "ReturnButton/Label");
  co_await engine::WaitNextFrame{};
  font->TryAddCharacters(store);
  co_await engine::WaitNextFrame{};
  // The digits and the slash also serve the page number, which reads like "1/3".
  font->TryAddCharacters(back + "0123456789 /");
  co_await engine::WaitFor(nav);
}
}  // namespace

// Returns true only for the call that starts the routines. A refusal leaves the latch unset, so a
// call made too early, for instance before the player's own scene is up, can be repeated.
bool TMBUIFSWindowCatCollection::PrepareFirstPage(TMBControllerFullScreenWindow* windows) {
  if (firstPagePrepared || !windows || windows->windowProps.empty()) return false;
  const TMBGlobalUserInfo* info = cs::Info();
  if (!info || !info->IsMyScene()) return false;
  const auto index = static_cast<size_t>(TMBControllerFullScreenWindow::Types::CatCollection);
  // The template path is taken from the controller's window table, so both a short table and an
  // empty entry must be ruled out first.
  if (index >= windows->windowProps.size() || windows->windowProps[index].templatePath.empty()) return false;
  firstPagePrepared = true;
  FirstPageOwner() = windows;
  windows->StartRoutine(PrepareFirstPageOn(engine::ObjectRef<TMBControllerFullScreenWindow>(windows)));
  FirstPageRoutine() = windows->StartRoutine(WarmTemplates(windows->windowProps[index].templatePath));
  return true;
}

// Ends only the template and glyph warming. It may be called when nothing runs or the controller
// is gone; the handle and the owner are reset either way.
void TMBUIFSWindowCatCollection::StopFirstPage() {
  TMBControllerFullScreenWindow* owner = FirstPageOwner().get();
  if (owner && FirstPageRoutine().IsRunning()) owner->StopRoutine(FirstPageRoutine());
  FirstPageRoutine() = {};
  FirstPageOwner() = nullptr;
}

// ---- events ----

void TMBUIFSWindowCatCollection::OnModalWindowClosed(TMBControllerModalWindow_Types type) {
  // The details window can change what a card or badge shows, so closing it rebuilds the tab;
  // other windows leave the book as it is.
  if (type == TMBControllerModalWindow_Types::CatDetailInfo) Refresh();
}

void TMBUIFSWindowCatCollection::OnGetCatSucceeded(TMBCatProperty*) {
  // Without this test a cat gained while the book is hidden would run the closing steps and
  // overwrite the stored tab and scroll position.
  if (is_active_and_enabled()) OnClickClose();
}

void TMBUIFSWindowCatCollection::OnCatShortcut(int64_t) {
  if (is_active_and_enabled()) OnClickClose();
}

// A cat won from a lucky box joins the book.
void TMBUIFSWindowCatCollection::OnLuckyBoxTransactionEnded(const M_RpyGiveLuckyBox* reply) {
  if (reply && reply->HasCat()) Refresh();
}

// ---- what the player sees ----

ui::Button* TMBUIFSWindowCatCollection::Tab(int i) const {
  return i >= 0 && i < TabCount ? tabs_[static_cast<size_t>(i)].get() : nullptr;
}

// Gives 0 for an index that is no tab, a value Refresh does not use as a style.
int TMBUIFSWindowCatCollection::TabStyle(int i) const {
  return i >= 0 && i < TabCount ? tabStyles_[static_cast<size_t>(i)] : 0;
}

bool TMBUIFSWindowCatCollection::TabHasNew(int i) const {
  return i >= 0 && i < TabCount && newByTab_[static_cast<size_t>(i)];
}

bool TMBUIFSWindowCatCollection::TabReady(int i) const {
  return i >= 0 && i < TabCount && tabReady_[static_cast<size_t>(i)];
}

TMBUICatCollectionItem* TMBUIFSWindowCatCollection::Card(int slot) const {
  return slot >= 0 && slot < MaxCatCntPerPage ? cards_[static_cast<size_t>(slot)].get() : nullptr;
}

std::string TMBUIFSWindowCatCollection::PopulationText() const {
  const ui::Text* t = population_.get();
  return t ? t->text() : "";
}

std::string TMBUIFSWindowCatCollection::PageText() const {
  const ui::Text* t = pageLabel_.get();
  return t ? t->text() : "";
}

// Reads the own active flag of the label's parent, which RefreshPage clears when there is a single
// page. It is false while there is no label.
bool TMBUIFSWindowCatCollection::PageNumberShown() const {
  const ui::Text* t = pageLabel_.get();
  const SceneObject* parent = t ? t->object().parent() : nullptr;
  return parent && parent->active_self();
}

}  // namespace tmb
