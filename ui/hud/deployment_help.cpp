/*
 * Shows on the edit mode's bar whether a cat's hobby appliance fits the house, and draws a plain
 * guide text. A caller puts a cat id in the static catId; the next OnEnable of the help reads it,
 * asks for the picture, works out the message and resets the id. A furniture drag that ends while
 * the panel shows makes the message be worked out again. The guide label is separate: it registers
 * a drawer while enabled, and that drawer paints in the edit mode only.
 */
#include "ui/hud/deployment_help.h"

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "engine/gui.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "ui/hud/deployment_menus.h"
#include "ui/hud/navigation.h"
#include "world/base/tables.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {

namespace {

engine::SceneObject* HelpChild(engine::SceneObject* parent, const std::string& name, engine::Vector3 at) {
  engine::SceneObject* o = engine::SceneObject::Create(name);
  o->transform().SetParent(&parent->transform(), false);
  o->set_layer(engine::LayerMask::kUI);
  o->transform().set_local_position(at);
  return o;
}

bool HelpCatFurnitureGuided() {
  return TMBDeploymentMenuTutorial::isCatFurnitureDeploymentGuide();
}

}  // namespace

TMBUIDeploymentInventoryHelp* TMBUIDeploymentInventoryHelp::Build(engine::SceneObject* bar) {
  auto* help = bar->AddComponent<TMBUIDeploymentInventoryHelp>();
  // The edit mode's information, above the bar's buttons where it does not hide the cards; a full
  // screen window over the edit mode hides it as a whole.
  engine::SceneObject* information = HelpChild(bar, "Information", {0, 200, 0});
  engine::SceneObject* panel = HelpChild(information, "HobbyHelp", {0, 0, 0});
  // Null when the bar has no navigation; the graphics are then made but not registered with one,
  // so the navigation has to be on the bar before Build runs.
  TMBKilnUINavigation* nav = bar->GetComponent<TMBKilnUINavigation>();
  auto* back = TMBKilnUIHudGraphic::AddSprite(panel, "Background", 0, 0, 560, 90, "UI/Atlas/TMB_Shop",
                                              "Edit_HelpPanel", 12);
  auto* icon = TMBKilnUIHudGraphic::AddSprite(panel, "CatIcon", -230, 0, 80, 80, "", "", 13);
  auto* message = TMBKilnUIHudGraphic::AddText(panel, "HelpMessage", 40, 0, 440, 80, 22, "", 13);
  for (TMBKilnUIHudGraphic* g : {back, icon, message}) {
    g->object().set_layer(engine::LayerMask::kUI);
    if (nav) nav->graphics.push_back(g);
  }
  panel->SetActive(false);
  help->target = panel;
  help->catIcon = icon;
  help->helpMessage = message;
  return help;
}

void TMBUIDeploymentInventoryHelp::Awake() {
  header = GetComponentInParent<TMBKilnUINavigation>(true);
  _router = GlobalRouter();
  if (_router)
    subscriptions_.On(_router->evt_FurnitureDragEnded, this,
                      &TMBUIDeploymentInventoryHelp::Evt_FurnitureDragEnded);
}

void TMBUIDeploymentInventoryHelp::OnDestroy() {
  // During a shutdown the subscriptions are left alone, as the router they point into may already
  // be gone.
  if (!_router || TMBGlobalBinder::IsShuttingDown()) return;
  subscriptions_.Clear();
  _router = nullptr;
}

// Works once for each id: with catId 7 the panel is filled and shown and the id goes back to -1,
// so the next enable finds -1 and hides the panel.
void TMBUIDeploymentInventoryHelp::OnEnable() {
  engine::SceneObject* panel = target.get();
  if (catId == -1) {
    if (panel) panel->SetActive(false);
    return;
  }
  const TMBCatMetaData* cat = world::Items().GetCatData(catId);
  if (cat) {
    const std::string atlas = TMBGlobalAtlasContainer::GetItemAtlasName(catId);
    TMBGameContextBinder* ctx =
        TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
    TMBGlobalAtlasContainer* atlases = ctx ? ctx->atlasContainer() : nullptr;
    if (atlases && !atlas.empty()) {
      // The picture may come after the help is destroyed, so the callback holds a reference it can
      // test and its own copy of the sprite name.
      engine::ObjectRef<TMBUIDeploymentInventoryHelp> self(this);
      const std::string sprite = cat->icon;
      atlases->GetNativeIconSource(atlas, [self, sprite](const TMBGlobalAtlasContainer::IconSource& source) {
        TMBUIDeploymentInventoryHelp* me = self.get();
        TMBKilnUIHudGraphic* g = me ? me->catIcon.get() : nullptr;
        if (!g || !source) return;
        g->SetSprite(source(sprite));
        g->UseNativeSize();
      });
    }
    _hobbyAppliance = cat->hobbyAppliance;
    const TMBApplianceMetaData* appliance = world::Items().GetApplianceData(_hobbyAppliance);
    if (appliance) _applianceSize = appliance->size;
  }
  _updateMessage();
  if (panel) panel->SetActive(true);
  catId = -1;
}

