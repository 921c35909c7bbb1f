/*
 * Drives the running client as a player would, one frame at a time. RunningDriver::Frame works
 * through a list of steps, each asked again on later frames until it returns true or its budget
 * runs out. The helpers below it are written for that polling: they return false or null while the
 * interface is not ready, and many of them spread a tap over several calls. Touches go in through
 * engine::Input after a ray has shown that the finger would reach its target, while the Press
 * helpers call a button directly. The rest moves the clocks, starts the client again and reads
 * what it stored or sent.
 */
#include "tests/app/support/running_driver.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>

#include "app/road/local_peers.h"
#include "core/date_time.h"
#include "core/global_binder.h"
#include "core/ui_binder.h"
#include "data/state/house_containers.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_activities/hobby_window.h"
#include "features/notifications/notify_icons_controller.h"
#include "features/quests/quest_context.h"
#include "features/rewards/popup_event.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/paths.h"
#include "ui/hud/farm_menu.h"
#include "ui/hud/global_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/notify_icons.h"
#include "ui/hud/paged_label.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"
#include "world/furniture/farm.h"
#include "world/house/house_state.h"
#include "world/scene/input_controller.h"

namespace tmb::app::testing {

// Frames and real time restart together, because Expired measures both from the same moment.
void StepBudget::Restart(int frame) {
  from_ = frame;
  since_ = std::chrono::steady_clock::now();
}

// Both limits have to pass. At 60 frames a second, a budget of 600 frames expires after more than
// 600 frames and more than 10 real seconds, so neither a fast run nor a slow machine ends a step
// early. A budget that was not started begins at the first question.
bool StepBudget::Expired(int frame) {
  if (from_ < 0) Restart(frame);
  return frame - from_ > frames_ &&
         std::chrono::steady_clock::now() - since_ > std::chrono::seconds(frames_ / kFramesASecond);
}

std::string StepBudget::Waited(int frame) const {
  const auto real =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - since_);
  return std::to_string(frame - from_) + " frames, " + std::to_string(real.count()) + " s";
}

// Returns true while the run should go on. False means that the run was stopped, has finished its
// steps or has failed, and `failed` has text only in the last case. At most one step completes in
// a frame, so two neighbouring steps act on different frames; the touch and release steps rely on
// this.
bool RunningDriver::Frame(int frame) {
  if (stopped_) return false;
  if (!started_) {
    started_ = true;
    budget_.Restart(frame);
  }
  if (waitForInput && at == 0 && !inputOpen_) {
    // The hit areas take touches from the frame after the last modal block.
    if (TMBKilnUI::BlocksZuroveInput() || frame < 3) {
      // A new block starts the wait over. If the last blocked frame is 10, frame 11 is noted as
      // unblocked and the gate opens on frame 12.
      unblockedAt_ = -1;
    } else if (unblockedAt_ < 0) {
      unblockedAt_ = frame;
    } else {
      inputOpen_ = true;
      // The first step gets a full budget, whatever the wait for the interface used up.
      budget_.Restart(frame);
    }
    if (!inputOpen_) {
      if (!budget_.Expired(frame)) return true;
      failed =
          std::string("the interface taking touches, before ") + (steps.empty() ? "the end" : steps[0].name);
      return false;
    }
  }
  if (at >= steps.size()) return false;
  // Checked before the step runs, so a step whose budget has run out does not act once more.
  if (budget_.Expired(frame)) {
    failed = std::string(steps[at].name) + " (waited " + budget_.Waited(frame) + ")";
    if (onTimeout) failed += " (" + onTimeout() + ")";
    return false;
  }
  if (steps[at].run(frame)) {
    ++at;
    stepFrame = frame;
    budget_.Restart(frame);
  }
  return true;
}

// `source` is the object a control was made from, not the button itself. The navigation above it,
// found even when inactive, maps it to the control, whose hit area must be active before the
// button is pressed.
bool PressButton(engine::SceneObject* source) {
  auto* nav = source ? source->GetComponentInParent<TMBKilnUINavigation>(true) : nullptr;
  auto* control = nav ? nav->FindControl(source) : nullptr;
  if (!control || !control->button || !control->hitArea || !control->hitArea->object().active_in_hierarchy())
    return false;
  control->button->Press();
  return true;
}

