/*
 * Holds the numbers that quests are measured by: global values read from the player's state, and a
 * few counters for each quest component. UpdateGlobalVars rebuilds the globals on request, while
 * the counters move with game events. Router events reach the Evt_ handlers, which hand a key and
 * an amount to _increaseLocal; it raises the matching counters and reports them to the quest
 * context. Counters come into being when OnQuestUpdateComponent receives a component from the
 * server, so an event that comes earlier has nothing to raise. Handlers, quest definitions and the
 * weekly table must therefore spell the keys alike.
 */
#include "features/quests/quest_variables.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "data/state/bistro_container.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/mini_game_context.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/profile.tmb.h"
#include "protocol/quest.tmb.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"
#include "world/house/house_checks.h"
#include "world/house/tree.h"

namespace tmb {

namespace {

constexpr int32_t kQuestSellItemEvent = 1;  // ItemEvent::SellItem

// The counter key a weekly achievement's single component keeps, by the quest's code.
std::optional<std::string> WeeklyCounterKey(const std::string& code, int32_t arg2) {
  // The target becomes the end of the key: WA_Sell with target 120 gives the key Sell#120, the one
  // Evt_ItemCountChanged raises when that item is sold. A spelling that differs from the handler's
  // would leave the counter standing still.
  const std::string a = std::to_string(arg2);
  static const std::pair<const char*, const char*> withTarget[] = {
      {"WA_Produce", "Produce#"},
      {"WA_Sell", "Sell#"},
      {"WA_CatOrder", "CatOrderByCatId#"},
      {"WA_CatMiniGame0", "MiniGameJumpingTimingSucceeded#"},
      {"WA_CatMiniGame1", "MiniGameDirectionTimingSucceeded#"},
      {"WA_BistroOrder", "BistroOrderSucceed#"},
      {"WA_FriendFurnitureHelp", "HelpFriendFurniture#"},
  };
  for (const auto& [c, key] : withTarget)
    if (code == c) return QuestLocal(key) + a;
  // These codes have no target, so the second argument plays no part in their key.
  static const std::pair<const char*, const char*> plain[] = {{"WA_CatInteraction", "CatInteraction"},
                                                              {"WA_FriendCatHelp", "HelpFriendCat"},
                                                              {"WA_ConsLogin", "DailyLogin"},
                                                              {"WA_PigCatFeed", "PigCatFinished"},
                                                              {"WA_FriendPigCatFeed", "PigCatFriendFeed"}};
  for (const auto& [c, key] : plain)
    if (code == c) return QuestLocal(key);
  // No key means the quest is not a weekly achievement of this kind; its counters then come from
  // its definition.
  return std::nullopt;
}

// Null while there is no game context, so each caller tests the result before use.
TMBGlobalCatContainer* QuestCats() {
  TMBGameContextBinder* b = TMBGameContextBinder::Existing();
  return b ? b->catContainer() : nullptr;
}

// While the player is arranging the house, EcoPoint and the furniture, theme and set values are
// left out. Conditions that ask for them then read kQuestUndefinedValue.
bool QuestEditMode() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b && b->State() && b->State()->IsDeploymentMode;
}

}  // namespace

// Subscribes at once, so the handlers may run as soon as the object exists, even with no counters
// yet. Both pointers are kept as given and not owned.
TMBQuestVariables::TMBQuestVariables(TMBGlobalEventRouter* router, TMBQuestContext* context)
    : router_(router), context_(context) {
  Subscribe(true);
}

TMBQuestVariables::~TMBQuestVariables() {
  Destroy();
}

// Unsubscribes only while the global binder still exists; otherwise just the flag is dropped. A
// second call does nothing, as Subscribe sees that the state already matches, so the destructor
// may follow an explicit call.
void TMBQuestVariables::Destroy() {
  if (TMBGlobalBinder::Existing()) Subscribe(false);
  subscribed_ = false;
}

