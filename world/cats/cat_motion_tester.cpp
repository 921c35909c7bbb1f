/*
 * Plays motions on a test figure, one request at a time. Start fills the figure's Animation with
 * clips; ProceedMotion then clears away the last motion and either plays a bare clip or hands a
 * table motion to the motion handler, with an appliance if the motion belongs to a hobby order.
 * The appliance comes through a callback, so each request takes a new _serial, which the callback
 * compares before it keeps what was made. EndMotion serves both as the clean-up before a request
 * and as the handler's end notice.
 */
#include "world/cats/cat_motion_tester.h"

#include <memory>

#include "core/global_util.h"
#include "data/state/cat_containers.h"
#include "data/state/house_records.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "engine/media/animation.h"
#include "engine/resources.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "world/base/cat_anim_loader.h"
#include "world/base/cat_asset_caches.h"
#include "world/base/cat_motion.h"
#include "world/base/cat_view.h"
#include "world/house/cats.h"
#include "world/house/factory.h"
#include "world/house/furniture_kinds.h"

namespace tmb {

void TMBCatMotonTester::Start() {
  // A view assigned from outside is kept as it is; only one found here has its appearance updated.
  if (!catView.get()) {
    catView = object().GetComponentInChildren<TMBCatView>(true);
    if (TMBCatView* v = catView.get()) v->UpdateAppearance();
  }
  if (!motionHandler.get()) motionHandler = object().GetComponent<TMBCatMotionHandler>();
  auto* anim = object().GetComponent<engine::Animation>();
  if (!anim) return;
  // The mini-game clips stay out: no motion of the table plays them outside the mini games. The typed
  // load skips anything in these folders that is not a clip.
  for (const std::string* folder : {&TMBCatAnimLoader::commonAnimPath, &TMBCatAnimLoader::furnitureAnimPath,
                                    &TMBCatAnimLoader::idleAnimPath})
    for (const std::shared_ptr<engine::AnimationClip>& clip :
         engine::Resources::LoadAll<engine::AnimationClip>(*folder))
      if (clip && anim->AddClip(clip, clip->name())) ++_loadedClipCount;
  // The common clips built into the game are held by the clip cache rather than read from a folder.
  if (const TMBGlobalCatAnimationClipContainer* held = TMBGlobalCatAnimationClipContainer::Context())
    for (const std::shared_ptr<engine::AnimationClip>& clip : held->Clips())
      if (clip && !anim->HasClip(clip->name()) && anim->AddClip(clip, clip->name())) ++_loadedClipCount;
}

void TMBCatMotonTester::OnDestroy() {
  // The appliance is a separate object made by the factory, so it has to be destroyed explicitly.
  RemoveHobbyAppliance();
}

void TMBCatMotonTester::RemoveHobbyAppliance() {
  if (TMBFurnitureAppliance* a = _hobbyAppliance.get()) a->object().Destroy();
  _hobbyAppliance = nullptr;
}

void TMBCatMotonTester::ProceedMotion(const std::string& name, float time) {
  // Runs while the old appliance is still there, since it turns that appliance's props back on;
  // the removal comes after.
  EndMotion();
  if (TMBCatView* v = catView.get()) {
    v->ClearEffects();
    v->ClearProps();
  }
  RemoveHobbyAppliance();
  // Raised even for an empty name, which starts nothing: an appliance still on its way from the
  // last request is then destroyed on arrival.
  const uint32_t serial = ++_serial;
  if (name.empty()) return;

  const TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  // A name the motion table does not know is tried as a clip. That path does not use the time and
  // gives no end notice.
  if (!tables.catMotionMetaData().GetData(name)) {
    auto* anim = object().GetComponent<engine::Animation>();
    if (anim && anim->HasClip(name)) anim->Play(name);
    return;
  }
  // Null for a motion that no hobby order uses; such a motion plays without an appliance.
  const TMBCatOrderMetaData* order = tables.catHobbyMetaData().GetOrderData(
      [&name](const TMBCatOrderMetaData& row) { return row.motionName == name; });
  if (order && tables.itemMetaData().GetApplianceData(order->applianceId)) {
    auto record = std::make_shared<TMBFurnitureProperty>();
    record->id = order->applianceId;
    record->type = FURNITURE_TYPE_APPLIANCE;
    // Made from the type, which therefore has to be set first.
    record->derivedProperty = TMBFurnitureProperty::CreateDerivedProperty(record->type);
    TMBCatView* v = catView.get();
    const std::string catName = v && v->property ? v->property->Name() : std::string();
    record->furnitureName = "HobbyAppliance " + catName;
    engine::ObjectRef<TMBCatMotonTester> self = this;
    TMBGlobalFactory::CreateFurniture2(record, [self, serial](TMBFurnitureBase* made) {
      TMBCatMotonTester* tester = self.get();
      // The tester is gone, or another motion was asked for meanwhile: this appliance has no place.
      if (!tester || tester->_serial != serial) {
        if (made) made->object().Destroy();
        return;
      }
      // Null when the factory made another kind of furniture, which is then destroyed below.
      tester->_hobbyAppliance = dynamic_cast<TMBFurnitureAppliance*>(made);
      if (TMBFurnitureAppliance* a = tester->_hobbyAppliance.get()) {
        a->transform().set_position(tester->transform().position() - TMBCatAI::workingPositionOffset);
        a->transform().set_rotation(tester->transform().rotation());
      } else if (made) {
        made->object().Destroy();
      }
    });
  }
  if (TMBCatMotionHandler* handler = motionHandler.get()) {
    engine::ObjectRef<TMBCatMotonTester> self = this;
    handler->ProceedMotion(name, time, [self] {
      if (TMBCatMotonTester* tester = self.get()) tester->EndMotion();
    });
  }
  if (TMBFurnitureAppliance* a = _hobbyAppliance.get()) {
    a->DisableProps();
    a->Use(0);
  }
}

// Leaves the appliance standing and only shows its props again. Each object is checked first, so
// it can be called with no motion under way.
void TMBCatMotonTester::EndMotion() {
  if (TMBCatView* v = catView.get()) {
    v->ClearEffects();
    v->ClearProps();
  }
  if (TMBFurnitureAppliance* a = _hobbyAppliance.get()) a->EnableProps();
}

}  // namespace tmb
