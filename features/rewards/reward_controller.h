#pragma once

// The reward hub. The server has already granted every reward; this controller shows it: small icons
// fly from where it was earned to the counter of its kind, and the client's copy of each total
// (money, experience, gems, bells, hearts, a cat's level and experience) is written when the icon
// that carries it lands. It is the one place that writes those totals from rewards.

#include <any>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/event.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "enums/common.tmb.h"
#include "world/house/factory.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBCatAI;
class TMBCatProperty;
class TMBCatRewardInfo;
class TMBSoldRewardInfo;
class TMBGlobalEventRouter;
class TMBGlobalCatSkillContainer;
class TMBFurnitureBase;
class TMBFurnitureFarm;
class ITMBIconProvider;
class M_RpyWorkFarm;
class M_RpyRewardFarm;
class M_RpyUpdateFarm;
class M_RpyOpenGift;
class M_RpySendGift;

using TMBRewardEffectType = RewardEffectType;

// The sign beside a cat's passive-skill bonus icon.
enum class TMBPassiveSkillBonusRewardType : int32_t { Money = 0, Exp = 1, CatExp = 2, Bell = 3, Heart = 4 };

// One per house scene, on the controllers object; a new scene brings a new one.
class TMBControllerReward : public engine::ComponentOf<TMBControllerReward> {
 public:
  static TMBControllerReward* instance() { return _instance.get(); }
  using EffectType = TMBRewardEffectType;

  // One reward effect being prepared; the effect is made a frame later, so settings chained on the
  // returned option in the same frame are in place by then. Each key is set once.
  class Option {
   public:
    Option(EffectType type, int32_t count, engine::Vector3 from, engine::Vector3 to, bool fromUI, bool toUI)
        : type_(type), count_(count), from_(from), to_(to), fromUI_(fromUI), toUI_(toUI) {}
    EffectType Type() const { return type_; }
    int32_t Count() const { return count_; }
    engine::Vector3 FromPosition() const { return from_; }
    engine::Vector3 ToPosition() const { return to_; }
    bool FromUI() const { return fromUI_; }
    bool ToUI() const { return toUI_; }

    // A total a reply left out is not set: the landing then leaves the one held.
    Option& Bell(std::optional<int32_t> v) { return SetTotal("bell", v); }
    Option& Exp(std::optional<int32_t> v) { return SetTotal("exp", v); }
    Option& Cash(std::optional<int32_t> v) { return SetTotal("cash", v); }
    Option& Money(std::optional<int32_t> v) { return SetTotal("money", v); }
    Option& Heart(std::optional<int32_t> v) { return SetTotal("heart", v); }
    Option& MaxHeart(std::optional<int32_t> v) { return SetTotal("maxHeart", v); }
    Option& HeartCoolTime(std::optional<double> v) { return SetTotal("heartCoolTime", v); }
    Option& ItemId(int32_t v) { return Set("itemId", v); }
    Option& Index(int32_t v) { return Set("index", v); }
    Option& CatExp(const std::shared_ptr<TMBCatProperty>& cat, int32_t catLevel, int32_t catExp);
    Option& Delay(float seconds) { return Set("delay", seconds); }
    Option& TopMost() { return Set("topMost", true); }
    Option& Mode(const std::string& mode) { return Set("mode", mode); }
    Option& NoSound() { return Set("noSound", true); }
    Option& NoStartSound() { return Set("noStartSound", true); }
    Option& NoFinishSound() { return Set("noFinishSound", true); }
    // The totals are written even when no icon flies (a gain the skills' shares took whole).
    Option& LandsWithoutIcon() { return Set("landsWithoutIcon", true); }

    bool Has(const std::string& key) const { return options.count(key) != 0; }
    template <class T>
    const T* Get(const std::string& key) const {
      auto it = options.find(key);
      return it == options.end() ? nullptr : std::any_cast<T>(&it->second);
    }

    std::map<std::string, std::any> options;

   private:
    template <class T>
    Option& Set(const std::string& key, T value) {
      options.emplace(key, std::any(std::move(value)));  // a second setting of a key is ignored
      return *this;
    }
    template <class T>
    Option& SetTotal(const std::string& key, const std::optional<T>& value) {
      return value ? Set(key, *value) : *this;
    }
    EffectType type_;
    int32_t count_;
    engine::Vector3 from_, to_;
    bool fromUI_, toUI_;
  };
  using OptionPtr = std::shared_ptr<Option>;