// Asking for the state already held changes nothing, so no handler is registered twice and no
// event is counted double.
void TMBQuestVariables::Subscribe(bool on) {
  if (!router_ || subscribed_ == on) return;
  subscribed_ = on;
  subscriptions_.Clear();
  if (!on) return;
  using V = TMBQuestVariables;
  TMBGlobalEventRouter& r = *router_;
  subscriptions_.On(r.evt_ItemCountChanged, this, &V::Evt_ItemCountChanged);
  subscriptions_.On(r.evt_ItemFarmRewarded, this, &V::Evt_ItemFarmRewarded);
  subscriptions_.On(r.evt_CatRewarded, this, &V::Evt_CatRewarded);
  subscriptions_.On(r.evt_CatInteractionCompleted, this, &V::Evt_CatInteractionCompleted);
  subscriptions_.On(r.evt_QuestComponents, this, &V::Evt_QuestComponents);
  subscriptions_.On(r.evt_QuestUpdateComponent, this, &V::Evt_QuestUpdateComponentThunk);
  subscriptions_.On(r.evt_QuestComplete, this, &V::Evt_QuestCompleteThunk);
  subscriptions_.On(r.evt_TimeQuestComplete, this, &V::Evt_TimeQuestCompleteThunk);
  subscriptions_.On(r.evt_SceneLoadingStarted, this, &V::Evt_SceneLoadingStarted);
  subscriptions_.On(r.evt_SceneLoadingAnimationFinished, this, &V::Evt_SceneLoadingAnimationFinished);
  subscriptions_.On(r.evt_PigCatCompleted, this, &V::Evt_PigCatCompleted);
  subscriptions_.On(r.evt_MyProfileUpdated, this, &V::Evt_MyProfileUpdated);
  subscriptions_.On(r.evt_MyProfileMemoUpdated, this, &V::Evt_MyProfileMemoUpdated);
  subscriptions_.On(r.evt_FriendAdded, this, &V::Evt_FriendAdded);
  subscriptions_.On(r.evt_AttendancePresentRewarded, this, &V::Evt_AttendancePresentRewarded);
  // Taking a picture and picking one lead to the same handler, so a quest cannot tell them apart.
  subscriptions_.On(r.evt_TakePictureSelected, this, &V::Evt_PictureButton);
  subscriptions_.On(r.evt_PickPictureSelected, this, &V::Evt_PictureButton);
  subscriptions_.On(r.evt_VisitFriendStarted, this, &V::Evt_VisitFriendStarted);
  subscriptions_.On(r.evt_CatNameChanged, this, &V::Evt_CatNameChanged);
  subscriptions_.On(r.evt_WindowOpened, this, &V::Evt_WindowOpened);
  subscriptions_.On(r.evt_MiniGameStarted, this, &V::Evt_MiniGameStarted);
  subscriptions_.On(r.evt_MiniGameSucceed, this, &V::Evt_MiniGameSucceed);
  subscriptions_.On(r.evt_BistroOrderSucceed, this, &V::Evt_BistroOrderSucceed);
  subscriptions_.On(r.evt_CatDecoChanged, this, &V::Evt_CatDecoChanged);
  subscriptions_.On(r.evt_VisitorBookCommentWritten, this, &V::Evt_WriteVisitorBook);
  subscriptions_.On(r.evt_MyProfilePictureUploaded, this, &V::Evt_MyProfilePictureUploaded);
  subscriptions_.On(r.evt_LuckyBoxTransactionEnded, this, &V::Evt_LuckyBoxTransactionEnded);
  subscriptions_.On(r.evt_NetworkRpyHelpFriend, this, &V::Evt_HelpFriend);
  subscriptions_.On(r.evt_BistroOrderAccepted, this, &V::Evt_BistroOrderAccepted);
  subscriptions_.On(r.evt_PigCatFeedSucceeded, this, &V::Evt_PigCatFeedSucceeded);
  subscriptions_.On(r.evt_PigCatFriendFeedSucceeded, this, &V::Evt_PigCatFriendFeedSucceeded);
}

// Drops all counters and marks the variables unavailable. Until they are available again
// UpdateGlobalVars returns false, and CheckTriggers stops there too.
void TMBQuestVariables::Init() {
  _localVars.clear();
  _available = false;
}

// The general values are searched before those of the player's own house, so a name in both would
// be answered from the first. A name in neither gives kQuestUndefinedValue, which callers must
// allow for.
int32_t TMBQuestVariables::GetGlobal(const std::string& code) const {
  if (auto it = _globalVars.find(code); it != _globalVars.end()) return it->second;
  if (auto it = _globalMyVars.find(code); it != _globalMyVars.end()) return it->second;
  return kQuestUndefinedValue;
}

// The key must match in full, including any part after the #. An unknown component and an unknown
// key give the same answer.
int32_t TMBQuestVariables::GetLocal(int64_t qcguid, const std::string& code) const {
  auto it = _localVars.find(qcguid);
  if (it == _localVars.end()) return kQuestUndefinedValue;
  for (const TMBQuestKeyValuePair& p : it->second.namedValues)
    if (p.Key == code) return p.Value;
  return kQuestUndefinedValue;
}

