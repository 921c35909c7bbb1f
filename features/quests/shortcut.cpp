/*
 * Carries out shortcuts: a code with text arguments and options goes through Execute, which runs
 * the action registered for that code. An action may open a window, select a tab, turn the camera
 * or send a message to the controllers, and often puts an indicator on the thing it found.
 * Replacements set through SetAction live in a static table and win over the built-in actions,
 * which Awake fills for each component. The choice codes look at what the player holds or has
 * placed and then call Execute again with another code. An indicator runs on its own once made: it
 * follows its target and closes itself on input, touches or popups.
 */
#include "features/quests/shortcut.h"

#include <algorithm>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/scene_parts.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/base/text.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "features/friends/friend_list_window.h"
#include "features/quests/achievement_window.h"
#include "ui/hud/appliance_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/notify_icons.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/window_base.h"
#include "world/base/tables.h"
#include "world/base/utility_objects.h"
#include "world/house/camera_controller.h"
#include "world/house/cats.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector3;
namespace ui = engine::ui;
using FS = TMBControllerFullScreenWindow::Types;
using Code = TMBShortCut::Types;

namespace {

TMBGlobalEventRouter* Router() {
  return GlobalRouter();
}

TMBGlobalCatContainer* CatContainer() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? ctx->catContainer() : nullptr;
}

// Returns void, so an action can log and leave in one statement with "return Log(...)".
void Log(Code code, const std::string& why) {
  engine::Log::Warning("shortcut " + std::to_string(static_cast<int32_t>(code)) + ": " + why);
}

bool Has(const std::vector<TMBShortCut::OptionType>& options, TMBShortCut::OptionType o) {
  return std::find(options.begin(), options.end(), o) != options.end();
}

// The default for the Execute overloads that take no options, so a plain call shows an indicator.
const std::vector<TMBShortCut::OptionType>& WithIndicator() {
  static const std::vector<TMBShortCut::OptionType> v{TMBShortCut::OptionType::Indicator};
  return v;
}

// Whether the player holds the item as an item, a piece of furniture or a theme.
bool Holds(int32_t itemId, bool furnitureAndThemes) {
  // Without an inventory nothing counts as held, and the choice codes take their other branch.
  TMBGlobalInventory* inv = house::Inventory();
  if (!inv) return false;
  if (inv->GetItemUsingItemId(itemId)) return true;
  // Furniture and themes count only when the caller asks: InventoryOrInteriorShop does,
  // InventoryOrFarm looks at plain items alone.
  return furnitureAndThemes && (inv->GetFurnitrue(itemId) || inv->GetThemeUsingItemId(itemId));
}

// Decorations are included here, so code that treats them apart has to test for
// ITEM_TYPE_DECORATION before calling this.
bool IsFurnitureItem(ItemType t) {
  return t == ITEM_TYPE_APPLIANCE || t == ITEM_TYPE_FARM || t == ITEM_TYPE_DECORATION ||
         t == ITEM_TYPE_DESIRE || t == ITEM_TYPE_UTILITY;
}

// The shop's tab and sub-tab of a room theme by its part, as the interior shop and the inventory lay
// them out.
int ThemePart(int32_t itemId) {
  return static_cast<int>(TMBRoomThemeMetaData::GetRoomThemePartType(itemId));
}

}  // namespace

// ---- the indicator ----

void TMBUIShortCutIndicator::Awake() {
  // A reference that is already set wins; the child is searched by name only when there is none.
  if (!localPosition)
    if (SceneObject* p = object().FindChild(PointerName)) localPosition = p;
  // set_target tests the target's layer against this camera. With no camera found, the target is
  // treated as a world object.
  if (TMBUIBinder* binder = TMBUIBinder::Existing()) _uiCamera = binder->camera();
  auto* anim = object().GetComponent<TMBUIOpenCloseAnimation>();
  if (!anim) anim = object().AddComponent<TMBUIOpenCloseAnimation>();
  // Close only starts the animation and leaves it to this setting to destroy the object at the
  // end.
  if (anim) anim->closeEvent = TMBUIOpenCloseAnimation::CloseEvent::DestroyAfterClose;
  TMBGlobalEventRouter* r = Router();
  // Without a router the indicator still follows its target, but only the checks in LateUpdate can
  // close it.
  if (!r) return;
  using I = TMBUIShortCutIndicator;
  subscriptions_.On(r->evt_GameObjectTouched, this, &I::OnObjectTouched)
      .On(r->evt_PopupEventStarted, this, &I::OnPopupEventStarted)
      .On(r->evt_CatFloorChangeStart, this, &I::OnCatFloorChangeStart)
      .On(r->evt_CatFloorChangeEnd, this, &I::OnCatFloorChangeEnd);
}

// The handlers are bound to this object, so they must be gone before it is, or the router would
// call into a destroyed indicator.
void TMBUIShortCutIndicator::OnDestroy() {
  subscriptions_.Clear();
}

