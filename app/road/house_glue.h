#pragma once
// The world's side of the run: the game scene's objects and what the house holds once built.

#include <cstdint>
#include <functional>

#include "app/road/road.h"

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace tmb {
class Message;
}

namespace tmb::app {

// The main camera with its controller; the intro's is kept into the game scene.
engine::SceneObject* AddMainCamera(engine::Runtime& rt);

// The game scene's main camera and controllers object (house builder, cats, scenes). Returns the
// controllers object so that the caller adds the layers above the world.
engine::SceneObject* BuildGameWorld(engine::Runtime& rt);

// The world camera behind the game's camera helpers.
void InstallCameraSeams();
// The cats' seams: the game context's action strategies and the hobby screen.
void InstallCatSeams();
// The change of house in the game scene: the world's loading steps and answers.
void InstallHouseSwitchSeams();

// Furniture pieces standing in the house on screen.
int PlacedFurnitureCount(engine::Runtime& rt);

// The house on screen and the player's state as the containers hold them.
HouseReport ReadHouse(engine::Runtime& rt);

}  // namespace tmb::app
