/*
 * Reads the house and its player into one HouseReport, changing nothing on the way. ReadHouse
 * takes the rooms, cats, inventory and mail from the game context, the placed furniture from the
 * scene, and the purse, level and friends from the user's record. A source that is missing is
 * passed over, so its fields keep the values a fresh HouseReport has.
 */
#include "app/road/house_report.h"

#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/mail_container.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "features/quests/quest_context.h"
#include "features/quests/still_cut.h"
#include "features/quests/tutorial_controller.h"
#include "world/house/cats.h"
#include "world/scene/tree_load.h"

namespace tmb::app {

namespace {

int PlacedFurnitureCount(engine::Runtime& rt) {
  // The builder's own list: the locked room's preview pieces stand in the house but are not the player's.
  auto* loader = rt.FindObjectOfType<TMBControllerTreeLoad>();
  return loader ? static_cast<int>(loader->furnituresOnMap.size()) : 0;
}

std::string TutorialStand() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  TMBQuestContext* quests = b ? b->QuestContext() : nullptr;
  const TMBControllerTutorial* t = TMBControllerTutorial::instance();
  // Without a controller the tutorial counts as finished only if the quest context is there and
  // says so.
  if (!t) return quests && quests->IsTutorialCompleted() ? "finished" : "not running";
  const TMBControllerTutorial::Info& c = t->Current();
  if (c.QuestId == 0)
    return TMBControllerStillCut::IsShowing() ? "the intro story shows" : "waiting for its next quest";
  // ComponentNo counts from 0 and is shown from 1: component 2 of a quest with 5 steps reads "step
  // 3 of 5".
  std::string where = "quest " + std::to_string(c.QuestId) + ", step " + std::to_string(c.ComponentNo + 1) +
                      " of " + std::to_string(c.StepCount());
  if (c.Completed()) where += ", completion asked for";
  if (t->ForceSkipped()) where += ", skipped";
  return where;
}

}  // namespace

HouseReport ReadHouse(engine::Runtime& rt) {
  HouseReport h;
  if (TMBGameContextBinder* ctx = TMBGameContextBinder::instance()) {
    if (auto* tree = ctx->treeContainer()) h.rooms = tree->GetTreeRoomPropertyCount();
    if (auto* cats = ctx->catContainer()) {
      h.cats = cats->CatCount();
      // Only a cat with a property gives a name, so catNames can be shorter than the list walked
      // here.
      for (TMBCatAI* cat : cats->Cats())
        if (cat && cat->property) h.catNames.push_back(cat->property->Name());
    }
    if (auto* inv = ctx->inventory()) {
      h.items = static_cast<int>(inv->Items().size());
      // stored sums the pieces, not the entries: two entries with counts 2 and 3 add 5.
      for (const auto& f : inv->Furnitures())
        if (f) h.stored += f->Cnt();
    }
    if (auto* mail = ctx->mailContainer()) h.mails = mail->UnreadMailCount();
  }
  h.furniture = PlacedFurnitureCount(rt);
  h.tutorial = TutorialStand();
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance()) {
    if (const TMBGlobalUserInfo* info = b->UserInfo()) {
      h.money = info->MyInfo.Money();
      h.cash = info->MyInfo.Cash();
      h.bells = info->MyInfo.Bell();
      h.level = info->MyInfo.Level();
      h.nickname = info->MyInfo.NickName();
      h.friends = static_cast<int>(info->MyInfo.Friends().size());
    }
  }
  return h;
}

}  // namespace tmb::app