// Besides storing the target, this settles what depends on it: the owning window, whether it lies
// on an overlay canvas, and whether it is followed as an interface or a world object. Setting
// _target directly would leave those three stale.
void TMBUIShortCutIndicator::set_target(SceneObject* value) {
  _target = value;
  // A modal window is preferred as owner; the full-screen window is taken only when no modal one
  // is active.
  SceneObject* owner = TMBKilnUINavigation::activeModalWindow();
  if (!owner) owner = TMBKilnUINavigation::activeFullScreenWindow();
  targetsOverlay = TMBKilnUITutorialArrow::OnOverlay(value);
  if (auto* nav = object().GetComponentInChildren<TMBKilnUINavigation>(true)) {
    // Stays null for targets off the overlay; for an overlay target the navigation gets the root
    // canvas above it.
    ui::Canvas* canvas = nullptr;
    if (targetsOverlay)
      if (auto* c = value->GetComponentInParent<ui::Canvas>(true)) canvas = c->root_canvas();
    nav->SetWindowOwner(owner, canvas);
  }
  engine::Camera* camera = _uiCamera.get();
  // A target on a layer the interface camera draws is followed as an interface object. Without a
  // target or a camera the answer is false.
  _isUIObject = value && camera && engine::LayerMask::Contains(camera->culling_mask(), value->layer());
}

// Moves the pointer child inside the indicator. The indicator's own transform is left to Follow,
// which is given it every frame.
void TMBUIShortCutIndicator::SetLocalPosition(float x, float y, float z) {
  if (SceneObject* p = localPosition.get()) p->transform().set_local_position({x, y, z});
}

void TMBUIShortCutIndicator::Close() {
  // Several events can ask for closing, one after another; only the first starts it. The flag also
  // stops LateUpdate, so a closing indicator no longer follows its target.
  if (closing_) return;
  closing_ = true;
  // Awake normally adds the animation; without one nothing would destroy the object later, so it
  // is destroyed at once.
  if (object().GetComponent<TMBUIOpenCloseAnimation>())
    TMBUIOpenCloseAnimation::Close(&object());
  else
    object().Destroy();
}

// Runs after the frame's ordinary updates, so the indicator is placed by where the target has
// moved to in this frame.
void TMBUIShortCutIndicator::LateUpdate() {
  if (closing_) return;
  SceneObject* t = _target.get();
  TMBKilnUITutorialArrow::Follow(transform(), t, _uiCamera.get(), _isUIObject, TargetOffset);
  using engine::Input;
  if (Input::GetKeyDown(engine::kBackKey)) {
    Close();
    return;
  }
  // The polling below is for overlay targets alone: a press, a new touch, or a target that is
  // destroyed or hidden closes the indicator. For other targets this class relies on the back key
  // and the router's events.
  if (!targetsOverlay) return;
  bool began = Input::GetMouseButtonDown(0);
  for (const engine::Touch& touch : Input::Touches())
    began = began || touch.phase == engine::TouchPhase::kBegan;
  if (began || !t || !t->active_in_hierarchy()) Close();
}

// An indicator hidden by a floor change or by its parent is destroyed on a touch of any phase,
// without the closing animation. A visible one closes only when a touch begins, so the move and
// end of an earlier touch leave it alone.
void TMBUIShortCutIndicator::OnObjectTouched(SceneObject*, engine::TouchPhase phase) {
  if (!object().active_in_hierarchy()) {
    object().Destroy();
    return;
  }
  if (phase == engine::TouchPhase::kBegan) Close();
}

// Any popup ends the indicator, with the same split between hidden and visible as for touches.
void TMBUIShortCutIndicator::OnPopupEventStarted(TMBPopupEvent_Type, const std::vector<std::any>&) {
  if (!object().active_in_hierarchy()) {
    object().Destroy();
    return;
  }
  Close();
}

// Cats are compared by catId and not by address, so another cat object with the same id matches
// too. A target that is not a cat, or a cat without a property, never matches.
bool TMBUIShortCutIndicator::TargetsCat(const TMBCatAI* cat) const {
  SceneObject* t = _target.get();
  const TMBCatAI* followed = t ? t->GetComponent<TMBCatAI>() : nullptr;
  return followed && cat && followed->property && cat->property &&
         followed->property->catId == cat->property->catId;
}

// Hidden, not closed, while the followed cat changes floors. The subscriptions last until
// OnDestroy, so the inactive indicator still hears the end of the change.
void TMBUIShortCutIndicator::OnCatFloorChangeStart(TMBCatAI* cat) {
  if (TargetsCat(cat)) object().SetActive(false);
}

// Shows the indicator again, unless a touch or a popup destroyed it while it was hidden.
void TMBUIShortCutIndicator::OnCatFloorChangeEnd(TMBCatAI* cat) {
  if (TargetsCat(cat)) object().SetActive(true);
}

// ---- the shortcut ----

std::optional<int32_t> TMBUIShortCut::Request::Arg(size_t index) const {
  // An absent argument and one that is not a whole number both give nullopt; actions that need to
  // tell them apart also look at args.empty(). The text " +12 " loses its spaces and its plus sign
  // and is parsed as "12".
  if (index >= args.size()) return std::nullopt;
  const std::string& text = args[index];
  // The cast to unsigned char in the loops is needed because isspace is undefined for negative
  // char values, which bytes of non-ASCII text can be.
  size_t from = 0, to = text.size();
  while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
  while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1]))) --to;
  if (from < to && text[from] == '+') ++from;
  return base::ParseWhole<int32_t>(std::string_view(text).substr(from, to - from));
}

