/*
 * Keeps one shared list of the candidate cats and lets each of them speak a random line. Set gives
 * a candidate its record and lists it, and OnDestroy takes it out again, so the list's raw
 * pointers are dropped along with their objects. The cat controller reads the list to limit and
 * pick candidates, and asks NowPlaying before it brings in another.
 */
#include "world/cat_candidate.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/seam_registry.h"
#include "core/state_machine.h"
#include "data/state/cat_containers.h"
#include "data/tables/cat_tables.h"
#include "data/tables/meta_data_binder.h"
#include "engine/random.h"
#include "world/cats.h"

namespace tmb {

namespace {

std::vector<TMBCatCandidate*>& CandidateList() {
  static std::vector<TMBCatCandidate*> list;
  return list;
}

const TMBSeamRegistration kCandidateSeams[] = {
    {"TMBCatCandidate.newCatEntranceShown",
     [] { return static_cast<bool>(TMBCatCandidate::newCatEntranceShown()); }},
};

}  // namespace

std::function<bool()>& TMBCatCandidate::newCatEntranceShown() {
  static std::function<bool()> f;
  return f;
}

const std::vector<TMBCatCandidate*>& TMBCatCandidate::Candidates() {
  return CandidateList();
}

bool TMBCatCandidate::Contains(int32_t catId) {
  const auto& list = CandidateList();
  return std::any_of(list.begin(), list.end(), [catId](const TMBCatCandidate* c) {
    return c->_property && c->_property->catId == catId;
  });
}

bool TMBCatCandidate::NowPlaying() {
  // An unfilled hook counts as no entrance showing; calling an empty std::function would throw.
  return newCatEntranceShown() && newCatEntranceShown()();
}

void TMBCatCandidate::Set(std::shared_ptr<TMBCatProperty> prop) {
  // A new record silences the cat until this flag is set again, because Talk returns while it is
  // false.
  _isTalkReady = false;
  _property = std::move(prop);
  if (!catAI) catAI = object().GetComponent<TMBCatAI>();
  if (TMBCatAI* ai = catAI.get()) ai->property = _property;
  auto& list = CandidateList();
  // Set may run again with another record, so the candidate is listed only if it is not there yet.
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void TMBCatCandidate::Leave() {
  auto& list = CandidateList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TMBCatCandidate::OnDestroy() {
  Leave();
}

void TMBCatCandidate::Talk(float duration) {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  if ((b && b->State() && b->State()->IsTutorialMode()) || !_isTalkReady || !_property) return;
  const std::string name = "ment_" + std::to_string(engine::Random::Range(1, 4));
  const std::string line = TMBMetaDataBinder::instance().catLinesMetaData().GetLines(_property->catId, name);
  if (line.empty()) return;
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_CatDialogShow.Fire(catAI.get(), line, duration);
}

}  // namespace tmb
