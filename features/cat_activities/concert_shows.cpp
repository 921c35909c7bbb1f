/*
 * Turns the server's concert replies into shows played through the popup queue. A reply handler
 * checks the result, copies the reply into a TMBConcertPlay and queues it; when the queue starts a
 * popup of the controller's own type, the shared base builds the stage and performers and runs
 * Show as a routine. Show calls back into the single or group controller for casting, placing,
 * start and end events and the result. A show must close its popup event before the queue can go
 * on, so the path without a stage closes it too. Cooldowns go onto the cats' records, early for a
 * single concert and late for a group.
 */
#include "features/cat_activities/concert_shows.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <limits>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/reckonings.h"
#include "data/state/records.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/log.h"
#include "engine/media/rendering.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "features/rewards/reward_controller.h"
#include "protocol/cat.tmb.h"
#include "protocol/front/network.h"
#include "ui/hud/reward_effect.h"
#include "world/base/utility_objects.h"
#include "world/cats/cat_showcase.h"
#include "world/house/cats.h"

namespace tmb {

namespace {

using engine::ObjectRef;
using engine::SceneObject;
using engine::Vector3;

// Serves both as the stage's world position and as a performer's local position. A performer is
// therefore far from its own stage too, until PlacePerformers moves it to a spot on the floor.
const Vector3 kShowOutOfSight{-10000, -10000, -10000};
// Local to the stage. The audience rises from here by AudienceRise and later sinks by the same
// amount.
const Vector3 kShowAudienceLow{0, 23, 4};
// The overlay's darkest alpha, 0.46875. Show climbs to it by 4/256 a fixed step, which takes 30
// steps, and comes back by 2/256, which takes 60.
constexpr float kShowOverlayTop = 120.0f / 256;

// Asks about shutdown before touching the context, and gives null when there is no context, so
// callers must test the result.
TMBGlobalCatContainer* ShowCats() {
  TMBGameContextBinder* c =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::Existing();
  return c ? c->catContainer() : nullptr;
}

TMBNetwork* ShowNetwork() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

SceneObject* ShowChild(const ObjectRef<SceneObject>& o, std::string_view path) {
  return o ? o->FindChild(path) : nullptr;
}

// The overlay over the house while a show runs: the dark plane's mesh, by the colour of its material.
engine::Renderer* ShowOverlay() {
  TMBDarkPlane* dark = TMBDarkPlane::Instance();
  SceneObject* mesh = dark ? dark->target.get() : nullptr;
  return mesh ? mesh->GetComponent<engine::Renderer>() : nullptr;
}

void SetShowOverlayAlpha(float alpha) {
  engine::Renderer* r = ShowOverlay();
  if (!r) return;
  if (auto m = r->material()) m->set_color({0, 0, 0, alpha});
}

// The mesh object is switched before its renderer, and both have to be on for the plane to be
// drawn.
void SetShowOverlayActive(bool on) {
  TMBDarkPlane* dark = TMBDarkPlane::Instance();
  if (SceneObject* mesh = dark ? dark->target.get() : nullptr) mesh->SetActive(on);
  if (engine::Renderer* r = ShowOverlay()) r->set_enabled(on);
}

void PlayShowEffect(SceneObject* o) {
  if (o) TMBGlobalUtil::PlayEffectGroup(o, true);
}

// Gives null for a cat that is unknown or not live, so the callers can act on the result after a
// single test.
TMBCatAI* ShowPlacedCat(int64_t cguid) {
  TMBGlobalCatContainer* cats = ShowCats();
  TMBCatAI* cat = cats ? cats->GetCat(cguid) : nullptr;
  return TMBCatAI::IsLive(cat) ? cat : nullptr;
}

// A concert's new cool-down on the cat's record; the cat's bubble follows.
void SetShowConcertTime(int64_t cguid, double expire) {
  TMBGlobalCatContainer* cats = ShowCats();
  TMBCatPropertyPtr record = cats ? cats->GetCatProperty(cguid) : nullptr;
  if (!record) return;
  // The record is written even when the cat is not live in the house; only the bubble's update
  // needs the live cat.
  record->concertExpireTime = expire;
  if (TMBCatAI* cat = ShowPlacedCat(cguid)) cat->CheckState();
}

template <class Reply>
std::vector<int32_t> ShowRewardIds(const Reply& reply) {
  // Keeps the server's order, which matters because Show flies all but the last id and pops up the
  // last as the main reward. When the list is cut, the last id kept takes that part.
  std::vector<int32_t> ids;
  for (int32_t id : reply.ConcertRewardIdList()) {
    // Tested before adding, so a reply with exactly MaxRewards ids passes without a warning and
    // only one more id triggers it.
    if (ids.size() == TMBConcertShow::MaxRewards) {
      engine::Log::Warning("Concert reply names more than " + std::to_string(TMBConcertShow::MaxRewards) +
                           " rewards; the rest are not shown");
      break;
    }
    ids.push_back(id);
  }
  return ids;
}

}  // namespace

// ---- the shared show ----

void TMBConcertShow::Awake() {
  // The derived Awake methods call this one first because they subscribe their reply handlers
  // through the router set here.
  router = GlobalRouter();
  if (router) subscriptions_.On(router->evt_PopupEventStarted, this, &TMBConcertShow::OnPopupEventStarted);
}

void TMBConcertShow::OnDestroy() {
  replies_.Clear();
  subscriptions_.Clear();
  // Covers a show cut short by the controller's end. Show drops this reference when it finishes,
  // and from then on CleanUp destroys the stage.
  if (stage_) stage_->Destroy();
}

int32_t TMBConcertShow::RewardAmount(const TMBConcertRewardTable& row, int32_t cats) {
  // Without a game context the amount is still reckoned, with no skill container to draw on.
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  return reckon::ConcertRewardAmount(row, cats, c ? c->catSkillContainer() : nullptr);
}

// Takes the play over and wraps it in a shared pointer, as std::any holds only copyable values and
// the play must outlive this call. OnPopupEventStarted casts back to exactly this pointer type, so
// the two must change together.
void TMBConcertShow::QueueShow(TMBConcertPlay play) {
  if (!router) return;
  router->evt_PopupEventRequested.Fire(PopupType(), {std::make_shared<TMBConcertPlay>(std::move(play))},
                                       0.0f);
}

SceneObject* TMBConcertShow::MakePerformer(SceneObject* floor, const std::string& name, int64_t cguid) {
  SceneObject* cat = TMBAssetSources::CreateCatPrefab(performerTemplatePath);
  // Callers leave a null performer out; the show runs on with fewer cats or none.
  if (!cat) return nullptr;
  cat->set_name(name);
  cat->SetParent(floor, false);
  cat->transform().set_local_position(kShowOutOfSight);
  cat->transform().set_local_rotation(engine::Quaternion::identity());
  cat->transform().set_local_scale({PerformerScale, PerformerScale, PerformerScale});
  TMBGlobalCatContainer* cats = ShowCats();
  TMBCatPropertyPtr record = cats ? cats->GetCatProperty(cguid) : nullptr;
  // Set dresses the performer from the cat's record; with no record the template's own look stays.
  if (auto* concert = cat->GetComponent<TMBCatConcert>(); concert && record) concert->Set(record.get());
  return cat;
}

void TMBConcertShow::OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data) {
  // The router tells both concert controllers of each popup that starts, so each answers only to
  // its own type.
  if (type != PopupType()) return;
  // The pointer form of any_cast gives null on a wrong type instead of throwing, so empty or
  // foreign data ends in the branch without a stage.
  const auto* held = data.empty() ? nullptr : std::any_cast<std::shared_ptr<TMBConcertPlay>>(&data[0]);
  std::shared_ptr<TMBConcertPlay> play = held ? *held : nullptr;
  SceneObject* stage = play ? TMBAssetSources::CreateCatPrefab(StageTemplatePath()) : nullptr;
  if (!stage) {
    // Nothing to show: the queue must not wait for a show that never comes; the reward still shows.
    if (play) engine::Log::Warning("Concert stage template missing: " + StageTemplatePath());
    if (router) router->evt_PopupEventClose.Fire(type);
    if (play) FireResult(*play);
    return;
  }
  ++showsStarted_;
  stage_ = stage;
  stage->transform().set_position(kShowOutOfSight);
  // Held as references rather than raw pointers because the show waits many times, and a performer
  // may be gone by the time it is used again.
  std::vector<ObjectRef<SceneObject>> performers;
  if (SceneObject* floor = stage->FindChild("Stage"))
    for (SceneObject* p : AttachPerformers(floor, *play)) performers.emplace_back(p);
  if (SceneObject* audience = stage->FindChild("Audience"))
    audience->transform().set_local_position(kShowAudienceLow);
  if (SceneObject* light = stage->FindChild("Stage/Pf_FX_Concert_light01")) light->SetActive(false);
  // Show sets this to true itself just before it starts the audience's routine.
  playToggleAudienceCats = false;
  StartRoutine(Show(stage, std::move(play), std::move(performers)));
}

