#include "ui/hud/hud_install.h"

#include <functional>
#include <string>

#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/scene_parts.h"
#include "core/state_machine.h"
#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "ui/hud/appliance_menu.h"
#include "ui/hud/cat_menu.h"
#include "ui/hud/cat_talk_balloon.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/deployment_menus.h"
#include "ui/hud/farm_controllers.h"
#include "ui/hud/farm_menu.h"
#include "ui/hud/farm_reward_icons.h"
#include "ui/hud/gem_fruit_dialog.h"
#include "ui/hud/global_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/object_menus.h"
#include "ui/hud/paged_label.h"
#include "ui/hud/passive_skill_indicator.h"
#include "ui/hud/reward_effect.h"
#include "ui/hud/special_item_indicator.h"
#include "ui/hud/theme_edit.h"
#include "ui/hud/ui_camera.h"
#include "ui/hud/visit_panel.h"
#include "ui/hud/world_panels.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/bitmap_digits.h"
#include "ui/windows/framework/disable_collider.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/object_pool.h"
#include "ui/windows/framework/slide_in_out.h"
#include "ui/windows/framework/window_frame.h"
#include "world/base/world_services.h"
#include "world/house/factory.h"
#include "world/scene/gem_fruit.h"
#include "world/scene/input_controller.h"
#include "world/scene/scene_controller.h"