// Returns the counters by position, in the order of the component's arguments, with 0 for those it
// lacks: counters of 4 and 7 give 4, 7, 0. An empty result means there is no record at all, which
// is not the same as three zeros.
std::optional<std::array<int32_t, 3>> TMBQuestVariables::GetLocals(int64_t qcguid) const {
  auto it = _localVars.find(qcguid);
  if (it == _localVars.end()) return std::nullopt;
  std::array<int32_t, 3> values{0, 0, 0};
  for (size_t i = 0; i < it->second.namedValues.size() && i < 3; ++i)
    values[i] = it->second.namedValues[i].Value;
  return values;
}

// Raises every counter that carries exactly this key, so one event may advance several quests.
// Keys are not matched by prefix, which is why handlers call this once for the plain key and again
// for the key with a target.
void TMBQuestVariables::_increaseLocal(const std::string& code, int64_t v) {
  // Reporting may replace records of the store (a reply handled in the same call): collect first.
  std::vector<std::pair<int64_t, std::pair<int32_t, int32_t>>> changed;
  for (auto& [guid, record] : _localVars) {
    for (size_t i = 0; i < record.namedValues.size(); ++i) {
      TMBQuestKeyValuePair& p = record.namedValues[i];
      if (p.Key != code) continue;
      p.Value = TMBBalanceSum(p.Value, v);
      // Arguments are numbered from 1 in the report, so the second counter of a record goes out as
      // argument 2 with its new total, not the amount added.
      changed.push_back({guid, {static_cast<int32_t>(i + 1), p.Value}});
    }
  }
  // Without a context the counters have still been raised; only the report is left out.
  if (!context_) return;
  for (const auto& [guid, arg] : changed) context_->UpdateComponentArgument(guid, arg.first, arg.second);
}

// Fills the globals afresh from the player's state and returns false, changing nothing, while the
// variables are unavailable. CheckTriggers calls it before it evaluates any trigger.
bool TMBQuestVariables::UpdateGlobalVars() {
  if (!_available) return false;
  // Clearing first makes an item or quest that is no longer listed read as undefined and not with
  // its old number. The values of the player's house are kept apart and are not cleared here.
  _globalVars.clear();
  _globalVars["False"] = -1;
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  if (info) {
    const auto& me = info->MyInfo;
    _globalVars["UserLevel"] = me.Level();
    if (!QuestEditMode()) _globalVars["EcoPoint"] = me.EcoPoint();
    _globalVars["Money"] = me.Money();
    _globalVars["Bell"] = me.Bell();
    _globalVars["DailyLoginCount"] = me.DailyLoginCount();
    _globalVars["ConsDailyLoginCount"] = me.ConsDailyLoginCount();
    const int32_t listed = static_cast<int32_t>(me.Friends().size());
    // The list includes the NPC friends, so their number is taken off. An empty list would give a
    // negative count, so the profile's own figure is used instead.
    _globalVars["FriendCount"] = listed > 0 ? listed - NUM_NPCS : me.FriendCount();
    _globalVars["BothFriendCount"] = me.BothFriendCount();
    _globalVars["MaxHeart"] = me.MaxHeart();
  }
  _updateMySceneGlobalVars();
  TMBGameContextBinder* game = TMBGameContextBinder::Existing();
  if (TMBGlobalInventory* inventory = game ? game->inventory() : nullptr)
    for (const auto& item : inventory->Items())
      if (item) _globalVars["InventoryItem#" + std::to_string(item->id)] = item->cnt;
  if (context_) {
    // Ordinary and timed quests share one key form, so a condition can ask about either without
    // knowing its kind. Quests not completed get no entry, not a 0.
    for (int32_t id : context_->Completed()) _globalVars["QuestCompleted#" + std::to_string(id)] = 1;
    for (int32_t id : context_->CompletedT()) _globalVars["QuestCompleted#" + std::to_string(id)] = 1;
    _globalVars["NumDoingWeeklyAchievements"] = context_->GetNumNowDoingWeeklyQuests();
  }
  return true;
}

