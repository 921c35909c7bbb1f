#pragma once

// The marks of images that show no sprite or texture and mean it. Every other image that is enabled
// on an active object draws a picture: the end of every end-to-end case checks that it does.
// - A colour fill: a plain rectangle of its colour (a backdrop, a shade, a bar), no picture meant.
// - An open mark: a picture that is meant but cannot be had yet, with the reason (as a seam left open
//   carries its `TMBOpen`).
// Images that draw nothing by kind need no mark: a transparent one (a touch area) draws nothing.

#include <string>

#include "core/seam.h"
#include "engine/component.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBPictureMark : public engine::ComponentOf<TMBPictureMark> {
 public:
  enum class Kind { ColorFill, Open };
  Kind kind = Kind::ColorFill;
  std::string reason;

  // Marks the picture on `object` (its image, raw image or HUD graphic).
  static void ColorFill(engine::SceneObject* object);
  static void Open(engine::SceneObject* object, TMBOpen open);
  // The mark on `object`, none without one.
  static const TMBPictureMark* Of(const engine::SceneObject& object);
};

}  // namespace tmb
