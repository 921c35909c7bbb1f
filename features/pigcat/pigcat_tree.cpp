/*
 * Shows the visit state of the pig-cat container as scene objects. State events create or remove
 * the pig cat and switch the sign, while the entrance and the failure show go through the popup
 * queue and act when that queue reports their start and end. Work that needs the animation clips
 * waits in one pending step until the loader reports them. The flags _sceneLoaded,
 * _failAnimReserved and _focusIgnored tie these paths together: they hold back idling, delay a
 * failure until the scene is visible, and keep each unfocus paired with a focus.
 */
#include "features/pigcat/pigcat_tree.h"

#include <random>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "features/rewards/popup_event.h"
#include "ui/hud/paged_label.h"
#include "ui/startup/sound_controller.h"
#include "world/base/utility_objects.h"
#include "world/house/camera_controller.h"
#include "world/house/tree_builder.h"

namespace tmb {

namespace pigcat_tree {

// Asks IsShuttingDown first, so instance() is not called during shutdown; every caller has to
// accept null.
TMBGlobalPigCatContainer* PigCats() {
  TMBGameContextBinder* c =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  return c ? c->pigcatContainer() : nullptr;
}

float Now() {
  return engine::Time::Current().time();
}

// The generator is static, so it is seeded once and all pig cats draw from the same sequence. Both
// bounds are inclusive: whole seconds from 5 to 19.
float NextIdleGap() {
  static std::mt19937 random{std::random_device{}()};
  return static_cast<float>(std::uniform_int_distribution<int>(5, 19)(random));
}

// The key is the animation clip's name. A clip missing from the table, such as "Stand01" or
// "Success", simply plays without sound.
void PlaySound(const std::string& clip) {
  static const std::pair<const char*, const char*> sounds[] = {{"In", "Sounds/sfx/SFX_PigCat_Apper"},
                                                               {"Eat01", "Sounds/sfx/SFX_PigCat_Eat1"},
                                                               {"Eat02", "Sounds/sfx/SFX_PigCat_Eat2"},
                                                               {"Eat03", "Sounds/sfx/SFX_PigCat_Eat3"}};
  for (const auto& [name, sound] : sounds)
    if (clip == name)
      if (TMBControllerSound* s = TMBControllerSound::instance()) s->Play(sound);
}

TMBControllerCamera* Camera() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<TMBControllerCamera>() : nullptr;
}

}  // namespace pigcat_tree

TMBPigCatControl::TMBPigCatControl() {
  AnswerMessage("TouchMeHandler", &TMBPigCatControl::TouchMeHandler);
  AnswerMessage("OnAnimationLoadFinished", &TMBPigCatControl::OnAnimationLoadFinished);
}

// The message handlers are registered again for the copy, and only Collider is taken over. The
// router, subscriptions, pig cat, sign and flags start at their defaults, so a copy never shares
// scene objects with its source; its own Awake connects it.
TMBPigCatControl::TMBPigCatControl(const TMBPigCatControl& o)
    : engine::ComponentOf<TMBPigCatControl>(o), Collider(o.Collider) {
  AnswerMessage("TouchMeHandler", &TMBPigCatControl::TouchMeHandler);
  AnswerMessage("OnAnimationLoadFinished", &TMBPigCatControl::OnAnimationLoadFinished);
}

// The router has to be set before Subscribe, which does nothing without one. The first idle clip
// is put off by a random gap too.
void TMBPigCatControl::Awake() {
  _router = GlobalRouter();
  _nextIdleAnimationTime = pigcat_tree::Now() + pigcat_tree::NextIdleGap();
  Subscribe();
}

void TMBPigCatControl::Subscribe() {
  if (!_router) return;
  TMBGlobalEventRouter& r = *_router;
  using C = TMBPigCatControl;
  subscriptions_.On(r.evt_PigCatStateChanged, this, &C::OnPigCatStateChanged)
      .On(r.evt_TreeLoadingEnded, this, &C::OnTreeLoadingEnded)
      .On(r.evt_SceneLoadingStarted, this, &C::OnSceneLoadStarted)
      .On(r.evt_SceneLoadingAnimationFinished, this, &C::OnSceneLoadingAnimationFinished)
      .On(r.evt_PopupEventStarted, this, &C::OnPopupEventStarted)
      .On(r.evt_PopupEventEnded, this, &C::OnPopupEventEnded);
}

