/*
 * Shows loading progress on two canvases: a loading screen with a percentage, a tip and an
 * animated picture, and a network-wait overlay with a turning circle. Both views build their
 * canvas in Awake, move their content under it, and then switch it on and off with their own
 * component. The loading screen listens for progress itself, while a separate controller turns
 * packet, reconnect and scene events into showing or hiding the overlay. That controller does not
 * show the overlay while the scene-loading flag is set, and the overlay turns its canvas off
 * during a scene transition.
 */
#include "ui/startup/loading_screens.h"

#include <algorithm>
#include <random>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "data/tables/meta_data_binder.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb {

using engine::SceneObject;
namespace ui = engine::ui;

namespace {

// The label on a named child, made when the child has none.
ui::Text* LabelOf(SceneObject* root, const char* name) {
  SceneObject* child = root ? root->FindChild(name) : nullptr;
  if (!child) return nullptr;
  ui::RectTransform::Of(*child);
  if (auto* text = child->GetComponent<ui::Text>()) return text;
  return child->AddComponent<ui::Text>();
}

// Null rows are skipped, so the list can be shorter than the table's count and its indexes need
// not match the table's.
std::vector<std::string> UserTips() {
  std::vector<std::string> tips;
  const TMBGlobalUserTipMetaData& table = TMBMetaDataBinder::instance().userTipMetaData();
  for (int32_t i = 0; i < table.GetTipCount(); ++i)
    if (const TMBUserTipData* tip = table.GetTip(i)) tips.push_back(tip->tip);
  return tips;
}

// A written-out "\n" in a tip is a line break. Copied rather than replaced in place: GCC 12 reports a
// false -Wrestrict overlap for string::replace with a shorter text when inlined.
std::string Tip(const std::string& raw) {
  std::string tip;
  tip.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    // The bounds test comes before the look at the next character, so a lone backslash at the end
    // is kept as it is. The four characters a, backslash, n, b come out as three: a, line break,
    // b.
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
      tip += '\n';
      ++i;
    } else {
      tip += raw[i];
    }
  }
  return tip;
}

}  // namespace

// ---- TMBUILoadingSprite ----

TMBUILoadingSprite::TMBUILoadingSprite(const TMBUILoadingSprite& o)
    : ComponentOf(o),
      TMBSubscriber(),
      loadingFont(o.loadingFont),
      content(o.content),
      progressLabel(o.progressLabel),
      statusLabel(o.statusLabel),
      catImage(o.catImage),
      frames(o.frames),
      frameCount(o.frameCount),
      tips(o.tips),
      pick(o.pick) {}

// The copy constructor carries over settings only, so a copied screen makes its own canvas and
// subscription here. References already set by hand win over the lookup by child name.
void TMBUILoadingSprite::Awake() {
  router_ = GlobalRouter();
  ui::RectTransform* rect = TMBKilnUI::CreateModal("SceneLoadingCanvas");
  canvas_ = rect;
  if (auto* c = rect->object().GetComponent<ui::Canvas>()) c->set_sorting_order(SortingOrder);
  // The screen never takes touches.
  if (auto* raycaster = rect->object().GetComponent<ui::GraphicRaycaster>()) raycaster->set_enabled(false);
  if (!content) content = object().FindChild("Content");
  if (SceneObject* c = content.get()) {
    if (!progressLabel) progressLabel = LabelOf(c, "ProgressLabel");
    if (!statusLabel) statusLabel = LabelOf(c, "StatusLabel");
    if (!catImage)
      if (SceneObject* cat = c->FindChild("CatImage"))
        catImage =
            cat->GetComponent<ui::Image>() ? cat->GetComponent<ui::Image>() : cat->AddComponent<ui::Image>();
    c->SetParent(&rect->object(), false);
  }
  TMBKilnUI::ApplyFont(progressLabel.get(), loadingFont);
  TMBKilnUI::ApplyFont(statusLabel.get(), loadingFont);
  if (ui::Text* p = progressLabel.get()) p->set_text("0%");
  // The tip is chosen once, here, and stays for the life of the screen, because progress events
  // write only to the percentage label. A bound tips function replaces the table's tips.
  if (ui::Text* s = statusLabel.get()) s->set_text(Tip(GetRandomTip(tips ? tips() : UserTips(), pick)));
  if (router_)
    subscriptions_.On(router_->evt_LoadingStatusChanged, this, &TMBUILoadingSprite::OnLoadingStatusChanged);
}