// Swaps two audience pictures every 0.3 seconds: whichever state the first has, the second takes.
// The routine ends by itself once the flag drops or either object is gone, so nobody has to stop
// it.
engine::Routine TMBConcertShow::ToggleAudience(ObjectRef<SceneObject> a, ObjectRef<SceneObject> b) {
  while (playToggleAudienceCats && a && b) {
    const bool first = a->active_self();
    a->SetActive(!first);
    b->SetActive(first);
    co_await engine::WaitSeconds{0.3f};
  }
}

void TMBConcertShow::FlyReward(const TMBConcertRewardTable& row, int32_t multiplier, SceneObject* from,
                               SceneObject* to) {
  TMBControllerReward* rewards = TMBControllerReward::instance();
  if (!rewards || !from || !to) return;
  using E = TMBRewardEffectType;
  // For a group concert the multiplier is the number of cats that took part, not the number on
  // stage.
  const int32_t amount = RewardAmount(row, multiplier);
  // The totals were written when the reply came: the icons only show the amounts, carrying no totals
  // that their landing would write again over newer ones.
  switch (row.reward_type) {
    case TMBConcertRewardTable::exp:
      rewards->Create(E::Exp, from, to, amount).Mode("Concert");
      break;
    case TMBConcertRewardTable::money:
      rewards->Create(E::Money, from, to, amount).Mode("Concert");
      break;
    case TMBConcertRewardTable::bell:
      rewards->Create(E::Bell, from, to, amount).Mode("Concert");
      break;
    case TMBConcertRewardTable::cash:
      rewards->Create(E::Gem, from, to, amount).Mode("Concert");
      break;
    case TMBConcertRewardTable::item:
      // An item carries its id in place of an amount, hence the zero.
      rewards->Create(E::Item, from, to, 0).ItemId(row.itemId).Mode("Concert");
      break;
    default:
      break;
  }
}