bool PressShown(engine::ui::Button* button) {
  if (!button || !button->object().active_in_hierarchy() || !button->interactable()) return false;
  button->Press();
  return true;
}

// An empty path means the button on `o` itself; a path that finds no child gives false.
bool PressShown(engine::SceneObject* o, const std::string& path) {
  engine::SceneObject* at = o && !path.empty() ? o->FindChild(path) : o;
  return PressShown(at ? at->GetComponent<engine::ui::Button>() : nullptr);
}

// Meant to be polled. With the menu collapsed, a call presses the expand button and returns false;
// calls during the animation also return false, and a later one presses the wanted button.
bool PressBottomMenuButton(TMBUIGlobalMenuButton_Types type) {
  TMBUIGlobalMenu* menu = engine::Runtime::Current()->FindObjectOfType<TMBUIGlobalMenu>();
  if (!menu) return false;
  if (!menu->expanded()) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    if (ui) PressButton(ui->myBottomExpandButton.get());
    return false;
  }
  if (menu->animating()) return false;
  TMBUIGlobalMenuButton* b = TMBUIGlobalMenuButton::Get(type);
  return b && PressButton(b->object_ptr());
}

namespace {
// Null until the strip's controller exists, which the functions below treat as an empty or hidden
// strip.
TMBUINotifyIconsListLoader* Strip() {
  TMBControllerNotifyIconsList* c = TMBControllerNotifyIconsList::instance();
  return c ? c->listLoader.get() : nullptr;
}
}  // namespace

// Null both when the strip holds no item of this identifier and when there is no strip.
TMBUINotifyIconItemLoader* StripIcon(const std::string& identifier) {
  TMBUINotifyIconsListLoader* strip = Strip();
  if (!strip) return nullptr;
  for (const auto& item : strip->Items())
    if (item->Identifier == identifier) return strip->RowOf(item.get());
  return nullptr;
}

// An item without an identifier gives "", so the result keeps the strip's length and order.
std::vector<std::string> StripIcons() {
  std::vector<std::string> ids;
  if (TMBUINotifyIconsListLoader* strip = Strip())
    for (const auto& item : strip->Items()) ids.push_back(item->Identifier.value_or(""));
  return ids;
}

std::vector<std::string> StripKinds() {
  std::vector<std::string> kinds;
  if (TMBUINotifyIconsListLoader* strip = Strip())
    for (const auto& item : strip->Items()) kinds.push_back(item->TypeId);
  return kinds;
}

bool StripShown() {
  TMBUINotifyIconsListLoader* strip = Strip();
  return strip && strip->Shown();
}

// Button::Press goes past the touch input, so what would hold back a real finger is checked here:
// a hidden strip or a modal block.
bool PressStripIcon(const std::string& identifier) {
  TMBUINotifyIconItemLoader* row = StripIcon(identifier);
  if (!row || !row->Button() || !StripShown() || TMBKilnUI::BlocksZuroveInput()) return false;
  row->Button()->Press();
  return true;
}

// Leaves the finger down on success; the caller has to lift the same finger later.
bool TouchDownOnStripIcon(int finger, const std::string& identifier) {
  TMBUINotifyIconItemLoader* row = StripIcon(identifier);
  if (!row || !row->icon || !StripShown() || TMBKilnUI::BlocksZuroveInput()) return false;
  engine::Input::TouchBegin(finger, ScreenCentre(row->icon->object()));
  return true;
}

