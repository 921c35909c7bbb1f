#pragma once

// The player's cat records, the cats and furs of the scene, the collection book's display cats, and
// the cats' passive skills turned into bonus values.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/event.h"
#include "engine/component.h"
#include "enums/common.tmb.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBCatCollection;
class TMBCatAI;
class TMBCatFur;

// The client's copy of one cat.
class TMBCatProperty {
 public:
  static constexpr int32_t MAX_LEVEL = 10;

  int64_t cuid = 0;
  int32_t catId = 0;
  std::string Name;
  int32_t level = 1;
  int32_t exp = 0;
  bool isStored = false;
  int32_t dayCount = 0;
  double coolTime = 0;
  double giftExpireTime = 0;
  double concertExpireTime = 0;
  int32_t orderId = 0;

  bool IsMaxLevel() const { return level == MAX_LEVEL; }
  // At the top level and the concert cool-down over.
  bool IsConcertAvailable() const;
  bool IsRanger() const { return catId == 10003 || catId == 10013 || catId == 10014; }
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

  void AddCollectionCat(TMBCatCollection* cat) { _collectonCats.push_back(cat); }
  TMBCatCollection* GetCollectionCat(int32_t index) const;

  int32_t GetMaxLevelCatCount() const;
  int32_t GetConcertAvailableCatCount() const;
  void ReloadScene();

 private:
  void OnSceneLoadingStarted() { ReloadScene(); }

  std::vector<TMBCatPropertyPtr> _catProperties;
  std::vector<TMBCatAI*> _cats;
  std::vector<TMBCatFur*> _furs;
  std::vector<TMBCatCollection*> _collectonCats;
  TMBGlobalEventRouter* router = nullptr;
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
  // Ranger cats are found through the game context's cat container.
  bool IsRanger(int64_t cuid) const;
  static bool IsDailyGiftSkill(PassiveType type);

 private:
  std::map<PassiveType, std::vector<TMBCatSkillInfo>> _passiveSkillDictionary;
};

}  // namespace tmb