// Shared by all shortcut components and built on first use, so a feature can register its action
// before any component exists, and the action stays when a scene's component goes.
std::map<Code, TMBUIShortCut::Action>& TMBUIShortCut::overrides() {
  static std::map<Code, Action> table;
  return table;
}

// An empty action removes the replacement, which brings the built-in action back. Execute looks
// the code up on each call, so a change takes effect from the next one.
void TMBUIShortCut::SetAction(Types type, Action action) {
  if (action)
    overrides()[type] = std::move(action);
  else
    overrides().erase(type);
}

TMBUIShortCut::TMBUIShortCut() {
  // Where the pointer child sits inside the indicator, by code. A code not listed here keeps the
  // place the template gives it.
  _indicatorRelativePositions = {
      {Code::CatInfoChangeName, {194, 22, 0}},
      {Code::InteriorShop, {150, -140, 0}},
      {Code::BeautyShop, {0, -100, 0}},
      {Code::Inventory, {235, -110, 0}},
      {Code::MyInfoEdit, {253, -160, 0}},
      {Code::AddPhoto, {253, -100, 0}},
      {Code::LuckyCatBox, {213, -90, 0}},
      {Code::Achievement, {63, -120, 0}},
      {Code::Bistro, {0, 220, 0}},
  };
}

void TMBUIShortCut::Awake() {
  _instance = this;
  InstallActions();
}

void TMBUIShortCut::OnDestroy() {
  // Only the current instance clears the pointer, so an old component destroyed after a new one
  // has awoken does not wipe out the new one.
  if (_instance.get() == this) _instance = nullptr;
}

void TMBUIShortCut::Execute(const TMBShortCut& s) {
  Execute(s.Type(), s.Args(), s.Options());
}
// This overload and the others without options ask for the indicator; those below that take
// options replace this default rather than add to it.
void TMBUIShortCut::Execute(Types type) {
  Execute(type, std::vector<std::string>{}, WithIndicator());
}
void TMBUIShortCut::Execute(Types type, const std::string& arg) {
  Execute(type, std::vector<std::string>{arg}, WithIndicator());
}
// With any option other than Indicator the action runs without pointing at its target.
void TMBUIShortCut::Execute(Types type, const std::string& arg, OptionType option) {
  Execute(type, std::vector<std::string>{arg}, std::vector<OptionType>{option});
}
void TMBUIShortCut::Execute(Types type, const std::string& arg, const std::vector<OptionType>& options) {
  Execute(type, std::vector<std::string>{arg}, options);
}
void TMBUIShortCut::Execute(Types type, const std::vector<std::string>& args) {
  Execute(type, args, WithIndicator());
}
void TMBUIShortCut::Execute(Types type, const std::vector<std::string>& args, OptionType option) {
  Execute(type, args, std::vector<OptionType>{option});
}
void TMBUIShortCut::Execute(Types type, OptionType option) {
  Execute(type, std::vector<std::string>{}, std::vector<OptionType>{option});
}
void TMBUIShortCut::Execute(Types type, const std::vector<OptionType>& options) {
  Execute(type, std::vector<std::string>{}, options);
}

// All the other overloads end here, and the choice actions come back through here, so replacements
// apply to the code they choose as well.
void TMBUIShortCut::Execute(Types type, const std::vector<std::string>& args,
                            const std::vector<OptionType>& options) {
  Request request{type, args, options, Has(options, OptionType::Indicator)};
  // Drops the references to indicators that are already destroyed. Live ones stay: a new shortcut
  // does not close an earlier indicator.
  std::erase_if(indicators_, [](const auto& i) { return !i; });
  auto over = overrides().find(type);
  // Points into the table, so an action must not remove or replace its own entry through SetAction
  // while it is running.
  const Action* action = over != overrides().end() ? &over->second : nullptr;
  if (!action) {
    auto it = actions_.find(type);
    if (it == actions_.end()) {
      Log(type, "no action for this code");
      return;
    }
    action = &it->second;
  }
  (*action)(*this, request);
}

// Returns null when there is no target or the template cannot be made, so a caller that uses the
// result has to check it.
TMBUIShortCutIndicator* TMBUIShortCut::_createIndicator(SceneObject* target, Types code, Vector3 offset) {
  if (!target) return nullptr;
  // Made under the shortcut's own object, which the scene set-up puts below the interface root.
  SceneObject* made = engine::ObjectTemplate::Instantiate(indicatorTemplate, &object(), false);
  if (!made) {
    Log(code, "no indicator template at " + indicatorTemplate);
    return nullptr;
  }
  auto* indicator = made->GetComponent<TMBUIShortCutIndicator>();
  if (!indicator) indicator = made->AddComponent<TMBUIShortCutIndicator>();
  indicator->TargetOffset = offset;
  indicator->set_target(target);
  // The code decides the pointer's place: Code::Bistro, for example, moves it to (0, 220, 0),
  // while Code::Cat has no entry and leaves it as it is.
  if (auto it = _indicatorRelativePositions.find(code); it != _indicatorRelativePositions.end())
    indicator->SetLocalPosition(it->second.x, it->second.y, it->second.z);
  indicators_.emplace_back(indicator);
  return indicator;
}

