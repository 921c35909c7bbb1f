/*
 * Plays tutorial quests in the running client as a player would, by adding named steps to a
 * RunningDriver that calls them with the frame number until they return true. Small queries read
 * the tutorial controller, the pointer and the requests the local server has received, and the
 * steps use them to tell when to move on. Taps are spread over frames, with the finger put down in
 * one call and lifted in a later one, so each step must lift its finger before it ends. State that
 * lasts across frames sits in shared objects captured by the steps.
 */
#include "tests/app/running_tutorial.h"

#include <cmath>
#include <memory>
#include <span>

#include <nlohmann/json.hpp>

#include "app/road/local_peers.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "data/state/house_containers.h"
#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/quests/still_cut.h"
#include "features/quests/tutorial_controller.h"
#include "features/quests/tutorial_view.h"
#include "features/shops/interior_shop_window.h"
#include "features/shops/shop_floor.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/quest.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/app/running_mail_box.h"
#include "tests/app/running_shops.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/deployment_menus.h"
#include "ui/windows/full_screen_frame.h"
#include "world/base/tables.h"
#include "world/base/utility_objects.h"
#include "world/furniture/farm.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {

using TutoController = TMBControllerTutorial;

// Null once no story is in the scene, which AddIntroStory takes as the sign that the story is
// over.
TMBControllerStillCut* TutoStory() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<TMBControllerStillCut>() : nullptr;
}

// x and y are fractions of the main camera's picture: 0.5, 0.5 on 1080 by 1920 pixels is (540,
// 960). The finger is only put down here; the caller lifts it with the same number.
void TutoTapAt(int finger, float x, float y) {
  engine::Camera* main = engine::Camera::Main(*engine::Runtime::Current());
  TouchDown(finger, {main->pixel_width() * x, main->pixel_height() * y});
}

// Picks the patch by its property id, since the scene may hold several farms; a farm without a
// property is passed over.
TMBFurnitureFarm* TutoPatch() {
  for (auto* farm : engine::Runtime::Current()->FindObjectsOfType<TMBFurnitureFarm>())
    if (farm->property && farm->property->id == TutoController::FURNITURE_FISHING_ID) return farm;
  return nullptr;
}

bool TutoAtStep(int32_t quest, int32_t step) {
  const TutoController* t = TutoController::instance();
  return t && t->Current().QuestId == quest && t->Current().ComponentNo == step;
}

// Counts from what the server received, not from the client's state. A body that does not parse,
// or that names another quest, adds 0.
size_t TutoStarts(LocalPeers& peers, int32_t questId) {
  size_t n = 0;
  for (const auto& body : peers.GameRequests(msgid::M_ReqStartQuest)) {
    auto request = M_ReqStartQuest::ParseFrom(std::span<const uint8_t>(body));
    n += request && request->Questid() == questId ? 1 : 0;
  }
  return n;
}

// Completion requests name the quest by its qguid instead of its quest id; TutoServerQuest gives
// the qguid that belongs to a quest id.
size_t TutoCompletions(LocalPeers& peers, int64_t qguid) {
  size_t n = 0;
  for (const auto& body : peers.GameRequests(msgid::M_ReqCompleteQuest)) {
    auto request = M_ReqCompleteQuest::ParseFrom(std::span<const uint8_t>(body));
    n += request && request->Qguid() == qguid ? 1 : 0;
  }
  return n;
}

// A quest the server does not hold gives {-1, false}, so the second value can be used alone as
// "complete on the server".
std::pair<int64_t, bool> TutoServerQuest(LocalPeers& peers, int32_t questId) {
  const auto state = nlohmann::json::parse(peers.GameQuests());
  for (const auto& q : state["quests"])
    if (q["questid"] == questId) return {q["qguid"].get<int64_t>(), q["complete"] == "Y"};
  return {-1, false};
}

std::string TutoTalk() {
  const TutoController* t = TutoController::instance();
  const TMBUITutorialViewLoader* view = t ? t->View() : nullptr;
  return view && view->ShowingDescriptions() ? view->Text() : std::string();
}

