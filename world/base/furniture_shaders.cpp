/*
 * Both handlers turn the engine's fixed time into a repeating wave and write it to _TimeFactor on
 * each material present.
 */
#include "world/base/furniture_shaders.h"

#include <cmath>

#include "engine/media/rendering.h"
#include "engine/resources.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace tmb {

// At t = start, x is 0.4 and the result 0.04; it reaches 0 at 0.125 s and 0.2 at 0.75 s.
float TMBFurnitureSelectedShaderHandler::TimeFactor(float t, float start) {
  const float x = 0.8f * (t - start + 0.5f);
  const float frac = x - std::floor(x);
  return 0.2f * std::fabs(2 * frac - 1);
}

void TMBFurnitureSelectedShaderHandler::Update() {
  const float v = TimeFactor(engine::Time::Current().fixed_time(), startTime);
  for (const auto& m : mats)
    if (m) m->SetFloat("_TimeFactor", v);
}

float TMBFurnitureShaderHandler::TimeFactor(float t) {
  // For t = 0.25 this is -0.25 + 1 = 0.75.
  return -t - std::floor(-t);
}

void TMBFurnitureShaderHandler::Update() {
  if (itemId != 8000001) return;
  auto* r = GetComponent<engine::Renderer>();
  if (!r) return;
  const float v = TimeFactor(engine::Time::Current().fixed_time());
  for (const auto& m : r->materials())
    if (m) m->SetFloat("_TimeFactor", v);
}

}  // namespace tmb