// Corners 0 and 2 lie diagonally opposite, so their mean is the centre: (100, 200) and (300, 260)
// give (200, 230). The interface's world coordinates are used as screen pixels.
engine::Vector2 ScreenCentre(engine::SceneObject& o) {
  engine::Vector3 corners[4];
  engine::ui::RectTransform::Of(o)->GetWorldCorners(corners);
  return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

// Takes two calls: the first puts the finger down and returns false, the next lifts it and returns
// true. The lift comes before the check of `o`, so the finger is released even if the object has
// gone in between.
bool InterfaceTap::On(engine::SceneObject* o) {
  if (down) {
    TouchUp(finger);
    down = false;
    return true;
  }
  if (!o || !o->active_in_hierarchy()) return false;
  TouchDown(finger, ScreenCentre(*o));
  down = true;
  return false;
}

TMBUIFSWindowCatHobby* ShownHobbyWindow() {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* o = windows ? windows->ActiveWindow() : nullptr;
  return o && o->active_in_hierarchy() ? o->GetComponent<TMBUIFSWindowCatHobby>() : nullptr;
}

TMBUIWindowOKCancel* ShownQuestion() {
  for (auto* q : engine::Runtime::Current()->FindObjectsOfType<TMBUIWindowOKCancel>(false))
    if (q->object().active_in_hierarchy()) return q;
  return nullptr;
}

// Gives a point only if a finger there would reach one of the targets: it is in view, clear of the
// interface's strips and of a scene transition, and the first thing the ray hits belongs to a
// target.
std::optional<engine::Vector2> ScreenPointOn(const engine::Vector3& world, Targets targets) {
  engine::Runtime* rt = engine::Runtime::Current();
  engine::Camera* main = rt ? engine::Camera::Main(*rt) : nullptr;
  if (!main) return std::nullopt;
  const engine::Vector3 s = main->WorldToScreenPoint(world);
  // A finger does not reach the screen's very edge.
  constexpr float kEdge = 20;
  // A point with z at or below 0 is behind the camera, though its x and y may look valid. On a
  // view 1080 pixels wide, x from 20 to 1060 passes.
  if (s.z <= 0 || s.x < kEdge || s.y < kEdge || s.x > main->pixel_width() - kEdge ||
      s.y > main->pixel_height() - kEdge)
    return std::nullopt;
  // The strips the interface lays over the world take a touch first: a finger on one of them never
  // reaches what stands behind.
  for (const auto* strip : {&TMBControllerInput::deploymentInventoryTarget,
                            &TMBControllerInput::navigationTarget, &TMBControllerInput::notifyIconsTarget})
    if ((*strip)(engine::Vector3(s.x, s.y, 0))) return std::nullopt;
  // A loading animation's touch blocker lies over the whole view until it ends.
  if (TMBControllerLoading::IsShowingSceneTransition()) return std::nullopt;
  engine::RaycastHit hit;
  // The camera's culling mask keeps layers it does not draw from blocking the ray.
  if (!engine::Physics::Raycast(*rt, main->ScreenPointToRay(s), &hit, 2000, main->culling_mask()))
    return std::nullopt;
  for (const engine::SceneObject* t : targets)
    if (t && hit.object() && hit.object()->IsChildOf(*t)) return engine::Vector2{s.x, s.y};
  return std::nullopt;
}

// Tries the offsets in the order given and touches at the first that reaches a target, so the
// preferred place belongs first. On false no finger is down.
bool TouchDownOn(int finger, Targets targets, const engine::Vector3& world,
                 std::initializer_list<engine::Vector3> around) {
  for (const engine::Vector3& d : around)
    if (const auto p = ScreenPointOn(world + d, targets)) {
      engine::Input::TouchBegin(finger, *p);
      return true;
    }
  return false;
}

// Call it every frame, since the finger lifts only on the frame right after the touch. A touch at
// 100 is lifted at 101, and the next try comes from 160 on. LookAt stands before the touch in the
// condition, so the camera has to have rested before the finger goes down.
void TapFollowing(int finger, engine::SceneObject& target, int now, int& tapDownAt) {
  if (tapDownAt >= 0 && now == tapDownAt + 1) TouchUp(finger);
  if (tapDownAt >= 0 && now < tapDownAt + 60) return;
  tapDownAt = LookAt(target) && TouchDownOnColliders(finger, target) ? now : -1;
}

bool TouchDownOnColliders(int finger, engine::SceneObject& target) {
  // The middle of each collider first, then towards its corners: a player taps the part of the
  // target that shows when something stands in front of the rest.
  constexpr float kAround[][2] = {{0, 0}, {-0.6f, 0.6f}, {0.6f, 0.6f}, {-0.6f, -0.6f}, {0.6f, -0.6f}};
  // The offsets form the outer loop, so the centres of all colliders are tried before a corner of
  // one. Each corner lies 0.6 of the half-size from the centre, which keeps it within the bounds.
  for (const auto& [dx, dy] : kAround)
    for (engine::Collider* c : target.GetComponentsInChildren<engine::Collider>(false)) {
      const engine::Bounds b = c->bounds();
      const engine::Vector3 at = b.center + engine::Vector3(b.extents.x * dx, b.extents.y * dy, 0);
      if (const auto p = ScreenPointOn(at, {&target})) {
        engine::Input::TouchBegin(finger, *p);
        return true;
      }
    }
  return false;
}

void TouchDown(int finger, engine::Vector2 at) {
  engine::Input::TouchBegin(finger, at);
}

void TouchUp(int finger) {
  engine::Input::TouchEnd(finger);
}

// The touch uses finger 2 because TapUntil lifts that finger.
bool TapBuildingUntil(RunningDriver& run, int frame, int& downAt, engine::SceneObject* building,
                      bool opened) {
  if (!building) return false;
  // Touch only once the view has stood a frame where it was looked at: a glide after an earlier
  // release would carry the touch-up off the building.
  return TapUntil(
      run, frame, downAt, [&] { return LookAt(*building) && TouchDownOnColliders(2, *building); }, opened);
}

// `downAt` is the caller's memory between frames and starts at -1. With a touch at 2, the finger
// lifts at 3, and if nothing has opened, the touch is given up and tried again at 33. `touchDown`
// has to use finger 2, the one lifted here.
bool TapUntil(RunningDriver& run, int frame, int& downAt, const std::function<bool()>& touchDown,
              bool opened) {
  if (opened) return true;
  const int now = run.Since(frame);
  if (downAt >= 0 && now > downAt + 30) downAt = -1;
  if (downAt < 0 && now > 1 && touchDown()) downAt = now;
  if (downAt >= 0 && now == downAt + 1) TouchUp(2);
  return false;
}

// A missing loading controller counts as switching, so a caller that waits for false does not go
// on too early.
bool HouseSwitching() {
  TMBControllerLoading* l = TMBControllerLoading::instance();
  return !l || TMBControllerLoading::IsShowingSceneTransition() || TMBKilnUI::BlocksZuroveInput();
}

namespace {
// Where the last look left the main camera.
std::optional<engine::Vector3> lookedFrom;
}  // namespace

// Moves the camera on each call, in x and y only, and keeps its depth. The result concerns the
// previous look: it is true when the camera still stands where that look left it, whichever target
// that was. The first look is therefore false, and callers repeat it until the view has rested.
// The squared limit of 1e-8 allows a drift of 0.0001 units.
bool LookAt(const engine::SceneObject& target, float above) {
  engine::Camera* main = engine::Camera::Main(*engine::Runtime::Current());
  engine::Vector3 p = main->transform().position();
  // The house's camera brings a view beyond its scroll range back in while it glides after a release:
  // a touch placed on a view it moves before the touch-up lifts elsewhere.
  const bool stood = lookedFrom && (p - *lookedFrom).SqrMagnitude() < 1e-8f;
  p.x = target.transform().position().x;
  p.y = target.transform().position().y + above;
  main->transform().set_position(p);
  lookedFrom = p;
  return stood;
}

// Compares with the position at the previous call, which is shared by all callers, so the first
// call returns false. Two calls in one frame would compare the view with itself.
bool ViewStill() {
  static std::optional<engine::Vector3> last;
  engine::Camera* main = engine::Camera::Main(*engine::Runtime::Current());
  if (!main) return false;
  const engine::Vector3 p = main->transform().position();
  const bool still = last && (p - *last).SqrMagnitude() < 1e-8f;
  last = p;
  return still;
}

// Takes the first label on show that has a text, the balloon's before the native one; "" means
// that no talk is visible.
std::string TalkShown() {
  for (TMBUIPagedLabel* l : engine::Runtime::Current()->FindObjectsOfType<TMBUIPagedLabel>())
    if (l->object().active_in_hierarchy()) {
      if (engine::ui::Text* t = l->balloonLabel.get()) return t->text();
      if (TMBKilnUIHudGraphic* g = l->nativeLabel.get()) return g->Text();
    }
  return "";
}

// Touches with finger 3, which the caller has to lift. The nine points run up and down the middle
// first, then the left side, then the right, so a farm partly hidden can still be reached. A hit
// on the icon counts as well as one on the box.
bool TouchFarm(TMBFurnitureFarm* farm) {
  engine::BoxCollider* box = farm ? farm->deployCollider() : nullptr;
  if (!box) return false;
  const engine::Vector3 c = box->transform().TransformPoint(box->center()) + engine::Vector3(0, 0.3f, 0);
  return TouchDownOn(3, {&box->object(), farm->icon.get()}, c,
                     {{0, 0, 0},
                      {0, 0.15f, 0},
                      {0, -0.15f, 0},
                      {-0.5f, 0, 0},
                      {-0.5f, 0.15f, 0},
                      {-0.5f, -0.15f, 0},
                      {0.5f, 0, 0},
                      {0.5f, 0.15f, 0},
                      {0.5f, -0.15f, 0}});
}

// Returns false on the frame it confirms a window, because the window still has to close and
// another may follow. A window without a confirm control is left alone and keeps the result false
// until it goes.
bool PopupsDone() {
  TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
  if (engine::SceneObject* w = modal ? modal->ActiveWindow() : nullptr) {
    if (auto* m = w->GetComponent<TMBKilnUIMessageWindow>(); m && m->ConfirmControl() && !m->Closing())
      m->ConfirmControl()->Press();
    return false;
  }
  // With no window open, an event may still be current in the queue; a missing queue counts as
  // done.
  TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
  return !queue || queue->GetCurrentEventType() == TMBPopupEvent_Type::None;
}

// Needs at least three calls: finger down, finger up, then the text once the field has focus. If
// the tap brought no focus, the next call taps again.
bool FieldTypist::Into(engine::ui::InputField* field, const std::string& text) {
  if (!field || !field->object().active_in_hierarchy()) return false;
  if (down_) {
    TouchUp(0);
    down_ = false;
    return false;
  }
  if (!field->is_focused()) {
    TouchDown(0, ScreenCentre(field->object()));
    down_ = true;
    return false;
  }
  field->TypeText(text);
  return true;
}

void Drag::Begin(int finger, engine::Vector2 from) {
  finger_ = finger;
  from_ = at_ = legsStart_ = from;
  frames_ = legsFrom_ = 0;
  legs_.clear();
  engine::Input::TouchBegin(finger, from);
}

// Replaces the legs still to come with one that starts at the finger's present point and counts
// its frames from now, so the finger does not jump.
void Drag::Steer(engine::Vector2 to, int frames) {
  legsStart_ = at_;
  legsFrom_ = frames_;
  legs_.clear();
  legs_.push_back({to, frames});
}

// Moves the finger one frame along its legs and returns true once their frames are used up. On the
// fourth frame of a ten-frame leg from x 100 to 200 the finger is at 140. With no legs it stays
// where it is and the result is true at once.
bool Drag::Step() {
  ++frames_;
  const int frame = frames_ - legsFrom_;
  engine::Vector2 start = legsStart_, p = legsStart_;
  int before = 0;
  for (const Leg& leg : legs_) {
    // `frame` is greater than `before` whenever a leg is tested, so a leg of zero frames is passed
    // over and the division below does not meet a zero.
    if (frame <= before + leg.frames) {
      p = start + (leg.to - start) * (static_cast<float>(frame - before) / static_cast<float>(leg.frames));
      break;
    }
    before += leg.frames;
    // Past the last leg this leaves the finger at its end point.
    start = p = leg.to;
  }
  at_ = p;
  engine::Input::TouchMove(finger_, p);
  int total = 0;
  for (const Leg& leg : legs_) total += leg.frames;
  return frame >= total;
}

void Drag::Release() {
  engine::Input::TouchEnd(finger_);
}

// Read by the client's calendar from any thread, so every part is atomic.
struct TestClock::State {
  // Seconds added by Advance, counted on top of either time base.
  std::atomic<double> offset{0};
  std::atomic<bool> following{false};
  // Game time and device time at the moment following began, with the latest game time between
  // them.
  std::atomic<double> gameFrom{0}, gameNow{0}, deviceFrom{0};
};

TestClock::TestClock() : state_(std::make_shared<State>()) {
  // The lambda holds its own share of the state, so a calendar reading on another thread does not
  // depend on the TestClock's lifetime.
  TMBClock::SetSystemTimeSource([state = state_] {
    using namespace std::chrono;
    if (state->following.load())
      return state->deviceFrom.load() + (state->gameNow.load() - state->gameFrom.load()) +
             state->offset.load();
    return duration<double>(system_clock::now().time_since_epoch()).count() + state->offset.load();
  });
}

TestClock::~TestClock() {
  TMBClock::SetSystemTimeSource(nullptr);
}

// Moves the server's clock and the client's by the same seconds, so that both agree on what is
// due. The offset is read and then written in two operations, so advance it from one thread.
void TestClock::Advance(LocalPeers& peers, double seconds) {
  peers.AdvanceGameClock(seconds);
  state_->offset.store(state_->offset.load() + seconds);
}

// Call it once a frame: the calendar then moves only as far as the game time handed in here. With
// deviceFrom 1000, gameFrom 50, gameNow 52 and an offset of 3600, it reads 4602.
void TestClock::FollowGameTime() {
  const double game = engine::Time::Current().unscaled_time_double();
  if (!state_->following.load()) {
    // The offset is taken off here because the time source adds it again.
    state_->deviceFrom.store(TMBClock::GetSystemTime() - state_->offset.load());
    state_->gameFrom.store(game);
    state_->gameNow.store(game);
    // Set last, so a thread that sees `following` finds the three times already filled in.
    state_->following.store(true);
    return;
  }
  state_->gameNow.store(game);
}

// Null when the house has no furniture container, or when the furniture found is not a farm.
TMBFurnitureFarm* OwnFarm(int64_t fguid) {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  return fc ? dynamic_cast<TMBFurnitureFarm*>(fc->GetFurniture(fguid, FURNITURE_TYPE_FARM)) : nullptr;
}

TMBUIFarmMenu* ShownFarmMenu() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  TMBKilnUINavigation* active = hub && hub->GlobalPanel() ? hub->GlobalPanel()->ActivePanel() : nullptr;
  return active ? active->GetComponent<TMBUIFarmMenu>() : nullptr;
}