// Does nothing without a house camera or a target; the action carries on and can still place its
// indicator.
void TMBUIShortCut::Focus(SceneObject* target, bool zoom) {
  engine::Runtime* rt = engine::Runtime::Current();
  auto* camera = rt ? rt->FindObjectOfType<TMBControllerCamera>() : nullptr;
  if (camera && target) camera->Focus(&target->transform(), zoom);
}

// Gives the window only when the active one really has the type asked for, so callers can take
// null as "did not open", whichever step failed.
SceneObject* TMBUIShortCut::OpenFullScreen(FS type) {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  if (!windows || !windows->Open(type)) return nullptr;
  const auto* active = windows->ActiveWindowInfo();
  return active && active->type == type ? active->windowObject.get() : nullptr;
}

TMBShortCutWindow* TMBUIShortCut::ShortcutWindow(SceneObject* window) {
  return window ? window->GetComponent<TMBShortCutWindow>() : nullptr;
}

// The rectangle is relative to the pivot, so y + height is its top edge. A control 100 high with
// its pivot in the centre has y = -50 and gives an offset of (0, 50, 0). Without a rect transform
// the offset is zero.
Vector3 TMBUIShortCut::TopOffset(SceneObject* control) {
  ui::RectTransform* rect = control ? control->GetComponent<ui::RectTransform>() : nullptr;
  if (!rect) return {};
  const engine::Rect r = rect->rect();
  return {0, r.y + r.height, 0};
}

// Gives the first cat with this id that is not stored; a cat the player has only in storage counts
// as absent.
TMBCatAI* TMBUIShortCut::PlacedCat(int32_t catId) {
  TMBGlobalCatContainer* cats = CatContainer();
  if (!cats) return nullptr;
  for (TMBCatAI* cat : cats->Cats())
    if (cat && cat->property && cat->property->catId == catId && !cat->property->isStored) return cat;
  return nullptr;
}

// The message gives no result back, so an action that needs the window it asks for must check
// afterwards which one is active.
void TMBUIShortCut::SendToControllers(const std::string& message) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (SceneObject* c = b ? b->Controller() : nullptr) c->SendMessage(message);
}

// The list and the icon are looked up after both waits, so no pointer is held across frames. The
// icon is located even when no indicator is wanted.
engine::Routine TMBUIShortCut::LocateAchievementIcon(bool indicator) {
  co_await engine::WaitEndOfFrame{};
  co_await engine::WaitEndOfFrame{};
  engine::Runtime* rt = engine::Runtime::Current();
  TMBUINotifyIconsListLoader* list = rt ? rt->FindObjectOfType<TMBUINotifyIconsListLoader>() : nullptr;
  SceneObject* icon = list ? list->Locate(AchievementIconId) : nullptr;
  if (icon && indicator) _createIndicator(icon, Code::Achievement, {});
}

// The window comes as an object reference because it can be destroyed during the waits; a plain
// pointer could dangle by then.
engine::Routine TMBUIShortCut::LocateAchievementEntry(int32_t group, engine::ObjectRef<SceneObject> window,
                                                      bool indicator) {
  co_await engine::WaitNextFrame{};
  co_await engine::WaitNextFrame{};
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  SceneObject* w = window.get();
  // The player may have closed the window or moved to another one meanwhile; the entry is then
  // left alone.
  if (!w || !windows || windows->ActiveWindow() != w) co_return;
  auto* list = w->GetComponent<TMBUIFSWindowQuestAchievement>();
  SceneObject* entry = list ? list->LocateAchievement(group) : nullptr;
  if (!entry || !indicator) co_return;
  // The window is handed the indicator as well, so that it can keep track of it.
  if (TMBUIShortCutIndicator* i = _createIndicator(entry, Code::Achievement, TopOffset(entry)))
    if (TMBShortCutWindow* target = ShortcutWindow(w)) target->TrackShortcutIndicator(i);
}

void TMBUIShortCut::InstallActions() {
  // Codes with nothing to show, known so that they log no missing action.
  auto nothing = [](TMBUIShortCut&, const Request&) {};
  for (Code c :
       {Code::None, Code::UserInfo, Code::Option, Code::InventoryOrObj, Code::InventoryOrInteriorShopTab})
    actions_[c] = nothing;
  InstallHouseActions();
  InstallShopActions();
  InstallWindowActions();
  InstallChoiceActions();
}

