/*
 * Plays the tutorial quests in the running client by touches and button presses, and notes what
 * the screen showed on the way for the tests to judge. Small readers look up the controller,
 * pointer, cat, patch and server state afresh; tap helpers spread a touch over several frames; the
 * quest functions queue steps built from both. A step runs again frame after frame until it
 * returns true, so what it must remember lives in shared pointers or in structs the caller passes
 * in, which must outlive the run. Steps depend on their order, as many wait for the tutorial step
 * the one before brought about.
 */
#include "tests/app/support/running_tutorial.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <nlohmann/json.hpp>

#include "app/road/local_peers.h"
#include "core/click_pairing.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/user_info.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_activities/hobby_window.h"
#include "features/cat_screens/cat_detail_window.h"
#include "features/cat_screens/recruit_windows.h"
#include "features/quests/still_cut.h"
#include "features/quests/tutorial_controller.h"
#include "features/quests/tutorial_view.h"
#include "features/shops/interior_shop_window.h"
#include "features/shops/product_list_window.h"
#include "features/shops/shop_floor.h"
#include "protocol/cat.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/quest.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/app/support/running_cats.h"
#include "tests/app/support/running_edit_bar.h"
#include "tests/app/support/running_mail_box.h"
#include "tests/app/support/running_shops.h"
#include "ui/hud/cat_menu.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/deployment_menus.h"
#include "ui/hud/farm_menu.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/catalog_spotlight.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/tutorial_arrow.h"
#include "ui/windows/standard_dialogs.h"
#include "world/base/tables.h"
#include "world/base/utility_objects.h"
#include "world/cats/cat_candidate.h"
#include "world/furniture/farm.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/scene/input_controller.h"

namespace tmb::app::testing {

using TutoController = TMBControllerTutorial;

TMBControllerStillCut* TutoStory() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<TMBControllerStillCut>() : nullptr;
}

// Takes x and y as shares of the screen, so 0.05 on a camera 1000 pixels wide is pixel 50. It only
// puts the finger down: the caller has to lift the same finger later, or the tap is not finished.
void TutoTapAt(int finger, float x, float y) {
  engine::Camera* main = engine::Camera::Main(*engine::Runtime::Current());
  TouchDown(finger, {main->pixel_width() * x, main->pixel_height() * y});
}

TMBFurnitureFarm* TutoPatch() {
  // The house may hold several farms; the tutorial's patch is told by its furniture id.
  for (auto* farm : engine::Runtime::Current()->FindObjectsOfType<TMBFurnitureFarm>())
    if (farm->property && farm->property->id == TutoController::FURNITURE_FISHING_ID) return farm;
  return nullptr;
}

bool TutoAtStep(int32_t quest, int32_t step) {
  const TutoController* t = TutoController::instance();
  // The step number alone is not enough: the step must also have begun, so a step that is current
  // but still waiting to start does not count.
  return t && t->Current().QuestId == quest && t->Current().ComponentNo == step && t->CurrentBegun();
}

// Counts start requests by the quest's table id, while TutoCompletions counts by the quest's own
// guid, because the two messages carry different ids. The guid for a quest id comes from
// TutoServerQuest. Requests that do not parse are left out of both counts.
size_t TutoStarts(LocalPeers& peers, int32_t questId) {
  size_t n = 0;
  for (const auto& body : peers.GameRequests(msgid::M_ReqStartQuest)) {
    auto request = M_ReqStartQuest::ParseFrom(std::span<const uint8_t>(body));
    n += request && request->Questid() == questId ? 1 : 0;
  }
  return n;
}

size_t TutoCompletions(LocalPeers& peers, int64_t qguid) {
  size_t n = 0;
  for (const auto& body : peers.GameRequests(msgid::M_ReqCompleteQuest)) {
    auto request = M_ReqCompleteQuest::ParseFrom(std::span<const uint8_t>(body));
    n += request && request->Qguid() == qguid ? 1 : 0;
  }
  return n;
}

// Reads the local server's own record, so it tells what the server accepted and not what the
// client believes. A quest the server does not list gives {-1, false}: the flag alone cannot tell
// an unknown quest from an unfinished one.
std::pair<int64_t, bool> TutoServerQuest(LocalPeers& peers, int32_t questId) {
  const auto state = nlohmann::json::parse(peers.GameQuests());
  for (const auto& q : state["quests"])
    if (q["questid"] == questId) return {q["qguid"].get<int64_t>(), q["complete"] == "Y"};
  return {-1, false};
}

std::string TutoTalk() {
  const TutoController* t = TutoController::instance();
  const TMBUITutorialViewLoader* view = t ? t->View() : nullptr;
  // Text left in a view that no longer shows its descriptions is not returned.
  return view && view->ShowingDescriptions() ? view->Text() : std::string();
}

std::optional<float> TutoPointerOff(const engine::SceneObject& target) {
  const TutoController* t = TutoController::instance();
  const TMBUITutorialIndicator* pointer = t ? t->Indicator() : nullptr;
  engine::Camera* main = engine::Camera::Main(*engine::Runtime::Current());
  if (!pointer || !pointer->object().active_in_hierarchy() || !pointer->uiCamera || !main)
    return std::nullopt;
  // Pointer and target are seen through different cameras, so both are brought to screen pixels
  // before they are compared. An offset of 3 across and 4 up gives 5. No pointer on screen gives
  // no value, which must not be read as a distance of zero.
  const engine::Vector3 shown = pointer->uiCamera->WorldToScreenPoint(pointer->transform().position());
  const engine::Vector3 seen = main->WorldToScreenPoint(target.transform().position());
  return std::hypot(shown.x - seen.x, shown.y - seen.y);
}

// The counterpart of TutoPointerOff for targets that belong to the interface; the result is again
// a distance in screen pixels.
std::optional<float> TutoPointerOffInterface(const engine::SceneObject& target) {
  const TutoController* t = TutoController::instance();
  const TMBUITutorialIndicator* pointer = t ? t->Indicator() : nullptr;
  if (!pointer || !pointer->object().active_in_hierarchy() || !pointer->uiCamera) return std::nullopt;
  const engine::Vector3 shown = pointer->uiCamera->WorldToScreenPoint(pointer->transform().position());
  // An overlay's world space is the screen; the rest of the interface is seen through its camera.
  const engine::Vector3 at = target.transform().position();
  const engine::Vector3 seen =
      TMBKilnUITutorialArrow::OnOverlay(&target) ? at : pointer->uiCamera->WorldToScreenPoint(at);
  return std::hypot(shown.x - seen.x, shown.y - seen.y);
}

std::string TutoIntroText() {
  TMBUITutorialViewIntroLoader* intro = TMBUITutorialViewIntroLoader::activeIntro();
  const TMBTutorialPresentation* p = intro ? intro->presentation.get() : nullptr;
  // Takes the parsed text of the intro's description, and an empty string while there is no intro
  // or it has no description yet.
  return p && p->description ? p->description->parsed_text() : std::string();
}

std::string TutoState() {
  const TutoController* t = TutoController::instance();
  if (!t) return "no tutorial";
  std::string keys;
  // Lists the keys the current step waits for, so a run that is stuck can say what it is stuck on.
  for (const auto& k : t->Current().Achievements) keys += " " + k;
  return "quest " + std::to_string(t->Current().QuestId) + " step " +
         std::to_string(t->Current().ComponentNo) + " waits for" + keys;
}

bool TutoButtonTap::On(engine::SceneObject* o) {
  // One tap takes two calls: the first puts the finger down and returns false, the second lifts it
  // and returns true. The second call does not look at `o`, so passing null while the finger is
  // down just lifts it.
  if (down) {
    TouchUp(0);
    down = false;
    return true;
  }
  if (!o || !o->active_in_hierarchy()) return false;
  TouchDown(0, ScreenCentre(*o));
  down = true;
  return false;
}

engine::SceneObject* TutoAction(const TMBTutorialPresentation* p) {
  return p && p->action ? &p->action->object() : nullptr;
}

bool TutoTurnIntro(TutoButtonTap& tap, std::vector<std::string>& pages) {
  TMBUITutorialViewIntroLoader* intro = TMBUITutorialViewIntroLoader::activeIntro();
  if (!intro) {
    // The intro can close while the finger is still down; it is lifted here so that the next step
    // does not start with a held touch.
    if (tap.down) tap.On(nullptr);
    return true;
  }
  const std::string text = TutoIntroText();
  // A page stays up for many frames but is noted once, by comparing with the last entry. The same
  // text would be noted again if another page came between.
  if (!text.empty() && (pages.empty() || pages.back() != text)) pages.push_back(text);
  tap.On(TutoAction(intro->presentation.get()));
  return false;
}

