#pragma once
// What the shops' purchase windows build on their message card: a layer over the card for their own
// content, a picture without a sprite yet, a part shown or hidden only when that changes, and the
// shop row the window was opened with.

#include <any>
#include <string>

#include "engine/math.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/window_base.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBKilnUIMessageWindow;

namespace purchase_parts {

// A layer named `name` stretched over `w`'s card, none while the window has no card.
engine::SceneObject* CardContent(TMBKilnUIMessageWindow& w, const char* name);
engine::ui::Image* Picture(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                           engine::Vector2 size);
void Show(engine::SceneObject* o, bool shown);

// The window's first datum when it is a T*, none else.
template <class T>
T* FirstDatum(const TMBWindowData& datas) {
  if (datas.empty()) return nullptr;
  T* const* p = std::any_cast<T*>(&datas[0]);
  return p ? *p : nullptr;
}

}  // namespace purchase_parts
}  // namespace tmb
