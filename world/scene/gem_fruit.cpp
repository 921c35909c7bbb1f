/*
 * Drives the tree's gem fruit from scene load to reward. One component shows the fruit's ripe or
 * unripe look and plays the pick effects; the controller creates it with its bubble and holds both
 * through handles. Fruit data lives in the container, and a timed poll copies its state onto the
 * scene objects. A tap sends a pick request, and the reply updates container, mail and balances
 * before the effect starts. The effect's end callback then launches the gems. Objects are torn
 * down when a scene starts loading and built again once the loading animation has finished in the
 * own scene.
 */
#include "world/scene/gem_fruit.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/house_containers.h"
#include "data/state/mail_container.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/shop.tmb.h"
#include "world/base/touch.h"
#include "world/base/world_services.h"
#include "world/house/factory.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/house/tree_builder.h"

namespace tmb {

namespace {

constexpr int32_t kRewardCelebration02 = 4;

}  // namespace

// ---- the fruit ----

void TMBGemFruit::Awake() {
  Child_0 = object().FindDescendant("Child_0");
  Child_1 = object().FindDescendant("Child_1");
  Child_5 = object().FindDescendant("Child_5");
  if (engine::SceneObject* c = Child_0.get()) c->SetActive(false);
}

// Does nothing for a null root or one without an "Idle" clip, so callers can pass a child that was
// not found. Wrap mode and speed are set before Play, so the clip loops.
void TMBGemFruit::PlayIdleAnimation(engine::SceneObject* root) {
  auto* anim = root ? root->GetComponent<engine::Animation>() : nullptr;
  if (!anim || !anim->HasClip("Idle")) return;
  if (engine::AnimationState* s = anim->GetState("Idle")) {
    s->set_wrap_mode(engine::WrapMode::kLoop);
    s->set_speed(1);
  }
  anim->Play("Idle");
}

// Swaps the visible child, Child_5 for ripe and Child_1 for unripe. Poll repeats this call on each
// pass while the fruit stays ripe, so it has to remain repeatable.
void TMBGemFruit::SetPickable() {
  if (engine::SceneObject* c = Child_1.get()) c->SetActive(false);
  if (engine::SceneObject* c = Child_5.get()) c->SetActive(true);
  PlayPickable();
}

void TMBGemFruit::SetNotPickable() {
  if (engine::SceneObject* c = Child_1.get()) c->SetActive(true);
  if (engine::SceneObject* c = Child_5.get()) c->SetActive(false);
  PlayNotPickable();
}

// Reads the look from the scene instead of a separate flag; a missing Child_5 counts as unripe.
bool TMBGemFruit::ripeShown() const {
  const engine::SceneObject* c = Child_5.get();
  return c && c->active_self();
}

void TMBGemFruit::PlayPickEffect(std::function<void()> onEnded) {
  StartRoutine("PickEffect", PickEffect(std::move(onEnded)));
}

// The callback holds a handle to the fruit's object, because the fruit may be gone by the time the
// prefab is ready. In that case the effect is destroyed at once; otherwise it rides on the fruit
// and is removed after two seconds.
void TMBGemFruit::PutEffect(const std::string& path, engine::Vector3 local) {
  engine::ObjectRef<engine::SceneObject> self(object_ptr());
  TMBGlobalFactory::CreateFXPrefab2(path, [self, local](engine::SceneObject* fx) {
    if (!fx) return;
    if (!self) {
      fx->runtime().Destroy(fx);
      return;
    }
    fx->SetParent(self.get(), false);
    fx->transform().set_local_position(local);
    fx->runtime().Destroy(fx, 2.0f);
  });
}

// The callback fires one second in, right after the second effect is requested, not when the
// effects have vanished. It is taken by value so that it stays alive in the routine across the
// wait.
engine::Routine TMBGemFruit::PickEffect(std::function<void()> onEnded) {
  PutEffect(Fx_Fruit_05to06, {0, 0, 0});
  co_await engine::WaitSeconds{1.0f};
  PutEffect(Fx_Furniture_Put, {0, -1.5f, 0});
  if (onEnded) onEnded();
}

// ---- the controller ----

TMBControllerGemFruit::TMBControllerGemFruit() {
  // The name must equal the value of gemFruitTouchHandler, since the fruit's touch component and
  // the bubble both reach the handler by that string.
  AnswerMessage("GemFruitTouchedHandler", &TMBControllerGemFruit::GemFruitTouchedHandler);
}

void TMBControllerGemFruit::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  if (!b) return;
  // Container and network are stored before the router check, so they are available even when no
  // events can be subscribed to. All three may stay null, which is why later methods test them.
  router = b->router();
  container = b->GemFruit();
  network = b->Network();
  if (!router) return;
  subscriptions_.On(router->evt_GemFruitBadgeClicked, this, &TMBControllerGemFruit::OnBadgeClicked);
  subscriptions_.On(router->evt_CheckShowGemFruitAlert, this, &TMBControllerGemFruit::OnCheckShowAlert);
  subscriptions_.On(router->evt_SceneLoadingStarted, this, &TMBControllerGemFruit::OnSceneLoadingStarted);
  subscriptions_.On(router->evt_SceneLoadingAnimationFinished, this,
                    &TMBControllerGemFruit::OnSceneLoadingAnimationFinished);
  subscriptions_.On(router->evt_NetworkRpyGetFruitList, this, &TMBControllerGemFruit::OnRpyGetFruitList);
  subscriptions_.On(router->evt_NetworkRpyPickFruit, this, &TMBControllerGemFruit::OnRpyPickFruit);
  subscriptions_.On(router->evt_NetworkBuyGemTransactionCompleted, this,
                    &TMBControllerGemFruit::OnBuyGemCompleted);
}