// Only adds steps; nothing happens until the driver runs them. They share the caller's `farm`
// pointer by reference, so it has to outlive the run, and the first step fills it for the later
// ones.
void AddHarvestThenMenu(RunningDriver& run, TMBFurnitureFarm*& farm, int64_t fguid) {
  // A little above the box's middle, where the farm's icon also answers.
  auto touch = [&farm] {
    engine::BoxCollider* c = farm->deployCollider();
    const engine::Vector3 at =
        (c ? c->transform().TransformPoint(c->center()) : farm->transform().position()) +
        engine::Vector3(0, 0.3f, 0);
    return TouchDownOn(
        3, {&c->object(), farm->icon.get()}, at,
        {{0, 0, 0}, {0, 0.15f, 0}, {-0.5f, 0, 0}, {0.5f, 0, 0}, {-0.5f, 0.15f, 0}, {0.5f, 0.15f, 0}});
  };
  auto release = [](int) {
    TouchUp(3);
    return true;
  };
  run.Add("the farm stands", [&farm, fguid](int) {
    farm = OwnFarm(fguid);
    if (!farm || !farm->deployCollider() || !house::IsMyScene()) return false;
    LookAt(farm->object(), 1);
    return true;
  });
  // The step is repeated until a touch lands, and the release is a step of its own, so the finger
  // lifts on a later frame than it went down.
  run.Add("a touch harvests what waits", [touch](int) { return touch(); });
  run.Add("release", release);
  // The second touch has to wait for this: while a finished slot remains, a touch harvests instead
  // of opening the menu.
  run.Add("the harvest lands", [&farm](int) {
    return !farm->DoesExistRewardWorkDoneSlot() && !farm->isDonTouchMe && !farm->progress;
  });
  run.Add("a touch opens the farm's menu", [touch](int) { return touch(); });
  run.Add("release", release);
}

