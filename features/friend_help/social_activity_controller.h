#pragma once

// Friends helping each other's cats and farms. In a friend's house the player may help so many
// targets, in so many houses a period: a help icon stands over each target not helped yet, a touch
// sends the help and shows a short bar, and the reward flies when the bar ends. Where no more help is
// allowed, the portraits of the other helping players stand over what they helped. At home the
// helping friends' portraits stand over what they helped; a touch collects the help's reward. The
// help list itself is applied by the network front; this controller follows its period and asks for
// it again when the period ends.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/routine.h"

namespace tmb {

class TMBCatAI;
class TMBFurnitureBase;
class TMBFurnitureFarm;
class M_RpyGetHelplist;
class M_RpyHelpFriend;
class M_RpyRewardHelp;
class M_RpyGetFriendHelplist;
class M_NtfHelp;
enum class TMBUIGlobalMenuButton_Types : int32_t;

class TMBControllerSocialActivity : public engine::ComponentOf<TMBControllerSocialActivity> {
 public:
  // The icons and portraits put into the scene, each with the target it stands over.
  class IconManager {
   public:
    void Add(engine::SceneObject* icon, engine::SceneObject* target);
    engine::SceneObject* Get(size_t index) const;
    engine::SceneObject* TargetOf(size_t index) const;
    size_t GetCount() const { return icons_.size(); }
    void DestroyIcon(engine::SceneObject* icon);
    void DestroyIcons();
    void ShowIcons(bool show);
    // Later icons draw over earlier ones.
    void Rearrange();
    // The index of the first icon over `target`; GetCount() when none.
    size_t FindByTarget(const engine::SceneObject* target) const;

   private:
    struct Entry {
      engine::ObjectRef<engine::SceneObject> icon, target;
    };
    std::vector<Entry> icons_;
  };

  // The rewards a finished help shows; a delta of 0 shows nothing.
  // The totals are the reply's, absent when it left them out (their landing then leaves the held).
  struct Rewards {
    std::optional<int32_t> bell, money, heart, exp;
    int32_t bellDelta = 0, moneyDelta = 0, heartDelta = 0, scissorDelta = 0, expDelta = 0;
  };

  engine::Vector3 profileTooltipOffsetPos{0, 1, 5};
  engine::Vector3 farmHelpIconScale{0.5f, 0.5f, 1};
  engine::Vector3 catHelpIconScale{0.4f, 0.4f, 1};

  TMBControllerSocialActivity();
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  // ---- what the HUD and the friend rows ask ----
  static int32_t GetTotalMyHelpCount(const std::string& kakaoid);
  static int32_t GetTotalMyHelpVisitCount();
  bool MaxHelp() const;
  bool MaxVisit() const;
  bool DidHelpHere() const;
  bool CanHelpHere() const;

  // ---- touches, by the names the icons carry ----
  void OnHelpIconTouched(engine::SceneObject* touched);
  void OnMyHelpProfileTouched(engine::SceneObject* touched);
  void OnFriendHelpProfileTouched(engine::SceneObject* touched);

  const IconManager& icons() const { return icons_; }
  int32_t expiredHelpRetries() const { return expiredHelpRetries_; }
  bool helpExpiryRequestPending() const { return helpExpiryRequestPending_; }

 private:
  void Evt_GetHelpListReceived(const M_RpyGetHelplist* reply);
  void Evt_SceneLoadingStarted();
  void Evt_SceneLoadingEnded();
  void Evt_NetworkRpyHelpFriend(const M_RpyHelpFriend* reply);
  void Evt_NetworkRpyRewardHelp(const M_RpyRewardHelp* reply);
  void Evt_NetworkRpyGetFriendHelpList(const M_RpyGetFriendHelplist* reply);
  void Evt_NetworkNtfHelp(const M_NtfHelp* notice);
  void Evt_FurnitureTouched(TMBFurnitureBase* f);
  void Evt_CatTouched(TMBCatAI* cat);
  void Evt_GlobalMenuButtonClick(TMBUIGlobalMenuButton_Types kind);
  void Evt_CatFloorChangeStart(TMBCatAI* cat);
  void Evt_CatFloorChangeEnd(TMBCatAI* cat);
  void Evt_CatDeployed(TMBCatAI* cat);
  void Evt_ReconnectStarted();

  void CreateHelpIcons();
  void CreateHelpedIcons();
  // A portrait of the helping friend over the target; the target's own icon or emotions go quiet.
  void AddHelpedProfile(engine::SceneObject* target, const std::string& kakaoid, const std::string& url,
                        int64_t hguid, const std::string& handler);
  void Quiet(engine::SceneObject* target, bool quiet);
  // The target of an item id in the house shown: a farm or a cat; none for other kinds.
  engine::SceneObject* FindTarget(int32_t itemId) const;
  void BeginProgress(int32_t itemId);
  void FinishProgress(int32_t itemId, const Rewards& rewards, bool success);
  void OnHelpEnded(engine::SceneObject* target, Rewards rewards);
  void RecountHelps();

  void RestartUpdate();
  engine::Routine ProceedSocialActivityUpdate();
  engine::Routine DelayRequestFriendHelpList(std::string kakaoid);
  engine::Routine DelayCheckNewReward(int32_t itemId);

  IconManager icons_;
  int32_t expiredHelpRetries_ = 0;
  bool helpExpiryRequestPending_ = false;
  // The front overwrites the held expiry as the list arrives; this is the one seen before it.
  double lastExpireTime_ = 0;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