void TMBConcertShow::ShowMainReward(const TMBConcertRewardTable* row, int32_t multiplier, SceneObject* at) {
  TMBUIBinder* binder = TMBUIBinder::Existing();
  engine::Camera* camera = binder ? binder->camera() : nullptr;
  // Made afresh for each show. The layer goes on the object and again on the effect, and both are
  // skipped when the project has no layer of that name.
  SceneObject* o = SceneObject::Create("ConcertMainReward");
  auto* effect = o->AddComponent<TMBUIRewardEffect>();
  const int layer = engine::LayerMask::NameToLayer("Concert");
  if (layer >= 0) o->SetLayerRecursively(layer);
  if (camera) o->SetParent(&camera->object(), true);
  // The world position is set after the parenting, so the camera's own place does not shift the
  // effect away from the target.
  if (at) o->transform().set_position(at->transform().position());
  if (layer >= 0) effect->SetLayer(layer);
  int32_t amount = 0;
  // An id missing from the reward table still pops up, with an empty icon and an amount of 0.
  if (!row) {
    effect->SetIcon("TMB_ProductIcon", "");
  } else {
    amount = RewardAmount(*row, multiplier);
    switch (row->reward_type) {
      case TMBConcertRewardTable::exp:
        effect->SetIcon("TMB_ProductIcon", "Exp");
        break;
      case TMBConcertRewardTable::money:
        effect->SetIcon("TMB_ProductIcon", "Money");
        break;
      case TMBConcertRewardTable::bell:
        effect->SetIcon("TMB_ProductIcon", "Bell");
        break;
      case TMBConcertRewardTable::cash:
        effect->SetIcon("TMB_ProductIcon", "Gem");
        break;
      case TMBConcertRewardTable::item:
        effect->SetItemIcon(row->itemId);
        break;
      default:
        effect->SetIcon("TMB_ProductIcon", "");
        break;
    }
  }
  effect->ShowConcertScore(amount);
}

