#pragma once
// The developers' scene of the quest screens: its test view lets go of the atlases the scene holds as
// it starts. No screen of the game leads there; it is loaded by its name.

namespace engine {
class Runtime;
}  // namespace engine

namespace tmb::app {

inline constexpr const char* kQuestTestScene = "QuestTest";
inline constexpr const char* kQuestTestViewTemplate = "Prefabs/UI/Quest/TMBUITestQuestView";

void RegisterQuestTestScene(engine::Runtime& rt);

}  // namespace tmb::app