// `farm` has to be set by an earlier step, and `clock`, `peers` and `run` have to outlive the run.
// The first step advances the clocks once, since it succeeds on its first call.
void AddFarmHarvest(RunningDriver& run, TestClock& clock, LocalPeers& peers, TMBFurnitureFarm*& farm,
                    double seconds) {
  run.Add("both clocks move on until the crop is ripe", [&clock, &peers, seconds](int) {
    clock.Advance(peers, seconds);
    return true;
  });
  run.Add("the crop is ripe", [&farm](int) { return farm && farm->DoesExistRewardWorkDoneSlot(); });
  // The touch waits a few frames into the step, until no modal window blocks the input.
  run.Add("a touch on the farm harvests it", [&run, &farm](int frame) {
    return run.Since(frame) > 2 && !TMBKilnUI::BlocksZuroveInput() && TouchFarm(farm);
  });
  run.Add("release", [](int) {
    TouchUp(3);
    return true;
  });
}

// Runs the client's executable to its end against the same servers and data folder, and returns
// its output line by line, with the error stream mixed in. The exit status is not passed on, so a
// test judges the run by its lines. An empty result can also mean that the command could not be
// started.
std::vector<std::string> RunClientAgain(const LocalPeers& peers, const std::filesystem::path& data,
                                        bool verbose, int frames) {
  const PeerAddresses& a = peers.Addresses();
  const std::filesystem::path updatesCa = data / "restart-updates.pem",
                              accountCa = data / "restart-account.pem";
  // The executable takes its certificates as file paths, so the texts are first written into the
  // data folder.
  std::ofstream(updatesCa) << a.updatesCa;
  std::ofstream(accountCa) << a.accountCa;
  const std::string command = std::string(TMB_TAMBLET) +
                              " --resources " TMB_SOURCE_DIR "/app/resources --sample-data " TMB_SOURCE_DIR
                              "/tools/sample_data --timeout 90 --frames " +
                              std::to_string(frames) + (verbose ? " --verbose" : "") +
                              " --transport https --data " + data.string() + " --updates " + a.updates +
                              " --updates-ca " + updatesCa.string() + " --updates-pin " + a.updatesPin +
                              " --content-key " + a.modulus + " --account " + a.account + " --account-ca " +
                              accountCa.string() + " --account-pin " + a.accountPin + " --game-endpoint " +
                              a.gameEndpoint + " --game-pin " + a.gamePin + " 2>&1";
  std::vector<std::string> lines;
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return lines;
  char buffer[4096];
  std::string line;
  while (std::fgets(buffer, sizeof buffer, out)) {
    // fgets hands over at most 4095 characters at a time, so a longer line is joined here until
    // its newline arrives.
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  ::pclose(out);
  return lines;
}

std::string StoredSet(const std::filesystem::path& dir, const std::string& key) {
  std::ifstream in(dir / "settings.json");
  if (!in) return {};
  // Parsing without exceptions turns a malformed file into a value that is no object, which then
  // gives "" like a missing file or key. The stored value itself has to be a string.
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (!j.is_object() || !j.contains("values") || !j["values"].contains(key)) return {};
  return j["values"][key].get<std::string>();
}

// The result points into `state`, so it is valid only while the caller keeps that document alive
// and unchanged.
const nlohmann::json* ServerQuest(const nlohmann::json& state, int32_t questId) {
  const auto quests = state.find("quests");
  if (quests == state.end() || !quests->is_array()) return nullptr;
  for (const auto& q : *quests)
    if (q.value("questid", 0) == questId) return &q;
  return nullptr;
}

// Counts in a state document the caller already holds; Received asks the running peers instead.
size_t ReceivedCount(const nlohmann::json& state, int32_t id) {
  size_t n = 0;
  for (const auto& r : state.value("received", nlohmann::json::array())) n += r["id"] == id;
  return n;
}

size_t Received(LocalPeers& peers, int32_t id) {
  return peers.GameRequests(id).size();
}

// True when each quest start the server received shows in the client as under way or completed,
// and also when none was sent. Without a quest context it is false, so a waiting step keeps
// asking.
bool StartsAnswered(LocalPeers& peers) {
  const TMBQuestContext* quests = TMBGlobalBinder::instance()->QuestContext();
  if (!quests) return false;
  for (const auto& body : peers.GameRequests(msgid::M_ReqStartQuest)) {
    // The quest's id is the first field, a varint.
    int32_t id = 0;
    // Starts at 1 to skip the field's tag byte. Seven bits come from each byte, lowest first,
    // until one has its top bit clear: 0xAC 0x02 gives 44 + (2 << 7) = 300.
    for (size_t i = 1, shift = 0; i < body.size(); ++i, shift += 7) {
      id |= static_cast<int32_t>(body[i] & 0x7f) << shift;
      if (!(body[i] & 0x80)) break;
    }
    if (!quests->IsNowDoing(id) && !quests->IsCompleted(id)) return false;
  }
  return true;
}

// Later messages overwrite earlier ones, so the last one's entries remain; the result is a null
// value when no message of this id was received.
nlohmann::json LastEntries(const nlohmann::json& state, int32_t id) {
  nlohmann::json sent;
  for (const auto& r : state.value("received", nlohmann::json::array()))
    if (r["id"] == id) sent = r["entries"];
  return sent;
}

}  // namespace tmb::app::testing