// What stands in the house: a cat, its details, a piece of furniture, a locked room, the bistro.
void TMBUIShortCut::InstallHouseActions() {
  using R = Request;
  using S = TMBUIShortCut;
  actions_[Code::Cat] = [](S& s, const R& r) {
    const auto id = r.Arg(0);
    TMBCatAI* cat = id ? PlacedCat(*id) : nullptr;
    if (!cat) return Log(r.type, id ? "no placed cat of that kind" : "no cat id");
    Focus(&cat->object(), true);
    // The target is the object that carries the TMBCatAI, which is what TargetsCat looks for when
    // it hides the indicator during floor changes.
    if (r.indicator) s._createIndicator(&cat->object(), Code::Cat, {});
  };

  // Shared by two codes. With required set, an id must be given; otherwise an empty argument list
  // picks one of the house's cats at random.
  auto catInfo = [](S& s, const R& r, bool required) {
    TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
    if (!windows) return Log(r.type, "no window controller");
    std::shared_ptr<TMBCatProperty> cat;
    if (const auto id = r.Arg(0)) {
      if (TMBGlobalCatContainer* cats = CatContainer())
        for (const auto& p : cats->CatProperties())
          if (p && p->catId == *id) {
            cat = p;
            break;
          }
      // A cat the player does not have is still shown, with a property made from its id alone.
      if (!cat) cat = TMBGlobalFactory::CreateCatPropertyByCatId(*id);
    } else if (required || !r.args.empty()) {
      // An argument that is present but not a number is refused here too, rather than treated as a
      // request for a random cat.
      return Log(r.type, "the cat id is missing or not a number");
    } else if (TMBGlobalCatContainer* cats = CatContainer()) {
      std::vector<TMBCatAI*> placed;
      for (TMBCatAI* c : cats->Cats())
        if (c && c->property) placed.push_back(c);
      // The clamp keeps the index valid even if the random range were to give its upper bound:
      // with three cats a 3 becomes 2. It needs a non-empty list, hence the test.
      if (!placed.empty())
        cat = placed[static_cast<size_t>(std::clamp(engine::Random::Range(0, static_cast<int>(placed.size())),
                                                    0, static_cast<int>(placed.size()) - 1))]
                  ->property;
    }
    if (!cat) return Log(r.type, "no cat to show");
    // The window data holds a single value, a shared_ptr to TMBCatProperty. The receiver must cast
    // to exactly that type, as std::any does not convert.
    windows->EnqueueWindow(TMBControllerModalWindow::Types::CatDetailInfo,
                           std::make_shared<TMBWindowData>(std::vector<std::any>{std::any(cat)}));
    if (required && r.indicator)
      if (SceneObject* w = windows->ActiveWindow()) s._createIndicator(w, Code::CatInfoChangeName, {});
  };
  actions_[Code::CatInfo] = [catInfo](S& s, const R& r) { catInfo(s, r, false); };
  actions_[Code::CatInfoChangeName] = [catInfo](S& s, const R& r) { catInfo(s, r, true); };

  actions_[Code::Obj] = [](S& s, const R& r) {
    const auto id = r.Arg(0);
    TMBGlobalFurnitureContainer* furniture = house::Furnitures();
    if (!id || !furniture) return Log(r.type, id ? "no furniture" : "no furniture id");
    // Walks the furniture kinds in enum order, so the kinds have to stay contiguous between these
    // two. The search ends at the first kind with a placed piece, but every placed piece of that
    // kind is focused and marked.
    for (int kind = FURNITURE_TYPE_APPLIANCE; kind <= FURNITURE_TYPE_UTILITY; ++kind) {
      bool found = false;
      for (TMBFurnitureBase* f :
           furniture->GetFurnitureByFurnitureId(*id, static_cast<FurnitureType>(kind))) {
        // Pieces put away in the inventory are skipped; a piece without a property counts as
        // placed.
        if (!TMBFurnitureBase::IsLive(f) || (f->property && f->property->map.IsInInven())) continue;
        found = true;
        Focus(&f->object(), false);
        if (r.indicator) s._createIndicator(&f->object(), Code::Obj, {});
      }
      if (found) return;
    }
    Log(r.type, "no placed furniture " + std::to_string(*id));
  };

  // Takes no argument. Every locked room with a "Lock" child gets an indicator, and the camera is
  // asked to focus on each in turn, the last one in the tree's order coming last.
  actions_[Code::LockedRoom] = [](S& s, const R& r) {
    TMBTree* tree = house::CurrentTree();
    if (!tree) return;
    for (TMBTreeRoom* room : tree->rooms) {
      if (!room || !room->locked()) continue;
      SceneObject* lock = room->object().FindChild("Lock");
      if (!lock) continue;
      Focus(lock, false);
      if (r.indicator) s._createIndicator(lock, Code::LockedRoom, {});
    }
  };

  actions_[Code::Bistro] = [](S& s, const R& r) {
    TMBStaticObject* bistro = TMBStaticObject::Get(TMBStaticObject::Types::Bistro);
    if (!bistro) return Log(r.type, "no bistro in the house");
    Focus(&bistro->object(), true);
    if (r.indicator) s._createIndicator(&bistro->object(), Code::Bistro, {});
  };
}

