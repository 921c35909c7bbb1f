/*
 * Builds a window's border, heading, icon and buttons from a template and lends that frame to one
 * window after another. The attacher takes a frame from the pool, copies the window's settings
 * into it and calls Attach, which builds the parts through Prepare on first use and fills them in
 * through Apply for each borrower. Clicks go back as messages to receiver, named by the button
 * settings. A frame with an anchor follows its pose until Detach, after which the attacher returns
 * the frame to the pool.
 */
#include "ui/windows/framework/window_frame.h"

#include <cmath>

#include "core/text.h"
#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/object_pool.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

// Copies the settings only. The layout and the references into it stay empty, so the copy builds
// its own surface in Prepare instead of steering the original's.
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
  // The list holds a shared reference for the frame; a sprite that could not be created is not
  // stored.
  if (s) sprites.push_back(s);
  return s;
}

std::string TMBUIWindowFrame::FormatLabel(const std::string& label) {
  // A leading @ marks a localization key; other text is used as written, apart from its colour
  // markup.
  if (label.starts_with("@")) return TMBKilnUI::ConvertColorMarkup(TMBLocalization::Get(label));
  return TMBKilnUI::ConvertColorMarkup(label);
}

void TMBUIWindowFrame::Prepare() {
  // Each new borrower comes through here again. A second pass would add the click listeners twice
  // and send each message twice.
  if (layout) return;
  if (!font) font = ui::Font::Default();
  SceneObject* so = engine::ObjectTemplate::Instantiate(PooledFrameTemplate, &object(), false);
  TMBPooledFrameLayout* l = so ? so->GetComponent<TMBPooledFrameLayout>() : nullptr;
  // With layout unset the next Attach tries again, and with surface empty the current one stops
  // early.
  if (!l) {
    engine::Log::Warning(std::string("Window frame template missing: ") + PooledFrameTemplate);
    if (so) so->Destroy();
    return;
  }
  layout = l;
  so->set_name("NativeFrame");
  so->SetLayerRecursively(object().layer());
  surface = ui::RectTransform::Of(*so);
  canvas = so->GetComponent<ui::Canvas>();

  border = l->border.get();
  if (border) border->set_sprite(Sprite("TMB_PopUp", "PopUp_Bg01", true));
  heading = l->heading.get();
  icon = l->icon.get();
  close = l->close.get();
  for (const auto& a : l->actions) actions.push_back(a);
  for (const auto& t : l->labels) labels.push_back(t);
  for (const auto& h : l->highlights) highlights.push_back(h);
  // One entry per highlight and one per action, because later code uses the same index for these
  // lists without checking their size.
  highlightStartedAt.assign(highlights.size(), {0, 0});
  actionPositions.assign(actions.size(), {0, 0});

  if (heading) TMBKilnUI::ApplyFont(heading.get(), font);
  // The listeners test this handle before using it, so a click that outlives the frame does
  // nothing.
  engine::ObjectRef<TMBUIWindowFrame> self(this);
  if (close) {
    TMBKilnUI::StyleHeaderClose(close.get(), true);
    close->on_click().AddListener([self] {
      if (self) self->Send("OnClickClose");
    });
  }

  auto highlightSprite = Sprite("TMB_PopUp", "PopUp_Btn01_Fx", false);
  auto disabledSprite = Sprite("TMB_PopUp", "PopUp_Btn01_disable", false);
  // The normal and pressed looks are those of the list footer button.
  std::shared_ptr<engine::Sprite> normalSprite, pressedSprite;
  // This copy of the footer button exists only to read its sprites, which the shared pointers keep
  // after it is destroyed. If the template fails, both stay null.
  if (SceneObject* t = engine::ObjectTemplate::Instantiate(FooterButtonTemplate, &object(), false)) {
    if (ui::Button* b = t->GetComponentInChildren<ui::Button>(true)) {
      if (ui::Image* image = b->image()) normalSprite = image->sprite();
      pressedSprite = b->sprite_state().pressed_sprite;
    }
    t->Destroy();
  }
  for (size_t i = 0; i < actions.size(); ++i) {
    ui::Button* action = actions[i].get();
    if (!action) continue;
    // Apply moves the button, so the authored position is kept here as the base for its offsets;
    // otherwise they would add up from borrower to borrower.
    actionPositions[i] = ui::RectTransform::Of(action->object())->anchored_position();
    if (i < highlights.size())
      if (ui::Image* h = highlights[i].get()) h->set_sprite(highlightSprite);
    if (i < labels.size())
      if (ui::Text* label = labels[i].get()) TMBKilnUI::ApplyFont(label, font);
    TMBKilnUI::ApplyButtonSprites(action, normalSprite, pressedSprite, disabledSprite);
    action->on_click().AddListener([self, i] {
      // Looked up at click time: the borrower may have changed the buttons.
      if (self && i < self->buttons.size()) self->Send(self->buttons[i].functionName);
    });
  }
}

