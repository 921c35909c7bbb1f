#pragma once

// The big speech balloon of a cat's focused talk, on the interface camera: fills the cat
// controller's balloon hooks when the program starts.

#include "engine/handle.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBUIPagedLabel;

void InstallCatTalkBalloon();

// The big cat balloon's template, or its stand-in (a background and the paged label); `root` keeps
// what was made. `asInterface` makes it as an interface template.
TMBUIPagedLabel* MakeBigCatBalloon(engine::ObjectRef<engine::SceneObject>& root, bool asInterface);

}  // namespace tmb