// The shops and their tabs, down to an item's card, and the lucky boxes.
void TMBUIShortCut::InstallShopActions() {
  using R = Request;
  using S = TMBUIShortCut;
  actions_[Code::InteriorShop] = [](S& s, const R& r) {
    const auto id = r.Arg(0);
    if (!id) return Log(r.type, "the item id is missing or not a number");
    SendToControllers("OpenInteriorShopUIOnClick");
    int tab = 0, sub = 0;
    // The two kinds number their sub-tabs differently. A theme's part 2 gives sub-tab 2 and part 0
    // gives 0, while a decoration's room part 0 gives sub-tab 2 and part 2 gives 0; part 1 is 1 in
    // both.
    switch (TMBGlobalItemMetaData::GetItemType(*id)) {
      case ITEM_TYPE_ROOM: {
        const int part = ThemePart(*id);
        tab = 2;
        sub = part == 2 ? 2 : part == 1 ? 1 : 0;
        break;
      }
      case ITEM_TYPE_DECORATION: {
        const TMBDecorationMetaData* row = world::Items().GetDecorationData(*id);
        if (!row) return Log(r.type, "no decoration row");
        tab = 1;
        sub = row->roomPart == 0 ? 2 : row->roomPart == 1 ? 1 : 0;
        break;
      }
      default:
        // Other kinds have no tab here: the shop has already been asked to open, and nothing is
        // selected or pointed at.
        return;
    }
    TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
    const auto* active = windows ? windows->ActiveWindowInfo() : nullptr;
    TMBShortCutWindow* shop =
        active && active->type == FS::InteriorShop ? ShortcutWindow(active->windowObject.get()) : nullptr;
    // Opening went by message, so this is the first point where a shop that did not open shows up.
    if (!shop) return Log(r.type, "the interior shop is not open");
    shop->SelectShortcutTab(tab, sub);
    SceneObject* card = shop->LocateShortcutItem(*id, false);
    if (!card || !r.indicator) return;
    // Unlike TopOffset this points at the top left corner: a card of 200 by 100 with a centred
    // pivot gives (-100, 50, 0).
    auto* rect = card->GetComponent<ui::RectTransform>();
    const engine::Rect bounds = rect ? rect->rect() : engine::Rect();
    s._createIndicator(card, Code::InteriorShop, {bounds.x, bounds.y + bounds.height, 0});
  };

  actions_[Code::InteriorShopTab] = [](S&, const R& r) {
    const auto tab = r.Arg(0), sub = r.Arg(1);
    if (!tab || !sub) return Log(r.type, "the tab and sub-tab are required");
    SendToControllers("OpenInteriorShopUIOnClick");
    TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
    const auto* active = windows ? windows->ActiveWindowInfo() : nullptr;
    if (TMBShortCutWindow* shop =
            active && active->type == FS::InteriorShop ? ShortcutWindow(active->windowObject.get()) : nullptr)
      shop->SelectShortcutTab(*tab, *sub);
    else
      Log(r.type, "the interior shop is not open");
  };

  // Missing user info counts as a shop that is not open yet.
  auto beautyShopOpen = []() -> bool {
    const TMBGlobalUserInfo* u = GlobalUserInfo();
    return u && u->MyInfo.FlagsAsSet().count(BeautyShopFlag) > 0;
  };
  // Null when another window is active after the message or when the window takes no shortcuts;
  // the callers check before selecting anything.
  auto openBeautyShop = []() -> TMBShortCutWindow* {
    SendToControllers("OpenBeautyShopUIOnClick");
    TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
    const auto* active = windows ? windows->ActiveWindowInfo() : nullptr;
    return active && active->type == FS::BeautyShop ? ShortcutWindow(active->windowObject.get()) : nullptr;
  };
  actions_[Code::BeautyShop] = [beautyShopOpen, openBeautyShop](S& s, const R& r) {
    if (!beautyShopOpen()) return Log(r.type, "the beauty shop is not open to the player yet");
    TMBShortCutWindow* shop = openBeautyShop();
    // Without arguments, opening the shop was the whole request.
    if (r.args.empty()) return;
    const auto id = r.Arg(0);
    if (!id) return Log(r.type, "the item id is not a number");
    if (!shop) return Log(r.type, "the beauty shop did not open");
    const TMBCatDecoMetaData* deco = world::Items().GetCatDecoData(*id);
    // A missing row gives -1, and any part outside 0 to 3 falls back to the first tab: part 2
    // selects tab 2, part 5 selects tab 0.
    const int part = deco ? static_cast<int>(deco->decoPart) : -1;
    shop->SelectShortcutTab(part >= 0 && part <= 3 ? part : 0, 0);
    // The second argument is optional. The cat is selected before the item is located, so the
    // search runs with that cat already chosen.
    if (const auto cat = r.Arg(1)) shop->SelectShortcutCat(*cat);
    SceneObject* card = shop->LocateShortcutItem(*id, false);
    if (card && r.indicator) s._createIndicator(card, Code::BeautyShop, TopOffset(card));
  };
  actions_[Code::BeautyShopTab] = [beautyShopOpen, openBeautyShop](S&, const R& r) {
    if (!beautyShopOpen()) return Log(r.type, "the beauty shop is not open to the player yet");
    TMBShortCutWindow* shop = openBeautyShop();
    // The tab asked for, when there is one.
    if (const auto tab = r.Arg(0); shop && tab) shop->SelectShortcutTab(*tab, 0);
  };

  actions_[Code::LuckyCatBox] = [](S& s, const R& r) {
    const auto id = r.Arg(0);
    // A bad id is refused before the window opens, while no id at all just opens it.
    if (!r.args.empty() && !id) return Log(r.type, "the box id is not a number");
    TMBShortCutWindow* boxes = ShortcutWindow(OpenFullScreen(FS::LuckyBox));
    if (!boxes) return Log(r.type, "the lucky box window did not open");
    if (!id) return;
    SceneObject* box = boxes->LocateShortcutItem(*id, false);
    if (box && r.indicator) s._createIndicator(box, Code::LuckyCatBox, TopOffset(box));
  };

  actions_[Code::LuckyCatBoxDetail] = [](S&, const R& r) {
    const auto id = r.Arg(0);
    if (!id) return Log(r.type, "the box id is missing or not a number");
    TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
    const auto* active = windows ? windows->ActiveWindowInfo() : nullptr;
    // The detail needs a window to go back to. With none active, or with the lucky boxes already
    // showing, nothing happens.
    if (!active || active->type == FS::LuckyBox) return;
    // Read before the lucky box window opens, because afterwards the active window is that one.
    const FS previous = active->type;
    TMBShortCutWindow* boxes = ShortcutWindow(OpenFullScreen(FS::LuckyBox));
    if (!boxes) return Log(r.type, "the lucky box window did not open");
    // An unknown box leaves the lucky box window open without a detail.
    if (!TMBMetaDataBinder::instance().luckyBoxMetaData().GetLuckBoxData(*id)) return;
    // Runs later, when the window calls it, so the controller is fetched anew. Coming from the
    // inventory, it closes the lucky boxes and reopens the inventory only if closing did not
    // already bring it back.
    boxes->OpenShortcutDetail(*id, [previous] {
      if (TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance()) {
        w->Close(FS::LuckyBox);
        const auto* now = w->ActiveWindowInfo();
        if (!now || now->type != previous) w->Open(previous);
      }
    });
  };
}

