#pragma once
// The developers' scene for checking cat animations. No screen of the game leads there; it is loaded
// by its name.

namespace engine {
class Runtime;
}  // namespace engine

namespace tmb::app {

inline constexpr const char* kAnimEditScene = "AnimEdit";

void RegisterAnimEditScene(engine::Runtime& rt);

}  // namespace tmb::app
