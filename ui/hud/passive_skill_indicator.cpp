/*
 * Shows which special-item buffs and passive cat skills apply, as a row of icons and as a tooltip
 * with one row per bonus. An indicator draws on its own navigation overlay or in image slots on a
 * window's canvas, and a filled canvasIcons list is what tells the two forms apart. Set copies the
 * lists, gathers sprite names and fills the icons once the atlas arrives. A touch fires the copied
 * lists through the event router, and the seams filled at start-up turn such a request into the
 * tooltip's Show, which resets, fills and stacks its rows.
 */
#include "ui/hud/passive_skill_indicator.h"

#include <algorithm>
#include <cmath>

#include "core/asset_sources.h"
#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/records.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "ui/hud/navigation.h"
#include "ui/hud/special_item_indicator.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/upgrade_window.h"
#include "world/cats/cat_skill.h"
#include "world/house/factory.h"

namespace tmb {

namespace {

constexpr const char* kSkillWidgetAtlas = "UI/Atlas/TMB_Bot2";
constexpr int kSkillTooltipRows = 4;

// Gives null once shutdown has begun or when no context exists, and the helpers below pass that
// null on, so a late callback or Set finds no data instead of reaching into a context being torn
// down.
TMBGameContextBinder* SkillWidgetContext() {
  return TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::Existing();
}

TMBGlobalCatSkillContainer* SkillWidgetSkills() {
  TMBGameContextBinder* c = SkillWidgetContext();
  return c ? c->catSkillContainer() : nullptr;
}

// The cat record that owns a skill, when the player still has it.
TMBCatPropertyPtr SkillOwner(const TMBCatSkillInfo& skill) {
  TMBGameContextBinder* c = SkillWidgetContext();
  TMBGlobalCatContainer* cats = c ? c->catContainer() : nullptr;
  return cats ? cats->GetCatProperty(skill.ownerUid) : nullptr;
}

std::string CatIconOf(const TMBCatProperty& cat) {
  const TMBCatMetaData* row = cat.CatData();
  return row ? row->icon : std::string();
}

// Null means the buff type has no icon here: CollectIcons then leaves it out of the row, so it
// uses up none of the MaximumIcons places.
const char* BuffIconName(int32_t type) {
  if (type == TMBSpecialItemBuffContainer::SPECIAL_CAT_EXP_PER) return "Icon_CatCan";
  if (type == TMBSpecialItemBuffContainer::SPECIAL_FARM_COOLTIME_PER) return "Icon_MagicGear";
  return nullptr;
}

// The window a tooltip or an indicator belongs to: the modal one shown, else the full-screen one.
engine::SceneObject* SkillWidgetOwnerWindow() {
  engine::SceneObject* modal = TMBKilnUINavigation::activeModalWindow();
  if (modal) return modal;
  return TMBKilnUINavigation::activeFullScreenWindow();
}

// Runs `then` when the atlas source is available, which may be after the caller has returned. It
// is skipped if the holder has been destroyed meanwhile or the source is empty, and it never runs
// without an atlas container, so callers must leave their icons in a valid hidden state first.
void WhenSpecialtyIcons(engine::SceneObject* holder,
                        std::function<void(const TMBGlobalAtlasContainer::IconSource&)> then) {
  TMBGameContextBinder* c = SkillWidgetContext();
  TMBGlobalAtlasContainer* atlases = c ? c->atlasContainer() : nullptr;
  if (!atlases) return;
  engine::ObjectRef<engine::SceneObject> alive(holder);
  atlases->GetNativeIconSource(
      TMBUICatPassiveSkillIndicator::iconAtlas,
      [alive, then = std::move(then)](const TMBGlobalAtlasContainer::IconSource& source) {
        if (alive.get() && source) then(source);
      });
}

// A message window's canvas sorts above the interface's own: over one the tooltip is drawn above it,
// not under its card.
void DrawTooltipOver(TMBKilnUINavigation& nav, engine::SceneObject* owner) {
  // Starts again from the default order each time, so a high order taken over one window does not
  // stay for the next. A message canvas at 40 gives 41, while one at 10 leaves the default 30.
  int order = TMBUICatPassiveSkillTooltip::sortingOrder;
  auto* window = owner ? owner->GetComponent<TMBKilnUIMessageWindow>() : nullptr;
  engine::ui::RectTransform* windowCanvas = window ? window->CanvasRect() : nullptr;
  if (auto* below = windowCanvas ? windowCanvas->object().GetComponent<engine::ui::Canvas>() : nullptr)
    order = std::max(order, below->sorting_order() + 1);
  // The order is written to the navigation and also to the canvas component, if there is one
  // already, so that a canvas made before this call changes its place too.
  nav.sortingOrder = order;
  engine::ui::RectTransform* own = nav.CanvasRect();
  if (auto* drawn = own ? own->object().GetComponent<engine::ui::Canvas>() : nullptr)
    drawn->set_sorting_order(order);
}

// The new graphic takes the parent's layer and is entered in the navigation's `graphics`. The text
// helper below does the same, so widgets made by either are known to the navigation that draws
// them.
TMBKilnUIHudGraphic* SkillWidgetSprite(TMBKilnUINavigation* nav, engine::SceneObject* parent,
                                       const std::string& name, float x, float y, float w, float h,
                                       const std::string& atlas, int depth) {
  auto* g = TMBKilnUIHudGraphic::AddSprite(parent, name, x, y, w, h, atlas, "", depth);
  g->object().set_layer(parent->layer());
  nav->graphics.push_back(g);
  return g;
}

TMBKilnUIHudGraphic* SkillWidgetText(TMBKilnUINavigation* nav, engine::SceneObject* parent,
                                     const std::string& name, float x, float y, float w, int size,
                                     int depth) {
  auto* g = TMBKilnUIHudGraphic::AddText(parent, name, x, y, w, 30, size, "", depth);
  g->object().set_layer(parent->layer());
  nav->graphics.push_back(g);
  return g;
}

}  // namespace

// ---- indicator ----------------------------------------------------------------------------------

TMBUICatPassiveSkillIndicator* TMBUICatPassiveSkillIndicator::Build(engine::SceneObject* o) {
  if (!o) return nullptr;
  if (auto* made = o->GetComponent<TMBUICatPassiveSkillIndicator>()) return made;
  // The navigation must be on the object before the indicator is added. Awake looks for it there,
  // because the `navigation` field is not assigned until afterwards, and without it would take
  // canvas slots for an overlay.
  auto* nav = o->GetComponent<TMBKilnUINavigation>();
  if (!nav) nav = o->AddComponent<TMBKilnUINavigation>();
  nav->sortingOrder = 15;
  auto* indicator = o->AddComponent<TMBUICatPassiveSkillIndicator>();
  indicator->navigation = nav;
  // The touch handlers hold a handle and not the raw pointer, since they may outlive the
  // component. A dead handle gives null and the touch does nothing.
  engine::ObjectRef<TMBUICatPassiveSkillIndicator> self(indicator);
  for (int32_t i = 0; i < MaximumIcons; ++i) {
    // The row grows to the left from the object's origin: icon 0 is at x 0, icon 1 at -36 and icon
    // 9 at -324.
    TMBKilnUIHudGraphic* icon =
        SkillWidgetSprite(nav, o, "Icon" + std::to_string(i), -iconSpacing * i, 0, 32, 32, iconAtlas, 45);
    icon->object().SetActive(false);
    indicator->icons.emplace_back(icon);
    // The touch area is iconSpacing on a side, 36 against the icon's 32, so neighbouring areas
    // meet and a touch between two icons still counts.
    nav->AddHitControl(&icon->object(), iconSpacing, iconSpacing, [self] {
      if (TMBUICatPassiveSkillIndicator* me = self.get()) me->OnClick();
    });
  }
  return indicator;
}

TMBUICatPassiveSkillIndicator* TMBUICatPassiveSkillIndicator::OnCanvas(engine::SceneObject* slot) {
  if (!slot) return nullptr;
  if (auto* made = slot->GetComponent<TMBUICatPassiveSkillIndicator>()) return made;
  return slot->AddComponent<TMBUICatPassiveSkillIndicator>();
}

TMBUICatPassiveSkillIndicator::TMBUICatPassiveSkillIndicator() {
  AnswerMessage("ShowPassiveSkills", &TMBUICatPassiveSkillIndicator::ShowPassiveSkills);
}

// Only the base is copied. The copy starts without navigation, icons, slots or lists and with
// generation 0, so it never shares slots with its source, and it has to register its own message
// answer.
TMBUICatPassiveSkillIndicator::TMBUICatPassiveSkillIndicator(const TMBUICatPassiveSkillIndicator& o)
    : engine::ComponentOf<TMBUICatPassiveSkillIndicator>(o) {
  AnswerMessage("ShowPassiveSkills", &TMBUICatPassiveSkillIndicator::ShowPassiveSkills);
}

void TMBUICatPassiveSkillIndicator::Awake() {
  // Either test marks the overlay form. The component lookup covers the time in Build when the
  // navigation is on the object but the field is still unset.
  if (navigation || object().GetComponent<TMBKilnUINavigation>()) return;
  TakeCanvasSlots();
}

void TMBUICatPassiveSkillIndicator::OnDestroy() {
  // The slots are cleared while their handles are still listed; after canvasIcons is emptied there
  // would be no way to reach the images and take their sprites off.
  ClearCanvasSlots();
  canvasIcons.clear();
}

void TMBUICatPassiveSkillIndicator::TakeCanvasSlots() {
  engine::SceneObject* slots = engine::ObjectTemplate::Instantiate(slotsTemplate, object_ptr(), false);
  if (!slots) return;
  // The template's slots, last first: the first icon takes the slot nearest the reward.
  const std::vector<engine::SceneObject*> found = slots->children();
  engine::ObjectRef<TMBUICatPassiveSkillIndicator> self(this);
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    engine::ui::Button* button = frame_parts::ButtonOf(slots, (*it)->name());
    engine::ui::Image* slot = frame_parts::ImageOf(slots, (*it)->name());
    // A child lacking a button or an image is passed over, so canvasIcons holds just the usable
    // slots and its indices need not match the template's children.
    if (!button || !slot) continue;
    button->on_click().AddListener([self] {
      if (TMBUICatPassiveSkillIndicator* me = self.get()) me->OnClick();
    });
    slot->object().SetActive(false);
    canvasIcons.emplace_back(slot);
  }
}

