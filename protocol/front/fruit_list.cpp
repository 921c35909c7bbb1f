// The gem fruits and the seeds growing on the player's tree.

#include "enums/common.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/seed_port.h"
#include "protocol/house.tmb.h"

namespace tmb {

void TMBNetwork::ReqGetFruitlist() {
  Send(msgid::M_ReqGetFruitlist, *M_ReqGetFruitlist::CreateBuilder().Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetFruitlist>& msg) {
  // Fruits count only when the list follows; the event goes out whatever the result.
  if (msg->Result() == GlobalResult::RESULT_GET_START) {
    std::vector<TMBFruitRecord> fruits;
    fruits.reserve(static_cast<size_t>(msg->FruitCount()));
    for (const auto& f : msg->FruitList())
      fruits.push_back(TMBFruitRecord{f->Frtguid(), f->Cashshopid(), f->CoolTime(), f->ExpireTime(),
                                      f->PickCount(), f->RemainCount()});
    state->AddFruits(fruits);
  }
  if (!router) return;
  router->evt_NetworkRpyGetFruitList.Fire(msg.get());
  if (Restoring()) router->evt_GemFruitRestored.Fire();
}

void TMBNetwork::ReqPickFruit(int64_t frtguid) {
  Send(msgid::M_ReqPickFruit, *M_ReqPickFruit::CreateBuilder().SetFrtguid(frtguid).Build());
}

// The gem-fruit controller applies the outcome (and shows a failure) as soon as the reply is here.
void TMBNetwork::OnDispatch(const MsgPtr<M_RpyPickFruit>& msg) {
  if (router) router->evt_NetworkRpyPickFruit.Fire(msg.get());
}

namespace {

template <class List>
std::vector<TMBSeedPropertyPtr> SeedRecordsOf(const List& list) {
  std::vector<TMBSeedPropertyPtr> out;
  out.reserve(list.size());
  for (const auto& s : list)
    if (s) out.push_back(SeedRecordOf(*s));
  return out;
}

}  // namespace

TMBSeedPropertyPtr SeedRecordOf(const Seed& seed) {
  auto p = std::make_shared<TMBSeedProperty>();
  p->seedNumber = seed.GenPoint() % 5;
  p->sguid = seed.Sguid();
  p->tguid = seed.TreeNo();
  p->level = seed.Lev();
  p->catid = seed.Catid();
  p->coolTimeEnd = seed.CoolTime();
  p->hobby = seed.Hobby();
  return p;
}

// Either list names every seed of the player's tree; the seed controller keeps the tree in step.
void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetSeedlist>& msg) {
  if (msg->Result() != GlobalResult::RESULT_GET_START) return;
  if (TMBSeedKeeper* seeds = controllerSeed()) seeds->OnSeedsReceived(SeedRecordsOf(msg->SeedList()));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfSeed>& msg) {
  if (TMBSeedKeeper* seeds = controllerSeed()) seeds->OnSeedsReceived(SeedRecordsOf(msg->SeedList()));
}

}  // namespace tmb
