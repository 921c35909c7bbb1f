// A new cat's arrival in the own house, as one event of the popup queue: the screen darkens, the cat
// drops in above the tree's top room with its sound, clip and effect, a big balloon introduces it,
// and the player's tap lets it join the top room; an appliance of its hobby waiting in the inventory
// is then handed to placement. Whatever becomes of the cat, the arrival ends by closing its popup
// event and clearing the darkening, so the queue and the screen never stay stuck.

#include <limits>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/tables/cat_tables.h"
#include "data/tables/meta_data_binder.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/transform.h"
#include "world/cat_anim_loader.h"
#include "world/cat_creator.h"
#include "world/cat_input.h"
#include "world/cats.h"
#include "world/factory.h"
#include "world/furniture_base.h"
#include "world/furniture_creator.h"
#include "world/house_state.h"
#include "world/touch.h"
#include "world/tree.h"
#include "world/utility_objects.h"
#include "world/world_services.h"

namespace tmb {

namespace {

constexpr const char* kArrivalSound = "Sounds/sfx/SFX_Cat_Get";
constexpr const char* kArrivalEffect = "Prefabs/FX_Cat/Pf_FX_Born02";
constexpr int32_t kArrivalWayPoint = 5;
constexpr float kArrivalDropDepth = 30;

void SetArrivalInput(TMBCatAI* cat, bool on) {
  if (auto* input = cat ? cat->GetComponent<TMBCatInputHandler>() : nullptr) {
    input->SetDraggable(on);
    input->SetTouchable(on);
  }
}

void DestroyArrivalObject(engine::ObjectRef<engine::SceneObject>& ref) {
  if (engine::SceneObject* o = ref.get()) o->Destroy();
  ref = nullptr;
}

TMBGlobalCatContainer* ArrivalCats() {
  if (TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  return ctx ? ctx->catContainer() : nullptr;
}

}  // namespace

void TMBControllerCat::RegisterArrival(bool on) {
  if (!_router) return;
  arrival_.Clear();
  if (!on) return;
  arrival_.On(_router->evt_GetCatSucceeded, this, &TMBControllerCat::Evt_GetCatSucceeded)
      .On(_router->evt_PopupEventStarted, this, &TMBControllerCat::Evt_PopupEventStarted);
}

void TMBControllerCat::Evt_GetCatSucceeded(TMBCatProperty* cat) {
  if (!cat) return;
  TMBGlobalCatContainer* cats = ArrivalCats();
  TMBCatPropertyPtr record = cats ? cats->GetCatProperty(cat->cuid) : nullptr;
  if (!record) {
    engine::Log::Warning("A new cat " + std::to_string(cat->cuid) + " that the cat records do not hold");
    return;
  }
  if (TMBGlobalEventRouter* r = ExistingRouter())
    r->evt_PopupEventRequested.Fire(TMBPopupEvent_Type::GetCat, {std::any(record)}, 0.0f);
}

void TMBControllerCat::Evt_PopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data) {
  if (data.empty()) return;
  if (type == TMBPopupEvent_Type::GetCat) {
    const auto* record = std::any_cast<TMBCatPropertyPtr>(&data[0]);
    if (!record || !*record) {
      if (_router) _router->evt_PopupEventClose.Fire(TMBPopupEvent_Type::GetCat);
      return;
    }
    _bornCuid = (*record)->cuid;
    auto self = engine::ObjectRef<TMBControllerCat>(this);
    TMBGlobalFactory::CreateCat(*record, nullptr, [self] {
      if (TMBControllerCat* c = self.get()) c->OnCreateBornCat();
    });
    return;
  }
  if (type == TMBPopupEvent_Type::NewCatInfoWindow) {
    if (!_detailWindowClose)
      _detailWindowClose = [] {
        TMBGlobalBinder* b = TMBGlobalBinder::IsShuttingDown() ? nullptr : TMBGlobalBinder::Existing();
        if (TMBGlobalEventRouter* r = b ? b->router() : nullptr)
          r->evt_PopupEventClose.Fire(TMBPopupEvent_Type::NewCatInfoWindow);
      };
    ArrivalSeams::openDetailWindow(data, _detailWindowClose);
  }
}

void TMBControllerCat::OnCreateBornCat() {
  TMBCatCreator::Dispose();
  TMBCatAnimLoader::Dispose();
  StopRoutine("ProceedCatBornSequence");
  StartRoutine("ProceedCatBornSequence", ProceedCatBornSequence());
}

std::string TMBControllerCat::ArrivalIntroduction(const TMBCatProperty& cat) {
  const std::string intro = TMBMetaDataBinder::instance().catLinesMetaData().GetLines(cat.catId, "intro");
  if (intro.empty()) return {};
  // A name comes from the server: it is kept from reading as markup.
  const std::string name = cat.Name();
  const std::string particle =
      TMBGlobalUtil::HasKoreanFinalConsonant(name) ? TMBLocalization::Get("@KrSubjectParticle_I") : "";
  return TMBGlobalUtil::WrapDefaultColorTag(TMBFormat(intro, TMBGlobalUtil::EscapeMarkup(name), particle));
}

void TMBControllerCat::AbandonCatArrival() {
  _bornCuid = 0;
  _bornCat = nullptr;
  DestroyArrivalObject(_bornEffect);
  ArrivalSeams::closeBalloon();
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) {
    dark->BackgroundAll();
    dark->Disable();
  }
  if (_router) _router->evt_PopupEventClose.Fire(TMBPopupEvent_Type::GetCat);
}

