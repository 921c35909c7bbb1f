/*
 * Sets this item's position, then hands the next one its own position plus bounds times scale plus
 * margin, and so on down the chain.
 */
#include "ui/windows/framework/list_item_locator.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector3;

void TMBUIListItemLocator::Locate(Vector3 position) {
  transform().set_local_position(position);
  if (TMBUIListItemLocator* n = next.get()) {
    Vector3 b = Bounds();
    Vector3 p = transform().local_position();
    n->Locate(
        {b.x * scale.x + p.x + margin.x, b.y * scale.y + p.y + margin.y, b.z * scale.z + p.z + margin.z});
  }
}

}  // namespace tmb