void TMBUICatPassiveSkillIndicator::ClearCanvasSlots() {
  for (auto& slot : canvasIcons)
    if (engine::ui::Image* image = slot.get()) {
      // The images give up their sprites first, and slotSprites_ drops its references after the
      // loop.
      image->set_sprite(nullptr);
      image->object().SetActive(false);
    }
  slotSprites_.clear();
}

// Null and empty lists are kept apart: null leaves the optional unset. The lists are copied, so
// the caller's vectors need not outlive the call, and OnClick can still read them later.
void TMBUICatPassiveSkillIndicator::Set(const std::vector<TMBSpecialItemBuffInfo>* buffList,
                                        const std::vector<PassiveType>* types,
                                        const std::vector<std::string>* infos) {
  buffs = buffList ? std::optional(*buffList) : std::nullopt;
  passiveTypes = types ? std::optional(*types) : std::nullopt;
  additionalInfos = infos ? std::optional(*infos) : std::nullopt;
  // Numbers this call so that a slower, older one cannot overwrite it. If Set runs twice before
  // the atlas arrives, the first callback holds 1, finds generation 2 and leaves. The number rises
  // before the early return below, so a Set with nothing to show also cancels a pending one.
  const int32_t mine = ++generation;
  if (!canvasIcons.empty()) {
    ClearCanvasSlots();
  } else {
    // Old icons are hidden at once, not when the atlas arrives, so the previous bonuses do not
    // stay visible during loading. The owner window is looked up anew on each overlay Set because
    // it may have changed since Build.
    for (auto& icon : icons)
      if (TMBKilnUIHudGraphic* g = icon.get()) g->object().SetActive(false);
    if (TMBKilnUINavigation* nav = navigation.get()) nav->SetWindowOwner(SkillWidgetOwnerWindow(), nullptr);
  }
  // Names are gathered now and captured by value. The callback shows the skills held at the time
  // of Set, even if the player's cats change before the atlas is ready.
  std::vector<std::string> names = CollectIcons();
  if (names.empty()) return;
  engine::ObjectRef<TMBUICatPassiveSkillIndicator> self(this);
  WhenSpecialtyIcons(object_ptr(), [self, mine, names](const TMBGlobalAtlasContainer::IconSource& source) {
    TMBUICatPassiveSkillIndicator* me = self.get();
    if (!me || me->generation != mine) return;
    if (!me->canvasIcons.empty()) {
      for (size_t i = 0; i < names.size() && i < me->canvasIcons.size(); ++i) {
        engine::ui::Image* slot = me->canvasIcons[i].get();
        if (!slot) continue;
        std::shared_ptr<engine::Sprite> sprite = source(names[i]);
        slot->set_sprite(sprite);
        // A slot is shown only when its name gave a sprite. Other slots stay hidden in their
        // place, and the icons after them do not move up.
        slot->object().SetActive(sprite != nullptr);
        // Keeps the sprite alive while the slot shows it, until ClearCanvasSlots. The pointer is
        // moved from here, so this must remain the last use of `sprite`.
        if (sprite) me->slotSprites_.push_back(std::move(sprite));
      }
      return;
    }
    for (size_t i = 0; i < names.size() && i < me->icons.size(); ++i) {
      TMBKilnUIHudGraphic* g = me->icons[i].get();
      if (!g) continue;
      g->BindIconSource(source);
      g->SetSpriteName(names[i]);
      g->object().SetActive(source(names[i]) != nullptr);
    }
  });
}

