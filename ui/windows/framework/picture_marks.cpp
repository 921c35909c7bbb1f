/*
 * Lets a picture declare that it draws no sprite on purpose. Both setters reuse the object's mark
 * or add one, then overwrite kind and reason together, so the latest call wins.
 */
#include "ui/windows/framework/picture_marks.h"

#include "engine/scene_object.h"

namespace tmb {

namespace {

TMBPictureMark* MarkOn(engine::SceneObject* object) {
  if (!object) return nullptr;
  TMBPictureMark* mark = object->GetComponent<TMBPictureMark>();
  return mark ? mark : object->AddComponent<TMBPictureMark>();
}

}  // namespace

void TMBPictureMark::ColorFill(engine::SceneObject* object) {
  if (TMBPictureMark* mark = MarkOn(object)) {
    mark->kind = Kind::ColorFill;
    // A reason left by an earlier open mark must not outlive the change.
    mark->reason.clear();
  }
}

void TMBPictureMark::Open(engine::SceneObject* object, TMBOpen open) {
  if (TMBPictureMark* mark = MarkOn(object)) {
    mark->kind = Kind::Open;
    mark->reason = open.reason ? open.reason : "";
  }
}

const TMBPictureMark* TMBPictureMark::Of(const engine::SceneObject& object) {
  return object.GetComponent<TMBPictureMark>();
}

}  // namespace tmb
