/*
 * Turns the router's touch events into named messages for a listener, and keeps the path points of
 * a room. On the touch side, Start picks the listener and subscribes; the handler then matches the
 * touched object against this one and pairs a touch-down with its end. On the way point side,
 * Awake fixes the points in world space and sizes the occupied flags beside them, so the queries
 * and the stair point count on Awake having run.
 */
#include "world/base/touch.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/runtime.h"

namespace tmb {

void TMBTouch::Start() {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  router_ = binder ? binder->router() : nullptr;
  // A name takes the place of a listener set earlier; if nothing is found under it, the object
  // itself listens.
  if (!listenerObjectName.empty()) listener = runtime().Find(listenerObjectName);
  if (!listener) listener = object_ptr();
  Register();
}

void TMBTouch::OnDestroy() {
  // The router may already be gone when the game shuts down.
  if (TMBGlobalBinder::Existing()) UnRegister();
  router_ = nullptr;
}

void TMBTouch::Register() {
  // The empty check keeps a repeated Register from subscribing twice, which would deliver each
  // touch double.
  if (router_ && subscriptions_.empty())
    subscriptions_.On(router_->evt_GameObjectTouched, this, &TMBTouch::Evt_GameObject_Touched_Handler);
}

void TMBTouch::UnRegister() {
  subscriptions_.Clear();
}

void TMBTouch::Send(const std::string& handler) {
  engine::SceneObject* l = listener.get();
  // An empty handler name means the client does not want that message.
  if (!l || handler.empty()) return;
  l->SendMessage(handler, object_ptr());
}

bool TMBTouch::CheckIsMe(engine::SceneObject* o) const {
  if (!o) return false;
  if (!includeChild) return o == object_ptr();
  // Only objects that can be hit count: those of the colliders at or below this object.
  for (engine::Collider* c : object().GetComponentsInChildren<engine::Collider>(false))
    if (c->object_ptr() == o) return true;
  return false;
}

void TMBTouch::Evt_GameObject_Touched_Handler(engine::SceneObject* o, engine::TouchPhase phase) {
  if (CheckIsMe(o)) {
    if (phase == engine::TouchPhase::kBegan) {
      bTouchBegan = true;
      SendTouchMeBeganMessage();
    } else if (phase == engine::TouchPhase::kEnded && bTouchBegan) {
      // Cleared first: the listener may destroy this component.
      bTouchBegan = false;
      SendTouchMeMessage();
    }
    // An end without a touch-down here sends nothing, and other phases leave a tap in progress
    // alone.
    return;
  }
  // Anything about another object, or about nothing, cancels a tap in progress.
  bTouchBegan = false;
  if (phase == engine::TouchPhase::kBegan) SendTouchOtherMessage();
}

// ---- way points ----

void TMBWayPoints::Awake() {
  const engine::Vector3 at = transform().position();
  if (!points.empty()) {
    // Offsets turn into world positions in place; the object's rotation and scale play no part.
    for (engine::Vector3& p : points) p = p + at;
  } else {
    // The row runs from x + 3.25 at index 0 down to x - 3.25 at index 11, with 11 gaps of about
    // 0.59.
    for (int32_t i = 0; i < Point::Cnt; ++i)
      points.push_back(engine::Vector3(
          at.x + positionOffset.x + floorWidth * 0.5f - floorWidth / 11.0f * static_cast<float>(i),
          at.y + positionOffset.y, at.z + positionOffset.z));
  }
  // Sized before the stair point is appended, so index 12 has no flag: it reads as free and
  // setting it does nothing.
  _isPointOccupieds.assign(points.size(), false);
}

engine::Vector3 TMBWayPoints::GetPoint(int32_t index) const {
  if (index < 0 || index >= GetPointCnt()) return transform().position();
  return points[static_cast<size_t>(index)];
}

bool TMBWayPoints::IsOccupied(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(_isPointOccupieds.size()) &&
         _isPointOccupieds[static_cast<size_t>(index)];
}

void TMBWayPoints::SetOccupied(int32_t index, bool flag) {
  if (index >= 0 && index < static_cast<int32_t>(_isPointOccupieds.size()))
    _isPointOccupieds[static_cast<size_t>(index)] = flag;
}

void TMBWayPoints::SetOccupiedAll(bool flag) {
  std::fill(_isPointOccupieds.begin(), _isPointOccupieds.end(), flag);
}

void TMBWayPoints::SetStairPoint(int32_t floorNumber) {
  // This also stops a second call, since the first one leaves 13 points.
  if (points.size() != static_cast<size_t>(Point::Cnt)) return;
  engine::Vector3 p = floorNumber % 2 == 1 ? points[11] : points[0];
  p.x += floorNumber % 2 == 1 ? -0.3f : 0.3f;
  stairPoint = p;
  points.push_back(p);
  hasStair_ = true;
}

int32_t TMBWayPoints::GetNearestPointIndex(engine::Vector3 position) const {
  int32_t best = 0;
  float bestDistance = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const float d = engine::Vector3::Distance(points[i], position);
    // On a tie the lower index wins. An empty list gives 0, which GetPoint answers with the
    // object's own position.
    if (i == 0 || d < bestDistance) {
      bestDistance = d;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

int32_t TMBWayPoints::GetRandomPointIndex(bool occupyCheck) const {
  if (!occupyCheck) return points.empty() ? 0 : engine::Random::Range(0, GetPointCnt());
  return GetRandomPointIndex(true, engine::Random::Value());
}

int32_t TMBWayPoints::GetRandomPointIndex(bool occupyCheck, float u) const {
  if (!occupyCheck) {
    const int32_t n = GetPointCnt();
    // A u of 1 would give n itself, hence the cap at n - 1.
    return n == 0 ? 0 : std::min(n - 1, static_cast<int32_t>(u * static_cast<float>(n)));
  }
  // Only the points that have a flag are weighed: a room of fewer than 12 points reads no flag it lacks.
  const size_t n = std::min<size_t>(static_cast<size_t>(Point::Cnt), _isPointOccupieds.size());
  float total = 0;
  for (size_t i = 0; i < n; ++i) total += _isPointOccupieds[i] ? 0.0f : 1.0f;
  // With 12 flags, points 0 and 1 taken and u = 0.25, r starts at 2.5; points 2 and 3 bring it to
  // 0.5, and point 4 is chosen.
  float r = total * u;
  for (size_t i = 0; i < n; ++i) {
    const float w = _isPointOccupieds[i] ? 0.0f : 1.0f;
    // Strictly greater, so a taken point of weight 0 is not picked even when r is 0.
    if (w > r) return static_cast<int32_t>(i);
    r -= w;
  }
  // Reached when no flagged point is free, or when u is 1 and r uses up the weights.
  return 0;
}

}  // namespace tmb