void TMBQuestVariables::_updateMySceneGlobalVars() {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  // Leaves before the clear when the player is in someone else's scene. The last values of their
  // own house stay and GetGlobal goes on answering from them, so a visit does not count the
  // friend's furniture.
  if (info && !info->IsMyScene()) return;
  _globalMyVars.clear();
  TMBGameContextBinder* game = TMBGameContextBinder::Existing();
  TMBTree* tree = nullptr;
  if (TMBGlobalTreeContainer* trees = game ? game->treeContainer() : nullptr) tree = trees->tree();
  if (tree) _globalMyVars["RoomLevel"] = tree->unlockedRoomCount();
  // The map is already cleared here, so skipping this block removes the furniture values, while
  // the cat values below are filled in either case.
  if (!QuestEditMode()) {
    _countRoomThemes(tree);
    _countSetItems(OwnedItemIds(tree));
    if (TMBGlobalFurnitureContainer* fc = game ? game->furnitureContainer() : nullptr) {
      // The five furniture types are walked by number, and that number also ends the
      // DeployByCategory key. Renumbering the types would change what quest conditions refer to.
      for (int t = 0; t <= 4; ++t) {
        for (TMBFurnitureBase* f : fc->GetFurnitures(static_cast<FurnitureType>(t))) {
          if (!f || !f->property || TMBGlobalFurnitureContainer::IsClientOnlyFurniture(f->property->fguid))
            continue;
          const TMBFurnitureProperty& p = *f->property;
          const std::string id = std::to_string(p.id);
          // Placed pieces count under Deploy and HasFurniture, stored ones only under
          // HasFurniture. With one piece of id 50 placed and another listed here as stored,
          // Deploy#50 is 1 and HasFurniture#50 is 2.
          const bool placed = !p.map.IsInInven();
          // A placed appliance reads as level 1, while a farm gives the level from its own
          // property.
          if (placed && t == FURNITURE_TYPE_APPLIANCE) _globalMyVars["FurnitureLevel#" + id] = 1;
          if (const TMBFurnitureFarmProperty* farm = p.Farm(); placed && t == FURNITURE_TYPE_FARM && farm)
            _globalMyVars["FurnitureLevel#" + id] = farm->level;
          if (placed) {
            // Adding to a missing key starts it at 0. A kind with nothing placed therefore gets no
            // entry and reads as undefined, not 0.
            _globalMyVars["Deploy"] += 1;
            _globalMyVars["Deploy#" + id] += 1;
            _globalMyVars["DeployByCategory"] += 1;
            _globalMyVars["DeployByCategory#" + std::to_string(t)] += 1;
            if (t == FURNITURE_TYPE_DECORATION) {
              _globalMyVars["DecorationByRoomPart"] += 1;
              _globalMyVars["DecorationByRoomPart#" + std::to_string(static_cast<int32_t>(p.deployType))] +=
                  1;
            }
          }
          _globalMyVars["HasFurniture"] += 1;
          _globalMyVars["HasFurniture#" + id] += 1;
        }
      }
    }
  }
  // Each slot counts the cats that have reached that level, not those exactly at it. Cats at
  // levels 2 and 4 give 2 in slots 0 to 2, 1 in slots 3 and 4, and 0 above. The eleven slots match
  // the top of 10 used below.
  std::array<int32_t, 11> levelCounts{};
  int32_t cats = 0;
  if (TMBGlobalCatContainer* container = QuestCats()) {
    for (const TMBCatPropertyPtr& cat : container->CatProperties()) {
      if (!cat) continue;
      ++cats;
      const std::string kind = std::to_string(cat->catId);
      for (int32_t part = 0; part < 4; ++part)
        _globalMyVars["CatDeco#" + kind + "#" + std::to_string(cat->GetDecoItemId(part))] += 1;
      _globalMyVars["CatLevel#" + kind] = cat->Level();
      _globalMyVars["CatUnlockCnt#" + kind] = cat->Level();
      // Levels above the last count go with it rather than past the end of the counts.
      const int32_t top = std::min(cat->Level(), 10);
      for (int32_t k = 0; k <= top; ++k) ++levelCounts[static_cast<size_t>(k)];
    }
  }
  // Written even when there are no cats, as are the level counts, so conditions read a real 0 here
  // and not an undefined value.
  _globalMyVars["CatCount"] = cats;
  for (size_t k = 0; k < levelCounts.size(); ++k)
    _globalMyVars["LevelCatCount#" + std::to_string(k)] = levelCounts[k];
}

