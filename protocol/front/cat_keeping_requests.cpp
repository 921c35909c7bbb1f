// A cat's dress, name and updates (rename, finish an order now, the daily gift) and its moves between
// the house and the cat storage, with their replies.
//
// A success reply that leaves out a total or a time the client applies keeps the client's value: an
// absent field reads as 0, and writing that would wipe money, gems, hearts or a gift's time.

#include "data/tables/cat_enums.h"
#include "engine/log.h"
#include "platform/analytics.h"
#include "protocol/cat.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/house.tmb.h"

namespace tmb {

namespace {

// The storage and deploy replies carry the cat's place as text. Each of the two handlers acts on
// just one of these flags, so a success reply with the other value changes nothing.
constexpr const char* kStoredFlag = "Y";
constexpr const char* kPlacedFlag = "N";
constexpr float kGiftLineSeconds = 2.0f;

// Tells a 0 the server sent from a field it left out: (true, 0) gives an optional holding 0, which
// gets written, while (false, 0) gives nullopt, which keeps the held value. The argument is read
// either way, so the flag must come from the same field's Has method.
template <class T>
std::optional<T> IfPresent(bool present, T value) {
  return present ? std::optional<T>(value) : std::nullopt;
}

}  // namespace

// Nothing changes locally until the reply comes. The eight part arguments are shop id and item
// pairs in the order head, face, front, back; all are int32_t, so a swapped pair still compiles.
void TMBNetwork::ReqEquipCatDecoItem(int64_t cguid, int32_t head_shopid, int32_t head, int32_t face_shopid,
                                     int32_t face, int32_t front_shopid, int32_t front, int32_t back_shopid,
                                     int32_t back) {
  Send(msgid::M_ReqEquipCatDecoItem, *M_ReqEquipCatDecoItem::CreateBuilder()
                                          .SetCguid(cguid)
                                          .SetHeadShopid(head_shopid)
                                          .SetHead(head)
                                          .SetFaceShopid(face_shopid)
                                          .SetFace(face)
                                          .SetFrontShopid(front_shopid)
                                          .SetFront(front)
                                          .SetBackShopid(back_shopid)
                                          .SetBack(back)
                                          .Build());
}

void TMBNetwork::ReqUpdateCatName(int64_t cguid, const std::string& name) {
  Send(msgid::M_ReqUpdateCatName, *M_ReqUpdateCatName::CreateBuilder().SetCguid(cguid).SetName(name).Build());
}

// All five fields are set whatever the update type. True needs both Send to accept the message and
// LastSendWentOut to confirm it; the && asks the second only after a successful Send, so its
// answer concerns this message.
bool TMBNetwork::ReqUpdateCat(int64_t cguid, int32_t updateType, const std::string& name, int32_t cash,
                              int32_t gift) {
  return Send(msgid::M_ReqUpdateCat, *M_ReqUpdateCat::CreateBuilder()
                                          .SetCguid(cguid)
                                          .SetUpdateType(updateType)
                                          .SetName(name)
                                          .SetCash(cash)
                                          .SetGift(gift)
                                          .Build()) &&
         LastSendWentOut();
}

// Storing and deploying only ask here; the cat moves when the success reply arrives.
void TMBNetwork::ReqInvenCat(int64_t cguid) {
  Send(msgid::M_ReqInvenCat, *M_ReqInvenCat::CreateBuilder().SetCguid(cguid).Build());
}

void TMBNetwork::ReqDeployCat(int64_t cguid) {
  Send(msgid::M_ReqDeployCat, *M_ReqDeployCat::CreateBuilder().SetCguid(cguid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyEquipCatDecoItem>& msg) {
  if (msg->Result() != M_RpyEquipCatDecoItem::Types::Result::RESULT_SUCCESS) {
    showErrorMessage(msgid::M_RpyEquipCatDecoItem, static_cast<int32_t>(msg->Result()));
    return;
  }
  state->ApplyBalances(TMBReplyTotals(*msg));
  const std::vector<TMBItemRecord> items =
      KnownItemRecords(*state, msg->ItemList(), msgid::M_RpyEquipCatDecoItem);
  if (!items.empty()) state->UpdateItems(items, static_cast<int32_t>(ItemEvent::BuyItem));
  // Counts one purchase per matching record in the reply, not per piece held.
  for (const TMBItemRecord& item : items)
    if (state->IsCashCatDeco(item.itemid))
      if (platform::Analytics* analytics = platform::Analytics::Instance())
        analytics->Retention("cashCatDecoPurchased");
  // The order head, face, front, back is the one DressPlacedCat expects. A reply with head 12 and
  // face 0 alone gives {12, 0, nullopt, nullopt}: the face is set to 0, while front and back stay
  // as worn.
  const std::array<std::optional<int32_t>, 4> parts{
      IfPresent(msg->HasHead(), msg->Head()), IfPresent(msg->HasFace(), msg->Face()),
      IfPresent(msg->HasFront(), msg->Front()), IfPresent(msg->HasBack(), msg->Back())};
  // Totals and items are already written by now, so a cat without a record skips only the dressing
  // and its event.
  if (!state->DressPlacedCat(msg->Cguid(), parts)) return;
  if (router) router->evt_CatDecoChanged.Fire(msg->Cguid());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpdateCatName>& msg) {
  if (msg->Result() != M_RpyUpdateCatName::Types::Result::RESULT_SUCCESS) {
    showErrorMessage(msgid::M_RpyUpdateCatName, static_cast<int32_t>(msg->Result()));
    return;
  }
  if (msg->HasName()) state->RenameCat(msg->Cguid(), msg->Name());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpdateCat>& msg) {
  using Type = TMBCat::UpdateType;
  const int64_t cguid = msg->Cguid();
  // The type is read before the result is checked because a refusal is handled differently for a
  // gift. The cast accepts any number; on success, a value without a case below ends in default
  // and changes nothing.
  const auto type = static_cast<Type>(msg->UpdateType());
  if (msg->Result() != M_RpyUpdateCat::Types::Result::RESULT_SUCCESS) {
    // A refused gift only frees the cat for the next touch; the player is not told.
    if (type == Type::DailyGift) {
      if (TMBCatAI* cat = state->PlacedCat(cguid)) state->DropCatProgress(cat);
    } else {
      showErrorMessage(msgid::M_RpyUpdateCat, static_cast<int32_t>(msg->Result()));
    }
    return;
  }
  switch (type) {
    case Type::DailyGift: {
      const TMBBalanceRecord totals = TMBReplyTotals(*msg);
      TMBNetworkState::CatGift gift;
      gift.deltaCash = msg->DeltaCash();
      gift.deltaBell = msg->DeltaBell();
      // The totals the reward writes when its icons land.
      gift.cash = totals.cash;
      gift.bell = totals.bell;
      gift.items = KnownItemRecords(*state, msg->ItemList(), msgid::M_RpyUpdateCat);
      // Without a record for the cat, the hearts and the line are skipped too.
      if (!state->GiveCatDailyGift(cguid, IfPresent(msg->HasGiftExpireTime(), msg->GiftExpireTime()), gift))
        return;
      // The heart total is written on one path only. With a delta of 3 and a total of 8, the
      // flight carries 8 and writes it on landing; 3 is not added to it. With no gain there is no
      // flight, so the heart totals are written here, while cash and bells stay with the gift.
      if (msg->DeltaHeart() >= 1) {
        state->FlyCatHearts(cguid, msg->DeltaHeart(), totals.heart, totals.heartCoolTime);
      } else {
        state->ApplyBalances(TMBHeartTotals(totals));
      }
      state->ShowCatLine(cguid, "skill", kGiftLineSeconds);
      break;
    }
    case Type::FinishNow:
      // Only a placed cat finishes its order; one gone from the house leaves the reply unread.
      if (!state->FinishCatOrder(cguid, msg->CoolTime())) return;
      if (platform::Analytics* analytics = platform::Analytics::Instance())
        analytics->Retention("catOrderFinishNow");
      // Only the cash total is taken; other totals in this reply are left unapplied.
      state->ApplyBalances(TMBOnlyTotals(TMBReplyTotals(*msg), &TMBBalanceRecord::cash));
      break;
    case Type::Name:
      if (msg->HasName()) state->RenameCat(cguid, msg->Name());
      break;
    default:
      break;
  }
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyInvenCat>& msg) {
  if (msg->Result() != M_RpyInvenCat::Types::Result::RESULT_SUCCESS) {
    showErrorMessage(msgid::M_RpyInvenCat, static_cast<int32_t>(msg->Result()));
    return;
  }
  if (msg->Inven() != kStoredFlag) return;
  const int64_t cguid = msg->Cguid();
  // Storing a working cat ends its order, and the server hands its hearts back.
  if (state->RemoveCatFromHouse(cguid) == TMBNetworkState::CatRemoval::RemovedWithOrder) {
    state->ApplyBalances(TMBReplyTotals(*msg));
  }
  // MarkCatStored stands left of the && so the record is marked even without a router. It also
  // runs for a cat that was not placed; the event needs a record with that id.
  if (state->MarkCatStored(cguid, true) && router) router->evt_CatStored.Fire(cguid);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyDeployCat>& msg) {
  if (msg->Result() != M_RpyDeployCat::Types::Result::RESULT_SUCCESS) {
    showErrorMessage(msgid::M_RpyDeployCat, static_cast<int32_t>(msg->Result()));
    return;
  }
  if (msg->Inven() != kPlacedFlag) return;
  // The record leaves storage before its figure is made, and an unknown id makes none. No event is
  // fired here, since evt_CatDeployed follows once the figure stands in the room.
  if (state->MarkCatStored(msg->Cguid(), false)) state->DeployCatToHouse(msg->Cguid());
}

}  // namespace tmb
