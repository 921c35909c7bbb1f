#pragma once

// The concerts' windows: what a single cat's concert earned (kind 31), what a group concert earned
// with the cats that took part (kind 43), and the group concert's offer (kind 42), which asks the
// server for the concert of every ready cat, or of the one ready cat.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/ui/forward.h"
#include "enums/common.tmb.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

class TMBUICatPassiveSkillIndicator;

class TMBKilnUIConcertRewardWindow : public TMBKilnUIMessageWindow {
 public:
  static constexpr int32_t RewardsPerRow = 5;
  static constexpr const char* RewardAtlas = "Icon/TMB_ProductIcon";
  static inline const std::vector<PassiveType> RewardSkills{PASSIVE_CONCERT_CAT_MONEY_PER};
  static constexpr engine::Vector2 RewardCardSize{96, 110};
  static constexpr engine::Vector2 ParticipantCardSize{90, 90};

  engine::ObjectRef<engine::ui::Image> mainPortrait;
  engine::ObjectRef<engine::ui::Text> quote;
  engine::ObjectRef<TMBUICatPassiveSkillIndicator> skillIndicator;
  static constexpr const char* SkillIndicatorTemplate = "Prefabs/UI/KilnUI/ConcertRewardSkillIndicator";
  engine::ObjectRef<engine::ui::RectTransform> participants;
  engine::ObjectRef<engine::ui::RectTransform> rewards;
  bool skipRevealDelay = false;

  void Awake() override;
  void Update() override;
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  void Confirm() override { OnClickClose(); }
  void OnClickClose() override;

  void ShowConcert(const std::vector<int64_t>& catIds, const std::vector<int32_t>& rewardIds);

  // What the window shows, for the player's eyes and the tests.
  int64_t SpeakingCat() const { return speaking_; }
  std::vector<int64_t> ParticipantCards() const { return participantCats_; }
  // The reward cards shown so far: (reward id, amount shown), in grid order.
  const std::vector<std::pair<int32_t, int32_t>>& ShownRewards() const { return shown_; }
  bool RevealDone() const { return revealDone_; }

 protected:
  virtual bool IsGroup() const { return false; }

 private:
  engine::Routine Reveal(std::vector<int32_t> rewardIds, int32_t catCount);
  int64_t speaking_ = 0;
  std::vector<int64_t> participantCats_;
  std::vector<std::pair<int32_t, int32_t>> shown_;
  bool revealDone_ = false;
};

class TMBUIWindowCatConcertReward
    : public engine::ComponentOf<TMBUIWindowCatConcertReward, TMBKilnUIConcertRewardWindow> {
 public:
  TMBUIWindowCatConcertReward() { _identifier = "ConcertRewardDisplay"; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::ConcertRewardDisplay;
  }
  // data[0]: the concert reply.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
};

class TMBUIWindowCatGroupConcertReward
    : public engine::ComponentOf<TMBUIWindowCatGroupConcertReward, TMBKilnUIConcertRewardWindow> {
 public:
  TMBUIWindowCatGroupConcertReward() { _identifier = "GroupConcertRewardDisplay"; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::GroupConcertRewardDisplay;
  }
  // data[0]: the group concert reply.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;

 protected:
  bool IsGroup() const override { return true; }
};

class TMBUIWindowConcertGroupAlert
    : public engine::ComponentOf<TMBUIWindowConcertGroupAlert, TMBKilnUIMessageWindow> {
 public:
  TMBUIWindowConcertGroupAlert() { _identifier = "ConcertGroup"; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::ConcertGroup;
  }
  bool ReuseAfterClose() const override { return false; }
  void Awake() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  // Asks for the concert of every ready cat (two or more), of the one ready cat, or for nothing.
  void Confirm() override;
};

}  // namespace tmb
