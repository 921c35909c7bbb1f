/*
 * Connects the cat screens to the rest of the game. The install fills function hooks that other
 * classes expose, registers the screens' components together with their field setters, and gives
 * the collection shortcut its action. It also adds two parts to the main scene's build, which
 * later create the controller and the menu badge. Once awake, the controller listens to the router
 * and clears the reservation flag that it shares with the other cat screens through
 * DetailOpenReserved().
 */
#include "features/cat_screens/cat_screens_install.h"

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/scene_parts.h"
#include "core/subscriptions.h"
#include "engine/component_registry.h"
#include "engine/json_values.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "features/cat_screens/cat_collection_card.h"
#include "features/cat_screens/cat_collection_window.h"
#include "features/cat_screens/cat_detail_window.h"
#include "features/cat_screens/cat_level_windows.h"
#include "features/cat_screens/cat_rotators.h"
#include "features/cat_screens/cat_screens_support.h"
#include "features/cat_screens/makeup_screen.h"
#include "features/cat_screens/recruit_windows.h"
#include "features/quests/shortcut.h"
#include "features/quests/tutorial_controller.h"
#include "ui/hud/base_menu.h"
#include "ui/hud/global_menu.h"
#include "ui/startup/scene_transition.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/window_components.h"
#include "world/base/cat_view.h"

namespace tmb {

// The cat screens' own controller: a detail window asked for may be asked for again once it has
// closed, or once its request came to nothing.
class TMBControllerCatScreens : public engine::ComponentOf<TMBControllerCatScreens> {
 public:
  void Awake() override {
    // The flag is a static that outlives any scene, so it is cleared even when there is no router;
    // a value left set by an earlier scene would otherwise still count as a pending request.
    cat_screens::DetailOpenReserved() = false;
    TMBGlobalEventRouter* r = cat_screens::Router();
    if (!r) return;
    subscriptions_.On(r->evt_CatDetailReservationReleased, this, &TMBControllerCatScreens::Release)
        .On(r->evt_ModalWindowClosed, this, &TMBControllerCatScreens::OnModalWindowClosed)
        .On(r->evt_CatMakeupWindowRequested, this, &TMBControllerCatScreens::OpenMakeup);
  }
  void OnDestroy() override { subscriptions_.Clear(); }

 private:
  void Release() { cat_screens::DetailOpenReserved() = false; }
  // The cat menu's dress-up button: the screen opens on the selected cat, once.
  void OpenMakeup(int64_t) {
    TMBUIMakeup* screen = TMBUIMakeup::Create();
    if (!screen) return;
    screen->Open();
    // A screen still inactive after Open() is destroyed, so that a request that shows nothing
    // leaves no object behind.
    if (!screen->object().active_self()) screen->object().Destroy();
  }
  void OnModalWindowClosed(TMBControllerModalWindow_Types type) {
    // Windows of other types close without touching the flag, since the detail window may still be
    // pending or open.
    if (type == TMBControllerModalWindow_Types::CatDetailInfo) Release();
  }
  TMBSubscriptions subscriptions_;
};

namespace {

void RegisterCatScreenComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  // The first registered type stands for the whole list, so a second call registers nothing. New
  // registrations belong below this check.
  if (registry.Has<TMBUIFSWindowCatCollection>()) return;
  registry.Register<TMBUIFSWindowCatCollection>(SetKilnFullScreenWindowField);
  registry.Register<TMBUIWindowCatDetailInfo>(SetMessageWindowField);
  registry.Register<TMBUIWindowGetCatOkCancel>(SetMessageWindowField);
  registry.Register<TMBUIWindowNewCat>(SetMessageWindowField);
  registry.Register<TMBUIWindowCatLevelUp>(SetMessageWindowField);
  registry.Register<TMBUIWindowCatMaxLevelAlert>(SetMessageWindowField);
  registry.Register<TMBUICatCollectionItem>();
  registry.Register<TMBUICatCollectionMenu>();
  registry.Register<TMBUICatDragRotator>();
  registry.Register<TMBUIMakeup>();
  registry.Register<TMBUIMakeupItemList>();
  registry.Register<TMBUIMakeupItem>();
  registry.Register<TMBUICatRotator>([](TMBUICatRotator& w, std::string_view f, const nlohmann::json& v) {
    int type = 0;
    // The bounds 0 and 1 are the two values of UICatRotateType, which keeps the cast within the
    // enum. A rotateType that cannot be read falls through to the last line, where the name does
    // not match, and the setter returns false.
    if (f == "rotateType" && engine::ReadInt(v, &type, 0, 1)) {
      w.rotateType = static_cast<UICatRotateType>(type);
      return true;
    }
    return f == "velocity" && engine::ReadFloat(v, &w.velocity);
  });
  registry.Register<TMBControllerCatScreens>();
}

// The collection button of the bottom menu shows once the tutorial is done, with its badge.
// The menu's buttons wake when the menu first shows, so the button is found by its kind.
void AddCollectionBadge(TMBSceneBuild& b) {
  for (TMBUIGlobalMenuButton* button : b.rt.FindObjectsOfType<TMBUIGlobalMenuButton>(true)) {
    // A button that already carries the menu component is passed over, so running this again adds
    // no second one.
    if (button->type != TMBUIGlobalMenuButton_Types::Collection ||
        button->GetComponent<TMBUICatCollectionMenu>())
      continue;
    auto* menu = button->object().AddComponent<TMBUICatCollectionMenu>();
    menu->newBadge = button->object().FindChild(TMBControllerUINewBadge::NewBadge);
  }
}

}  // namespace

