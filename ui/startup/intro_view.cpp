/*
 * Builds the intro's canvas once, in the constructor, and afterwards only changes what stands on
 * it. The constructor looks the template's children up by name and keeps references to those it
 * finds; a missing child leaves its reference empty. Show then writes the given state into the
 * controls and tests each reference first, so a template may lack some of them. Release ends the
 * view by destroying the canvas.
 */
#include "ui/startup/intro_view.h"

#include "engine/object_template.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/startup/patch_controller.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb {

using engine::SceneObject;
namespace ui = engine::ui;

// Returns nullptr when the parent is null or has no child of that name, so the result can go
// straight into a reference that Show tests before use.
ui::Text* TMBKilnUIIntroView::Title(SceneObject* parent, const std::string& childName,
                                    const std::shared_ptr<ui::Font>& font, const std::string& text) {
  SceneObject* child = parent ? parent->FindChild(childName) : nullptr;
  if (!child) return nullptr;
  ui::RectTransform::Of(*child);
  ui::Text* label = child->GetComponent<ui::Text>();
  if (!label) label = child->AddComponent<ui::Text>();
  TMBKilnUI::ApplyFont(label, font);
  label->set_text(text);
  return label;
}

TMBKilnUIIntroView::TMBKilnUIIntroView(SceneObject* parent, std::shared_ptr<ui::Font> font,
                                       std::function<void()> login) {
  ui::RectTransform* rect = TMBKilnUI::CreateModal("IntroControlsCanvas");
  SceneObject* canvas = &rect->object();
  canvas_ = canvas;
  if (parent) canvas->SetParent(parent, false);
  TMBKilnUI::EnsureEventSystem();
  SceneObject* controls = engine::ObjectTemplate::Instantiate(ControlsPath, canvas);
  // Without the template only canvas_ is set: SetVisible and Release still act, while Show finds
  // no control to write to.
  if (!controls) return;
  TMBKilnUI::Stretch(ui::RectTransform::Of(*controls));
  version_ = Title(controls, "VersionLabel", font, "");
  loginStatus_ = Title(controls, "LoginStatus", font, "");
  if (SceneObject* button = controls->FindChild("LogInButton")) {
    ui::RectTransform::Of(*button);
    ui::Image* image = button->GetComponent<ui::Image>();
    if (!image) image = button->AddComponent<ui::Image>();
    ui::Button* b = TMBKilnUI::Button(image, std::move(login), nullptr, nullptr);
    (void)b;
    login_ = button;
  }
  if (SceneObject* patch = controls->FindChild("Patch")) {
    patchDescription_ = Title(patch, "Description", font, "");
    if (SceneObject* bar = patch->FindChild("Progress")) {
      ui::RectTransform::Of(*bar);
      auto* slider = bar->AddComponent<ui::Slider>();
      if (SceneObject* fill = bar->FindChild("Fill")) slider->set_fill_rect(ui::RectTransform::Of(*fill));
      // The slider only displays the patch progress; the player must not be able to drag it.
      slider->set_interactable(false);
      progress_ = slider;
      percentage_ = Title(bar, "PercentageLabel", font, "0%");
    }
    patch_ = patch;
  }
}

void TMBKilnUIIntroView::SetVisible(bool visible) {
  SceneObject* canvas = canvas_.get();
  if (canvas && canvas->active_self() != visible) canvas->SetActive(visible);
}

void TMBKilnUIIntroView::Release() {
  // The reference is cleared as well, so a second Release or a later SetVisible finds nothing to
  // do.
  if (SceneObject* canvas = canvas_.get()) canvas->Destroy();
  canvas_ = nullptr;
}

// Can be called over and over: states and texts are set only where they differ from what the
// control holds, the bar's value each time.
void TMBKilnUIIntroView::Show(const TMBPatchPanel& panel, bool loginVisible, const std::string& loginStatus) {
  if (SceneObject* b = login_.get(); b && b->active_self() != loginVisible) b->SetActive(loginVisible);
  if (ui::Text* s = loginStatus_.get(); s && s->text() != loginStatus) s->set_text(loginStatus);
  if (SceneObject* p = patch_.get(); p && p->active_self() != panel.visible) p->SetActive(panel.visible);
  if (ui::Slider* bar = progress_.get()) {
    if (bar->object().active_self() != panel.barVisible) bar->object().SetActive(panel.barVisible);
    bar->set_value(panel.bar);
  }
  if (ui::Text* t = percentage_.get(); t && t->text() != panel.percent) t->set_text(panel.percent);
  if (ui::Text* t = patchDescription_.get(); t && t->text() != panel.description)
    t->set_text(panel.description);
}

}  // namespace tmb
