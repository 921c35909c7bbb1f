// The reward hub's farm flows: the icons over farms, the harvest request and its reply, and the
// replies that start production and finish it now for gems. Replies change the farm's slots as soon
// as they arrive; what flies and sounds comes after the farm's delay bar, when one still runs.

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/house_records.h"
#include "data/state/inventory.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "features/rewards/reward_controller.h"
#include "platform/analytics.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/furniture.tmb.h"
#include "ui/startup/sound_controller.h"
#include "world/base/tables.h"
#include "world/furniture/farm.h"
#include "world/house/delay_progress.h"
#include "world/house/factory.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {

namespace {

constexpr const char* kFarmEmptySprite = "Furniture_Empty";
constexpr float kFarmItemDelay = 0.1f;
// A production finished at once counts down a little longer, so its clock effect is seen.
constexpr double kCompletedAtOnceSeconds = 3.0;

bool InMyHouse() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* u = b ? b->UserInfo() : nullptr;
  return !u || u->IsMyScene();
}

TMBNetwork* Front() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

TMBFurnitureFarm* FarmOf(int64_t fguid) {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  auto* f = fc ? dynamic_cast<TMBFurnitureFarm*>(fc->GetFurniture(fguid, FURNITURE_TYPE_FARM)) : nullptr;
  return TMBFurnitureBase::IsLive(f) ? f : nullptr;
}

// A slot's record, by its index, of a farm held but not on screen (the house left for a friend's while
// its reply was on the way): the reply is kept there, and the farm is set up with it on coming home.
TMBFurnitureFarmSlotProperty* OffScreenSlot(int64_t fguid, int32_t index) {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  TMBFurniturePropertyPtr record = fc ? fc->GetFurnitureProperty(fguid, FURNITURE_TYPE_FARM) : nullptr;
  TMBFurnitureFarmProperty* farm = record ? record->Farm() : nullptr;
  if (!farm || index < 1 || static_cast<size_t>(index) > farm->slots.size()) return nullptr;
  return farm->slots[static_cast<size_t>(index - 1)].get();
}

TMBUIDelayProgress* DelayBarOf(ITMBIconProvider* holder) {
  engine::SceneObject* bar = holder ? holder->progress.get() : nullptr;
  return bar ? bar->GetComponent<TMBUIDelayProgress>() : nullptr;
}

void PlayPath(const std::string& path) {
  if (TMBControllerSound* s = TMBControllerSound::instance()) s->Play(path);
}

bool HoldsFarmCompleteSkill() {
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  TMBGlobalCatSkillContainer* skills = c ? c->catSkillContainer() : nullptr;
  return skills && skills->IsContainPassiveSkill(PASSIVE_FARM_COMPLETE_PROB_PER);
}

}  // namespace

void TMBControllerReward::SubscribeFarmFlows(bool on) {
  using C = TMBControllerReward;
  TMBGlobalEventRouter& r = *router_;
  farmFlows_.Clear();
  farmTouch_.Clear();
  if (!on) return;
  auto each = [&](auto& event, auto handler) { farmFlows_.On(event, this, handler); };
  farmTouch_.On(r.evt_FurnitureTouched, this, &C::Evt_FurnitureTouched);
  each(r.evt_RewardIconTouched, &C::Evt_RewardIconTouched);
  each(r.evt_DeploymentStart, &C::Evt_DeploymentStart);
  each(r.evt_DeploymentDone, &C::Evt_DeploymentDone);
  each(r.evt_RewardWorkDone, &C::Evt_RewardWorkDone);
  each(r.evt_FarmInAvailable, &C::Evt_FarmInAvailable);
  each(r.evt_NetworkWorkFarmReplyReceived, &C::Evt_NetworkWorkFarmReplyReceived);
  each(r.evt_NetworkRewardFarmReplyReceived, &C::Evt_NetworkRewardFarmReplyReceived);
  each(r.evt_NetworkTransactionUpdateFarm, &C::Evt_NetworkTransactionUpdateFarm);
  each(r.evt_RoomThemeChanged, &C::Evt_RoomThemeChanged);
}

