#pragma once

// What the cat screens look up of the running game: the cats, the quests, the router and the tables,
// each none while the game has not made it; and the notices and questions they show.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tmb {

class TMBCatMetaData;
class TMBGlobalCatContainer;
class TMBGlobalEventRouter;
class TMBGlobalUserInfo;
class TMBNetwork;
class TMBQuestContext;
class TMBQuestItem;

namespace cat_screens {

TMBGlobalEventRouter* Router();
TMBGlobalCatContainer* Cats();
TMBQuestContext* Quests();
TMBNetwork* Network();
TMBGlobalUserInfo* Info();
const TMBCatMetaData* Kind(int32_t catId);
const TMBQuestItem* QuestOf(int32_t questId);
// The player's displayed level; 0 before log-in.
int32_t PlayerLevel();
// Every component of the quest's active instance is done.
bool QuestReady(int32_t questId);

// A notice (title and text keys or texts) and a question whose OK runs `ok`; both through the
// router's popups, the question queued behind what shows.
void Notice(const std::string& title, const std::string& text, bool positive);
void Ask(const std::string& title, const std::string& text, std::function<void()> ok);
// A name put into a text of markup: shown as written, its particle chosen by the name itself.
std::string NameWithParticle(const std::string& name, std::string (*particle)(std::string_view));

// Set while a cat's detail window is asked for and not yet closed, so that quick taps ask once.
bool& DetailOpenReserved();

}  // namespace cat_screens
}  // namespace tmb