bool TutoTapUntil(RunningDriver& run, int frame, bool moved, float x, float y) {
  if (moved) {
    // The finger is lifted before the step ends, because the screen may move on between the touch
    // and its planned lift.
    TouchUp(6);
    return true;
  }
  // Repeats a tap in rounds of 20 frames: the touch comes when the count is 1, 21 or 41, and the
  // lift at 3, 23 or 43. A tap that arrived too early is thus made again without the caller's
  // help.
  const int since = (run.Since(frame) - 1) % 20;
  if (since == 0)
    TutoTapAt(6, x, y);
  else if (since == 2)
    TouchUp(6);
  return false;
}

// Makes a single tap that should have no effect and then gives the game time to react. `at` is the
// caller's and must start negative; with a touch at frame 5 the lift is at 7 and the reading at
// 35. True means the wait is over, while the verdict itself goes into `stayed`, so a tap that
// wrongly did something still lets the run go on to the test's own check.
bool TutoMissedTap(RunningDriver& run, int frame, int& at, float x, float y, bool& stayed,
                   const std::function<bool()>& held) {
  const int now = run.Since(frame);
  if (at < 0) {
    at = now;
    TutoTapAt(6, x, y);
    return false;
  }
  if (now == at + 2) TouchUp(6);
  if (now < at + 30) return false;
  stayed = held();
  return true;
}

void TutoStepLog::Begun(int32_t quest, int32_t step) {
  // The two lists grow together: entry i of the talk is what the box said as entry i of the steps
  // began.
  begun.emplace_back(quest, step);
  talk.push_back(TutoTalk());
}

void TutoStepLog::Listen() {
  // Listening twice would register the handlers twice and record each event double. The router is
  // given `this`, so the log must stay alive and in place while these events can still come.
  if (listening) return;
  listening = true;
  TMBGlobalEventRouter* router = TMBGlobalBinder::instance()->router();
  router->evt_TutorialStarted.Register({this, &TutoStepLog::Begun});
  router->evt_AllTutorialFinished.Register({this, &TutoStepLog::Finished});
}

// Repeats in a row are folded: steps begun as 0, 1, 1, 2 give 0, 1, 2. A step that begins again
// after another one is kept, so going back stays visible.
std::vector<int32_t> TutoStepLog::StepsOf(int32_t quest) const {
  std::vector<int32_t> steps;
  for (const auto& [q, s] : begun)
    if (q == quest && (steps.empty() || steps.back() != s)) steps.push_back(s);
  return steps;
}

void AddIntroStory(RunningDriver& run, TutoStepLog& log) {
  run.Add("the story shows", [&log](int) {
    // Listening starts here, ahead of the quest's own steps, so that their begin events are in the
    // log. Later calls on the following frames do nothing.
    log.Listen();
    TMBControllerStillCut* story = TutoStory();
    return story && story->started();
  });
  run.Add("the player taps through the story", [&run](int frame) {
    // The story is over when its controller is gone. The finger may be down at that moment, so it
    // is lifted, and the tap helper below is told `false` because the end is handled here.
    if (!TutoStory()) {
      TouchUp(6);
      return true;
    }
    return TutoTapUntil(run, frame, false, 0.5f, 0.5f);
  });
}

void AddFirstTutorialQuest(RunningDriver& run, TutoStepLog& log) {
  constexpr int32_t first = TutoController::FIRST_TUTORIAL_ID;
  AddIntroStory(run, log);
  // The steps run after this function has returned, so what they remember is held by shared
  // pointers copied into them.
  auto tap = std::make_shared<TutoButtonTap>();
  auto pages = std::make_shared<std::vector<std::string>>();
  run.Add("the first quest's intro shows",
          [](int) { return TMBUITutorialViewIntroLoader::activeIntro() != nullptr; });
  run.Add("the player turns its pages with their button",
          [tap, pages](int) { return TutoTurnIntro(*tap, *pages); });
  run.Add("a touch on the greeting",
          [&run](int frame) { return TutoTapUntil(run, frame, TutoAtStep(first, 1), 0.5f, 0.5f); });
  auto downAt = std::make_shared<int>(-1);
  run.Add("a touch on the vegetable patch", [&run, downAt](int frame) {
    if (TutoAtStep(first, 2)) {
      TouchUp(3);
      return true;
    }
    if (TMBFurnitureFarm* patch = TutoPatch()) {
      // Touches the patch again once more than 20 frames have passed since the last touch, and
      // lifts 2 frames after each one. A first touch at frame 1 is lifted at 3 and repeated at 22
      // if the step has not moved.
      if (*downAt < 0 || run.Since(frame) - *downAt > 20) {
        *downAt = run.Since(frame);
        TouchFarm(patch);
      } else if (run.Since(frame) - *downAt == 2) {
        TouchUp(3);
      }
    }
    return false;
  });
  run.Add("a touch on the last word ends the first quest", [&run](int frame) {
    const TutoController* t = TutoController::instance();
    // The quest counts as ended when the controller's current quest is another one; there is no
    // later step of this quest to wait for.
    return TutoTapUntil(run, frame, t && t->Current().QuestId != first, 0.5f, 0.5f);
  });
}

namespace {

TMBUIDeploymentPurchaseMenu* PotPurchaseMenu() {
  auto* m = engine::Runtime::Current()->FindObjectOfType<TMBUIDeploymentPurchaseMenu>();
  return m && m->object().active_in_hierarchy() ? m : nullptr;
}

TMBUIDeploymentInventory* PotEditBar() {
  auto* bar = engine::Runtime::Current()->FindObjectOfType<TMBUIDeploymentInventory>();
  return bar && bar->object().active_in_hierarchy() ? bar : nullptr;
}

// The tutorial's pointer shows, and stands on `control`: the step's target and the one the pointer follows.
bool PotPointerOn(const engine::SceneObject* control) {
  const TutoController* t = TutoController::instance();
  // Two things have to agree: the controller's chosen target and the object the visible pointer
  // follows. Either one alone could be right while the player sees the pointer elsewhere.
  const TMBUITutorialIndicator* pointer = t ? t->Indicator() : nullptr;
  return control && pointer && pointer->object().active_in_hierarchy() && t->ArrowTarget() == control &&
         pointer->target() == control;
}

// A tap through the engine's input on `o` and 30 frames to see that `still` holds; true at the end.
struct PotMissedTap {
  // Frame at which the finger went down, negative before. One object serves one tap, so each step
  // makes its own.
  int at = -1;
  bool Frame(RunningDriver& run, int frame, engine::SceneObject* o, bool& held,
             const std::function<bool()>& still) {
    const int now = run.Since(frame);
    if (at < 0) {
      // The count starts when the object is on screen and three frames have passed, so a control
      // that appears late still gets its full wait. A control that does not come keeps the step
      // waiting.
      if (!o || !o->active_in_hierarchy() || now < 3) return false;
      at = now;
      TouchDown(5, ScreenCentre(*o));
      return false;
    }
    if (now == at + 2) TouchUp(5);
    if (now < at + 30) return false;
    // As in TutoMissedTap, the result is handed out through the flag and the step ends either way.
    held = still();
    return true;
  }
};

// Whether the shade shows with its opening on `card`: the left band ends, and the right band begins,
// the shade's inset inside the card's edges.
bool ShadeFrames(const TMBCatalogSpotlight* shade, engine::ui::RectTransform& card) {
  engine::ui::RectTransform* root = shade ? shade->Root() : nullptr;
  if (!root || !root->object().active_self()) return false;
  engine::Vector3 corners[4];
  card.GetWorldCorners(corners);
  const engine::Rect area = root->rect();
  // Card corners are turned into the shade root's own space and measured from its left edge. With
  // the root starting at -500, the card from -100 to 60 and an inset of 2.5, the left band must be
  // 402.5 wide and the right band must start at 557.5.
  const float left = root->transform().InverseTransformPoint(corners[0]).x - area.x + shade->EdgeInset();
  const float right = root->transform().InverseTransformPoint(corners[2]).x - area.x - shade->EdgeInset();
  return shade->EdgeInset() == 2.5f && std::abs(shade->Band(2)->size_delta().x - left) < 0.01f &&
         std::abs(shade->Band(3)->anchored_position().x - right) < 0.01f;
}

}  // namespace