std::vector<std::string> TMBUICatPassiveSkillIndicator::CollectIcons() {
  std::vector<std::string> names;
  const size_t most = static_cast<size_t>(MaximumIcons);
  if (buffs)
    for (const TMBSpecialItemBuffInfo& b : *buffs) {
      // The limit is tested before each addition, and buffs come first: with 3 buffs at most 7
      // cats can follow, and with 10 buffs there is room for none.
      if (names.size() >= most) return names;
      if (const char* icon = BuffIconName(b.type)) names.emplace_back(icon);
    }
  if (!passiveTypes) return names;
  // The set covers all listed types together, so a cat id that holds skills of two types gets one
  // icon. It is emptied for each gathering, or ids from an earlier Set would suppress their icons.
  catIds.clear();
  TMBGlobalCatSkillContainer* skills = SkillWidgetSkills();
  if (!skills) return names;
  for (PassiveType type : *passiveTypes) {
    const std::vector<TMBCatSkillInfo>* held = skills->GetPassiveSkill(type);
    if (!held) continue;
    for (const TMBCatSkillInfo& skill : *held) {
      if (names.size() >= most) return names;
      TMBCatPropertyPtr cat = SkillOwner(skill);
      if (!cat || !catIds.insert(cat->catId).second) continue;
      names.push_back(CatIconOf(*cat));
    }
  }
  return names;
}

