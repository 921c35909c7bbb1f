#pragma once

// Automatic layout: elements report minimum, preferred and flexible sizes; groups and fitters set the
// rectangles of their children or of themselves. A rebuild runs four passes over a subtree: sizes
// along x bottom up, rectangles along x top down, then the same along y (so heights can depend on the
// widths just set, as wrapped text does).

#include <vector>

#include "engine/component.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

enum class TextAnchor {
  kUpperLeft,
  kUpperCenter,
  kUpperRight,
  kMiddleLeft,
  kMiddleCenter,
  kMiddleRight,
  kLowerLeft,
  kLowerCenter,
  kLowerRight,
};
// 0, 0.5 or 1 along x (left to right) and along y (top to bottom, as layout groups count).
float AnchorFractionX(TextAnchor a);
float AnchorFractionFromTop(TextAnchor a);

// Anything that reports layout sizes. A negative value means "no opinion".
class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}
  virtual float min_width() const { return -1; }
  virtual float preferred_width() const { return -1; }
  virtual float flexible_width() const { return -1; }
  virtual float min_height() const { return -1; }
  virtual float preferred_height() const { return -1; }
  virtual float flexible_height() const { return -1; }
  virtual int layout_priority() const { return 0; }
};

class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
  // Self controllers (fitters) run before the group on the same object.
  virtual bool self_controller() const { return false; }
};

// Notes that the layout sizes a component reports, or how it lays out, changed (nothing for a component
// not on an object).
void MarkLayoutOf(Component& component);

// Sizes set by hand; higher priority than the sizes graphics report.
class LayoutElement : public ComponentOf<LayoutElement>, public ILayoutElement {
 public:
  void OnEnable() override { MarkLayoutOf(*this); }
  void OnDisable() override { MarkLayoutOf(*this); }
  bool ignore_layout() const { return ignore_layout_; }
  void set_ignore_layout(bool i) {
    ignore_layout_ = i;
    MarkLayoutOf(*this);
  }
  float min_width() const override { return min_width_; }
  float preferred_width() const override { return preferred_width_; }
  float flexible_width() const override { return flexible_width_; }
  float min_height() const override { return min_height_; }
  float preferred_height() const override { return preferred_height_; }
  float flexible_height() const override { return flexible_height_; }
  int layout_priority() const override { return priority_; }
  void set_min_width(float v) {
    min_width_ = v;
    MarkLayoutOf(*this);
  }
  void set_preferred_width(float v) {
    preferred_width_ = v;
    MarkLayoutOf(*this);
  }
  void set_flexible_width(float v) {
    flexible_width_ = v;
    MarkLayoutOf(*this);
  }
  void set_min_height(float v) {
    min_height_ = v;
    MarkLayoutOf(*this);
  }
  void set_preferred_height(float v) {
    preferred_height_ = v;
    MarkLayoutOf(*this);
  }
  void set_flexible_height(float v) {
    flexible_height_ = v;
    MarkLayoutOf(*this);
  }
  void set_layout_priority(int p) {
    priority_ = p;
    MarkLayoutOf(*this);
  }

 private:
  bool ignore_layout_ = false;
  float min_width_ = -1, preferred_width_ = -1, flexible_width_ = -1;
  float min_height_ = -1, preferred_height_ = -1, flexible_height_ = -1;
  int priority_ = 1;
};

struct LayoutUtility {
  // Over the enabled layout elements of the rectangle's object: the highest priority's largest value;
  // 0 when none has one. Preferred is never below minimum.
  static float GetMinSize(const RectTransform& rect, Axis axis);
  static float GetPreferredSize(const RectTransform& rect, Axis axis);
  static bool IgnoresLayout(const SceneObject& object);
};

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
};

// A row (horizontal) or column (vertical) of the active child rectangles, in child order.
class LayoutGroup : public Component, public ILayoutElement, public ILayoutController {
 public:
  void OnEnable() override { MarkLayoutOf(*this); }
  void OnDisable() override { MarkLayoutOf(*this); }
  RectOffset padding() const { return padding_; }
  void set_padding(RectOffset p) {
    padding_ = p;
    MarkLayoutOf(*this);
  }
  TextAnchor child_alignment() const { return alignment_; }
  void set_child_alignment(TextAnchor a) {
    alignment_ = a;
    MarkLayoutOf(*this);
  }
  float spacing() const { return spacing_; }
  void set_spacing(float s) {
    spacing_ = s;
    MarkLayoutOf(*this);
  }
  bool child_force_expand_width() const { return expand_w_; }
  bool child_force_expand_height() const { return expand_h_; }
  void set_child_force_expand_width(bool e) {
    expand_w_ = e;
    MarkLayoutOf(*this);
  }
  void set_child_force_expand_height(bool e) {
    expand_h_ = e;
    MarkLayoutOf(*this);
  }
  bool child_control_width() const { return control_w_; }
  bool child_control_height() const { return control_h_; }
  void set_child_control_width(bool c) {
    control_w_ = c;
    MarkLayoutOf(*this);
  }
  void set_child_control_height(bool c) {
    control_h_ = c;
    MarkLayoutOf(*this);
  }
  bool reverse_arrangement() const { return reverse_; }
  void set_reverse_arrangement(bool r) {
    reverse_ = r;
    MarkLayoutOf(*this);
  }

