#include "engine/ui/layout.h"

#include <algorithm>

#include "engine/scene_object.h"

namespace engine::ui {

float AnchorFractionX(TextAnchor a) {
  return static_cast<int>(a) % 3 * 0.5f;
}
float AnchorFractionFromTop(TextAnchor a) {
  return static_cast<int>(a) / 3 * 0.5f;
}

// ---------------------------------------------------------------- utility

namespace {
enum class Prop { kMin, kPreferred, kFlexible };

float LayoutProperty(const RectTransform& rect, Axis axis, Prop prop) {
  float best = 0;
  int best_priority = std::numeric_limits<int>::min();
  for (auto& c : rect.object().components()) {
    if (!c->enabled()) continue;
    auto* e = ComponentCast<const ILayoutElement>(c.get());
    if (!e) continue;
    const bool h = axis == Axis::kHorizontal;
    float v = prop == Prop::kMin         ? (h ? e->min_width() : e->min_height())
              : prop == Prop::kPreferred ? (h ? e->preferred_width() : e->preferred_height())
                                         : (h ? e->flexible_width() : e->flexible_height());
    if (v < 0) continue;
    int p = e->layout_priority();
    if (p > best_priority) {
      best_priority = p;
      best = v;
    } else if (p == best_priority && v > best) {
      best = v;
    }
  }
  return best;
}
}  // namespace

float LayoutUtility::GetMinSize(const RectTransform& rect, Axis axis) {
  return LayoutProperty(rect, axis, Prop::kMin);
}
float LayoutUtility::GetPreferredSize(const RectTransform& rect, Axis axis) {
  return std::max(LayoutProperty(rect, axis, Prop::kMin), LayoutProperty(rect, axis, Prop::kPreferred));
}
float LayoutUtility::GetFlexibleSize(const RectTransform& rect, Axis axis) {
  return LayoutProperty(rect, axis, Prop::kFlexible);
}
bool LayoutUtility::IgnoresLayout(const SceneObject& object) {
  for (auto* e : object.GetComponents<LayoutElement>())
    if (e->enabled() && e->ignore_layout()) return true;
  return false;
}

// ---------------------------------------------------------------- groups

std::vector<RectTransform*> LayoutGroup::rect_children() const {
  std::vector<RectTransform*> out;
  for (SceneObject* ch : object().children()) {
    if (!ch->active_in_hierarchy()) continue;
    auto* r = ch->GetComponent<RectTransform>();
    if (!r || LayoutUtility::IgnoresLayout(*ch)) continue;
    out.push_back(r);
  }
  if (reverse_) std::reverse(out.begin(), out.end());
  return out;
}

void LayoutGroup::ChildSizes(const RectTransform& child, int axis, bool control, bool expand, float* min,
                             float* pref, float* flex) const {
  const Axis a = static_cast<Axis>(axis);
  if (!control) {
    *min = axis == 0 ? child.size_delta().x : child.size_delta().y;
    *pref = *min;
    *flex = 0;
  } else {
    *min = LayoutUtility::GetMinSize(child, a);
    *pref = LayoutUtility::GetPreferredSize(child, a);
    *flex = LayoutUtility::GetFlexibleSize(child, a);
  }
  if (expand) *flex = std::max(*flex, 1.0f);
}

void LayoutGroup::CalcAlongAxis(int axis) {
  const float pad = static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
  const bool control = axis == 0 ? control_w_ : control_h_;
  const bool expand = axis == 0 ? expand_w_ : expand_h_;
  float total_min = pad, total_pref = pad, total_flex = 0;
  const bool along_other = is_vertical() ^ (axis == 1);
  auto children = rect_children();
  for (RectTransform* ch : children) {
    float mn, pf, fx;
    ChildSizes(*ch, axis, control, expand, &mn, &pf, &fx);
    if (along_other) {
      total_min = std::max(mn + pad, total_min);
      total_pref = std::max(pf + pad, total_pref);
      total_flex = std::max(fx, total_flex);
    } else {
      total_min += mn + spacing_;
      total_pref += pf + spacing_;
      total_flex += fx;
    }
  }
  if (!along_other && !children.empty()) {
    total_min -= spacing_;
    total_pref -= spacing_;
  }
  total_min_[axis] = total_min;
  total_preferred_[axis] = std::max(total_min, total_pref);
  total_flexible_[axis] = total_flex;
}

float LayoutGroup::StartOffset(int axis, float required_without_padding) const {
  const float required = required_without_padding + (axis == 0 ? padding_.horizontal() : padding_.vertical());
  const Vector2 size = RectTransform::Of(object())->rect().size();
  const float available = axis == 0 ? size.x : size.y;
  const float surplus = available - required;
  const float align = axis == 0 ? AnchorFractionX(alignment_) : AnchorFractionFromTop(alignment_);
  return (axis == 0 ? padding_.left : padding_.top) + surplus * align;
}

void LayoutGroup::SetChild(RectTransform& child, int axis, float pos, float size) const {
  child.set_driven(true);
  child.SetInsetAndSizeFromParentEdge(axis == 0 ? Edge::kLeft : Edge::kTop, pos, size);
}

void LayoutGroup::SetChildrenAlongAxis(int axis) {
  const Vector2 own = RectTransform::Of(object())->rect().size();
  const float size = axis == 0 ? own.x : own.y;
  const bool control = axis == 0 ? control_w_ : control_h_;
  const bool expand = axis == 0 ? expand_w_ : expand_h_;
  const float align = axis == 0 ? AnchorFractionX(alignment_) : AnchorFractionFromTop(alignment_);
  const bool along_other = is_vertical() ^ (axis == 1);
  const float pad = static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
  auto children = rect_children();
  if (along_other) {
    const float inner = size - pad;
    for (RectTransform* ch : children) {
      float mn, pf, fx;
      ChildSizes(*ch, axis, control, expand, &mn, &pf, &fx);
      const float required = Clamp(inner, mn, fx > 0 ? size : pf);
      const float start = StartOffset(axis, required);
      if (control) {
        SetChild(*ch, axis, start, required);
      } else {
        const float own_size = axis == 0 ? ch->size_delta().x : ch->size_delta().y;
        SetChild(*ch, axis, start + (required - own_size) * align, own_size);
      }
    }
    return;
  }
  float pos = static_cast<float>(axis == 0 ? padding_.left : padding_.top);
  float flex_multiplier = 0;
  const float surplus = size - total_preferred_[axis];
  if (surplus > 0) {
    if (total_flexible_[axis] == 0)
      pos = StartOffset(axis, total_preferred_[axis] - pad);
    else if (total_flexible_[axis] > 0)
      flex_multiplier = surplus / total_flexible_[axis];
  }
  float min_to_pref = 0;
  if (total_min_[axis] != total_preferred_[axis])
    min_to_pref = Clamp01((size - total_min_[axis]) / (total_preferred_[axis] - total_min_[axis]));
  for (RectTransform* ch : children) {
    float mn, pf, fx;
    ChildSizes(*ch, axis, control, expand, &mn, &pf, &fx);
    float child_size = mn + (pf - mn) * min_to_pref + fx * flex_multiplier;
    if (control) {
      SetChild(*ch, axis, pos, child_size);
    } else {
      const float own_size = axis == 0 ? ch->size_delta().x : ch->size_delta().y;
      SetChild(*ch, axis, pos + (child_size - own_size) * align, own_size);
    }
    pos += child_size + spacing_;
  }
}

// ---------------------------------------------------------------- fitter

void ContentSizeFitter::Fit(Axis axis, FitMode mode) {
  if (mode == FitMode::kUnconstrained) return;
  RectTransform* r = RectTransform::Of(object());
  float size = mode == FitMode::kMinSize ? LayoutUtility::GetMinSize(*r, axis)
                                         : LayoutUtility::GetPreferredSize(*r, axis);
  r->SetSizeWithCurrentAnchors(axis, size);
}

// ---------------------------------------------------------------- rebuild

namespace {
void CalcPass(SceneObject& o, int axis) {
  if (!o.active_in_hierarchy()) return;
  for (SceneObject* ch : o.children()) CalcPass(*ch, axis);
  for (auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (auto* e = ComponentCast<ILayoutElement>(c.get())) {
      if (axis == 0)
        e->CalculateLayoutInputHorizontal();
      else
        e->CalculateLayoutInputVertical();
    }
  }
}

void SetPass(SceneObject& o, int axis) {
  if (!o.active_in_hierarchy()) return;
  for (int round = 0; round < 2; ++round) {
    for (auto& c : o.components()) {
      if (!c->enabled()) continue;
      auto* ctl = ComponentCast<ILayoutController>(c.get());
      if (!ctl || ctl->self_controller() != (round == 0)) continue;
      if (axis == 0)
        ctl->SetLayoutHorizontal();
      else
        ctl->SetLayoutVertical();
    }
  }
  for (SceneObject* ch : o.children()) SetPass(*ch, axis);
}
}  // namespace

void LayoutRebuilder::RebuildSubtree(RectTransform& root) {
  SceneObject& o = root.object();
  CalcPass(o, 0);
  SetPass(o, 0);
  CalcPass(o, 1);
  SetPass(o, 1);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& root) {
  RebuildSubtree(root);
  root.Apply();
}

}  // namespace engine::ui
