/*
 * Derives the look of interactive controls from a few input flags and builds buttons, toggles and
 * sliders on top. Pointer and selection events set flags, then EvaluateAndTransition works out the
 * state and redraws when it differs from the one shown. Toggles report to their group, which
 * switches the others off; sliders map a pointer position to a value and the value back to
 * anchors. Classes that override an event or enable hook of Selectable call the base version too,
 * since the flags are kept there.
 */
#include "engine/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"
#include "engine/ui/canvas.h"

namespace engine::ui {

// ---------------------------------------------------------------- selectable

void Selectable::set_interactable(bool i) {
  // Set before the selection is cleared, so any state worked out on the way already reads
  // disabled.
  interactable_ = i;
  if (!i && pointer_down_) pointer_down_ = false;
  if (!i) {
    if (EventSystem* es = EventSystem::Current(runtime()); es && es->current_selected_object() == &object())
      es->SetSelectedGameObject(nullptr);
  }
  EvaluateAndTransition();
}

// A canvas group can change without this control being told; Update picks that up by evaluating
// again.
bool Selectable::IsInteractable() const {
  return interactable_ && CanvasGroup::AllowsInteraction(object());
}

void Selectable::set_transition(Transition t) {
  transition_ = t;
  // The state may be the same as before, so the cache is dropped to have the new setting drawn.
  // The setters below do the same.
  shown_valid_ = false;
  EvaluateAndTransition();
}
void Selectable::set_colors(const ColorBlock& c) {
  colors_ = c;
  shown_valid_ = false;
  EvaluateAndTransition();
}
void Selectable::set_sprite_state(SpriteState s) {
  sprite_state_ = std::move(s);
  shown_valid_ = false;
  EvaluateAndTransition();
}
void Selectable::set_target_graphic(Graphic* g) {
  target_graphic_ = g;
  shown_valid_ = false;
  EvaluateAndTransition();
}

// The order is the priority: a selected control under the pointer shows selected, not highlighted.
// A press shows only while the pointer is inside; dragged off, the control falls back to selected
// or normal, and dragged back it shows pressed again.
SelectionState Selectable::current_selection_state() const {
  if (!IsInteractable()) return SelectionState::kDisabled;
  if (pointer_down_ && pointer_inside_) return SelectionState::kPressed;
  if (has_selection_) return SelectionState::kSelected;
  if (pointer_inside_) return SelectionState::kHighlighted;
  return SelectionState::kNormal;
}

void Selectable::Select() {
  // has_selection_ is not touched here; it follows from OnSelect, which keeps the event system the
  // one owner of the selection.
  if (EventSystem* es = EventSystem::Current(runtime())) es->SetSelectedGameObject(&object());
}

void Selectable::EvaluateAndTransition() {
  // Setters may run before the component is attached or enabled. The cache stays as it is then,
  // and OnEnable draws the state afresh.
  if (!object_ptr() || !is_active_and_enabled()) return;
  SelectionState s = current_selection_state();
  if (shown_valid_ && s == shown_) return;
  // Recorded before the transition runs, so a target without a graphic is not retried every frame;
  // set_target_graphic drops the cache when one arrives.
  shown_ = s;
  shown_valid_ = true;
  DoStateTransition(s);
}

void Selectable::DoStateTransition(SelectionState state) {
  Graphic* g = target_graphic();
  switch (transition_) {
    case Transition::kColorTint: {
      if (!g) return;
      const ColorBlock& c = colors_;
      Color tint = state == SelectionState::kHighlighted ? c.highlighted_color
                   : state == SelectionState::kPressed   ? c.pressed_color
                   : state == SelectionState::kSelected  ? c.selected_color
                   : state == SelectionState::kDisabled  ? c.disabled_color
                                                         : c.normal_color;
      g->CrossFadeColor(tint * c.color_multiplier, c.fade_duration, true, true);
      break;
    }
    case Transition::kSpriteSwap: {
      Image* img = image();
      if (!img) return;
      std::shared_ptr<Sprite> s = state == SelectionState::kHighlighted ? sprite_state_.highlighted_sprite
                                  : state == SelectionState::kPressed   ? sprite_state_.pressed_sprite
                                  : state == SelectionState::kSelected  ? sprite_state_.selected_sprite
                                  : state == SelectionState::kDisabled  ? sprite_state_.disabled_sprite
                                                                        : nullptr;
      // Null, as in the normal state, removes the override.
      img->set_override_sprite(s);
      break;
    }
    case Transition::kNone:
    case Transition::kAnimation:
      break;
  }
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != InputButton::kLeft) return;
  // With navigation off, a click does not take the selection away from the control that has it.
  if (IsInteractable() && navigation_ != NavigationMode::kNone) {
    if (EventSystem* es = e.event_system()) es->SetSelectedGameObject(&object(), e);
  }
  // Recorded for a disabled control too, which still shows disabled because that is tested first.
  pointer_down_ = true;
  EvaluateAndTransition();
}