  void CalculateLayoutInputHorizontal() override { CalcAlongAxis(0); }
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1); }
  float min_width() const override { return total_min_[0]; }
  float preferred_width() const override { return total_preferred_[0]; }
  float flexible_width() const override { return total_flexible_[0]; }
  float min_height() const override { return total_min_[1]; }
  float preferred_height() const override { return total_preferred_[1]; }
  float flexible_height() const override { return total_flexible_[1]; }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1); }

  std::vector<RectTransform*> rect_children() const;

 protected:
  LayoutGroup() = default;
  LayoutGroup(const LayoutGroup&) = default;
  virtual bool is_vertical() const = 0;

 private:
  void CalcAlongAxis(int axis);
  void SetChildrenAlongAxis(int axis);
  void ChildSizes(const RectTransform& child, int axis, bool control, bool expand, float* min, float* pref,
                  float* flex) const;
  float StartOffset(int axis, float required_without_padding, float available) const;
  void SetChild(RectTransform& child, int axis, float pos, float size) const;

  RectOffset padding_;
  TextAnchor alignment_ = TextAnchor::kUpperLeft;
  float spacing_ = 0;
  bool expand_w_ = true, expand_h_ = true;
  bool control_w_ = true, control_h_ = true;
  bool reverse_ = false;
  float total_min_[2] = {0, 0}, total_preferred_[2] = {0, 0}, total_flexible_[2] = {0, 0};
};

class HorizontalLayoutGroup : public ComponentOf<HorizontalLayoutGroup, LayoutGroup> {
 public:
 protected:
  bool is_vertical() const override { return false; }
};
class VerticalLayoutGroup : public ComponentOf<VerticalLayoutGroup, LayoutGroup> {
 public:
 protected:
  bool is_vertical() const override { return true; }
};

enum class FitMode { kUnconstrained, kMinSize, kPreferredSize };

// Sizes its own rectangle to the layout sizes of its object (for example a list's content).
class ContentSizeFitter : public ComponentOf<ContentSizeFitter>, public ILayoutController {
 public:
  void OnEnable() override { MarkLayoutOf(*this); }
  void OnDisable() override { MarkLayoutOf(*this); }
  FitMode horizontal_fit() const { return horizontal_; }
  FitMode vertical_fit() const { return vertical_; }
  void set_horizontal_fit(FitMode f) {
    horizontal_ = f;
    MarkLayoutOf(*this);
  }
  void set_vertical_fit(FitMode f) {
    vertical_ = f;
    MarkLayoutOf(*this);
  }
  void SetLayoutHorizontal() override { Fit(Axis::kHorizontal, horizontal_); }
  void SetLayoutVertical() override { Fit(Axis::kVertical, vertical_); }
  bool self_controller() const override { return true; }

 private:
  void Fit(Axis axis, FitMode mode);
  FitMode horizontal_ = FitMode::kUnconstrained;
  FitMode vertical_ = FitMode::kUnconstrained;
};

// Canvases lay out, once a frame, only what changed since their last update: a rectangle marked here,
// the groups above it whose sizes depend on it, and below those only what came out a different size.
struct LayoutRebuilder {
  // The four passes over the whole active subtree (no placement of the root's own position).
  static void RebuildSubtree(RectTransform& root);
  // Rebuild, then place the subtree.
  static void ForceRebuildLayoutImmediate(RectTransform& root);

  // The rectangle's own sizes, place or components changed; `with_subtree` when everything below it
  // may have too (it came, or moved in the tree). Ignored while a rebuild runs: the rebuild's own
  // changes are the ones it makes.
  static void MarkLayoutForRebuild(RectTransform& rect, bool with_subtree = false);
  // Lays out what was marked under `root` (its whole subtree when `whole`) and places it, all but the
  // root itself (placed by its canvas).
  static void RebuildMarked(RectTransform& root, bool whole);
};

}  // namespace engine::ui