// Lists the themes on the unlocked rooms as pairs of surface number and item id. The same theme in
// two rooms is listed twice, because _countRoomThemes counts rooms; OwnedItemIds removes the
// doubles for itself.
std::vector<std::pair<size_t, int32_t>> TMBQuestVariables::WornRoomThemes(const TMBTree* tree) {
  std::vector<std::pair<size_t, int32_t>> worn;
  if (!tree) return worn;
  for (const TMBTreeRoom* room : tree->rooms) {
    if (!room || !room->property || room->locked()) continue;
    const TMBTreeRoomProperty& r = *room->property;
    // The order roof, wall, floor gives the surface numbers 0, 1 and 2, which _countRoomThemes
    // uses as indexes into its names. The two lists must be changed together.
    const std::pair<int64_t, int32_t> parts[] = {
        {r.roofId, r.roofItemId}, {r.wallId, r.wallItemId}, {r.floorId, r.floorItemId}};
    for (size_t i = 0; i < 3; ++i) {
      const auto [guid, itemId] = parts[i];
      // A room's own default theme is no bought one.
      if (guid == 0 || house::IsDefaultTheme(guid)) continue;
      worn.emplace_back(i, itemId);
    }
  }
  return worn;
}

// Counts each surface in total and by item: wall theme 80 in two rooms gives 2 under both
// DeployWallTheme and DeployWallTheme#80.
void TMBQuestVariables::_countRoomThemes(const TMBTree* tree) {
  static constexpr const char* surfaces[] = {"DeployRoofTheme", "DeployWallTheme", "DeployFloorTheme"};
  for (const auto& [surface, itemId] : WornRoomThemes(tree)) {
    _globalMyVars[surfaces[surface]] += 1;
    _globalMyVars[std::string(surfaces[surface]) + "#" + std::to_string(itemId)] += 1;
  }
}

// Gathers ids from placed and stored decorations, the inventory and the themes on the rooms. Each
// id appears once however many pieces there are, which _countSetItems depends on to count
// different members and not copies.
std::vector<int32_t> TMBQuestVariables::OwnedItemIds(const TMBTree* tree) {
  std::vector<int32_t> owned;
  auto own = [&owned](int32_t id) {
    if (std::find(owned.begin(), owned.end(), id) == owned.end()) owned.push_back(id);
  };
  TMBGameContextBinder* game = TMBGameContextBinder::Existing();
  if (TMBGlobalFurnitureContainer* fc = game ? game->furnitureContainer() : nullptr)
    for (const TMBFurniturePropertyPtr& p : fc->GetFurnitureProperties(FURNITURE_TYPE_DECORATION))
      if (p && !TMBGlobalFurnitureContainer::IsClientOnlyFurniture(p->fguid)) own(p->id);
  if (TMBGlobalInventory* inventory = game ? game->inventory() : nullptr) {
    for (const auto& item : inventory->Items())
      if (item) own(item->id);
    for (const auto& f : inventory->Furnitures())
      if (f) own(f->id);
    for (const auto& t : inventory->Themes())
      if (t) own(t->id);
  }
  // Themes in use are added from the rooms as well; one that the inventory also lists is not
  // entered a second time.
  for (const auto& [surface, itemId] : WornRoomThemes(tree)) own(itemId);
  return owned;
}

// Counts for each shop set how many different members the player owns. In a set of four, three
// copies of one member and one of another give 2.
void TMBQuestVariables::_countSetItems(const std::vector<int32_t>& owned) {
  TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  TMBGlobalShopItemContainer& shops = tables.shopItemContainer();
  for (const auto& set : shops.SetDatasAll()) {
    if (!set) continue;
    const auto* members = shops.GetItemsData(set->set_id);
    if (!members) continue;
    int32_t count = 0;
    for (int32_t id : owned)
      for (const TMBItemMetaDataBase* m : *members)
        if (m && m->itemId == id) {
          ++count;
          // Stops at the first match, so an id listed twice in a set still counts once.
          break;
        }
    // A set of which nothing is owned gets no entry and reads as undefined.
    if (count >= 1) _globalMyVars["SetItemCount#" + std::to_string(set->set_id)] = count;
  }
}

