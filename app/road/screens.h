#pragma once
// The windows of the running client: the modal window queue on the intro and game scenes, the
// full-screen windows on the game scene, and what the windows need of the other layers.

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace tmb {
class TMBNetwork;
class TMBGameEntryPoint;
}  // namespace tmb

namespace tmb::app {

// Puts the window controllers on a scene's controllers object; the full-screen windows only on the
// game scene's.
void AddWindowControllers(engine::SceneObject* controllers, bool gameScene);

// The game scene's network-wait overlay, and its controller on the controllers object.
void AddNetworkWaitIndicator(engine::Runtime& rt, engine::SceneObject* controllers);

// The frame-rate overlays of the game scene.
void AddFrameRateOverlays(engine::Runtime& rt);

// The windows' services (loading screen, world camera, content packs) and the network front's window
// hooks, bound to the running client.
void InstallWindowServices(TMBNetwork& front);

// The screens' preview cat, with its camera and texture, on its own stage of the game scene.
void AddCatPreview(engine::SceneObject* controllers);

// The analytics session follows the game scene's entry object: started on resume, ended on pause
// and quit.
void BindAnalyticsSession(TMBGameEntryPoint& entry);

}  // namespace tmb::app