void TMBUIWindowFrame::Apply() {
  if (heading) heading->set_text(FormatLabel(title));
  // A pooled frame may still show the former borrower's icon; one with the same name is kept.
  if (titleIconSpriteName != currentIcon) {
    if (icon && icon->sprite()) {
      // Taken off the list as well, or the frame would hold on to each icon it has shown.
      std::erase(sprites, icon->sprite());
      icon->set_sprite(nullptr);
    }
    // Stored even if no sprite comes of it, so a missing icon is not looked up again until the
    // name changes.
    currentIcon = titleIconSpriteName;
    if (icon && !currentIcon.empty())
      icon->set_sprite(Sprite(currentIcon.starts_with("Pig_") ? "TMB_Pig" : "TMB_Quest", currentIcon, false));
  }
  // An enabled image without a sprite would draw a plain rectangle.
  if (icon) icon->set_enabled(icon->sprite() != nullptr);
  if (close) {
    close->object().SetActive(showTopCloseButton);
    close->set_interactable(true);
    if (auto* g = close->target_graphic()) g->set_raycast_target(true);
  }
  int count = static_cast<int>(buttons.size());
  // A window with more buttons than the template has shows none, not a partial row: four buttons
  // on three slots give 0.
  if (count > static_cast<int>(actions.size())) count = 0;
  const float two = layout ? layout->twoActionSpacing : kTwoActionSpacing;
  const float three = layout ? layout->threeActionSpacing : kThreeActionSpacing;
  float spacing = count == 2 ? two : three;
  for (int i = 0; i < static_cast<int>(actions.size()); ++i) {
    ui::Button* a = actions[static_cast<size_t>(i)].get();
    if (!a) continue;
    a->object().SetActive(i < count);
    // Switched off for hidden buttons too, so no highlight carries over from the former borrower.
    if (static_cast<size_t>(i) < highlights.size())
      if (ui::Image* h = highlights[static_cast<size_t>(i)].get()) h->set_enabled(false);
    if (i >= count) continue;
    a->set_interactable(true);
    if (auto* g = a->target_graphic()) g->set_raycast_target(true);
    // Offsets lie evenly around zero: two buttons get -0.5 and 0.5 times the spacing, three get
    // -1, 0 and 1. A single button gets 0 and stays at its authored place.
    Vector2 p = actionPositions[static_cast<size_t>(i)] +
                Vector2{spacing * (static_cast<float>(i) - static_cast<float>(count - 1) / 2.0f), 0};
    ui::RectTransform::Of(a->object())->set_anchored_position(p);
    if (static_cast<size_t>(i) < labels.size())
      if (ui::Text* l = labels[static_cast<size_t>(i)].get())
        l->set_text(FormatLabel(buttons[static_cast<size_t>(i)].buttonText));
  }
}

// Stretches the frame over an overlay instead of following an anchor; without an overlay the
// surface stays where it is. This form leaves target alone, so a frame that came through Detach
// follows nothing.
void TMBUIWindowFrame::Attach(SceneObject* owner, ui::RectTransform* overlay) {
  receiver = owner;
  Prepare();
  if (!surface) return;
  if (canvas) canvas->set_world_camera(nullptr);
  if (overlay) {
    surface->object().SetParent(&overlay->object(), false);
    surface->object().SetSiblingIndex(0);
    TMBKilnUI::Stretch(surface.get());
  }
  Apply();
}

void TMBUIWindowFrame::Attach(SceneObject* owner, engine::Transform* anchor, engine::Camera* camera,
                              engine::Rect bounds) {
  receiver = owner;
  target = anchor ? &anchor->object() : nullptr;
  Prepare();
  if (!surface) return;
  TMBKilnUI::EnsureEventSystem();
  if (canvas) canvas->set_world_camera(camera);
  surface->set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
  // The middle of bounds: a rect at -320, -429 of size 640 by 858 gives 0, 0.
  surface->transform().set_local_position({bounds.x + bounds.width / 2, bounds.y + bounds.height / 2, 0});
  surface->set_size_delta({bounds.width, bounds.height});
  // Sets the pose now instead of waiting for the next LateUpdate.
  Follow();
  Apply();
}

void TMBUIWindowFrame::Follow() {
  SceneObject* o = target.get();
  if (!o) return;
  engine::Transform* t = &o->transform();
  engine::Transform& self = transform();
  self.set_position(t->position());
  self.set_rotation(t->rotation());
  const engine::Vector3 s = t->lossy_scale();
  const engine::Vector3 p = self.parent() ? self.parent()->lossy_scale() : engine::Vector3::one();
  auto div = [](float a, float b) { return b != 0 ? a / b : a; };
  // Local scale is the anchor's world scale over the parent's: 2 under a parent of 0.5 gives 4. An
  // axis where the parent is 0 takes the anchor's value, which avoids dividing by zero.
  self.set_local_scale({div(s.x, p.x), div(s.y, p.y), div(s.z, p.z)});
}

