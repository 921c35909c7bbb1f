/*
 * Runs the full-screen interior shop: four tabs, a bar of categories for the chosen tab and the
 * catalog below them. Build wires the page's parts once a page exists, and OnEnable works out the
 * tab badges and reopens the remembered tab. A choice runs from SelectTab, which rebuilds the
 * category bar when the tab changes, to SelectCategory, which stores the category in
 * TMBShopCurrentTab and has the shop floor component show the matching items. LateUpdate follows
 * the shop guide and locks or frees the controls when it starts or ends.
 */
#include "features/shops/interior_shop_window.h"

#include <algorithm>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/game_context_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "features/shops/shop_floor.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/catalog_spotlight.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb {

using engine::SceneObject;
namespace ui = engine::ui;

namespace {

// Accepts null, since parts looked up by name may be absent from the page, and touches only parts
// whose state really changes.
void ShowPart(SceneObject* o, bool shown) {
  if (o && o->active_self() != shown) o->SetActive(shown);
}

// The category bar's buttons stand side by side from its left end.
constexpr float kCategoryGap = 4;

}  // namespace

const std::array<TMBUIFSWindowInteriorShop::TabType, TMBUIFSWindowInteriorShop::kTabCount>&
TMBUIFSWindowInteriorShop::TabOrder() {
  // A position in this list is the tab number used everywhere here. The captions in Build, the
  // newTabs entries in OnEnable and the guide's fixed tab 1 (Deco) all depend on this order.
  static const std::array<TabType, kTabCount> order{TabType::Set, TabType::Deco, TabType::Theme,
                                                    TabType::SpecialItem};
  return order;
}

const std::vector<PassiveType>& TMBUIFSWindowInteriorShop::HeaderSkills() {
  static const std::vector<PassiveType> skills{PASSIVE_BUY_DECORATION_MONEY_PER};
  return skills;
}

TMBUIFSWindowInteriorShop::TMBUIFSWindowInteriorShop() {
  AnswerMessage("CloseForPurchase", &TMBUIFSWindowInteriorShop::CloseForPurchase);
}

// A copy answers what its original answers; its parts are its own, made when it wakes.
TMBUIFSWindowInteriorShop::TMBUIFSWindowInteriorShop(const TMBUIFSWindowInteriorShop& o) : ComponentOf(o) {}
TMBUIFSWindowInteriorShop::~TMBUIFSWindowInteriorShop() = default;

void TMBUIFSWindowInteriorShop::Awake() {
  TMBKilnUIFullScreenWindow::Awake();
  _identifier = Identifier;
  // Does nothing while the page is still missing; OnEnable tries again.
  Build();
}