void TMBUILoadingSprite::OnEnable() {
  if (ui::RectTransform* c = canvas_.get()) c->object().SetActive(true);
}

void TMBUILoadingSprite::OnDisable() {
  // This also clears animating_, so a later start is not taken for a repeat. OnEnable only shows
  // the canvas again; the animation needs a new StartLoadingAnimation call.
  StopLoadingAnimation();
  if (ui::RectTransform* c = canvas_.get()) c->object().SetActive(false);
}

void TMBUILoadingSprite::OnDestroy() {
  if (router_ && !TMBGlobalBinder::IsShuttingDown()) subscriptions_.Clear();
  // The canvas is an object of its own, so it has to be destroyed by hand; the content moved under
  // it goes with it.
  if (ui::RectTransform* c = canvas_.get()) c->object().Destroy();
}

// An empty list gives an empty string. The index from pick is clamped to the last tip, so an
// answer of 9 for three tips uses index 2. Without pick, one generator, seeded on first use,
// serves all calls.
std::string TMBUILoadingSprite::GetRandomTip(const std::vector<std::string>& tips,
                                             const std::function<size_t(size_t)>& pick) {
  if (tips.empty()) return {};
  size_t i;
  if (pick) {
    i = pick(tips.size());
  } else {
    static std::mt19937 rng{std::random_device{}()};
    i = std::uniform_int_distribution<size_t>(0, tips.size() - 1)(rng);
  }
  return tips[std::min(i, tips.size() - 1)];
}

// The text that comes with the event is ignored, which leaves the tip in the status label
// untouched.
void TMBUILoadingSprite::OnLoadingStatusChanged(int32_t percent, const std::string&) {
  if (ui::Text* p = progressLabel.get()) p->set_text(std::to_string(percent) + "%");
}

void TMBUILoadingSprite::StartLoadingAnimation() {
  // Without this guard a second call would start another copy of the routine, and the frames would
  // advance too fast.
  if (animating_) return;
  animating_ = true;
  // The screen stays up while the game scene replaces the intro.
  if (ui::RectTransform* c = canvas_.get()) c->object().DontDestroyOnLoad();
  StartRoutine("PlayCatAnimation", PlayCatAnimation());
}

void TMBUILoadingSprite::StopLoadingAnimation() {
  if (!animating_) return;
  animating_ = false;
  StopRoutine("PlayCatAnimation");
}

engine::Routine TMBUILoadingSprite::PlayCatAnimation() {
  while (true) {
    // With no frames the count is at least 1, which keeps the modulo below from dividing by zero.
    // With three frames, frame_ runs 0, 1, 2, 0. It is not reset on stop, so a restarted animation
    // goes on from where it was.
    const int count = frames.empty() ? std::max(1, frameCount) : static_cast<int>(frames.size());
    if (ui::Image* image = catImage.get(); image && !frames.empty()) {
      image->set_sprite(frames[static_cast<size_t>(frame_) % frames.size()]);
      image->SetNativeSize();
    }
    frame_ = (frame_ + 1) % count;
    co_await engine::WaitSeconds{FrameSeconds};
  }
}

std::string TMBUILoadingSprite::progressText() const {
  ui::Text* p = progressLabel.get();
  return p ? p->text() : std::string();
}

std::string TMBUILoadingSprite::statusText() const {
  ui::Text* s = statusLabel.get();
  return s ? s->text() : std::string();
}

// ---- TMBUIGlobalLoading ----

TMBUIGlobalLoading::TMBUIGlobalLoading(const TMBUIGlobalLoading& o)
    : ComponentOf(o), loadingFont(o.loadingFont), content(o.content), contentTemplate(o.contentTemplate) {}