namespace tmb {

namespace {

using engine::SceneObject;

// The HUD's own pictures, and the bitmap font of its counters.
constexpr const char* kHudAtlas = "UI/Atlas/TMB_Bot2";
constexpr const char* kHudDigitsAtlas = "UI/Fonts/TMB_HudDigits";
constexpr const char* kHudDigitsGlyphs = "UI/Fonts/TMB_HudDigits_Glyphs";
// Canvas units: wider and taller than any screen's view.
constexpr engine::Vector3 kTransitionBlockerSize{4000, 4000, 1};
// Where the experience panel waits, off the top of the screen, and how long it takes to come down.
constexpr engine::Vector3 kExpPanelAway{0, 400, 0};
constexpr float kExpPanelSlideSeconds = 0.25f;

// Reward icons fly from the interface pool; a reward of many items takes one each.
constexpr int kPooledRewardEffects = 24;

// The interface layer is laid out in canvas units of the 640 x 960 reference: the root scales them so
// that the reference height spans the interface camera's view (two world units).
constexpr float kRootScale = 2.0f / 960.0f;

uint32_t InterfaceLayers() {
  return engine::LayerMask::GetMask(
      {"UI", "UIPopup", "UIEvent", "UIEffect", "UITutorial", "UITutorialDisplayOnly"});
}

SceneObject* Child(SceneObject* parent, const std::string& name, engine::Vector3 at) {
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetParent(&parent->transform(), false);
  o->set_layer(engine::LayerMask::kUI);
  o->transform().set_local_position(at);
  return o;
}

TMBKilnUINavigation* Navigation(SceneObject* parent, const std::string& name, engine::Vector3 at) {
  return Child(parent, name, at)->AddComponent<TMBKilnUINavigation>();
}

// The status bar's figures, each a HUD graphic on the panel's ordinary layout.
TMBKilnUIHudGraphic* Figure(TMBKilnUINavigation* nav, const std::string& name, float x, float y, float w) {
  TMBKilnUIHudGraphic* g = TMBKilnUIHudGraphic::AddText(&nav->object(), name, x, y, w, 30, 24, "", 10);
  g->object().set_layer(engine::LayerMask::kUI);
  nav->graphics.push_back(g);
  return g;
}

// The own house's bottom menu: the button that unfolds the column of the global menu's buttons, each
// with its "new" badge; the whole slides away while the player is idle.
SceneObject* BottomMenu(SceneObject* panel, TMBUIBinder* binder) {
  SceneObject* bottom = Child(panel, "GlobalBottomButtons", {0, -420, 0});
  auto* disappear = bottom->AddComponent<TMBUIGlobalUIDisappear>();
  disappear->sourcePosition = {0, -420, 0};
  disappear->targetPosition = {0, -600, 0};
  auto* nav = bottom->AddComponent<TMBKilnUINavigation>();
  // The tutorial hides it, or holds it to the controls a step lifts, until the player has learnt enough.
  nav->isBottomMenu = true;
  SceneObject* holder = Child(bottom, "GlobalMenu", {260, 0, 0});
  holder->SetActive(false);
  auto* menu = holder->AddComponent<TMBUIGlobalMenu>();
  SceneObject* expand = Child(holder, "ExpandButton", {0, 0, 0});
  Child(expand, TMBControllerUINewBadge::NewBadge, {30, 30, 0})->SetActive(false);
  SceneObject* collapse = Child(holder, "CollapseButton", {0, 0, 0});
  engine::ObjectRef<TMBUIGlobalMenu> ref(menu);
  nav->AddHitControl(expand, 90, 90, [ref] {
    if (TMBUIGlobalMenu* m = ref.get()) m->Expand();
  });
  nav->AddHitControl(collapse, 90, 90, [ref] {
    if (TMBUIGlobalMenu* m = ref.get()) m->Collapse();
  });
  menu->expandButton = expand;
  menu->collapseButton = collapse;
  using T = TMBUIGlobalMenuButton_Types;
  for (T type : {T::Friend, T::Mail, T::Guest, T::LuckyCat, T::Event, T::Camera, T::Deployment, T::Option,
                 T::Collection, T::Inventory}) {
    SceneObject* item = Child(holder, "Button" + std::to_string(static_cast<int>(type)), {0, 0, 0});
    item->AddComponent<TMBUIGlobalMenuButton>()->type = type;
    Child(item, TMBControllerUINewBadge::NewBadge, {30, 30, 0})->SetActive(false);
    nav->AddHitControl(item, 90, 90, nullptr);
    menu->items.push_back(item);
  }
  holder->SetActive(true);
  binder->myBottomExpandButton = expand;
  binder->myBottomCollapseButton = collapse;
  return bottom;
}

// A friend's house's bottom: the visit panel's buttons, each a global menu button's event, and the
// way home.
SceneObject* VisitBottom(SceneObject* panel, TMBUIBinder* binder) {
  SceneObject* bottom = Child(panel, "VisitNormalPanel", {0, -420, 0});
  auto* nav = bottom->AddComponent<TMBKilnUINavigation>();
  bottom->AddComponent<TMBUIVisitNormalPanel>();
  using T = TMBUIGlobalMenuButton_Types;
  auto fire = [](T type) {
    return [type] {
      if (TMBGlobalBinder* b = TMBGlobalBinder::Existing()) b->router()->evt_GlobalMenuButtonClick.Fire(type);
    };
  };
  float x = -250;
  auto button = [&](const char* name, std::function<void()> click) {
    SceneObject* o = Child(bottom, name, {x, 0, 0});
    x += 100;
    nav->AddHitControl(o, 90, 90, std::move(click));
    return o;
  };
  binder->friendBottomWriteMailButton = button("MailButton", fire(T::Mail));
  // The gift road binds its action: the gift controller is a feature's.
  binder->friendBottomGiftButton = button("GiftButton", nullptr);
  binder->friendBottomFriendButton = button("FriendButton", fire(T::Friend));
  binder->friendBottomVisitorBookButton = button("VisitorBookButton", fire(T::Guest));
  binder->friendBottomShowIconButton = button("ShowIcon", fire(T::ShowIcon));
  binder->friendBottomHideIconButton = button("HideIcon", fire(T::HideIcon));
  binder->friendBottomGoHomeButton = button("GoHomeButton", [] {
    if (TMBControllerScene* scene = TMBControllerScene::instance()) scene->OnClickHome();
  });
  return bottom;
}

// The visited friend's picture beside the friend's id: a touch opens the friend's profile.
void FriendPicture(TMBUINewGlobalPanel* panel, TMBUIGlobalFriendLoader* label) {
  TMBKilnUINavigation* status = panel->normalPanel.get();
  SceneObject* picture = Child(&status->object(), "ProfilePicture", {-295, 440, 0});
  // The picture itself comes from the friend's account; the area shows it.
  TMBKilnUIHudGraphic* g = TMBKilnUIHudGraphic::AddSprite(picture, "Image", 0, 0, 50, 50, "", "", 10);
  g->graphicType = TMBKilnUIHudGraphic::GraphicType::Texture;
  g->object().set_layer(engine::LayerMask::kUI);
  status->graphics.push_back(g);
  panel->profileImage = g;
  engine::ObjectRef<TMBUIGlobalFriendLoader> ref(label);
  status->AddHitControl(picture, 50, 50, [ref] {
    if (TMBUIGlobalFriendLoader* l = ref.get()) l->OnClickFriendProfilePicture();
  });
}

// Counters drawn with the glyphs of the HUD's bitmap font.
TMBKilnUIHudGraphic* DigitsFigure(TMBKilnUINavigation* nav, const std::string& name, float x, float y,
                                  float w) {
  TMBKilnUIHudGraphic* g = Figure(nav, name, x, y, w);
  g->bitmapTexture = engine::Resources::Load<engine::Texture>(kHudDigitsAtlas);
  g->bitmapGlyphs = engine::Resources::Load<engine::TextAsset>(kHudDigitsGlyphs);
  return g;
}

TMBKilnUIHudGraphic* Picture(TMBKilnUINavigation* nav, SceneObject* parent, const std::string& name, float x,
                             float y, float w, float h, const std::string& atlas, const std::string& region,
                             int depth, int imageType = 0) {
  TMBKilnUIHudGraphic* g =
      TMBKilnUIHudGraphic::AddSprite(parent, name, x, y, w, h, atlas, region, depth, imageType);
  g->object().set_layer(engine::LayerMask::kUI);
  nav->graphics.push_back(g);
  return g;
}

// A button of the panel: its picture and its hit area.
SceneObject* PanelButton(TMBKilnUINavigation* nav, const std::string& name, float x, float y, float w,
                         float h, const std::string& region, std::function<void()> click) {
  SceneObject* o = Child(&nav->object(), name, {x, y, 0});
  Picture(nav, o, "Icon", 0, 0, w, h, kHudAtlas, region, 12);
  nav->AddHitControl(o, w, h, std::move(click));
  return o;
}

template <void (TMBControllerUIGlobalUI::*Action)()>
std::function<void()> HubAction(TMBControllerUIGlobalUI* hub) {
  engine::ObjectRef<TMBControllerUIGlobalUI> ref(hub);
  return [ref] {
    if (TMBControllerUIGlobalUI* h = ref.get()) (h->*Action)();
  };
}

// The name and the level, and the buttons that slide the experience panel in and out; in the own house
// they slide it only there, in a friend's house they toggle it.
void TitlePanel(TMBUINewGlobalPanel* panel, TMBControllerUIGlobalUI* hub, bool own) {
  TMBKilnUINavigation* title = Navigation(&panel->object(), "TitlePanel", {0, 0, 0});
  panel->titlePanel = title;
  panel->IdLabel = Figure(title, "IdLabel", -200, 440, 160);
  // The player's main profile picture beside the name; a visited friend's is the friend label's.
  if (own) {
    TMBKilnUIHudGraphic* picture =
        TMBKilnUIHudGraphic::AddSprite(&title->object(), "ProfileImage", -295, 440, 50, 50, "", "", 10);
    picture->graphicType = TMBKilnUIHudGraphic::GraphicType::Texture;
    picture->object().set_layer(title->object().layer());
    title->graphics.push_back(picture);
    panel->profileImage = picture;
  }
  panel->levelDigits = DigitsFigure(title, "LevelDigits", -270, 400, 40);
  panel->expProgressBar1 =
      Picture(title, &title->object(), "ExpBar", -180, 380, 120, 10, kHudAtlas, "Bot_Exp_Gauge", 9, 3);
  using H = TMBControllerUIGlobalUI;
  panel->expandBtn = PanelButton(title, "ExpandButton", -105, 400, 40, 30, "Bot_Exp_Open",
                                 own ? HubAction<&H::ShowExpPanel>(hub) : HubAction<&H::ToggleExpPanel>(hub));
  panel->collapseBtn =
      PanelButton(title, "CollapseButton", -105, 400, 40, 30, "Bot_Exp_Close",
                  own ? HubAction<&H::HideExpPanel>(hub) : HubAction<&H::ToggleExpPanel>(hub));
  panel->collapseBtn->SetActive(false);
}

// The experience panel slides down from above the status bar with the level, the experience and the
// profile's gender, age and memo; in the own house its button edits the profile.
void ExpPanel(TMBUINewGlobalPanel* panel, TMBControllerUIGlobalUI* hub, bool own) {
  TMBKilnUINavigation* exp = Navigation(&panel->object(), "ExpPanel", {0, 0, 0});
  panel->expPanel = exp;
  auto* slide = exp->object().AddComponent<TMBUISlideInOut>();
  slide->slideOut = {kExpPanelAway};
  slide->slideInDuration = kExpPanelSlideSeconds;
  slide->slideOutDuration = kExpPanelSlideSeconds;
  Picture(exp, &exp->object(), "Background", 0, 300, 600, 110, kHudAtlas, "Bot_Exp_Panel", 8, 1);
  panel->levelDigits2 = DigitsFigure(exp, "LevelDigits2", -250, 330, 40);
  panel->expProgressBar2 =
      Picture(exp, &exp->object(), "ExpBar2", -130, 330, 180, 14, kHudAtlas, "Bot_Exp_Gauge", 9, 3);
  panel->expPercentageLabel = Figure(exp, "ExpLabel", -130, 305, 180);
  panel->genderSprite =
      Picture(exp, &exp->object(), "GenderSprite", 20, 330, 30, 30, "UI/Atlas/TMB_PopUp", "", 10);
  panel->ageLabel = Figure(exp, "AgeLabel", 110, 330, 120);
  panel->memoLabel = Figure(exp, "MemoLabel", 0, 280, 460);
  if (own)
    PanelButton(exp, "EditButton", 253, 330, 60, 40, "Bot_Exp_Edit",
                HubAction<&TMBControllerUIGlobalUI::EditUserProfile>(hub));
}

// The edit mode's top bar: the money, the gems and the eco point while the house is edited.
void EditModeTopPanel(TMBUINewGlobalPanel* panel) {
  TMBKilnUINavigation* top = Navigation(&panel->object(), "EditModeTopPanel", {0, 0, 0});
  panel->editModeTopPanel = top;
  panel->deploymentEcoLabel = Figure(top, "EcoLabel", -60, 440, 120);
  panel->deploymentGemLabel = Figure(top, "GemLabel", 60, 440, 100);
  panel->deploymentMoneyLabel = Figure(top, "MoneyLabel", 200, 440, 120);
  top->object().SetActive(false);
}

// `catMenuController`: the cat menu sends its buttons there.
TMBUINewGlobalPanel* GlobalPanel(SceneObject* root, const std::string& name, SceneObject* controllers,
                                 SceneObject* catMenuController, TMBControllerUIGlobalUI* hub, bool own) {
  SceneObject* o = Child(root, name, {0, 0, 0});
  auto* panel = o->AddComponent<TMBUINewGlobalPanel>();
  TMBKilnUINavigation* status = Navigation(o, "NormalPanel", {0, 0, 0});
  panel->normalPanel = status;
  panel->heartLabelCurrent = Figure(status, "HeartCurrent", -60, 440, 40);
  panel->heartLabelMax = Figure(status, "HeartMax", -20, 440, 40);
  panel->heartRemainTime = Figure(status, "HeartTime", -40, 410, 90);
  panel->gemDigits = DigitsFigure(status, "GemDigits", 60, 440, 100);
  panel->moneyDigits = DigitsFigure(status, "MoneyDigits", 200, 440, 120);
  panel->ecoPointDigits = DigitsFigure(status, "EcoPointDigits", 200, 400, 80);
  panel->furnitureBonusLabel = Figure(status, "FurnitureBonus", 270, 400, 60);
  panel->helpLabel = Figure(status, "HelpLabel", -270, 360, 40);
  using H = TMBControllerUIGlobalUI;
  if (own) {
    // Each currency's shop, from beside its figure.
    PanelButton(status, "HeartShopButton", -100, 440, 30, 40, "Bot_Plus", HubAction<&H::ShowHeartShop>(hub));
    PanelButton(status, "GemShopButton", 125, 440, 30, 40, "Bot_Plus", HubAction<&H::ShowGemShop>(hub));
    PanelButton(status, "MoneyShopButton", 280, 440, 30, 40, "Bot_Plus", HubAction<&H::ShowMoneyShop>(hub));
  }
  // The tree's top and its foot.
  PanelButton(status, "CameraTopButton", 295, 200, 40, 60, "Bot_Arrow_Up",
              HubAction<&H::MoveCameraToTop>(hub));
  PanelButton(status, "CameraBottomButton", 295, 130, 40, 60, "Bot_Arrow_Down",
              HubAction<&H::MoveCameraToBottom>(hub));
  TitlePanel(panel, hub, own);
  ExpPanel(panel, hub, own);
  if (own) EditModeTopPanel(panel);
  panel->applicanePanel = TMBUIApplianceMenu::Build(o, controllers);
  panel->catPanel = TMBUICatMenu::Build(o, catMenuController);
  panel->desirePanel = TMBUIDesireMenu::Build(o, controllers);
  panel->decorationPanel = TMBUIDecorationMenu::Build(o, controllers);
  panel->manekiPanel = TMBUIManekiMenu::Build(o, controllers);
  panel->farmPanel = TMBUIFarmMenu::Build(o, controllers);
  panel->bistroPanel = TMBUIBistroMenu::Build(o, controllers);
  panel->deployPanel = TMBUIDeploymentMenu::Build(o, controllers);
  panel->deployPurchasePanel = TMBUIDeploymentPurchaseMenu::Build(o, controllers);
  panel->themeDeploymentPanel = TMBUIThemeDeploymentMenu::Build(o, controllers);
  panel->seedPanel = TMBUISeedMenu::Build(o, controllers);
  return panel;
}

// The interface root with its camera and reward counters, both global panels with their menus and the
// menus' controllers on the controllers object.
void AddHud(TMBSceneBuild& b) {
  engine::Runtime& rt = b.rt;
  SceneObject* controllers = b.controllers;
  SceneObject* root = rt.CreateObject(TMBUIBinder::ownerObject);
  root->set_layer(engine::LayerMask::kUI);
  root->transform().set_local_scale({kRootScale, kRootScale, kRootScale});
  root->AddComponent<TMBKilnUIRootScale>();
  SceneObject* cameraObject = Child(root, "UICamera", {0, 0, -1000});
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  camera->set_orthographic(true);
  camera->set_orthographic_size(1.0f);
  camera->set_near_clip_plane(0.1f);
  camera->set_far_clip_plane(10.0f);
  camera->set_depth(1);
  camera->set_clear_flags(engine::CameraClearFlags::kDepth);
  camera->set_culling_mask(InterfaceLayers());
  cameraObject->AddComponent<TMBControllerUICamera>();
  auto* binder = root->AddComponent<TMBUIBinder>();
  // The counters the reward icons fly to, where the status panel shows them.
  binder->rewardEnvPointTarget = Child(root, "ExpTarget", {-180, 400, 0});
  binder->rewardHeartTarget = Child(root, "HeartTarget", {-60, 440, 0});
  binder->rewardGemTarget = Child(root, "GemTarget", {60, 440, 0});
  binder->rewardMoneyTarget = Child(root, "MoneyTarget", {200, 440, 0});
  binder->rewardBellTarget = Child(root, "BellTarget", {200, 400, 0});
  binder->rewardHelpTarget = Child(root, "HelpTarget", {-270, 360, 0});
  // The frames that screens borrow while they show (message windows over quest content, frames
  // following an anchor of the interface layer), and the reward icons that fly.
  SceneObject* pool = Child(root, "ObjectPool", {0, 0, 0});
  pool->AddComponent<TMBUIObjectPool>();
  for (int i = 0; i < 2; ++i)
    Child(pool, "WindowFrame" + std::to_string(i), {0, 0, 0})->AddComponent<TMBUIWindowFrame>();
  for (int i = 0; i < kPooledRewardEffects; ++i) {
    SceneObject* effect = Child(pool, "RewardEffect", {0, 0, 0});
    effect->SetActive(false);
    effect->AddComponent<TMBUIRewardEffect>();
  }

  // The scene transitions' touch blocker: a collider over the whole view of the interface camera, on
  // from the start of a loading animation to its end.
  SceneObject* blocker = Child(root, "SceneTransitionBlocker", {0, 0, -10});
  blocker->AddComponent<engine::BoxCollider>()->set_size(kTransitionBlockerSize);
  blocker->AddComponent<TMBUIDisableCollider>();
  blocker->SetActive(TMBControllerLoading::IsShowingSceneTransition());

  if (auto* input = controllers->GetComponent<TMBControllerInput>()) input->uiCamera = camera;
  // The menus' controllers come before the hub, which finds them by type when it wakes.
  auto* farmController = controllers->AddComponent<TMBControllerUIFarmMenu>();
  auto* farmSlotController = controllers->AddComponent<TMBControllerUIFarmSlotMenu>();
  auto* applianceController = controllers->AddComponent<TMBControllerUIApplianceMenu>();
  auto* placementController = controllers->AddComponent<TMBControllerUIDeploymentMenu>();
  auto* purchaseController = controllers->AddComponent<TMBControllerUIDeploymentPurchaseMenu>();
  auto* decorationController = controllers->AddComponent<TMBControllerUIDecorationMenu>();
  auto* desireController = controllers->AddComponent<TMBControllerUIDesireMenu>();
  controllers->AddComponent<TMBControllerUIShop>();
  controllers->AddComponent<TMBControllerSpecialItemIndicators>();
  // The cat menu's buttons go to a controller of their own, which hands them to the controllers
  // object: on that object itself they would reach the cat controller twice.
  SceneObject* catMenuObject = SceneObject::Create("CatMenuController");
  catMenuObject->transform().SetParent(&controllers->transform(), false);
  auto* catMenuController = catMenuObject->AddComponent<TMBControllerUICatMenu>();
  auto* hub = controllers->AddComponent<TMBControllerUIGlobalUI>();
  hub->catController = catMenuController;
  hub->MyPanel = GlobalPanel(root, "MyPanel", controllers, catMenuObject, hub, true);
  catMenuController->uiPlaceHolder = hub->MyPanel->catPanel->GetComponent<TMBUICatMenu>();
  // Farms are worked in the own house only.
  auto* farmMenu = hub->MyPanel->farmPanel->GetComponent<TMBUIFarmMenu>();
  farmController->uiPlaceHolder = farmMenu;
  farmSlotController->uiPlaceHolder = farmMenu;
  applianceController->uiPlaceHolder = hub->MyPanel->applicanePanel->GetComponent<TMBUIApplianceMenu>();
  purchaseController->uiPlaceHolder =
      hub->MyPanel->deployPurchasePanel->GetComponent<TMBUIDeploymentPurchaseMenu>();
  decorationController->uiPlaceHolder = hub->MyPanel->decorationPanel->GetComponent<TMBUIDecorationMenu>();
  desireController->uiPlaceHolder = hub->MyPanel->desirePanel->GetComponent<TMBUIDesireMenu>();
  placementController->uiPlaceHolder = hub->MyPanel->deployPanel->GetComponent<TMBUIDeploymentMenu>();
  // Theme editing works the menu over the selected room part; a drag during a purchase carries the
  // theme being bought.
  auto* themeEdit = controllers->AddComponent<TMBControllerUIEditTheme>();
  themeEdit->uiPlaceHolderThemeMenu =
      hub->MyPanel->themeDeploymentPanel->GetComponent<TMBUIThemeDeploymentMenu>();
  TMBGlobalFactory::themeBeingBought.Fill([] { return TMBControllerUIEditTheme::TryToPurchase(); });
  hub->MyPanel->globalBottomButtonsPanel = BottomMenu(&hub->MyPanel->object(), binder);
  // The edit mode's bar shows while the own house is edited.
  auto* editBar = TMBUIDeploymentInventory::Build(&hub->MyPanel->object(), controllers);
  binder->deploymentInvenList = &editBar->object();
  themeEdit->uiInformation = editBar->object().FindChild("Information");
  hub->MyPanel->editModeBottomPanel = editBar->navigation;
  controllers->AddComponent<TMBControllerUIOption>();
  controllers->AddComponent<TMBControllerUINewBadge>();
  hub->FriendPanel = GlobalPanel(root, "FriendPanel", controllers, catMenuObject, hub, false);
  catMenuController->visitPlaceHolder = hub->FriendPanel->catPanel->GetComponent<TMBUICatMenu>();
  VisitBottom(&hub->FriendPanel->object(), binder);
  auto* friendLabel = hub->FriendPanel->object().AddComponent<TMBUIGlobalFriendLoader>();
  // The friend's id has a label of its own under the name the title shows.
  friendLabel->id = Figure(hub->FriendPanel->titlePanel.get(), "FriendIdLabel", -200, 415, 160);
  FriendPicture(hub->FriendPanel.get(), friendLabel);
  hub->FriendPanel->object().AddComponent<TMBUIGlobalHDDPanel>();
}

}  // namespace

void InstallHud() {
  auto& registry = engine::ComponentRegistry::Default();
  // Pieces the screens' and the cats' templates carry.
  if (!registry.Has<TMBUIPagedLabel>()) registry.Register<TMBUIPagedLabel>();
  if (!registry.Has<TMBKilnUIHudTab>()) registry.Register<TMBKilnUIHudTab>();
  if (!registry.Has<TMBUIGlobalSwitcher>()) registry.Register<TMBUIGlobalSwitcher>();
  if (!registry.Has<TMBUIStaticAnchor>()) registry.Register<TMBUIStaticAnchor>(&TMBUIStaticAnchor::SetField);
  if (!registry.Has<TMBKilnUIViewportAnchor>())
    registry.Register<TMBKilnUIViewportAnchor>(&TMBKilnUIViewportAnchor::SetField);
  TMBGlobalUtil::projectHudEffect.Fill([](SceneObject* go, SceneObject* effect, float lifetime) {
    if (auto* g = go ? go->GetComponent<TMBKilnUIHudGraphic>() : nullptr)
      g->ProjectHudEffect(effect, lifetime);
  });
  InstallRewardFactorySeams();
  TMBControllerGemFruit::createIcon.Fill([](const std::string&, SceneObject* target, SceneObject* listener,
                                            const std::string& handler) -> SceneObject* {
    TMBUIGemFruitDialog* dialog = TMBUIGemFruitDialog::Create();
    dialog->SetTarget(target);
    dialog->SetMessage(listener, handler);
    return &dialog->object();
  });
  InstallCatTalkBalloon();
  InstallPassiveSkillWidgets();
  TMBKilnUINavigation::isShowingSceneTransition.Fill(
      [] { return TMBControllerLoading::IsShowingSceneTransition(); });
  TMBKilnUINavigation::activeFullScreenWindow.Fill([]() -> SceneObject* {
    TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance();
    return w ? w->ActiveWindow() : nullptr;
  });
  TMBKilnUINavigation::activeModalWindow.Fill([]() -> SceneObject* {
    TMBControllerModalWindow* w = TMBControllerModalWindow::instance();
    return w ? w->ActiveWindow() : nullptr;
  });
  TMBControllerInput::deploymentInventoryTarget.Fill([](engine::Vector3 screen) -> SceneObject* {
    SceneObject* target = nullptr;
    return TMBUIDeploymentInventoryList::TryGetPointerTarget(screen, &target) ? target : nullptr;
  });
  TMBControllerInput::navigationTarget.Fill([](engine::Vector3 screen) -> SceneObject* {
    SceneObject* target = nullptr;
    return TMBKilnUINavigation::TryGetPointerTarget(screen, &target) ? target : nullptr;
  });
  TMBKilnUIWorldPanel::isShowingSceneTransition.Fill(
      [] { return TMBControllerLoading::IsShowingSceneTransition(); });
  TMBKilnUIWorldPanel::windowInFront.Fill([] {
    TMBControllerFullScreenWindow* full = TMBControllerFullScreenWindow::instance();
    TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
    return (full && full->ActiveWindow()) || (modal && modal->ActiveWindow());
  });
  TMBUINewGlobalPanel::isOverviewMode.Fill([] {
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    return b && b->State() && b->State()->IsOverview();
  });
  TMBControllerIdle::globalPanelHasActiveSubPanel.Fill([] {
    engine::Runtime* rt = engine::Runtime::Current();
    auto* hub = rt ? rt->FindObjectOfType<TMBControllerUIGlobalUI>() : nullptr;
    return hub && hub->GlobalPanel() && hub->GlobalPanel()->ActivePanel();
  });
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Interface, "hud", AddHud);
}
}  // namespace tmb