void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != InputButton::kLeft) return;
  pointer_down_ = false;
  EvaluateAndTransition();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointer_inside_ = true;
  EvaluateAndTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointer_inside_ = false;
  EvaluateAndTransition();
}

void Selectable::OnSelect(BaseEventData&) {
  has_selection_ = true;
  EvaluateAndTransition();
}

void Selectable::OnDeselect(BaseEventData&) {
  has_selection_ = false;
  EvaluateAndTransition();
}

void Selectable::Awake() {
  if (!target_graphic_) target_graphic_ = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
  shown_valid_ = false;
  EvaluateAndTransition();
}

void Selectable::OnDisable() {
  // A control disabled under the pointer cannot count on the matching up, exit or deselect events,
  // so it would come back pressed or highlighted.
  pointer_down_ = pointer_inside_ = has_selection_ = false;
  if (Graphic* g = target_graphic()) {
    // Takes the control's effect off the graphic without a fade, so that nothing of the last state
    // remains on it.
    if (transition_ == Transition::kColorTint) g->CrossFadeColor(Color::white(), 0, true, true);
    if (transition_ == Transition::kSpriteSwap)
      if (Image* img = image()) img->set_override_sprite(nullptr);
  }
  shown_valid_ = false;
}

void Selectable::Update() {
  EvaluateAndTransition();
}

// ---------------------------------------------------------------- button

void Button::Press() {
  // Checked here so that clicks, submits and calls from code obey the same rule.
  if (!is_active_and_enabled() || !IsInteractable()) return;
  on_click_.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::kLeft) return;
  Press();
}

void Button::OnSubmit(BaseEventData&) {
  Press();
}

// ---------------------------------------------------------------- toggle

void Toggle::set_graphic(Graphic* g) {
  graphic_ = g;
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic_.get()) g->CrossFadeAlpha(is_on_ ? 1.0f : 0.0f, 0, true);
}

void Toggle::set_group(ToggleGroup* g) {
  if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
  group_ = g;
  // An inactive toggle joins later, in OnEnable. One that is on when it joins wins, and the others
  // in the group go off.
  if (g && is_active_and_enabled()) g->RegisterToggle(this);
  if (g && is_on_ && is_active_and_enabled()) g->NotifyToggleOn(this);
}

void Toggle::Set(bool on, bool notify) {
  // No change means no event, which also ends loops where a listener sets the same value again.
  if (is_on_ == on) return;
  // The refusal applies while at most one toggle of the group is on. With two on, either may still
  // go off, which EnsureValidState relies on to get down to one.
  ToggleGroup* g = group_.get();
  // A group that refuses switch-off keeps its one toggle on.
  if (!on && g && !g->allow_switch_off() && is_active_and_enabled() && g->ActiveToggles().size() <= 1 &&
      !g->toggles().empty())
    return;
  // Stored before the group is told, so listeners of the toggles going off already see this one
  // on. Their events come before this toggle's own.
  is_on_ = on;
  if (on && g && is_active_and_enabled()) g->NotifyToggleOn(this, notify);
  ShowGraphic();
  if (notify) on_value_changed_.Invoke(is_on_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::kLeft) return;
  if (!is_active_and_enabled() || !IsInteractable()) return;
  set_is_on(!is_on_);
}

void Toggle::OnSubmit(BaseEventData&) {
  if (!is_active_and_enabled() || !IsInteractable()) return;
  set_is_on(!is_on_);
}

void Toggle::OnEnable() {
  // The base call comes first to draw the state; joining the group after it may switch other
  // toggles off.
  Selectable::OnEnable();
  if (ToggleGroup* g = group_.get()) {
    g->RegisterToggle(this);
    if (is_on_) g->NotifyToggleOn(this);
  }
  ShowGraphic();
}

void Toggle::OnDisable() {
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
  Selectable::OnDisable();
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
}

// Registering twice has no effect, so set_group and OnEnable need not know of each other.
void ToggleGroup::RegisterToggle(Toggle* t) {
  for (auto& r : toggles_)
    if (r.get() == t) return;
  toggles_.emplace_back(t);
}