// The player's own windows: the inventory, the collection, the own info, friends, achievements.
void TMBUIShortCut::InstallWindowActions() {
  using R = Request;
  using S = TMBUIShortCut;
  actions_[Code::Inventory] = [](S& s, const R& r) {
    const auto id = r.Arg(0);
    if (!id) return Log(r.type, "the item id is missing or not a number");
    SceneObject* window = OpenFullScreen(FS::Inventory);
    TMBShortCutWindow* inventory = ShortcutWindow(window);
    if (!inventory) return Log(r.type, "the inventory did not open");
    const ItemType kind = TMBGlobalItemMetaData::GetItemType(*id);
    const TMBItemMetaDataBase* row = world::Items().GetData(*id);
    int tab = 0, sub = 0;
    // Set when the window is to mark the item itself. The indicator is made here only when it is
    // unset, so an item never gets both.
    bool marks = false;
    if (row && kind == ITEM_TYPE_DECORATION) {
      const auto* deco = world::Items().GetDecorationData(*id);
      const int part = deco ? static_cast<int>(deco->roomPart) : -1;
      tab = 1;
      // Decorations run backwards, with parts 0, 1, 2 on sub-tabs 3, 2, 1; themes below run
      // forwards, on 1, 2, 3. Any other part lands on sub-tab 0.
      sub = part == 0 ? 3 : part == 1 ? 2 : part == 2 ? 1 : 0;
      marks = true;
    } else if (row && IsFurnitureItem(kind)) {
      // Decorations are also furniture items and have a branch of their own above; with the order
      // swapped they would all land on sub-tab 4.
      tab = 1;
      sub = 4;
      marks = true;
    } else if (row && kind == ITEM_TYPE_ROOM) {
      const int part = ThemePart(*id);
      tab = 2;
      sub = part == 0 ? 1 : part == 1 ? 2 : part == 2 ? 3 : 0;
      marks = true;
    }
    inventory->SelectShortcutTab(tab, sub);
    SceneObject* item = inventory->LocateShortcutItem(*id, r.indicator && marks);
    if (item && r.indicator && !marks) s._createIndicator(item, Code::Inventory, TopOffset(item));
  };

  actions_[Code::InventoryTab] = [](S&, const R& r) {
    const auto tab = r.Arg(0);
    if (!tab) return Log(r.type, "the tab is missing or not a number");
    // The sub-tab may be left out and is then 0. Negative numbers become 0 for both, so "-1"
    // selects the first tab.
    const int sub = std::max(0, r.Arg(1).value_or(0));
    if (TMBShortCutWindow* inventory = ShortcutWindow(OpenFullScreen(FS::Inventory)))
      inventory->SelectShortcutTab(std::max(0, *tab), sub);
    else
      Log(r.type, "the inventory did not open");
  };

  // The collection itself turns to the cat's page (its feature puts that action in place of this one).
  actions_[Code::CatCollection] = [](S&, const R& r) {
    // The argument is only checked here, not used to pick a page.
    if (!r.args.empty() && !r.Arg(0)) return Log(r.type, "the cat id is not a number");
    if (!OpenFullScreen(FS::CatCollection)) Log(r.type, "the cat collection did not open");
  };

  actions_[Code::MyInfo] = [](S&, const R&) { SendToControllers("ToggleExpPanel"); };
  // Serves two codes. The indicator is made with the request's own code, so the pointer sits at
  // (253, -160) for MyInfoEdit and at (253, -100) for AddPhoto.
  auto myInfoPointed = [](S& s, const R& r) {
    SendToControllers("ToggleExpPanel");
    if (!r.indicator) return;
    engine::Runtime* rt = engine::Runtime::Current();
    auto* hub = rt ? rt->FindObjectOfType<TMBControllerUIGlobalUI>() : nullptr;
    TMBUINewGlobalPanel* panel = hub ? hub->GlobalPanel() : nullptr;
    if (TMBKilnUINavigation* exp = panel ? panel->expPanel.get() : nullptr)
      s._createIndicator(&exp->object(), r.type, {});
  };
  actions_[Code::MyInfoEdit] = myInfoPointed;
  actions_[Code::AddPhoto] = myInfoPointed;

  actions_[Code::Friend] = [](S&, const R& r) {
    const auto tab = r.Arg(0);
    // A tab that is not a number is refused before the window opens; no tab at all opens the list
    // as it is.
    if (!r.args.empty() && !tab) return Log(r.type, "the tab is not a number");
    SceneObject* window = OpenFullScreen(FS::FriendList);
    auto* friends = window ? window->GetComponent<TMBUIFSWindowFriendList>() : nullptr;
    if (!friends) return Log(r.type, "the friend list did not open");
    if (tab) friends->SelectShortcutTab(*tab);
  };

  actions_[Code::Achievement] = [](S& s, const R& r) {
    // Without a group no window opens; the routine looks for the achievement icon among the notify
    // icons instead.
    if (r.args.empty()) {
      s.StartRoutine(s.LocateAchievementIcon(r.indicator));
      return;
    }
    const auto group = r.Arg(0);
    if (!group) return Log(r.type, "the group id is not a number");
    SceneObject* window = OpenFullScreen(FS::Achievement);
    auto* list = window ? window->GetComponent<TMBUIFSWindowQuestAchievement>() : nullptr;
    if (!list) return Log(r.type, "the achievement window did not open");
    // The entry is looked for only if the group's tab could be selected, and from a routine that
    // waits two frames first.
    if (list->SelectAchievementTab(*group))
      s.StartRoutine(s.LocateAchievementEntry(*group, engine::ObjectRef<SceneObject>(window), r.indicator));
  };
}

