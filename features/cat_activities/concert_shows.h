#pragma once

// The concert shows: a cat at the top level whose concert time has passed gives a concert, alone or
// with the other ready cats, on a stage away from the house. The controller hears the server's reply,
// queues the show as a popup event carrying that reply (so that two concerts asked in a row each play
// their own), plays it (the dark overlay, the audience, the performers, the rewards flying one by one
// and the main reward) and hands the reply on to the reward window. The player's totals were written
// when the reply came (by the network front); the show only presents them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/popup_event_type.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"

namespace tmb {

class M_RpyConcertCat;
class M_RpyConcertCatAll;
class TMBConcertRewardTable;
class TMBGlobalCatSkillContainer;
class TMBGlobalEventRouter;

// What one show plays: its reply's rewards, the multiplier of the amounts and the performers.
struct TMBConcertPlay {
  std::vector<int32_t> rewardIds;
  int32_t multiplier = 1;
  // The single concert's cat; the group's performers are drawn when the show starts.
  int64_t cguid = 0;
  std::vector<int64_t> participants;
  std::shared_ptr<const M_RpyConcertCat> single;
  std::shared_ptr<const M_RpyConcertCatAll> group;
};

// The stage and the chain of steps the two shows share; each show runs in a routine of its own over
// its own stage, so the clean-up of one never touches the stage of the next.
class TMBConcertShow : public engine::Component {
 public:
  static constexpr const char* sourcePointFormat = "SourcePoint{0:D2}";
  static constexpr const char* targetPointName = "TargetPoint";
  static constexpr const char* performerTemplatePath = "Prefabs/Cat/Cat/ConcertCat";
  static constexpr const char* rewardEffectTemplatePath = "Prefabs/UI/Common/TMBUIRewardEffect";
  static constexpr int32_t SourcePointCount = 15;
  // A reply names at most this many rewards; more would only lengthen the show.
  static constexpr size_t MaxRewards = 30;
  static constexpr float AudienceRise = 2.37f;
  static constexpr float PerformerScale = 1.35f;

  bool playToggleAudienceCats = false;

  void Awake() override;
  void OnDestroy() override;

  // The stage of the show now running, none between shows.
  engine::SceneObject* Stage() const { return stage_.get(); }
  // Shows started so far (for the tests and the log).
  int32_t ShowsStarted() const { return showsStarted_; }

  // The amount a reward row shows for `cats` cats after the player's skills, as the server pays it
  // (reckon::ConcertRewardAmount, data/state/reckonings.h).
  static int32_t RewardAmount(const TMBConcertRewardTable& row, int32_t cats = 1);

 protected:
  virtual TMBPopupEvent_Type PopupType() const = 0;
  virtual std::string StageTemplatePath() const = 0;
  // Puts the performers on the stage floor (out of sight) and returns them.
  virtual std::vector<engine::SceneObject*> AttachPerformers(engine::SceneObject* floor,
                                                             const TMBConcertPlay& play) = 0;
  // Step 6: brings the performers into view.
  virtual void PlacePerformers(const std::vector<engine::ObjectRef<engine::SceneObject>>& performers) = 0;
  virtual void FireStarted() = 0;
  virtual void FireEnded() = 0;
  // Before the popup closes: the group's cats take their new concert time here.
  virtual void BeforeClose(const TMBConcertPlay&) {}
  virtual void FireResult(const TMBConcertPlay& play) = 0;
  // Whether the show holds the cat's behaviour still while it performs (the single concert).
  virtual bool SuspendsCat() const { return false; }

  void QueueShow(TMBConcertPlay play);
  engine::SceneObject* MakePerformer(engine::SceneObject* floor, const std::string& name, int64_t cguid);

  TMBGlobalEventRouter* router = nullptr;
  // The show's own reply, which each kind subscribes to as it wakes; released with the show.
  TMBSubscriptions replies_;

 private:
  void OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data);
  engine::Routine Show(engine::ObjectRef<engine::SceneObject> stage, std::shared_ptr<TMBConcertPlay> play,
                       std::vector<engine::ObjectRef<engine::SceneObject>> performers);
  engine::Routine ToggleAudience(engine::ObjectRef<engine::SceneObject> a,
                                 engine::ObjectRef<engine::SceneObject> b);
  engine::Routine CleanUp(engine::ObjectRef<engine::SceneObject> stage, int64_t suspendedCat);
  void FlyReward(const TMBConcertRewardTable& row, int32_t multiplier, engine::SceneObject* from,
                 engine::SceneObject* to);
  void ShowMainReward(const TMBConcertRewardTable* row, int32_t multiplier, engine::SceneObject* at);

  engine::ObjectRef<engine::SceneObject> stage_;
  int32_t showsStarted_ = 0;
  TMBSubscriptions subscriptions_;
};

class TMBControllerConcert : public engine::ComponentOf<TMBControllerConcert, TMBConcertShow> {
 public:
  static constexpr const char* stageTemplatePath = "Prefabs/Cat/Cat/ConcertStage";

  void Awake() override;

 protected:
  TMBPopupEvent_Type PopupType() const override { return TMBPopupEvent_Type::Concert; }
  std::string StageTemplatePath() const override { return stageTemplatePath; }
  std::vector<engine::SceneObject*> AttachPerformers(engine::SceneObject* floor,
                                                     const TMBConcertPlay& play) override;
  void PlacePerformers(const std::vector<engine::ObjectRef<engine::SceneObject>>& performers) override;
  void FireStarted() override;
  void FireEnded() override;
  void FireResult(const TMBConcertPlay& play) override;
  bool SuspendsCat() const override { return true; }

 private:
  void OnNetworkRpyConcertCat(const M_RpyConcertCat* reply);
};

class TMBControllerConcertGroup : public engine::ComponentOf<TMBControllerConcertGroup, TMBConcertShow> {
 public:
  static constexpr const char* stageTemplatePath = "Prefabs/Cat/Cat/GroupConcertStage";
  // Top-level cats that bring the group concert's icon onto the strip.
  static constexpr int32_t MinMaxLevelCatCount = 3;
  // The fewest ready cats that give a group concert; with one, the alert asks for a single concert.
  static constexpr int32_t MinConcertAvailableCatCount = 2;
  static constexpr int32_t MaxPerformers = 3;
  // A reply lists at most this many cats: the player's cats in the house are fewer.
  static constexpr size_t MaxParticipants = 100;

  void Awake() override;

 protected:
  TMBPopupEvent_Type PopupType() const override { return TMBPopupEvent_Type::ConcertGroup; }
  std::string StageTemplatePath() const override { return stageTemplatePath; }
  std::vector<engine::SceneObject*> AttachPerformers(engine::SceneObject* floor,
                                                     const TMBConcertPlay& play) override;
  void PlacePerformers(const std::vector<engine::ObjectRef<engine::SceneObject>>& performers) override;
  void FireStarted() override;
  void FireEnded() override;
  void BeforeClose(const TMBConcertPlay& play) override;
  void FireResult(const TMBConcertPlay& play) override;

 private:
  void OnNetworkRpyConcertCatAll(const M_RpyConcertCatAll* reply);
};

}  // namespace tmb