// Creates the counters for a component when it first arrives and later merges the server's numbers
// into them. Components of unknown quests, or with a number outside the definition, are dropped
// before anything is stored.
void TMBQuestVariables::OnQuestUpdateComponent(const QuestComponent& c) {
  if (!context_) return;
  const TMBQuestCollection* quests = TMBQuestCollection::instance();
  const TMBQuestItem* quest = quests ? quests->Get(context_->FindQuestId(c.Qguid())) : nullptr;
  if (!quest || c.No() < 1 || c.No() > static_cast<int32_t>(quest->Components().size())) return;
  // Component numbers start at 1, so number 1 is the definition at index 0. The range test above
  // makes this index valid.
  const TMBQuestComponent& def = *quest->Components()[static_cast<size_t>(c.No() - 1)];
  auto it = _localVars.find(c.Qcguid());
  // A weekly achievement takes its key from the quest's code and target and not from the
  // definition's variables. It has one counter, with Arg1 as the count so far and Arg2 as the
  // target.
  if (auto key = WeeklyCounterKey(quest->Code(), c.Arg2())) {
    if (it == _localVars.end()) {
      TMBQuestLocalVariables record(c.Qcguid());
      record.namedValues.emplace_back(*key, c.Arg1(), c.Arg3());
      _localVars.emplace(c.Qcguid(), std::move(record));
    } else if (!it->second.namedValues.empty()) {
      TMBQuestKeyValuePair& held = it->second.namedValues.front();
      // The larger count stands: with 7 held, an answer of 5 leaves 7 and an answer of 9 makes it
      // 9.
      held.Value = std::max(held.Value, c.Arg1());
    }
    return;
  }
  const auto& locals = def.LocalVariables();
  const size_t n = locals.size();
  // A step without local variables gets no record, so GetLocals answers with nothing for it.
  if (n == 0) return;
  const int32_t args[3] = {c.Arg1(), c.Arg2(), c.Arg3()};
  if (it != _localVars.end()) {
    // The server keeps the counts as reported: its answer to a report may come after more was counted,
    // and echoing the older count would take that back. A count it holds above the step's is taken.
    auto& values = it->second.namedValues;
    // Each position is compared on its own: 5 and 2 held against 4 and 3 received become 5 and 3.
    for (size_t i = 0; i < values.size() && i < 3; ++i) values[i].Value = std::max(values[i].Value, args[i]);
    return;
  }
  TMBQuestLocalVariables record(c.Qcguid());
  // Variable and argument are paired by position, the first variable with Arg1. _increaseLocal
  // reports by the same position, so the order in the definition must match the arguments on the
  // server. At most three are kept.
  for (size_t i = 0; i < n && i < 3; ++i)
    record.namedValues.emplace_back(locals[i].Key, args[i], locals[i].Arg);
  _localVars.emplace(c.Qcguid(), std::move(record));
}

void TMBQuestVariables::OnQuestComponents(const std::vector<const QuestComponent*>& components) {
  for (const QuestComponent* c : components)
    if (c) OnQuestUpdateComponent(*c);
}

// Turns a single cat's id into its kind, which quest keys are built from. An unknown cat gives 0,
// and its event is then counted under a key ending in #0.
int32_t TMBQuestVariables::_getCatId(int64_t cuid) {
  TMBGlobalCatContainer* cats = QuestCats();
  if (!cats) return 0;
  for (const TMBCatPropertyPtr& cat : cats->CatProperties())
    if (cat && cat->cuid == cuid) return cat->catId;
  return 0;
}

// Positions count from 1 so that 0 can mean not found. Null records still take up a position.
int32_t TMBQuestVariables::_getCatIndex(int64_t cuid) {
  TMBGlobalCatContainer* cats = QuestCats();
  if (!cats) return 0;
  int32_t i = 0;
  for (const TMBCatPropertyPtr& cat : cats->CatProperties()) {
    ++i;
    if (cat && cat->cuid == cuid) return i;
  }
  return 0;
}

// ---- what the player does ----

void TMBQuestVariables::Evt_ItemCountChanged(int32_t itemId, int32_t, int32_t delta, int32_t itemEvent) {
  // Only a loss through a sale counts; items used up or gained are passed over. A change of -3
  // adds 3 to both keys. The sign is turned in 64 bits, where the lowest 32-bit value can be
  // negated too.
  if (delta >= 0 || itemEvent != kQuestSellItemEvent) return;
  _increaseLocal(QuestLocal("Sell"), -int64_t{delta});
  _increaseLocal(QuestLocal("Sell#") + std::to_string(itemId), -int64_t{delta});
}

void TMBQuestVariables::Evt_ItemFarmRewarded(int64_t, int32_t itemId, int32_t, int32_t delta) {
  // Counts the pieces gained, not the harvests: one reward of 4 adds 4.
  _increaseLocal(QuestLocal("Produce"), delta);
  _increaseLocal(QuestLocal("Produce#") + std::to_string(itemId), delta);
}