void TMBUIFSWindowInteriorShop::Build() {
  // The frame and its page come with the base window's first opening.
  if (built_ || !Page()) return;
  // Set before the wiring, because a second run would add another catalog component and bind the
  // tab clicks twice.
  built_ = true;
  // The guide's shade over the frame, leaving the guided card a little inside its edge.
  if (Overlay())
    spotlight = std::make_unique<TMBCatalogSpotlight>(ui::RectTransform::Of(Overlay()->object()), 2.5f);
  TMBCatalogPageControls* controls = TMBCatalogPageControls::Load(Page(), PageControls, messageFont);
  SceneObject* root = controls ? &controls->object() : nullptr;
  // When the controls are not returned by the loader, a child of the page whose name starts with
  // theirs is taken instead. The prefix test also accepts a name with something appended, and the
  // last match wins.
  if (!root && Page())
    for (SceneObject* c : Page()->object().children())
      if (c->name().starts_with(PageControls)) root = c;
  if (root) {
    TMBKilnUI::Stretch(ui::RectTransform::Of(*root));
    for (int i = 0; i < kTabCount; ++i) {
      const size_t at = static_cast<size_t>(i);
      const std::string path = "Tabs/Tab" + std::to_string(i);
      // A tab missing from the page leaves its reference empty, and the later loops skip it.
      if (root->FindChild(path)) tabs[at] = frame_parts::ButtonOf(root, path);
      if (ui::Button* b = tabs[at].get()) {
        // Same order as TabOrder: set, furniture, theme, special. Each caption goes on both the
        // normal and the selected label, as the two states are separate objects.
        static constexpr const char* kCaptions[kTabCount] = {"세트", "가구", "테마", "특수"};
        for (const char* state : {"Normal/Label", "Selected/Label"})
          if (b->object().FindChild(state))
            BindListCaption(frame_parts::LabelOf(&b->object(), state), kCaptions[i]);
        normalTabs[at] = b->object().FindChild("Normal");
        badges[at] = b->object().FindChild("New");
        selectedBadges[at] = b->object().FindChild("SelectedNew");
      }
    }
    // The listener holds a reference that it tests, so a click after the window is gone does
    // nothing. The -1 asks for the category last used on that tab.
    TMBCatalogPageControls::Bind(std::vector<engine::ObjectRef<ui::Button>>(tabs.begin(), tabs.end()),
                                 [self = engine::ObjectRef<TMBUIFSWindowInteriorShop>(this)](int i) {
                                   if (self) self->SelectTab(i, -1);
                                 });
    if (SceneObject* bar = root->FindChild("SetCategoryHost/Categories")) {
      subbar = ui::RectTransform::Of(*bar);
      // Remembered now because BuildCategories moves the bar to the fixed host for the other tabs
      // and must find the way back for the Set tab.
      setCategoryHost = bar->parent();
      // The helper makes a vertical list, so the direction is switched and the content anchored to
      // the left edge. Its width starts at zero and is set by BuildCategories.
      ui::ScrollRect* list = TMBKilnUI::VerticalList(subbar.get());
      list->set_vertical(false);
      list->set_horizontal(true);
      subscroll = list;
      subitems = list->content();
      subitems->Set({0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0});
      TMBKilnUI::BindListFades(list);
    }
    fixedCategoryHost = root->FindChild("FixedCategoryHost");
    // Host 0 takes the ordinary shelves, host 1 the overview of all sets and host 2 the special
    // items; SelectCategory picks among them.
    if (SceneObject* s = root->FindChild("CatalogHost")) catalogHosts[0] = ui::RectTransform::Of(*s);
    if (SceneObject* s = root->FindChild("SetItems")) catalogHosts[1] = ui::RectTransform::Of(*s);
    if (SceneObject* s = root->FindChild("SpecialItems")) catalogHosts[2] = ui::RectTransform::Of(*s);
  }
  catalog = object().AddComponent<TMBKilnUIShopFloor>();
}

void TMBUIFSWindowInteriorShop::OnEnable() {
  TMBKilnUIFullScreenWindow::OnEnable();
  Build();
  // Enabled once while it is made, before its frame stands: nothing to show, nothing to remember.
  if (!built_) return;
  // The badge flags must be ready before SelectTab below, which shows or hides the badges from
  // them. The Set tab never gets one.
  newTabs[0] = false;
  newTabs[1] = TMBNewShopItemFinder::FindNewInDecoTypeContents(ROOM_PARTTYPE_MAX);
  // Trees count here too, because they are the last category of the Theme tab.
  newTabs[2] = TMBNewShopItemFinder::FindNewInThemeTypeContents(ROOMTheme_PARTTYPE_MAX) ||
               TMBNewShopItemFinder::FindNewInTreeThemeTypeContents();
  newTabs[3] = TMBNewShopItemFinder::FindNewInSpecialItemContents();
  const TabType current = TMBShopCurrentTab::instance().currentTab;
  const auto& order = TabOrder();
  const auto at = std::find(order.begin(), order.end(), current);
  // A remembered tab that is not in the order, such as None, opens tab 0.
  SelectTab(at == order.end() ? 0 : static_cast<int>(at - order.begin()), -1);
  ShowHeaderSkills(HeaderSkills());
  // Fired last, so listeners find the tab, catalog and header already filled.
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_InteriorShopOpened.Fire();
}

// The shop's guide restricts the window to the guided card: no other tab, category or close.
void TMBUIFSWindowInteriorShop::LateUpdate() {
  if (!built_) return;
  const bool restrict = isInteriorShopGuide();
  // Compared with the stored state, so ApplyGuide runs only when the guide begins or ends, while
  // the target is looked up again on every call.
  if (restrict != tutorialInput) ApplyGuide(restrict);
  TMBKilnUIShopFloor* floor = catalog.get();
  ui::RectTransform* target = restrict && floor ? floor->InteriorShopTutorialTarget() : nullptr;
  if (spotlight) spotlight->Show(target);
  presentShopTutorial(target);
}