// The pointer is seen through its own camera and the target through the main one, so their world
// positions cannot be compared directly. Both are projected to the screen and the distance is in
// pixels: (300, 400) and (303, 404) are 5 apart. No value means that the pointer is not showing,
// which differs from a distance of 0.
std::optional<float> TutoPointerOff(const engine::SceneObject& target) {
  const TutoController* t = TutoController::instance();
  const TMBUITutorialIndicator* pointer = t ? t->Indicator() : nullptr;
  engine::Camera* main = engine::Camera::Main(*engine::Runtime::Current());
  if (!pointer || !pointer->object().active_in_hierarchy() || !pointer->uiCamera || !main)
    return std::nullopt;
  const engine::Vector3 shown = pointer->uiCamera->WorldToScreenPoint(pointer->transform().position());
  const engine::Vector3 seen = main->WorldToScreenPoint(target.transform().position());
  return std::hypot(shown.x - seen.x, shown.y - seen.y);
}

std::string TutoIntroText() {
  TMBUITutorialViewIntroLoader* intro = TMBUITutorialViewIntroLoader::activeIntro();
  const TMBTutorialPresentation* p = intro ? intro->presentation.get() : nullptr;
  return p && p->description ? p->description->parsed_text() : std::string();
}

// Builds the text for a failure message. Each key brings its own leading space, so keys a and b
// end it with "waits for a b".
std::string TutoState() {
  const TutoController* t = TutoController::instance();
  if (!t) return "no tutorial";
  std::string keys;
  for (const auto& k : t->Current().Achievements) keys += " " + k;
  return "quest " + std::to_string(t->Current().QuestId) + " step " +
         std::to_string(t->Current().ComponentNo) + " waits for" + keys;
}

// A tap takes two calls: the first puts the finger down and returns false, the next lifts it and
// returns true. The lift does not look at `o`, so passing null ends a tap whose button has gone.
bool TutoButtonTap::On(engine::SceneObject* o) {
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

// Called each frame until no intro is active. A text is added when it differs from the last one
// kept, so frames showing A, A, B leave A and B. It is read before the tap, which may turn the
// page.
bool TutoTurnIntro(TutoButtonTap& tap, std::vector<std::string>& pages) {
  TMBUITutorialViewIntroLoader* intro = TMBUITutorialViewIntroLoader::activeIntro();
  if (!intro) {
    // The intro can go between the press and the lift; without this the finger would still be down
    // in the next step.
    if (tap.down) tap.On(nullptr);
    return true;
  }
  const std::string text = TutoIntroText();
  if (!text.empty() && (pages.empty() || pages.back() != text)) pages.push_back(text);
  tap.On(TutoAction(intro->presentation.get()));
  return false;
}

// Repeats a tap every 20 frames until `moved`: the finger goes down at count 1, up at count 3 and
// down again at count 21. The repeat covers a touch that came before the game was ready for it.
// When `moved` is true the finger is lifted first, as the change may come in the middle of a tap.
bool TutoTapUntil(RunningDriver& run, int frame, bool moved, float x, float y) {
  if (moved) {
    TouchUp(6);
    return true;
  }
  const int since = (run.Since(frame) - 1) % 20;
  if (since == 0)
    TutoTapAt(6, x, y);
  else if (since == 2)
    TouchUp(6);
  return false;
}

// Both lists grow together, so talk[i] is the text that showed when begun[i] was reported.
void TutoStepLog::Begun(int32_t quest, int32_t step) {
  begun.emplace_back(quest, step);
  talk.push_back(TutoTalk());
}

// The step that calls this runs it on every frame it waits; without the guard each call would
// register again and steps would be logged more than once.
void TutoStepLog::Listen() {
  if (listening) return;
  listening = true;
  TMBGlobalEventRouter* router = TMBGlobalBinder::instance()->router();
  router->evt_TutorialStarted.Register({this, &TutoStepLog::Begun});
  router->evt_AllTutorialFinished.Register({this, &TutoStepLog::Finished});
}

// Repeats in a row are folded: steps 0, 0, 1 give {0, 1}. A step that comes back after another one
// is listed again.
std::vector<int32_t> TutoStepLog::StepsOf(int32_t quest) const {
  std::vector<int32_t> steps;
  for (const auto& [q, s] : begun)
    if (q == quest && (steps.empty() || steps.back() != s)) steps.push_back(s);
  return steps;
}

void AddIntroStory(RunningDriver& run, TutoStepLog& log) {
  run.Add("the story shows", [&log](int) {
    log.Listen();
    TMBControllerStillCut* story = TutoStory();
    return story && story->started();
  });
  run.Add("the player taps through the story", [&run](int frame) {
    // The story's end shows in its controller being gone, not in a tutorial step, so `moved` is
    // passed as false below and the finger is lifted here.
    if (!TutoStory()) {
      TouchUp(6);
      return true;
    }
    return TutoTapUntil(run, frame, false, 0.5f, 0.5f);
  });
}

// Leads from the story to the first change of quest. The steps keep references to `run` and `log`,
// so both must outlive the run.
void AddFirstTutorialQuest(RunningDriver& run, TutoStepLog& log) {
  constexpr int32_t first = TutoController::FIRST_TUTORIAL_ID;
  AddIntroStory(run, log);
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
      // Here -1 means no touch yet. A touch at count 5 is lifted at 7 and, if the tutorial has not
      // moved, made again at 26, the first count more than 20 later.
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
  const TMBUITutorialIndicator* pointer = t ? t->Indicator() : nullptr;
  return control && pointer && pointer->object().active_in_hierarchy() && t->ArrowTarget() == control &&
         pointer->target() == control;
}

// A tap through the engine's input on `o` and 30 frames to see that `still` holds; true at the end.
struct PotMissedTap {
  int at = -1;
  bool Frame(RunningDriver& run, int frame, engine::SceneObject* o, bool& held,
             const std::function<bool()>& still) {
    const int now = run.Since(frame);
    if (at < 0) {
      if (!o || !o->active_in_hierarchy() || now < 3) return false;
      at = now;
      TouchDown(5, ScreenCentre(*o));
      return false;
    }
    if (now == at + 2) TouchUp(5);
    if (now < at + 30) return false;
    held = still();
    return true;
  }
};

}  // namespace