// Queues the whole flower pot quest and returns its record at once, still empty. The steps fill it
// in as they run, so it should be read after the run. The server object is captured by reference
// and has to outlive the steps.
std::shared_ptr<FlowerPotPlay> PlayFlowerPotTutorial(RunningDriver& run, LocalPeers& peers) {
  constexpr int32_t pot = TutoController::REQUIRE_BUY_DECO_TUTORIAL_ID;
  constexpr int32_t potItem = TutoController::REQUIRE_DECO_ID;
  auto play = std::make_shared<FlowerPotPlay>();
  auto shop = [] { return RunningShops::ShopShown(); };
  // The card is looked up on each call and not kept, and it is null until the shop's catalogue
  // shows.
  auto potCard = [shop]() -> const TMBKilnUIShopFloor::Card* {
    TMBUIFSWindowInteriorShop* w = shop();
    return w && w->Catalog() && w->Catalog()->Showing() ? w->Catalog()->CardOf(potItem) : nullptr;
  };
  run.Add("the flower pot's quest begins", [play, shop](int) {
    if (!TutoAtStep(pot, 0)) return false;
    // Read in the very frame the quest's opening step is seen, before a tap of this run could open
    // the shop.
    play->shopClosedByQueue = shop() == nullptr;
    return true;
  });
  run.Add("a touch on its word", [&run](int frame) { return TutoTapUntil(run, frame, TutoAtStep(pot, 1)); });
  auto downAt = std::make_shared<int>(-1);
  run.Add("a tap on the shop's lit sign opens it on the pot's shelf",
          [&run, play, downAt, potCard](int frame) {
            // Ends on the tutorial step and the pot's card together. The shop window alone is not
            // enough, since its catalogue may not be laid out yet.
            if (TutoAtStep(pot, 2) && potCard() && potCard()->button) return true;
            TMBStaticObject* building = TMBStaticObject::Get(TMBStaticObject::Types::InteriorShop);
            engine::SceneObject* sign = building ? building->object().FindChild("TMBUIShopSign") : nullptr;
            // The pointer needs some frames to reach its target, so one frame in which it stands
            // there is enough; later frames cannot take the finding back.
            play->signPointed |= sign && PotPointerOn(&building->object());
            TapBuildingUntil(run, frame, *downAt, sign, RunningShops::ShopShown() != nullptr);
            return false;
          });
  auto missed = std::make_shared<PotMissedTap>();
  run.Add("a tap on another card does nothing", [&run, play, missed, potCard, shop](int frame) {
    const TMBKilnUIShopFloor::Card* card = potCard();
    // Gathered over the frames of the missed tap, because the shade may settle after the card
    // first shows.
    if (card && shop()) play->shadeFramedThePot |= ShadeFrames(shop()->Spotlight(), *card->rect.get());
    engine::SceneObject* other = nullptr;
    if (card && shop())
      for (const auto& c : shop()->Catalog()->Cards())
        if (&c != card && c.button && c.button->object().active_in_hierarchy()) {
          // The first active card that is not the pot's is taken. Its button is what the player
          // would touch by mistake.
          other = &c.button->object();
          break;
        }
    return missed->Frame(run, frame, other, play->otherCardIgnored,
                         [shop] { return TutoAtStep(pot, 2) && shop() && !PotPurchaseMenu(); });
  });
  auto tap = std::make_shared<InterfaceTap>();
  run.Add("a tap on the pot's card puts it on trial", [play, tap, potCard](int) {
    // Before the step ends, a finger still down from the last tap is lifted, so that the taps that
    // follow start clean.
    if (TutoAtStep(pot, 3) && PotPurchaseMenu()) return !tap->down || tap->On(nullptr);
    if (const TMBKilnUIShopFloor::Card* card = potCard(); card && card->button) {
      // Noted before the tap, while the card is still the step's target.
      play->cardPointed |= PotPointerOn(&card->rect->object());
      tap->On(&card->button->object());
    }
    return false;
  });
  auto missedCancel = std::make_shared<PotMissedTap>();
  run.Add("a tap on the purchase's cancel does nothing", [&run, play, missedCancel](int frame) {
    TMBUIDeploymentPurchaseMenu* menu = PotPurchaseMenu();
    return missedCancel->Frame(run, frame, menu ? menu->cancelButton.get() : nullptr, play->cancelIgnored,
                               [] { return TutoAtStep(pot, 3) && PotPurchaseMenu(); });
  });
  run.Add("the purchase's confirm", [&run, play](int frame) {
    if (TutoAtStep(pot, 4)) return true;
    TMBUIDeploymentPurchaseMenu* menu = PotPurchaseMenu();
    // Three frames pass before the first press, which leaves time to see where the pointer stands.
    if (!menu || !menu->ConfirmButton || run.Since(frame) < 3) return false;
    play->confirmPointed |= PotPointerOn(menu->ConfirmButton.get());
    // Presses at frames 3, 23, 43 and so on until the quest moves to its next step, so one lost
    // press does not stop the run.
    if (run.Since(frame) % 20 == 3) PressButton(menu->ConfirmButton.get());
    return false;
  });
  auto missedSave = std::make_shared<PotMissedTap>();
  run.Add("a tap beside the save does nothing", [&run, play, missedSave](int frame) {
    TMBUIDeploymentInventory* bar = PotEditBar();
    // The edit bar's cancel button stands for the wrong touch here: pressing it must neither leave
    // the edit mode nor move the step.
    engine::SceneObject* beside = bar ? bar->cancelBtn.get() : nullptr;
    return missedSave->Frame(run, frame, beside, play->besideSaveIgnored,
                             [] { return TutoAtStep(pot, 4) && PotEditBar(); });
  });
  run.Add("the edit bar's save", [&run, play](int frame) {
    if (TutoAtStep(pot, 5)) return true;
    TMBUIDeploymentInventory* bar = PotEditBar();
    if (!bar || !bar->saveButton || run.Since(frame) < 3) return false;
    play->savePointed |= PotPointerOn(bar->saveButton.get());
    if (run.Since(frame) % 20 == 3) PressButton(bar->saveButton.get());
    return false;
  });
  run.Add("a touch on the last word ends the pot's quest", [&run, &peers, play](int frame) {
    // Taps go on until the server's record shows the quest complete. The readings below are then
    // taken once, in that last frame.
    if (!TutoTapUntil(run, frame, TutoServerQuest(peers, pot).second)) return false;
    const TMBGlobalStateMachine* flags = TMBGlobalBinder::instance()->State();
    play->editModeClosed = flags && !flags->IsDeploymentMode && !flags->IsUpdatingMap;
    if (TMBGlobalFurnitureContainer* fc = house::Furnitures())
      for (const auto& p : fc->GetFurniturePropertiesByFurnitureId(potItem, FURNITURE_TYPE_DECORATION))
        if (p && !p->map.IsInInven()) play->potMaps.push_back(p->map.Value());
    // The buy request names a shop entry, not an item, so the pot's item is first turned into its
    // shop row and the ids of the rows are compared.
    const TMBShopData* row = world::Shops().GetUsingItemId(potItem);
    for (const auto& body : peers.GameRequests(msgid::M_ReqBuyItem)) {
      auto request = M_ReqBuyItem::ParseFrom(std::span<const uint8_t>(body));
      play->boughtThePot |= row && request && request->Shopid() == row->shop_id;
    }
    return true;
  });
  return play;
}

engine::SceneObject* TutoMailBox() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->Find("MailBox") : nullptr;
}

void AddMailboxTutorialQuest(RunningDriver& run) {
  run.Add("the mailbox step begins", [](int) { return TutoAtStep(kTutoMailboxQuest, 0) && TutoMailBox(); });
  auto downAt = std::make_shared<int>(-1);
  run.Add("a tap on the mailbox moves the step on", [&run, downAt](int frame) {
    // The step's end is the tutorial moving on, not a window opening; the tap on the mailbox is
    // repeated until then.
    return TapBuildingUntil(run, frame, *downAt, TutoMailBox(), TutoAtStep(kTutoMailboxQuest, 1));
  });
  // Remembers that the window was seen. Without it the next step would end in its first frame,
  // when the mail box has not opened yet and looks the same as closed.
  auto opened = std::make_shared<bool>(false);
  run.Add("the mail box opens and the player closes it with its close button", [opened](int) {
    TMBUIFSWindowMailBox* w = OpenMailBoxWindow();
    *opened |= w != nullptr;
    if (!w) return *opened;
    // The footer's close button is tried first and the header's is pressed when that one takes no
    // press. A window without its frame is left for a later frame.
    if (w->Frame() && !PressShown(w->FooterClose())) PressShown(w->Frame()->headerClose.get());
    return false;
  });
  run.Add("a touch on the last word ends the quest", [&run](int frame) {
    const TutoController* t = TutoController::instance();
    return TutoTapUntil(run, frame, !t || t->Current().QuestId != kTutoMailboxQuest);
  });
}

