#pragma once

// Menus over world objects. A menu panel is a scene object under the global panel carrying an overlay
// navigation and a TMBUIBaseMenu: it turns a list of button descriptions into buttons on polar slots
// around its centre, shows an information panel, keeps that panel on screen and follows its target.
// Each button sends its action, by name with the button as the argument, to the menu's controller.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine

namespace tmb {

// Keeps an object of the interface layer over a scene object of the world.
class TargetFollowingUI : public engine::ComponentOf<TargetFollowingUI> {
 public:
  engine::ObjectRef<engine::SceneObject> target;
  float depth = -10;
  engine::Vector2 posOffset;
  engine::ObjectRef<engine::Camera> projectionCamera;

  void LateUpdate() override;
  // The deepest camera that draws the layer (the first found on a tie); none when none draws it.
  static engine::Camera* FindProjectionCamera(int layer);
};

class TMBUIBaseMenu : public engine::ComponentOf<TMBUIBaseMenu> {
 public:
  enum class ButtonTrigger : int32_t { OnClick = 0, OnPress = 1 };
  enum class IconType : int32_t {
    Move = 0,
    Water = 1,
    Upgrade = 2,
    Harvest = 3,
    HarvestCat = 4,
    ToInventory = 5,
    Insert = 6,
    Clean = 7,
    BistroMenuList = 8,
    BistroOrderList = 9,
    ManekiLuckyBox = 10,
    Makeup = 11,
    MiniGame = 12,
    Hobby = 13,
    InWorking = 14,
  };
  using ButtonCreatedCB = std::function<void(engine::SceneObject*)>;
  struct ButtonInfo {
    std::string buttonLabel;
    IconType icon = IconType::Move;
    std::string functionName;
    ButtonCreatedCB createCB;
    ButtonTrigger trigger = ButtonTrigger::OnClick;
  };
  struct DistributionInfo {
    double Angle = 0;
    double Distance = 0;
    engine::Vector2 Offset;
    engine::Vector3 Position() const;
  };

  static constexpr const char* ButtonTemplatePath = "Prefabs/UI/Global/TMBUIGlobalUIMenuButton";
  static constexpr const char* InfoTemplatePath = "Prefabs/UI/Global/TMBUIGlobalUIMenuInfo";
  static constexpr const char* InfoSmallTemplatePath = "Prefabs/UI/Global/TMBUIGlobalUIMenuInfoSM";

  engine::Vector2 infoPanelSize{280, 163};
  engine::ObjectRef<engine::SceneObject> Controller;
  engine::ObjectRef<engine::SceneObject> TargetObject;
  std::vector<ButtonInfo> buttonInfos;
  bool hasButtonInfos = true;  // false: the kind answered none
  std::vector<engine::ObjectRef<engine::SceneObject>> buttons;
  engine::ObjectRef<engine::SceneObject> infoPanel;
  bool isSmall = false;
  std::string buttonTemplatePath = ButtonTemplatePath;
  std::vector<DistributionInfo> distribution;

  // The icon sprite and label key of each icon type (empty: the template's own stays).
  static const char* IconSprite(IconType type);
  static const char* IconLabel(IconType type);

  TMBUIBaseMenu();
  TMBUIBaseMenu(const TMBUIBaseMenu& o);
  void Awake() override;
  void OnDisable() override;
  void LateUpdate() override;

  void SetTarget(engine::SceneObject* target);
  // The buttons of the current target, in display order; none (false) means no buttons.
  virtual bool InitializeControls(std::vector<ButtonInfo>& out);
  virtual bool GetInformation(std::string& title, std::string& detail, bool& small);
  virtual float GetInfoOffset() { return 180; }
  virtual void StartMenu() {}
  virtual void EndMenu() {}
  virtual engine::Vector3 GetCameraOffset() { return {}; }
  virtual engine::SceneObject* CreateButton(int index, const std::string& label, IconType icon,
                                            const std::string& functionName,
                                            ButtonTrigger trigger = ButtonTrigger::OnClick);
  virtual void CreateButtons();
  virtual void CreateInfoPanel();
  virtual void CalculateControlDistribution();
  virtual void LayoutControls();
  void AdjustPosition(engine::SceneObject* panel, float width);
  void AdjustCenterOffset();
  float PlayStartAnimation();
  float PlayEndAnimation();
  void BackgourndTouch();
  void OnClickClose();

 private:
  // Builds the panel that `path` names (a button or one of the two information panels).
  engine::SceneObject* MakeFromTemplate(const std::string& path, const char* name);
};

// A menu kind to try the layout with: four buttons with the move icon that do nothing.
class TMBUITestMenu : public engine::ComponentOf<TMBUITestMenu, TMBUIBaseMenu> {
 public:
  bool InitializeControls(std::vector<ButtonInfo>& out) override;
};

}  // namespace tmb
