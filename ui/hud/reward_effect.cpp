/*
 * Flies a reward icon from where it was earned to the place that receives it. Launch takes an
 * effect from the object pool, fills it from the setup and calls Initialize, which brings the
 * source into the target's space and starts the first phase. Update then steps through Pop,
 * Bounce, Pause and Move, each set up by BeginPhase as motion under constant acceleration, until
 * Finish runs the landing callback and gives the effect up. Depth has to be set before Initialize,
 * which copies it to the overlay. Icons may load late, so request counters decide whether a result
 * still counts.
 */
#include "ui/hud/reward_effect.h"

#include <algorithm>
#include <cmath>

#include "core/atlas_container.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "engine/camera.h"
#include "engine/media/animation.h"
#include "engine/media/particles.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/hud/eco_effect.h"
#include "ui/hud/farm_reward_icons.h"
#include "ui/hud/navigation.h"
#include "ui/hud/special_item_indicator.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/object_pool.h"
#include "world/house/factory.h"

namespace tmb {

namespace {

// Looked up on each call rather than kept, so the result is null while no binder exists and a
// caller has to allow for that.
engine::Camera* RewardUICamera() {
  TMBUIBinder* b = TMBUIBinder::Existing();
  return b ? b->camera() : nullptr;
}

// Zero means no sound, and without a sound controller the request is dropped, so a flight goes on
// the same with or without audio.
void PlayClip(int32_t clip) {
  if (clip == 0) return;
  if (TMBControllerSound* s = TMBControllerSound::instance())
    s->Play(static_cast<TMBControllerSound::ClipTypes>(clip));
}

engine::Vector2 XY(engine::Vector3 v) {
  return {v.x, v.y};
}

// A world point of one camera's space seen at the same place of the other camera's screen.
engine::Vector3 Across(engine::Camera* from, engine::Camera* to, engine::Vector3 p) {
  // Viewport coordinates are relative to the screen, so the middle (0.5, 0.5) of one camera is the
  // middle of the other whatever their sizes. With either camera missing the point passes through
  // unchanged.
  if (!from || !to) return p;
  return to->ViewportToWorldPoint(from->WorldToViewportPoint(p));
}

}  // namespace

engine::Vector2 TMBUIRewardEffect::PhaseVelocity(engine::Vector2 s, engine::Vector2 e, engine::Vector2 a,
                                                 float t) {
  // Solves each axis on its own. The default pop, offset (50, 0) under (0, 1000) in 0.3 s, gives x
  // = 50 / 0.3 = 166.7 and y = (0 - 45) / 0.3 = -150, so the icon dips 11.25 at half time and is
  // back at its starting height at the end. A zero or negative time gives no velocity instead of a
  // division by zero.
  if (t <= 0) return {0, 0};
  return {(e.x - s.x - a.x * t * t / 2) / t, (e.y - s.y - a.y * t * t / 2) / t};
}

TMBUIRewardEffect* TMBUIRewardEffect::Launch(const TMBRewardEffectSetup& s) {
  TMBUIObjectPool* pool = TMBUIObjectPool::instance();
  TMBUIRewardEffect* effect = pool ? pool->Get<TMBUIRewardEffect>() : nullptr;
  if (!effect) return nullptr;
  if (s.itemIcon)
    effect->SetItemIcon(*s.itemIcon);
  else if (!s.iconAtlas.empty())
    effect->SetIcon(s.iconAtlas, s.iconSprite);
  if (!s.subIconAtlas.empty()) effect->SetSubIcon(s.subIconAtlas, s.subIconSprite);
  if (s.score) effect->SetScore(*s.score, s.scoreColor);
  if (s.pauseTime) effect->pauseTime = *s.pauseTime;
  if (s.reachEffectPath) effect->reachEffectPath = *s.reachEffectPath;
  if (s.popPositionOffset) effect->popPositionOffset = *s.popPositionOffset;
  if (s.clipTypeOnStart) effect->clipTypeOnStart = *s.clipTypeOnStart;
  if (s.clipTypeOnFinish) effect->clipTypeOnFinish = *s.clipTypeOnFinish;
  effect->onDestroyed = s.onDestroyed;
  // The depth goes in before Initialize, because a topmost flight reads it there to sort its
  // overlay canvas.
  effect->SetDepth(s.depth);
  effect->Initialize(s.from, s.fromUI, s.to, s.toUI, s.topMost);
  // Initialize ends by putting the effect on the "UIEffect" layer, so a layer from the setup has
  // to come after it or it would be overwritten.
  if (!s.layerName.empty()) effect->SetLayer(engine::LayerMask::NameToLayer(s.layerName));
  return effect;
}

void TMBUIRewardEffect::Awake() {
  Build();
  // Whether the effect belongs to a pool can be told only now, while it still hangs under the
  // pool; Initialize moves it under the UI camera. Finish uses the answer to choose between
  // freeing and destroying.
  _isPooledObject = object().parent() && object().parent()->GetComponent<TMBUIObjectPool>();
}

void TMBUIRewardEffect::Build() {
  // The presentation node doubles as the sign that building is done, so a second call adds no
  // second set of children.
  if (animationNode_) return;
  // The presentation: "Icon" and "SubIcon" images and the "Score" label on a canvas of its own.
  engine::ui::RectTransform* node = engine::ui::RectTransform::Create("Presentation", &object());
  node->set_size_delta({100, 100});
  animationNode_ = node;
  auto* canvas = node->object().AddComponent<engine::ui::Canvas>();
  canvas->set_render_mode(engine::ui::RenderMode::kWorldSpace);
  // With its own sorting the canvas obeys the order given to SetDepth rather than that of a canvas
  // above it.
  canvas->set_override_sorting(true);
  canvas_ = canvas;
  transparency_ = node->object().AddComponent<engine::ui::CanvasGroup>();
  icon_ = TMBKilnUI::Image(TMBKilnUI::Rect(&node->object(), "Icon", {0, 0}, {60, 60}), nullptr,
                           engine::Color::white(), false);
  subIcon_ = TMBKilnUI::Image(TMBKilnUI::Rect(&node->object(), "SubIcon", {24, -24}, {30, 30}), nullptr,
                              engine::Color::white(), false);
  scoreLabel_ = TMBKilnUI::Text(TMBKilnUI::Rect(&node->object(), "Score", {0, -40}, {120, 30}), nullptr, "",
                                24, engine::Color::white(), engine::ui::TextAnchor::kMiddleCenter);
  // All three parts start hidden: an image is enabled when its sprite is assigned, the label when
  // SetScore gets a positive score.
  icon_->set_enabled(false);
  subIcon_->set_enabled(false);
  scoreLabel_->set_enabled(false);
  // The pop animation rides on the presentation; the flight samples it, nothing plays it by itself.
  auto* anim = node->object().AddComponent<engine::Animation>();
  anim->set_play_automatically(false);
  rewardPopClip = engine::Resources::Load<engine::AnimationClip>(rewardPopClipPath);
  if (rewardPopClip) anim->AddClip(rewardPopClip, rewardPopClip->name());
  popAnimation_ = anim;
}

void TMBUIRewardEffect::SamplePop() {
  if (engine::Animation* anim = popAnimation_.get(); anim && rewardPopClip)
    anim->SampleAt(rewardPopClip->name(), rewardPopTime);
}

void TMBUIRewardEffect::Release(engine::ui::Image* image) {
  if (!image) return;
  // Dropping the sprite as well as hiding the image lets go of the shared sprite and keeps a
  // reused effect from showing the icon of an earlier flight.
  image->set_sprite(nullptr);
  image->set_enabled(false);
}

// Main and sub icon share this path but count their requests separately, so loading one does not
// cancel the other. The counter rises before the checks below, so even a request with an empty
// name cancels a load still under way and leaves the image hidden.
void TMBUIRewardEffect::Request(bool sub, const std::string& atlas, const std::string& name) {
  int& counter = sub ? subIconRequest_ : iconRequest_;
  const int request = ++counter;
  engine::ui::Image* image = sub ? subIcon_.get() : icon_.get();
  Release(image);
  if (atlas.empty() || name.empty() || !image) return;
  engine::ObjectRef<engine::ui::Image> target(image);
  // The callback may outlive this call, so it holds its own copies of the names and a reference
  // that turns null when the image is destroyed. The image is enabled last, once sprite and size
  // are in place.
  auto assign = [target, atlas, name](const std::shared_ptr<engine::Sprite>& sprite) {
    engine::ui::Image* img = target.get();
    if (!img || !sprite) return;
    img->set_sprite(sprite);
    TMBNativeAtlas::ApplyOriginalIconSize(img, atlas, name, img->rect_transform().anchored_position());
    img->set_enabled(true);
  };
  // An icon that is available at once is assigned here; otherwise the atlas container is asked and
  // the answer comes through the callback below.
  if (auto sprite = TMBNativeAtlas::CreateIcon(atlas, name)) {
    assign(sprite);
    return;
  }
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  TMBGlobalAtlasContainer* atlases = context ? context->atlasContainer() : nullptr;
  if (!atlases) return;
  engine::ObjectRef<TMBUIRewardEffect> self(this);
  atlases->GetNativeIconSource(atlas, [self, sub, request, name, assign](const auto& source) {
    TMBUIRewardEffect* me = self.get();
    // A newer request, or a disabling in between, cancels this one.
    if (!me || !me->object().active_in_hierarchy() || !me->enabled() || !source) return;
    // If A is requested as number 1 and B as number 2, a late answer for A finds the counter at 2
    // and is dropped, so A cannot replace B.
    if ((sub ? me->subIconRequest_ : me->iconRequest_) != request) return;
    assign(source(name));
  });
}

void TMBUIRewardEffect::SetIcon(const std::string& atlas, const std::string& name) {
  Request(false, atlas, name);
}
void TMBUIRewardEffect::SetSubIcon(const std::string& atlas, const std::string& name) {
  Request(true, atlas, name);
}
void TMBUIRewardEffect::SetItemIcon(int32_t itemId) {
  const TMBItemMetaDataBase* row = TMBMetaDataBinder::instance().itemMetaData().GetData(itemId);
  // An item without a row yields an empty icon name, for which Request clears the image and leaves
  // it hidden.
  const std::string icon = row ? row->icon : std::string();
  SetIcon(TMBGlobalAtlasContainer::GetItemAtlasName(itemId), icon);
}

void TMBUIRewardEffect::SetScore(int32_t score, engine::Color color) {
  engine::ui::Text* label = scoreLabel_.get();
  if (!label) return;
  label->set_text("+" + std::to_string(score));
  label->set_color(color);
  // A score of 5 shows "+5"; zero or less still sets the text but hides the label.
  label->set_enabled(score > 0);
}

int TMBUIRewardEffect::Depth() const {
  return canvas_ ? canvas_->sorting_order() : 0;
}
void TMBUIRewardEffect::SetDepth(int order) {
  if (canvas_) canvas_->set_sorting_order(order);
}
int TMBUIRewardEffect::Layer() const {
  return object().layer();
}
void TMBUIRewardEffect::SetLayer(int layer) {
  object().SetLayerRecursively(layer);
}

void TMBUIRewardEffect::Initialize(engine::Vector3 source, bool sourceIsUI, engine::Vector3 target,
                                   bool targetIsUI, bool topMost) {
  _isFromUI = sourceIsUI;
  _isToUI = targetIsUI;
  engine::Camera* ui = RewardUICamera();
  engine::Camera* main = engine::Camera::Main(runtime());
  TMBUIBinder* binder = TMBUIBinder::Existing();
  // Offsets and accelerations share this factor, so the path keeps its shape at a different size.
  // For a world target the default pop of 50 becomes 50 * 0.014 = 0.7 units.
  const float k = targetIsUI ? (binder ? binder->transform().local_scale().x : 1.0f) : 0.014f;
  // The source is taken into the target's space; the target stays as it is.
  if (sourceIsUI && !targetIsUI)
    source = Across(ui, main, source);
  else if (!sourceIsUI && targetIsUI)
    source = Across(main, ui, source);
  _sourcePosition = XY(source);
  _targetPosition = XY(target);
  _popPositionOffset = popPositionOffset * k;
  _bouncePositionOffset = BouncePositionOffset * k;
  _popAcceleration = popAcceleration * k;
  _moveAcceleration = moveAcceleration * k;
  if (ui) {
    // The local scale is saved and written back, so that moving under the camera cannot change the
    // effect's size.
    const engine::Vector3 scale = transform().local_scale();
    transform().SetParent(&ui->transform(), true);
    transform().set_local_scale(scale);
  }
  renderAboveWindows_ = topMost;
  if (topMost) {
    // The overlay is created on the first topmost flight and kept for later ones. Its raycaster is
    // switched off so it takes no touches from the windows beneath, and its order is refreshed on
    // each topmost flight since the depth may have changed.
    if (!overlayRoot_) {
      engine::ui::RectTransform* overlay = TMBKilnUI::CreateModal("RewardEffectOverlay");
      if (auto* scaler = overlay->object().GetComponent<engine::ui::CanvasScaler>())
        scaler->set_enabled(false);
      if (auto* ray = overlay->object().GetComponent<engine::ui::GraphicRaycaster>()) ray->set_enabled(false);
      overlayRoot_ = overlay;
      overlayAnchor_ = TMBKilnUI::Rect(&overlay->object(), "RewardPosition", {0, 0}, {0, 0});
    }
    if (auto* c = overlayRoot_->object().GetComponent<engine::ui::Canvas>()) c->set_sorting_order(Depth());
    overlayRoot_->object().SetActive(true);
    animationNode_->transform().SetParent(&overlayAnchor_->transform(), false);
  } else if (animationNode_ && animationNode_->object().parent() != &object()) {
    animationNode_->transform().SetParent(&transform(), false);
  }
  // This comes before BeginPhase, which takes the current position as its start, and after the
  // overlay setup, so the overlay anchor is placed from the first frame.
  SetCurrentPosition(_sourcePosition);
  if (canvas_) canvas_->set_world_camera(ui);
  if (transparency_) transparency_->set_alpha(1);
  // Every flight pops from the clip's start, a pooled effect's later flights too.
  if (rewardPopClip) {
    rewardPopTime = 0;
    SamplePop();
  }
  flying_ = true;
  BeginPhase(Phase::Pop);
  // A safety net past the flight's own end; landing destroys it first.
  if (!_isPooledObject) object().Destroy(popTime + bounceTime + pauseTime + moveTime + 1.0f);
  SetLayer(engine::LayerMask::NameToLayer("UIEffect"));
}

float TMBUIRewardEffect::PhaseDuration(Phase p) const {
  switch (p) {
    case Phase::Pop:
      return popTime;
    case Phase::Bounce:
      return bounceTime;
    case Phase::Pause:
      return pauseTime;
    default:
      return moveTime;
  }
}

void TMBUIRewardEffect::BeginPhase(Phase p) {
  _phase = p;
  _time_accum = 0;
  _phaseTime = PhaseDuration(p);
  const engine::Vector2 s = _currentPosition;
  // A phase starts from where the last one was really drawn, not from its planned end. Small
  // frame-time errors therefore do not add up, and Move still aims exactly at the target.
  _lastPhasePosition = s;
  engine::Vector2 e = s;
  engine::Vector2 a{0, 0};
  switch (p) {
    case Phase::Pop:
      e = s + _popPositionOffset;
      a = _popAcceleration;
      PlayClip(clipTypeOnStart);
      break;
    case Phase::Bounce: {
      // The pop's direction is fixed by its offset, but the bounce leans towards the target: with
      // the defaults and a target on the left, the icon pops 50 to the right and then bounces 25
      // back.
      const float sign = _targetPosition.x < _sourcePosition.x ? -1.0f : 1.0f;
      e = s + engine::Vector2{sign * _bouncePositionOffset.x, _bouncePositionOffset.y};
      a = _popAcceleration * 2.0f;
      break;
    }
    case Phase::Pause:
      break;
    default:
      e = _targetPosition;
      // On each axis the acceleration points at the target, so the icon speeds up as it arrives.
      // For a target 400 to the right in 0.5 s under 1000, the start speed is (400 - 125) / 0.5 =
      // 550 and the final speed 1050.
      a = {_targetPosition.x > s.x ? _moveAcceleration.x : -_moveAcceleration.x,
           _targetPosition.y > s.y ? _moveAcceleration.y : -_moveAcceleration.y};
      break;
  }
  _accelation = a;
  _velocity = p == Phase::Pause ? engine::Vector2{0, 0} : PhaseVelocity(s, e, a, _phaseTime);
}

void TMBUIRewardEffect::SetCurrentPosition(engine::Vector2 p) {
  _currentPosition = p;
  engine::Vector3 shown{p.x, p.y, 0};
  // _currentPosition stays in the target's space, where the motion is computed; for a world target
  // just the drawn point is carried over to the UI camera.
  if (!_isToUI) {
    shown = Across(engine::Camera::Main(runtime()), RewardUICamera(), shown);
    shown.z = 0;
  }
  transform().set_position(shown);
  if (renderAboveWindows_ && overlayAnchor_) {
    if (engine::Camera* ui = RewardUICamera()) {
      // The overlay is placed in canvas units, so pixels are divided by the canvas scale and
      // shifted by the rect's lower corner. With a factor of 1 and a rect starting at -960, a
      // screen x of 1440 becomes 480.
      const engine::Vector3 screen = ui->WorldToScreenPoint(transform().position());
      auto* canvas = overlayRoot_->object().GetComponent<engine::ui::Canvas>();
      const float factor = canvas ? canvas->scale_factor() : 1.0f;
      const engine::Rect r = overlayRoot_->rect();
      overlayAnchor_->set_anchored_position({screen.x / factor + r.x, screen.y / factor + r.y});
      // The orthographic size is half the view's height, so this is pixels per world unit: 1080
      // pixels at size 5 give 108. It keeps the icon as large on the overlay as in the camera's
      // view.
      const float s = ui->orthographic_size() > 0 ? ui->pixel_height() / (2 * ui->orthographic_size()) : 1.0f;
      const engine::Vector3 w = transform().lossy_scale();
      overlayAnchor_->transform().set_local_scale(w * s);
    }
  }
}

void TMBUIRewardEffect::Update() {
  if (!flying_) return;
  // The check comes before the step, so a phase of zero length, such as the default pause, still
  // takes one frame. Move is caught here and ends the flight, so the increment below never goes
  // past it.
  if (_time_accum >= _phaseTime) {
    if (_phase == Phase::Move) {
      Finish();
      return;
    }
    BeginPhase(static_cast<Phase>(static_cast<int32_t>(_phase) + 1));
  }
  const float t = _time_accum;
  SetCurrentPosition(_lastPhasePosition + _velocity * t + _accelation * (t * t / 2));
  if (rewardPopClip && rewardPopTime < rewardPopClip->length()) {
    // The clip runs on unscaled time while the flight uses scaled time, so slowing the game slows
    // the path but not the pop. The clamp makes the last sample fall exactly on the clip's end.
    rewardPopTime = std::min(rewardPopClip->length(), rewardPopTime + runtime().time().unscaled_delta_time());
    SamplePop();
  }
  _time_accum += runtime().time().delta_time();
}

void TMBUIRewardEffect::Finish() {
  // Cleared before the callback runs, so that a callback which disables the effect does not make
  // OnDisable land it again.
  flying_ = false;
  PlayClip(clipTypeOnFinish);
  Land();
  if (!reachEffectPath.empty()) {
    SetCurrentPosition(_targetPosition);
    const int layer = Layer();
    const engine::Vector3 at = transform().position();
    // The callback takes layer and position by value and not the effect itself, which is freed or
    // destroyed further down.
    TMBAssetSources::CreateFXPrefab2(reachEffectPath, [layer, at](engine::SceneObject* fx) {
      if (!fx) return;
      fx->SetLayerRecursively(layer);
      const engine::Vector3 scale = fx->transform().local_scale();
      if (engine::Camera* ui = RewardUICamera()) fx->transform().SetParent(&ui->transform(), true);
      fx->transform().set_local_scale(scale);
      fx->transform().set_position(at);
      auto* ps = fx->GetComponent<engine::ParticleSystem>();
      fx->Destroy(ps ? ps->start_lifetime() : 0.0f);
    });
  }
  if (renderAboveWindows_ && animationNode_) {
    // The presentation returns to the effect before the effect is given up, because OnDisable
    // switches the overlay off along with whatever hangs under it.
    animationNode_->transform().SetParent(&transform(), false);
    renderAboveWindows_ = false;
  }
  if (_isPooledObject) {
    if (TMBUIObjectPool* pool = TMBUIObjectPool::instance()) pool->Free(&object());
  } else {
    object().Destroy();
  }
}

void TMBUIRewardEffect::Land() {
  // Once per flight; taken first, since the landing may hand this effect back to its pool.
  std::function<void()> landed = std::move(onDestroyed);
  // A moved-from std::function is not guaranteed to be empty. Clearing it makes later calls from
  // OnDisable and OnDestroy do nothing.
  onDestroyed = nullptr;
  if (landed) landed();
}

// Shows a score in place without a flight: flying_ is not set, so Update leaves the object alone
// and the routine below drives it and destroys it at the end.
void TMBUIRewardEffect::ShowConcertScore(int32_t score) {
  if (canvas_) canvas_->set_world_camera(RewardUICamera());
  SetScore(score, engine::Color(1, 0.92156863f, 0.015686275f, 1));
  StartRoutine("ConcertScore", ConcertScore());
}

engine::Routine TMBUIRewardEffect::ConcertScore() {
  // A smooth step from 0 to 1. The scale grows from 1 to 2 in the first half second, being 1.5 at
  // 0.25 s; the alpha holds at 1 until 1 s, is 0.5 at 2.5 s and reaches 0 at 4 s.
  auto s = [](float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return 3 * x * x - 2 * x * x * x;
  };
  float t = 0;
  while (true) {
    if (animationNode_) {
      const float scale = 1 + s(2 * t);
      animationNode_->transform().set_local_scale({scale, scale, scale});
    }
    if (transparency_) transparency_->set_alpha(1 - s((t - 1) / 3));
    if (t >= 4.5f) break;
    co_await engine::WaitNextFrame{};
    t += runtime().time().delta_time();
  }
  object().Destroy();
}

void TMBUIRewardEffect::OnDisable() {
  if (flying_) Land();  // the flight stops, what it carries does not get lost
  flying_ = false;
  if (overlayRoot_) overlayRoot_->object().SetActive(false);
  renderAboveWindows_ = false;
  // Raising both counters makes icon loads still under way arrive as outdated, even if the effect
  // is enabled again before they finish.
  ++iconRequest_;
  ++subIconRequest_;
  Release(icon_.get());
  Release(subIcon_.get());
}

void TMBUIRewardEffect::OnDestroy() {
  // An effect that goes before it lands (scene change, a stop) still delivers what it carries.
  Land();
  // The overlay does not hang under this object, so it has to be destroyed explicitly.
  if (overlayRoot_) runtime().Destroy(&overlayRoot_->object());
}

// The lambdas capture nothing and look up what they need when called, so the object pool need not
// exist yet when they are installed.
void InstallRewardFactorySeams() {
  TMBGlobalFactory::launchRewardEffect.Fill(
      [](const TMBRewardEffectSetup& s) { return TMBUIRewardEffect::Launch(s); });
  TMBGlobalFactory::attachFarmRewardIcon.Fill(
      [](engine::Transform* anchor, TMBBillboard* billboard, const std::string& sprite) {
        TMBKilnUIFarmRewardIcons::Attach(anchor, billboard, sprite);
      });
  TMBGlobalFactory::createEcoPlusEffect.Fill(
      [](engine::Vector3 source, int32_t ecoPoint) { TMBUIEcoPlusEffect::Create(source, ecoPoint); });
  // An icon's part draws as an overlay graphic; a template without one gets it here.
  TMBGlobalFactory::setIconSprite.Fill([](engine::SceneObject* part, const std::string& sprite) {
    auto* g = part->GetComponent<TMBKilnUIHudGraphic>();
    if (!g) g = part->AddComponent<TMBKilnUIHudGraphic>();
    g->SetSpriteName(sprite);
  });
  // A layout that carries no indicator of its own gets one over its slots.
  TMBGlobalFactory::specialItemIndicatorOf.Fill([](engine::SceneObject* o) -> TMBUISpecialItemIndicator* {
    if (!o) return nullptr;
    auto* indicator = o->GetComponent<TMBUISpecialItemIndicator>();
    return indicator ? indicator : o->AddComponent<TMBUISpecialItemIndicator>();
  });
  TMBGlobalFactory::setIconText.Fill([](engine::SceneObject* part, const std::string& text) {
    auto* g = part->GetComponent<TMBKilnUIHudGraphic>();
    if (!g) {
      g = part->AddComponent<TMBKilnUIHudGraphic>();
      // Just a newly added graphic is turned into a text; one that the template brought along
      // keeps its own type.
      g->graphicType = TMBKilnUIHudGraphic::GraphicType::Text;
    }
    g->SetText(text);
  });
}

}  // namespace tmb
