/*
 * Builds a window frame in code, lends it to a borrower and passes clicks on to that borrower by
 * message name. Attach notes the receiver, has Prepare build the widgets on first use, moves the
 * surface under the overlay and lets Apply copy the public fields into the widgets; Detach drops
 * the receiver and brings the surface home. The actions, labels, highlights, start times and
 * positions are parallel lists that share one slot index. Update drives the pulse of the
 * highlights that are switched on.
 */
#include "ui/windows/window_frame.h"

#include <cmath>

#include "core/text.h"
#include "engine/time.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/windows/kiln_ui.h"
#include "ui/windows/native_atlas.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

// Copies only the authored fields and the shared font. The surface reference stays empty, so
// Prepare on the copy does not return early; a new authored field must be added here to reach
// copies.
TMBUIWindowFrame::TMBUIWindowFrame(const TMBUIWindowFrame& o)
    : engine::ComponentOf<TMBUIWindowFrame>(o),
      titleIconSpriteName(o.titleIconSpriteName),
      title(o.title),
      showTopCloseButton(o.showTopCloseButton),
      buttons(o.buttons),
      font(o.font) {}

std::shared_ptr<engine::Sprite> TMBUIWindowFrame::Sprite(const std::string& atlas, const std::string& region,
                                                         bool sliced) {
  auto s = TMBNativeAtlas::CreateSprite("UI/Atlas/" + atlas, region, sliced);
  if (s) sprites.push_back(s);
  return s;
}

std::string TMBUIWindowFrame::FormatLabel(const std::string& label) {
  // The key goes to the lookup with its leading @; other text is used as written. Both then pass
  // through the color markup conversion.
  if (label.starts_with("@")) return TMBKilnUI::ConvertColorMarkup(TMBLocalization::Get(label));
  return TMBKilnUI::ConvertColorMarkup(label);
}

void TMBUIWindowFrame::Prepare() {
  if (surface) return;
  if (!font) font = ui::Font::Default();
  ui::RectTransform* s = ui::RectTransform::Create("NativeFrame", &object());
  s->object().SetLayerRecursively(object().layer());
  TMBKilnUI::Stretch(s);
  surface = s;
  SceneObject* so = &s->object();

  border = TMBKilnUI::Image(s, Sprite("TMB_PopUp", "PopUp_Bg01", true), engine::Color::white(), false);
  ui::RectTransform* headingRect = TMBKilnUI::Rect(so, "Heading", {0, 380}, {400, 50});
  heading = TMBKilnUI::Text(headingRect, font, "", 30, engine::Color::white(), ui::TextAnchor::kMiddleCenter);
  ui::RectTransform* iconRect = TMBKilnUI::Rect(so, "Icon", {-230, 380}, {60, 60});
  icon = TMBKilnUI::Image(iconRect, nullptr, engine::Color::white(), false);
  // The click handlers hold this reference instead of a raw pointer and test it, so a click that
  // comes after the frame is gone does nothing.
  engine::ObjectRef<TMBUIWindowFrame> self(this);
  close = TMBKilnUI::CreateHeaderClose(
      so, {280, 380}, TMBKilnUI::HeaderCloseSize,
      [self] {
        if (self) self->Send("OnClickClose");
      },
      true);

  auto highlightSprite = Sprite("TMB_PopUp", "PopUp_Btn01_Fx", false);
  auto disabledSprite = Sprite("TMB_PopUp", "PopUp_Btn01_disable", false);
  for (int i = 0; i < kActionCount; ++i) {
    Vector2 at{0, -360};
    // Made before its action so that it lies behind it; at 200 by 80 it shows past the 180 by 64
    // button.
    ui::RectTransform* hRect = TMBKilnUI::Rect(so, "Highlight" + std::to_string(i), at, {200, 80});
    ui::Image* h = TMBKilnUI::Image(hRect, highlightSprite, engine::Color::white(), false);
    h->set_enabled(false);
    ui::RectTransform* aRect = TMBKilnUI::Rect(so, "Action" + std::to_string(i), at, {180, 64});
    ui::Image* aImage = TMBKilnUI::Image(aRect, nullptr, engine::Color::white(), true);
    ui::Button* action = TMBKilnUI::Button(
        aImage,
        [self, i] {
          // Looked up at click time: the borrower may have changed the buttons.
          if (self && i < static_cast<int>(self->buttons.size()))
            self->Send(self->buttons[static_cast<size_t>(i)].functionName);
        },
        nullptr, nullptr);
    TMBKilnUI::ApplyButtonSprites(action, nullptr, nullptr, disabledSprite);
    ui::RectTransform* lRect = ui::RectTransform::Create("Label", &aRect->object());
    TMBKilnUI::Stretch(lRect);
    labels.push_back(
        TMBKilnUI::Text(lRect, font, "", 26, engine::Color::white(), ui::TextAnchor::kMiddleCenter));
    actions.push_back(action);
    highlights.push_back(h);
    highlightStartedAt.push_back({0, 0});
    actionPositions.push_back(at);
  }
}