void TMBQuestVariables::Evt_CatRewarded(TMBCatAI* cat, const std::shared_ptr<TMBCatRewardInfo>& info) {
  // A reward with order id 0 belongs to no order and counts nothing.
  if (!info || info->orderId == 0) return;
  _increaseLocal(QuestLocal("CatOrder"), 1);
  _increaseLocal(QuestLocal("CatOrder#") + std::to_string(info->orderId), 1);
  _increaseLocal(QuestLocal("CatOrderByCatId"), 1);
  // A cat that left the house before its reward came keeps its record, which tells its kind.
  TMBGlobalCatContainer* cats = cat ? nullptr : QuestCats();
  const TMBCatPropertyPtr record = cats && info->cguid != 0 ? cats->GetCatProperty(info->cguid) : nullptr;
  const int32_t kind = cat && cat->property ? cat->property->catId : record ? record->catId : 0;
  // This key serves WA_CatOrder, which asks for a kind of cat and not for a certain order. The
  // kind is 0 when neither the cat nor its record is known.
  _increaseLocal(QuestLocal("CatOrderByCatId#") + std::to_string(kind), 1);
}

void TMBQuestVariables::Evt_CatInteractionCompleted(TMBCatAI*, int32_t type) {
  _increaseLocal(QuestLocal("CatInteraction"), 1);
  _increaseLocal(QuestLocal("CatInteraction#") + std::to_string(type), 1);
}

// Each start counts in total and by game number. Games 1 and 2 also count under a name of their
// own and by the kind of cat; other numbers stop after the general counts.
void TMBQuestVariables::Evt_MiniGameStarted(int64_t cuid, int32_t game) {
  _increaseLocal(QuestLocal("MiniGameStarted"), 1);
  _increaseLocal(QuestLocal("MiniGameStarted#") + std::to_string(game), 1);
  const char* kind = game == 2   ? "MiniGameJumpingTimingStarted"
                     : game == 1 ? "MiniGameDirectionTimingStarted"
                                 : nullptr;
  if (!kind) return;
  _increaseLocal(QuestLocal(kind), 1);
  _increaseLocal(QuestLocal(kind) + "#" + std::to_string(_getCatId(cuid)), 1);
}

void TMBQuestVariables::Evt_MiniGameSucceed(int64_t cuid, int32_t game) {
  _increaseLocal(QuestLocal("MiniGameSucceeded"), 1);
  _increaseLocal(QuestLocal("MiniGameSucceeded#") + std::to_string(game), 1);
  // The game number does not match the number in the weekly code: WA_CatMiniGame0 follows the
  // jumping game, number 2 here, and WA_CatMiniGame1 the direction game, number 1.
  const char* kind = game == 2   ? "MiniGameJumpingTimingSucceeded"
                     : game == 1 ? "MiniGameDirectionTimingSucceeded"
                                 : nullptr;
  if (!kind) return;
  _increaseLocal(QuestLocal(kind), 1);
  _increaseLocal(QuestLocal(kind) + "#" + std::to_string(_getCatId(cuid)), 1);
}

void TMBQuestVariables::Evt_BistroOrderSucceed(const std::string&, int32_t menuId) {
  _increaseLocal(QuestLocal("BistroOrderSucceed"), 1);
  // Keyed by menu, as WA_BistroOrder draws its target from menu ids. The accepted orders below are
  // keyed by product, so the two endings cannot be exchanged.
  _increaseLocal(QuestLocal("BistroOrderSucceed#") + std::to_string(menuId), 1);
}

void TMBQuestVariables::Evt_CatNameChanged(TMBCatProperty* cat) {
  _increaseLocal(QuestLocal("CatNameChanged"), 1);
  // Without a cat the renaming still counts in total, just not for a kind.
  if (cat) _increaseLocal(QuestLocal("CatNameChanged#") + std::to_string(cat->catId), 1);
}

