/*
 * Makes a modal scene from a template, fills it with a picture and a line of text, and takes it
 * down again once it is dismissed. ShowMailDeliveryIntro drives it: it fills the loader through
 * the handles Awake found, gives it a close action and hangs the scene under the interface camera.
 * Start then sets the final depth and begins the modal hold, which OnDisable ends. Close hides the
 * scene and hands over to the close action, which destroys it.
 */
#include "features/mail/mail_delivery.h"

#include <utility>

#include "core/event_router.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb {

namespace ui = engine::ui;

// Parts are found by child name, and a missing child leaves its handle empty, which the other
// methods check for. Components the template already carries are kept; otherwise they are made
// here.
void TMBUIMailDeliveryIntroLoader::Awake() {
  engine::SceneObject* o = &object();
  // The scene is a canvas of its own, held as the modal one while it shows.
  if (!o->GetComponent<ui::Canvas>()) o->AddComponent<ui::Canvas>();
  if (engine::SceneObject* p = o->FindChild("Portrait")) {
    portrait = p->GetComponent<ui::Image>();
    if (!portrait) portrait = p->AddComponent<ui::Image>();
  }
  if (engine::SceneObject* c = o->FindChild("Comment")) {
    comment = c->GetComponent<ui::Text>();
    if (!comment)
      comment = TMBKilnUI::Text(ui::RectTransform::Of(*c), nullptr, "", 24, {1, 1, 1, 1},
                                ui::TextAnchor::kMiddleCenter);
  }
  if (engine::SceneObject* d = o->FindChild("Dismiss")) {
    dismiss = d->GetComponent<ui::Button>();
    if (!dismiss) {
      // A child without an image gets a fully transparent one, so the button has an area to take
      // presses on while nothing is drawn.
      ui::Image* area = d->GetComponent<ui::Image>();
      if (!area) area = TMBKilnUI::Image(ui::RectTransform::Of(*d), nullptr, {0, 0, 0, 0}, true);
      dismiss = TMBKilnUI::Button(area, nullptr, nullptr, nullptr);
    }
    // The listener holds a handle instead of the bare pointer, so a press that arrives after the
    // loader is gone does nothing.
    engine::ObjectRef<TMBUIMailDeliveryIntroLoader> self(this);
    dismiss->on_click().AddListener([self] {
      if (self) self->Close();
    });
  }
  fxPosition = o->FindChild("FXPosition");
  AnswerMessage("SmokeFX", &TMBUIMailDeliveryIntroLoader::SmokeFX);
  mailPut = o->FindChild("MailPut");
  mailLight = o->FindChild("MailLight");
  mail = o->FindChild("Mail");
  // The effects start hidden. EnableMailEffect has to come after this, or its work would be
  // undone.
  for (engine::SceneObject* e : {mailPut.get(), mailLight.get(), mail.get()})
    if (e) e->SetActive(false);
}

void TMBUIMailDeliveryIntroLoader::Start() {
  ui::Canvas* canvas = object().GetComponent<ui::Canvas>();
  TMBUIBinder* binder = TMBUIBinder::Existing();
  if (engine::Camera* camera = binder ? binder->camera() : nullptr) {
    const float depth = camera->far_clip_plane() * 0.5f;
    // Drawn by the interface camera at that depth: the canvas keeps the scene there as it lays out.
    if (canvas) {
      canvas->set_render_mode(ui::RenderMode::kScreenSpaceCamera);
      canvas->set_world_camera(camera);
      canvas->set_plane_distance(depth);
    }
    // Along the camera's forward axis to half its far clip plane, wherever the scene stood.
    engine::Transform& t = object().transform();
    const engine::Vector3 f = camera->transform().forward();
    const engine::Vector3 p = t.position();
    const float along = engine::Vector3::Dot(f, p - camera->transform().position());
    // Only the distance along the view axis changes; any sideways offset stays. With a far clip
    // plane of 1000 the depth is 500, so a scene already 20 units in front moves 480 further.
    t.set_position(p + f * (depth - along));
  }
  TMBKilnUI::BeginModal(&object(), canvas);
}

