#pragma once

// The HUD panel over the house: the status bar (name, level, experience, hearts, gems, money, eco
// point, help count, profile), the bottom buttons, the notification strip's container, and the host
// of the menus over world objects, of which it shows at most one, running the change-over between
// the old and the new menu. One is laid out for the own house and one for a visited friend's.

#include <cstdint>
#include <functional>
#include <string>

#include "core/event.h"
#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBGlobalLevelTableMetaData;
class TMBGlobalUserInfo;

namespace hud {
// What the HUD asks of the player state: the user record, whether the house on screen is the
// player's own (true before the state exists), and whether the edit mode is on.
TMBGlobalUserInfo* UserInfo();
bool IsMyScene();
bool DeploymentMode();
}  // namespace hud

class TMBGlobalEventRouter;
class TMBKilnUIHudGraphic;
class TMBKilnUINavigation;
class TMBUIBaseMenu;
enum class TMBGenderType : int32_t;

class TMBUINewGlobalPanel : public engine::ComponentOf<TMBUINewGlobalPanel> {
 public:
  static constexpr const char* kProfileImageLoad = "ProfileImage";
  using Callback = std::function<void()>;
  using Nav = engine::ObjectRef<TMBKilnUINavigation>;
  using Graphic = engine::ObjectRef<TMBKilnUIHudGraphic>;

  // What the panel asks of the features above it; unfilled, each answers "no".
  // The social activity controller allows help in this house.
  static inline TMBSeam<bool()> canHelpHere{"TMBUINewGlobalPanel.canHelpHere"};
  // The main camera's controller shows the whole house.
  static inline TMBSeam<bool()> isOverviewMode{"TMBUINewGlobalPanel.isOverviewMode"};
  // The quest detail or daily quest view is open.
  static inline TMBSeam<bool()> questDetailOrDailyOpen{"TMBUINewGlobalPanel.questDetailOrDailyOpen"};

  Nav applicanePanel, catPanel, decorationPanel, deployPanel, deployPurchasePanel, desirePanel, farmPanel;
  Nav deploymentPanel, themeDeploymentPanel, normalPanel, seedPanel, bistroPanel, titlePanel, expPanel;
  Nav editModeTopPanel, editModeBottomPanel, manekiPanel;
  engine::ObjectRef<engine::SceneObject> notificationPanel, globalBottomButtonsPanel, expandBtn, collapseBtn;
  Graphic IdLabel, moneyDigits, gemDigits, ecoPointDigits, ecoPointDigits2, furnitureBonusLabel, levelDigits,
      levelDigits2, heartLabelCurrent, heartLabelMax, heartRemainTime, helpLabel, genderSprite,
      expProgressBar1, expProgressBar2, expPercentageLabel, ageLabel, memoLabel, deploymentEcoLabel,
      deploymentGemLabel, deploymentMoneyLabel, profileImage;
  bool globalDialogActivated = false;
  engine::Vector3 HeartEffectOffSet{-15, 0, 0}, GemEffectOffset{-20, 0, 0}, MoneyEffectOffset{-50, 0, 0};

  TMBUINewGlobalPanel();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  TMBKilnUINavigation* ActivePanel() const { return activePanel_.get(); }
  void SetActivePanel(TMBKilnUINavigation* panel);
  void ShowMenu(TMBKilnUINavigation* panel, Callback callback, engine::SceneObject* target,
                bool bUseAnimation = true);
  void ShowSeedPanel(engine::SceneObject* seed);
  void ShowExpPanel(bool bShow);
  void ShowExpandButton(bool isShow);
  void SetHeart(int32_t heart, int32_t maxHeart, int32_t remainTime);
  void SetHelp(int32_t helpVisitCount, int32_t helpCount);
  // The helps left of `max`, `given` of them given: the server may list more than the table allows,
  // or a count out of range, and none are left then, never fewer than none.
  static int64_t HelpsLeft(int32_t max, int32_t given);
  void SetGem(int32_t v);
  void SetMoney(int32_t v);
  void SetLevel(int32_t v);
  void SetExp(int32_t v);
  void SetEcoPoint(int32_t v);
  void SetGender(TMBGenderType gender);
  void SetBirthday(int32_t birth);
  void SetMemo(const std::string& memo);
  void SetUserID(const std::string& unused);
  void EnterDeployMode();
  void LeaveDeployMode();
  void ShowInformationUI();
  void HideInformationUI();

  // The heart timer's text: "(mm:ss)" with whole minutes (which may pass 99), empty below a second.
  static std::string HeartTimeText(int32_t remainTime);
  // The experience bar's fill and text for `exp` points at `level`: the points of the next level's
  // row, or "MAX" full at the table's last level and where no next level can be reached (a missing
  // row, or one asking for no points).
  struct ExpShown {
    float fill = 1;
    std::string label = "MAX";
  };
  static ExpShown ExpFor(int32_t exp, int32_t level, const TMBGlobalLevelTableMetaData& table);

  void Evt_ShowNotificationIcons(bool show);
  void Evt_ShowGlobalBottomButtons(bool show);
  void Evt_GlobalDialogActivated(engine::SceneObject* dialog);
  void Evt_GlobalDialogDeactivated(engine::SceneObject* dialog);

 private:
  engine::Routine ChangeOver(Nav oldPanel, Nav newPanel, Callback onShow,
                             engine::ObjectRef<engine::SceneObject> target, bool animate);
  static void PlayCount(TMBKilnUIHudGraphic* g);
  // The count pulse and the plus (rose) or minus effect beside the figure.
  static void PlayChange(TMBKilnUIHudGraphic* g, bool rose, engine::Vector3 offset);
  TMBGlobalEventRouter* router_ = nullptr;
  Nav activePanel_;
  int32_t _displayHeart = 0, _displayMaxHeart = 0, _displayGem = 0, _displayMoney = 0, _displayEcoPoint = 0,
          _displayLevel = 0;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