void TMBQuestVariables::Evt_CatDecoChanged(int64_t cguid) {
  TMBGlobalCatContainer* cats = QuestCats();
  TMBGameContextBinder* game = TMBGameContextBinder::Existing();
  TMBGlobalInventory* inventory = game ? game->inventory() : nullptr;
  if (!cats || !inventory) return;
  const TMBCatProperty* cat = nullptr;
  for (const TMBCatPropertyPtr& c : cats->CatProperties())
    if (c && c->cuid == cguid) cat = c.get();
  if (!cat) return;
  // The event names only the cat, so what it wears is compared with the inventory items. Each worn
  // item counts once, under the first part that holds it, as the break ends the search for that
  // item.
  for (const auto& item : inventory->Items()) {
    if (!item) continue;
    for (int32_t part = 0; part < 4; ++part)
      if (cat->GetDecoItemId(part) == item->id) {
        _increaseLocal(QuestLocal("CatDecoPart#") + std::to_string(part), 1);
        break;
      }
  }
}

void TMBQuestVariables::Evt_WriteVisitorBook() {
  _increaseLocal(QuestLocal("VisitorBook"), 1);
}

void TMBQuestVariables::Evt_MyProfilePictureUploaded() {
  // Once per picture, as the uploader tells its end: the reply's own echo of the pass may be left out.
  _increaseLocal(QuestLocal("MyProfilePictureUploaded"), 1);
}

void TMBQuestVariables::Evt_LuckyBoxTransactionEnded(const M_RpyGiveLuckyBox* reply) {
  if (!reply) return;
  _increaseLocal(QuestLocal("LuckyBox"), 1);
  _increaseLocal(QuestLocal("LuckyBox#") + std::to_string(reply->Boxid()), 1);
}

void TMBQuestVariables::Evt_HelpFriend(const M_RpyHelpFriend* reply) {
  // Only an answer with result 1 counts, so help that was refused does not advance a quest.
  if (!reply || static_cast<int32_t>(reply->Result()) != 1) return;
  const int32_t id = reply->Itemid();
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  // An id that the item table does not know is dropped before its type is worked out.
  if (!items.GetData(id)) return;
  const ItemType type = TMBGlobalItemMetaData::GetItemType(id);
  // Help for a cat has no key by id, in line with WA_FriendCatHelp, which has no target. Furniture
  // is counted by id as well, because WA_FriendFurnitureHelp asks for a certain farm.
  if (type == ITEM_TYPE_CAT) {
    _increaseLocal(QuestLocal("HelpFriendCat"), 1);
  } else if (type == ITEM_TYPE_APPLIANCE || type == ITEM_TYPE_FARM || type == ITEM_TYPE_DECORATION ||
             type == ITEM_TYPE_DESIRE || type == ITEM_TYPE_UTILITY) {
    _increaseLocal(QuestLocal("HelpFriendFurniture"), 1);
    _increaseLocal(QuestLocal("HelpFriendFurniture#") + std::to_string(id), 1);
  }
}

void TMBQuestVariables::Evt_BistroOrderAccepted(int64_t orderGuid, int32_t, int32_t productId) {
  _increaseLocal(QuestLocal("BistroOrderAccepted"), 1);
  _increaseLocal(QuestLocal("BistroOrderAccepted#") + std::to_string(productId), 1);
  TMBGameContextBinder* game = TMBGameContextBinder::Existing();
  TMBGlobalBistroContainer* bistro = game ? game->bistroContainer() : nullptr;
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  // The general counts are made by now, so leaving here or below loses only the NPC count.
  if (!bistro || !info) return;
  TMBBistroOrderPtr order =
      bistro->GetOrderEntry([orderGuid](const TMBBistroOrderEntry& e) { return e.boguid == orderGuid; });
  if (!order) return;
  // The order's sender is looked up among the friends and counts only if marked as an NPC.
  // Returning at the first match keeps one order from counting twice.
  for (const auto& f : info->MyInfo.Friends())
    if (f && f->kakaoid == order->order_kakaoid && f->isNpc) {
      _increaseLocal(QuestLocal("BistroOrderAcceptedByNPC"), 1);
      return;
    }
}

void TMBQuestVariables::Evt_WindowOpened(const std::string& window) {
  _increaseLocal(QuestLocal("WindowOpen"), 1);
  // The key ends in the window's name as the event gives it, so a quest must spell that name the
  // same way.
  _increaseLocal(QuestLocal("WindowOpen#") + window, 1);
}

void TMBQuestVariables::Evt_QuestComponents(const std::vector<const QuestComponent*>& components) {
  OnQuestComponents(components);
}

void TMBQuestVariables::Evt_QuestUpdateComponentThunk(const QuestComponent* component) {
  // The component is handed on by reference, so a null one has to be stopped here.
  if (component) OnQuestUpdateComponent(*component);
}

}  // namespace tmb