engine::Routine TMBControllerCat::ProceedCatBornSequence() {
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) dark->Enable();
  TMBGlobalCatContainer* cats = ArrivalCats();
  TMBCatAI* cat = cats ? cats->GetCat(_bornCuid) : nullptr;
  _bornCat = cat;
  if (!cat) {
    AbandonCatArrival();
    co_return;
  }
  cat->currentRoom = nullptr;
  cat->transform().set_rotation(engine::Quaternion::LookRotation({0, 0, 1}, {0, 1, 0}));
  TMBTree* tree = house::CurrentTree();
  TMBTreeRoom* top = tree ? tree->GetTopRoom() : nullptr;
  auto* points = top ? dynamic_cast<TMBWayPoints*>(top->wayPoints) : nullptr;
  // A top room without the drop's way point drops the cat above the room itself.
  engine::Vector3 drop = top ? top->transform().position() : cat->transform().position();
  if (points && points->GetPointCnt() > kArrivalWayPoint) drop = points->GetPoint(kArrivalWayPoint);
  drop.z += kArrivalDropDepth;
  cat->transform().set_position(drop);
  SetArrivalInput(cat, false);
  TMBWorldSound::Play(kArrivalSound);
  engine::AnimationState* born = nullptr;
  if (engine::Animation* anim = cat->Anim()) {
    born = anim->PlayQueued("C_Born", engine::QueueMode::kPlayNow);
    anim->PlayQueued("C_Born_Loop", engine::QueueMode::kCompleteOthers);
  }
  const float bornSeconds = born ? born->length() : 0;
  auto self = engine::ObjectRef<TMBControllerCat>(this);
  TMBAssetSources::CreateFXCatPrefab2(kArrivalEffect, [self, drop](engine::SceneObject* fx) {
    if (!fx) return;
    TMBControllerCat* c = self.get();
    if (!c || c->_bornCuid == 0) {
      fx->Destroy();
      return;
    }
    c->_bornEffect = fx;
    fx->transform().set_position(drop);
    fx->SetLayerRecursively(engine::LayerMask::NameToLayer("Default"));
  });
  if (_router) _router->evt_CatBornStarted.Fire(cat);
  if (bornSeconds > 0) co_await engine::WaitSeconds{bornSeconds};
  // The cat may have gone while it dropped in (a scene load, a reconnect that rebuilt the house).
  cat = _bornCat.get();
  if (!cat || !cat->property) {
    AbandonCatArrival();
    co_return;
  }
  const std::string text = ArrivalIntroduction(*cat->property);
  const bool shown = ArrivalSeams::showBalloon(text, [self] {
    if (TMBControllerCat* c = self.get()) c->ContinueCatArrival();
  });
  // Without a balloon there is nothing to tap: the cat joins its room at once.
  if (!shown) JoinTopRoom(cat);
}

void TMBControllerCat::ContinueCatArrival() {
  TMBCatAI* cat = _bornCat.get();
  if (!cat) {
    // The cat went while its balloon waited: the arrival still ends.
    if (_bornCuid != 0) AbandonCatArrival();
    return;
  }
  // Only a tap on the balloon on show continues; a second tap finds none.
  if (!ArrivalSeams::balloonExists()) return;
  JoinTopRoom(cat);
}

void TMBControllerCat::JoinTopRoom(TMBCatAI* cat) {
  ArrivalSeams::closeBalloon();
  TMBTree* tree = house::CurrentTree();
  cat->currentRoom = tree ? tree->GetTopRoom() : nullptr;
  cat->ResetActionChain();
  DestroyArrivalObject(_bornEffect);
  enterBornCatDeployMode(cat);
}

void TMBControllerCat::enterBornCatDeployMode(TMBCatAI* cat) {
  const TMBCatMetaData* kind = cat && cat->property ? cat->property->CatData() : nullptr;
  TMBGlobalFurnitureContainer* furniture = house::Furnitures();
  TMBFurniturePropertyPtr stored;
  if (kind && furniture)
    for (const TMBFurniturePropertyPtr& p :
         furniture->GetFurniturePropertiesByFurnitureId(kind->hobbyAppliance, FURNITURE_TYPE_APPLIANCE))
      // Only a piece waiting in the inventory is placed: one standing in the house already has its object.
      if (p && p->map.IsInInven()) {
        stored = p;
        break;
      }
  if (!stored) {
    FinishCatArrival(cat);
    return;
  }
  if (TMBGlobalInventory* inventory = house::Inventory()) inventory->RemoveFurniture(*stored);
  ArrivalSeams::showApplianceHelp(cat->property->catId);
  auto self = engine::ObjectRef<TMBControllerCat>(this);
  auto catRef = engine::ObjectRef<TMBCatAI>(cat);
  TMBGlobalFactory::CreateFurniture2(stored, [self, catRef](TMBFurnitureBase* appliance) {
    TMBControllerCat* c = self.get();
    if (c) c->FinishCatArrival(catRef.get());
    TMBGlobalBinder* b = TMBGlobalBinder::IsShuttingDown() ? nullptr : TMBGlobalBinder::Existing();
    TMBGlobalEventRouter* r = b ? b->router() : nullptr;
    if (appliance && r) r->evt_FurnitureSpawned.Fire(appliance, TMBDeployment_State::QuestReward);
  });
}

void TMBControllerCat::FinishCatArrival(TMBCatAI* cat) {
  _bornCat = nullptr;
  _bornCuid = 0;
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) {
    dark->BackgroundAll();
    dark->Disable();
  }
  if (_router) {
    _router->evt_PopupEventClose.Fire(TMBPopupEvent_Type::GetCat);
    if (TMBCatAI::IsLive(cat)) _router->evt_CatBornFinished.Fire(cat);
  }
  if (TMBCatAI::IsLive(cat)) SetArrivalInput(cat, true);
}

}  // namespace tmb
