#pragma once

// The player's cat records, the cats and furs of the scene, the collection book's display cats, and
// the cats' passive skills turned into bonus values.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/buffs.h"
#include "core/event.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "enums/common.tmb.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBCatCollection;
class TMBCatAI;
class TMBCatFur;
class TMBCatMetaData;
class TMBGlobalCatSkillContainer;

// The client's copy of one cat. Times are on the server's clock; what is left of them is read through
// the server delta, never the bare device clock.
class TMBCatProperty {
 public:
  static constexpr int32_t MAX_LEVEL = 10;
  static constexpr int32_t DECO_PART_COUNT = 4;

  int64_t cuid = 0;
  int32_t catId = 0;
  int32_t birthDay = 0;
  bool isStored = false;
  double giftExpireTime = 0;
  double concertExpireTime = 0;
  int32_t orderId = 0;
  int32_t orderBuffItemId = 0;
  TMBSpecialItemBuffContainer buffContainer;

  // The given name, else the kind's name, else empty.
  std::string Name() const;
  // The name as stored (empty: the kind's name is shown).
  const std::string& GivenName() const { return _name; }
  // Fires evt_CatNameChanged every time.
  void SetName(std::string name);
  int32_t Level() const { return _level; }
  // Fires evt_CatLevelChanged only for a change from a level already set.
  void SetLevel(int32_t level);
  int32_t Exp() const { return _exp; }
  void SetExp(int32_t exp) { _exp = exp; }
  // Stored half a second late (0 stays 0); fires evt_CatCoolTimeChanged every time.
  void SetCoolTimeEnd(double serverTime);
  double CoolTimeEnd() const { return _coolTimeEnd; }
  double RemainCoolTime() const;
  // The kind's row of the item table; none when the id is not a cat there.
  const TMBCatMetaData* CatData() const;
  int64_t AssignedQuestUid() const { return _assignedQuestUid; }
  int64_t AssignedTQuestUid() const { return _assignedTQuestUid; }

  bool IsWorkable() const { return RemainCoolTime() <= 0; }
  bool IsWorking() const { return orderId != 0 && RemainCoolTime() > 0; }
  bool IsReadyToReward() const { return orderId != 0 && RemainCoolTime() <= 0; }
  bool IsDailyGift() const;
  bool IsMaxLevel() const { return _level == MAX_LEVEL; }
  static int32_t GetMaxLevel() { return MAX_LEVEL; }
  // At the top level and the concert cool-down over.
  bool IsConcertAvailable() const;
  void AssignQuest(int64_t qguid) { _assignedQuestUid = qguid; }
  void AssignTimeQuest(int64_t tqguid) { _assignedTQuestUid = tqguid; }
  bool IsBusyWithQuest() const { return _assignedQuestUid != 0 || _assignedTQuestUid != 0; }
  void ReleaseFromTimeQuest() { _assignedTQuestUid = 0; }
  // One binding per call: the time quest first.
  void ReleaseFromQuest();
  // Parts outside 0..3 read 0 and are not written.
  int32_t GetDecoItemId(int32_t part) const;
  void SetDecoItemId(int32_t part, int32_t itemId);
  void CopyDecoProperty(const TMBCatProperty& other) { _decoItemIds = other._decoItemIds; }
  bool IsEqualDecoProperty(const TMBCatProperty& other) const { return _decoItemIds == other._decoItemIds; }
  void ResetDecoProperty() { _decoItemIds = {}; }
  bool IsEquipDecoItem() const;
  bool IsRanger() const { return catId == 10003 || catId == 10013 || catId == 10014; }

 private:
  std::string _name;
  int32_t _level = 0;
  int32_t _exp = 0;
  double _coolTimeEnd = 0;
  std::array<int32_t, DECO_PART_COUNT> _decoItemIds{};
  int64_t _assignedQuestUid = 0;
  int64_t _assignedTQuestUid = 0;
};

using TMBCatPropertyPtr = std::shared_ptr<TMBCatProperty>;

class TMBGlobalCatContainer : public engine::ComponentOf<TMBGlobalCatContainer> {
 public:
  using Match = std::function<bool(const TMBCatProperty&)>;
  using CatMatch = std::function<bool(TMBCatAI*)>;

  void Awake() override;
  void OnDestroy() override;