void TMBControllerGemFruit::OnDestroy() {
  if (router && !TMBGlobalBinder::IsShuttingDown()) {
    subscriptions_.Clear();
  }
  DestroyObjects();
}

bool TMBControllerGemFruit::IsGemFruitValid() const {
  return container && container->GetValidGemFruit() != nullptr;
}

// Ripe needs a valid fruit, a network and a cool time of exactly 0. Without a network the answer
// is false, so a tap on a valid fruit ends in the wait text.
bool TMBControllerGemFruit::IsGemFruitPickable() const {
  const TMBGemFruitProperty* f = container ? container->GetValidGemFruit() : nullptr;
  return f && network && network->GetCoolTime(f->coolTime) == 0;
}

int64_t TMBControllerGemFruit::GetFruitGuid() const {
  const TMBGemFruitProperty* f = container ? container->GetValidGemFruit() : nullptr;
  return f ? f->guid : 0;
}

void TMBControllerGemFruit::SendToIcon(const char* message) {
  if (engine::SceneObject* i = icon_.get()) i->SendMessage(message);
}

template <class T>
void TMBControllerGemFruit::SendToIcon(const char* message, T arg) {
  if (engine::SceneObject* i = icon_.get()) i->SendMessage(message, std::move(arg));
}

void TMBControllerGemFruit::CreateObjects() {
  TMBTree* tree = house::CurrentTree();
  engine::SceneObject* top = tree ? tree->top.get() : nullptr;
  if (!top) return;
  // Each build takes a new number, and DestroyObjects raises it too. If build 1 is still loading
  // when the scene is torn down, build_ becomes 2, and the late template fails the comparison and
  // is destroyed.
  const int build = ++build_;
  engine::ObjectRef<engine::SceneObject> topRef(top);
  TMBTreeBuilder::CreateGemFruit([this, build, topRef](engine::SceneObject* o) {
    if (!o) return;
    // A template that arrives after the house changed again has nothing to stand on.
    if (build != build_ || !topRef) {
      o->runtime().Destroy(o);
      return;
    }
    o->set_name("GemFruit");
    o->SetParent(topRef.get(), false);
    o->transform().set_local_position({0.5f, 5.5f, 0});
    auto* touch = o->GetComponent<TMBTouch>();
    if (!touch) touch = o->AddComponent<TMBTouch>();
    // The listener is the controller's object, not the fruit, because the controller answers the
    // touch message.
    touch->listener = object_ptr();
    touch->touchMeHandler = gemFruitTouchHandler;
    // The template's own component would keep its settings; a fresh one finds the children anew.
    if (auto* old = o->GetComponent<TMBGemFruit>()) o->runtime().DestroyImmediate(old);
    _comp = o->AddComponent<TMBGemFruit>();
    gemFruit_ = o;
    {
      // The bubble gets the same listener and handler as the fruit, so tapping either does the
      // same. If no bubble is made, icon_ stays empty and Poll returns early.
      engine::SceneObject* i = createIcon(bubbleIconPrefab, o, object_ptr(), gemFruitTouchHandler);
      if (i) {
        if (TMBUIBinder* ui = TMBUIBinder::Existing())
          if (engine::SceneObject* root = ui->icons()) i->SetParent(root, false);
        i->transform().set_local_scale({0.014f, 0.014f, 1});
        i->set_name("GemFruitIcon");
        icon_ = i;
      }
    }
    _lastUpdatedTime = -_updateInterval;
    Poll();
  });
}

// Raising build_ first outdates a template still on its way, which would otherwise put a fruit
// into the next scene.
void TMBControllerGemFruit::DestroyObjects() {
  ++build_;
  if (engine::SceneObject* o = gemFruit_.get()) o->runtime().Destroy(o);
  if (engine::SceneObject* i = icon_.get()) i->runtime().Destroy(i);
  gemFruit_ = nullptr;
  icon_ = nullptr;
  _comp = nullptr;
  // An effect cut short by the scene change never reports its end.
  _gemFruitPicking = false;
}

