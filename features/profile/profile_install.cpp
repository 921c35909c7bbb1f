/*
 * Hooks the profile into the scene build and creates the objects of the own status panel.
 * InstallProfile queues two scene parts: the first adds the picture controller at the Controllers
 * stage, the second builds the panel at the Panels stage. The second needs what the first made,
 * since it looks the controller up and gives it the strip and the viewer through uiTop and
 * uiViewer. From then on taps go from hit controls to the strip or to the global UI controller,
 * through handles that may have gone empty.
 */
#include "features/profile/profile_install.h"

#include <string>

#include <nlohmann/json.hpp>

#include "core/scene_parts.h"
#include "engine/component_registry.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "features/friends/friend_list_window.h"
#include "features/profile/friend_search.h"
#include "features/profile/picture_controller.h"
#include "features/profile/picture_screens.h"
#include "features/profile/profile_windows.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/windows/window_components.h"

namespace tmb {

namespace profile_install_detail {

using engine::SceneObject;

// The parent is set before the position, and without keeping the world position, so `at` is an
// offset from the parent. The parent must not be null.
SceneObject* Child(SceneObject* parent, const std::string& name, engine::Vector3 at) {
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetParent(&parent->transform(), false);
  o->set_layer(engine::LayerMask::kUI);
  o->transform().set_local_position(at);
  return o;
}

// An empty region also passes an empty atlas name, which the uploaded picture's graphic relies on.
// The graphic is added to the navigation's own list as well as to the scene.
TMBKilnUIHudGraphic* Sprite(TMBKilnUINavigation* nav, SceneObject* parent, const std::string& name, float w,
                            float h, const std::string& region, int depth) {
  TMBKilnUIHudGraphic* g = TMBKilnUIHudGraphic::AddSprite(
      parent, name, 0, 0, w, h, region.empty() ? "" : "UI/Atlas/TMB_Top", region, depth);
  g->object().set_layer(engine::LayerMask::kUI);
  nav->graphics.push_back(g);
  return g;
}

// The own house's status panel: the portrait area opens the profile's edit window; the strip of six
// picture slots runs beneath the status figures.
void AddOwnProfileHud(TMBSceneBuild& b) {
  auto* hub = b.controllers->GetComponent<TMBControllerUIGlobalUI>();
  TMBUINewGlobalPanel* panel = hub ? hub->MyPanel.get() : nullptr;
  TMBKilnUINavigation* status = panel ? panel->normalPanel.get() : nullptr;
  auto* controller = b.controllers->GetComponent<TMBControllerPicture>();
  // Without a status panel or a picture controller nothing at all is built, so the code below may
  // use both unchecked.
  if (!status || !controller) return;
  SceneObject* button = Child(&status->object(), "ProfileButton", {-295, 440, 0});
  // The click holds a handle instead of the raw pointer, so a tap after the controller is
  // destroyed does nothing.
  engine::ObjectRef<TMBControllerUIGlobalUI> hubRef(hub);
  status->AddHitControl(button, 50, 50, [hubRef] {
    if (TMBControllerUIGlobalUI* h = hubRef.get()) h->EditUserProfile();
  });
  SceneObject* strip = Child(&status->object(), "ProfilePictures", {0, 330, 0});
  // Kept asleep until its slot roots are set, as a screen's asset would hand them over.
  strip->SetActive(false);
  auto* pictures = strip->AddComponent<TMBUIProfilePictures>();
  engine::ObjectRef<TMBUIProfilePictures> ref(pictures);
  for (int i = 0; i < 6; ++i) {
    // Six slots 70 apart, centred on the strip: x runs -175, -105, -35, 35, 105, 175. The order of
    // creation is also the slot order in profilePicture.
    SceneObject* slot = Child(strip, "PictureSlot" + std::to_string(i + 1), {-175.0f + 70.0f * i, 0, 0});
    TMBKilnUIHudGraphic* get = Sprite(status, slot, "GetPictureButton", 60, 60, "Top_PicAdd", 20);
    status->AddHitControl(get->object_ptr(), 60, 60, [ref] {
      if (TMBUIProfilePictures* p = ref.get()) p->OnClickGetPictureButton();
    });
    SceneObject* display = Child(slot, "DisplayPicture", {0, 0, 0});
    // A picture the player uploaded: a texture, not an atlas sprite.
    Sprite(status, display, "Picture", 54, 54, "", 20)->graphicType =
        TMBKilnUIHudGraphic::GraphicType::Texture;
    Sprite(status, display, "Frame", 60, 60, "Top_PicFrame02", 21);
    // Pages count from 1, so the first slot opens page 1. The number is copied into the click
    // because the loop variable moves on.
    const int page = i + 1;
    status->AddHitControl(display, 60, 60, [ref, page] {
      if (TMBUIProfilePictures* p = ref.get()) p->HandleOnClickViewProfilePicture(page);
    });
    SceneObject* loading = Child(slot, "Loading", {0, 0, 0});
    Sprite(status, loading, "Sprite", 30, 30, "Top_Loading", 22);
    // A slot starts with its take-a-picture button alone showing; picture and spinner wait until
    // the strip sets its state.
    display->SetActive(false);
    loading->SetActive(false);
    pictures->profilePicture.push_back(slot);
  }
  strip->SetActive(true);
  controller->uiTop = pictures;
  SceneObject* viewerObject = b.rt.CreateObject("ProfilePictureViewer");
  controller->uiViewer = viewerObject->AddComponent<TMBUIProfilePictureViewer>();
  // The viewer sleeps until it is opened, but the controller already holds it.
  viewerObject->SetActive(false);
}

}  // namespace profile_install_detail

namespace pid = profile_install_detail;

void RegisterProfileComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  registry.Register<TMBUIWindowGetUserPicture>(SetMessageWindowField);
  registry.Register<TMBUIWindowUserProfileEdit>(SetMessageWindowField);
  registry.Register<TMBUIWindowUserProfileView>(SetMessageWindowField);
  registry.Register<TMBUIWindowUserProfileSearch>(SetMessageWindowField);
  registry.Register<TMBUIFriend>();
  // The two guarded components may have been registered elsewhere before; the ones above are
  // registered unconditionally.
  if (!registry.Has<TMBUIFriendsTabController>())
    registry.Register<TMBUIFriendsTabController>(
        [](TMBUIFriendsTabController& c, std::string_view f, const nlohmann::json& v) {
          // False tells the caller the field was not taken. Entries that aren't strings are
          // skipped while the field still counts as taken: ["a", 3] adds just "a".
          if (f != "excludeObjectsForNpc" || !v.is_array()) return false;
          for (const auto& path : v)
            if (path.is_string()) c.excludePaths.push_back(path.get<std::string>());
          return true;
        });
  if (!registry.Has<TMBControllerPicture>()) registry.Register<TMBControllerPicture>();
}

void InstallProfile() {
  RegisterProfileComponents();
  TMBUIFSWindowFriendList::mountSearch.Fill(
      [](engine::SceneObject* bar) { TMBUIFriendSearchBar::Mount(bar); });
  // The controller answers the picture buttons, which fire once the interface stands.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Controllers, "profile pictures",
                     [](TMBSceneBuild& b) { b.controllers->AddComponent<TMBControllerPicture>(); });
  // After the interface: the status panel the strip and the profile button stand on.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Panels, "profile's own panel",
                     pid::AddOwnProfileHud);
}

}  // namespace tmb