// The balloon is destroyed explicitly because it may hang under the UI camera, where it would
// outlive this object. The pig cat and the sign are children of this object and need no such step.
void TMBPigCatControl::OnDestroy() {
  subscriptions_.Clear();
  _router = nullptr;
  if (engine::SceneObject* t = _talk.get()) t->Destroy();
}

engine::Transform* TMBPigCatControl::Sign() const {
  engine::SceneObject* s = _sign.get();
  return s ? &s->transform() : nullptr;
}

bool TMBPigCatControl::SignVisible() const {
  engine::SceneObject* s = _sign.get();
  return s && s->active_self();
}

engine::Animation* TMBPigCatControl::Anim() const {
  engine::SceneObject* p = _pigCat.get();
  return p ? p->GetComponent<engine::Animation>() : nullptr;
}

// False also covers a pig cat that does not exist or has no loader, so callers need no test of
// their own.
bool TMBPigCatControl::AnimationLoaded() const {
  engine::SceneObject* p = _pigCat.get();
  auto* loader = p ? p->GetComponent<TMBAssetBundleAnimationAttacher>() : nullptr;
  return loader && loader->Loaded();
}

// Without a container the share counts as 0 and gives stage 0. The limits belong to the upper
// stage: 0.39 gives 0, 0.4 gives 1 and 0.7 gives 2.
int32_t TMBPigCatControl::PigCatGrowthIndex() {
  TMBGlobalPigCatContainer* pig = pigcat_tree::PigCats();
  const float done = pig ? pig->CompletePercentage() : 0;
  return done < 0.4f ? 0 : done < 0.7f ? 1 : 2;
}

// Stages count from 0 but clip names from 1, hence the added 1. At 50 % fed the stage is 1, so
// "Idle0" becomes "Idle02".
std::string TMBPigCatControl::StagedClip(const std::string& prefix) {
  return prefix + std::to_string(PigCatGrowthIndex() + 1);
}

// A missing clip leaves the running animation alone and makes no sound, so sound and movement stay
// together.
void TMBPigCatControl::_playAnimation(const std::string& name) {
  engine::Animation* anim = Anim();
  if (!anim || !anim->GetClip(name)) return;
  anim->Play(name);
  pigcat_tree::PlaySound(name);
}

// ---- the pig cat and the sign ----

void TMBPigCatControl::CreatePigCat() {
  if (!_pigCat) {
    engine::SceneObject* p = TMBAssetSources::CreatePrefab(pigCatPrefabPath);
    if (!p) {
      engine::Log::Warning(std::string("The pig cat's template ") + pigCatPrefabPath + " could not be made");
      return;
    }
    p->transform().SetParent(&object().transform(), false);
    _pigCat = p;
    // The loader reports to this object, where the "OnAnimationLoadFinished" message registered in
    // the constructor picks it up.
    if (auto* loader = p->GetComponent<TMBAssetBundleAnimationAttacher>())
      loader->eventReceiver = object_ptr();
  }
  // With clips already present the step is run here instead of waiting for the loader's report.
  if (AnimationLoaded() && _onAnimationLoaded) OnAnimationLoadFinished();
}

// The step is moved out and the member emptied before the call, so it runs once and may itself
// register a new step without that being wiped afterwards.
void TMBPigCatControl::OnAnimationLoadFinished() {
  OnAnimationLoaded step = std::move(_onAnimationLoaded);
  _onAnimationLoaded = nullptr;
  if (step) step();
}

// There is room for one step only, so a newer one replaces a step still waiting. It must be stored
// before CreatePigCat, which may run it at once.
void TMBPigCatControl::RunWhenLoaded(OnAnimationLoaded step) {
  _onAnimationLoaded = std::move(step);
  CreatePigCat();
}

void TMBPigCatControl::PigCatDisable() {
  if (engine::SceneObject* p = _pigCat.get()) p->Destroy();
  _pigCat = nullptr;
}

