/*
 * Keeps the player's cat records, tracks the cats, furs and collection cats of the scene, and
 * turns passive skills into bonus numbers. Records and scene cats are held in separate lists and
 * are matched by cuid through TMBStateWorldLinks. The cat container announces changes through the
 * router it takes in Awake, so changes made before that fire nothing. When a scene starts loading,
 * its cats and furs are destroyed while the records stay. The cat limit asks the skill container
 * for its bonus, and the skill container looks back into the cat records to tell rangers, whose
 * skills can count double.
 */
#include "data/state/cat_containers.h"

#include <algorithm>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/state_common.h"
#include "data/state/world_links.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"

namespace tmb {

bool TMBCatProperty::IsConcertAvailable() const {
  return IsMaxLevel() && state::CoolTime(concertExpireTime) <= 0;
}

std::string TMBCatProperty::Name() const {
  if (!_name.empty()) return _name;
  const TMBCatMetaData* kind = CatData();
  return kind ? kind->name : std::string();
}

void TMBCatProperty::SetName(std::string name) {
  _name = std::move(name);
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_CatNameChanged.Fire(this);
}

// Level 0 means not set yet, so the first fill of a record stays silent: 0 to 5 fires nothing, 5
// to 6 fires, 6 to 6 does not. The new level is stored before the event, so listeners read it from
// the record.
void TMBCatProperty::SetLevel(int32_t level) {
  const int32_t before = _level;
  _level = level;
  if (before != 0 && before != level)
    if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_CatLevelChanged.Fire(this);
}

void TMBCatProperty::SetCoolTimeEnd(double serverTime) {
  // 0 is kept as it is because RemainCoolTime reads it as no cool-down at all; an end of 100 is
  // stored as 100.5.
  _coolTimeEnd = serverTime == 0 ? 0 : serverTime + 0.5;
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_CatCoolTimeChanged.Fire(this);
}

double TMBCatProperty::RemainCoolTime() const {
  return _coolTimeEnd == 0 ? 0 : state::CoolTime(_coolTimeEnd);
}

const TMBCatMetaData* TMBCatProperty::CatData() const {
  return state::Tables().itemMetaData().GetCatData(catId);
}

// A cat that is out working or whose gift time is still running has no gift. The kind's first
// passive counts at any level, the second only at MAX_LEVEL.
bool TMBCatProperty::IsDailyGift() const {
  if (IsWorking()) return false;
  if (state::CoolTime(giftExpireTime) > 0) return false;
  const TMBCatMetaData* kind = CatData();
  if (!kind) return false;
  if (TMBGlobalCatSkillContainer::IsDailyGiftSkill(kind->passiveType)) return true;
  return TMBGlobalCatSkillContainer::IsDailyGiftSkill(kind->passiveTypeMaxLevel) && IsMaxLevel();
}

// A cat bound to both kinds of quest stays busy after the first call and is free only after a
// second one.
void TMBCatProperty::ReleaseFromQuest() {
  if (_assignedTQuestUid != 0)
    _assignedTQuestUid = 0;
  else if (_assignedQuestUid != 0)
    _assignedQuestUid = 0;
}

int32_t TMBCatProperty::GetDecoItemId(int32_t part) const {
  return part >= 0 && part < DECO_PART_COUNT ? _decoItemIds[static_cast<size_t>(part)] : 0;
}

void TMBCatProperty::SetDecoItemId(int32_t part, int32_t itemId) {
  if (part >= 0 && part < DECO_PART_COUNT) _decoItemIds[static_cast<size_t>(part)] = itemId;
}

bool TMBCatProperty::IsEquipDecoItem() const {
  for (int32_t id : _decoItemIds)
    if (id != 0) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Cat container

void TMBGlobalCatContainer::Awake() {
  router = GlobalRouter();
  if (router)
    subscriptions_.On(router->evt_SceneLoadingStarted, this, &TMBGlobalCatContainer::OnSceneLoadingStarted);
}

// Without a router Awake subscribed to nothing, so there is nothing to clear.
void TMBGlobalCatContainer::OnDestroy() {
  if (router) subscriptions_.Clear();
}

// With no game context the limit is the table's base alone.
int32_t TMBGlobalCatContainer::MaxCatCount() const {
  const float base = state::Tables().constTableMetaData().GetConstantFloat("CAT_MAX_COUNT_TREE");
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  return MaxCatCountOf(base, context ? context->catSkillContainer() : nullptr);
}

int32_t TMBGlobalCatContainer::MaxCatCountOf(float base, const TMBGlobalCatSkillContainer* skills) {
  // This skill type follows the Amount rule, so the bonus is a plain sum and does not depend on
  // the base passed in.
  const float bonus = skills ? skills->GetSkillValue(PASSIVE_CAT_MAX_COUNT_TREE, base) : 0;
  return state::LimitOf(base, bonus);
}

// Null is refused here, which lets the searches and counts below dereference records without a
// check. A cuid already held is not looked for: both records would stay, and a search by cuid
// returns the earlier one.
void TMBGlobalCatContainer::AddCatProperty(const TMBCatPropertyPtr& record) {
  if (!record) return;
  _catProperties.push_back(record);
  // Fired after the push, so a listener that searches the container already finds the record.
  if (router) router->evt_CatPropertyAdded.Fire(record.get());
}

void TMBGlobalCatContainer::ClearCatProperty() {
  _catProperties.clear();
  if (router) router->evt_CatPropertiesCleared.Fire();
}

TMBCatPropertyPtr TMBGlobalCatContainer::GetCatProperty(int64_t cuid) const {
  return GetCatProperty([cuid](const TMBCatProperty& c) { return c.cuid == cuid; });
}

TMBCatPropertyPtr TMBGlobalCatContainer::GetCatProperty(const Match& match) const {
  for (const auto& c : _catProperties)
    if (match(*c)) return c;
  return nullptr;
}

std::vector<TMBCatPropertyPtr> TMBGlobalCatContainer::GetCatProperties(const Match& match) const {
  std::vector<TMBCatPropertyPtr> out;
  for (const auto& c : _catProperties)
    if (match(*c)) out.push_back(c);
  return out;
}

// Objects without a cat behaviour are ignored and fire nothing. The cat limit is not applied here;
// IsMaxCatCount is a separate question for the caller.
void TMBGlobalCatContainer::AddMyCat(engine::SceneObject* sceneObject) {
  TMBCatAI* cat = sceneObject ? TMBStateWorldLinks::catBehaviour(sceneObject) : nullptr;
  if (!cat) return;
  _cats.push_back(cat);
  if (router) router->evt_CatListChanged.Fire();
}

void TMBGlobalCatContainer::RemoveCat(TMBCatAI* cat) {
  TMBStateWorldLinks::destroyCat(cat);
  // The search comes after the destruction, so the iterator is fresh even if destroying the cat
  // touched the list. The pointer is only compared from here on. The event fires even when the cat
  // was not listed.
  auto it = std::find(_cats.begin(), _cats.end(), cat);
  if (it != _cats.end()) _cats.erase(it);
  if (router) router->evt_CatListChanged.Fire();
}

TMBCatAI* TMBGlobalCatContainer::GetCat(int64_t cuid) const {
  return GetCat([&](TMBCatAI* c) {
    // A scene cat may have no record; it is passed over.
    TMBCatProperty* p = TMBStateWorldLinks::catRecord(c);
    return p && p->cuid == cuid;
  });
}

TMBCatAI* TMBGlobalCatContainer::GetCat(const CatMatch& match) const {
  for (TMBCatAI* c : _cats)
    if (match(c)) return c;
  return nullptr;
}

std::vector<TMBCatAI*> TMBGlobalCatContainer::GetCats(const CatMatch& match) const {
  std::vector<TMBCatAI*> out;
  for (TMBCatAI* c : _cats)
    if (match(c)) out.push_back(c);
  return out;
}

void TMBGlobalCatContainer::ClearAllCats() {
  std::vector<TMBCatAI*> cats;
  // The list is emptied before the first cat is destroyed, so code that runs during destruction
  // sees no cats instead of half-destroyed ones, and this loop does not walk a list that may
  // change. One event covers the whole removal.
  cats.swap(_cats);
  for (TMBCatAI* c : cats) TMBStateWorldLinks::destroyCat(c);
  if (router) router->evt_CatListChanged.Fire();
}

TMBCatFur* TMBGlobalCatContainer::GetCatFur(int64_t uid) const {
  if (uid < 0) return nullptr;  // the answer for a fur that does not live
  for (TMBCatFur* f : _furs)
    if (TMBStateWorldLinks::furUid(f) == uid) return f;
  return nullptr;
}

void TMBGlobalCatContainer::RemoveCatFur(int64_t uid) {
  TMBCatFur* fur = GetCatFur(uid);
  if (!fur) return;
  TMBStateWorldLinks::destroyFur(fur);
  _furs.erase(std::find(_furs.begin(), _furs.end(), fur));
}

void TMBGlobalCatContainer::ClearCatFurs() {
  std::vector<TMBCatFur*> furs;
  // Emptied first for the same reason as in ClearAllCats; furs have no list event.
  furs.swap(_furs);
  for (TMBCatFur* f : furs) TMBStateWorldLinks::destroyFur(f);
}

// Null means either an index outside the list or a cat whose object is gone. ReloadScene uses
// index 0 this way to learn whether the old scene's collection cats survived.
TMBCatCollection* TMBGlobalCatContainer::GetCollectionCat(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(_collectonCats.size())) return nullptr;
  return _collectonCats[static_cast<size_t>(index)].get();
}

// Counts the player's records, not the cats standing in the scene.
int32_t TMBGlobalCatContainer::GetMaxLevelCatCount() const {
  return static_cast<int32_t>(std::count_if(_catProperties.begin(), _catProperties.end(),
                                            [](const TMBCatPropertyPtr& c) { return c->IsMaxLevel(); }));
}

int32_t TMBGlobalCatContainer::GetConcertAvailableCatCount() const {
  return static_cast<int32_t>(
      std::count_if(_catProperties.begin(), _catProperties.end(),
                    [](const TMBCatPropertyPtr& c) { return c->IsConcertAvailable(); }));
}

void TMBGlobalCatContainer::ReloadScene() {
  ClearAllCats();
  ClearCatFurs();
  // A replaced scene took its collection cats along; the next cat list makes the new scene's from
  // index 0. A house rebuilt in the same scene keeps them.
  if (!GetCollectionCat(0)) ClearCollectionCats();
}

// ---------------------------------------------------------------------------------------------
// Cat-skill container

namespace {

// The ways GetSkillValue can turn a skill list into a number.
enum class Rule { None, Amount, Percentage, PercentageAtLeastOne, Discount, LastValue, OrderTimeCut };

// Types that are not listed get None and so a bonus of 0. That suits skills whose mere presence
// matters, such as the ranger buff or the daily gifts, but a new type with a value needs a case
// here to have any effect.
Rule RuleOf(PassiveType type) {
  switch (type) {
    case PASSIVE_SELL_PRODUCT_MONEY:
    case PASSIVE_INTERACT_CAT_EXP:
    case PASSIVE_INTERACT_HUNGRY_CAT_HEART:
    case PASSIVE_ORDER_CAT_EXP:
    case PASSIVE_ORDER_CAT_MONEY:
    case PASSIVE_HELP_EXP:
    case PASSIVE_HELP_MONEY:
    case PASSIVE_QUEST_ALL:
    case PASSIVE_DAILY_QUEST_BELL:
    case PASSIVE_DECO_POINT:
    case PASSIVE_PIGCAT_BELL:
    case PASSIVE_MAX_VISIT_COUNT:
    case PASSIVE_MAX_BISTRO_ORDER_COUNT:
    case PASSIVE_CAT_MAX_COUNT_TREE:
      return Rule::Amount;
    case PASSIVE_SELL_PRODUCT_MONEY_PER:
    case PASSIVE_INTERACT_CAT_EXP_PER:
    case PASSIVE_INTERACT_FUR_ALL_PER:
    case PASSIVE_ORDER_CAT_MONEY_PER:
    case PASSIVE_ORDER_CAT_MONEY_PER_MAXLEVEL:
    case PASSIVE_GAME_CAT_ALL_PER:
    case PASSIVE_CONCERT_CAT_MONEY_PER:
    case PASSIVE_HELP_EXP_PER:
    case PASSIVE_HELP_MONEY_PER:
    case PASSIVE_HELP_ALL_PER:
    case PASSIVE_REWARD_HELP_ALL_PER:
    case PASSIVE_HELP_BELL_PER:
    case PASSIVE_QUEST_ALL_PER:
      return Rule::Percentage;
    case PASSIVE_ORDER_CAT_EXP_PER:
      return Rule::PercentageAtLeastOne;
    case PASSIVE_BUY_CATDECO_MONEY_PER:
    case PASSIVE_BUY_DECORATION_MONEY_PER:
    case PASSIVE_UPGRADE_FARM_MONEY_PER:
    case PASSIVE_PIGCAT_COOLTIME_PER:
      return Rule::Discount;
    case PASSIVE_INTERACT_COOLTIME:
      return Rule::LastValue;
    case PASSIVE_ORDER_CAT_COOLTIME:
      return Rule::OrderTimeCut;
    default:
      return Rule::None;
  }
}

}  // namespace

const std::vector<TMBCatSkillInfo>* TMBGlobalCatSkillContainer::GetPassiveSkill(PassiveType type) const {
  // Looked up with find, because inserting an empty list would make IsContainPassiveSkill report a
  // skill nobody has.
  auto it = _passiveSkillDictionary.find(type);
  return it == _passiveSkillDictionary.end() ? nullptr : &it->second;
}

const TMBCatSkillInfo* TMBGlobalCatSkillContainer::GetPassiveSkill(PassiveType type, int64_t ownerId) const {
  const auto* list = GetPassiveSkill(type);
  if (!list) return nullptr;
  for (const auto& s : *list)
    if (s.ownerUid == ownerId) return &s;
  return nullptr;
}

// Shares the const search; the cast is valid because this object is not const. The pointer leads
// into the type's vector, so adding a skill of that type or clearing the skills invalidates it.
TMBCatSkillInfo* TMBGlobalCatSkillContainer::GetPassiveSkill(PassiveType type, int64_t ownerId) {
  return const_cast<TMBCatSkillInfo*>(std::as_const(*this).GetPassiveSkill(type, ownerId));
}

bool TMBGlobalCatSkillContainer::IsContainPassiveSkill(const std::vector<PassiveType>& types) const {
  return std::any_of(types.begin(), types.end(), [this](PassiveType t) { return IsContainPassiveSkill(t); });
}

bool TMBGlobalCatSkillContainer::IsRanger(int64_t cuid) const {
  // A check that was set replaces the lookup entirely; the game context is then not consulted.
  // Otherwise an unknown cat, or no context, counts as no ranger.
  if (_rangerCheck) return _rangerCheck(cuid);
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  TMBGlobalCatContainer* cats = context ? context->catContainer() : nullptr;
  TMBCatPropertyPtr cat = cats ? cats->GetCatProperty(cuid) : nullptr;
  return cat && cat->IsRanger();
}

bool TMBGlobalCatSkillContainer::IsDailyGiftSkill(PassiveType type) {
  static const PassiveType kDaily[] = {PASSIVE_HEART_DAILY, PASSIVE_GEM_DAILY, PASSIVE_BELL_DAILY,
                                       PASSIVE_RANDOM_PRODUCT_DAILY};
  return std::find(std::begin(kDaily), std::end(kDaily), type) != std::end(kDaily);
}

// Returns the difference to add to originValue, not the new value; ApplySkillValue does the
// adding. Reductions are therefore negative, and no skill of the type gives 0.
float TMBGlobalCatSkillContainer::GetSkillValue(PassiveType type, float originValue) const {
  const auto* list = GetPassiveSkill(type);
  if (!list || list->empty()) return 0.0f;
  const bool rangerBuff = IsContainPassiveSkill(PASSIVE_BUFF_RANGER_CAT);
  // The ranger buff doubles skills owned by rangers only, whichever cat brings the buff.
  auto weight = [&](const TMBCatSkillInfo& s) { return rangerBuff && IsRanger(s.ownerUid) ? 2.0f : 1.0f; };
  // Sum of the percentages as a fraction: value 5 at level 4 gives 0.05 * 4 = 0.2, or 0.4 when its
  // owner is a buffed ranger.
  auto share = [&] {
    float sum = 0;
    for (const auto& s : *list) sum += (s.value / 100.0f) * static_cast<float>(s.level) * weight(s);
    return sum;
  };
  switch (RuleOf(type)) {
    case Rule::Amount: {
      float sum = 0;
      for (const auto& s : *list) sum += s.value * static_cast<float>(s.level) * weight(s);
      return sum;
    }
    case Rule::Percentage:
      // Rounded once, after all shares are summed: 0.2 of 1234 is 246.8 and gives 246.
      return std::floor(share() * originValue);
    case Rule::PercentageAtLeastOne:
      // A small origin still earns something: 0.2 of 3 is 0.6, raised to 1.
      return std::floor(std::max(share() * originValue, 1.0f));
    case Rule::Discount:
      // The floor is taken before the sign, so the reduction is rounded down in size: 0.2 of 999
      // is 199.8 and gives -199.
      return -std::floor(share() * originValue);
    case Rule::LastValue:
      // Only the skill added last counts; its level and the ranger weight play no part.
      return -list->back().value;
    case Rule::OrderTimeCut: {
      float t = originValue;
      // Each skill cuts a fixed 300, or 600 when doubled; value and level are not used. From 500,
      // one doubled skill leads to -100, which is held at 20, so the result is -480.
      for (const auto& s : *list) t -= weight(s) > 1.0f ? 600.0f : 300.0f;
      return std::max(t, 20.0f) - originValue;
    }
    case Rule::None:
      break;
  }
  return 0.0f;
}

}  // namespace tmb
