// The windows after a visit: the reward of a finished one, and the wait for the next with its early
// start.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/state_common.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "enums/common.tmb.h"
#include "features/pigcat/pigcat_controller.h"
#include "features/pigcat/pigcat_window_parts.h"
#include "features/pigcat/pigcat_windows.h"
#include "protocol/front/network.h"
#include "ui/hud/passive_skill_indicator.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"

namespace tmb {

using namespace pigcat_win::names;

// ---- TMBUIPigCatSuccessUI ----

TMBUIPigCatSuccessUI::TMBUIPigCatSuccessUI() {
  // The message name is registered in both constructors; keep the two in step.
  _identifier = "PigCatSuccess";
  AnswerMessage("OnClickClose", &TMBUIPigCatSuccessUI::OnClickClose);
}

// Takes over nothing but the base part. The copy gets its own widgets and subscriptions in its
// Awake.
TMBUIPigCatSuccessUI::TMBUIPigCatSuccessUI(const TMBUIPigCatSuccessUI& o)
    : engine::ComponentOf<TMBUIPigCatSuccessUI, TMBUIWindowBase>(o) {
  AnswerMessage("OnClickClose", &TMBUIPigCatSuccessUI::OnClickClose);
}

// Builds the parts and subscribes in one go, with no flag against a second run, so it relies on
// being called once per object. Without a router the window still works but hears no events.
void TMBUIPigCatSuccessUI::Awake() {
  _router = GlobalRouter();
  SceneObject* root = &object();
  pw::Frame(root, {560, 520});
  bellLabel = pw::Label(root, "BellLabel", {0, 150}, {400, 48}, 30);
  ui::RectTransform* panel = pw::Part(root, "ProductIconPanel", {0, 20}, {540, 100});
  // Reuses a panel already on the object and adds one only where there is none.
  productIconPanel = panel->object().GetComponent<TMBUIProductIconPanel>();
  if (!productIconPanel) productIconPanel = panel->object().AddComponent<TMBUIProductIconPanel>();
  completeEffectParent = pw::Obj(pw::Part(root, "CompleteEffect", {0, 0}, {560, 520}));
  collectButton = pw::Press(root, "Collect", {0, -180}, {220, 70});
  pw::Label(&collectButton->object(), "Caption", {0, 0}, {200, 60}, 26)
      ->set_text(TMBLocalization::Get("@PigCatUIComplete"));
  closeButton = pw::CloseButton(*this, {250, 230});
  // The button's listener keeps an object reference and checks it on each press, so it never calls
  // into a window that is gone.
  engine::ObjectRef<TMBUIPigCatSuccessUI> self(this);
  collectButton->on_click().AddListener([self] {
    if (TMBUIPigCatSuccessUI* me = self.get()) me->OnPigCatComplete();
  });
  if (_router)
    subscriptions_.On(_router->evt_AllWindowsClose, this, &TMBUIPigCatSuccessUI::OnClickClose)
        .On(_router->evt_PigCatCompleted, this, &TMBUIPigCatSuccessUI::OnPigCatCompleted);
}

// Takes back the completion effect of an earlier opening, fills in the bells and announces the
// window last, once its content stands. Without a container the reward reads as 0.
void TMBUIPigCatSuccessUI::OnEnable() {
  TMBUIWindowBase::OnEnable();
  shown_ = true;
  TMBKilnUI::BeginModal(&object(), object().GetComponent<ui::Canvas>());
  pw::Show(completeEffectParent.get(), false);
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  if (ui::Text* b = bellLabel.get())
    b->set_text(TMBLocalizedFormat("@PigCatBellCountFormat", pig ? pig->RewardBellMax : 0));
  if (_router) _router->evt_ShowGlobalBottomButtons.Fire(false);
  pw::FocusOnTagged("PigCat", TMBControllerCamera::FocusTypes::PigCat);
  if (_router) {
    _router->evt_GlobalDialogActivated.Fire(&object());
    _router->evt_PigCatUIOpened.Fire(true);
  }
}

void TMBUIPigCatSuccessUI::OnDisable() {
  TMBKilnUI::EndModal(&object());
  TMBUIWindowBase::OnDisable();
  StopRoutine("CloseLater");
  // The announcement that the window has closed is sent here and not in OnClickClose, so it goes
  // out once whichever way the window was closed. Nothing is sent while the game is shutting down.
  if (shown_ && !TMBGlobalBinder::IsShuttingDown()) pw::Announce(_router, &object(), false);
  shown_ = false;
}

void TMBUIPigCatSuccessUI::OnDestroy() {
  subscriptions_.Clear();
  TMBUIWindowBase::OnDestroy();
}

// The check on _active makes a second close harmless, for instance when the player closes the
// window by hand while the timer is still waiting.
void TMBUIPigCatSuccessUI::OnClickClose() {
  if (!_active) return;
  TMBUIWindowBase::OnClickClose();
  pw::RollBackCamera();
}

// Asks the controller to complete the visit and leaves the window open; evt_PigCatCompleted brings
// the effect and the closing.
void TMBUIPigCatSuccessUI::OnPigCatComplete() {
  if (TMBControllerPigcat* c = TMBControllerPigcat::Instance()) c->ReqComplete();
}

void TMBUIPigCatSuccessUI::OnPigCatCompleted() {
  pw::Show(completeEffectParent.get(), true);
  if (TMBControllerSound* s = TMBControllerSound::instance()) s->Play(pw::kCompleteSound);
  // The routine is started by name because OnDisable stops it by the same name.
  StartRoutine("CloseLater", CloseLater());
}

engine::Routine TMBUIPigCatSuccessUI::CloseLater() {
  // Uses the main window's constant, so both windows stay open equally long after completion.
  co_await engine::WaitSeconds{TMBUIPigCatUI::kCloseAfterCompletion};
  OnClickClose();
}

// ---- TMBUIPigCatFailureUI ----

TMBUIPigCatFailureUI::TMBUIPigCatFailureUI() {
  _identifier = "PigCatFailure";
  AnswerMessage("OnClickClose", &TMBUIPigCatFailureUI::OnClickClose);
}

// Only the update interval is carried over; the widgets, the skill indicator and the subscriptions
// belong to each window alone.
TMBUIPigCatFailureUI::TMBUIPigCatFailureUI(const TMBUIPigCatFailureUI& o)
    : engine::ComponentOf<TMBUIPigCatFailureUI, TMBUIWindowBase>(o), updateInterval(o.updateInterval) {
  AnswerMessage("OnClickClose", &TMBUIPigCatFailureUI::OnClickClose);
}

void TMBUIPigCatFailureUI::Awake() {
  _router = GlobalRouter();
  SceneObject* root = &object();
  pw::Frame(root, {560, 560});
  TimeLabel = pw::Label(root, "TimeLabel", {0, 190}, {400, 44}, 28);
  ui::RectTransform* bubble = pw::Part(root, "SpeechBubble", {0, 120}, {400, 60});
  speechBubbleGO = pw::Obj(bubble);
  // The bubble's text is set once and never changes. OnEnable only decides whether the bubble
  // shows.
  pw::Label(&bubble->object(), "Text", {0, 0}, {380, 56}, 22)
      ->set_text(TMBLocalization::Get("@PigCatFailure"));
  ui::RectTransform* panel = pw::Part(root, "ProductIconPanel", {0, 20}, {540, 100});
  productIconPanel = panel->object().GetComponent<TMBUIProductIconPanel>();
  if (!productIconPanel) productIconPanel = panel->object().AddComponent<TMBUIProductIconPanel>();
  // The indicator of the cats' cool-time skill, in the frame's top right corner.
  skillSlot = TMBKilnUI::Rect(root, "PassiveSkills", {220, 265}, {60, 40})->object_ptr();
  finishNowButton = pw::Press(root, "FinishNow", {0, -190}, {240, 72});
  finishNowNumCash = pw::Label(&finishNowButton->object(), "Cash", {20, 0}, {160, 56}, 26);
  closeButton = pw::CloseButton(*this, {250, 250});
  engine::ObjectRef<TMBUIPigCatFailureUI> self(this);
  finishNowButton->on_click().AddListener([self] {
    if (TMBUIPigCatFailureUI* me = self.get()) me->OnClickFinishNow();
  });
  // The window listens for the state change alone, which closes it as soon as a visit starts.
  if (_router)
    subscriptions_.On(_router->evt_PigCatStateChanged, this, &TMBUIPigCatFailureUI::OnPigCatStateChanged);
}

void TMBUIPigCatFailureUI::OnEnable() {
  TMBUIWindowBase::OnEnable();
  shown_ = true;
  TMBKilnUI::BeginModal(&object(), object().GetComponent<ui::Canvas>());
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  // The bubble speaks of a failure, so it shows only after a failed visit and not during an
  // ordinary wait.
  pw::Show(speechBubbleGO.get(), pig && pig->LocalState() == TMBPigCatState::Failed);
  if (_router) _router->evt_ShowGlobalBottomButtons.Fire(false);
  pw::FocusOnTagged("PigCatSign", TMBControllerCamera::FocusTypes::PigCatSign);
  // What the cats' cool-time skill takes off the wait: its cats on the indicator, the time in its line.
  TMBGlobalCatSkillContainer* skills = pw::Skills();
  SceneObject* slot = skillSlot.get();
  if (slot && skills && skills->IsContainPassiveSkill(passiveTypes)) {
    // Created at the first opening that needs it and reused by later ones.
    if (!skillIndicator) skillIndicator = TMBUICatPassiveSkillIndicator::OnCanvas(slot);
    std::vector<std::string> lines;
    // Every type adds a line, even an empty one, because the lines are handed over next to
    // passiveTypes and have to match it by position. Skipping a type would move the later texts to
    // the wrong skill.
    for (PassiveType type : passiveTypes) {
      std::string line;
      const TMBPassiveSkillMetaData* desc =
          TMBMetaDataBinder::instance().passiveSkillMetaData().GetData(type);
      if (type == PASSIVE_PIGCAT_COOLTIME_PER && desc && skills->IsContainPassiveSkill(type)) {
        const float cool =
            TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat("DEFAULT_PIGCAT_COOL_TIME");
        // The skill's effect is worked out on the default wait. The sign is dropped because the
        // text names an amount of time, so -600 and 600 read the same.
        const float change = std::abs(skills->GetSkillValue(type, cool));
        line = TMBFormat(
            TMBLocalization::Get(desc->additionalDescription),
            TMBGlobalUtil::AddKoreanIKA(TMBGlobalUtil::MakeTimeString(state::CountdownSeconds(change))));
      }
      lines.push_back(std::move(line));
    }
    pw::Show(slot, true);
    if (TMBUICatPassiveSkillIndicator* indicator = skillIndicator.get())
      indicator->Set(&passiveTypes, &lines);
  } else {
    pw::Show(slot, false);
  }
  lastUpdate_ = -1e9;
  // Called directly so that the window opens with the current time and price instead of waiting
  // for the first interval to pass.
  UpdateLabels();
  if (_router) {
    _router->evt_GlobalDialogActivated.Fire(&object());
    _router->evt_PigCatUIOpened.Fire(true);
  }
}

void TMBUIPigCatFailureUI::OnDisable() {
  TMBKilnUI::EndModal(&object());
  TMBUIWindowBase::OnDisable();
  pw::Show(speechBubbleGO.get(), false);
  // Undoes what OnEnable announced: the bottom buttons return, and the dialog and the pig cat
  // window are reported closed. It also reports the PigCatFail popup as closed. The shown_ flag
  // limits this to once per opening.
  if (shown_ && !TMBGlobalBinder::IsShuttingDown() && _router) {
    _router->evt_ShowGlobalBottomButtons.Fire(true);
    _router->evt_GlobalDialogDeactivated.Fire(&object());
    _router->evt_PopupEventClose.Fire(TMBPopupEvent_Type::PigCatFail);
    _router->evt_PigCatUIOpened.Fire(false);
  }
  shown_ = false;
}

void TMBUIPigCatFailureUI::OnDestroy() {
  subscriptions_.Clear();
  TMBUIWindowBase::OnDestroy();
}

void TMBUIPigCatFailureUI::OnClickClose() {
  if (!_active) return;
  TMBUIWindowBase::OnClickClose();
  pw::RollBackCamera();
}

// Works the price out anew on each call from the time still left, so it can differ between two
// calls. Without a container it is 0.
int32_t TMBUIPigCatFailureUI::finishNowRequiredCash() const {
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  if (!pig) return 0;
  return pigcat_ui::StartPrice(
      state::CoolTime(pig->LocalExpireTime()),
      TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat("PIGCAT_CASH"));
}

// Runs once the player has confirmed. The price is read a single time, so the amount checked
// against the gems is the amount sent. With no network or too few gems it returns and the window
// stays open; otherwise it closes without waiting for the reply.
void TMBUIPigCatFailureUI::finishNow() {
  const int32_t price = finishNowRequiredCash();
  TMBNetwork* net = ExistingNetwork();
  if (!net || pw::Gems() < price) return;
  net->ReqStartPigCat(price);
  OnClickClose();
}

void TMBUIPigCatFailureUI::OnClickFinishNow() {
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  if (!windows) return;
  using Types = TMBControllerModalWindow::Types;
  // Too few gems lead to the shortage window instead of the confirmation. finishNow checks again,
  // since the price and the gems may change while the confirmation is open.
  if (pw::Gems() < finishNowRequiredCash()) {
    windows->EnqueueWindow(Types::NotEnoughCash, std::make_shared<TMBWindowData>());
    return;
  }
  engine::ObjectRef<TMBUIPigCatFailureUI> self(this);
  // The confirmation gets a function and not a fixed number, so it can ask for the price again as
  // the wait runs down. Both functions go through an object reference, as the confirmation may
  // outlast this window; the price is then 0 and the action does nothing.
  std::function<int32_t()> provider = [self] {
    TMBUIPigCatFailureUI* me = self.get();
    return me ? me->finishNowRequiredCash() : 0;
  };
  std::function<void()> action = [self] {
    if (TMBUIPigCatFailureUI* me = self.get()) me->finishNow();
  };
  windows->EnqueueWindow(Types::FinishNow, std::make_shared<TMBWindowData>(TMBWindowData{provider, action}));
}

// Does not set lastUpdate_ itself; UpdateLabels does, so a direct call from OnEnable restarts the
// interval too.
void TMBUIPigCatFailureUI::Update() {
  const double now = engine::Time::Current().time_double();
  if (now - lastUpdate_ < updateInterval) return;
  UpdateLabels();
}

void TMBUIPigCatFailureUI::UpdateLabels() {
  lastUpdate_ = engine::Time::Current().time_double();
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  if (!pig) return;
  // The container always holds a current visit, planned or not: the wait and its price always show.
  if (state::OwnSceneShown() && TimeLabel) {
    // The time is written only in the player's own scene, while the price below is refreshed in
    // any scene.
    const int32_t left = state::CoolSeconds(pig->LocalExpireTime());
    TimeLabel->set_text(TMBGlobalUtil::MakeTimeString(left));
  }
  if (ui::Text* cash = finishNowNumCash.get()) cash->set_text(std::to_string(finishNowRequiredCash()));
}

// Once a visit has started there is no wait left to show or to shorten, whether it was paid for or
// came by itself.
void TMBUIPigCatFailureUI::OnPigCatStateChanged(TMBPigCatState state) {
  if (state == TMBPigCatState::Started) OnClickClose();
}

}  // namespace tmb