namespace {

// Notes, on the engine's clock, each click and double click the sky hears by name.
class SkyEar : public engine::ComponentOf<SkyEar> {
 public:
  SkyEar() {
    // The handlers are bound to message names, so the component hears the clicks sent to its
    // object under these names.
    AnswerMessage("OnClick", &SkyEar::OnClick);
    AnswerMessage("OnDoubleClick", &SkyEar::OnDoubleClick);
  }
  std::string TypeName() const override { return "SkyEar"; }
  // Times are kept in unscaled seconds, so that changes of the game's time scale do not alter the
  // measured gap between two clicks.
  void OnClick() { clicks.push_back(runtime().time().unscaled_time_double()); }
  void OnDoubleClick() { ++doubles; }
  std::vector<double> clicks;
  int doubles = 0;
};

double EngineNow() {
  return engine::Runtime::Current()->time().unscaled_time_double();
}

// A point of the screen where a touch meets the sky as the house's input takes it: no strip of the
// interface over it, and the sky the first collider its ray meets.
std::optional<engine::Vector2> SkyPoint(engine::SceneObject* sky) {
  engine::Runtime* rt = engine::Runtime::Current();
  TMBControllerInput* input = rt ? rt->FindObjectOfType<TMBControllerInput>() : nullptr;
  engine::Camera* main = rt ? engine::Camera::Main(*rt) : nullptr;
  if (!sky || !input || !main) return std::nullopt;
  // Tries up to 18 points, from high on the screen downwards and the middle column first, and
  // takes the first that fits. No value means the sky cannot be touched at these points now, and
  // the caller asks again on a later frame.
  for (float y : {0.85f, 0.75f, 0.65f, 0.55f, 0.45f, 0.35f})
    for (float x : {0.5f, 0.3f, 0.7f}) {
      const engine::Vector3 p(main->pixel_width() * x, main->pixel_height() * y, 0);
      // A point under the edit bar, the navigation or the notice icons is skipped, since a touch
      // there would go to the interface.
      if (TMBControllerInput::deploymentInventoryTarget(p) || TMBControllerInput::navigationTarget(p) ||
          TMBControllerInput::notifyIconsTarget(p))
        continue;
      engine::RaycastHit hit;
      if ((input->RaycastUI(p, hit) || input->RaycastWorld(p, hit)) && hit.object() == sky)
        return engine::Vector2{p.x, p.y};
    }
  return std::nullopt;
}

}  // namespace

void AddDoubleTapTutorialQuest(RunningDriver& run, std::shared_ptr<TutoDoubleTapSeen> seen) {
  struct Play {
    engine::ObjectRef<engine::SceneObject> sky;
    engine::ObjectRef<SkyEar> ear;
    int downAt = -1;
    // How many clicks the ear had heard before the current pair, so that clicks of earlier tries
    // are not counted for it.
    size_t clicksBefore = 0;
  };
  auto play = std::make_shared<Play>();
  run.Add("the double tap step begins", [seen, play](int) {
    const TutoController* t = TutoController::instance();
    // The step must point at an object that carries the sky component; the ear is then put on this
    // object and the later taps aim for it.
    if (!TutoAtStep(kTutoDoubleTapQuest, 0) || !t->ArrowTarget() || !t->ArrowTarget()->GetComponent<TMBSky>())
      return false;
    engine::SceneObject* sky = t->ArrowTarget();
    play->sky = sky;
    seen->skyPointed = true;
    seen->skyLifted = sky->layer() == engine::LayerMask::NameToLayer("UITutorial");
    seen->skyRelayed = sky->GetComponent<TMBUITutorialButtonEventSender>() != nullptr;
    // The ear goes on the sky itself, before the first tap, so the counts begin at zero. The last
    // step of the quest takes it off again.
    play->ear = sky->AddComponent<SkyEar>();
    return true;
  });
  run.Add("a single tap on the sky leaves the step where it is", [&run, seen, play](int frame) {
    SkyEar* ear = play->ear.get();
    if (!ear) return false;
    const int now = run.Since(frame);
    if (play->downAt < 0) {
      // A point is looked for from the second frame on. The camera may still move, so the point is
      // chosen in the frame of the touch itself.
      const auto p = now > 1 ? SkyPoint(play->sky.get()) : std::nullopt;
      if (!p) return false;
      TouchDown(6, *p);
      play->downAt = now;
      return false;
    }
    if (now == play->downAt + 1) TouchUp(6);
    if (ear->clicks.empty()) {
      // A tap that met something else (the camera still gliding) is tried again.
      if (now > play->downAt + 30) play->downAt = -1;
      return false;
    }
    // The step is read once a second tap could no longer pair with this one.
    if (EngineNow() < ear->clicks.back() + TMBClickPairing::kDoubleClickSeconds + 0.1 ||
        now < play->downAt + 10)
      return false;
    // By now the pairing interval and a tenth of a second have passed since the last click. Were
    // the interval 0.3 seconds, a click at 10.0 would be read from 10.4 on, when a late double
    // click can no longer form.
    seen->singleTapClicks = static_cast<int>(ear->clicks.size());
    seen->singleTapDoubles = ear->doubles;
    seen->singleTapStayed = TutoAtStep(kTutoDoubleTapQuest, 0);
    // The next step uses the same field and must find no touch under way.
    play->downAt = -1;
    return true;
  });
  run.Add("two quick taps on the sky move the step on", [&run, seen, play](int frame) {
    SkyEar* ear = play->ear.get();
    if (!ear) return false;
    // Copied before the end is tested, so the count also holds the double click that moved the
    // step on.
    seen->doubles = ear->doubles;
    if (TutoAtStep(kTutoDoubleTapQuest, 1)) return true;
    const int now = run.Since(frame);
    if (play->downAt < 0) {
      // Each try begins once an earlier click can no longer pair with it.
      if (!ear->clicks.empty() &&
          EngineNow() < ear->clicks.back() + TMBClickPairing::kDoubleClickSeconds + 0.1)
        return false;
      const auto p = SkyPoint(play->sky.get());
      if (!p) return false;
      play->clicksBefore = ear->clicks.size();
      TouchDown(6, *p);
      play->downAt = now;
      return false;
    }
    // The second finger comes down as the first lifts, so the two clicks come a frame apart.
    if (now == play->downAt + 1) {
      // Two fingers are used so that the second touch can begin in the frame in which the first
      // ends. The point is looked up again because the view may have shifted.
      TouchUp(6);
      if (const auto p = SkyPoint(play->sky.get())) TouchDown(7, *p);
    }
    if (now == play->downAt + 2) TouchUp(7);
    // A pair the machine took longer than the interval over, or a tap that met something else, is
    // tried again; a pair within the interval has to move the step on.
    const size_t got = ear->clicks.size() - play->clicksBefore;
    // The gap between the last two clicks decides. Were the interval 0.3 seconds, clicks at 5.0
    // and 5.4 would make a slow pair, which cannot count as a double click.
    const bool slowPair = got >= 2 && ear->clicks.back() - ear->clicks[ear->clicks.size() - 2] >=
                                          TMBClickPairing::kDoubleClickSeconds;
    // A quick pair is not tried again: if it did not move the step, the step keeps waiting, so the
    // failure shows and is not covered by another try.
    if (now > play->downAt + 30 && (got < 2 || slowPair)) play->downAt = -1;
    return false;
  });
  run.Add("a touch on the double tap's last word ends the quest", [&run, play](int frame) {
    const TutoController* t = TutoController::instance();
    if (!TutoTapUntil(run, frame, !t || t->Current().QuestId != kTutoDoubleTapQuest)) return false;
    // The ear was added for the test alone and leaves the sky as the quest ends.
    if (SkyEar* ear = play->ear.get()) engine::Destroy(ear);
    return true;
  });
}

engine::SceneObject* TutoShownModalObject() {
  TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
  engine::SceneObject* active = m ? m->ActiveWindow() : nullptr;
  // A window that is registered as active but hidden in the scene gives null, so callers wait
  // until the player could see it.
  return active && active->active_in_hierarchy() ? active : nullptr;
}

