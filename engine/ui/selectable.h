#pragma once

// Controls that take pointer input: the selectable base (interactable flag, transitions, state),
// button, toggle with groups, and slider.
//
// State: disabled when not interactable (itself or a canvas group above); else pressed while a pointer
// that went down on it is held and inside; highlighted while a pointer is over it; selected while it
// is the event system's selection; normal otherwise.

#include <memory>
#include <vector>

#include "engine/resources.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_event.h"

namespace engine::ui {

enum class Transition { kNone, kColorTint, kSpriteSwap, kAnimation };
enum class SelectionState { kNormal, kHighlighted, kPressed, kSelected, kDisabled };
enum class NavigationMode { kNone, kHorizontal, kVertical, kAutomatic, kExplicit };

struct ColorBlock {
  Color normal_color = Color::white();
  Color highlighted_color{0.9607843f, 0.9607843f, 0.9607843f, 1};
  Color pressed_color{0.7843137f, 0.7843137f, 0.7843137f, 1};
  Color selected_color{0.9607843f, 0.9607843f, 0.9607843f, 1};
  Color disabled_color{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
  float color_multiplier = 1;
  float fade_duration = 0.1f;
};

struct SpriteState {
  std::shared_ptr<Sprite> highlighted_sprite;
  std::shared_ptr<Sprite> pressed_sprite;
  std::shared_ptr<Sprite> selected_sprite;
  std::shared_ptr<Sprite> disabled_sprite;
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  bool interactable() const { return interactable_; }
  void set_interactable(bool i);
  // Its own flag and every canvas group above.
  bool IsInteractable() const;
  Transition transition() const { return transition_; }
  void set_transition(Transition t);
  const ColorBlock& colors() const { return colors_; }
  void set_colors(const ColorBlock& c);
  const SpriteState& sprite_state() const { return sprite_state_; }
  void set_sprite_state(SpriteState s);
  Graphic* target_graphic() const { return target_graphic_.get(); }
  void set_target_graphic(Graphic* g);
  Image* image() const { return dynamic_cast<Image*>(target_graphic()); }
  NavigationMode navigation() const { return navigation_; }
  void set_navigation(NavigationMode n) { navigation_ = n; }

  SelectionState current_selection_state() const;
  bool is_pointer_inside() const { return pointer_inside_; }
  bool is_pointer_down() const { return pointer_down_; }
  // Makes it the selection of the current event system.
  void Select();

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnSelect(BaseEventData& e) override;
  void OnDeselect(BaseEventData& e) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Follows canvas-group changes, which send no event.
  void Update() override;

 protected:
  Selectable() = default;
  Selectable(const Selectable&) = default;
  void EvaluateAndTransition();
  virtual void DoStateTransition(SelectionState state);

 private:
  bool interactable_ = true;
  Transition transition_ = Transition::kColorTint;
  ColorBlock colors_;
  SpriteState sprite_state_;
  ObjectRef<Graphic> target_graphic_;
  NavigationMode navigation_ = NavigationMode::kAutomatic;
  bool pointer_inside_ = false;
  bool pointer_down_ = false;
  bool has_selection_ = false;
  SelectionState shown_ = SelectionState::kNormal;
  bool shown_valid_ = false;
};

class Button : public ComponentOf<Button, Selectable>, public IPointerClickHandler, public ISubmitHandler {
 public:
  UiEvent<>& on_click() { return on_click_; }
  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override;
  // What a click does, for code that presses the button itself.
  void Press();

 private:
  UiEvent<> on_click_;
};

class ToggleGroup;

class Toggle : public ComponentOf<Toggle, Selectable>, public IPointerClickHandler, public ISubmitHandler {
 public:
  bool is_on() const { return is_on_; }
  void set_is_on(bool on) { Set(on, true); }
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }
  // The check mark: enabled exactly while on.
  Graphic* graphic() const { return graphic_.get(); }
  void set_graphic(Graphic* g);
  ToggleGroup* group() const { return group_.get(); }
  void set_group(ToggleGroup* g);
  UiEvent<bool>& on_value_changed() { return on_value_changed_; }

  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit(BaseEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void ShowGraphic();
  bool is_on_ = false;
  ObjectRef<Graphic> graphic_;
  ObjectRef<ToggleGroup> group_;
  UiEvent<bool> on_value_changed_;
};

// At most one toggle of the group is on; with allow_switch_off false, a click on the one that is on
// keeps it on.
class ToggleGroup : public ComponentOf<ToggleGroup> {
 public:
  bool allow_switch_off() const { return allow_switch_off_; }
  void set_allow_switch_off(bool a) { allow_switch_off_ = a; }
  void RegisterToggle(Toggle* t);
  void UnregisterToggle(Toggle* t);
  // Turns the others off (notifying them, or not).
  void NotifyToggleOn(Toggle* toggle, bool send_callback = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* GetFirstActiveToggle() const;
  void SetAllTogglesOff(bool send_callback = true);
  // After a toggle was turned off: with switch-off refused, the group puts one back on.
  void EnsureValidState();
  const std::vector<ObjectRef<Toggle>>& toggles() const { return toggles_; }
  void Start() override { EnsureValidState(); }

 private:
  bool allow_switch_off_ = false;
  std::vector<ObjectRef<Toggle>> toggles_;
};

enum class SliderDirection { kLeftToRight, kRightToLeft, kBottomToTop, kTopToBottom };

// A value between min and max, shown by a fill rectangle and a handle; dragging or pressing on it
// sets the value from the pointer's place in the handle area (the slider's own rectangle when unset).
class Slider : public ComponentOf<Slider, Selectable>,
               public IDragHandler,
               public IInitializePotentialDragHandler {
 public:
  float min_value() const { return min_; }
  float max_value() const { return max_; }
  void set_min_value(float v) {
    min_ = v;
    Set(value_, true);
  }
  void set_max_value(float v) {
    max_ = v;
    Set(value_, true);
  }
  bool whole_numbers() const { return whole_; }
  void set_whole_numbers(bool w) {
    whole_ = w;
    Set(value_, true);
  }
  float value() const { return value_; }
  void set_value(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalized_value() const;
  void set_normalized_value(float n);
  SliderDirection direction() const { return direction_; }
  void set_direction(SliderDirection d) {
    direction_ = d;
    UpdateVisuals();
  }
  RectTransform* fill_rect() const { return fill_.get(); }
  void set_fill_rect(RectTransform* r) {
    fill_ = r;
    UpdateVisuals();
  }
  RectTransform* handle_rect() const { return handle_.get(); }
  void set_handle_rect(RectTransform* r) {
    handle_ = r;
    UpdateVisuals();
  }
  UiEvent<float>& on_value_changed() { return on_value_changed_; }

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override { e.use_drag_threshold = false; }

 private:
  void Set(float v, bool notify);
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& e);
  float min_ = 0, max_ = 1;
  bool whole_ = false;
  float value_ = 0;
  SliderDirection direction_ = SliderDirection::kLeftToRight;
  ObjectRef<RectTransform> fill_, handle_;
  UiEvent<float> on_value_changed_;
};

}  // namespace engine::ui
