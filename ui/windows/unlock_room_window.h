#pragma once

// The window over the locked room: the player level and decoration points the room asks for (red when
// short), the price in coins and in gems (red when the balance is short), the furniture that comes
// with the room, and the two ways to pay. Paying asks the lock to send the request; the window stays
// until the unlock show starts or the player closes it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace engine {
class SceneObject;
}
namespace tmb {

class TMBGlobalEventRouter;

class TMBUIWindowUnlockRoom : public engine::ComponentOf<TMBUIWindowUnlockRoom, TMBKilnUIMessageWindow> {
 public:
  static constexpr const char* TemplatePath = "UI/Windows/UnlockRoom";

  engine::ObjectRef<engine::ui::Text> levelLabel, levelCaption, ecoLabel, ecoCaption, gemCostLabel,
      moneyCostLabel;
  engine::ObjectRef<engine::ui::Button> gemButton, moneyButton;
  engine::ObjectRef<engine::ui::ScrollRect> rewards;
  engine::ObjectRef<engine::SceneObject> rewardTemplate;
  std::vector<engine::ObjectRef<engine::SceneObject>> rewardItems;
  int32_t requiredCash = 0, requiredMoney = 0, requiredLevel = 0, requiredEcoPoint = 0;

  void Awake() override;
  void OnDestroy() override;
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::UnlockRoom;
  }
  void Confirm() override { OnClickClose(); }

  void UpdateInfo(int32_t);
  void AddReward(int32_t itemId, int32_t& index);
  void OnClickMoneyOpen();
  void OnClickGemOpen();
  // The reward rows shown now, in order.
  int32_t ShownRewardCount() const;

 private:
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