void TMBUIGlobalLoading::Awake() {
  ui::RectTransform* rect = TMBKilnUI::CreateModal("NetworkLoadingCanvas");
  canvas_ = rect;
  overlay_ = rect->object().GetComponent<ui::Canvas>();
  // The group's alpha holds back a quick visit, while the canvas's enabled flag hides the overlay
  // during a transition. The two are independent, and visible() needs both.
  visibility_ = rect->object().AddComponent<ui::CanvasGroup>();
  // Contents that are not part of a loaded scene are a template: the overlay makes its own copy.
  if (!content && !contentTemplate.empty()) content = engine::ObjectTemplate::Instantiate(contentTemplate);
  if (SceneObject* c = content.get()) {
    c->SetParent(&rect->object(), false);
    circle_ = c->FindChild("SpriteCircle");
    description_ = c->GetComponentInChildren<ui::Text>(true);
    if (!description_) description_ = LabelOf(c, "Description");
  }
  TMBKilnUI::ApplyFont(description_.get(), loadingFont);
}

void TMBUIGlobalLoading::OnEnable() {
  if (ui::RectTransform* c = canvas_.get()) c->object().SetActive(true);
  TMBKilnUI::BeginModal(&object(), overlay_.get());
  if (ui::Canvas* o = overlay_.get()) {
    // Set after BeginModal, so that this order is the one that stands.
    o->set_sorting_order(SortingOrder);
    o->set_enabled(!TMBControllerLoading::IsShowingSceneTransition());
  }
}

void TMBUIGlobalLoading::OnDisable() {
  TMBKilnUI::EndModal(&object());
  if (ui::RectTransform* c = canvas_.get()) c->object().SetActive(false);
}

void TMBUIGlobalLoading::OnDestroy() {
  if (ui::RectTransform* c = canvas_.get()) c->object().Destroy();
}

void TMBUIGlobalLoading::Activate(bool isNetworkDelay, bool visiting) {
  object().SetActive(true);
  // A visit that is quick never shows the overlay.
  if (visiting) {
    // Update raises the alpha once this time is reached. If the reply deactivates the overlay
    // first, the alpha is still 0 and nothing was seen. An ordinary request in between sets the
    // alpha to 1 at once and so ends the delay early.
    showAt_ = runtime().time().RealTimeDouble() + VisitDelaySeconds;
    if (ui::CanvasGroup* g = visibility_.get()) g->set_alpha(0);
  } else {
    showAt_ = 0;
    if (ui::CanvasGroup* g = visibility_.get()) g->set_alpha(1);
  }
  if (ui::Text* d = description_.get()) d->object().SetActive(isNetworkDelay);
}

void TMBUIGlobalLoading::Deactivate() {
  object().SetActive(false);
}

SceneObject* TMBUIGlobalLoading::CopyVisitCircle(SceneObject* parent) {
  SceneObject* source = circle_.get();
  // Awake fills circle_, so an overlay that has not woken yet is searched through its content
  // instead. Null means there was no circle to copy.
  if (!source && content) source = content->FindChild("SpriteCircle");
  if (!source) return nullptr;
  SceneObject* copy = runtime().Instantiate(*source, parent, false);
  if (copy) copy->SetActive(true);
  return copy;
}

void TMBUIGlobalLoading::Update() {
  ui::CanvasGroup* g = visibility_.get();
  if (g && g->alpha() == 0 && runtime().time().RealTimeDouble() >= showAt_) g->set_alpha(1);
  ui::Canvas* o = overlay_.get();
  if (!o) return;
  // Checked again on each update, so an overlay that is still active comes back by itself when the
  // transition ends.
  o->set_enabled(!TMBControllerLoading::IsShowingSceneTransition());
  // The circle makes one full turn a second, for example 7.2 degrees in a 0.02 second frame.
  // Unscaled time keeps it turning when game time is slowed or paused.
  if (o->enabled())
    if (SceneObject* c = circle_.get())
      c->transform().Rotate(engine::Vector3{0, 0, -1}, 360.0f * runtime().time().unscaled_delta_time());
}

bool TMBUIGlobalLoading::visible() const {
  const ui::Canvas* o = overlay_.get();
  return object().active_in_hierarchy() && o && o->enabled() && alpha() > 0;
}

bool TMBUIGlobalLoading::descriptionVisible() const {
  const ui::Text* d = description_.get();
  return d && d->object().active_self();
}

