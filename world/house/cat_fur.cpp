/*
 * Keeps a shed tuft pulsing in size and turns a tap on it into a router event. The factory picks
 * the big or the small prefab with even odds, numbers the tuft and hands it to the cat container.
 * Constructors and destructor maintain a shared set of existing tufts, so IsLive can look a
 * pointer up before touching what it points to.
 */
#include "world/house/cat_fur.h"

#include <algorithm>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "world/house/factory.h"

namespace tmb {

namespace {

std::unordered_set<const TMBCatFur*>& LiveFurs() {
  static std::unordered_set<const TMBCatFur*> furs;
  return furs;
}

}  // namespace

TMBCatFur::TMBCatFur() {
  LiveFurs().insert(this);
  AnswerMessage("TouchHandler", &TMBCatFur::TouchHandler);
}

TMBCatFur::~TMBCatFur() {
  LiveFurs().erase(this);
}

bool TMBCatFur::IsLive(const TMBCatFur* fur) {
  return fur && LiveFurs().count(fur) != 0 && fur->alive();
}

TMBCatFur::TMBCatFur(const TMBCatFur& o)
    : engine::ComponentOf<TMBCatFur>(o),
      scaleFrom(o.scaleFrom),
      scaleTo(o.scaleTo),
      scaleDuration(o.scaleDuration),
      scaleCurve(o.scaleCurve) {
  LiveFurs().insert(this);
}

void TMBCatFur::OnEnable() {
  // Real time: the pulse goes on while the game clock is slowed or paused.
  scaleStart = engine::Time::Current().unscaled_time();
  transform().set_local_scale(scaleFrom);
}

void TMBCatFur::Update() {
  transform().set_local_scale(ScaleAt(engine::Time::Current().unscaled_time() - scaleStart));
}

engine::Vector3 TMBCatFur::ScaleAt(float elapsed) const {
  if (scaleDuration <= 0) return scaleFrom;
  // A full pulse lasts twice scaleDuration, there and back. With a duration of 2 and 3 seconds
  // elapsed, p and r are 1.5 and k is 0.5, halfway back before the curve applies; at 4 seconds r
  // wraps to 0.
  const float p = elapsed / scaleDuration;
  const float r = std::clamp(p - std::floor(p / 2) * 2, 0.0f, 2.0f);
  const float k = 1 - std::fabs(r - 1);
  const float d = scaleCurve.Evaluate(k);
  return scaleFrom + (scaleTo - scaleFrom) * d;
}

void TMBCatFur::TouchHandler() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (TMBGlobalEventRouter* r = b ? b->router() : nullptr) r->evt_CatFurTouched.Fire(this);
}

TMBCatFur* TMBGlobalFactory::CreateCatFur() {
  const std::string& path = engine::Random::Value() > 0.5f ? furBigPrefabPath : furSmallPrefabPath;
  engine::SceneObject* o = CreatePrefab(path);
  TMBCatFur* fur = o ? o->GetComponent<TMBCatFur>() : nullptr;
  // A prefab without the component is destroyed again and gives null, so callers must check; no
  // number is used up.
  if (!fur) {
    engine::Log::Error("No fur tuft in " + path);
    if (o) o->Destroy();
    return nullptr;
  }
  fur->uid = uid++;
  TMBGameContextBinder* c =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  if (TMBGlobalCatContainer* cats = c ? c->catContainer() : nullptr) cats->AddCatFur(fur);
  return fur;
}

}  // namespace tmb