// Update puts the restriction on frame by frame and does not lift it; without this a bar closed
// during the guide could keep its controls shut.
void TMBUIDeploymentInventoryHelp::OnDisable() {
  if (TMBKilnUINavigation* n = header.get()) n->RestrictTutorialInput(false, nullptr);
}

void TMBUIDeploymentInventoryHelp::Update() {
  // The bar's own guide sets the same navigation each frame first; lifting it here would undo that,
  // and on the save step it lets the save button through, which a restriction here would shut.
  if (!HelpCatFurnitureGuided() || TMBDeploymentMenuTutorial::isDeploymentSaveStep()) return;
  if (TMBKilnUINavigation* n = header.get()) n->RestrictTutorialInput(true, nullptr);
}

// An appliance already standing in the house gives the default text whatever its size; copies in
// the inventory or known only to the client do not count. Otherwise its size is held against the
// largest floor tile: size 3 with a maximum of 2 says there is not enough space, 3 with 3 fits.
// Without a tree the maximum is 0.
void TMBUIDeploymentInventoryHelp::_updateMessage() {
  bool placed = false;
  if (TMBGlobalFurnitureContainer* furniture = house::Furnitures())
    for (const auto& p : furniture->GetFurnitureProperties(FURNITURE_TYPE_APPLIANCE))
      if (p && p->id == _hobbyAppliance && !TMBGlobalFurnitureContainer::IsClientOnlyFurniture(p->fguid) &&
          !p->map.IsInInven())
        placed = true;
  TMBTree* tree = house::CurrentTree();
  const int max = tree ? tree->MaxDynamicTileSize(ROOM_PARTTYPE_FLOOR) : 0;
  const char* key =
      placed || _applianceSize <= max ? "@DeployHelpCatHobbyDefault" : "@DeployHelpCatHobbyNotEnoughSpace";
  if (TMBKilnUIHudGraphic* m = helpMessage.get()) m->SetText(TMBLocalization::Get(key));
}

void TMBUIDeploymentInventoryHelp::Evt_FurnitureDragEnded(TMBFurnitureBase*) {
  // A finished drag can have placed the appliance, so a message on show may be out of date.
  if (engine::SceneObject* panel = target.get(); panel && panel->active_self()) _updateMessage();
}

// ---- the guide label ----

void TMBUIDeployGuide::Awake() {
  _router = GlobalRouter();
  if (!_router) return;
  subscriptions_.On(_router->evt_DeploymentStart, this, &TMBUIDeployGuide::Evt_DeploymentStart);
  subscriptions_.On(_router->evt_DeploymentDone, this, &TMBUIDeployGuide::Evt_DeploymentDone);
}

void TMBUIDeployGuide::OnDestroy() {
  if (!_router || TMBGlobalBinder::IsShuttingDown()) return;
  subscriptions_.Clear();
  _router = nullptr;
}

void TMBUIDeployGuide::OnEnable() {
  // A drawer number of 0 or more means one is registered already; a second would draw the label
  // twice.
  if (drawer_ >= 0) return;
  engine::ObjectRef<TMBUIDeployGuide> self(this);
  if (engine::Runtime* rt = engine::Runtime::Current())
    drawer_ = engine::GUI::AddDrawer(*rt, [self] {
      if (TMBUIDeployGuide* g = self.get()) g->OnGUI();
    });
}

void TMBUIDeployGuide::OnDisable() {
  // The number goes back to -1 even without a runtime, so the next OnEnable registers again.
  if (drawer_ < 0) return;
  if (engine::Runtime* rt = engine::Runtime::Current()) engine::GUI::RemoveDrawer(*rt, drawer_);
  drawer_ = -1;
}

// The drawer stays registered outside the edit mode too, so the mode is tested here at each draw.
// An empty guide draws nothing.
void TMBUIDeployGuide::OnGUI() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (!b || !b->State() || !b->State()->IsDeploymentMode || guide_.empty()) return;
  engine::GUIStyle style;
  style.fontSize = 30;
  engine::GUI::Label(engine::Rect(100, 600, 200, 50), engine::GUIContent{guide_}, style);
}

}  // namespace tmb