void TMBControllerGemFruit::Update() {
  const float now = runtime().time().time();
  // The comparison is strict: with an interval of 1, a pass at 5.0 is followed by the first frame
  // later than 6.0. Setting the stamp to minus the interval forces a poll on the next frame, as
  // 0.5 - (-1) is 1.5.
  if (now - _lastUpdatedTime <= _updateInterval) return;
  Poll();
}

void TMBControllerGemFruit::Poll() {
  TMBGemFruit* fruit = _comp.get();
  if (!fruit || !icon_) return;
  _lastUpdatedTime = runtime().time().time();
  // The pick reply has already written the new cool time, so polling on during the effect would
  // turn the fruit unripe too early.
  if (_gemFruitPicking) return;
  if (IsGemFruitValid()) {
    if (IsGemFruitPickable()) {
      fruit->SetPickable();
      SendToIcon("ActiveIcon", true);
    } else {
      // A valid but unripe fruit sends the bubble no message, so a wait text opened by a tap stays
      // until its own timer closes it.
      fruit->SetNotPickable();
    }
    return;
  }
  fruit->SetNotPickable();
  if (container && container->DonShowCheckOption()) {
    SendToIcon("Deactive");
  } else {
    SendToIcon("ActiveIcon", false);
  }
}

// A tap has three outcomes: the alert without a valid fruit, a pick request for a ripe one, and
// the wait text otherwise, also while a pick effect is running.
void TMBControllerGemFruit::GemFruitTouchedHandler() {
  const TMBGemFruitProperty* f = container ? container->GetValidGemFruit() : nullptr;
  if (!f) {
    if (router) router->evt_ShowGemFruitAlert.Fire();
    return;
  }
  if (IsGemFruitPickable() && !_gemFruitPicking) {
    if (network) network->ReqPickFruit(f->guid);
    return;
  }
  const std::string text =
      f->remainCount == 0 ? TMBLocalization::Get("@GemFruit_WaitCoolTimeMessage2")
                          : TMBFormat(TMBLocalization::Get("@GemFruit_WaitCoolTimeMessage"), f->remainCount);
  SendToIcon("ActiveBubble", text);
  // Restarts the two-second countdown. With taps at 0 and 1.5 seconds the bubble closes at 3.5;
  // without the stop, the first timer would close it at 2.
  StopRoutine("DelayDeactiveIcon");
  StartRoutine("DelayDeactiveIcon", DelayDeactiveIcon());
}

engine::Routine TMBControllerGemFruit::DelayDeactiveIcon() {
  co_await engine::WaitSeconds{2.0f};
  SendToIcon("Deactive");
}

// A ripe fruit is not picked from the badge; its object is handed to the focus event. Other cases
// share the tap handler's alert or wait text.
void TMBControllerGemFruit::OnBadgeClicked() {
  if (IsGemFruitValid() && IsGemFruitPickable()) {
    if (router) router->evt_GemFruitFocused.Fire(gemFruit_.get());
    return;
  }
  GemFruitTouchedHandler();
}

void TMBControllerGemFruit::OnCheckShowAlert(bool dontShow) {
  if (container) container->SetDonShowCheckOption(dontShow);
}

void TMBControllerGemFruit::OnSceneLoadingStarted() {
  DestroyObjects();
}

void TMBControllerGemFruit::OnSceneLoadingAnimationFinished() {
  if (!house::IsMyScene()) return;
  CreateObjects();
  // If the template has not arrived yet, there is no icon and these messages are dropped; the Poll
  // at the end of the build then sets the state.
  if (!IsGemFruitValid()) return;
  if (IsGemFruitPickable()) {
    SendToIcon("ActiveIcon", true);
  } else {
    SendToIcon("Deactive");
  }
}

void TMBControllerGemFruit::OnRpyGetFruitList(const M_RpyGetFruitlist*) {
  // The network front has put the list's fruits into the container already (list code only); the
  // fruit shows the change on its next poll.
  _lastUpdatedTime = -_updateInterval;
}