  const std::vector<TMBCatPropertyPtr>& CatProperties() const { return _catProperties; }
  const std::vector<TMBCatAI*>& Cats() const { return _cats; }
  int32_t CatCount() const { return static_cast<int32_t>(_cats.size()); }
  int32_t MaxCatCount() const;
  // The house's cat limit: the table's base with what `skills` add for a larger house (none without them).
  static int32_t MaxCatCountOf(float base, const TMBGlobalCatSkillContainer* skills);
  bool IsMaxCatCount() const { return CatCount() >= MaxCatCount(); }

  void AddCatProperty(const TMBCatPropertyPtr& record);
  void ClearCatProperty();
  void Clear() { ClearCatProperty(); }
  TMBCatPropertyPtr GetCatProperty(int64_t cuid) const;
  TMBCatPropertyPtr GetCatProperty(const Match& match) const;
  std::vector<TMBCatPropertyPtr> GetCatProperties(const Match& match) const;

  void AddMyCat(engine::SceneObject* sceneObject);
  void RemoveCat(TMBCatAI* cat);
  TMBCatAI* GetCat(int64_t cuid) const;
  TMBCatAI* GetCat(const CatMatch& match) const;
  std::vector<TMBCatAI*> GetCats(const CatMatch& match) const;
  void ClearAllCats();

  void AddCatFur(TMBCatFur* fur) {
    if (fur) _furs.push_back(fur);
  }
  TMBCatFur* GetCatFur(int64_t uid) const;
  void RemoveCatFur(int64_t uid);
  void ClearCatFurs();
  size_t FurCount() const { return _furs.size(); }

  // The collection cats are objects of the scene: held by reference, one destroyed with its scene
  // reads as none.
  void AddCollectionCat(engine::ObjectRef<TMBCatCollection> cat) { _collectonCats.push_back(std::move(cat)); }
  TMBCatCollection* GetCollectionCat(int32_t index) const;
  void ClearCollectionCats() { _collectonCats.clear(); }

  int32_t GetMaxLevelCatCount() const;
  int32_t GetConcertAvailableCatCount() const;
  void ReloadScene();

 private:
  void OnSceneLoadingStarted() { ReloadScene(); }

  std::vector<TMBCatPropertyPtr> _catProperties;
  std::vector<TMBCatAI*> _cats;
  std::vector<TMBCatFur*> _furs;
  std::vector<engine::ObjectRef<TMBCatCollection>> _collectonCats;
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

struct TMBCatSkillInfo {
  PassiveType type = PASSIVE_INVALID;
  int64_t ownerUid = 0;
  int32_t level = 1;
  float value = 0;
};

class TMBGlobalCatSkillContainer : public engine::ComponentOf<TMBGlobalCatSkillContainer> {
 public:
  void AddPassiveSkill(PassiveType type, const TMBCatSkillInfo& skill) {
    _passiveSkillDictionary[type].push_back(skill);
  }
  void ClearPassiveSkill() { _passiveSkillDictionary.clear(); }
  const std::vector<TMBCatSkillInfo>* GetPassiveSkill(PassiveType type) const;
  const TMBCatSkillInfo* GetPassiveSkill(PassiveType type, int64_t ownerId) const;
  TMBCatSkillInfo* GetPassiveSkill(PassiveType type, int64_t ownerId);
  bool IsContainPassiveSkill(PassiveType type) const { return _passiveSkillDictionary.count(type) != 0; }
  bool IsContainPassiveSkill(const std::vector<PassiveType>& types) const;
  bool IsContainPassiveSkill(PassiveType type, int64_t ownerId) const {
    return GetPassiveSkill(type, ownerId) != nullptr;
  }
  float GetSkillValue(PassiveType type, float originValue) const;
  void ApplySkillValue(PassiveType type, float& target) const { target += GetSkillValue(type, target); }
  // Ranger cats are found through the game context's cat container, or by the check given: a holder
  // of skills made outside the game's context tells its own cats.
  bool IsRanger(int64_t cuid) const;
  void SetRangerCheck(std::function<bool(int64_t cuid)> check) { _rangerCheck = std::move(check); }
  static bool IsDailyGiftSkill(PassiveType type);

 private:
  std::map<PassiveType, std::vector<TMBCatSkillInfo>> _passiveSkillDictionary;
  std::function<bool(int64_t)> _rangerCheck;
};

}  // namespace tmb
