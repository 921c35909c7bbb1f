/*
 * Drives both objects from one flag in opposite directions, skipping a reference that is empty.
 */
#include "ui/windows/framework/selected_switcher.h"

namespace tmb {

using engine::SceneObject;

void TMBUISelectedSwitcher::OnSelect(bool isSelected) {
  if (SceneObject* s = selected.get()) s->SetActive(isSelected);
  if (SceneObject* n = normal.get()) n->SetActive(!isSelected);
}

}  // namespace tmb