// Looks among the visitors who have not joined the house, by the tutorial cat's id. TutoCat does
// the same among the cats that live there, so before the recruitment the one can be found and not
// the other.
TMBCatCandidate* TutoCandidate() {
  for (TMBCatCandidate* c : TMBCatCandidate::Candidates())
    if (c->Property() && c->Property()->catId == TutoController::REQUIRE_CAT_ID) return c;
  return nullptr;
}

TMBCatAI* TutoCat() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  if (!cats) return nullptr;
  for (TMBCatAI* c : cats->Cats())
    if (TMBCatAI::IsLive(c) && c->property && c->property->catId == TutoController::REQUIRE_CAT_ID) return c;
  return nullptr;
}

std::string TutoWhere() {
  engine::SceneObject* active = TutoShownModalObject();
  // The two found-or-not answers are printed as 1 or 0, giving a line such as "window none;
  // candidate 1; cat 0" after the quest's state.
  return TutoState() + "; window " + (active ? active->name() : std::string("none")) + "; candidate " +
         std::to_string(TutoCandidate() != nullptr) + "; cat " + std::to_string(TutoCat() != nullptr);
}

void AddCatEntranceQuest(RunningDriver& run, LocalPeers& peers, TutoEntranceSeen& seen) {
  constexpr int32_t entrance = TutoController::REQUIRE_CAT_FIRST_ENTRANCE_TUTORIAL_ID;
  run.Add("the tutorial cat enters the yard", [](int) {
    TMBCatCandidate* c = TutoCandidate();
    // The candidate's speech balloon has to exist as well, so the entrance is truly under way
    // before the first touch.
    return TutoAtStep(entrance, 0) && c && c->_uiCatDialogBalloon.get();
  });
  run.Add("a touch ends its entrance",
          [&run](int frame) { return TutoTapUntil(run, frame, TutoAtStep(entrance, 1), 0.5f, 0.5f); });
  run.Add("its card's other buttons do nothing", [&run, &seen](int frame) {
    TMBUIWindowNewCat* card = TutoShownModal<TMBUIWindowNewCat>();
    if (!card) return false;
    seen.cardGuided = card->ShowsTutorialPointer();
    if (seen.pressedAt < 0) {
      // The card's cancel, close and backdrop are pressed in one frame, skipping those that are
      // hidden or shut. Then ten frames pass before the card and the step are checked.
      for (engine::ui::Button* b : {card->CancelControl(), card->CloseControl(), card->BackdropControl()})
        if (b && b->object().active_in_hierarchy() && b->interactable()) b->Press();
      seen.pressedAt = run.Since(frame);
      return false;
    }
    if (run.Since(frame) < seen.pressedAt + 10) return false;
    // If one of the presses had closed the card, the null test at the top would keep the step
    // waiting, and the run would not go on.
    seen.otherButtonsStay = TutoAtStep(entrance, 1) && TutoShownModal<TMBUIWindowNewCat>() == card;
    return true;
  });
  run.Add("its card is confirmed and the cat's detail window opens", [](int) {
    // Confirming the card takes the quest to step 3, and the detail window must be up as well
    // before the next step looks for its button.
    if (TutoAtStep(entrance, 3) && TutoShownModal<TMBUIWindowCatDetailInfo>()) return true;
    if (TMBUIWindowNewCat* card = TutoShownModal<TMBUIWindowNewCat>()) PressShown(card->ConfirmControl());
    return false;
  });
  run.Add("the guided button closes the detail window", [](int) {
    if (TutoAtStep(entrance, 4) && !TutoShownModal<TMBUIWindowCatDetailInfo>()) return true;
    if (TMBUIWindowCatDetailInfo* w = TutoShownModal<TMBUIWindowCatDetailInfo>())
      PressShown(w->CancelControl());
    return false;
  });
  // The candidate wanders in the shade now: a tap on it is the step's touch and opens nothing of its own.
  run.Add("a tap on the shaded candidate ends the entrance quest", [&run, &peers, &seen](int frame) {
    // The server's record ends the step, since after the last touch the client goes on to another
    // quest and its step number says nothing more about this one.
    if (TutoServerQuest(peers, entrance).second) {
      TouchUp(6);
      return true;
    }
    TMBCatCandidate* c = TutoCandidate();
    engine::Camera* cam = engine::Camera::Main();
    if (seen.tapAt >= 0 && run.Since(frame) == seen.tapAt + 2) TouchUp(6);
    // After a touch at frame 10 the lift is at 12 and the next try at 40. The wait gives the
    // server time to record the quest before the candidate is touched again.
    if (!c || !cam || (seen.tapAt >= 0 && run.Since(frame) < seen.tapAt + 30)) return false;
    // The candidate walks, so its place on screen is worked out anew for each try, half a unit
    // above its position and not at its feet.
    const engine::Vector3 p =
        cam->WorldToScreenPoint(c->transform().position() + engine::Vector3(0, 0.5f, 0));
    TouchDown(6, {p.x, p.y});
    seen.tapAt = run.Since(frame);
    return false;
  });
}

void AddRecruitmentQuest(RunningDriver& run, LocalPeers& peers, TutoRecruitSeen& seen) {
  constexpr int32_t recruit = TutoController::REQUIRE_CAT_TUTORIAL_ID;
  run.Add("the recruitment window opens on the recruitment quest's guide", [](int) {
    TMBUIWindowGetCatOkCancel* w = TutoShownModal<TMBUIWindowGetCatOkCancel>();
    // Both the cat id and the tutorial step are checked: the window could be open for another cat,
    // or be up before its guide has begun.
    return w && w->catId == TutoController::REQUIRE_CAT_ID && TutoAtStep(recruit, 1);
  });
  run.Add("a touch on it moves on to its confirm", [](int) {
    TMBUIWindowGetCatOkCancel* w = TutoShownModal<TMBUIWindowGetCatOkCancel>();
    if (TutoAtStep(recruit, 2)) return true;
    // The backdrop of the window takes the touch here, so its confirm button is not pressed before
    // the guide reaches it.
    if (w) PressShown(w->BackdropControl());
    return false;
  });
  run.Add("its confirm asks the cat in", [&seen](int) {
    if (TMBUIWindowGetCatOkCancel* w = TutoShownModal<TMBUIWindowGetCatOkCancel>()) {
      // The pointer is looked at before the press, because the window may be gone on the next
      // frame.
      seen.recruitGuided |= w->ShowsTutorialPointer();
      PressShown(w->ConfirmControl());
    }
    // The cat must be found among the living cats too; the step alone could change before the
    // newcomer is there.
    return TutoAtStep(recruit, 3) && TutoCat();
  });
  // The newcomer's balloon takes a tap; its house then comes out of the inventory into the edit mode.
  run.Add("a tap on the newcomer's balloon lets it in",
          [&run](int frame) { return TutoTapUntil(run, frame, !TutoAtStep(recruit, 3), 0.5f, 0.5f); });
  run.Add("the cat house comes out in the edit mode", [](int) {
    // The tutorial's cat house has to exist as a piece of furniture; being in the edit mode does
    // not prove that it came out.
    TMBFurnitureBase* piece = house::Furnitures()->GetFurniture(kTutoCatHouse, FURNITURE_TYPE_APPLIANCE);
    return TutoAtStep(recruit, 5) && TMBGlobalBinder::instance()->State()->IsDeploymentMode && piece;
  });
  run.Add("a touch moves on from its talk to its placement",
          [&run](int frame) { return TutoTapUntil(run, frame, TutoAtStep(recruit, 6), 0.5f, 0.5f); });
  run.Add("a touch beside the save button does nothing", [&run, &seen](int frame) {
    // The middle of the screen serves as the wrong place. The step and the edit mode must both be
    // unchanged 30 frames later.
    return TutoMissedTap(run, frame, seen.missedAt, 0.5f, 0.5f, seen.saveWaited, [] {
      return TutoAtStep(recruit, 6) && TMBGlobalBinder::instance()->State()->IsDeploymentMode;
    });
  });
  run.Add("save", [&run, &seen](int frame) {
    TMBUIDeploymentInventory* bar = EditBar();
    if (run.Since(frame) < 3 || !bar || !bar->saveButton) return false;
    const TutoController* t = TutoController::instance();
    // Where the guide points is read in the frame of the press, since a successful save changes
    // the target. This step ends with the press and the next one waits for its outcome.
    seen.savePointedAt = t && t->ArrowTarget() == bar->saveButton.get();
    return PressButton(bar->saveButton.get());
  });
  run.Add("the save moves on to the last word", [](int) {
    const auto* flags = TMBGlobalBinder::instance()->State();
    // Leaving the edit mode is not the end of the save: the map update must be over as well before
    // the last touch is made.
    return TutoAtStep(recruit, 7) && !flags->IsDeploymentMode && !flags->IsUpdatingMap;
  });
  run.Add("a touch ends the recruitment quest", [&run, &peers](int frame) {
    return TutoTapUntil(run, frame, TutoServerQuest(peers, recruit).second, 0.5f, 0.5f);
  });
}

