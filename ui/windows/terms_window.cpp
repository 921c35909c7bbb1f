/*
 * Builds the consent screen in code and watches its two switches. Awake makes the canvas, the
 * frame and one section per document, then routes both switches to CheckAccepted. OnEnable hides
 * the canvas group, begins the modal and starts the delayed reveal, while OnDisable stops the
 * routine and ends the modal. Once CheckAccepted sees both switches on, it destroys the window and
 * then messages the waiting object.
 */
#include "ui/windows/terms_window.h"

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "platform/analytics.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb {

namespace {

namespace ui = engine::ui;

// One document with its switch: "Document/Text" and "Agree".
ui::Toggle* TermsSection(engine::SceneObject* frame, const char* name, float y,
                         const std::optional<std::string>& text, const std::shared_ptr<ui::Font>& font) {
  ui::RectTransform* section = TMBKilnUI::Rect(frame, name, {0, y}, {560, 380});
  ui::RectTransform* document = TMBKilnUI::Rect(&section->object(), "Document", {0, 30}, {540, 300});
  TMBKilnUI::Image(document, nullptr, {1, 1, 1, 0.9f}, false);
  ui::RectTransform* body = TMBKilnUI::Rect(&document->object(), "Text", {0, 0}, {520, 290});
  // A document without text is shown empty; its switch is still made and still has to be turned
  // on.
  TMBKilnUI::Text(body, font, TMBKilnUI::ConvertColorMarkup(text.value_or("")), 18, {0.2f, 0.2f, 0.2f, 1},
                  ui::TextAnchor::kUpperLeft);
  ui::RectTransform* agree = TMBKilnUI::Rect(&section->object(), "Agree", {0, -160}, {300, 44});
  TMBKilnUI::Image(agree, nullptr, {1, 1, 1, 0.3f}, true);
  auto* toggle = agree->object().AddComponent<ui::Toggle>();
  ui::RectTransform* mark = TMBKilnUI::Rect(&agree->object(), "Checkmark", {-130, 0}, {32, 32});
  toggle->set_graphic(TMBKilnUI::Image(mark, nullptr, {1.0f, 0.45f, 0.45f, 1}, false));
  return toggle;
}

}  // namespace

void TMBUIWindowTerms::Awake() {
  ui::RectTransform* modal = TMBKilnUI::CreateModal("TermsCanvas");
  modal->object().SetParent(&object(), false);
  canvas = modal->object().GetComponent<ui::Canvas>();
  visibility = modal->object().AddComponent<ui::CanvasGroup>();
  ui::RectTransform* content = ui::RectTransform::Create("TermsContent", &modal->object());
  TMBKilnUI::Stretch(content);
  engine::SceneObject* frame = &TMBKilnUI::Rect(&content->object(), "Frame", {0, 0}, {600, 900})->object();
  const auto font = TMBKilnUI::ResolveFont(termsFont);
  // The sections are 380 high and centred at 220 and -220, so they cover 30 to 410 and -410 to
  // -30. That leaves a gap of 60 between them and a margin of 40 inside the 900 high frame.
  serviceConsent = TermsSection(frame, "Service", 220, serviceTerms, font);
  privacyConsent = TermsSection(frame, "Privacy", -220, privacyPolicy, font);
  for (ui::Text* label : content->object().GetComponentsInChildren<ui::Text>(true))
    TMBKilnUI::ApplyFont(label, font);
  // The listeners hold a handle and test it, so a switch that changes after the window is gone
  // does nothing.
  engine::ObjectRef<TMBUIWindowTerms> self(this);
  for (ui::Toggle* t : {serviceConsent.get(), privacyConsent.get()})
    t->on_value_changed().AddListener([self](bool) {
      if (TMBUIWindowTerms* w = self.get()) w->CheckAccepted();
    });
}

void TMBUIWindowTerms::OnEnable() {
  if (visibility) {
    visibility->set_alpha(0);
    visibility->set_interactable(false);
  }
  TMBKilnUI::BeginModal(&object(), canvas.get());
  StartRoutine("Reveal", Reveal());
}

engine::Routine TMBUIWindowTerms::Reveal() {
  co_await engine::WaitSeconds{RevealSeconds};
  if (visibility) {
    visibility->set_alpha(1);
    visibility->set_interactable(true);
  }
}

void TMBUIWindowTerms::OnDisable() {
  // A reveal still waiting must not outlive the disabling; the next OnEnable hides the group and
  // starts a new wait.
  StopRoutine("Reveal");
  TMBKilnUI::EndModal(&object());
}

void TMBUIWindowTerms::CheckAccepted() {
  // Runs on every change of either switch, so with only one on it returns here. The accepted flag
  // keeps a later change from reporting and destroying a second time.
  if (accepted || !serviceConsent || !privacyConsent || !serviceConsent->is_on() || !privacyConsent->is_on())
    return;
  accepted = true;
  if (platform::Analytics* sdk = platform::Analytics::Instance())
    sdk->FirstTimeExperience("agreePolicyCompleted");
  // Copied to a local first, because the member belongs to the window that is destroyed before the
  // message goes out.
  engine::ObjectRef<engine::SceneObject> receiver = destroyMessageReceiver;
  object().SetActive(false);
  object().Destroy();
  if (engine::SceneObject* r = receiver.get()) r->SendMessage(DestroyedMessage);
}

}  // namespace tmb
