/*
 * Sizes and places rectangles from what their components ask for. Requests are gathered children
 * first, then controllers set rectangles parents first, with the horizontal axis complete before
 * the vertical. A change only queues a rectangle; RebuildMarked later takes those under one root,
 * marks the groups above them and walks the marked paths and whatever changed size, while
 * RebuildSubtree walks everything at once. The queue, the marks stored on the rectangles and the
 * count of running rebuilds tie these calls together.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/hierarchy_watch.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"

namespace engine::ui {

float AnchorFractionX(TextAnchor a) {
  // Reads the anchor as a 3 by 3 grid counted row by row from the top left: value 5 is column 2,
  // fraction 1, and row 1, fraction 0.5 from the top.
  return static_cast<int>(a) % 3 * 0.5f;
}
float AnchorFractionFromTop(TextAnchor a) {
  return static_cast<int>(a) / 3 * 0.5f;
}

// ---------------------------------------------------------------- utility

namespace {
enum class Prop { kMin, kPreferred, kFlexible };

// The highest priority wins, and equal priorities take the larger value: 50 at priority 1 beats 80
// at priority 0. A negative value means no opinion, so a component can set the minimum and leave
// the flexible size to others. With nothing to go by the answer is 0.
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
bool LayoutUtility::IgnoresLayout(const SceneObject& object) {
  for (auto& c : object.components())
    if (auto* e = ComponentCast<LayoutElement>(c.get()); e && e->enabled() && e->ignore_layout()) return true;
  return false;
}

namespace {
// The minimum, preferred and flexible sizes in one walk over the components.
void LayoutSizesOf(const RectTransform& rect, Axis axis, float* min, float* pref, float* flex) {
  float best[3] = {0, 0, 0};
  // Priorities are kept per size, because one component may win the minimum and another the
  // preferred. The rules must match LayoutProperty, or a fitter and a group would measure the same
  // rectangle differently.
  int best_priority[3] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                          std::numeric_limits<int>::min()};
  const bool h = axis == Axis::kHorizontal;
  for (auto& c : rect.object().components()) {
    if (!c->enabled()) continue;
    auto* e = ComponentCast<const ILayoutElement>(c.get());
    if (!e) continue;
    const float v[3] = {h ? e->min_width() : e->min_height(),
                        h ? e->preferred_width() : e->preferred_height(),
                        h ? e->flexible_width() : e->flexible_height()};
    const int p = e->layout_priority();
    for (int i = 0; i < 3; ++i) {
      if (v[i] < 0) continue;
      if (p > best_priority[i]) {
        best_priority[i] = p;
        best[i] = v[i];
      } else if (p == best_priority[i] && v[i] > best[i]) {
        best[i] = v[i];
      }
    }
  }
  *min = best[0];
  *pref = std::max(best[0], best[1]);
  *flex = best[2];
}
}  // namespace

// ---------------------------------------------------------------- groups

std::vector<RectTransform*> LayoutGroup::rect_children() const {
  std::vector<RectTransform*> out;
  // Inactive children take no room. Sizing and placing both use this list, so they agree on who
  // counts.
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
  // A child whose size is not controlled counts with the size it has, as minimum and preferred
  // alike.
  if (!control) {
    *min = axis == 0 ? child.size_delta().x : child.size_delta().y;
    *pref = *min;
    *flex = 0;
  } else {
    LayoutSizesOf(child, a, min, pref, flex);
  }
  // Expanding gives each child at least one share of any surplus.
  if (expand) *flex = std::max(*flex, 1.0f);
}

void LayoutGroup::CalcAlongAxis(int axis) {
  const float pad = static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
  const bool control = axis == 0 ? control_w_ : control_h_;
  const bool expand = axis == 0 ? expand_w_ : expand_h_;
  float total_min = pad, total_pref = pad, total_flex = 0;
  // True when the axis runs across the group's direction: the children then overlap along it, so
  // the largest counts instead of the sum.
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
    // Spacing was added after each child, so the last one comes off: padding 10, spacing 5 and
    // children of 20 and 30 give 70, then 65.
    total_min -= spacing_;
    total_pref -= spacing_;
  }
  total_min_[axis] = total_min;
  total_preferred_[axis] = std::max(total_min, total_pref);
  total_flexible_[axis] = total_flex;
}

float LayoutGroup::StartOffset(int axis, float required_without_padding, float available) const {
  const float required = required_without_padding + (axis == 0 ? padding_.horizontal() : padding_.vertical());
  // With 200 available, 100 required and padding of 10 on each side, the surplus is 80 and a
  // centred start is 10 + 40 = 50. A negative surplus is shared the same way, so centred children
  // overflow on both sides.
  const float surplus = available - required;
  const float align = axis == 0 ? AnchorFractionX(alignment_) : AnchorFractionFromTop(alignment_);
  return (axis == 0 ? padding_.left : padding_.top) + surplus * align;
}

void LayoutGroup::SetChild(RectTransform& child, int axis, float pos, float size) const {
  child.set_driven(true);
  // The values SetInsetAndSizeFromParentEdge gives; when they are the child's already, its placement
  // is current too (every change of a rectangle or of its parent's places it), so nothing is placed.
  const float anchor = axis == 0 ? 0.0f : 1.0f;
  const float pivot = axis == 0 ? child.pivot().x : child.pivot().y;
  // Vertical positions count down from the top anchor, hence the minus signs: position 10, size 40
  // and pivot 0.5 give 30 horizontally and -30 vertically.
  const float anchored = axis == 0 ? pos + size * pivot : -pos - size * (1 - pivot);
  const Vector2 amin = child.anchor_min(), amax = child.anchor_max(), sd = child.size_delta(),
                ap = child.anchored_position();
  if (axis == 0 && amin.x == anchor && amax.x == anchor && sd.x == size && ap.x == anchored) return;
  if (axis == 1 && amin.y == anchor && amax.y == anchor && sd.y == size && ap.y == anchored) return;
  child.SetInsetAndSizeFromParentEdge(axis == 0 ? Edge::kLeft : Edge::kTop, pos, size);
}

// Needs the totals CalcAlongAxis left for this axis, and the group's own rectangle already set.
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
      // Across the group each child is sized alone. With 80 inside the padding, a minimum of 20
      // and a preferred size of 50, it gets 50, or the full 80 if it is flexible.
      const float required = Clamp(inner, mn, fx > 0 ? size : pf);
      const float start = StartOffset(axis, required, size);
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
    // Surplus over the preferred total either moves the whole row by the alignment or, when
    // children are flexible, widens their slots: 60 spare over 3 shares is 20 for each share.
    if (total_flexible_[axis] == 0)
      pos = StartOffset(axis, total_preferred_[axis] - pad, size);
    else if (total_flexible_[axis] > 0)
      flex_multiplier = surplus / total_flexible_[axis];
  }
  float min_to_pref = 0;
  // Short of the preferred total, the children give way by one ratio: 150 between a minimum of 100
  // and a preferred 200 gives 0.5, so a child of 20 to 60 gets 40. Equal totals are left out, as
  // they would divide by zero.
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
  const Vector2 now = r->rect().size();
  if ((axis == Axis::kHorizontal ? now.x : now.y) == size) return;  // placed already
  r->SetSizeWithCurrentAnchors(axis, size);
}

// ---------------------------------------------------------------- rebuild

void MarkLayoutOf(Component& component) {
  if (SceneObject* o = component.object_ptr())
    if (auto* r = o->GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(*r);
}

namespace layout_rebuild {

// Rectangles waiting for their canvas's next update; each is listed once (its marks say so).
std::vector<ObjectRef<RectTransform>>& Pending() {
  static std::vector<ObjectRef<RectTransform>> pending;
  return pending;
}
// A count, not a flag, so one rebuild ending inside another does not open the queue early. While
// it is above zero MarkLayoutForRebuild does nothing, or the sizes a rebuild sets would queue the
// next one.
int rebuilding = 0;

struct Quiet {
  Quiet() { ++rebuilding; }
  ~Quiet() { --rebuilding; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
};

void OnHierarchyChanged(SceneObject& object, HierarchyChange change) {
  if (auto* r = object.GetComponent<RectTransform>())
    LayoutRebuilder::MarkLayoutForRebuild(*r, change == HierarchyChange::kMoved);
}

// The marks of one rebuild, cleared when it ends.
struct Run {
  // Mark 1 covers a rectangle alone, 2 its whole subtree, and Mark only raises it. The list lets
  // the destructor zero the marks however the rebuild ends, since a leftover one would widen the
  // next rebuild.
  std::vector<RectTransform*> marked;
  void Mark(RectTransform& r, int8_t level) {
    auto& m = r.layout_marks();
    if (m.mark == 0) marked.push_back(&r);
    m.mark = std::max(m.mark, level);
  }
  ~Run() {
    for (RectTransform* r : marked) r->layout_marks().mark = 0;
  }
};

int8_t MarkOf(RectTransform* r) {
  return r ? r->layout_marks().mark : 0;
}

void CalculateOn(SceneObject& o, int axis) {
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

// Sizes bottom up: the marked paths, and whole subtrees below a mark of 2 (`all`).
void CalcPass(SceneObject& o, int axis, bool all) {
  if (!o.active_in_hierarchy()) return;
  const int8_t mark = MarkOf(o.GetComponent<RectTransform>());
  // An unmarked rectangle ends the walk, so marked ones further down are found only through an
  // unbroken chain of marks; RebuildMarked builds those chains.
  if (!all && mark == 0) return;
  const bool below = all || mark == 2;
  // Children first: a group adds up sizes its children have just worked out.
  for (SceneObject* ch : o.children()) CalcPass(*ch, axis, below);
  CalculateOn(o, axis);
}

void SetOn(SceneObject& o, int axis) {
  // Controllers of their own rectangle run in the first round, so its size is settled before the
  // others on the same object use it.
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
}

bool SameSize(float a, float b) {
  // Two undefined sizes count as equal; otherwise such a rectangle would look resized on each
  // pass.
  return a == b || (std::isnan(a) && std::isnan(b));
}

// Rectangles top down. Besides the marked, a rectangle whose size along the axis is not the one it was
// last laid out at is laid out with its whole subtree, and marked so that the passes along the other
// axis take it in too (a label's height follows its width).
void SetPass(SceneObject& o, int axis, bool all, Run& run) {
  if (!o.active_in_hierarchy()) return;
  RectTransform* r = o.GetComponent<RectTransform>();
  auto size_of = [&] { return axis == 0 ? r->rect().width : r->rect().height; };
  const bool resized = r && !SameSize(size_of(), r->layout_marks().laid[axis]);
  if (!all && MarkOf(r) == 0 && !resized) return;
  SetOn(o, axis);
  if (r) {
    const float size = size_of();
    // Compared again because SetOn may have changed the size.
    if (resized || !SameSize(size, r->layout_marks().laid[axis])) run.Mark(*r, 2);
    r->layout_marks().laid[axis] = size;
  }
  const bool below = all || MarkOf(r) == 2;
  for (SceneObject* ch : o.children()) SetPass(*ch, axis, below, run);
}

void Passes(RectTransform& root, bool all, Run& run) {
  SceneObject& o = root.object();
  // Widths are fixed before heights are asked for, and marks raised while setting them widen the
  // vertical passes.
  CalcPass(o, 0, all);
  SetPass(o, 0, all, run);
  CalcPass(o, 1, all);
  SetPass(o, 1, all, run);
}

bool HasGroup(const SceneObject& o) {
  for (auto& c : o.components())
    if (c->enabled() && ComponentCast<LayoutGroup>(c.get())) return true;
  return false;
}

size_t Depth(const SceneObject& o) {
  size_t d = 0;
  for (const SceneObject* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace layout_rebuild

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rect, bool with_subtree) {
  if (layout_rebuild::rebuilding > 0 || !rect.object_ptr()) return;
  auto& m = rect.layout_marks();
  const int8_t level = with_subtree ? 2 : 1;
  if (m.pending == 0) {
    // The first rectangle marked sets up the notices of tree moves.
    SetHierarchyListener(&layout_rebuild::OnHierarchyChanged);
    layout_rebuild::Pending().emplace_back(&rect);
  }
  // A later, weaker request must not narrow an earlier one that asked for the subtree.
  m.pending = std::max(m.pending, level);
}

void LayoutRebuilder::RebuildMarked(RectTransform& root, bool whole) {
  using namespace layout_rebuild;
  Quiet quiet;
  Run run;
  // Take the marked rectangles under this root; drop those no canvas will ever take.
  std::vector<std::pair<RectTransform*, int8_t>> changed;
  auto& pending = Pending();
  size_t kept = 0;
  // The list is compacted in place: destroyed rectangles drop out, and those under other canvases
  // move up to wait for their own update.
  for (size_t i = 0; i < pending.size(); ++i) {
    RectTransform* r = pending[i].get();
    if (!r) continue;
    if (r->object().IsChildOf(root.object())) {
      changed.emplace_back(r, r->layout_marks().pending);
      r->layout_marks().pending = 0;
    } else if (r->object().GetComponentInParent<Canvas>() == nullptr) {
      r->layout_marks().pending = 0;
    } else {
      pending[kept++] = pending[i];
    }
  }
  pending.resize(kept);

  std::vector<RectTransform*> starts;
  if (whole) {
    run.Mark(root, 2);
    starts.push_back(&root);
  } else {
    for (auto [r, level] : changed) {
      run.Mark(*r, level);
      // Up through the groups whose sizes come from their children's.
      RectTransform* top = r;
      // A label in a row in a column in a plain panel starts at the column: both groups get mark
      // 1, and the climb stops at the panel, which has no group.
      for (SceneObject* p = r->object().parent(); p && top != &root; p = p->parent()) {
        auto* pr = p->GetComponent<RectTransform>();
        if (!pr || !HasGroup(*p)) break;
        run.Mark(*pr, 1);
        top = pr;
      }
      starts.push_back(top);
    }
    // Sorted by address only to bring duplicates together; two labels in one row would otherwise
    // lay it out twice.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // Outer first: what it lays out again is then current when an inner one is reached.
    std::stable_sort(starts.begin(), starts.end(), [](RectTransform* a, RectTransform* b) {
      return Depth(a->object()) < Depth(b->object());
    });
  }
  for (RectTransform* s : starts) Passes(*s, s == &root && whole, run);
  if (whole) return;
  // A rectangle moved in the tree is placed afresh; the root's own place is its canvas's to give.
  for (auto [r, level] : changed) {
    if (r == &root)
      r->ApplyChildren();
    else
      r->Apply();
  }
}

// Active rectangles below the root are walked whatever their marks, and the queue is left as it
// is.
void LayoutRebuilder::RebuildSubtree(RectTransform& root) {
  layout_rebuild::Quiet quiet;
  layout_rebuild::Run run;
  layout_rebuild::Passes(root, true, run);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& root) {
  RebuildSubtree(root);
  // RebuildSubtree's guard ended with its call, so placing the root needs one of its own.
  layout_rebuild::Quiet quiet;
  root.Apply();
}

}  // namespace engine::ui