void TMBUICatPassiveSkillIndicator::OnClick() {
  TMBGlobalEventRouter* router = GlobalRouter();
  if (!router) return;
  TMBUIBinder* binder = TMBUIBinder::Existing();
  engine::Vector3 at;
  engine::Camera* camera = binder ? binder->camera() : nullptr;
  // Slots on a window's canvas and the tooltip may lie in different spaces, so the point goes
  // through the screen: world to screen, depth replaced by the near plane, then back to world. The
  // overlay form, or a missing camera, uses the world position directly.
  if (!canvasIcons.empty() && camera) {
    // From the canvas to the interface camera's near plane, where the tooltip is drawn.
    engine::Vector3 screen = camera->WorldToScreenPoint(transform().TransformPoint({-10, -20, 0}));
    screen.z = camera->near_clip_plane();
    at = camera->ScreenToWorldPoint(screen);
  } else {
    // The offset of 10 left and 20 down is in interface units; the binder's scale turns it into
    // world units. Without a binder the scale is taken as 1.
    const float k = binder ? binder->transform().local_scale().x : 1.0f;
    at = transform().position() + engine::Vector3(-10, -20, 0) * k;
  }
  std::vector<TMBSpecialItemBuffInfo*> buffList;
  // The event carries pointers into this component's own copy of the buffs. They hold until the
  // next Set replaces that copy or the component goes away, so a receiver must not keep them
  // longer.
  if (buffs)
    for (TMBSpecialItemBuffInfo& b : *buffs) buffList.push_back(&b);
  std::vector<int32_t> types;
  if (passiveTypes)
    for (PassiveType t : *passiveTypes) types.push_back(static_cast<int32_t>(t));
  router->evt_CatPassiveSkillTooltipShow.Fire(
      at, buffList, types, additionalInfos ? *additionalInfos : std::vector<std::string>{});
}

// ---- tooltip rows --------------------------------------------------------------------------------