engine::SceneObject* TMBControllerReward::CreateFarmAvailableIcon(TMBFurnitureFarm* farm) {
  if (!farm) return nullptr;
  engine::SceneObject* o = farm->object_ptr();
  return TMBGlobalFactory::CreateFurnitureIcon(nullptr, o, o, kFarmEmptySprite, "OnTouchFarmAvailable");
}

engine::SceneObject* TMBControllerReward::CreateRewardIcon(ITMBIconProvider* provider) {
  return TMBGlobalFactory::CreateRewardIcon(provider, "OnReward");
}

void TMBControllerReward::Evt_FurnitureTouched(TMBFurnitureBase* f) {
  if (InMyHouse()) RequestReward(f);
}

void TMBControllerReward::Evt_RewardIconTouched(TMBFurnitureBase* f) {
  if (InMyHouse()) RequestReward(f);
}

void TMBControllerReward::Evt_DeploymentStart() {
  // Touching a farm while editing moves it; it collects nothing.
  farmTouch_.Clear();
}

void TMBControllerReward::Evt_DeploymentDone() {
  if (router_ && farmTouch_.empty())
    farmTouch_.On(router_->evt_FurnitureTouched, this, &TMBControllerReward::Evt_FurnitureTouched);
  // A gift's next cat comes in once the edit mode is over.
  StartRoutine(_delayCheckGiftRewardCat());
}

void TMBControllerReward::RequestReward(TMBFurnitureBase* f) {
  auto* farm = dynamic_cast<TMBFurnitureFarm*>(f);
  if (!TMBFurnitureBase::IsLive(farm) || !house::IsFarm(farm) || !farm->property) return;
  if (!farm->DoesExistRewardWorkDoneSlot() || farm->isDonTouchMe) return;
  TMBNetwork* front = Front();
  if (!front || !front->ReqRewardFarm(farm->property->fguid)) return;
  farm->DestroyIcon();
  if (TMBUIDelayProgress* bar = TMBUIDelayProgress::Create(farm->object_ptr())) {
    farm->progress = bar->object_ptr();
    engine::ObjectRef<engine::Component> ref(farm);
    // Without a successful reply by the bar's end, the farm is touchable again and shows its
    // harvest icon once more.
    bar->SetFinishCall([ref] {
      auto* fm = dynamic_cast<TMBFurnitureFarm*>(ref.get());
      if (!TMBFurnitureBase::IsLive(fm)) return;
      fm->isDonTouchMe = false;
      fm->progress = nullptr;
      fm->ManualCheckSlotWorkDone();
    });
  }
  farm->isDonTouchMe = true;
}

void TMBControllerReward::Evt_NetworkRewardFarmReplyReceived(const M_RpyRewardFarm* msg) {
  if (!msg || msg->Result() != M_RpyRewardFarm::Types::Result::RESULT_SUCCESS) return;
  TMBFurnitureFarm* farm = FarmOf(msg->Fguid());
  if (!farm) {
    for (int32_t index : msg->SlotList())
      if (TMBFurnitureFarmSlotProperty* record = OffScreenSlot(msg->Fguid(), index)) record->itemId = 0;
    return;
  }
  // Each of the farm's slots once: an index it lacks, or one named again, collects nothing more.
  std::vector<int32_t> slots;
  for (int32_t index : msg->SlotList())
    if (farm->GetSlot(index) && std::find(slots.begin(), slots.end(), index) == slots.end())
      slots.push_back(index);
  const int64_t fguid = msg->Fguid();
  // Told while the collected slots still hold their products, which listeners read.
  if (router_) router_->evt_FarmRewarded.Fire(farm);
  // The slots empty now, so nothing reads them as ready meanwhile; the show waits for the bar.
  std::vector<int32_t> products;
  for (int32_t index : slots) {
    TMBFurnitureFarmSlot* s = farm->GetSlot(index);
    products.push_back(s && s->product ? s->product->itemId : (s && s->property ? s->property->itemId : 0));
    if (!s) continue;
    if (s->rewardStatus == FarmRewardStatus::InCoolTime) s->CancelWork();
    s->rewardStatus = FarmRewardStatus::Idle;
    s->product = nullptr;
    if (s->property) s->property->itemId = 0;
  }
  if (TMBUIDelayProgress* bar = DelayBarOf(farm)) {
    engine::ObjectRef<engine::Component> self(this);
    bar->SetFinishCall([self, fguid, products] {
      if (auto* c = dynamic_cast<TMBControllerReward*>(self.get())) c->CollectFarm(fguid, products);
    });
  } else {
    CollectFarm(fguid, products);
  }
  farm->progress = nullptr;
}

