/*
 * Lays out a menu that hangs on an object in the world: buttons in a column, an optional
 * information panel, and a position that follows the target on screen. SetTarget drives it all: a
 * derived menu describes its buttons, the slots are worked out, then the panel and buttons are
 * made or reused and the follower gets the target. A button's tap travels as a named message to
 * the controller object. Touching the backdrop or closing the panel only fires an event on the
 * router, so hiding the menu is left to whoever listens.
 */
#include "ui/hud/base_menu.h"

#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "engine/camera.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "ui/hud/navigation.h"
#include "world/scene/input_controller.h"

namespace tmb {

namespace {

using engine::SceneObject;
using engine::Vector3;

// Looks at direct children only, and the first of several with the same name wins.
SceneObject* ChildNamed(SceneObject* o, std::string_view name) {
  if (!o) return nullptr;
  for (SceneObject* c : o->children())
    if (c->name() == name) return c;
  return nullptr;
}

TMBKilnUIHudGraphic* GraphicOf(SceneObject* o, std::string_view child) {
  SceneObject* c = ChildNamed(o, child);
  return c ? c->GetComponent<TMBKilnUIHudGraphic>() : nullptr;
}

// Makes `child` a child of `parent`, keeping its world placement, at local scale one.
void Adopt(SceneObject* child, SceneObject* parent) {
  child->transform().SetParent(&parent->transform(), true);
  // Keeping the world placement can change the local scale to make up for the parent's, so the
  // scale is set after the parent.
  child->transform().set_local_scale({1, 1, 1});
}

}  // namespace

// ---- target following ----

engine::Camera* TargetFollowingUI::FindProjectionCamera(int layer) {
  // Picks the camera with the greatest depth among those that draw the layer. On a tie the first
  // one found stays, and with none the result is null.
  engine::Camera* best = nullptr;
  for (engine::Camera* c : engine::Camera::AllCameras())
    if (engine::LayerMask::Contains(c->culling_mask(), layer) && (!best || c->depth() > best->depth()))
      best = c;
  return best;
}

void TargetFollowingUI::LateUpdate() {
  SceneObject* t = target.get();
  engine::Camera* main = engine::Camera::Main(runtime());
  if (!t || !main) return;
  engine::Camera* cam = projectionCamera.get();
  // The camera found last time is kept while it is enabled, active and still draws this layer,
  // which saves a search through all cameras on each frame.
  if (!cam || !cam->enabled() || !cam->object().active_in_hierarchy() ||
      !engine::LayerMask::Contains(cam->culling_mask(), object().layer()))
    projectionCamera = cam = FindProjectionCamera(object().layer());
  if (!cam) return;
  // Viewport coordinates link the two cameras: a target in the middle of the main view, at (0.5,
  // 0.5), lands in the middle of the interface camera's view. The offset is added before the
  // projection, so it is in world units and looks smaller from farther away under a perspective
  // camera.
  const Vector3 v =
      main->WorldToViewportPoint(t->transform().position() + Vector3{posOffset.x, posOffset.y, 0});
  // A projection that is not finite is dropped, so the menu stays at its last place and its
  // transform never receives such values.
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return;
  transform().set_position(cam->ViewportToWorldPoint(v));
  Vector3 local = transform().local_position();
  // The projected point carries the distance from the main camera in z, which would upset the
  // order among interface parts, so a fixed depth replaces it.
  local.z = depth;
  transform().set_local_position(local);
}

// ---- base menu ----

Vector3 TMBUIBaseMenu::DistributionInfo::Position() const {
  // The angle is in radians, counted from the positive x axis. With distance 200, no offset and
  // the angle 4.712 (three quarters of a turn), the result is (0, -200), straight below the menu.
  return {static_cast<float>(Offset.x + Distance * std::cos(Angle)),
          static_cast<float>(Distance * std::sin(Angle) + Offset.y), 0};
}

// The value of the icon type is the index, so the rows must stay in the order of the enum, here
// and in the label table. An empty row means the type has no sprite.
const char* TMBUIBaseMenu::IconSprite(IconType t) {
  static const char* const kSprites[] = {"Bot_EditMode_Icon",
                                         "Bot_Water_Icon",
                                         "Bot_Upgrade_Icon",
                                         "Bot_GetNow_Icon",
                                         "Bot_HarvestFruit_Icon",
                                         "",
                                         "",
                                         "Bot_Clean_Icon",
                                         "Bot_Menupan_Icon",
                                         "Bot_OrderList_Icon",
                                         "Bot_Bell_Icon",
                                         "Bot_Dress_Icon",
                                         "Bot_Play_Icon",
                                         "Bot_Hobby_Icon",
                                         ""};
  // The cast to an unsigned type turns a negative value into a huge one, so a single comparison
  // catches both ends of the range.
  const auto i = static_cast<size_t>(t);
  return i < std::size(kSprites) ? kSprites[i] : "";
}

// These are localization keys and not texts. The last row has a label although its sprite row is
// empty.
const char* TMBUIBaseMenu::IconLabel(IconType t) {
  static const char* const kLabels[] = {"@GlobalMenuButtonMoveLabel",
                                        "@GlobalMenuButtonWaterLabel",
                                        "@GlobalMenuButtonUpgradeLabel",
                                        "@GlobalMenuButtonHarvestLabel",
                                        "@GlobalMenuButtonHarvestCatLabel",
                                        "",
                                        "",
                                        "@GlobalMenuButtonCleanLabel",
                                        "@GlobalMenuButtonBistroMenuListLabel",
                                        "@GlobalMenuButtonBistroOrderListLabel",
                                        "@GlobalMenuButtonManekiLuckyBoxLabel",
                                        "@GlobalMenuButtonMakeupLabel",
                                        "@GlobalMenuButtonMiniGameLabel",
                                        "@GlobalMenuButtonHobbyLabel",
                                        "@GlobalMenuButtonInWorking"};
  const auto i = static_cast<size_t>(t);
  return i < std::size(kLabels) ? kLabels[i] : "";
}

// The menu's full-screen backdrop sends this by name when it is touched.
TMBUIBaseMenu::TMBUIBaseMenu() {
  AnswerMessage("BackgourndTouch", &TMBUIBaseMenu::BackgourndTouch);
}

TMBUIBaseMenu::TMBUIBaseMenu(const TMBUIBaseMenu& o) : engine::ComponentOf<TMBUIBaseMenu>(o) {
  AnswerMessage("BackgourndTouch", &TMBUIBaseMenu::BackgourndTouch);
}

void TMBUIBaseMenu::Awake() {
  TargetObject = nullptr;
}

void TMBUIBaseMenu::OnDisable() {
  // The target does not outlast a showing, so SetTarget has to be called again before the menu is
  // used for another object.
  TargetObject = nullptr;
}

bool TMBUIBaseMenu::InitializeControls(std::vector<ButtonInfo>& out) {
  out.clear();
  return false;
}

bool TMBUIBaseMenu::GetInformation(std::string&, std::string&, bool&) {
  return false;
}

// The order matters: the descriptions must be filled before the layout reads them, and the target
// must be stored before the last call hands it to the follower.
void TMBUIBaseMenu::SetTarget(SceneObject* target) {
  TargetObject = target;
  hasButtonInfos = InitializeControls(buttonInfos);
  LayoutControls();
  AdjustCenterOffset();
}

void TMBUIBaseMenu::LayoutControls() {
  CalculateControlDistribution();
  CreateInfoPanel();
  CreateButtons();
}

void TMBUIBaseMenu::CalculateControlDistribution() {
  distribution.clear();
  // Four slots straight below the menu, 65 units apart. Buttons are 60 high, which leaves a gap of
  // 5, and a fifth button would have no slot and stay hidden.
  for (double d : {200.0, 265.0, 330.0, 395.0}) distribution.push_back({4.71238898038469, d, {0, 0}});
}

// The path only selects which layout to build. The button path gives a background, icon and label,
// the normal information path a title and a detail text, and any other path a title alone.
SceneObject* TMBUIBaseMenu::MakeFromTemplate(const std::string& path, const char* name) {
  // The game's button and information panels, built in code: the named children and a navigation.
  SceneObject* o = engine::SceneObject::Create(name);
  o->set_layer(object().layer());
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  if (path == buttonTemplatePath) {
    auto* bg = TMBKilnUIHudGraphic::AddSprite(o, "Background", 0, 0, 280, 60, "UI/Atlas/TMB_Bot2",
                                              "Bot_MiniMenu_normal", 30);
    nav->graphics.push_back(bg);
    nav->graphics.push_back(
        TMBKilnUIHudGraphic::AddSprite(o, "Icon", -113, 3, 24, 34, "UI/Atlas/TMB_Bot2", "", 31));
    nav->graphics.push_back(TMBKilnUIHudGraphic::AddText(o, "ButtonLabel", 10, 0, 190, 30, 26, "", 32));
    // No action is given yet, because CreateButton binds one later when the description names a
    // function.
    nav->AddHitControl(o, 280, 60, nullptr);
    // The background shows the touched look while the button is held, and a tap clicks.
    TMBKilnUINavigation::Control& c = nav->controls.back();
    c.tint = bg->object_ptr();
    c.hoverSprite = "Bot_MiniMenu_normal";
    c.pressedSprite = "Bot_MiniMenu_touch";
    c.sound = 1;
  } else {
    nav->graphics.push_back(TMBKilnUIHudGraphic::AddText(o, "TitleLabel", 0, 30, 260, 40, 28, "", 31));
    if (path == InfoTemplatePath)
      nav->graphics.push_back(TMBKilnUIHudGraphic::AddText(o, "DetailLabel", 0, -20, 260, 60, 22, "", 31));
  }
  for (SceneObject* c : o->children()) c->set_layer(o->layer());
  return o;
}

// Reuses the button at this index or makes one. An index past the end is appended and not padded,
// so callers must go upwards from zero without gaps. The caption comes from the icon type and not
// from the label argument.
SceneObject* TMBUIBaseMenu::CreateButton(int index, const std::string&, IconType icon,
                                         const std::string& functionName, ButtonTrigger trigger) {
  SceneObject* button = nullptr;
  // A handle whose button is gone gives null here, and the new button then takes the same place in
  // the list.
  if (index < static_cast<int>(buttons.size())) button = buttons[index].get();
  if (!button) {
    button = MakeFromTemplate(buttonTemplatePath, "TMBUIGlobalUIMenuButton");
    if (index < static_cast<int>(buttons.size()))
      buttons[index] = button;
    else
      buttons.push_back(button);
  }
  if (TMBKilnUIHudGraphic* g = GraphicOf(button, "Icon")) {
    if (const std::string sprite = IconSprite(icon); !sprite.empty()) g->SetSpriteName(sprite);
    g->UseNativeSize();
  }
  if (const std::string key = IconLabel(icon); !key.empty())
    if (TMBKilnUIHudGraphic* g = GraphicOf(button, "ButtonLabel")) g->SetText(TMBLocalization::Get(key));
  if (!functionName.empty())
    if (auto* nav = button->GetComponent<TMBKilnUINavigation>()) {
      // The action holds handles and reads the controller at the moment of the tap. A controller
      // set after the layout therefore still gets the message, and a menu that is gone sends
      // nothing.
      engine::ObjectRef<TMBUIBaseMenu> self(this);
      engine::ObjectRef<SceneObject> source(button);
      nav->BindAction(
          button,
          [self, source, functionName] {
            TMBUIBaseMenu* menu = self.get();
            SceneObject* to = menu ? menu->Controller.get() : nullptr;
            if (to) to->SendMessage(functionName, source.get());
          },
          trigger == ButtonTrigger::OnPress);
    }
  Adopt(button, object_ptr());
  return button;
}

void TMBUIBaseMenu::CreateButtons() {
  for (size_t i = 0; i < buttonInfos.size(); ++i) {
    const ButtonInfo& b = buttonInfos[i];
    SceneObject* button = CreateButton(static_cast<int>(i), b.buttonLabel, b.icon, b.functionName, b.trigger);
    // Runs before the button is shown and placed, so a local position or active state set by the
    // callback is overwritten below.
    if (b.createCB) b.createCB(button);
  }
  // Buttons from an earlier layout are hidden and not destroyed. If four exist and the new target
  // describes two, the last two are switched off, and a false answer from InitializeControls hides
  // them all.
  const size_t described = hasButtonInfos ? buttonInfos.size() : 0;
  for (size_t i = 0; i < buttons.size(); ++i) {
    SceneObject* button = buttons[i].get();
    if (!button) continue;
    const bool shown = i < distribution.size() && i < described;
    button->SetActive(shown);
    if (shown) button->transform().set_local_position(distribution[i].Position());
  }
}

void TMBUIBaseMenu::CreateInfoPanel() {
  isSmall = false;
  std::string title, detail;
  // False means there is nothing to tell, so a panel left from an earlier target is hidden but
  // kept.
  if (!GetInformation(title, detail, isSmall)) {
    if (infoPanel) infoPanel->SetActive(false);
    return;
  }
  // The panel is built once, with the size asked for at that time. Later calls only show it and
  // replace its texts.
  if (!infoPanel) {
    SceneObject* panel =
        MakeFromTemplate(isSmall ? InfoSmallTemplatePath : InfoTemplatePath, "TMBUIGlobalUIMenuInfo");
    Adopt(panel, object_ptr());
    panel->transform().set_local_position({0, GetInfoOffset(), 0});
    infoPanel = panel;
    if (SceneObject* close = ChildNamed(panel, "CloseButton"))
      if (auto* nav = panel->GetComponent<TMBKilnUINavigation>()) {
        engine::ObjectRef<TMBUIBaseMenu> self(this);
        nav->BindAction(
            close,
            [self] {
              if (TMBUIBaseMenu* m = self.get()) m->OnClickClose();
            },
            false);
      }
  }
  SceneObject* panel = infoPanel.get();
  panel->SetActive(true);
  if (TMBKilnUIHudGraphic* g = GraphicOf(panel, "TitleLabel")) g->SetText(title);
  if (!isSmall)
    if (TMBKilnUIHudGraphic* g = GraphicOf(panel, "DetailLabel")) g->SetText(detail);
}

// Keeps a panel of this width between -313 and 313 in the space of the menu's parent by moving it
// against the overhang. At menu x 200 and width 280 the right edge is 340, which is 27 too far, so
// the panel goes to local x -27. With no overhang it returns to 0.
void TMBUIBaseMenu::AdjustPosition(SceneObject* panel, float width) {
  if (!panel) return;
  const float x = transform().local_position().x;
  const float h = width / 2;
  float shift = 0;
  if (x + h > 313)
    shift = x + h - 313;
  else if (x - h < -313)
    shift = x - h + 313;
  Vector3 p = panel->transform().local_position();
  p.x = -shift;
  panel->transform().set_local_position(p);
}

void TMBUIBaseMenu::LateUpdate() {
  if (infoPanel) AdjustPosition(infoPanel.get(), infoPanelSize.x);
}

void TMBUIBaseMenu::AdjustCenterOffset() {
  if (auto* follow = GetComponent<TargetFollowingUI>()) {
    follow->target = TargetObject.get();
    const Vector3 offset = GetCameraOffset();
    follow->posOffset = {offset.x, offset.y};
  }
}

// Returns the clip's length, so a caller can wait for the entrance to finish. Zero means nothing
// was started or the clip was not found.
float TMBUIBaseMenu::PlayStartAnimation() {
  auto* anim = GetComponent<engine::Animation>();
  if (!anim || !anim->Play("global-entrance")) return 0;
  auto clip = anim->GetClip("global-entrance");
  return clip ? clip->length() : 0;
}

float TMBUIBaseMenu::PlayEndAnimation() {
  auto* anim = GetComponent<engine::Animation>();
  if (!anim || !anim->Play("global-exit")) return 0;
  auto clip = anim->GetClip("global-exit");
  return clip ? clip->length() : 0;
}

void TMBUIBaseMenu::BackgourndTouch() {
  // The tutorial's cat-hobby-menu step keeps the menu open.
  if (TMBControllerInput::tutorialExists() && TMBControllerInput::isCatHobbyMenuActionStep()) return;
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance()) b->router()->evt_SkyTouched.Fire();
}

void TMBUIBaseMenu::OnClickClose() {
  // Unlike a touch on the backdrop, closing the panel is not held back by the tutorial step.
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance()) b->router()->evt_SkyTouched.Fire();
}

// Four entries fill the four slots exactly. Their function names are empty, so no action is bound,
// and because all use the Move icon they show the same icon and caption.
bool TMBUITestMenu::InitializeControls(std::vector<ButtonInfo>& out) {
  static const ButtonCreatedCB kNothing[4] = {[](SceneObject*) {}, [](SceneObject*) {}, [](SceneObject*) {},
                                              [](SceneObject*) {}};
  out = {
      {TMBLocalization::Get("@DeployMenuLabel"), IconType::Move, "", kNothing[0], ButtonTrigger::OnClick},
      {TMBLocalization::Get("@UIMenuUpgrade"), IconType::Move, "", kNothing[1], ButtonTrigger::OnClick},
      {TMBLocalization::Get("@DesireUIFillWater"), IconType::Move, "", kNothing[2], ButtonTrigger::OnClick},
      {TMBLocalization::Get("@UIMenuMakeMoney"), IconType::Move, "", kNothing[3], ButtonTrigger::OnClick}};
  return true;
}

}  // namespace tmb
