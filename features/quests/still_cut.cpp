/*
 * Plays a series of full-screen picture panels one after another, then tells its owner and
 * destroys itself. Create builds the object from a template, Awake collects its parts and hides
 * the panels, and Start places the canvas before the interface camera, opens the modal state and
 * shows panel 0. Taps on the advance area and the skip button both go through Next, which either
 * shows the following panel or starts Finish. The visible changes are Fade routines that run side
 * by side on canvas groups.
 */
#include "features/quests/still_cut.h"

#include <cmath>
#include <numbers>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/camera.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "ui/hud/ui_camera.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/picture_marks.h"

namespace tmb {

using engine::SceneObject;
namespace ui = engine::ui;

namespace {

// The tint a panel gets when its template brings no picture of its own.
engine::Color StillCutPanelTint(size_t index) {
  static constexpr engine::Color tints[] = {
      {0.95f, 0.86f, 0.70f}, {0.72f, 0.86f, 0.95f}, {0.80f, 0.93f, 0.74f}, {0.93f, 0.78f, 0.88f}};
  // Wraps around, so panel 4 gets the tint of panel 0 again.
  return tints[index % std::size(tints)];
}

ui::CanvasGroup* StillCutGroup(SceneObject& o) {
  ui::CanvasGroup* g = o.GetComponent<ui::CanvasGroup>();
  return g ? g : o.AddComponent<ui::CanvasGroup>();
}

// An image the template already has keeps its own colour and raycast setting; the arguments apply
// only to a newly made one.
ui::Image* StillCutImage(SceneObject& o, engine::Color color, bool raycast) {
  ui::Image* image = o.GetComponent<ui::Image>();
  if (!image) image = TMBKilnUI::Image(ui::RectTransform::Of(o), nullptr, color, raycast);
  return image;
}

engine::Camera* StillCutUiCamera(engine::Runtime& rt) {
  auto* controller = rt.FindObjectOfType<TMBControllerUICamera>();
  return controller ? controller->GetComponent<engine::Camera>() : nullptr;
}

}  // namespace

// Gives null when the template yields no object. The canvas is added before the controller because
// Awake looks it up on the root. The owner that Finish notifies is not set here.
TMBControllerStillCut* TMBControllerStillCut::Create(const std::string& templatePath, SceneObject* parent) {
  SceneObject* root = engine::ObjectTemplate::Instantiate(templatePath, parent);
  if (!root) return nullptr;
  ui::RectTransform::Of(*root);
  if (!root->GetComponent<ui::Canvas>()) {
    root->AddComponent<ui::Canvas>();
    auto* scaler = root->AddComponent<ui::CanvasScaler>();
    scaler->set_ui_scale_mode(ui::ScaleMode::kScaleWithScreenSize);
    scaler->set_reference_resolution({640, 960});
    scaler->set_screen_match_mode(ui::ScreenMatchMode::kExpand);
    root->AddComponent<ui::GraphicRaycaster>();
  }
  return root->AddComponent<TMBControllerStillCut>();
}

void TMBControllerStillCut::Awake() {
  SceneObject& root = object();
  canvas = root.GetComponent<ui::Canvas>();
  if (SceneObject* b = root.FindChild("Background")) {
    TMBKilnUI::Stretch(ui::RectTransform::Of(*b));
    if (!StillCutImage(*b, engine::Color::black(), false)->sprite()) TMBPictureMark::ColorFill(b);
    background = StillCutGroup(*b);
  }
  if (SceneObject* panels = root.FindChild("StillCuts")) {
    TMBKilnUI::Stretch(ui::RectTransform::Of(*panels));
    for (int i = 0; i < panels->transform().child_count(); ++i) {
      SceneObject& panel = panels->transform().GetChild(i)->object();
      TMBKilnUI::Stretch(ui::RectTransform::Of(panel));
      if (!StillCutImage(panel, StillCutPanelTint(static_cast<size_t>(i)), false)->sprite())
        frame_parts::NoArtYet(&panel);
      // The template's child order becomes the playing order, and currentIndex counts in it.
      stillCuts.emplace_back(StillCutGroup(panel));
    }
  }
  if (SceneObject* a = root.FindChild("Advance")) {
    TMBKilnUI::Stretch(ui::RectTransform::Of(*a));
    // Fully transparent but a raycast target: it exists only to catch taps over the whole screen.
    ui::Image* hit = StillCutImage(*a, engine::Color::clear(), true);
    advance = TMBKilnUI::Button(
        hit, [this] { Next(); }, nullptr, nullptr);
  }
  if (SceneObject* s = root.FindChild("Skip")) {
    ui::RectTransform* r = ui::RectTransform::Of(*s);
    r->set_anchors({1, 1}, {1, 1});
    r->set_size_delta({140, 64});
    // With a centred pivot, half of 140 by 64 is 70 by 32, which leaves a margin of 20 units to
    // the right and top edges.
    r->set_anchored_position({-90, -52});
    ui::Image* art = StillCutImage(*s, {1, 1, 1, 0.85f}, true);
    skipBtn = TMBKilnUI::Button(
        art, [this] { Next(); }, nullptr, nullptr);
    skipArt = StillCutGroup(*s);
  }
  // Everything waits for its turn.
  for (auto& panel : stillCuts)
    if (ui::CanvasGroup* g = panel.get()) g->object().SetActive(false);
  if (ui::Button* skip = skipBtn.get()) skip->object().SetActive(false);
}

void TMBControllerStillCut::OnEnable() {
  isShowing_ = true;
}

void TMBControllerStillCut::OnDisable() {
  isShowing_ = false;
  // Counterpart of BeginModal in Start; it also covers an object disabled before its last fade is
  // over.
  TMBKilnUI::EndModal(&object());
}

void TMBControllerStillCut::Start() {
  ui::Canvas* c = canvas.get();
  if (engine::Camera* camera = StillCutUiCamera(runtime()); camera && c) {
    c->set_render_mode(ui::RenderMode::kScreenSpaceCamera);
    c->set_world_camera(camera);
    // Halfway into the interface camera's depth, in front of what it draws nearer its far end.
    const float distance = camera->far_clip_plane() / 2;
    c->set_plane_distance(distance);
    const engine::Vector3 eye = camera->transform().position();
    const engine::Vector3 forward = camera->transform().forward();
    // The root's present depth along the view direction. Adding the difference moves it only along
    // that direction: with a target of 50 and a depth of 20 it goes 30 forward and keeps its
    // sideways position.
    const float along = engine::Vector3::Dot(transform().position() - eye, forward);
    transform().set_position(transform().position() + forward * (distance - along));
  }
  TMBKilnUI::BeginModal(&object(), c);
  ShowPanel(0);
}

void TMBControllerStillCut::ShowPanel(int index) {
  if (index < 0 || index >= static_cast<int>(stillCuts.size())) return;
  // The previous panel stays opaque for one second before fading, while the new one starts to fade
  // in at once.
  if (index > 0) StartRoutine(Fade(stillCuts[static_cast<size_t>(index - 1)], 1, 0, 1, FadeOutDuration));
  ui::CanvasGroup* panel = stillCuts[static_cast<size_t>(index)].get();
  if (panel) panel->object().SetActive(true);
  if (index == 0) {
    // For the first panel the background group is faded in; the panel's own alpha is left as it
    // is.
    StartRoutine(Fade(background, 0, 1, 0, FirstFadeInDuration));
    showSkip = StartRoutine(ShowSkip(2.5f));
  } else {
    StartRoutine(Fade(stillCuts[static_cast<size_t>(index)], 0, 1, 0, FadeInDuration));
    showSkip = StartRoutine(ShowSkip(4.0f));
  }
}

engine::Routine TMBControllerStillCut::ShowSkip(float delay) {
  co_await engine::WaitSeconds{delay};
  // The wait is over, so the handle is dropped: Next cancels a skip button that is still pending,
  // but not one already fading in.
  showSkip = {};
  if (ui::CanvasGroup* art = skipArt.get()) art->set_alpha(0);
  if (ui::Button* skip = skipBtn.get()) skip->object().SetActive(true);
  co_await Fade(skipArt, 0, 1, 0, 1);
}

// The start alpha is set before the delay, not after it. Delay and steps use real time, so a
// changed time scale does not affect them. A duration of 0 jumps straight to the end value.
engine::Routine TMBControllerStillCut::Fade(engine::ObjectRef<ui::CanvasGroup> group, float from, float to,
                                            float delay, float duration) {
  if (ui::CanvasGroup* g = group.get()) g->set_alpha(from);
  if (delay > 0) co_await engine::WaitRealSeconds{delay};
  float elapsed = 0;
  while (elapsed < duration) {
    // Looked up again each frame, since the group may be destroyed while the routine is suspended.
    ui::CanvasGroup* g = group.get();
    if (!g) co_return;
    // Eases in and out: slow at both ends, quickest halfway.
    const float t = elapsed / duration;
    // A quarter of the way gives about 0.09, halfway 0.5 and three quarters about 0.91.
    const float eased = t - std::sin(2 * std::numbers::pi_v<float> * t) / (2 * std::numbers::pi_v<float>);
    g->set_alpha(from + eased * (to - from));
    co_await engine::WaitNextFrame{};
    elapsed += runtime().time().unscaled_delta_time();
  }
  // The loop ends without having written the exact end value. Next relies on it, as it refuses to
  // advance while a panel's alpha is below 1.
  if (ui::CanvasGroup* g = group.get()) g->set_alpha(to);
}

void TMBControllerStillCut::Next() {
  // Taps during the closing fade are ignored, so the end event and Finish run once.
  if (closing) return;
  if (showSkip) {
    StopRoutine(showSkip);
    showSkip = {};
  }
  if (ui::CanvasGroup* art = skipArt.get()) art->set_alpha(0);
  if (ui::Button* skip = skipBtn.get()) skip->object().SetActive(false);
  // Tested before the fade check below, so the last panel can be ended while still fading in. With
  // 4 panels this holds at index 3; with none, at the first tap.
  if (currentIndex + 1 >= static_cast<int>(stillCuts.size())) {
    closing = true;
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    // Listeners hear of the end before the closing fade; the owner gets its message only after it.
    if (TMBGlobalEventRouter* router = b ? b->router() : nullptr) router->evt_IntroStillCutEnded.Fire();
    StartRoutine(Finish());
    return;
  }
  // A tap while the panel still fades in only hides the skip button.
  ui::CanvasGroup* panel = stillCuts[static_cast<size_t>(currentIndex)].get();
  if (!panel || !panel->object().active_self() || panel->alpha() < 1) return;
  ++currentIndex;
  ShowPanel(currentIndex);
}

engine::Routine TMBControllerStillCut::Finish() {
  co_await Fade(background, 1, 0, 1, LastFadeOutDuration);
  // The owner may be gone by now, and it is told before this object is destroyed.
  if (SceneObject* o = owner.get()) o->SendMessage("OnStillCutFinished");
  object().Destroy();
}

}  // namespace tmb