// The place is held as a reference and looked up again in the callback, since the target may be
// gone when the effect arrives; the effect then stays where it was made. It is removed after 2
// seconds.
void TMBPigCatControl::SignEffect() {
  engine::ObjectRef<engine::SceneObject> at =
      Collider ? Collider : engine::ObjectRef<engine::SceneObject>(object_ptr());
  TMBAssetSources::CreateFXPrefab2(SpawnedEffectSmall, [at](engine::SceneObject* fx) {
    if (!fx) return;
    if (engine::SceneObject* a = at.get()) fx->transform().set_position(a->transform().position());
    fx->Destroy(2.0f);
  });
}

// The wish is stored even while no sign exists or a friend's scene is shown. OnTreeLoadingEnded
// applies it when the sign arrives.
void TMBPigCatControl::SetSignVisibile(bool bVisible) {
  _signVisible = bVisible;
  // A friend's tree never shows the own sign.
  if (engine::SceneObject* s = _sign.get()) s->SetActive(bVisible && state::OwnSceneShown());
}

// _signAsked blocks a second request while the first is still open. It is cleared on every answer,
// also an empty one, so the next tree load can ask again after a failure.
void TMBPigCatControl::OnTreeLoadingEnded() {
  if (_sign || _signAsked) return;
  _signAsked = true;
  engine::ObjectRef<TMBPigCatControl> self(this);
  TMBTreeBuilder::CreatePigCatSign([self](engine::SceneObject* o) {
    TMBPigCatControl* c = self.get();
    if (!c) return;
    c->_signAsked = false;
    if (!o || c->_sign) return;
    o->set_tag("PigCatSign");
    o->transform().SetParent(&c->object().transform(), false);
    c->_sign = o;
    c->SetSignVisibile(c->_signVisible);
  });
}

void TMBPigCatControl::PigCatLeave() {
  PigCatDisable();
  SignEffect();
  SetSignVisibile(true);
}

// ---- once a frame: idling ----

void TMBPigCatControl::Update() {
  engine::SceneObject* p = _pigCat.get();
  if (!_sceneLoaded || !p || !p->active_in_hierarchy() || _failAnimReserved) return;
  engine::Animation* anim = Anim();
  if (!anim || anim->is_playing()) return;
  if (pigcat_tree::Now() >= _nextIdleAnimationTime) {
    _playAnimation(StagedClip("Idle0"));
    // The next gap counts from the start of the idle clip, not from its end.
    _nextIdleAnimationTime = pigcat_tree::Now() + pigcat_tree::NextIdleGap();
  } else {
    _playAnimation(StagedClip("Stand0"));
  }
}

// ---- staged moments ----

void TMBPigCatControl::PigCatEntry() {
  engine::ObjectRef<TMBPigCatControl> self(this);
  RunWhenLoaded([self] {
    TMBPigCatControl* c = self.get();
    if (!c || !c->_pigCat) return;
    engine::Animation* anim = c->Anim();
    auto clip = anim ? anim->GetClip("In") : nullptr;
    const float seconds = clip ? clip->length() : EntranceWithoutClipSeconds;
    if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance)
      queue->AddEvent(TMBPopupEvent(TMBPopupEvent_Type::PigCatEntrance, {}, seconds));
    // Out of sight until its moment comes.
    c->_pigCat->SetActive(false);
  });
}

// The reservation is made before the scene test: during loading the call ends here, and
// OnSceneLoadingAnimationFinished calls again once the flag is found set. Until the show ends the
// flag also keeps Update and the Waiting state from disturbing the pig cat.
void TMBPigCatControl::FailAnimation() {
  _failAnimReserved = true;
  if (!_sceneLoaded) return;
  auto queue = [] {
    if (TMBControllerPopupEvent* q = TMBControllerPopupEvent::instance)
      if (!q->Contains(TMBPopupEvent_Type::PigCatFailedAnim))
        q->AddEvent(TMBPopupEvent(TMBPopupEvent_Type::PigCatFailedAnim, {}, FailureSeconds));
  };
  if (_pigCat && AnimationLoaded())
    queue();
  else
    RunWhenLoaded(queue);
}

