#pragma once

// Registers the media components by name, so that object templates (from resources or bundles) can
// carry them with their settings:
//   "Animation"            clips: ["Anim/idle", {"name": "walk", "path": "Anim/cat_walk"}],
//                          defaultClip, playAutomatically, wrapMode ("Once", "Loop", "PingPong",
//                          "ClampForever", "Default")
//   "ParticleSystem"       duration, loop, startLifetime, startLifetimeMultiplier, startDelay,
//                          rateOverTime, emission (bool), burst, maxParticles, playOnAwake,
//                          simulationSpeed
//   "AudioSource"          clip, loop, volume, pitch, mute, playOnAwake
//   "AudioListener"
//   "MeshRenderer", "SkinnedMeshRenderer"   materials: [paths], sortingOrder
//   "MeshFilter"           mesh (a name), vertexCount
// Clip, sound and material paths name an asset of a loaded bundle first, else a resource path.
// Idempotent.
namespace engine {
void RegisterMediaComponents();
}  // namespace engine