void TMBUIFSWindowInteriorShop::ApplyGuide(bool restrict) {
  // Stored before anything else, since the SelectTab call at the end reads it to keep the buttons
  // locked. That call opens Deco with category 2, the floor parts.
  tutorialInput = restrict;
  for (int i = 0; i < kTabCount; ++i)
    if (ui::Button* b = tabs[static_cast<size_t>(i)].get()) b->set_interactable(!restrict && i != activeTab);
  // With no tab chosen yet this is -1, which matches no category.
  const int sub = activeTab >= 0
                      ? TMBShopCurrentTab::instance().GetSubTab(TabOrder()[static_cast<size_t>(activeTab)])
                      : -1;
  for (size_t k = 0; k < categories.size(); ++k)
    if (ui::Button* b = categories[k].get()) b->set_interactable(!restrict && static_cast<int>(k) != sub);
  // The close actions themselves are ignored while the guide runs; the footer's button says so.
  if (ui::Button* close = FooterClose()) close->set_interactable(!restrict);
  if (ui::ScrollRect* list = subscroll.get())
    list->set_horizontal(!restrict && activeTab >= 0 &&
                         TabOrder()[static_cast<size_t>(activeTab)] == TabType::Set);
  if (TMBKilnUIShopFloor* floor = catalog.get()) floor->SetInteriorShopTutorial(restrict);
  // A guide that begins while the shop is open shows its shelf at once: the player cannot leave the
  // shop to find it.
  if (restrict) SelectTab(1, 2);
}

void TMBUIFSWindowInteriorShop::OnDestroy() {
  icons.Clear();
  TMBKilnUIFullScreenWindow::OnDestroy();
}

ui::Button* TMBUIFSWindowInteriorShop::TabButton(int tab) const {
  return tab >= 0 && tab < kTabCount ? tabs[static_cast<size_t>(tab)].get() : nullptr;
}

bool TMBUIFSWindowInteriorShop::TabBadge(int tab) const {
  if (tab < 0 || tab >= kTabCount) return false;
  const size_t at = static_cast<size_t>(tab);
  // SelectTab shows a new tab's badge on either its normal or its selected face, so the one to
  // read depends on whether the tab is active.
  SceneObject* badge = (tab == activeTab ? selectedBadges[at] : badges[at]).get();
  return badge && badge->active_self();
}

void TMBUIFSWindowInteriorShop::SelectTab(int t, int c) {
  // Applied before the range check, so while the guide runs even an invalid number ends up on tab
  // 1.
  if (GuideRuns()) t = 1;
  if (t < 0 || t >= kTabCount) return;
  if (TMBControllerSound* s = TMBControllerSound::instance())
    s->Play(TMBControllerSound::ClipTypes::GlobalClick);
  const TabType kind = TabOrder()[static_cast<size_t>(t)];
  TMBShopCurrentTab::instance().currentTab = kind;
  for (int i = 0; i < kTabCount; ++i) {
    const size_t at = static_cast<size_t>(i);
    const bool selected = i == t;
    if (ui::Button* b = tabs[at].get()) {
      b->set_interactable(!selected && !tutorialInput);
      ShowPart(b->object().FindChild("Selected"), selected);
    }
    ShowPart(normalTabs[at].get(), !selected);
    ShowPart(badges[at].get(), !selected && newTabs[at]);
    ShowPart(selectedBadges[at].get(), selected && newTabs[at]);
  }
  // Choosing the same tab again keeps its category buttons. activeTab has to be updated before
  // SelectCategory, which takes the kind of tab from it.
  if (t != activeTab) {
    activeTab = t;
    BuildCategories(kind);
  }
  // The guide's category comes first, then one asked for explicitly, then the remembered one. With
  // c at -1 and category 1 remembered, category 1 opens.
  SelectCategory(GuideRuns() ? 2 : c >= 0 ? c : TMBShopCurrentTab::instance().GetSubTab(kind));
}