void TMBControllerReward::CollectFarm(int64_t fguid, const std::vector<int32_t>& products) {
  TMBFurnitureFarm* farm = FarmOf(fguid);
  if (!farm) return;
  farm->DestroyIcon();
  engine::SceneObject* from = farm->object_ptr();
  for (size_t i = 0; i < products.size(); ++i)
    CreateItem(from, products[i], static_cast<int32_t>(i)).Delay(kFarmItemDelay).NoStartSound();
  farm->icon = CreateFarmAvailableIcon(farm);
  if (TMBControllerSound* s = TMBControllerSound::instance())
    s->Play(TMBControllerSound::ClipTypes::RewardCelebration01);
  farm->isDonTouchMe = false;
}

void TMBControllerReward::Evt_FarmInAvailable(TMBFurnitureFarm* farm) {
  if (!TMBFurnitureBase::IsLive(farm) || farm->icon) return;
  farm->icon = CreateFarmAvailableIcon(farm);
}

void TMBControllerReward::Evt_RewardWorkDone(TMBFurnitureBase* f) {
  if (!TMBFurnitureBase::IsLive(f)) return;
  if (ITMBIconProvider* holder = f->IconProvider()) holder->icon = CreateRewardIcon(holder);
  f->isDonTouchMe = false;
}

void TMBControllerReward::Evt_NetworkWorkFarmReplyReceived(const M_RpyWorkFarm* msg) {
  if (!msg || msg->Result() != M_RpyWorkFarm::Types::Result::RESULT_SUCCESS) return;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (TMBGlobalUserInfo* u = b ? b->UserInfo() : nullptr) u->MyInfo.ApplyBalances(TMBReplyTotals(*msg));
  TMBFurnitureFarm* farm = FarmOf(msg->Fguid());
  if (!farm) {
    for (const auto& entry : msg->SlotList())
      if (entry->HasCoolTime() && entry->HasItem())
        if (TMBFurnitureFarmSlotProperty* record = OffScreenSlot(msg->Fguid(), entry->Slot()))
          record->Restore(entry->CoolTime(), entry->Item());
    return;
  }
  const bool atOnce = msg->Complete() == 1;
  if (atOnce) {
    const bool skill = HoldsFarmCompleteSkill();
    const engine::Vector3 at = farm->transform().position() + engine::Vector3(0, 0.9f, 10);
    TMBGlobalFactory::CreateFXPrefab2(skill ? "Prefabs/FX/Pf_FX_Watch01_Sphinx" : "Prefabs/FX/Pf_FX_Watch01",
                                      [at](engine::SceneObject* o) {
                                        if (!o) return;
                                        o->transform().set_position(at);
                                        o->runtime().Destroy(o, 5.0f);
                                      });
    PlayPath(skill ? "Sounds/sfx/SFX_Critical_Pharaoh" : "Sounds/sfx/SFX_Critical_Clock");
  }
  for (const auto& entry : msg->SlotList()) {
    // An entry without its time or its product starts nothing: the slot stays as it was.
    if (!entry->HasCoolTime() || !entry->HasItem()) continue;
    TMBFurnitureFarmSlot* s = farm->GetSlot(entry->Slot());
    if (!s || !s->property) continue;
    s->property->coolTime = entry->CoolTime() + (atOnce ? kCompletedAtOnceSeconds : 0);
    s->property->itemId = entry->Item();
    s->product = world::Items().GetProductData(entry->Item());
    s->DoWork();
  }
  if (!farm->DoesExistInIdleSlot() && !farm->DoesExistRewardWorkDoneSlot()) farm->DestroyIcon();
  farm->isDonTouchMe = false;
}

