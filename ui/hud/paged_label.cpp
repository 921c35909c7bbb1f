/*
 * Shows a list of texts one page at a time, passing each through default colour wrapping and
 * markup conversion to whichever label is present. Set starts at the first page and Next advances,
 * replaying the notify animation. ShowCatArrival moves the balloon into a modal overlay that it
 * keeps a handle to; OnDisable ends the modal state and OnDestroy removes the overlay.
 */
#include "ui/hud/paged_label.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "engine/media/animation.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb {

using engine::SceneObject;
namespace ui = engine::ui;

// The font, markup and background are prepared only when a rich-text label exists; a balloon using
// nativeLabel skips them. The scene event is subscribed in both cases if there is a router.
void TMBUIPagedLabel::Awake() {
  if (ui::Text* label = balloonLabel.get()) {
    TMBKilnUI::ApplyFont(label, balloonFont);
    label->set_text(TMBKilnUI::ConvertColorMarkup(label->text()));
    balloonSprite = TMBNativeAtlas::CreateSprite(balloonAtlas, balloonRegion, false);
    if (ui::Image* background = balloonBackground.get()) background->set_sprite(balloonSprite);
  }
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  if (TMBGlobalEventRouter* r = binder ? binder->router() : nullptr) {
    subscriptions_.On(r->evt_SceneLoadingEnded, this, &TMBUIPagedLabel::Evt_SceneLoadingEnded);
    _registered = true;
  }
}

void TMBUIPagedLabel::OnDestroy() {
  if (ui::RectTransform* overlay = arrivalOverlay.get()) overlay->object().Destroy();
  balloonSprite.reset();
  // The shutdown test comes first so that the binder is not asked for while it is going away.
  if (_registered && !TMBGlobalBinder::IsShuttingDown())
    if (TMBGlobalBinder::instance()->router()) subscriptions_.Clear();
}

// A balloon never survives a scene load.
void TMBUIPagedLabel::Evt_SceneLoadingEnded() {
  object().SetActive(false);
}

// An empty list shows an empty text and still leaves the page at 0.
void TMBUIPagedLabel::Set(std::vector<std::string> texts) {
  _texts = std::move(texts);
  _currentPage = 0;
  SetLabel(_texts.empty() ? std::string() : _texts[0]);
}

void TMBUIPagedLabel::SetLabel(const std::string& text) {
  SetText(TMBGlobalUtil::WrapDefaultColorTag(text));
}

// The rich-text label wins when both are set; the HUD graphic is used only without it.
void TMBUIPagedLabel::SetText(const std::string& text) {
  const std::string shown = TMBKilnUI::ConvertColorMarkup(text);
  if (ui::Text* label = balloonLabel.get())
    label->set_text(shown);
  else if (TMBKilnUIHudGraphic* g = nativeLabel.get())
    g->SetText(shown);
}

// With three texts, pages 0 and 1 have a next page and page 2 does not, as 2 + 1 is not below 3.
// Before Start the answer can be true although the page has not moved.
bool TMBUIPagedLabel::Next() {
  const bool hasNext = _currentPage + 1 < static_cast<int>(_texts.size());
  if (!hasNext || !_started) return hasNext;
  ++_currentPage;
  SetLabel(_texts[static_cast<size_t>(_currentPage)]);
  if (auto* animation = object().GetComponentInChildren<engine::Animation>(true))
    animation->Play(notifyClipName);
  return true;
}

// balloonLayer starts at -1, so the first pass normally applies the layer; later passes do work
// only after a change.
void TMBUIPagedLabel::LateUpdate() {
  ui::Text* label = balloonLabel.get();
  if (!label || object().layer() == balloonLayer) return;
  // The balloon takes the layer of the object that carries it.
  balloonLayer = object().layer();
  label->object().set_layer(balloonLayer);
  if (ui::Image* background = balloonBackground.get()) background->object().set_layer(balloonLayer);
}

// The full-screen Continue image is transparent but takes touches. The balloon is reparented first
// and then centred, raised by 90 and reset to unit scale, so its former parent does not affect its
// place.
void TMBUIPagedLabel::ShowCatArrival(std::function<void()> onContinue) {
  ui::RectTransform* overlay = TMBKilnUI::CreateModal("CatArrivalDialogue");
  arrivalOverlay = overlay;
  ui::RectTransform* cont = TMBKilnUI::Rect(&overlay->object(), "Continue", {0, 0}, {0, 0});
  TMBKilnUI::Stretch(cont);
  ui::Image* image = TMBKilnUI::Image(cont, nullptr, {0, 0, 0, 0}, true);
  TMBKilnUI::Button(image, std::move(onContinue), nullptr, nullptr);
  object().SetParent(&overlay->object(), false);
  ui::RectTransform* self = ui::RectTransform::Of(object());
  self->set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
  self->set_anchored_position({0, 90});
  transform().set_local_position({transform().local_position().x, transform().local_position().y, 0});
  transform().set_local_scale({1, 1, 1});
  object().SetActive(true);
  // Last, so a tap anywhere lands on it.
  cont->object().SetSiblingIndex(overlay->object().child_count() - 1);
  TMBKilnUI::BeginModal(&object(), overlay->object().GetComponent<ui::Canvas>());
}

// Closes what BeginModal opened, using the same object as key. The overlay's canvas and raycaster
// are switched off too, so it neither draws nor catches taps while it waits for OnDestroy.
void TMBUIPagedLabel::OnDisable() {
  TMBKilnUI::EndModal(&object());
  if (ui::RectTransform* overlay = arrivalOverlay.get()) {
    if (auto* c = overlay->object().GetComponent<ui::Canvas>()) c->set_enabled(false);
    if (auto* r = overlay->object().GetComponent<ui::GraphicRaycaster>()) r->set_enabled(false);
  }
}

}  // namespace tmb