// Also sweeps out empty references. An unknown toggle is no error: OnDestroy may repeat what
// OnDisable already did.
void ToggleGroup::UnregisterToggle(Toggle* t) {
  std::erase_if(toggles_, [t](const ObjectRef<Toggle>& r) { return !r || r.get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool send_callback) {
  // Listeners may add or remove toggles during the loop, which would invalidate iteration over the
  // member itself.
  auto copy = toggles_;
  for (auto& r : copy) {
    Toggle* t = r.get();
    if (!t || t == toggle || !t->is_on_) continue;
    // Written directly and not through Set, so the group's refusal to switch off plays no part
    // here.
    t->is_on_ = false;
    t->ShowGraphic();
    if (send_callback) t->on_value_changed_.Invoke(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  return GetFirstActiveToggle() != nullptr;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (auto& r : toggles_)
    if (r && r->is_on()) out.push_back(r.get());
  return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  for (auto& r : toggles_)
    if (r && r->is_on()) return r.get();
  return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool send_callback) {
  const bool old = allow_switch_off_;
  // Without this the last toggle would refuse to go off. Once the old value is back, the group may
  // have none on although it does not allow that, until EnsureValidState or a click turns one on.
  allow_switch_off_ = true;
  auto copy = toggles_;
  for (auto& r : copy)
    if (Toggle* t = r.get()) t->Set(false, send_callback);
  allow_switch_off_ = old;
}

void ToggleGroup::EnsureValidState() {
  if (!allow_switch_off_ && !AnyTogglesOn() && !toggles_.empty()) {
    if (Toggle* t = toggles_.front().get()) t->set_is_on(true);
  }
  // Keeps the first in registration order: with A, B and C on, B and C go off.
  auto on = ActiveToggles();
  for (size_t i = 1; i < on.size(); ++i) on[i]->Set(false, true);
}

// ---------------------------------------------------------------- slider

float Slider::normalized_value() const {
  // Guards against dividing by an empty range.
  return max_ == min_ ? 0.0f : InverseLerp(min_, max_, value_);
}

void Slider::set_normalized_value(float n) {
  set_value(LerpUnclamped(min_, max_, Clamp01(n)));
}

void Slider::Set(float v, bool notify) {
  // The limits may be given in reverse, so they are sorted for the clamp.
  float lo = std::min(min_, max_), hi = std::max(min_, max_);
  v = Clamp(v, lo, hi);
  if (whole_) v = std::round(v);
  // Compared after rounding: dragging a whole-number slider from 3.6 to 4.2 stays at 4 and raises
  // one event, not two. The visuals are still refreshed.
  if (v == value_) {
    UpdateVisuals();
    return;
  }
  value_ = v;
  UpdateVisuals();
  if (notify) on_value_changed_.Invoke(value_);
}

void Slider::UpdateVisuals() {
  const float n = normalized_value();
  const bool vertical =
      direction_ == SliderDirection::kBottomToTop || direction_ == SliderDirection::kTopToBottom;
  const bool reverse =
      direction_ == SliderDirection::kRightToLeft || direction_ == SliderDirection::kTopToBottom;
  // Anchors are written along the direction of travel and the other axis keeps its own. At n = 0.3
  // the fill spans 0..0.3, or 0.7..1 reversed, and the handle sits at 0.3 or 0.7. In a parent 200
  // wide with no size delta, that fill is 60 wide.
  const int a = vertical ? 1 : 0;
  if (RectTransform* f = fill_.get()) {
    Vector2 mn = f->anchor_min(), mx = f->anchor_max();
    if (a == 0) {
      if (reverse) {
        mn.x = 1 - n;
        mx.x = 1;
      } else {
        mn.x = 0;
        mx.x = n;
      }
    } else {
      if (reverse) {
        mn.y = 1 - n;
        mx.y = 1;
      } else {
        mn.y = 0;
        mx.y = n;
      }
    }
    f->set_anchors(mn, mx);
  }
  if (RectTransform* h = handle_.get()) {
    Vector2 mn = h->anchor_min(), mx = h->anchor_max();
    const float p = reverse ? 1 - n : n;
    if (a == 0)
      mn.x = mx.x = p;
    else
      mn.y = mx.y = p;
    h->set_anchors(mn, mx);
  }
}

void Slider::UpdateDrag(const PointerEventData& e) {
  // UpdateVisuals places the handle as a fraction of its parent, so the pointer has to be measured
  // against that same parent for the handle to land under it.
  RectTransform* area = handle_ && handle_->parent_rect() ? handle_->parent_rect()
                        : fill_ && fill_->parent_rect()   ? fill_->parent_rect()
                                                          : RectTransform::Of(object());
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, e.position, e.press_event_camera(),
                                                                &local))
    return;
  Rect r = area->rect();
  const bool vertical =
      direction_ == SliderDirection::kBottomToTop || direction_ == SliderDirection::kTopToBottom;
  const bool reverse =
      direction_ == SliderDirection::kRightToLeft || direction_ == SliderDirection::kTopToBottom;
  // With xMin -100 and width 200, a local x of -40 gives 0.3, or 0.7 when reversed. An area
  // without extent gives 0 before the reversal.
  float n = vertical ? (r.height > 0 ? (local.y - r.yMin()) / r.height : 0)
                     : (r.width > 0 ? (local.x - r.xMin()) / r.width : 0);
  // The pointer may leave the area during a drag; the value then stays at the nearer end.
  n = Clamp01(n);
  set_normalized_value(reverse ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& e) {
  // The base records the press and the selection first; the value then jumps to the pointer
  // without waiting for a drag.
  Selectable::OnPointerDown(e);
  if (e.button != InputButton::kLeft || !IsInteractable()) return;
  UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
  if (e.button != InputButton::kLeft || !is_active_and_enabled() || !IsInteractable()) return;
  UpdateDrag(e);
}

}  // namespace engine::ui
