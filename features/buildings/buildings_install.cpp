#include "features/buildings/buildings_install.h"

#include "core/scene_parts.h"
#include "data/tables/item_meta_data.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "features/buildings/building_views.h"
#include "ui/hud/navigation.h"
#include "ui/hud/world_panels.h"
#include "world/base/tables.h"
#include "world/base/utility_objects.h"
#include "world/house/tree_builder.h"
#include "world/scene/friends_statics.h"

namespace tmb {

namespace {

// The four buildings at the tree's foot, clear of its rooms: the shops to the left, the bistro and
// the inventory to the right. Each builds its models once the tree has loaded and floats its sign.
// The statics, which show the shops of a friend's house, stand first: the views hand them their
// models as they load.
void AddBaseBuildings(TMBSceneBuild& b) {
  b.controllers->AddComponent<TMBControllerFriendsStatics>();
  engine::Runtime& rt = b.rt;
  if (!world::Items().GetTreeData(TMBTreeBuilder::TreeId))
    TMBTreeBuilder::TreeId = TMBTreeMetaData::GetDefaultThemeId();
  using Types = TMBViewBaseBuilding::Types;
  struct Spot {
    Types type;
    const char* name;
    float x;
  };
  for (const Spot& at :
       {Spot{Types::InteriorShop, "InteriorShop", -10}, Spot{Types::BeautyShop, "BeautyShop", -14},
        Spot{Types::Bistro, "Bistro", 10}, Spot{Types::Inventory, "Inventory", 14}}) {
    engine::SceneObject* building = rt.CreateObject(at.name);
    // Made asleep so that the views wake with their settings.
    building->SetActive(false);
    building->transform().set_position({at.x, 0, 0});
    // The interior shop's sign is the one the tutorial's shop step lights and makes touchable.
    engine::SceneObject* sign =
        rt.CreateObject(at.type == Types::InteriorShop ? "TMBUIShopSign" : "SignPanel", building);
    sign->transform().set_local_position({0, 3.4f, 0});
    auto* panel = sign->AddComponent<TMBKilnUIWorldPanel>();
    TMBKilnUIHudGraphic* text = TMBKilnUIHudGraphic::AddText(sign, "SignText", 0, 0, 180, 40, 24, "", 10);
    panel->AddGraphic(text);
    // The new-goods mark rides on the sign, at its right end.
    TMBKilnUIHudGraphic* mark = TMBKilnUIHudGraphic::AddText(sign, "NewMark", 100, 12, 56, 28, 20, "NEW", 11);
    panel->AddGraphic(mark);
    mark->object().SetActive(false);
    auto* view = building->AddComponent<TMBViewBaseBuilding>();
    view->type = at.type;
    view->owner = TMBViewBaseBuilding::OwnTypes::Mine;
    view->signPanel = panel;
    view->signText = text;
    if (at.type == Types::Bistro) building->AddComponent<TMBViewBistro>();
    // The tutorial finds the interior shop by the fixed-building registry.
    if (at.type == Types::InteriorShop)
      building->AddComponent<TMBStaticObject>()->type = TMBStaticObject::Types::InteriorShop;
    auto* newMark = building->AddComponent<TMBUIBaseBuildingNewMark>();
    newMark->buildingType = at.type;
    newMark->NewMark = &mark->object();
    building->SetActive(true);
  }
}

}  // namespace

void InstallBuildings() {
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::World, "base buildings", AddBaseBuildings);
}

}  // namespace tmb