namespace {

// The sprite the tick button's background draws.
std::string TutoTickBackground(TMBUIFarmSlotButton* b) {
  engine::SceneObject* bg = b && b->CheckButton ? b->CheckButton->FindChild("Background") : nullptr;
  auto* g = bg ? bg->GetComponent<TMBKilnUIHudGraphic>() : nullptr;
  // A name counts only if a sprite is really held by the image, so a background whose sprite has
  // not arrived gives an empty string.
  return g && g->Image() && g->Image()->sprite() ? g->spriteName : "";
}

TMBUIFarmSlotButton* TutoSlot(TMBUIFarmMenu* menu, size_t i) {
  // A slot number beyond the menu's list and an empty entry both give null, as does a menu that is
  // not open, so callers may ask before the menu shows.
  if (!menu || i >= menu->slotButtons.size() || !menu->slotButtons[i]) return nullptr;
  return menu->slotButtons[i]->GetComponent<TMBUIFarmSlotButton>();
}

// One frame of touching the vegetable patch every 20 frames until `moved` holds.
bool TutoTouchPatchUntil(RunningDriver& run, int frame, bool moved) {
  if (moved) {
    TouchUp(3);
    return true;
  }
  // Touches at frames 1, 21 and 41 and lifts at 3, 23 and 43, with finger 3 throughout. When the
  // goal is reached the finger is lifted at once.
  if (run.Since(frame) % 20 == 1) TouchFarm(TutoPatch());
  if (run.Since(frame) % 20 == 3) TouchUp(3);
  return false;
}

// The product list's card bound to the farm's product at `row`, while the list shows.
const TMBKilnUIShopFloor::Card* TutoProductCard(int row) {
  // Cards are matched by the product row they are bound to, not by their place in the card list,
  // so the order in which cards are kept does not matter.
  auto* list = engine::Runtime::Current()->FindObjectOfType<TMBUIFSWindowProductList>();
  TMBKilnUIShopFloor* catalog = list && list->object().active_in_hierarchy() ? list->Catalog() : nullptr;
  if (!catalog || !catalog->Showing()) return nullptr;
  for (const TMBKilnUIShopFloor::Card& c : catalog->Cards())
    if (c.index == row && c.rect && c.button && c.rect->object().active_in_hierarchy()) return &c;
  return nullptr;
}

// The row of the patch's first product after its first one that the player's level opens; -1 without.
int TutoOtherOpenProduct() {
  TMBFurnitureFarm* patch = TutoPatch();
  TMBGlobalUserInfo* user = TMBGlobalBinder::instance()->UserInfo();
  if (!patch || !user) return -1;
  // Starts at 1 because row 0 is the product the tutorial guides to. With level limits of 1, 5 and
  // 2 and a player at level 3, row 1 is still shut and the result is 2.
  for (size_t i = 1; i < patch->products.size(); ++i)
    if (patch->products[i] && patch->products[i]->limitLevel <= user->MyInfo.Level())
      return static_cast<int>(i);
  return -1;
}

// Presses `press` every 20 frames from the third on, until `moved` holds.
bool TutoPressUntil(RunningDriver& run, int frame, bool moved, const std::function<void()>& press) {
  if (moved) return true;
  // The first press waits until frame 3 and is repeated every 20 frames, so a control that appears
  // a little late is still reached.
  if (run.Since(frame) % 20 == 3) press();
  return false;
}

}  // namespace

void AddFarmTutorialQuest(RunningDriver& run, LocalPeers& peers, TutoFarmSeen& seen) {
  constexpr int32_t farm = TutoController::FARM_FINISHNOW_TUTORIAL_ID;
  run.Add("the farm quest begins at the idle patch", [](int) {
    TMBFurnitureFarm* patch = TutoPatch();
    // The patch must not hold finished work: a touch on it would then be about the reward and not
    // open the menu the quest wants.
    return patch && TutoAtStep(farm, 0) && !patch->DoesExistRewardWorkDoneSlot();
  });
  run.Add("a touch beside the patch does nothing", [&run, &seen](int frame) {
    // The left edge at half height is the place beside the patch. An open farm menu afterwards
    // would mean that the tap had gone through.
    return TutoMissedTap(run, frame, seen.at, 0.05f, 0.5f, seen.missedTapWaited,
                         [] { return TutoAtStep(farm, 0) && !ShownFarmMenu(); });
  });
  run.Add("a touch on the patch opens its menu", [&run](int frame) {
    return TutoTouchPatchUntil(run, frame, TutoAtStep(farm, 1) && ShownFarmMenu());
  });
  run.Add("its first slot opens the product list", [&run](int frame) {
    TMBUIFarmSlotButton* first = TutoSlot(ShownFarmMenu(), 0);
    // The slot was looked up in this frame and the press runs in the same call, so the pointer
    // captured here is not kept over frames.
    return TutoPressUntil(run, frame, TutoAtStep(farm, 2), [first] {
      if (first) PressButton(first->SlotButton.get());
    });
  });
  run.Add(
      "the pointer stands on the list's first card, the talk box above the list", [&run, &seen](int frame) {
        const TMBKilnUIShopFloor::Card* first = TutoProductCard(0);
        const TutoController* t = TutoController::instance();
        if (!first || !t || !TutoAtStep(farm, 2)) return false;
        const TMBUITutorialIndicator* pointer = t->Indicator();
        // The pointer stands on a child of the card, while the controller's arrow target is the
        // card itself. Both are therefore checked, along with a distance of under 2 pixels on
        // screen.
        engine::SceneObject* target = first->rect->object().FindChild("TutorialTarget");
        const std::optional<float> off = target ? TutoPointerOffInterface(*target) : std::nullopt;
        seen.firstCardPointed =
            off && *off < 2.0f && pointer->target() == target && t->ArrowTarget() == &first->rect->object();
        seen.talkAboveList = t->View() && t->View()->catalogOverlay;
        const TMBTutorialPresentation* p = t->View() ? t->View()->presentation.get() : nullptr;
        if (engine::ui::Image* box = p && !p->art.empty() ? p->art.front().image.get() : nullptr) {
          engine::Vector3 corners[4];
          engine::ui::RectTransform::Of(box->object())->GetWorldCorners(corners);
          // Corner 0 is the bottom left one, so this is the lower edge of the talk box in world
          // space. The test can compare it later with where the box stood before or after.
          seen.talkBottomAboveList = corners[0].y;
        }
        // The list lays its cards out as it opens: a few frames for the pointer to find the first one.
        return (seen.firstCardPointed && seen.talkAboveList) || run.Since(frame) > 30;
      });
  auto missedCard = std::make_shared<PotMissedTap>();
  run.Add("a tap on another product does nothing", [&run, &seen, missedCard](int frame) {
    const TMBKilnUIShopFloor::Card* other = TutoProductCard(TutoOtherOpenProduct());
    return missedCard->Frame(run, frame, other ? &other->button->object() : nullptr, seen.otherProductIgnored,
                             [] { return TutoAtStep(farm, 2) && TutoProductCard(0) && ShownFarmMenu(); });
  });
  auto cardTap = std::make_shared<InterfaceTap>();
  run.Add("a tap on the first product fills the slot", [&seen, cardTap](int) {
    // The step and the closing of the list are both awaited; the talk box can be read only after
    // the list has gone.
    if (TutoAtStep(farm, 3) && !TutoProductCard(0)) {
      const TutoController* t = TutoController::instance();
      // While the list was open the talk box had an overlay of its own; without the overlay it is
      // back in its usual place.
      seen.talkBackBelowList = t && t->View() && !t->View()->catalogOverlay;
      return !cardTap->down || cardTap->On(nullptr);
    }
    const TMBKilnUIShopFloor::Card* first = TutoProductCard(0);
    cardTap->On(first ? &first->button->object() : nullptr);
    return false;
  });
  run.Add("the start sows it", [&run](int frame) {
    return TutoPressUntil(run, frame, TutoAtStep(farm, 4), [] {
      if (TMBUIFarmMenu* menu = ShownFarmMenu()) PressButton(menu->ProductionStartButton());
    });
  });
  run.Add("a touch on the patch at work opens its menu again", [&run](int frame) {
    return TutoTouchPatchUntil(run, frame, TutoAtStep(farm, 5) && ShownFarmMenu());
  });
  run.Add("the second slot's tick does nothing, the working one's moves on", [&run, &seen](int frame) {
    TMBUIFarmMenu* menu = ShownFarmMenu();
    TMBUIFarmSlotButton* first = TutoSlot(menu, 0);
    TMBUIFarmSlotButton* second = TutoSlot(menu, 1);
    if (!first || !first->UseCheckButton() || run.Since(frame) < 3) return false;
    // The two backgrounds are read until the working slot shows its guided one, and both values
    // come from the same frame. After that they stay as they are, though the ticks change later.
    if (!seen.coolingGuided) {
      seen.coolingGuided = first->ShowsGuidedBackground() && TutoTickBackground(first) == "Bot_Farm_Selected";
      seen.otherCoolingPlain =
          second && !second->ShowsGuidedBackground() && TutoTickBackground(second) != "Bot_Farm_Selected";
    }
    if (second && !seen.otherSlotIgnored) {
      PressButton(second->CheckButton.get());
      // The other slot's tick has to stay clear and the step has to stay at 5. If the press did
      // take effect, the step ends at once with the flag still false, and the test finds it there.
      seen.otherSlotIgnored = !second->checkSelected && TutoAtStep(farm, 5);
      if (!seen.otherSlotIgnored) return true;
    }
    return TutoPressUntil(run, frame, TutoAtStep(farm, 6),
                          [first] { PressButton(first->CheckButton.get()); });
  });
  run.Add("finish now", [&run](int frame) {
    return TutoPressUntil(run, frame, TutoAtStep(farm, 7), [] {
      if (TMBUIFarmMenu* menu = ShownFarmMenu()) PressButton(menu->ImmediateDoneButton());
    });
  });
  run.Add("its question is confirmed", [&run](int frame) {
    return TutoPressUntil(run, frame, TutoAtStep(farm, 8), [] {
      TMBKilnUIMessageWindow* w = TutoShownModal<TMBKilnUIMessageWindow>();
      // The question is looked up when the press is due, so nothing happens while its window is
      // not open yet.
      if (w && w->ConfirmControl()) w->ConfirmControl()->Press();
    });
  });
  run.Add("the patch is done", [](int) {
    TMBFurnitureFarm* patch = TutoPatch();
    // Finished work alone is not enough; the patch's isDonTouchMe flag must be clear too before
    // the harvest touch is made.
    return patch && patch->DoesExistRewardWorkDoneSlot() && !patch->isDonTouchMe;
  });
  run.Add("a touch on the patch harvests it", [&run, &peers](int frame) {
    if (TutoAtStep(farm, 9)) {
      TouchUp(3);
      return true;
    }
    // One harvest only: a touch as it lands would meet the last word's key before its text is up.
    TMBFurnitureFarm* patch = TutoPatch();
    // The request the server has received is the sign that the harvest was asked for. From then on
    // no new touch is made, while the lift below still runs for the finger that is down.
    const bool asked = !peers.GameRequests(msgid::M_ReqRewardFarm).empty();
    if (!asked && patch && patch->DoesExistRewardWorkDoneSlot() && run.Since(frame) % 30 == 3)
      TouchFarm(patch);
    if (run.Since(frame) % 30 == 5) TouchUp(3);
    return false;
  });
  run.Add("a touch on the last word ends the farm quest", [&run, &peers](int frame) {
    return TutoTapUntil(run, frame, TutoServerQuest(peers, farm).second, 0.5f, 0.5f);
  });
}