// The whole show, from dimming the house to asking for the reward window. The arguments are taken
// by value because the routine outlives its caller's frame: the shared play stays alive to the
// end, and the object references are tested again after the waits. Anything switched at the start,
// such as camera control, overlay and music, has its counterpart near the end or in CleanUp.
engine::Routine TMBConcertShow::Show(ObjectRef<SceneObject> stage, std::shared_ptr<TMBConcertPlay> play,
                                     std::vector<ObjectRef<SceneObject>> performers) {
  const TMBGlobalConcertRewardTableMetaData& table = TMBMetaDataBinder::instance().concertRewardMetaData();
  // 1. Opening.
  TMBGlobalUtil::DisableCameraControl();
  // Must be true before ToggleAudience starts, or its loop would end at once.
  playToggleAudienceCats = true;
  {
    ObjectRef<SceneObject> a(ShowChild(stage, "Audience/TMB_BG_Concert_Cats01"));
    ObjectRef<SceneObject> b(ShowChild(stage, "Audience/TMB_BG_Concert_Cats02"));
    if (a) a->SetActive(true);
    if (b) b->SetActive(false);
    StartRoutine(ToggleAudience(a, b));
  }
  // 2. The performer keeps still while it is away from the house, unless it works at an order.
  FireStarted();
  // Zero means that no cat was suspended. CleanUp receives this id and so releases only a cat that
  // this very show held.
  int64_t suspended = 0;
  if (SuspendsCat())
    if (TMBCatAI* cat = ShowPlacedCat(play->cguid); cat && cat->property && !cat->property->IsWorking()) {
      cat->Suspend(true);
      suspended = play->cguid;
    }
  // 3. Fade in.
  if (router) {
    router->evt_BGMMuteRequested.Fire(true);
    router->evt_SoundPlayRequested.Fire("Sounds/sfx/SFX_Cat_Concert");
  }
  SetShowOverlayActive(true);
  float alpha = 0;
  SetShowOverlayAlpha(alpha);
  // Runs on fixed steps, so the fade's length does not hang on the frame rate. The min stops the
  // alpha exactly at the top value.
  while (alpha < kShowOverlayTop) {
    co_await engine::WaitFixedStep{};
    alpha = std::min(kShowOverlayTop, alpha + 4.0f / 256);
    SetShowOverlayAlpha(alpha);
  }
  // 4. The audience rises, then the light.
  if (SceneObject* audience = ShowChild(stage, "Audience"))
    StartRoutine(TMBGlobalUtil::MoveLocalPosition(audience, kShowAudienceLow,
                                                  kShowAudienceLow + Vector3{0, AudienceRise, 0}, 0, 2));
  // As long as the 2 given to the audience's move, so the light comes on when the rise is over.
  co_await engine::WaitSeconds{2};
  if (SceneObject* light = ShowChild(stage, "Stage/Pf_FX_Concert_light01")) light->SetActive(true);
  // 5, 6. A puff, and the performers come into view.
  co_await engine::WaitSeconds{0.5f};
  PlayShowEffect(ShowChild(stage, "Stage/Pf_FX_Furniture_Put_center_big"));
  co_await engine::WaitSeconds{0.1f};
  PlacePerformers(performers);
  // 7. The rewards but the last fly one by one.
  co_await engine::WaitSeconds{1};
  TMBUIBinder* binder = TMBUIBinder::Existing();
  ObjectRef<SceneObject> points(binder ? binder->ConcertRewardPoints.get() : nullptr);
  ObjectRef<SceneObject> target(ShowChild(points, targetPointName));
  // Read once before the loop. Each scatter starts from this home, so the random offsets do not
  // add up from reward to reward.
  const Vector3 targetHome = target ? target->transform().position() : Vector3{};
  // Written as i + 1 < size because size - 1 would wrap round for an empty list. With four ids the
  // first three fly, and the fourth is left for ShowMainReward.
  for (size_t i = 0; i + 1 < play->rewardIds.size(); ++i) {
    // The upper bound is excluded for whole numbers, so this draws from 1 to SourcePointCount,
    // matching the numbers in the source points' names.
    const int32_t n = engine::Random::Range(1, SourcePointCount + 1);
    SceneObject* source = ShowChild(points, TMBFormat(sourcePointFormat, n));
    if (target)
      target->transform().set_position(
          targetHome + Vector3{engine::Random::Range(-0.1f, 0.1f), engine::Random::Range(-0.1f, 0.1f), 0});
    if (const TMBConcertRewardTable* row = table.GetRewardTable(play->rewardIds[i]))
      FlyReward(*row, play->multiplier, source, target.get());
    co_await engine::WaitSeconds{0.5f};
  }
  // The target belongs to the interface and outlasts the show; it goes home so that the main
  // reward pops up in its proper place and the next show reads the right home.
  if (target) target->transform().set_position(targetHome);
  co_await engine::WaitSeconds{2};
  // 8, 9. A second puff takes the performers away; the main reward pops up.
  co_await engine::WaitNextFrame{};
  PlayShowEffect(ShowChild(stage, "Stage/Pf_FX_Furniture_Put_center_big"));
  for (const auto& p : performers)
    if (p)
      if (auto* concert = p->GetComponent<TMBCatConcert>()) concert->Reset();
  if (!play->rewardIds.empty())
    ShowMainReward(table.GetRewardTable(play->rewardIds.back()), play->multiplier, target.get());
  // 10. The audience lowers.
  co_await engine::WaitSeconds{0.5f};
  if (SceneObject* light = ShowChild(stage, "Stage/Pf_FX_Concert_light01")) light->SetActive(false);
  if (SceneObject* audience = ShowChild(stage, "Audience"))
    StartRoutine(TMBGlobalUtil::MoveLocalPosition(
        audience, audience->transform().local_position(),
        audience->transform().local_position() - Vector3{0, AudienceRise, 0}, 0, 2));
  co_await engine::WaitSeconds{2};
  playToggleAudienceCats = false;
  // 11. Fade out.
  while (alpha > 0) {
    co_await engine::WaitFixedStep{};
    alpha -= 2.0f / 256;
    SetShowOverlayAlpha(std::max(0.0f, alpha));
  }
  SetShowOverlayActive(false);
  TMBGlobalUtil::EnableCameraControl();
  // 12, 13. The show ends; its reward window is asked for.
  BeforeClose(*play);
  // The ended event comes before the popup closes, and the result after it, so the reward window
  // is asked for once this show has given up its turn.
  FireEnded();
  if (router) router->evt_PopupEventClose.Fire(PopupType());
  FireResult(*play);
  // Closing the popup may already have started the next show, which puts its own stage here.
  // Clearing without this test would lose that stage for OnDestroy.
  if (stage_.get() == stage.get()) stage_.reset();
  // 15. This show's own stage goes; the next show may run already.
  StartRoutine(CleanUp(stage, suspended));
}