  std::array<engine::ObjectRef<engine::SceneObject>, static_cast<size_t>(EffectType::Max)> myRewardTarget;
  // Cats an opened gift brought that still wait to be handed to the player, first in first out.
  std::deque<std::shared_ptr<TMBCatProperty>> giftRewardCats;
  // The Christmas event's item, the player's scissors.
  static constexpr int32_t xmasEventItemId = 11000100;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // ---- effect makers; a missing `from` starts at the heart counter ----
  Option& Create(EffectType type, engine::SceneObject* from, int32_t count);
  Option& Create(EffectType type, engine::SceneObject* from, engine::SceneObject* to, int32_t count);
  Option& CreateItem(engine::SceneObject* from, int32_t itemId, int32_t index);
  Option& CreateCatExp(engine::SceneObject* from, int32_t delta, const std::shared_ptr<TMBCatProperty>& cat,
                       int32_t catLevel, int32_t catExp);
  // The totals are the reply's, absent when it left them out.
  Option& CreateExp(engine::SceneObject* from, int32_t delta, std::optional<int32_t> exp);
  Option& CreateMoney(engine::SceneObject* from, int32_t delta, std::optional<int32_t> money);
  Option& CreateGem(engine::SceneObject* from, int32_t delta, std::optional<int32_t> cash);
  Option& CreateBell(engine::SceneObject* from, int32_t delta, std::optional<int32_t> bell);
  Option& CreateHeart(engine::SceneObject* from, int32_t delta, std::optional<int32_t> heart);
  Option& CreateHeart(engine::SceneObject* from, int32_t delta, std::optional<int32_t> heart,
                      std::optional<int32_t> maxHeart, std::optional<double> heartCoolTime);
  Option& CreateScissor(engine::SceneObject* from, int32_t delta);

  // ---- effects kept for callers to come: no screen shows them yet ----
  // A coin shower over a furniture or cat, gone after 2 s.
  void CreateRewardCoin(engine::SceneObject* target);
  // A coin shower on the interface, at `depth` in front of its camera, gone after 3 s.
  void PlayRewardCoinEffect(float depth);
  // The heart-loss effect after `delayTime` seconds, for the caller to run; nothing for a delta of 0.
  engine::Routine CreateMinusHeart(engine::Vector3 source, bool sourceIsUI, int32_t heart, int32_t delta,
                                   int32_t maxHeart, double heartCoolTime, float delayTime);

  // Makes the flying icon of an option; nothing for a count of 0 or less, except an item and a lost
  // amount of experience. Returns whether an effect was made.
  static bool CreateRewardEffect(const Option& option);
  // Writes the totals an option carries into the player's state: what its icon does when it lands.
  static void ApplyLanding(const Option& option);

  // ---- passive-skill bonuses of the player's cats, shown apart from the reward they were part of ----
  void OnCheckCatPassiveSkillForHobby(engine::SceneObject* cat, TMBCatRewardInfo& info);
  void OnCheckCatPassiveSkillForInteraction(engine::SceneObject* cat, TMBCatRewardInfo& info);
  void OnCheckCatPassiveSkillForMiniGame(engine::SceneObject* cat, TMBCatRewardInfo& info);
  // A farm helped in a friend's house: the help skills' bonus flies to the help counter and is taken
  // off `moneyDelta`, which keeps the help's own money. The bonuses are reckoned as the server pays
  // them (data/state/reckonings.h).
  void OnCheckCatPassiveSkillForHelp(engine::SceneObject* farm, int32_t& moneyDelta);
  // Makes one bonus icon; the default flies a score icon of the owning cat.
  static void CreateCatPassiveSkillReward(engine::Vector3 from, engine::Vector3 to, bool toUI,
                                          const std::string& catIcon, TMBPassiveSkillBonusRewardType kind,
                                          int32_t amount);

  // ---- farms ----
  // The icon marking a farm free to work; a touch on it opens the farm's menu.
  engine::SceneObject* CreateFarmAvailableIcon(TMBFurnitureFarm* farm);
  // The harvest icon of a furniture holding one; a touch on it collects.
  engine::SceneObject* CreateRewardIcon(ITMBIconProvider* provider);
  // Collects a farm with finished work that is not waiting for a reply already.
  void RequestReward(TMBFurnitureBase* f);

