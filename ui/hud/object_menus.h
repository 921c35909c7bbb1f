/*
 * Declares five menus that specialise the base menu by overriding its hooks, and two controllers
 * that feed the decoration and desire menus. A controller holds one handle to its menu and one to
 * the piece last accepted by SetParam, and it pushes values one way, from piece to menu. The menus
 * never see the piece; they keep copies of what they display and compare new values with those
 * copies to decide when the panel must be rebuilt. Links between objects are handles that are
 * tested before use.
 */
#pragma once

// The smaller menus over world objects: the bistro's, a decoration's, a desire piece's, the lucky
// cat's and a seed's. Each chooses its buttons, its information panel and its offsets; the base menu
// does the rest. The decoration and desire menus have a controller of their own that binds them to
// the touched piece and answers their actions.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/forward.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"
#include "enums/common.tmb.h"
#include "ui/hud/base_menu.h"

namespace tmb {

class TMBFurnitureBase;
class TMBGlobalEventRouter;
class TMBKilnUIHudGraphic;
class TMBKilnUINavigation;

class TMBUIBistroMenu : public engine::ComponentOf<TMBUIBistroMenu, TMBUIBaseMenu> {
 public:
  // Set by Build; Update does nothing while it is empty.
  engine::ObjectRef<engine::SceneObject> upgradeButton;
  // Starts false, so the upgrade button cannot be pressed until other code raises this.
  bool isUpgradeAvailable = false;

  void Update() override;

  static TMBKilnUINavigation* Build(engine::SceneObject* parent, engine::SceneObject* controllers);

  bool InitializeControls(std::vector<ButtonInfo>& out) override;
  bool GetInformation(std::string& title, std::string& detail, bool& small) override;
  float GetInfoOffset() override { return -40; }
  engine::Vector3 GetCameraOffset() override { return {}; }
  void CalculateControlDistribution() override;
  void SetBubbleActive(bool active);
  // Whether the visited friend's bistro is open to the player; never at home.
  static bool isFriendBistroEnabled();
};

class TMBUIDecorationMenu : public engine::ComponentOf<TMBUIDecorationMenu, TMBUIBaseMenu> {
 public:
  // True means the information panel no longer matches the fields. The setters raise it and Update
  // clears it.
  bool dirtyFlag = true;

  void Update() override;

  static TMBKilnUINavigation* Build(engine::SceneObject* parent, engine::SceneObject* controllers);

  const std::string& name() const { return name_; }
  void set_name(const std::string& v);
  int32_t decorationPoint() const { return decorationPoint_; }
  void set_decorationPoint(int32_t v);
  // Decides only the camera offset, so writing it does not need to mark the panel dirty.
  RoomPartType partType = ROOM_PARTTYPE_FLOOR;

  bool InitializeControls(std::vector<ButtonInfo>& out) override;
  bool GetInformation(std::string& title, std::string& detail, bool& small) override;
  float GetInfoOffset() override { return -100; }
  engine::Vector3 GetCameraOffset() override;

 private:
  std::string name_;
  // The points shown in the detail line; change them through the setter, or the panel keeps the
  // old number.
  int32_t decorationPoint_ = 0;
};

class TMBUIDesireMenu : public engine::ComponentOf<TMBUIDesireMenu, TMBUIBaseMenu> {
 public:
  // Pattern for the title, where {0} stands for farmName. It is a plain field, so changing it does
  // not raise dirtyFlag by itself.
  std::string titleFormat = "{0}";
  // Also raised by InitializeControls, not just by the setter.
  bool dirtyFlag = true;

  void Update() override;

  static TMBKilnUINavigation* Build(engine::SceneObject* parent, engine::SceneObject* controllers);

  const std::string& farmName() const { return farmName_; }
  void set_farmName(const std::string& v);

  bool InitializeControls(std::vector<ButtonInfo>& out) override;
  bool GetInformation(std::string& title, std::string& detail, bool& small) override;
  float GetInfoOffset() override { return -40; }
  engine::Vector3 GetCameraOffset() override { return {}; }
  // Closes without asking the tutorial.
  void OnClickClose();

 private:
  std::string farmName_;
};

class TMBUIManekiMenu : public engine::ComponentOf<TMBUIManekiMenu, TMBUIBaseMenu> {
 public:
  int32_t bellCount = 0;  // the bells the description shows

  void LateUpdate() override;

  static TMBKilnUINavigation* Build(engine::SceneObject* parent, engine::SceneObject* controllers);

  bool InitializeControls(std::vector<ButtonInfo>& out) override;
  bool GetInformation(std::string& title, std::string& detail, bool& small) override;
  float GetInfoOffset() override { return -100; }
  engine::Vector3 GetCameraOffset() override { return {}; }
};

class TMBUISeedMenu : public engine::ComponentOf<TMBUISeedMenu, TMBUIBaseMenu> {
 public:
  static constexpr const char* WaterButtonName = "WaterButton";
  // Filled in Awake from the same object; the water button is added through it.
  engine::ObjectRef<TMBKilnUINavigation> navigation;
  // Read once, when Awake makes the water button, so a font assigned later does not reach it.
  std::shared_ptr<engine::ui::Font> buttonFont;
  // The graphic whose text StartMenu sets; empty when Awake found no navigation.
  engine::ObjectRef<TMBKilnUIHudGraphic> waterCaption;

  void Awake() override;

  static TMBKilnUINavigation* Build(engine::SceneObject* parent, engine::SceneObject* controllers);

  bool InitializeControls(std::vector<ButtonInfo>& out) override;
  engine::Vector3 GetCameraOffset() override { return {0, -1.5f, 0}; }
  void StartMenu() override;
  engine::SceneObject* waterButton() const;
};

class TMBControllerUIDecorationMenu : public engine::ComponentOf<TMBControllerUIDecorationMenu> {
 public:
  // The menu to fill. While it is empty, SetParam still binds the piece but shows nothing.
  engine::ObjectRef<TMBUIDecorationMenu> uiPlaceHolder;
  // The piece the move action applies to; replaced only by another live decoration.
  engine::ObjectRef<TMBFurnitureBase> decoration;

  TMBControllerUIDecorationMenu();
  TMBControllerUIDecorationMenu(const TMBControllerUIDecorationMenu& o);
  void Awake() override;

  void SetParam(TMBFurnitureBase* f);
  void SetDataToUIPlaceHolder();
  void OnClickDeploymentStartDecoration();

 private:
  // Registers the message handlers; every constructor has to call it, or that instance answers no
  // messages.
  void Answer();
  // Not owned. Fetched once in Awake and null if there was no binder then.
  TMBGlobalEventRouter* router = nullptr;
};

class TMBControllerUIDesireMenu : public engine::ComponentOf<TMBControllerUIDesireMenu> {
 public:
  engine::ObjectRef<TMBUIDesireMenu> uiPlaceHolder;
  // The piece that refill, upgrade and move act on, each testing it again when pressed.
  engine::ObjectRef<TMBFurnitureBase> desire;

  TMBControllerUIDesireMenu();
  TMBControllerUIDesireMenu(const TMBControllerUIDesireMenu& o);
  void Awake() override;

  void SetParam(TMBFurnitureBase* f);
  void SetDataToUIPlaceHolder();
  void OnClickRefillDesire();
  void OnClickUpgradeDesire();
  void OnClickDeploymentStartDesire();

 private:
  void Answer();
  TMBGlobalEventRouter* router = nullptr;
};

}  // namespace tmb