void TMBUIWindowFrame::Apply() {
  if (heading) heading->set_text(FormatLabel(title));
  // The sprite is made anew only when the name changes; the old one leaves the keep list first, so
  // repeated loans do not pile up icons.
  if (titleIconSpriteName != currentIcon) {
    if (icon && icon->sprite()) {
      std::erase(sprites, icon->sprite());
      icon->set_sprite(nullptr);
    }
    currentIcon = titleIconSpriteName;
    if (icon && !currentIcon.empty())
      icon->set_sprite(Sprite(currentIcon.starts_with("Pig_") ? "TMB_Pig" : "TMB_Quest", currentIcon, false));
  }
  if (icon) icon->set_enabled(icon->sprite() != nullptr);
  if (close) {
    close->object().SetActive(showTopCloseButton);
    close->set_interactable(true);
    if (auto* g = close->target_graphic()) g->set_raycast_target(true);
  }
  int count = static_cast<int>(buttons.size());
  // With more buttons than slots none is shown: four entries give a count of 0, and every slot is
  // switched off below.
  if (count > static_cast<int>(actions.size())) count = 0;
  float spacing = count == 2 ? kTwoActionSpacing : kThreeActionSpacing;
  for (int i = 0; i < static_cast<int>(actions.size()); ++i) {
    ui::Button* a = actions[static_cast<size_t>(i)].get();
    if (!a) continue;
    a->object().SetActive(i < count);
    if (ui::Image* h = highlights[static_cast<size_t>(i)].get()) h->set_enabled(false);
    if (i >= count) continue;
    // A former borrower may have disabled this slot through SetActionEnabled, so each loan starts
    // with it usable again.
    a->set_interactable(true);
    if (auto* g = a->target_graphic()) g->set_raycast_target(true);
    // Centres the row around the stored position, not the current one, so repeated calls do not
    // drift. Two buttons sit at 236 * (0 - 0.5) = -118 and +118, three at -189, 0 and 189, and a
    // single one at 0.
    Vector2 p = actionPositions[static_cast<size_t>(i)] +
                Vector2{spacing * (static_cast<float>(i) - static_cast<float>(count - 1) / 2.0f), 0};
    ui::RectTransform::Of(a->object())->set_anchored_position(p);
    if (ui::Text* l = labels[static_cast<size_t>(i)].get())
      l->set_text(FormatLabel(buttons[static_cast<size_t>(i)].buttonText));
  }
}

void TMBUIWindowFrame::Attach(SceneObject* owner, ui::RectTransform* overlay) {
  receiver = owner;
  Prepare();
  if (overlay) {
    surface->object().SetParent(&overlay->object(), false);
    surface->object().SetSiblingIndex(0);
    TMBKilnUI::Stretch(surface.get());
  }
  Apply();
}

void TMBUIWindowFrame::Detach() {
  // Without a receiver, Send drops clicks that still arrive after the loan.
  receiver.reset();
  if (surface && surface->object().parent() != &object()) surface->object().SetParent(&object(), true);
}

void TMBUIWindowFrame::SetTitle(const std::string& value) {
  title = value;
  if (heading) heading->set_text(FormatLabel(value));
}

ui::Button* TMBUIWindowFrame::Action(int index) const {
  return index >= 0 && index < static_cast<int>(actions.size()) ? actions[static_cast<size_t>(index)].get()
                                                                : nullptr;
}

ui::Image* TMBUIWindowFrame::Highlight(int index) const {
  return index >= 0 && index < static_cast<int>(highlights.size())
             ? highlights[static_cast<size_t>(index)].get()
             : nullptr;
}

void TMBUIWindowFrame::SetActionEnabled(int index, bool enabled) {
  ui::Button* a = Action(index);
  if (!a) return;
  a->set_interactable(enabled);
  SetActionHighlighted(index, enabled);
}

void TMBUIWindowFrame::SetActionHighlighted(int index, bool highlighted) {
  ui::Image* h = Highlight(index);
  // A call that changes nothing stops here, so asking for the highlight again, even each frame,
  // does not restart its pulse.
  if (!h || h->enabled() == highlighted) return;
  h->set_enabled(highlighted);
  if (!highlighted) return;
  const auto& time = engine::Time::Current();
  highlightStartedAt[static_cast<size_t>(index)] = {time.time(), time.unscaled_time()};
  h->set_color(engine::Color::white());
  h->transform().set_local_scale({1, 1, 1});
}

void TMBUIWindowFrame::Send(const std::string& message) {
  if (SceneObject* r = receiver.get(); r && !message.empty()) r->SendMessage(message);
}

void TMBUIWindowFrame::Update() {
  if (!surface) return;
  const auto& time = engine::Time::Current();
  for (size_t i = 0; i < highlights.size(); ++i) {
    ui::Image* h = highlights[i].get();
    if (!h || !h->is_active_and_enabled()) continue;
    // Keeps the part after the point, so the pulse repeats each second: 2.25 becomes 0.25, which
    // gives alpha 0.75 and a width and height scale of 1.075.
    auto frac = [](float v) {
      float f = v - std::floor(v);
      return f < 0 ? 0.0f : (f > 1 ? 1.0f : f);
    };
    // The fade runs on game time and the growth on unscaled time, so while game time stands still
    // the fade holds and the growth goes on.
    float t = frac(time.time() - highlightStartedAt[i].x);
    float u = frac(time.unscaled_time() - highlightStartedAt[i].y);
    h->set_color({1, 1, 1, 1 - t});
    h->transform().set_local_scale({1 + 0.3f * u, 1 + 0.3f * u, 1 + u});
  }
}

}  // namespace tmb