namespace {

// Writes a value without needless decimals: 12.00001 is within the tolerance and gives "12", while
// 2.5 first becomes "2.500000" and loses its trailing zeros to give "2.5".
std::string PlainSkillNumber(float v) {
  if (std::fabs(v - std::round(v)) < 1e-4f) return std::to_string(static_cast<int64_t>(std::lround(v)));
  std::string s = std::to_string(v);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

void SkillWidgetShow(TMBKilnUIHudGraphic* g, bool on) {
  if (g) g->object().SetActive(on);
}

void SkillWidgetMove(TMBKilnUIHudGraphic* g, engine::Vector3 p) {
  if (g) g->transform().set_local_position(p);
}

}  // namespace

// Must run after the texts are assigned and before PlaceTexts has moved them, because the
// positions recorded here are the base for every later shift.
void TMBUICatPassveSkillTooltipItem::Prepare() {
  if (descLabel.get()) descLabelPosition = descLabel->transform().local_position();
  if (additionalDescBg.get()) additionalDescBgPosition = additionalDescBg->transform().local_position();
  if (additionalDescLabel.get())
    additionalDescLabelPosition = additionalDescLabel->transform().local_position();
  engine::ObjectRef<TMBUICatPassveSkillTooltipItem> self(this);
  WhenSpecialtyIcons(object_ptr(), [self](const TMBGlobalAtlasContainer::IconSource& source) {
    if (TMBUICatPassveSkillTooltipItem* me = self.get())
      for (auto& s : me->sprites)
        if (TMBKilnUIHudGraphic* g = s.get()) g->BindIconSource(source);
  });
}

void TMBUICatPassveSkillTooltipItem::Reset() {
  // With isSetInfo false, Height gives 0. The height offset has to be cleared here because Set
  // adds to it with +=, and a reused row would otherwise grow with each use.
  isSetInfo = false;
  _itemHeightOffset = 0;
  _catIds.clear();
  for (auto& s : sprites) SkillWidgetShow(s.get(), false);
  SkillWidgetShow(remainTimeLabel.get(), false);
  SkillWidgetShow(additionalDescBg.get(), false);
  SkillWidgetShow(additionalDescLabel.get(), false);
  object().SetActive(false);
}

// Unlike the skill form below, this one does not call Reset and relies on Show having reset all
// rows beforehand.
void TMBUICatPassveSkillTooltipItem::Set(const TMBSpecialItemBuffInfo& buff) {
  if (const TMBSpecialItemMetaData* item =
          TMBMetaDataBinder::instance().itemMetaData().GetSpecialItemData(buff.itemId)) {
    if (TMBKilnUIHudGraphic* icon = sprites.empty() ? nullptr : sprites.front().get()) {
      if (const char* name = BuffIconName(buff.type)) icon->SetSpriteName(name);
      icon->UseNativeSize();
      icon->object().SetActive(true);
    }
    if (TMBKilnUIHudGraphic* d = descLabel.get())
      d->SetText(TMBKilnUI::ConvertColorMarkup(item->GetDescText()));
    if (TMBKilnUIHudGraphic* t = remainTimeLabel.get()) {
      const double left = TMBSpecialItemSecondsLeft(buff);
      // The seconds are capped at the largest int32_t before the cast, since converting a double
      // beyond that range is undefined.
      t->SetText(TMBLocalizedFormat(
          "@SpecialItem_RemainTime",
          TMBGlobalUtil::MakeTimeString(static_cast<int32_t>(std::min(left, 2147483647.0)))));
      t->object().SetActive(true);
    }
  }
  RepositionIcons();
  isSetInfo = true;
  object().SetActive(true);
}

// Fills the row for one skill type by summing over all owned skills of it. The extra line adds 49
// to the height and a second line of icons 60, so a row with both is 164 + 49 + 60 = 273 high.
void TMBUICatPassveSkillTooltipItem::Set(PassiveType type, const std::string& additionalInfo) {
  Reset();
  TMBGlobalCatSkillContainer* skills = SkillWidgetSkills();
  const std::vector<TMBCatSkillInfo>* held = skills ? skills->GetPassiveSkill(type) : nullptr;
  const bool ranger = skills && skills->IsContainPassiveSkill(PASSIVE_BUFF_RANGER_CAT);
  float value = 0;
  size_t nextIcon = 0;
  if (held)
    for (const TMBCatSkillInfo& skill : *held) {
      TMBCatPropertyPtr cat = SkillOwner(skill);
      if (!cat) continue;
      // A skill of value 1.5 at level 2 adds 3, or 6 if its owner is a ranger and the ranger buff
      // is held.
      float v = skill.value * static_cast<float>(skill.level);
      if (ranger && cat->IsRanger()) v *= 2;
      value += v;
      // This test comes after the sum on purpose: a second cat with the same id, or one for which
      // no icon is left, still adds its value and merely gets no icon of its own.
      if (nextIcon >= sprites.size() ||
          std::find(_catIds.begin(), _catIds.end(), cat->catId) != _catIds.end())
        continue;
      if (TMBKilnUIHudGraphic* g = sprites[nextIcon].get()) {
        g->SetSpriteName(CatIconOf(*cat));
        g->object().SetActive(true);
      }
      ++nextIcon;
      _catIds.push_back(cat->catId);
    }
  if (TMBKilnUIHudGraphic* d = descLabel.get())
    d->SetText(TMBKilnUI::ConvertColorMarkup(
        TMBMetaDataBinder::instance().passiveSkillMetaData().GetSkillDescription(type,
                                                                                 PlainSkillNumber(value))));
  if (!additionalInfo.empty() && additionalDescLabel.get()) {
    additionalDescLabel->SetText(TMBKilnUI::ConvertColorMarkup(additionalInfo));
    SkillWidgetShow(additionalDescBg.get(), true);
    SkillWidgetShow(additionalDescLabel.get(), true);
    _itemHeightOffset += static_cast<int32_t>(extraLineHeight);
  }
  // The texts sit below the icons, so five or more icons push them down a line. The other branch
  // is needed as well: rows are reused, and it puts the texts back where Prepare found them.
  if (ShownIcons() > firstLineIconCnt_Max) {
    _itemHeightOffset += static_cast<int32_t>(secondIconLineHeight);
    PlaceTexts(secondIconLineHeight);
  } else {
    PlaceTexts(0);
  }
  RepositionIcons();
  isSetInfo = true;
  object().SetActive(true);
}

int32_t TMBUICatPassveSkillTooltipItem::ShownIcons() const {
  int32_t n = 0;
  // Reads each icon's own active flag, because the row object is still inactive while Set is
  // counting.
  for (const auto& s : sprites)
    if (s.get() && s->object().active_self()) ++n;
  return n;
}

// Moves from the recorded places and not from the current ones, so repeated calls do not add up.
// Positive `down` lowers the texts.
void TMBUICatPassveSkillTooltipItem::PlaceTexts(float down) {
  const engine::Vector3 d(0, -down, 0);
  SkillWidgetMove(descLabel.get(), descLabelPosition + d);
  SkillWidgetMove(additionalDescBg.get(), additionalDescBgPosition + d);
  SkillWidgetMove(additionalDescLabel.get(), additionalDescLabelPosition + d);
}

void TMBUICatPassveSkillTooltipItem::RepositionIcons() {
  const int32_t n = ShownIcons();
  if (n == 0) return;
  // Centres each line on x 0 at steps of 40. Four icons stand at 60, 20, -20 and -60. With six,
  // the second line has m = 2 and starts at 40 - (3 - 2) * 20 = 20, followed by -20.
  const int32_t f = std::min(n, firstLineIconCnt_Max);
  const int32_t m = n - f;
  int32_t i = 0;
  for (auto& s : sprites) {
    TMBKilnUIHudGraphic* g = s.get();
    if (!g || !g->object().active_self()) continue;
    const int32_t x = i < f ? 20 * (f - 1) + spritePosOffset_X * i
                            : 40 - (secondLineIconCnt_Max - m) * 20 + spritePosOffset_X * (i - f);
    // Only x is replaced. The y that tells the two lines apart was fixed by Build and must be
    // kept.
    engine::Vector3 p = g->transform().local_position();
    p.x = static_cast<float>(x);
    g->transform().set_local_position(p);
    ++i;
  }
}

// ---- tooltip ------------------------------------------------------------------------------------

TMBUICatPassiveSkillTooltip* TMBUICatPassiveSkillTooltip::Build(engine::SceneObject* o) {
  if (!o) return nullptr;
  if (auto* made = o->GetComponent<TMBUICatPassiveSkillTooltip>()) return made;
  auto* nav = o->GetComponent<TMBKilnUINavigation>();
  if (!nav) nav = o->AddComponent<TMBKilnUINavigation>();
  nav->sortingOrder = sortingOrder;
  auto* tip = o->AddComponent<TMBUICatPassiveSkillTooltip>();
  tip->navigation = nav;
  tip->bg =
      SkillWidgetSprite(nav, o, "Bg", 0, -backgroundMargin / 2, 360, backgroundMargin, kSkillWidgetAtlas, 50);
  tip->bg->SetSpriteName("Bot_InfoPanel");
  for (int r = 0; r < kSkillTooltipRows; ++r) {
    engine::SceneObject* row = engine::SceneObject::Create("Item" + std::to_string(r));
    row->transform().SetParent(&o->transform(), false);
    row->set_layer(o->layer());
    auto* item = row->AddComponent<TMBUICatPassveSkillTooltipItem>();
    for (int32_t i = 0; i < item->firstLineIconCnt_Max + item->secondLineIconCnt_Max; ++i) {
      // The first four icons are placed at y 40 and the other three at -20. That gap of 60 equals
      // secondIconLineHeight, by which the texts move down when the second line is in use.
      const float y = i < item->firstLineIconCnt_Max ? 40 : -20;
      item->sprites.emplace_back(SkillWidgetSprite(nav, row, "Icon" + std::to_string(i), 0, y, 36, 36,
                                                   TMBUICatPassiveSkillIndicator::iconAtlas, 52));
    }
    item->descLabel = SkillWidgetText(nav, row, "Desc", 0, 0, 320, 20, 52);
    item->remainTimeLabel = SkillWidgetText(nav, row, "RemainTime", 0, -30, 320, 18, 52);
    item->additionalDescBg =
        SkillWidgetSprite(nav, row, "AdditionalBg", 0, -50, 320, 40, kSkillWidgetAtlas, 51);
    item->additionalDescLabel = SkillWidgetText(nav, row, "AdditionalDesc", 0, -50, 300, 18, 52);
    // Prepare records the texts' places as just laid out, then Reset hides the row until Show
    // fills it.
    item->Prepare();
    item->Reset();
    tip->tooltipItems.emplace_back(item);
    // Separators stand between rows, so there is one fewer than rows, and separator r - 1 belongs
    // above row r.
    if (r > 0) {
      TMBKilnUIHudGraphic* line =
          SkillWidgetSprite(nav, o, "Separator" + std::to_string(r - 1), 0, 0, 320, 2, kSkillWidgetAtlas, 51);
      line->object().SetActive(false);
      tip->seperators.emplace_back(line);
    }
  }
  return tip;
}

void TMBUICatPassiveSkillTooltip::Show(const std::vector<TMBSpecialItemBuffInfo*>* buffList,
                                       const std::vector<PassiveType>* types,
                                       const std::vector<std::string>* infos) {
  // All rows are reset first, so those this call does not fill stay hidden and leave nothing from
  // the previous Show.
  for (auto& row : tooltipItems)
    if (TMBUICatPassveSkillTooltipItem* r = row.get()) r->Reset();
  for (auto& s : seperators) SkillWidgetShow(s.get(), false);
  std::vector<TMBUICatPassveSkillTooltipItem*> filled;
  // Finds the next living row. The size of `filled` doubles as the row index, so a destroyed row
  // is entered as null to step past it; null is returned when the rows run out, which ends the
  // filling loops.
  auto next = [&]() -> TMBUICatPassveSkillTooltipItem* {
    while (filled.size() < tooltipItems.size()) {
      TMBUICatPassveSkillTooltipItem* r = tooltipItems[filled.size()].get();
      if (r) return r;
      filled.push_back(nullptr);
    }
    return nullptr;
  };
  if (buffList)
    for (TMBSpecialItemBuffInfo* b : *buffList) {
      if (!b) continue;
      TMBUICatPassveSkillTooltipItem* r = next();
      if (!r) break;
      r->Set(*b);
      filled.push_back(r);
    }
  if (types) {
    TMBGlobalCatSkillContainer* skills = SkillWidgetSkills();
    for (size_t i = 0; i < types->size(); ++i) {
      const std::vector<TMBCatSkillInfo>* held = skills ? skills->GetPassiveSkill((*types)[i]) : nullptr;
      // A type no cat holds takes no row, which leaves the limited rows to bonuses that do apply.
      // The index i still advances, keeping types and infos in step.
      if (!held || held->empty()) continue;
      TMBUICatPassveSkillTooltipItem* r = next();
      if (!r) break;
      r->Set((*types)[i], infos && i < infos->size() ? (*infos)[i] : std::string());
      filled.push_back(r);
    }
  }
  float sum = 0;
  size_t j = 0;
  // Stacks the filled rows downwards; `sum` is the height used so far and `j` counts living rows
  // only. With two plain rows of 164, the first is at y -55, the separator at -174 and the second
  // at -219.
  for (TMBUICatPassveSkillTooltipItem* r : filled) {
    if (!r) continue;
    r->transform().set_local_position({0, -sum - rowOffset, 0});
    if (j >= 1 && j - 1 < seperators.size())
      if (TMBKilnUIHudGraphic* s = seperators[j - 1].get()) {
        s->transform().set_local_position({0, -sum - separatorOffset, 0});
        s->object().SetActive(true);
      }
    sum += r->Height();
    ++j;
  }
  backgroundHeight_ = sum + backgroundMargin;
  if (TMBKilnUIHudGraphic* b = bg.get()) {
    b->SetHeight(backgroundHeight_);
    // Lowering the background by half its height keeps its top edge at the tooltip's origin as it
    // grows. Two plain rows give a height of 348 and a y of -174. The touch bounds are renewed
    // with it so that they match the drawn panel.
    b->transform().set_local_position({0, -backgroundHeight_ / 2, 0});
    if (TMBKilnUINavigation* nav = navigation.get())
      nav->SetHitBounds(&b->object(), engine::Vector2(0, 0), engine::Vector2(b->size.x, backgroundHeight_));
  }
  object().SetActive(true);
}

void TMBUICatPassiveSkillTooltip::Close() {
  object().SetActive(false);
}

// ---- start-up -----------------------------------------------------------------------------------

void InstallPassiveSkillWidgets() {
  // Windows' templates place the indicator on their canvas.
  auto& registry = engine::ComponentRegistry::Default();
  // The check lets this function run again without registering the component twice.
  if (!registry.Has<TMBUICatPassiveSkillIndicator>()) registry.Register<TMBUICatPassiveSkillIndicator>();
  TMBGlobalFactory::passiveSkillIndicatorOf.Fill(
      [](engine::SceneObject* o) { return TMBUICatPassiveSkillIndicator::Build(o); });
  TMBUIWindowUpgrade::Seams::showSkillIndicator.Fill([](engine::SceneObject* slot,
                                                        const std::vector<PassiveType>& skills,
                                                        const std::vector<std::string>& lines) {
    if (!slot) return;
    // An empty list hides the whole slot and returns before Set, so an indicator already there
    // keeps its former lists until the slot is next shown with skills.
    slot->SetActive(!skills.empty());
    if (skills.empty()) return;
    // Set picks the canvas form by finding canvasIcons filled, which is Awake's work, so the
    // component must have woken by the time Set is called.
    if (TMBUICatPassiveSkillIndicator* indicator = TMBUICatPassiveSkillIndicator::OnCanvas(slot))
      indicator->Set(&skills, &lines);
  });
  TMBControllerCatSkill::TooltipSeams::build.Fill(
      [](engine::SceneObject* o) { return TMBUICatPassiveSkillTooltip::Build(o) != nullptr; });
  TMBControllerCatSkill::TooltipSeams::ownerWindow.Fill([] { return SkillWidgetOwnerWindow(); });
  TMBControllerCatSkill::TooltipSeams::show.Fill(
      [](engine::SceneObject* tooltip, engine::SceneObject* owner, engine::Vector3 at,
         const std::vector<TMBSpecialItemBuffInfo*>& buffList, const std::vector<int32_t>& types,
         const std::vector<std::string>& infos) {
        auto* tip = tooltip ? tooltip->GetComponent<TMBUICatPassiveSkillTooltip>() : nullptr;
        if (!tip) return;
        // Owner, drawing order and position are settled before Show, whose last step makes the
        // tooltip active, so it does not appear at its old place.
        if (TMBKilnUINavigation* nav = tip->navigation.get()) {
          nav->SetWindowOwner(owner, nullptr);
          DrawTooltipOver(*nav, owner);
        }
        tooltip->transform().set_position(at);
        std::vector<PassiveType> kinds;
        // The event carries the types as plain integers, as OnClick cast them; here they become
        // PassiveType again, in the same order, so that infos still match by index.
        for (int32_t k : types) kinds.push_back(static_cast<PassiveType>(k));
        tip->Show(&buffList, &kinds, &infos);
      });
  TMBControllerCatSkill::TooltipSeams::close.Fill([](engine::SceneObject* tooltip) {
    if (auto* tip = tooltip ? tooltip->GetComponent<TMBUICatPassiveSkillTooltip>() : nullptr) tip->Close();
  });
}

std::vector<std::string> TMBUICatPassiveSkillIndicator::SkillLines(const TMBGlobalCatSkillContainer& skills,
                                                                   const std::vector<PassiveType>& types,
                                                                   float exp, float money) {
  std::vector<std::string> lines;
  for (PassiveType type : types) {
    const TMBPassiveSkillMetaData* desc = TMBMetaDataBinder::instance().passiveSkillMetaData().GetData(type);
    if (!desc || !skills.IsContainPassiveSkill(type)) {
      // The blank entry keeps the result as long as `types`, because Show pairs line i with type
      // i. Leaving it out would put the following lines under the wrong skills.
      lines.emplace_back();
      continue;
    }
    lines.push_back(TMBFormat(TMBLocalization::Get(desc->additionalDescription),
                              TMBWhole32(skills.GetSkillValue(type, exp)),
                              TMBWhole32(skills.GetSkillValue(type, money))));
  }
  return lines;
}

}  // namespace tmb