// Tidies up after the popup has closed: the stage goes after one second, and music and cat return
// two seconds later. It works only on the stage and cat handed to it, as stage_ may belong to
// another show by then.
engine::Routine TMBConcertShow::CleanUp(ObjectRef<SceneObject> stage, int64_t suspendedCat) {
  co_await engine::WaitSeconds{1};
  if (stage) stage->Destroy();
  co_await engine::WaitSeconds{2};
  if (router) router->evt_BGMMuteRequested.Fire(false);
  if (suspendedCat != 0)
    if (TMBCatAI* cat = ShowPlacedCat(suspendedCat); cat && cat->property && !cat->property->IsWorking())
      cat->Suspend(false);
}

// ---- the single concert ----

void TMBControllerConcert::Awake() {
  TMBConcertShow::Awake();
  if (router)
    replies_.On(router->evt_NetworkRpyConcertCat, this, &TMBControllerConcert::OnNetworkRpyConcertCat);
}

void TMBControllerConcert::OnNetworkRpyConcertCat(const M_RpyConcertCat* reply) {
  if (!reply) return;
  // A refusal shows the server's error and queues nothing, so no show starts and the cat's
  // cool-down stays as it was.
  if (reply->Result() != M_RpyConcertCat::Types::Result::RESULT_SUCCESS) {
    if (TMBNetwork* n = ShowNetwork())
      n->showErrorMessage(M_RpyConcertCat::MsgFieldNumber, static_cast<int32_t>(reply->Result()));
    return;
  }
  // The concert bubble goes as soon as the server has taken the concert.
  if (reply->HasConcertExpireTime()) SetShowConcertTime(reply->Cguid(), reply->ConcertExpireTime());
  TMBConcertPlay play;
  play.rewardIds = ShowRewardIds(*reply);
  play.cguid = reply->Cguid();
  play.participants = {reply->Cguid()};
  // The show may wait in the queue long after this handler returns, so it keeps its own copy of
  // the reply for the result window.
  play.single = M_RpyConcertCat::CreateBuilder().MergeFrom(*reply).Build();
  QueueShow(std::move(play));
}