void TMBUIMailDeliveryIntroLoader::OnDisable() {
  TMBKilnUI::EndModal(&object());
}

void TMBUIMailDeliveryIntroLoader::OnDestroy() {
  activePortrait_.reset();
}

// May be called again to change the picture. A region that gives no sprite turns the image off, so
// no empty picture is shown.
void TMBUIMailDeliveryIntroLoader::SetPresentation(const std::string& atlas, const std::string& region,
                                                   const std::string& textKey) {
  activePortrait_.reset();
  activePortrait_ = TMBNativeAtlas::CreateSprite(atlas, region, false);
  if (ui::Image* image = portrait.get()) {
    image->set_sprite(activePortrait_);
    image->set_enabled(activePortrait_ != nullptr);
  }
  if (ui::Text* t = comment.get()) t->set_text(TMBKilnUI::ConvertColorMarkup(TMBLocalization::Get(textKey)));
}

void TMBUIMailDeliveryIntroLoader::EnableMailEffect() {
  for (engine::SceneObject* e : {mailPut.get(), mailLight.get(), mail.get()})
    if (e) e->SetActive(true);
}

void TMBUIMailDeliveryIntroLoader::SmokeFX() {
  if (smokeTemplate.empty()) return;
  engine::SceneObject* smoke = engine::ObjectTemplate::Instantiate(smokeTemplate, &object(), false);
  if (!smoke) return;
  if (engine::SceneObject* at = fxPosition.get()) {
    // Local values are copied, which fits as long as the marker hangs directly under the scene
    // object, the parent the smoke was given.
    smoke->transform().set_local_position(at->transform().local_position());
    smoke->transform().set_local_scale(at->transform().local_scale());
  }
  smoke->set_layer(object().layer());
  runtime().Destroy(smoke, SmokeSeconds);
}

void TMBUIMailDeliveryIntroLoader::Close() {
  object().SetActive(false);
  // The action is moved out of the member before it runs. A second Close finds nothing to call,
  // and the action can destroy the scene without destroying itself halfway.
  if (closeAction) std::exchange(closeAction, nullptr)();
}

TMBUIMailDeliveryIntroLoader* ShowMailDeliveryIntro(const std::string& templatePath,
                                                    const std::string& region, const std::string& textKey,
                                                    bool mailEffect, TMBGlobalEventRouter* router,
                                                    std::function<void()> closed) {
  engine::SceneObject* scene = engine::ObjectTemplate::Instantiate(templatePath);
  auto* loader = scene ? scene->GetComponent<TMBUIMailDeliveryIntroLoader>() : nullptr;
  if (!loader) {
    if (scene) scene->Destroy();
    return nullptr;
  }
  loader->SetPresentation("UI/Atlas/TMB_Mail", region, textKey);
  if (mailEffect) loader->EnableMailEffect();
  engine::ObjectRef<engine::SceneObject> ref(scene);
  // The scene is sent away before the unload request, so that its assets can count as unused by
  // then. The handle covers a scene that something else destroyed first.
  loader->closeAction = [ref, router, closed = std::move(closed)] {
    if (closed) closed();
    if (engine::SceneObject* s = ref.get()) s->Destroy();
    if (router) router->evt_RequireUnloadUnusedAssets.Fire();
  };
  if (TMBUIBinder* ui = TMBUIBinder::Existing())
    if (engine::Camera* camera = ui->camera()) {
      scene->transform().SetParent(&camera->object().transform(), false);
      // At the camera's own position the distance along its axis is 0, so Start moves the scene
      // forward by the whole depth.
      scene->transform().set_local_position({0, 0, 0});
      scene->transform().set_local_scale({1, 1, 1});
    }
  if (TMBControllerSound* s = TMBControllerSound::instance())
    s->Play(TMBControllerSound::ClipTypes::MailSend);
  return loader;
}

}  // namespace tmb