float TMBUIGlobalLoading::alpha() const {
  const ui::CanvasGroup* g = visibility_.get();
  return g ? g->alpha() : 0;
}

// ---- TMBControllerUIGlobalLoading ----

const std::set<int32_t>& TMBControllerUIGlobalLoading::WaitedRequests() {
  // These are request ids. A reply carries its request's id plus one, so a request added here must
  // follow that numbering for its reply to hide the overlay.
  static const std::set<int32_t> ids = {589,  591,  597,  602,  604,  723,  725,  727,  745,
                                        757,  773,  775,  901,  903,  915,  917,  931,  1001,
                                        1003, 1007, 1009, 1021, 1023, 1025, 1051, 1053, 1055,
                                        1058, 1191, 1201, 1203, 1205, 1301, 1307, 1313, 1315};
  return ids;
}

void TMBControllerUIGlobalLoading::Awake() {
  router_ = GlobalRouter();
  Register(true);
}

void TMBControllerUIGlobalLoading::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) Register(false);
}

void TMBControllerUIGlobalLoading::Register(bool on) {
  TMBGlobalEventRouter* r = router_;
  if (!r) return;
  // Clearing first means that registering twice does not leave doubled handlers.
  subscriptions_.Clear();
  if (!on) return;
  using C = TMBControllerUIGlobalLoading;
  subscriptions_.On(r->evt_NetworkPacketSent, this, &C::OnPacketSent);
  subscriptions_.On(r->evt_NetworkPacketReceived, this, &C::OnPacketReceived);
  subscriptions_.On(r->evt_GlobalLoadingShow, this, &C::OnGlobalLoadingShow);
  subscriptions_.On(r->evt_GlobalLoadingHide, this, &C::OnGlobalLoadingHide);
  subscriptions_.On(r->evt_SceneLoadingAnimationStarted, this, &C::OnSceneLoadingAnimationStarted);
  subscriptions_.On(r->evt_ReconnectDone, this, &C::OnReconnectDone);
  subscriptions_.On(r->evt_ReconnectStarted, this, &C::OnReconnectStarted);
}

namespace {
bool SceneLoading() {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  TMBGlobalStateMachine* flags = binder ? binder->State() : nullptr;
  // A missing binder or state machine counts as not loading, so the overlay may then be shown.
  return flags && flags->IsSceneLoading;
}
}  // namespace

void TMBControllerUIGlobalLoading::OnPacketSent(int32_t id) {
  if (!WaitedRequests().count(id)) return;
  if (id != VisitFriendRequest) {
    OnGlobalLoadingShow(false);
    return;
  }
  // A friend visit takes the delayed form; the other waited requests show the overlay at once.
  if (TMBUIGlobalLoading* ui = uiPlaceHolder.get(); ui && !SceneLoading()) ui->Activate(false, true);
}

void TMBControllerUIGlobalLoading::OnPacketReceived(int32_t id) {
  // Reply 590 looks up 589 and hides the overlay. Open requests are not counted, so the first
  // matching reply hides it even if another is still awaited. Unlike showing, hiding does not
  // depend on the scene-loading flag.
  if (WaitedRequests().count(id - 1)) OnGlobalLoadingHide();
}

void TMBControllerUIGlobalLoading::OnGlobalLoadingShow(bool isNetworkDelay) {
  if (TMBUIGlobalLoading* ui = uiPlaceHolder.get(); ui && !SceneLoading())
    ui->Activate(isNetworkDelay, false);
}

void TMBControllerUIGlobalLoading::OnGlobalLoadingHide() {
  if (TMBUIGlobalLoading* ui = uiPlaceHolder.get()) ui->Deactivate();
}

void TMBControllerUIGlobalLoading::OnSceneLoadingAnimationStarted() {
  OnGlobalLoadingHide();
}

void TMBControllerUIGlobalLoading::OnReconnectStarted() {
  // A lost connection brings no reply; the reconnect dialog must take the touches.
  OnGlobalLoadingHide();
}

void TMBControllerUIGlobalLoading::OnReconnectDone(bool success) {
  // A failed reconnect leaves the overlay as it is; the start of the reconnect has already hidden
  // whatever was up before.
  if (success) OnGlobalLoadingHide();
}

}  // namespace tmb