void TMBControllerReward::Evt_NetworkTransactionUpdateFarm(const M_RpyUpdateFarm* msg) {
  if (!msg) return;
  if (msg->Result() != M_RpyUpdateFarm::Types::Result::RESULT_SUCCESS) {
    if (TMBNetwork* front = Front())
      front->showErrorMessage(msgid::M_RpyUpdateFarm, static_cast<int32_t>(msg->Result()));
    return;
  }
  // The server has charged the gems, whether or not the farm is still on screen.
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (TMBGlobalUserInfo* u = b ? b->UserInfo() : nullptr) u->MyInfo.ApplyBalances(TMBReplyTotals(*msg));
  TMBFurnitureFarm* farm = FarmOf(msg->Fguid());
  if (!farm) {
    for (const auto& entry : msg->SlotList())
      if (TMBFurnitureFarmSlotProperty* record = OffScreenSlot(msg->Fguid(), entry->Slot()))
        if (entry->HasCoolTime()) record->coolTime = entry->CoolTime();
    return;
  }
  // An index the farm lacks finishes nothing and shows no effect; the slots it has are finished all
  // the same, since the server has taken the gems for them.
  bool allKnown = true;
  for (const auto& entry : msg->SlotList()) {
    TMBFurnitureFarmSlot* s = farm->GetSlot(entry->Slot());
    if (!s) {
      allKnown = false;
      continue;
    }
    if (s->IsInCoolTime())
      if (platform::Analytics* analytics = platform::Analytics::Instance())
        analytics->Retention("farmFinishNow");
    s->ImmediateWorkDone();
    // The record keeps the finish: a farm set up again from it (the house rebuilt on coming home)
    // would otherwise count down to the old time.
    if (entry->HasCoolTime() && s->property) s->property->coolTime = entry->CoolTime();
  }
  if (!allKnown) return;
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::ObjectRef<engine::Camera> camera(ui ? ui->camera() : nullptr);
  TMBGlobalFactory::CreateFXPrefab2("Prefabs/FX/Pf_FX_Gem02", [camera](engine::SceneObject* o) {
    if (!o) return;
    if (engine::Camera* c = camera.get()) o->transform().SetParent(&c->transform(), false);
    o->transform().set_local_position({0, 0, -100});
    o->runtime().Destroy(o, 3.0f);
  });
  PlayPath("Sounds/sfx/SFX_Shop_Use_Gem");
}

void TMBControllerReward::Evt_RoomThemeChanged(engine::SceneObject* part, int64_t currentGuid,
                                               int64_t prevGuid) {
  const TMBInventoryItem* now = house::OwnedTheme(currentGuid);
  const TMBInventoryItem* before = house::OwnedTheme(prevGuid);
  const TMBRoomThemeMetaData* nowRow = now ? world::Items().GetRoomThemeData(now->id) : nullptr;
  const TMBRoomThemeMetaData* beforeRow = before ? world::Items().GetRoomThemeData(before->id) : nullptr;
  if (!part || !nowRow || nowRow->deco_point <= (beforeRow ? beforeRow->deco_point : 0)) return;
  const RoomThemePartType kind = TMBRoomThemeMetaData::GetRoomThemePartType(now->id);
  TMBGlobalFactory::CreateRewardEcoEffect(
      part->transform().position() + TMBUIEcoEffectThemeOffset::Value(kind), nowRow->deco_point);
  if (TMBControllerSound* s = TMBControllerSound::instance())
    s->Play(TMBControllerSound::ClipTypes::RewardCelebration01);
}

}  // namespace tmb