// Both directions must be called in pairs, since on disables camera control and off enables it
// again. Switching off does not move the camera back; the failure's end does that itself with
// RollBack.
void TMBPigCatControl::Focus(bool on) {
  engine::SceneObject* p = _pigCat.get();
  TMBDarkPlane* dark = TMBDarkPlane::Instance();
  if (on) {
    if (dark) {
      dark->Enable();
      if (p) dark->Highlight(p, true);
    }
    if (TMBControllerCamera* camera = pigcat_tree::Camera(); camera && p)
      camera->Focus(&p->transform(), TMBControllerCamera::FocusTypes::PigCatEntrance, true);
    if (_router) _router->evt_PigCatFocusStarted.Fire();
    TMBGlobalUtil::DisableCameraControl();
    return;
  }
  if (dark) {
    if (p) dark->Highlight(p, false);
    dark->Disable();
  }
  if (_router) _router->evt_PigCatFocusFinished.Fire();
  TMBGlobalUtil::EnableCameraControl();
}

void TMBPigCatControl::OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>&) {
  if (type == TMBPopupEvent_Type::PigCatEntrance) {
    // The choice is kept until the event ends. If the scene finishes loading in between, the end
    // still knows that no focus was taken and releases none.
    _focusIgnored = !_sceneLoaded;
    SetSignVisibile(false);
    if (engine::SceneObject* p = _pigCat.get()) p->SetActive(true);
    if (!_focusIgnored) {
      Focus(true);
      SignEffect();
    }
    _playAnimation("In");
  } else if (type == TMBPopupEvent_Type::PigCatFailedAnim) {
    // The pig cat may have been removed while the event waited in the queue, so it is made again
    // if needed.
    CreatePigCat();
    _focusIgnored = !_sceneLoaded;
    // Without a visible scene there is neither focus nor balloon, but the event's end still sends
    // the pig cat away.
    if (_focusIgnored) return;
    Focus(true);
    if (engine::Animation* anim = Anim()) {
      const std::string fail = StagedClip("Fail0");
      if (anim->GetClip(fail)) {
        // The second clip follows the first: at stage 0 "Fail01" plays, then "Fail01_Loop" holds
        // the pose until the event ends.
        anim->PlayQueued(fail);
        anim->PlayQueued(fail + "_Loop");
      }
    }
    if (engine::SceneObject* balloon = TMBAssetSources::CreateUIPrefab(talkPrefabPath)) {
      _talk = balloon;
      if (auto* label = balloon->GetComponentInChildren<TMBUIPagedLabel>())
        label->Set({TMBLocalization::Get("@PigCatFailure")});
      TMBUIBinder* ui = TMBUIBinder::Existing();
      if (engine::Camera* cam = ui ? ui->camera() : nullptr)
        balloon->transform().SetParent(&cam->object().transform(), false);
      balloon->transform().set_local_position({60, 50, -50});
      balloon->transform().set_local_scale(engine::Vector3::one());
      balloon->SetLayerRecursively(engine::LayerMask::NameToLayer("UIEvent"));
    }
  }
}

void TMBPigCatControl::OnPopupEventEnded(TMBPopupEvent_Type type, const std::vector<std::any>&) {
  if (type == TMBPopupEvent_Type::PigCatEntrance) {
    if (_focusIgnored) return;
    Focus(false);
    // The camera is left on the pig cat here, because the window opened by this event takes over
    // from the entrance focus.
    if (_router) _router->evt_PigCatOpenUI.Fire();
  } else if (type == TMBPopupEvent_Type::PigCatFailedAnim) {
    if (!_focusIgnored) {
      if (TMBControllerCamera* camera = pigcat_tree::Camera()) camera->RollBack();
      Focus(false);
    }
    // Runs even when the focus was ignored, so the sign replaces the pig cat in either case. The
    // reservation is dropped last, which lets later state changes act again.
    PigCatLeave();
    if (engine::SceneObject* t = _talk.get()) t->Destroy();
    _talk = nullptr;
    _failAnimReserved = false;
  }
}