void TMBUIFSWindowInteriorShop::BuildCategories(TabType kind) {
  for (auto& b : categories)
    if (ui::Button* button = b.get()) button->object().Destroy();
  categories.clear();
  ui::RectTransform* holder = subitems.get();
  float x = 0;
  for (const TMBUIShopSubTab& sub : TMBSubTabGenerator::Generate(kind)) {
    SceneObject* o =
        holder ? engine::ObjectTemplate::Instantiate(CategoryTemplate, &holder->object(), false) : nullptr;
    if (!o) continue;
    o->set_name("Category" + std::to_string(sub.id));
    ui::Button* button = frame_parts::ButtonOf(o, "");
    // The id is passed on as a position in the categories list, so the generator's ids must count
    // up from 0 in bar order.
    const int32_t id = sub.id;
    button->on_click().AddListener([self = engine::ObjectRef<TMBUIFSWindowInteriorShop>(this), id] {
      if (self) self->SelectCategory(id);
    });
    if (o->FindChild("Icon")) SetCategoryIcon(frame_parts::ImageOf(o, "Icon"), sub.atlas, sub.icon);
    ShowPart(o->FindChild("Separator"), !sub.last);
    ShowPart(o->FindChild("New"), sub.isNew);
    ui::RectTransform* r = ui::RectTransform::Of(*o);
    r->set_anchors({0, 0.5f}, {0, 0.5f});
    r->set_pivot({0, 0.5f});
    r->set_anchored_position({x, 0});
    // Advances by the button's width plus the gap. Two buttons 100 wide stand at 0 and 104 and
    // leave x at 208; the content width below drops the last gap and becomes 204.
    x += r->size_delta().x + kCategoryGap;
    categories.push_back(button);
  }
  ui::RectTransform* bar = subbar.get();
  if (!bar) return;
  // There is a single bar shared by all tabs. It moves to its own host for Set, the only tab whose
  // bar scrolls, and to the fixed host for the rest.
  SceneObject* host = (kind == TabType::Set ? setCategoryHost : fixedCategoryHost).get();
  if (host && bar->object().parent() != host) bar->object().SetParent(host, false);
  ShowPart(&bar->object(), !categories.empty());
  // The lower bound covers an empty bar, where x is 0 and removing the gap would give -4.
  if (holder) holder->set_size_delta({std::max(0.0f, x - kCategoryGap), holder->size_delta().y});
  if (ui::ScrollRect* s = subscroll.get()) {
    s->set_horizontal(kind == TabType::Set && !tutorialInput);
    // Movement left from the previous tab is stopped before the content returns to its start, or
    // it could carry the new buttons away again.
    s->StopMovement();
    if (holder) holder->set_anchored_position({0, 0});
  }
}

