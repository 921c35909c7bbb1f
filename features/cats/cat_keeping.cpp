/*
 * Turns a wish to rename, dress, store or deploy a cat into a server request, sent only when the
 * cat's record shows that it would change something. Each request looks up the record and the
 * network afresh and sends nothing when either is missing. No method here writes to the record
 * itself, so success means that the request went out, not that the server accepted it.
 */
#include "features/cats/cat_keeping.h"

#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/cat_enums.h"
#include "protocol/front/network.h"

namespace tmb {

namespace {

TMBNetwork* KeepingNetwork() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

TMBCatPropertyPtr KeptRecord(int64_t cuid) {
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  return cats ? cats->GetCatProperty(cuid) : nullptr;
}

}  // namespace

// The result speaks only for the name: an unknown cat, no network or an unchanged name still
// returns valid, with `sent` left false.
ValidNickResult TMBCatKeepingRequests::Rename(int64_t cuid, const std::string& name, bool* sent) {
  if (sent) *sent = false;
  const ValidNickResult check = TMBGlobalUtil::IsValidCatName(name);
  if (check != ValidNickResult::valid) return check;
  TMBCatPropertyPtr record = KeptRecord(cuid);
  TMBNetwork* network = KeepingNetwork();
  if (!record || !network || record->Name() == name) return check;
  const bool out = network->ReqUpdateCat(cuid, static_cast<int32_t>(TMBCat::UpdateType::Name), name, 0, 0);
  if (sent) *sent = out;
  return check;
}

bool TMBCatKeepingRequests::Dress(int64_t cuid, const std::array<int32_t, 4>& parts) {
  // The empty braces pass four zero shop ids.
  return Dress(cuid, parts, {});
}

bool TMBCatKeepingRequests::Dress(int64_t cuid, const std::array<int32_t, 4>& parts,
                                  const std::array<int32_t, 4>& shopIds) {
  TMBCatPropertyPtr record = KeptRecord(cuid);
  TMBNetwork* network = KeepingNetwork();
  if (!record || !network) return false;
  bool same = true;
  // One differing part is enough to send, and then all four go out: {5, 0, 0, 7} over a recorded
  // {5, 0, 0, 0} resends the 5 too.
  for (int32_t part = 0; part < TMBCatProperty::DECO_PART_COUNT; ++part)
    same = same && record->GetDecoItemId(part) == parts[static_cast<size_t>(part)];
  if (same) return false;
  network->ReqEquipCatDecoItem(cuid, shopIds[0], parts[0], shopIds[1], parts[1], shopIds[2], parts[2],
                               shopIds[3], parts[3]);
  return network->LastSendWentOut();
}

bool TMBCatKeepingRequests::Store(int64_t cuid) {
  TMBCatPropertyPtr record = KeptRecord(cuid);
  TMBNetwork* network = KeepingNetwork();
  if (!record || record->isStored || !network) return false;
  network->ReqInvenCat(cuid);
  return network->LastSendWentOut();
}

bool TMBCatKeepingRequests::Deploy(int64_t cuid) {
  TMBCatPropertyPtr record = KeptRecord(cuid);
  TMBNetwork* network = KeepingNetwork();
  // Mirrors Store: only a stored cat can be deployed, so repeating the call once the record has
  // changed sends nothing.
  if (!record || !record->isStored || !network) return false;
  network->ReqDeployCat(cuid);
  return network->LastSendWentOut();
}

}  // namespace tmb