  // Router handlers.
  // A touch on an own cat whose order has ended collects its reward, under a short bar.
  void Evt_CatTouched(TMBCatAI* cat);
  void Evt_CatRewarded(TMBCatAI* cat, const std::shared_ptr<TMBCatRewardInfo>& info);
  void Evt_SoldRewarded(const std::shared_ptr<TMBSoldRewardInfo>& info);
  void Evt_FurnitureTouched(TMBFurnitureBase* f);
  void Evt_RewardIconTouched(TMBFurnitureBase* f);
  void Evt_DeploymentStart();
  void Evt_DeploymentDone();
  void Evt_RewardWorkDone(TMBFurnitureBase* f);
  void Evt_FarmInAvailable(TMBFurnitureFarm* farm);
  void Evt_NetworkWorkFarmReplyReceived(const M_RpyWorkFarm* msg);
  void Evt_NetworkRewardFarmReplyReceived(const M_RpyRewardFarm* msg);
  void Evt_NetworkTransactionUpdateFarm(const M_RpyUpdateFarm* msg);
  void Evt_RoomThemeChanged(engine::SceneObject* part, int64_t currentGuid, int64_t prevGuid);
  // An opened gift: its announcement, then its cats handed out one at a time.
  void Evt_NetworkRpyOpenGift(const M_RpyOpenGift* msg);
  // A gift sent to a friend: the scissors it earned fly to the inventory.
  void Evt_NetworkRpySendGift(const M_RpySendGift* msg);
  // Queues the gift's cats and hands out the first: to the house, or to storage when it is full.
  void GiftRewardCatProcedure(const std::vector<int64_t>& cguids);
  void HandOutGiftRewardCat();

  // The bonus icons the last check made (kind, amount, whether it flies back to the cat).
  struct Bonus {
    TMBPassiveSkillBonusRewardType kind;
    int32_t amount;
    bool toCat;
  };
  const std::vector<Bonus>& LastBonuses() const { return bonuses_; }

 private:
  engine::Routine DelayedCreate(OptionPtr option);
  // The next waiting gift cat, a second after the edit mode ended.
  engine::Routine _delayCheckGiftRewardCat();
  void SubscribeGiftFlows();
  // `takenAt`: the stamp of the reply the reward came with, when shown after it (under the cat's bar).
  void ShowCatReward(TMBCatAI* cat, TMBCatRewardInfo& info, std::optional<uint64_t> takenAt = std::nullopt);
  // A cat's reward without its cat: the totals, items and the cat's record written at once.
  void LandCatReward(const std::shared_ptr<TMBCatProperty>& record, const TMBCatRewardInfo& info,
                     std::optional<uint64_t> takenAt = std::nullopt);
  // The stamp an option made now takes for its totals: the one a reward shown after its reply set,
  // else a new one (the option is made as its reply is handled).
  uint64_t TakeBalanceStamp() const;
  // The decoration a cat's reward gave, filed, and the bistro menu it opened.
  void FileCatRewardGoods(const TMBCatRewardInfo& info);
  // `to`, when given, is where the icon flies in place of the kind's own HUD target.
  void MakeBonus(engine::SceneObject* cat, TMBPassiveSkillBonusRewardType kind, int32_t amount, int64_t owner,
                 engine::SceneObject* to = nullptr);
  engine::SceneObject* Target(EffectType type, engine::SceneObject* from);
  void SubscribeFarmFlows(bool on);
  void CollectFarm(int64_t fguid, const std::vector<int32_t>& products);
  TMBGlobalEventRouter* router_ = nullptr;
  // The options whose icons are not made yet, kept for their callers' chained settings.
  std::unordered_set<OptionPtr> pending_;
  std::optional<uint64_t> takenAt_;  // while a reward shown after its reply makes its options
  std::vector<Bonus> bonuses_;
  static inline engine::ObjectRef<TMBControllerReward> _instance;
  TMBSubscriptions subscriptions_;
  TMBSubscriptions farmFlows_;
  TMBSubscriptions giftFlows_;
  // a farm's touch, set aside while editing
  TMBSubscriptions farmTouch_;
};

}  // namespace tmb