std::vector<SceneObject*> TMBControllerConcert::AttachPerformers(SceneObject* floor,
                                                                 const TMBConcertPlay& play) {
  SceneObject* cat = MakePerformer(floor, "Cat", play.cguid);
  return cat ? std::vector<SceneObject*>{cat} : std::vector<SceneObject*>{};
}

// A lone performer stands at the middle of the stage floor.
void TMBControllerConcert::PlacePerformers(const std::vector<ObjectRef<SceneObject>>& performers) {
  for (const auto& p : performers)
    if (p) p->transform().set_local_position({0, 0, 0});
}

void TMBControllerConcert::FireStarted() {
  if (router) router->evt_ConcertStarted.Fire();
}

void TMBControllerConcert::FireEnded() {
  if (router) router->evt_ConcertEnded.Fire();
}

void TMBControllerConcert::FireResult(const TMBConcertPlay& play) {
  // The listener gets a plain pointer into the play, which owns the reply copy.
  if (router && play.single) router->evt_ShowResultConcertCat.Fire(play.single.get());
}

// ---- the group concert ----

void TMBControllerConcertGroup::Awake() {
  TMBConcertShow::Awake();
  if (router)
    replies_.On(router->evt_NetworkRpyConcertCatAll, this,
                &TMBControllerConcertGroup::OnNetworkRpyConcertCatAll);
}