void TMBPigCatControl::SuccessAnimation() {
  engine::SceneObject* p = _pigCat.get();
  engine::Animation* anim = Anim();
  if (!p || !p->active_in_hierarchy() || !anim) return;
  anim->Rewind();
  anim->PlayQueued("Success");
  anim->PlayQueued("Success_Loop");
}

// When this feeding completed the quest, the success clips are queued behind the eating clip. The
// returned length covers the eating clip alone.
float TMBPigCatControl::EatAnimation() {
  engine::SceneObject* p = _pigCat.get();
  engine::Animation* anim = Anim();
  if (!p || !p->active_in_hierarchy() || !anim) return 0;
  const std::string eat = StagedClip("Eat0");
  _playAnimation(eat);
  TMBGlobalPigCatContainer* pig = pigcat_tree::PigCats();
  if (pig && pig->LocalState() == TMBPigCatState::Finished) SuccessAnimation();
  auto clip = anim->GetClip(eat);
  return clip ? clip->length() : 0;
}

void TMBPigCatControl::TouchMeHandler() {
  if (_router) _router->evt_PigCatTouched.Fire();
}

// ---- states ----

void TMBPigCatControl::OnSceneLoadingAnimationFinished() {
  _sceneLoaded = true;
  if (_failAnimReserved) FailAnimation();
}

void TMBPigCatControl::OnPigCatStateChanged(TMBPigCatState state) {
  switch (state) {
    case TMBPigCatState::Unavailable:
      SetSignVisibile(false);
      PigCatDisable();
      break;
    case TMBPigCatState::Waiting:
      // The failure show still needs the pig cat; PigCatLeave brings back the sign when it ends.
      if (_failAnimReserved) break;
      if (_pigCat) {
        PigCatDisable();
        SignEffect();
      }
      SetSignVisibile(true);
      break;
    case TMBPigCatState::Started: {
      // A new visit drops an old reservation, which would otherwise keep Update from idling.
      _failAnimReserved = false;
      TMBGlobalPigCatContainer* pig = pigcat_tree::PigCats();
      const float visit =
          TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat("DEFAULT_PIGCAT_EXPIRE_TIME");
      // A visit that began at most a minute ago makes its entrance; a later one is simply there.
      if (pig && state::CoolTime(pig->LocalExpireTime()) + 60 >= visit) {
        PigCatEntry();
      } else {
        SetSignVisibile(false);
        CreatePigCat();
      }
      break;
    }
    case TMBPigCatState::Finished:
      SuccessAnimation();
      break;
    case TMBPigCatState::Failed:
      FailAnimation();
      break;
    case TMBPigCatState::WaitResponse:
      break;
  }
}

// Shows the end result of a state without its staging: a failed visit is just the sign, with no
// failure show, and a started one has no entrance.
void TMBPigCatControl::SetInitialState(TMBPigCatState state) {
  engine::ObjectRef<TMBPigCatControl> self(this);
  switch (state) {
    case TMBPigCatState::Unavailable:
    case TMBPigCatState::Waiting:
    case TMBPigCatState::Failed:
      SetSignVisibile(true);
      PigCatDisable();
      break;
    case TMBPigCatState::Started:
      SetSignVisibile(false);
      RunWhenLoaded([self] {
        // Once stopped, nothing is playing, so Update picks the standing or idle clip as soon as
        // the scene has loaded.
        if (TMBPigCatControl* c = self.get())
          if (engine::Animation* a = c->Anim()) a->Stop();
      });
      break;
    case TMBPigCatState::Finished:
      SetSignVisibile(false);
      RunWhenLoaded([self] {
        TMBPigCatControl* c = self.get();
        engine::Animation* a = c ? c->Anim() : nullptr;
        if (!a) return;
        // Queues the clips directly, without the test for an active pig cat that SuccessAnimation
        // makes.
        a->Stop();
        a->Rewind();
        a->PlayQueued("Success");
        a->PlayQueued("Success_Loop");
      });
      break;
    case TMBPigCatState::WaitResponse:
      break;
  }
}

}  // namespace tmb