void TMBUIWindowFrame::LateUpdate() {
  // Done after the Update calls, so an anchor moved there is matched in the same frame.
  Follow();
}

void TMBUIWindowFrame::Detach() {
  // Without a receiver, Send drops any click that still arrives.
  receiver.reset();
  target.reset();
  // An overlay may have taken the surface as its child. It comes back here, so it does not perish
  // with the overlay and is there for the next borrower.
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
  // A repeated request leaves the running pulse alone instead of restarting it.
  if (!h || h->enabled() == highlighted) return;
  h->set_enabled(highlighted);
  if (!highlighted) return;
  const auto& time = engine::Time::Current();
  // Update reads x, in scaled time, for the fade and y, in unscaled time, for the growth. While
  // scaled time stands still, the highlight keeps growing but its alpha holds.
  highlightStartedAt[static_cast<size_t>(index)] = {time.time(), time.unscaled_time()};
  h->set_color(engine::Color::white());
  h->transform().set_local_scale({1, 1, 1});
}

void TMBUIWindowFrame::Send(const std::string& message) {
  // A button with an empty functionName can be clicked but sends nothing.
  if (SceneObject* r = receiver.get(); r && !message.empty()) r->SendMessage(message);
}

void TMBUIWindowFrame::Update() {
  if (!surface) return;
  const auto& time = engine::Time::Current();
  for (size_t i = 0; i < highlights.size(); ++i) {
    ui::Image* h = highlights[i].get();
    if (!h || !h->is_active_and_enabled()) continue;
    // Position within a one-second pulse: 2.3 s after the start gives 0.3, which means alpha 0.7
    // and a width of 1.09.
    auto frac = [](float v) {
      float f = v - std::floor(v);
      return f < 0 ? 0.0f : (f > 1 ? 1.0f : f);
    };
    float t = frac(time.time() - highlightStartedAt[i].x);
    float u = frac(time.unscaled_time() - highlightStartedAt[i].y);
    h->set_color({1, 1, 1, 1 - t});
    h->transform().set_local_scale({1 + 0.3f * u, 1 + 0.3f * u, 1 + u});
  }
}

}  // namespace tmb

namespace tmb {

// ---- TMBUIWindowFrameAttacher ----

void TMBUIWindowFrameAttacher::OnEnable() {
  TMBUIObjectPool* pool = TMBUIObjectPool::instance();
  SceneObject* anchor = target.get();
  // On an early return here or below, frame_ is not set, so OnDisable finds nothing to undo.
  if (!pool || !anchor) return;
  TMBUIWindowFrame* frame = pool->Get<TMBUIWindowFrame>();
  if (!frame) return;
  frame_ = frame;
  // The settings must be in place before Attach, which applies them.
  frame->title = title;
  frame->titleIconSpriteName = titleIconSpriteName;
  frame->showTopCloseButton = showTopCloseButton;
  frame->buttons = buttons;
  TMBUIBinder* binder = TMBUIBinder::instance();
  engine::Camera* camera = binder ? binder->camera() : nullptr;
  if (auto* c = object().GetComponent<ui::Canvas>(); c && camera) {
    c->set_world_camera(camera);
    // In front of the camera at half its depth range, so the frame is neither clipped nor hidden.
    const engine::Transform& ct = camera->transform();
    const engine::Vector3 forward = ct.forward();
    // Measured along the view direction alone, so the sideways position is kept: with a far plane
    // of 1000 and the object 200 ahead, it moves 300 forward.
    const float along = engine::Vector3::Dot(transform().position() - ct.position(), forward);
    transform().set_position(transform().position() + forward * (camera->far_clip_plane() / 2 - along));
  }
  // Used for an anchor without a rect transform: 640 by 858, centred on it.
  engine::Rect bounds{-320, -429, 640, 858};
  if (auto* r = anchor->GetComponent<ui::RectTransform>()) bounds = r->rect();
  frame->Attach(&object(), &anchor->transform(), camera, bounds);
  object().SendMessage("OnWindowFrameAttached");
}

void TMBUIWindowFrameAttacher::OnDisable() {
  TMBUIWindowFrame* frame = frame_.get();
  if (!frame) return;
  // Sent while the frame is still attached, so a handler can undo its changes before the frame
  // goes back.
  object().SendMessage("OnWindowFrameDetached");
  // Must come before Pool, so the frame is not handed out again with this window still as its
  // receiver.
  frame->Detach();
  if (TMBUIObjectPool* pool = TMBUIObjectPool::instance()) pool->Pool(&frame->object());
  frame_.reset();
}

}  // namespace tmb