void TMBControllerConcertGroup::OnNetworkRpyConcertCatAll(const M_RpyConcertCatAll* reply) {
  if (!reply) return;
  if (reply->Result() != M_RpyConcertCatAll::Types::Result::RESULT_SUCCESS) {
    if (TMBNetwork* n = ShowNetwork())
      n->showErrorMessage(M_RpyConcertCatAll::MsgFieldNumber, static_cast<int32_t>(reply->Result()));
    return;
  }
  TMBConcertPlay play;
  play.rewardIds = ShowRewardIds(*reply);
  // The cats that took part are the server's list, each once; the amounts are multiplied by them.
  for (int64_t cguid : reply->CatsCguidList()) {
    // A linear search is enough, as the list is capped at MaxParticipants.
    if (std::find(play.participants.begin(), play.participants.end(), cguid) != play.participants.end())
      continue;
    if (play.participants.size() == MaxParticipants) break;
    play.participants.push_back(cguid);
  }
  // At least 1, so an empty cat list does not bring the amounts to nothing. For the list 5, 7, 5
  // the participants are 5 and 7 and the multiplier is 2.
  play.multiplier = std::max<int32_t>(1, static_cast<int32_t>(play.participants.size()));
  play.group = M_RpyConcertCatAll::CreateBuilder().MergeFrom(*reply).Build();
  QueueShow(std::move(play));
}

std::vector<SceneObject*> TMBControllerConcertGroup::AttachPerformers(SceneObject* floor,
                                                                      const TMBConcertPlay& play) {
  // Up to three of the cats that took part, drawn at random.
  std::vector<int64_t> pool;
  TMBGlobalCatContainer* cats = ShowCats();
  // Only cats with a record can be dressed, so the others do not enter the draw; they still count
  // in the multiplier.
  for (int64_t cguid : play.participants)
    if (cats && cats->GetCatProperty(cguid)) pool.push_back(cguid);
  std::vector<SceneObject*> out;
  // Each draw takes its cat out of the pool, so no cat appears twice and the loop is sure to end.
  // A performer that could not be made takes no place, and another cat is drawn instead.
  while (!pool.empty() && static_cast<int32_t>(out.size()) < MaxPerformers) {
    const auto at = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(pool.size())));
    const int64_t cguid = pool[at];
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
    // Numbered by the performers made so far, so the names run Cat1, Cat2, Cat3 without gaps even
    // after a failed one.
    if (SceneObject* cat = MakePerformer(floor, TMBFormat("Cat{0}", out.size() + 1), cguid))
      out.push_back(cat);
  }
  return out;
}

void TMBControllerConcertGroup::PlacePerformers(const std::vector<ObjectRef<SceneObject>>& performers) {
  // Spots by order of drawing: right, left, then the middle, each at a depth of its own. Two
  // performers take the first two and leave the middle free.
  static const Vector3 kSpots[] = {{0.75f, 0, -20}, {-0.75f, 0, -10}, {0, 0, 0}};
  const size_t m = performers.size();
  if (m < 2) {
    for (const auto& p : performers)
      if (p) p->transform().set_local_position({0, 0, 0});
    return;
  }
  // The second bound keeps the index inside kSpots; raising MaxPerformers calls for more spots
  // here.
  for (size_t i = 0; i < m && i < 3; ++i)
    if (performers[i]) performers[i]->transform().set_local_position(kSpots[i]);
}

void TMBControllerConcertGroup::FireStarted() {
  if (router) router->evt_GroupConcertStarted.Fire();
}

void TMBControllerConcertGroup::FireEnded() {
  if (router) router->evt_GroupConcertEnded.Fire();
}

void TMBControllerConcertGroup::BeforeClose(const TMBConcertPlay& play) {
  // The cats keep their concert bubbles through the show and lose them as it ends.
  if (!play.group || !play.group->HasConcertExpireTime()) return;
  // One expiry time from the reply goes to all participants, including those who were not drawn
  // for the stage.
  for (int64_t cguid : play.participants) SetShowConcertTime(cguid, play.group->ConcertExpireTime());
}

void TMBControllerConcertGroup::FireResult(const TMBConcertPlay& play) {
  if (router && play.group) router->evt_ShowResultGroupConcertCat.Fire(play.group.get());
}

}  // namespace tmb