// The hooks are lambdas that look up the tutorial and the window controller when they are called,
// not now, so this can run before either exists.
void InstallCatScreens() {
  TMBUICatDialog::convertMarkup.Fill(
      [](const std::string& text) { return TMBKilnUIMessageWindow::ConvertMarkup(text); });
  // A balloon stands over its cat's head on the screen, wherever the camera goes.
  TMBUICatDialog::follow.Fill([](engine::SceneObject& balloon, engine::SceneObject* owner) {
    auto* follower = balloon.GetComponent<TargetFollowingUI>();
    // The follower is made once per balloon, and only when there is an owner. Later calls just
    // change its target; a null owner then clears the target and leaves the component and its
    // offset in place.
    if (!follower) {
      if (!owner) return;
      follower = balloon.AddComponent<TargetFollowingUI>();
      follower->posOffset = {0, 1.4f};
    }
    follower->target = owner;
  });
  TMBControllerTutorial::recruitmentCatOf.Fill([](const TMBKilnUIMessageWindow& w) {
    auto* recruit = dynamic_cast<const TMBUIWindowGetCatOkCancel*>(&w);
    // Zero stands for any message window that is not the recruitment question.
    return recruit ? recruit->catId : 0;
  });
  TMBUIWindowCatDetailInfo::guidedClose.Fill([] {
    const TMBControllerTutorial* tutorial = TMBControllerTutorial::instance();
    return tutorial && tutorial->IsRecruitmentDetailCloseStep();
  });
  TMBUIWindowGetCatOkCancel::recruitmentTouched.Fill([] {
    if (TMBControllerTutorial* tutorial = TMBControllerTutorial::instance()) tutorial->OnRecruitmentUITouch();
  });
  TMBUIWindowGetCatOkCancel::recruitmentInput.Fill([] {
    const TMBControllerTutorial* tutorial = TMBControllerTutorial::instance();
    // The enum travels as a plain int, with 0 when there is no tutorial, so renumbering its values
    // changes what the window receives.
    return tutorial ? static_cast<int>(tutorial->GetRecruitmentInput()) : 0;
  });
  RegisterCatScreenComponents();
  // A shortcut to the collection opens the book on the cat's page.
  TMBUIShortCut::SetAction(
      TMBShortCut::Types::CatCollection, [](TMBUIShortCut&, const TMBUIShortCut::Request& r) {
        const auto id = r.Arg(0);
        // Tested before anything opens, so a bad argument leaves no window behind. No argument
        // opens the book without choosing a cat, "12" opens it on cat 12, and "abc" only logs the
        // warning.
        if (!r.args.empty() && !id) return engine::Log::Warning("shortcut 14: the cat id is not a number");
        engine::SceneObject* window =
            TMBUIShortCut::OpenFullScreen(TMBControllerFullScreenWindow::Types::CatCollection);
        auto* book = window ? window->GetComponent<TMBUIFSWindowCatCollection>() : nullptr;
        if (!book) return engine::Log::Warning("shortcut 14: the cat collection did not open");
        if (id) book->ShowCat(*id);
      });
  TMBControllerLoadingScene::startCatCollectionPrep.Fill(
      [] { TMBUIFSWindowCatCollection::PrepareFirstPage(TMBControllerFullScreenWindow::instance()); });
  TMBControllerLoadingScene::stopCatCollectionPrep.Fill([] { TMBUIFSWindowCatCollection::StopFirstPage(); });
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Controllers, "cat screens",
                     [](TMBSceneBuild& b) { b.controllers->AddComponent<TMBControllerCatScreens>(); });
  // The badge is added only to buttons that exist when this part runs, so its stage has to come
  // after the one that creates the menu.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Panels, "cat collection badge", AddCollectionBadge);
}

}  // namespace tmb
