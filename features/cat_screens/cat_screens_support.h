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
class TMBLuckyBoxItemTableData;
class TMBShopData;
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

// ---- a kind not owned: bought in the shop or won from a lucky box ----

// The shop's entry selling the kind, none when the shop does not sell it.
const TMBShopData* ShopEntryOf(int32_t catId);
// The lucky-box prize entry holding the kind, none when no box holds it.
const TMBLuckyBoxItemTableData* LuckyPrizeOf(int32_t catId);
// Whether the player keeps a lucky cat figure, which opens the lucky boxes.
bool OwnsLuckyCat();
// The purchase of a kind the shop sells, as the book and the detail window ask it: a player below
// the entry's level is told so, one short of the price is offered the exchange center, a full house
// is told so; otherwise the player is asked, and OK sends the purchase.
void BuyCat(int32_t catId, const std::string& name);
// To the lucky box holding the kind, when the box exists.
void GoToLuckyBox(int32_t catId);

}  // namespace cat_screens
}  // namespace tmb