void TMBUIFSWindowInteriorShop::SelectCategory(int index) {
  if (GuideRuns()) index = 2;
  if (activeTab < 0) return;
  const TabType kind = TabOrder()[static_cast<size_t>(activeTab)];
  // A remembered category may no longer exist: 5 with four categories becomes 3. With no
  // categories the upper bound is 0, so index 0 is used and stored.
  index = std::clamp(index, 0, std::max(0, static_cast<int>(categories.size()) - 1));
  TMBShopCurrentTab::instance().SetSubTab(kind, index);
  for (int i = 0; i < static_cast<int>(categories.size()); ++i) {
    ui::Button* b = categories[static_cast<size_t>(i)].get();
    if (!b) continue;
    const bool selected = i == index;
    b->set_interactable(!selected && !tutorialInput);
    // The button's own graphic serves as the highlight, opaque when selected and fully transparent
    // otherwise.
    if (ui::Graphic* g = b->target_graphic()) g->set_color({1, 1, 1, selected ? 1.0f : 0.0f});
  }
  TMBGlobalUtil::DisableCameraControl();
  TMBKilnUIShopFloor* floor = catalog.get();
  if (!floor) return;
  ui::RectTransform* page = catalogHosts[0].get();
  if (kind == TabType::Set && index == 0) page = catalogHosts[1].get();
  if (kind == TabType::SpecialItem) page = catalogHosts[2].get();
  const auto font = PageFont();
  switch (kind) {
    case TabType::Set:
      // Category 0 is the overview of all sets, and choosing a set there leads through OpenSet to
      // that set's own category.
      if (index == 0) {
        floor->ShowShopSets(page, font, TMBSubTabContentGenerator::CreateSetTypeAllContents(),
                            [self = engine::ObjectRef<TMBUIFSWindowInteriorShop>(this)](int32_t id) {
                              if (self) self->OpenSet(id);
                            });
      } else {
        const auto sets = TMBSubTabGenerator::BuyableSets();
        // Categories after the overview follow BuyableSets, so category 3 shows sets[2]. The list
        // is fetched anew here, and an index past its end gives an empty shelf instead of an
        // invalid read.
        const size_t k = static_cast<size_t>(index - 1);
        floor->ShowShop(page, font,
                        k < sets.size() ? TMBSubTabContentGenerator::CreateSetTypeContents(sets[k]->set_id)
                                        : std::vector<TMBShopData>{});
      }
      break;
    case TabType::Deco:
      // Categories are roof, ceiling and floor, in that order; the guide's category 2 is therefore
      // the floor.
      floor->ShowShop(page, font,
                      TMBSubTabContentGenerator::CreateDecoTypeContents(index == 0   ? ROOM_PARTTYPE_ROOF
                                                                        : index == 1 ? ROOM_PARTTYPE_CEILING
                                                                                     : ROOM_PARTTYPE_FLOOR));
      break;
    case TabType::Theme:
      // Categories 0 to 2 are roof, wall and tile, and 3 is the trees, which come from a content
      // call of their own.
      floor->ShowShop(page, font,
                      index == 3 ? TMBSubTabContentGenerator::CreateTreeTypeContents()
                                 : TMBSubTabContentGenerator::CreateThemeTypeContents(
                                       index == 0   ? ROOMTheme_PARTTYPE_ROOF
                                       : index == 1 ? ROOMTheme_PARTTYPE_WALL
                                                    : ROOMTheme_PARTTYPE_TILE));
      break;
    case TabType::SpecialItem:
    // TabOrder never yields None, so this label only completes the switch.
    case TabType::None:
      floor->ShowShop(page, font, TMBSubTabContentGenerator::CreateSpecialItemContent());
      break;
  }
}

void TMBUIFSWindowInteriorShop::OpenSet(int32_t setId) {
  const auto sets = TMBSubTabGenerator::BuyableSets();
  for (size_t k = 0; k < sets.size(); ++k)
    if (sets[k]->set_id == setId) {
      // Shifted by one because category 0 is the overview. An id that is not among the buyable
      // sets leaves the current selection alone.
      SelectCategory(static_cast<int>(k) + 1);
      return;
    }
}

ui::RectTransform* TMBUIFSWindowInteriorShop::LocateItem(int32_t itemId) {
  TMBKilnUIShopFloor* floor = catalog.get();
  return floor ? floor->LocateItem(itemId, false) : nullptr;
}

bool TMBUIFSWindowInteriorShop::SelectShortcutTab(int tab, int subTab) {
  if (tab < 0 || tab >= kTabCount) return false;
  // A negative sub-tab opens the first category, unlike a direct SelectTab with -1, which returns
  // to the remembered one.
  SelectTab(tab, std::max(0, subTab));
  return true;
}

SceneObject* TMBUIFSWindowInteriorShop::LocateShortcutItem(int32_t id, bool highlight) {
  TMBKilnUIShopFloor* floor = catalog.get();
  ui::RectTransform* card = floor ? floor->LocateItem(id, highlight) : nullptr;
  return card ? &card->object() : nullptr;
}

void TMBUIFSWindowInteriorShop::OnClickClose() {
  // A player's close is ignored while the guide runs, so the guided purchase cannot be left
  // halfway.
  if (GuideRuns()) return;
  TMBKilnUIFullScreenWindow::OnClickClose();
}

void TMBUIFSWindowInteriorShop::CloseForPurchase() {
  // Calls the base close directly: going through this class's OnClickClose would be refused during
  // the guide, and a purchase must be able to close the shop then too.
  TMBKilnUIFullScreenWindow::OnClickClose();
}

void TMBUIFSWindowInteriorShop::SetCategoryIcon(ui::Image* image, const std::string& atlas,
                                                const std::string& name) {
  icons.Show(
      image, atlas, name,
      [](ui::Image* i, const std::shared_ptr<engine::Sprite>& s) {
        i->set_sprite(s);
        // Without a sprite the image is disabled and keeps its size, as there is nothing to take a
        // native size from.
        i->set_enabled(s != nullptr);
        if (s) i->SetNativeSize();
      },
      true);
}

}  // namespace tmb