// The returned record is filled while the steps run, so it is to be read after the run. The `|=`
// fields stay true once the pointer has been seen in place, as it need not show in every frame.
std::shared_ptr<FlowerPotPlay> PlayFlowerPotTutorial(RunningDriver& run, LocalPeers& peers) {
  constexpr int32_t pot = TutoController::REQUIRE_BUY_DECO_TUTORIAL_ID;
  constexpr int32_t potItem = TutoController::REQUIRE_DECO_ID;
  auto play = std::make_shared<FlowerPotPlay>();
  auto shop = [] { return RunningShops::ShopShown(); };
  // The card is looked up again on each call and is null until the shop's catalog is showing, so
  // no step holds a card from an earlier frame.
  auto potCard = [shop]() -> const TMBKilnUIShopFloor::Card* {
    TMBUIFSWindowInteriorShop* w = shop();
    return w && w->Catalog() && w->Catalog()->Showing() ? w->Catalog()->CardOf(potItem) : nullptr;
  };
  run.Add("the flower pot's quest begins", [play, shop](int) {
    if (!TutoAtStep(pot, 0)) return false;
    play->shopClosedByQueue = shop() == nullptr;
    return true;
  });
  run.Add("a touch on its word", [&run](int frame) { return TutoTapUntil(run, frame, TutoAtStep(pot, 1)); });
  auto downAt = std::make_shared<int>(-1);
  run.Add("a tap on the shop's lit sign opens it on the pot's shelf",
          [&run, play, downAt, potCard](int frame) {
            if (TutoAtStep(pot, 2) && potCard() && potCard()->button) return true;
            TMBStaticObject* building = TMBStaticObject::Get(TMBStaticObject::Types::InteriorShop);
            engine::SceneObject* sign = building ? building->object().FindChild("TMBUIShopSign") : nullptr;
            // The pointer is expected on the building, while the tap goes to the sign that is its
            // child.
            play->signPointed |= sign && PotPointerOn(&building->object());
            TapBuildingUntil(run, frame, *downAt, sign, RunningShops::ShopShown() != nullptr);
            return false;
          });
  auto missed = std::make_shared<PotMissedTap>();
  // Takes the first active card other than the pot's, told apart by address. The tap counts as
  // ignored if the step is still 2, the shop is open and no purchase menu has come up.
  run.Add("a tap on another card does nothing", [&run, play, missed, potCard, shop](int frame) {
    const TMBKilnUIShopFloor::Card* card = potCard();
    engine::SceneObject* other = nullptr;
    if (card && shop())
      for (const auto& c : shop()->Catalog()->Cards())
        if (&c != card && c.button && c.button->object().active_in_hierarchy()) {
          other = &c.button->object();
          break;
        }
    return missed->Frame(run, frame, other, play->otherCardIgnored,
                         [shop] { return TutoAtStep(pot, 2) && shop() && !PotPurchaseMenu(); });
  });
  auto tap = std::make_shared<InterfaceTap>();
  run.Add("a tap on the pot's card puts it on trial", [play, tap, potCard](int) {
    // The tutorial can move on while the tap is still down, so the step waits for the tap to be
    // ended before it passes control on.
    if (TutoAtStep(pot, 3) && PotPurchaseMenu()) return !tap->down || tap->On(nullptr);
    if (const TMBKilnUIShopFloor::Card* card = potCard(); card && card->button) {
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
    if (!menu || !menu->ConfirmButton || run.Since(frame) < 3) return false;
    play->confirmPointed |= PotPointerOn(menu->ConfirmButton.get());
    // The press is repeated at counts 3, 23, 43 and so on until the tutorial moves to step 4, so
    // one press that came too early does not stall the run.
    if (run.Since(frame) % 20 == 3) PressButton(menu->ConfirmButton.get());
    return false;
  });
  auto missedSave = std::make_shared<PotMissedTap>();
  run.Add("a tap beside the save does nothing", [&run, play, missedSave](int frame) {
    TMBUIDeploymentInventory* bar = PotEditBar();
    // The control tapped beside the save is the bar's cancel button; edit mode must still be up
    // afterwards.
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
    // The end is taken from the server's complete flag, not from the client's step, and the
    // results below are gathered after it.
    if (!TutoTapUntil(run, frame, TutoServerQuest(peers, pot).second)) return false;
    const TMBGlobalStateMachine* flags = TMBGlobalBinder::instance()->State();
    play->editModeClosed = flags && !flags->IsDeploymentMode && !flags->IsUpdatingMap;
    if (TMBGlobalFurnitureContainer* fc = house::Furnitures())
      for (const auto& p : fc->GetFurniturePropertiesByFurnitureId(potItem, FURNITURE_TYPE_DECORATION))
        if (p && !p->map.IsInInven()) play->potMaps.push_back(p->map.Value());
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
  // downAt is handed over by reference and lives outside the step, so the tap's timing carries on
  // from one frame to the next.
  run.Add("a tap on the mailbox moves the step on", [&run, downAt](int frame) {
    return TapBuildingUntil(run, frame, *downAt, TutoMailBox(), TutoAtStep(kTutoMailboxQuest, 1));
  });
  auto opened = std::make_shared<bool>(false);
  run.Add("the mail box opens and the player closes it with its close button", [opened](int) {
    // `opened` remembers that the window was seen. Without it, the frames before the window opens
    // would look the same as those after it closed.
    TMBUIFSWindowMailBox* w = OpenMailBoxWindow();
    *opened |= w != nullptr;
    if (!w) return *opened;
    // The footer's close button is tried first, and the header's is pressed only if that one was
    // not.
    if (w->Frame() && !PressShown(w->FooterClose())) PressShown(w->Frame()->headerClose.get());
    return false;
  });
  run.Add("a touch on the last word ends the quest", [&run](int frame) {
    const TutoController* t = TutoController::instance();
    // A controller that is gone counts as the end as well, since this quest can then no longer be
    // the current one.
    return TutoTapUntil(run, frame, !t || t->Current().QuestId != kTutoMailboxQuest);
  });
}

}  // namespace tmb::app::testing
