#pragma once

// The player's own pig cat and the pig cats of friends visited; questions about "the" pig cat speak
// of the one of the scene the player is in.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"

namespace tmb {

enum class TMBPigCatState : int32_t {
  Unavailable = 0,
  Waiting = 1,
  Started = 2,
  Finished = 3,
  Failed = 4,
  WaitResponse = 5
};

struct TMBPigCatComponentEntry {
  int64_t pcguid = 0;
  int32_t itemid = 0;
  int32_t count = 0;
  std::string complete, help, fromKakaoId, fromNickName, fromUrl;
  // Gems to finish the component at once; none for an item the pig-cat table lacks, which then has no
  // price and cannot be paid for with gems.
  std::optional<int32_t> gemRequired() const;
  bool IsComplete() const { return complete == "Y"; }
};

struct TMBPigCatComponentEntryReq {
  int32_t itemid = 0;
  int32_t count = 0;
};

struct TMBPigCatQuestInfo {
  std::vector<TMBPigCatComponentEntry> ComponentEntries;
  float GenerationTime = 0;
  double StartTime = 0;
  double Duration = 0;
  int32_t Bells = 0;
  void Clear() { *this = TMBPigCatQuestInfo{}; }
};

struct TMBFriendPigCatInfo {
  std::optional<std::vector<TMBPigCatComponentEntry>> ComponentEntries;
  std::string kakaoid;
  TMBPigCatState State = TMBPigCatState::Unavailable;
  double expireTime = 0;
};

class TMBGlobalEventRouter;

class TMBGlobalPigCatContainer : public engine::ComponentOf<TMBGlobalPigCatContainer> {
 public:
  static constexpr int32_t ENTRANCE_ROOM_COUNT = 5;

  void Awake() override;

  bool isVisiting() const;
  TMBFriendPigCatInfo* CurrentVisitInfo() const;
  TMBPigCatState State() const;
  void SetState(TMBPigCatState state);
  TMBPigCatState LocalState() const { return _state; }
  double ExpireTime() const;
  void SetExpireTime(double t) { _expireTime = t; }
  double LocalExpireTime() const { return _expireTime; }
  int32_t RewardBells() const { return RewardBellMax; }
  double RemainingTime() const;
  // Share of fed components; 0 for an empty list.
  float CompletePercentage() const;
  // The server's word on the player's own pig cat: it always lands on the own state, also while a
  // friend's house is shown (a friend's pig cat changes only from that friend's visit data).
  void SetPigCatState(const std::string& state, double expireTime, int32_t bell);
  // Sets the own state, announcing a change; SetState during a visit goes to the friend's info.
  void SetLocalState(TMBPigCatState state);
  // Whether the player's own tree has the rooms the pig cat asks for (counted on the own tree, also
  // while a friend's house is shown).
  static bool PigCatStartCondition();
  void Clear();

  TMBPigCatState LastState = TMBPigCatState::Unavailable;
  int32_t RewardBellMax = 0;
  TMBPigCatQuestInfo CurrentQuest;
  std::shared_ptr<TMBPigCatQuestInfo> NextQuest;
  std::map<std::string, std::shared_ptr<TMBFriendPigCatInfo>> FriendPigCatInfos;

 private:
  TMBPigCatState _state = TMBPigCatState::Unavailable;
  double _expireTime = 0;
  TMBGlobalEventRouter* router = nullptr;
};

}  // namespace tmb