// The codes that choose between two others by what the player holds or has placed.
void TMBUIShortCut::InstallChoiceActions() {
  using R = Request;
  using S = TMBUIShortCut;
  // An item the player holds is shown in the inventory; otherwise the shortcut goes to the farm
  // that makes it. If the product row names farm 20, Obj runs with "20". An item that is neither
  // held nor a product does nothing.
  actions_[Code::InventoryOrFarm] = [](S& s, const R& r) {
    const auto id = r.Arg(0);
    if (!id) return Log(r.type, "the item id is missing or not a number");
    if (Holds(*id, false)) return s.Execute(Code::Inventory, r.args, r.options);
    const TMBProductMetaData* product = world::Items().GetProductData(*id);
    if (product) s.Execute(Code::Obj, std::vector<std::string>{std::to_string(product->farm)}, r.options);
  };

  actions_[Code::InventoryOrInteriorShop] = [](S& s, const R& r) {
    const auto id = r.Arg(0);
    if (!id) return Log(r.type, "the item id is missing or not a number");
    if (Holds(*id, true)) return s.Execute(Code::Inventory, r.args, r.options);
    const ItemType kind = TMBGlobalItemMetaData::GetItemType(*id);
    // An item of any other kind that the player does not hold has no place in the shop, and the
    // request ends silently.
    if (IsFurnitureItem(kind) || kind == ITEM_TYPE_ROOM) s.Execute(Code::InteriorShop, r.args, r.options);
  };

  actions_[Code::CatOrCatCollection] = [](S& s, const R& r) {
    const auto id = r.Arg(0);
    if (!id) return Log(r.type, "the cat id is missing or not a number");
    // Goes through Execute rather than calling an action directly, so that a replacement for the
    // cat collection is used.
    s.Execute(PlacedCat(*id) ? Code::Cat : Code::CatCollection, r.args, r.options);
  };
}

// ---- the house scene's shortcut ----

void InstallQuestShortcuts() {
  auto& registry = engine::ComponentRegistry::Default();
  // Each type is registered only if it is not there yet, so an earlier registration stays in
  // place.
  if (!registry.Has<TMBUIShortCutIndicator>()) registry.Register<TMBUIShortCutIndicator>();
  if (!registry.Has<TMBUIShortCut>()) registry.Register<TMBUIShortCut>();
  // The shortcut is looked up when the panel calls, not now, because the component is created
  // later with the scene. Without one the call does nothing.
  TMBUIApplianceInfoPanel::Seams::catOrCatCollection.Fill([](int32_t catId) {
    if (TMBUIShortCut* shortcut = TMBUIShortCut::instance())
      shortcut->Execute(TMBUIShortCut::Types::CatOrCatCollection, std::to_string(catId));
  });
  // Under the interface root, so that its indicators draw with the interface camera.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Panels, "quest shortcut", [](TMBSceneBuild& b) {
    TMBUIBinder* binder = TMBUIBinder::Existing();
    SceneObject* shortcut = b.rt.CreateObject("ShortCut");
    // Without an interface root the shortcut is still created, with no parent and its default
    // layer, so codes can be executed.
    if (binder) {
      shortcut->transform().SetParent(&binder->object().transform(), false);
      shortcut->set_layer(binder->object().layer());
    }
    // Added last, once the object has its parent and layer.
    shortcut->AddComponent<TMBUIShortCut>();
  });
}

}  // namespace tmb