namespace {

// A share of the screen where a touch meets none of `o`'s colliders: the middle when it can.
engine::Vector2 TutoAwayFrom(const TMBCatAI* cat) {
  engine::Camera* main = engine::Camera::Main(*engine::Runtime::Current());
  for (const engine::Vector2 share :
       {engine::Vector2{0.5f, 0.5f}, {0.5f, 0.25f}, {0.5f, 0.75f}, {0.2f, 0.5f}, {0.8f, 0.5f}}) {
    // Casts a ray through each of five places and takes the first where it does not meet the cat
    // or a child of it. Without a cat that is the middle; if the cat covers them all, the middle
    // is also the last resort.
    engine::RaycastHit hit;
    const engine::Vector3 p{main->pixel_width() * share.x, main->pixel_height() * share.y, 0};
    if (!cat || !engine::Physics::Raycast(main->ScreenPointToRay(p), &hit) ||
        !hit.object()->IsChildOf(cat->object()))
      return share;
  }
  return {0.5f, 0.5f};
}

bool TutoPlaying(int32_t quest, int32_t step) {
  const TutoController* t = TutoController::instance();
  // Stricter than TutoAtStep: a step whose goals are already met but which is still current does
  // not count as being played.
  return t && t->Current().QuestId == quest && t->Current().ComponentNo == step && t->CurrentBegun() &&
         !t->Current().Completed();
}

TMBUIFSWindowCatHobby* TutoHobbyWindow() {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* o = windows ? windows->ActiveWindow() : nullptr;
  // The active full-screen window may be another one, in which case the component is not found and
  // the answer is null.
  return o && o->active_in_hierarchy() ? o->GetComponent<TMBUIFSWindowCatHobby>() : nullptr;
}

}  // namespace

bool TutoTapCatUntil(RunningDriver& run, int frame, TMBCatAI* cat, bool moved) {
  if (moved) {
    TouchUp(6);
    return true;
  }
  const int since = (run.Since(frame) - 1) % 30;
  // The lift comes before the early returns, so a finger put down at frame 1 is raised at 3 even
  // if the cat has gone in the meantime. The next try is at 31.
  if (since == 2) TouchUp(6);
  if (since != 0) return false;
  if (!cat) return false;
  // Three ways to choose the point follow, by what the cat is doing: at work and standing still,
  // ready for its menu, or merely held in place. A cat that fits none of them is left for the next
  // round.
  if (TMBFurnitureBase* piece = cat->workingFurniture.get();
      piece && cat->property && cat->property->IsWorking() && cat->moveDirection == engine::Vector3()) {
    // The cat stands in front of the piece it works at, where the pointer shows it: the tap lands
    // on the cat there, or on the piece beside it.
    engine::BoxCollider* box = piece->deployCollider();
    engine::Camera* cam = engine::Camera::Main();
    if (!box || !cam) return false;
    const engine::Vector3 at = cam->WorldToScreenPoint(box->transform().TransformPoint(box->center()));
    // A piece less than 40 pixels from the screen's edge, or beyond it, is not tapped. At x = 30
    // the camera is turned to it in this round, and the tap follows 30 frames later.
    if (at.x < 40 || at.x > cam->pixel_width() - 40 || at.y < 40 || at.y > cam->pixel_height() - 40)
      LookAt(piece->object(), 1);
    else
      TouchDown(6, {at.x, at.y});
  } else if (const std::optional<engine::Vector3> p = CatMenuTapPoint(cat)) {
    TouchDown(6, {p->x, p->y});
  } else if (engine::Camera* cam = engine::Camera::Main(); cam && cat->moveDirection == engine::Vector3()) {
    // A cat held still for the step (no action of its own) is tapped where it stands.
    const engine::Vector3 p =
        cam->WorldToScreenPoint(cat->transform().position() + engine::Vector3(0, 0.8f, 0));
    // The point lies 0.8 units above the cat's position, so the touch meets its body and not the
    // ground at its feet.
    TouchDown(6, {p.x, p.y});
  }
  return false;
}