void TMBControllerGemFruit::OnRpyPickFruit(const M_RpyPickFruit* msg) {
  if (!msg) return;
  if (msg->Result() != M_RpyPickFruit::Types::Result::RESULT_SUCCESS) {
    if (network)
      network->showErrorMessage(M_RpyPickFruit::MsgFieldNumber, static_cast<int32_t>(msg->Result()));
    return;
  }
  // The state is the server's from now on, whatever becomes of the effect below: a scene change
  // while it plays would otherwise lose the fruit's new times, the notice and the gems. A field the
  // reply leaves out keeps the held value: an absent expiry read as 0 would end the fruit.
  if (container)
    for (const TMBGemFruitProperty& held : container->Fruits()) {
      // A guid the container does not hold changes nothing here, and the rest of the reply is
      // still handled.
      if (held.guid != msg->Frtguid()) continue;
      container->Update(held.guid, msg->HasCoolTime() ? msg->CoolTime() : held.coolTime,
                        msg->HasExpireTime() ? msg->ExpireTime() : held.expireTime,
                        msg->HasPickCount() ? msg->PickCount() : held.pickCount,
                        msg->HasRemainCount() ? msg->RemainCount() : held.remainCount);
      break;
    }
  if (msg->HasMail()) {
    const Mail& m = msg->Mail();
    TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
    if (TMBGlobalMailContainer* mails = ctx ? ctx->mailContainer() : nullptr)
      mails->AddNotice(TMBMailRecord{m.Mguid(), m.State(), m.Message(), m.FromKakaoid(), m.FromNickname(),
                                     m.FromUrl(), m.RegTime(), m.Itemid(), m.Cashshopid()});
  }
  const TMBBalanceRecord totals = TMBReplyTotals(*msg);
  const std::optional<int32_t> cash = totals.cash;
  const int32_t delta = msg->DeltaCash();
  // The gem icon lands with this reply's total after the pick: a later reply's stays over it.
  std::optional<uint64_t> takenAt;
  // With a delta of 0 the balances stay untouched, takenAt stays empty and CreateRewardGem later
  // returns without gems.
  if (delta != 0)
    if (TMBGlobalUserInfo* u =
            TMBGlobalBinder::instance() ? TMBGlobalBinder::instance()->UserInfo() : nullptr) {
      takenAt = u->MyInfo.TakeBalanceStamp();
      u->MyInfo.ApplyBalancesTakenAt(totals, *takenAt);
    }
  // Without a fruit in the scene the data above is already stored and just the show is skipped.
  // The picking flag is set after this check, since the effect's callback is what clears it.
  TMBGemFruit* fruit = _comp.get();
  if (!fruit) return;
  _gemFruitPicking = true;
  TMBWorldSound::Play("Sounds/sfx/SFX_Shop_GemFruit");
  engine::ObjectRef<TMBControllerGemFruit> self(this);
  fruit->PlayPickEffect([self, cash, delta, takenAt] {
    TMBControllerGemFruit* c = self.get();
    if (!c) return;
    c->SendToIcon("Deactive");
    if (TMBGemFruit* f = c->_comp.get()) {
      f->SetNotPickable();
      // The gems start 0.1 seconds after the callback, about 1.1 seconds after the reply, from
      // where the fruit stands at that moment.
      c->CreateRewardGem(f->transform().position(), false, cash, delta, 0.1f, takenAt);
    }
    c->_gemFruitPicking = false;
  });
}

// Buying a period item can change the fruits, so the list is requested anew; its reply makes the
// next frame poll.
void TMBControllerGemFruit::OnBuyGemCompleted(const M_RpyBuyGem* msg) {
  if (!msg || msg->Result() != M_RpyBuyGem::Types::Result::RESULT_SUCCESS || !network) return;
  if (TMBMetaDataBinder::instance().cashShopMetaData().IsPeriodCashShopId(msg->Cashshopid()))
    network->ReqGetFruitlist();
}

void TMBControllerGemFruit::CreateRewardGem(engine::Vector3 source, bool isSourceUI,
                                            std::optional<int32_t> cash, int32_t delta, float delayTime,
                                            std::optional<uint64_t> takenAt) {
  if (delta == 0) return;
  StartRoutine("RewardGem", RewardGem(source, isSourceUI, cash, delta, delayTime, takenAt));
}

engine::Routine TMBControllerGemFruit::RewardGem(engine::Vector3 source, bool isSourceUI,
                                                 std::optional<int32_t> cash, int32_t delta, float delay,
                                                 std::optional<uint64_t> takenAt) {
  if (delay > 0) co_await engine::WaitSeconds{delay};
  TMBWorldSound::Play("Sounds/sfx/SFX_Shop_GemBuy");
  // The target is looked up after the delay, so it fits the interface and scene of that moment. It
  // stays at the origin when no interface or target exists.
  engine::Vector3 target{0, 0, 0};
  if (TMBUIBinder* ui = TMBUIBinder::Existing()) {
    engine::SceneObject* t = house::IsMyScene() ? ui->rewardGemTarget.get() : ui->rewardHelpTarget.get();
    if (t) target = t->transform().position();
  }
  TMBGlobalFactory::CreateRewardGem(source, isSourceUI, target, true, cash, delta, kRewardCelebration02,
                                    takenAt);
}

}  // namespace tmb
