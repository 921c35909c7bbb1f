// The house's furniture requests: farm production, harvest and finish-now, furniture upgrades,
// placement and room-theme saves, with their replies.

#include <algorithm>
#include <optional>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/packet_filter.h"
#include "core/text.h"
#include "data/state/house_records.h"
#include "engine/log.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"

namespace tmb {

namespace {

bool FilterRefuses(int32_t id) {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  TMBGlobalPacketFilter* f = b ? b->PacketFilter() : nullptr;
  return f && !f->IsAvailableToSend(id);
}

// The reply lists a placement save's pieces travel in.
constexpr int32_t kApplianceList = 0, kDecorationList = 1, kFarmList = 2, kUtilityList = 3;

}  // namespace

bool TMBNetwork::ReqWorkFarm(int64_t fguid, const std::vector<WorkFarmSlotRecord>& waitingSlots) {
  if (waitingSlots.empty() || FilterRefuses(msgid::M_ReqWorkFarm)) return false;
  auto b = M_ReqWorkFarm::CreateBuilder();
  b.SetFguid(fguid);
  for (const WorkFarmSlotRecord& s : waitingSlots)
    b.AddSlot(WorkFarmSlot::CreateBuilder().SetSlot(s.slot).SetItem(s.item).Build());
  return Send(msgid::M_ReqWorkFarm, *b.Build()) && LastSendWentOut();
}

bool TMBNetwork::ReqRewardFarm(int64_t fguid) {
  // A harvest held back by the filter is not reported as sent: the farm would stay locked waiting
  // for a reply that is not coming for it.
  return Send(msgid::M_ReqRewardFarm, *M_ReqRewardFarm::CreateBuilder().SetFguid(fguid).Build()) &&
         LastSendWentOut();
}

void TMBNetwork::ReqUpdateFarm(int64_t fguid, const std::vector<int32_t>& slotIndices, int32_t cash) {
  auto b = M_ReqUpdateFarm::CreateBuilder();
  b.SetFguid(fguid);
  for (int32_t i : slotIndices) b.AddSlotidx(i);
  b.SetCash(cash);
  Send(msgid::M_ReqUpdateFarm, *b.Build());
}

bool TMBNetwork::ReqUpgradeFurniture(int32_t furnitureType, int64_t guid, int32_t useCash) {
  return Send(msgid::M_ReqUpgradeFurniture, *M_ReqUpgradeFurniture::CreateBuilder()
                                                 .SetFurnitureType(furnitureType)
                                                 .SetGuid(guid)
                                                 .SetCash(useCash)
                                                 .Build()) &&
         LastSendWentOut();
}

bool TMBNetwork::ReqUpdateFurniture(const std::vector<TMBFurniturePropertySnapshot>& updateList) {
  auto b = M_ReqUpdateFurniture::CreateBuilder();
  std::vector<SentPlacement> sent;
  for (const TMBFurniturePropertySnapshot& s : updateList) {
    auto info = UpdateFurnitureInfo::CreateBuilder().SetGuid(s.fguid).SetMap(s.map.Value()).Build();
    switch (s.type) {
      case FURNITURE_TYPE_APPLIANCE:
      case FURNITURE_TYPE_DESIRE:
        b.AddAppliance(info);
        sent.push_back({kApplianceList, s.fguid, s.map.Value()});
        break;
      case FURNITURE_TYPE_FARM:
        b.AddFarm(info);
        sent.push_back({kFarmList, s.fguid, s.map.Value()});
        break;
      case FURNITURE_TYPE_DECORATION:
        b.AddDecoration(info);
        sent.push_back({kDecorationList, s.fguid, s.map.Value()});
        break;
      case FURNITURE_TYPE_UTILITY:
        b.AddUtility(info);
        sent.push_back({kUtilityList, s.fguid, s.map.Value()});
        break;
      default:
        break;
    }
  }
  const bool out = Send(msgid::M_ReqUpdateFurniture, *b.Build()) && LastSendWentOut();
  // A save under way: a connection lost meanwhile ends the game rather than reconnecting over a
  // half-saved map.
  if (out) {
    SetUpdatingMap(true);
    sentPlacements_.push_back(std::move(sent));
  }
  return out;
}

bool TMBNetwork::ReqUpdateRoomtheme(const M_ReqUpdateRoomtheme& m) {
  const bool out = Send(msgid::M_ReqUpdateRoomtheme, m) && LastSendWentOut();
  if (out) SetUpdatingMap(true);
  return out;
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyWorkFarm>& msg) {
  if (router) router->evt_NetworkWorkFarmReplyReceived.Fire(msg.get());
  if (msg->Result() == M_RpyWorkFarm::Types::Result::RESULT_SUCCESS) {
    std::vector<TMBItemRecord> items;
    for (const auto& i : msg->ItemList()) {
      if (!state->KnowsItem(i->Itemid())) {
        engine::Log::Warning("Item id " + std::to_string(i->Itemid()) +
                             " is not in the item tables; skipped");
        continue;
      }
      items.push_back(TMBItemRecord{i->Iguid(), i->Itemid(), i->Cnt()});
    }
    if (!items.empty()) state->UpdateItems(items, static_cast<int32_t>(ItemEvent::WorkFarm));
  }
  if (router) router->evt_FarmWorkReplyProcessed.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyRewardFarm>& msg) {
  if (msg->Result() == M_RpyRewardFarm::Types::Result::RESULT_SUCCESS) {
    for (const auto& i : msg->ItemList()) {
      if (!state->KnowsItem(i->Itemid())) {
        engine::Log::Warning("Item id " + std::to_string(i->Itemid()) +
                             " is not in the item tables; skipped");
        continue;
      }
      const int32_t before = state->ItemCount(i->Iguid()).value_or(0);
      state->UpdateItems({TMBItemRecord{i->Iguid(), i->Itemid(), i->Cnt()}},
                         static_cast<int32_t>(ItemEvent::RewardFarm));
      if (router)
        router->evt_ItemFarmRewarded.Fire(i->Iguid(), i->Itemid(), i->Cnt(),
                                          TMBBalanceChange(i->Cnt(), before));
    }
  }
  if (router) router->evt_NetworkRewardFarmReplyReceived.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpdateFarm>& msg) {
  if (router) router->evt_NetworkTransactionUpdateFarm.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpgradeFurniture>& msg) {
  using Result = M_RpyUpgradeFurniture::Types::Result;
  if (msg->Result() == Result::RESULT_SUCCESS) {
    const int32_t oldMoney = state->Money(), oldCash = state->Cash();
    // Totals the reply leaves out keep the client's values; its level is the farm's.
    state->ApplyBalances(TMBReplyTotals(*msg));
    TMBFurnitureBase* f = state->PlacedFurniture(msg->Guid(), msg->FurnitureType());
    TMBFurniturePropertyPtr held = !f && msg->FurnitureType() == FURNITURE_TYPE_FARM
                                       ? state->GetFurnitureProperty(msg->Guid(), FURNITURE_TYPE_FARM)
                                       : nullptr;
    if (TMBFurnitureFarmProperty* farm = held ? held->Farm() : nullptr) {
      // A farm upgraded while its house was left (a friend's on screen when the reply came): the
      // record takes the level and the slots, and the farm is set up with them on coming home.
      if (msg->HasLev()) {
        farm->level = msg->Lev();
        for (size_t i = TMBFurnitureFarmProperty::SlotsGained(state->FarmUpgradeIncrease(held->id),
                                                              farm->slots.size());
             i > 0; --i)
          farm->slots.push_back(TMBFurnitureFarmSlotProperty::CreateFarmSlotProperty(0, 0));
      }
    } else if (!f) {
      if (router)
        router->evt_Error.Fire(TMBErrorCode::ERROR_FURNITURE_FAIL_TO_UPGRADE,
                               TMBFormat("Failed to upgrade. Can't find furniture. guid : {0}", msg->Guid()),
                               false);
    } else if (msg->FurnitureType() == FURNITURE_TYPE_FARM) {
      TMBFurniturePropertyPtr r = state->GetFurnitureProperty(msg->Guid(), FURNITURE_TYPE_FARM);
      if (r && !msg->HasLev()) {
        // Without its new level the farm cannot be brought up to it: it keeps its level and slots.
        engine::Log::Warning("Upgrade reply for farm " + std::to_string(msg->Guid()) +
                             " carries no level; the farm is left as it was");
      } else if (r) {
        TMBFurnitureFarmProperty* farm = r->Farm();
        if (farm) farm->level = msg->Lev();
        const size_t held = farm ? farm->slots.size() : 0;
        for (size_t i = TMBFurnitureFarmProperty::SlotsGained(state->FarmUpgradeIncrease(r->id), held); i > 0;
             --i)
          state->AddFarmSlot(f, TMBFurnitureFarmSlotProperty::CreateFarmSlotProperty(0, 0));
      }
      if (router)
        router->evt_FurnitureUpgradeSucceeded.Fire(f, TMBBalanceChange(state->Money(), oldMoney),
                                                   TMBBalanceChange(state->Cash(), oldCash));
    }
  } else {
    std::string key;
    switch (msg->Result()) {
      case Result::RESULT_FAIL_NOT_ENOUGH_MONEY:
        key = "@NotEnoughMoney";
        break;
      case Result::RESULT_FAIL_NOT_ENOUGH_COUNT:
        key = "@NotEnoughAcceptCnt";
        break;
      case Result::RESULT_FAIL_NOT_ENOUGH_LEVEL:
        key = "@NotEnoughLevel";
        break;
      default:
        key = "@FailToUpgrade";
        break;
    }
    showErrorMessage(TMBLocalization::Get(key), msgid::M_RpyUpgradeFurniture,
                     static_cast<int32_t>(msg->Result()));
  }
  if (router) router->evt_NetworkFurnitureUpgradeReceived.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpdateFurniture>& msg) {
  SetUpdatingMap(false);
  // The save this reply answers (none for one not asked).
  std::optional<std::vector<SentPlacement>> asked;
  if (!sentPlacements_.empty()) {
    asked = std::move(sentPlacements_.front());
    sentPlacements_.erase(sentPlacements_.begin());
  }
  // The edit mode's keeper learns whether its save held; a refusal changes nothing here.
  struct Told {
    TMBGlobalEventRouter* router;
    const M_RpyUpdateFurniture* reply;
    ~Told() {
      if (router) router->evt_NetworkRpyUpdateFurniture.Fire(reply);
    }
  } told{router, msg.get()};
  if (msg->Result() != M_RpyUpdateFurniture::Types::Result::RESULT_SUCCESS) return;
  // Each stored piece leaves the house; farms and utilities only move. An entry without its guid or
  // its location, or with a location that is none, would move the wrong piece or store one that was
  // never taken out: it is skipped.
  // A piece the player moved again since the save left (the edit mode opened anew before the reply)
  // stands where the player now put it: the reply's older location would undo that move, and the next
  // save would not send it.
  auto movedSince = [&asked](int32_t listId, int64_t guid, const TMBMap& now) {
    if (!asked) return false;
    for (const SentPlacement& s : *asked)
      if (s.list == listId && s.guid == guid) return s.map != now.Value();
    return false;
  };
  auto place = [&, this](const char* list, int32_t listId, bool hasGuid, int64_t guid, bool hasMap,
                         int32_t map, std::initializer_list<::tmb::FurnitureType> kinds, bool store) {
    if (!hasGuid || !hasMap || !TMBMap::InvalidMap(map)) {
      engine::Log::Warning(
          std::string("Placement reply: a ") + list + " entry" +
          (hasGuid ? " for " + std::to_string(guid) : std::string(" without a guid")) +
          (hasMap ? " at location " + std::to_string(map) : std::string(" without a location")) +
          " cannot be applied; skipped");
      return;
    }
    for (::tmb::FurnitureType kind : kinds) {
      TMBFurniturePropertyPtr r = state->GetFurnitureProperty(guid, kind);
      if (!r) continue;
      if (movedSince(listId, guid, r->map)) return;
      r->map = TMBMap(map);
      if (store && r->map.IsInInven())
        if (TMBFurnitureBase* f = state->PlacedFurniture(guid, kind)) {
          if (router) router->evt_InventoryStoreFurnitureCompleted.Fire(f);
          state->StoreFurnitureFromHouse(f);
        }
      return;
    }
    engine::Log::Warning(std::string("Placement reply: no ") + list + " " + std::to_string(guid) +
                         " is held; skipped");
  };
  for (const auto& a : msg->ApplianceList())
    place("appliance", kApplianceList, a->HasApguid(), a->Apguid(), a->HasMap(), a->Map(),
          {FURNITURE_TYPE_APPLIANCE, FURNITURE_TYPE_DESIRE}, true);
  for (const auto& d : msg->DecorationList())
    place("decoration", kDecorationList, d->HasDguid(), d->Dguid(), d->HasMap(), d->Map(),
          {FURNITURE_TYPE_DECORATION}, true);
  for (const auto& f : msg->FarmList())
    place("farm", kFarmList, f->HasFguid(), f->Fguid(), f->HasMap(), f->Map(), {FURNITURE_TYPE_FARM}, false);
  for (const auto& u : msg->UtilityList())
    place("utility", kUtilityList, u->HasUguid(), u->Uguid(), u->HasMap(), u->Map(), {FURNITURE_TYPE_UTILITY},
          false);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpdateRoomtheme>& msg) {
  SetUpdatingMap(false);
  if (router) router->evt_NetworkRpyUpdateRoomTheme.Fire(msg.get());
}

}  // namespace tmb