// The cat comes as a function and is asked for again in each frame, so no step holds a pointer to
// it from an earlier frame. The server, the log and the record are captured by reference and must
// outlive the run.
void AddHobbyTutorialQuest(RunningDriver& run, LocalPeers& peers, TutoStepLog& log,
                           std::function<TMBCatAI*()> cat, TutoHobbySeen& seen) {
  constexpr int32_t hobby = TutoController::CAT_ORDER_FINISHNOW_TUTORIAL_ID;
  run.Add("a touch moves it on to the cat", [&run, &seen, cat](int frame) {
    seen.restricted = TutoController::ShouldRestrictHud();
    // A touch anywhere, but not on the cat: a tap whose finger lifts as the next step begins would
    // also be that step's touch on the cat.
    const engine::Vector2 at = TutoAwayFrom(cat());
    return TutoTapUntil(run, frame, TutoPlaying(hobby, 1), at.x, at.y);
  });
  run.Add("a touch beside the cat does nothing", [&run, &seen, cat](int frame) {
    const TutoController* t = TutoController::instance();
    TMBCatAI* c = cat();
    // Pointer and hold on the cat are read before the helper makes its tap, and again during the
    // wait, so the values of the last frame are the ones that stay.
    seen.catPointedAt = t && c && t->ArrowTarget() == &c->object();
    seen.catHeld = c && c->GetComponent<TMBCatTutorial>() != nullptr;
    return TutoMissedTap(run, frame, seen.missedAt, 0.05f, 0.3f, seen.stayedOnMissedTap,
                         [] { return TutoPlaying(hobby, 1) && !OpenedCatMenu(); });
  });
  run.Add("a touch on the cat opens its menu", [&run, cat](int frame) {
    return TutoTapCatUntil(run, frame, cat(), TutoPlaying(hobby, 2) && OpenedCatMenu());
  });
  run.Add("the menu's hobby control opens the hobby window", [&seen](int) {
    TMBUICatMenu* menu = OpenedCatMenu();
    // This test comes before the one on the menu, since the menu may be gone once the hobby window
    // is up.
    if (TutoPlaying(hobby, 3) && TutoHobbyWindow()) return true;
    if (!menu || !menu->HobbyControl || TutoHobbyWindow()) return false;
    // Read just before the press, while the control is still the step's target. An open hobby
    // window stops further presses above.
    seen.hobbyPointedAt = TutoController::instance()->ArrowTarget() == menu->HobbyControl.get();
    PressButton(menu->HobbyControl.get());
    return false;
  });
  run.Add("only the first hobby takes a press, and it sets the cat to work", [&peers, &seen](int) {
    TMBUIFSWindowCatHobby* w = TutoHobbyWindow();
    if (TutoPlaying(hobby, 4)) return true;
    // The window's step begins a moment after the hobby control's press: a press before counts for it.
    if (!TutoPlaying(hobby, 3) || !w || w->orderButtons.empty() || !w->HobbyOrderControl) return false;
    // With a single hobby there is no other row to test, and the checks on it are skipped; its
    // flags then keep their starting values.
    const bool otherRow = w->orderButtons.size() > 1;
    seen.orderPointedAt = TutoController::instance()->ArrowTarget() == w->HobbyOrderControl.get();
    // The talk box stands on its overlay above the window, and the other hobbies take no press.
    const TMBUITutorialViewLoader* view = TutoController::instance()->View();
    seen.talkAboveWindow = view && view->catalogOverlay.get() != nullptr;
    if (otherRow)
      seen.otherRowShut = !w->orderButtons[1]->interactable() && w->orderButtons.front()->interactable();
    // The shade counts as standing around the order when its root is active and the bands on both
    // sides have some width.
    seen.shadeAroundOrder = w->shade && w->shade->Root() && w->shade->Root()->object().active_self() &&
                            w->shade->Band(2)->size_delta().x > 0 && w->shade->Band(3)->size_delta().x > 0;
    // A press on the second hobby first: it sends no order and the step stays.
    if (otherRow && !seen.triedOther) {
      // The checks take three frames: the second hobby is pressed in one, its lack of effect is
      // read in the next, and the first hobby is pressed after that. Doing all in one frame would
      // leave no time for an order to go out.
      seen.triedOther = true;
      w->orderButtons[1]->Press();
      return false;
    }
    if (otherRow && !seen.otherChecked) {
      seen.otherChecked = true;
      // The step must be unchanged and the server must not have received an order for a cat.
      seen.otherRowLocked = TutoPlaying(hobby, 3) && peers.GameRequests(msgid::M_ReqOrderCat).empty();
    }
    w->orderButtons.front()->Press();
    return false;
  });
  run.Add("a touch on the cat at work opens its panel", [&run, cat](int frame) {
    return TutoTapCatUntil(run, frame, cat(), TutoPlaying(hobby, 5) && OpenedCatMenu());
  });
  run.Add("its finish-now is pressed and its question confirmed", [&run, cat](int frame) {
    // The question is handled first because it lies over the menu. While it is open the menu's
    // button is not pressed again.
    if (TMBUIWindowOKCancel* q = ShownQuestion()) {
      engine::ui::Button* ok = q->ConfirmControl();
      if (ok && ok->interactable() && run.Since(frame) > 2) ok->Press();
      return false;
    }
    TMBCatAI* c = cat();
    // The end needs the cat itself to be ready for its reward, so the next step's tap collects and
    // does not open the menu.
    if (TutoPlaying(hobby, 6) && c && c->property && c->property->IsReadyToReward()) return true;
    TMBUICatMenu* menu = OpenedCatMenu();
    TMBUICatInfoPanel* panel = menu ? menu->catInfoPanel.get() : nullptr;
    if (TutoPlaying(hobby, 5) && panel && panel->object().active_in_hierarchy())
      PressButton(panel->immediateComplete.get());
    return false;
  });
  run.Add("a tap on the cat collects what it brings", [&run, &seen, cat](int frame) {
    const TutoController* t = TutoController::instance();
    TMBCatAI* c = cat();
    // Once seen, the pointing is kept: after the tap the controller's targets change, and a later
    // frame must not clear the finding.
    if (TutoPlaying(hobby, 6) && t && c)
      seen.giftPointedAt =
          seen.giftPointedAt || (t->ArrowTarget() == &c->object() && t->WorldInputTarget() == &c->object());
    return TutoTapCatUntil(run, frame, c, TutoPlaying(hobby, 7));
  });
  run.Add("a touch completes the quest once its last step shows", [&run, &peers, &log](int frame) {
    // The step begins a moment after the gift is collected; a player touches once its text shows.
    const std::vector<int32_t> begun = log.StepsOf(hobby);
    // The log holds the steps that have really begun, so a 7 at its end means the last text is up.
    // Touches before that moment are held back.
    if (begun.empty() || begun.back() != 7) return false;
    return TutoTapUntil(run, frame, TutoServerQuest(peers, hobby).second, 0.5f, 0.5f);
  });
}

void AddShopTutorialQuest(RunningDriver& run, TutoShopSeen& seen) {
  constexpr int32_t shop = TutoController::INTERIOR_SHOP_TUTORIAL_ID;
  run.Add("the shop quest begins on its word",
          [](int) { return TutoAtStep(shop, 0) && RunningShops::ShopBuilding(); });
  run.Add("a touch moves it on to the shop",
          [&run](int frame) { return TutoTapUntil(run, frame, TutoAtStep(shop, 1)); });
  run.Add("the shop is the step's target", [&seen](int) {
    TMBStaticObject* building = TMBStaticObject::Get(TMBStaticObject::Types::InteriorShop);
    const TutoController* t = TutoController::instance();
    // Waits until the controller has made the building its target for touches in the world; the
    // readings below would otherwise be taken before the step is set up.
    if (!building || !t || t->WorldInputTarget() != &building->object()) return false;
    seen.sign = building->object().FindChild("TMBUIShopSign");
    seen.shopIsTheTarget = t->ArrowTarget() == &building->object() && t->ShopSignCollider() != nullptr;
    seen.signLit = seen.sign && seen.sign->GetComponent<TMBDarkPlaneHighlight>() != nullptr;
    // The number of box colliders on the sign is kept for the test, and 0 stands for a missing
    // sign too.
    seen.signBoxes = seen.sign ? seen.sign->GetComponents<engine::BoxCollider>().size() : 0;
    seen.restricted = TutoController::ShouldRestrictHud();
    // The camera is turned to the shop so that the next steps can tap it on screen.
    LookAt(*RunningShops::ShopBuilding());
    return seen.sign != nullptr;
  });
  run.Add("a touch beside the shop does nothing", [&run, &seen](int frame) {
    return TutoMissedTap(run, frame, seen.missedAt, 0.05f, 0.5f, seen.missedTapWaited, [] {
      // Neither the shop nor another modal window may have opened through the missed tap, and the
      // step must still be the same.
      return TutoAtStep(shop, 1) && !RunningShops::ShopShown() && TMBKilnUI::OpenModalCount() == 0;
    });
  });
  run.Add("a tap on the lit sign opens the shop", [&run, &seen](int frame) {
    // Aims at the sign found earlier, not at the whole building. The record keeps the touch-down
    // frame between calls and has to be set up for a first tap.
    return TapBuildingUntil(run, frame, seen.downAt, seen.sign, RunningShops::ShopShown() != nullptr);
  });
}

}  // namespace tmb::app::testing
