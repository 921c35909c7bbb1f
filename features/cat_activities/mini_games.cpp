/*
 * Runs a cat's mini-game visit from the popup queue's start event to the moment the queue is
 * released. The controller takes the event, gets the cat's clips loaded and opens the screen; the
 * screen asks the network to start a game, and the start event brings control back through the
 * controller to the chosen game. A game plays as named routines, judges one press and fires a
 * completion event, on which the controller claims the reward of a win and returns to the intro.
 * The shared mini-game context carries the cat, the game type, the play count and the success flag
 * between these parts, so it must be filled before the next part is called. The exit event shows
 * the gains, clears the context and closes the screen.
 */
#include "features/cat_activities/mini_games.h"

#include <algorithm>
#include <any>
#include <memory>

#include "core/asset_sources.h"
#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/mini_game_context.h"
#include "data/state/user_info.h"
#include "data/tables/cat_tables.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/resources.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "protocol/front/network.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/base/cat_anim_loader.h"
#include "world/house/cats.h"

namespace tmb {

namespace {

namespace ui = engine::ui;
using engine::ObjectRef;
using engine::SceneObject;
using GameType = TMBGlobalMiniGameContext::GameType;

// Null during shutdown or when there is no binder. The shutdown test comes first, so the binder is
// not asked for while the game is being torn down; callers check the result.
TMBGlobalMiniGameContext* GameContext() {
  TMBGameContextBinder* c =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::Existing();
  return c ? c->miniGameContext() : nullptr;
}

// Follows the same null rule as GameContext, so a lookup made during shutdown finds no cat instead
// of touching the binder.
TMBGlobalCatContainer* GameCats() {
  TMBGameContextBinder* c =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::Existing();
  return c ? c->catContainer() : nullptr;
}

TMBNetwork* GameNetwork() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

// Both games take their reference moment and the press from this one clock, so what counts is the
// difference between two readings.
double Now() {
  return TMBNetwork::GetSystemTime();
}

// Returns the first live match in the container's order, or null without a container or a match.
// The predicate is a plain function pointer, so a lambda passed here cannot capture anything.
TMBCatAI* FirstCat(bool (*match)(const TMBCatAI&)) {
  TMBGlobalCatContainer* cats = GameCats();
  if (!cats) return nullptr;
  for (TMBCatAI* c : cats->Cats())
    if (TMBCatAI::IsLive(c) && match(*c)) return c;
  return nullptr;
}

// The games look the cat up by its flag at the start of a sequence instead of being handed it, so
// each caller has to cope with null.
TMBCatAI* CatInMiniGame() {
  return FirstCat([](const TMBCatAI& c) { return c.isMiniGame; });
}

engine::Animation* AnimOf(SceneObject* o) {
  return o ? o->GetComponent<engine::Animation>() : nullptr;
}

// A missing object, Animation or clip counts as length 0. Waits built on it then shrink to nothing
// instead of holding a game up, which lets a round run through without a cat.
float ClipLength(SceneObject* o, const std::string& clip) {
  engine::Animation* a = AnimOf(o);
  auto c = a ? a->GetClip(clip) : nullptr;
  return c ? c->length() : 0;
}

// Cuts in on what is playing. A null object or an unknown clip is skipped, so callers pass the cat
// or the prop unchecked.
void PlayNow(SceneObject* o, const std::string& clip) {
  if (engine::Animation* a = AnimOf(o); a && a->HasClip(clip))
    a->PlayQueued(clip, engine::QueueMode::kPlayNow);
}

// Queues the clip behind those already playing, with the same tolerance as PlayNow. A caller that
// waits for this clip must add the length of what plays before it.
void PlayAfter(SceneObject* o, const std::string& clip) {
  if (engine::Animation* a = AnimOf(o); a && a->HasClip(clip))
    a->PlayQueued(clip, engine::QueueMode::kCompleteOthers);
}

void Sound(const char* path) {
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_SoundPlayRequested.Fire(path);
}

float Constant(const char* key) {
  return TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat(key);
}

// An effect of the games over the screen, from the cat effects; an empty stand-in when the assets
// lack it, so that a game never waits for what will not come.
SceneObject* GameEffect(const std::string& path, SceneObject* parent, engine::Vector3 at) {
  SceneObject* e = TMBAssetSources::CreateFXCatPrefab(path);
  if (!e) e = SceneObject::Create(path.substr(path.rfind('/') + 1));
  if (parent) e->SetParent(parent, false);
  // Set after the parent, since the position and scale are meant relative to it. With no parent
  // the same numbers are world coordinates.
  e->transform().set_local_position(at);
  e->transform().set_local_scale({1, 1, 1});
  const int layer = engine::LayerMask::NameToLayer("UIEvent");
  // A negative number means that the layer is not defined; the effect then stays on the layer it
  // came with.
  if (layer >= 0) e->SetLayerRecursively(layer);
  e->SetActive(false);
  return e;
}

// A prop gets no parent and is placed in world space. Hiding the game's screen object therefore
// does not hide it: the owning game has to switch it on and off and destroy it.
SceneObject* GameProp(const std::string& path, engine::Vector3 at) {
  SceneObject* p = TMBAssetSources::CreatePrefab(path);
  if (!p) p = SceneObject::Create(path.substr(path.rfind('/') + 1));
  p->transform().set_position(at);
  p->SetActive(false);
  return p;
}

void Play(const ObjectRef<SceneObject>& e) {
  if (e) TMBGlobalUtil::PlayEffectGroup(e.get(), true);
}

// Gives an empty string without a cat or its property; the screen drops empty lines, so no blank
// balloon appears.
std::string CatLine(const TMBCatAI* cat, const char* name) {
  if (!cat || !cat->property) return {};
  return TMBMetaDataBinder::instance().catLinesMetaData().GetLines(cat->property->catId, name);
}

// AddScreenClip registers clips under these names and the play code looks them up by the same
// names, so both sides must use the constants.
constexpr const char* kClickClip = "minigame-click";
constexpr const char* kEntranceClip = "global-entrance";

// A clip of the screen's own art (a pressed button's bounce, the balloon's entrance) on `o`.
void AddScreenClip(SceneObject* o, const char* path, const char* name) {
  auto* a = o->AddComponent<engine::Animation>();
  a->set_play_automatically(false);
  a->AddClip(path, name);
}

// Plays a pressed game button's click; the length it takes, 0 without the clip.
float PlayClick(const ObjectRef<ui::Button>& b) {
  // The returned length is used as the delay before the buttons are hidden. With 0 they go without
  // a bounce.
  SceneObject* o = b ? &b->object() : nullptr;
  engine::Animation* a = AnimOf(o);
  if (!a || !a->HasClip(kClickClip)) return 0;
  a->Play(kClickClip);
  return ClipLength(o, kClickClip);
}

// Shown and live are separate, so a button can stand on the screen during a game's entrance
// without taking a press yet.
void SetButton(const ObjectRef<ui::Button>& b, bool shown, bool live) {
  if (!b) return;
  b->object().SetActive(shown);
  b->set_interactable(live);
}

// Makes a button from a rect, a blank white image and a click handler. An empty caption adds no
// label child, which leaves the caller free to add one of its own, as the exit button does.
ui::Button* GameButton(SceneObject* parent, const std::string& name, engine::Vector2 at, engine::Vector2 size,
                       const std::string& caption, std::function<void()> click) {
  ui::RectTransform* rect = TMBKilnUI::Rect(parent, name, at, size);
  ui::Image* image = TMBKilnUI::Image(rect, nullptr, engine::Color::white(), true);
  frame_parts::NoArtYet(&rect->object());
  ui::Button* b = TMBKilnUI::Button(image, std::move(click), nullptr, nullptr);
  if (!caption.empty())
    TMBKilnUI::Text(TMBKilnUI::Rect(&rect->object(), "Label", {0, 0}, size), nullptr, caption, 22,
                    {0.306f, 0.047f, 0.047f, 1}, ui::TextAnchor::kMiddleCenter);
  return b;
}

}  // namespace

// ---- the direction game ----

TMBUIMiniGameDirectionTiming::Result TMBUIMiniGameDirectionTiming::Judge(double elapsed, float countDown,
                                                                         float check, float winRatio,
                                                                         float draw) {
  // A negative time stands for a press made before the countdown began. With countDown 0.5, check
  // 0.3 and winRatio 0.6, a press at 0.9 is Fast, one at 1.1 wins on a draw of 0.4 and loses on
  // 0.6, and one at 1.3 is Slow. The winner is decided by the draw, not by the side that was
  // pressed.
  if (elapsed < 0) return Result::Slow;
  if (elapsed < 2.0 * countDown) return Result::Fast;
  if (elapsed < 2.0 * countDown + check) return draw < winRatio ? Result::Win : Result::Lose;
  return Result::Slow;
}

void TMBUIMiniGameDirectionTiming::Awake() {
  _checkDuration = Constant("CHECK_DURATION_DIRECTION_GAME");
  _winRatioSuccess = Constant("WIN_RATIO_DIRECTION_GAME_SUCCESS");
}

// The prop stands outside this object's hierarchy, so its visibility is carried over by hand here
// and in OnDisable. On the first enabling there is no prop yet; StartGame makes it.
void TMBUIMiniGameDirectionTiming::OnEnable() {
  if (_props) _props->SetActive(true);
}

void TMBUIMiniGameDirectionTiming::OnDisable() {
  if (_props) _props->SetActive(false);
}

void TMBUIMiniGameDirectionTiming::OnDestroy() {
  if (_props) _props->Destroy();
}

// Asking the left button is enough, because the two are shown, enabled and hidden as a pair.
bool TMBUIMiniGameDirectionTiming::ButtonsLive() const {
  return leftBtn && leftBtn->object().active_in_hierarchy() && leftBtn->interactable();
}

void TMBUIMiniGameDirectionTiming::HideButtons() {
  SetButton(leftBtn, false, false);
  SetButton(rightBtn, false, false);
}

// The wait lets the pressed button's bounce finish; hiding the button at once would cut the clip
// off.
engine::Routine TMBUIMiniGameDirectionTiming::HideButtonsAfter(float seconds) {
  co_await engine::WaitSeconds{seconds};
  HideButtons();
}

// Puts the game back to its opening state and starts the sequence. It runs once per round on the
// same component, so whatever a round changes has to be reset here.
void TMBUIMiniGameDirectionTiming::StartGame() {
  _selectedDirection = Direction::None;
  _result = Result::None;
  startTime_ = 0;
  step_ = 0;
  judged_ = false;
  if (TMBGlobalMiniGameContext* game = GameContext()) game->isSucceed = false;
  // The buttons are visible from the start but dead until GameStartSequence has played the
  // entrance.
  SetButton(leftBtn, true, false);
  SetButton(rightBtn, true, false);
  TMBCatAI* cat = CatInMiniGame();
  const engine::Vector3 at = cat ? cat->transform().position() : engine::Vector3{};
  // Made in the first round and kept for the later ones, placed by an offset from where the cat
  // stands at that moment.
  if (!_props) _props = GameProp("Prefabs/Cat/Etc/Hand", at + engine::Vector3{0.07f, -1.3f, 20});
  // The order fixes the indices used later: 0 to 3 are the outcome effects for win, lose, too fast
  // and too slow, and 4 to 6 are the countdown marks. An effect added in between would shift both
  // groups.
  if (effects_.empty()) {
    SceneObject* root = effectRoot ? effectRoot.get() : object_ptr();
    for (const char* path : {"Prefabs/Fx_Cat/Pf_Fx_MiniGame01", "Prefabs/Fx_Cat/Pf_Fx_MiniGame07",
                             "Prefabs/Fx_Cat/Pf_Fx_MiniGame09", "Prefabs/Fx_Cat/Pf_Fx_MiniGame10"})
      effects_.emplace_back(GameEffect(path, root, {0, 600, 0}));
    // The three marks stand side by side at x -150, 0 and 150.
    for (int i = 0; i < 3; ++i)
      effects_.emplace_back(
          GameEffect("Prefabs/Fx_Cat/Pf_Fx_MiniGame02", root, {-150.0f + 150.0f * i, 650, 0}));
  }
  for (auto& e : effects_)
    if (e) e->SetActive(false);
  // Routines left from the previous round must go before the new one starts; a late HideButtons,
  // for instance, would take away the buttons just shown.
  StopRoutine("HideButtons");
  StopRoutine("GameEndSequence");
  StopRoutine("GameStartSequence");
  StartRoutine("GameStartSequence", GameStartSequence());
}

// Plays the entrance, opens the buttons and runs the countdown. If no press comes, it also ends
// the round itself.
engine::Routine TMBUIMiniGameDirectionTiming::GameStartSequence() {
  TMBCatAI* cat = CatInMiniGame();
  SceneObject* catObject = cat ? cat->object_ptr() : nullptr;
  if (_props) _props->SetActive(true);
  PlayNow(catObject, "G_Cham_In");
  PlayNow(_props.get(), "G_Cham_In");
  PlayAfter(catObject, "G_Cham_Loop");
  PlayAfter(_props.get(), "G_Cham_Loop");
  // The loop clips are queued behind the entrance, so this wait covers the entrance alone, plus a
  // short pause before the countdown.
  co_await engine::WaitSeconds{ClipLength(catObject, "G_Cham_In") + 0.17f};
  // Taken right as the buttons go live and the first mark plays, so the elapsed time in OnPress is
  // measured from the start of the countdown.
  startTime_ = Now();
  SetButton(leftBtn, true, true);
  SetButton(rightBtn, true, true);
  Sound("Sounds/sfx/SFX_Game01");
  // The marks come at 0, one and two countdown steps; with a step of 0.5 that is 0, 0.5 and 1.0.
  // The third coincides with the moment Judge stops answering Fast, so the two must be changed
  // together. After it the buttons stay for 0.2 more.
  for (int i = 0; i < 3; ++i) {
    Play(effects_[4 + static_cast<size_t>(i)]);
    step_ = i + 1;
    co_await engine::WaitSeconds{i < 2 ? _countDownDuration : 0.2f};
  }
  // A press starts the end sequence itself; going on here as well would play the ending twice.
  if (judged_) co_return;
  HideButtons();
  StartRoutine("GameEndSequence", GameEndSequence());
}

void TMBUIMiniGameDirectionTiming::OnPress(Direction d) {
  // One press per game: whatever it was judged, a second one is not.
  if (judged_) return;
  // Set before anything else, because the button stays on the screen while it bounces and could be
  // pressed again.
  judged_ = true;
  // A start time of 0 means that the countdown has not begun, and is passed on as -1, which Judge
  // answers with Slow.
  _result = Judge(startTime_ == 0 ? -1 : Now() - startTime_, _countDownDuration, _checkDuration,
                  _winRatioSuccess, draws_.NextValue());
  // A slow press leaves the direction at None, so the ending shows no hand movement and the cat
  // turns at random, as when nobody pressed.
  if (_result != Result::Slow) _selectedDirection = d;
  if (TMBGlobalMiniGameContext* game = GameContext()) game->isSucceed = _result == Result::Win;
  // The pressed button bounces, then both go.
  StartRoutine("HideButtons", HideButtonsAfter(PlayClick(d == Direction::Left ? leftBtn : rightBtn)));
  // Stopped so that the countdown's own timeout does not start a second ending.
  StopRoutine("GameStartSequence");
  StartRoutine("GameEndSequence", GameEndSequence());
}

// Shows the cat's turn, then the outcome, and reports the finished round last. It serves both a
// press and a timeout; after a timeout the result is still None.
engine::Routine TMBUIMiniGameDirectionTiming::GameEndSequence() {
  TMBGlobalMiniGameContext* game = GameContext();
  const bool won = game && game->isSucceed;
  TMBCatAI* cat = CatInMiniGame();
  SceneObject* catObject = cat ? cat->object_ptr() : nullptr;
  PlayNow(catObject, "G_Cham_Neutral");
  const float a = ClipLength(catObject, "G_Cham_Neutral");
  std::string turn;
  // On a win the cat turns the way the hand points, otherwise the opposite way. Pressing Right and
  // losing sends the hand right and the cat left; a press that came too fast looks the same.
  if (_selectedDirection == Direction::Right) {
    PlayNow(_props.get(), "G_Cham_Right");
    turn = won ? "G_Cham_Right" : "G_Cham_Left";
  } else if (_selectedDirection == Direction::Left) {
    PlayNow(_props.get(), "G_Cham_Left");
    turn = won ? "G_Cham_Left" : "G_Cham_Right";
  } else {
    turn = draws_.NextValue() > 0.5f ? "G_Cham_Left" : "G_Cham_Right";
  }
  PlayAfter(catObject, turn);
  // The turn is queued behind the neutral clip, so both lengths are waited for.
  co_await engine::WaitSeconds{a + ClipLength(catObject, turn)};
  // Clears the countdown marks, which begin at index 4, before an outcome effect appears.
  for (size_t i = 4; i < effects_.size(); ++i)
    if (effects_[i]) effects_[i]->SetActive(false);
  const std::string outcome = won ? "G_Cham_Win" : "G_Cham_Lose";
  PlayAfter(catObject, outcome);
  PlayNow(_props.get(), outcome);
  // Picks one of the four outcome effects in the order StartGame made them. None, the timeout,
  // shares index 3 with Slow.
  const size_t effect = _result == Result::Win    ? 0
                        : _result == Result::Lose ? 1
                        : _result == Result::Fast ? 2
                                                  : 3;
  Play(effects_[effect]);
  Sound(_result == Result::Win ? "Sounds/sfx/SFX_Game_Win" : "Sounds/sfx/SFX_Game_Lose");
  if (TMBGlobalEventRouter* r = GlobalRouter())
    r->evt_MiniGameCatDialogShow.Fire(CatLine(cat, _result == Result::Win ? "play_1" : "play_2"));
  co_await engine::WaitSeconds{ClipLength(catObject, outcome)};
  // Fired after the outcome clip, because the controller answers by reopening the intro, which
  // switches this game off. Without a cat or a context, zeros are sent.
  if (TMBGlobalEventRouter* r = GlobalRouter())
    r->evt_MiniGameCompleted.Fire(cat && cat->property ? cat->property->cuid : 0,
                                  game ? static_cast<int32_t>(game->gameType) : 0);
}

// ---- the jump game ----

TMBUIMiniGameJumpTiming::Result TMBUIMiniGameJumpTiming::Judge(double t, float before, float after) {
  // t is the press time less the target time, so an early press is negative. With before 0.25 and
  // after 0.5, -0.3 is Fast, -0.25 and 0.5 still succeed, and 0.6 is Slow: both limits belong to
  // the success range.
  if (t < 0) return -t > before ? Result::Fast : Result::Succeed;
  return t > after ? Result::Slow : Result::Succeed;
}

void TMBUIMiniGameJumpTiming::Awake() {
  _jumpTimeCheckRange_Before = Constant("CHECK_DURATION_JUMP_GAME_BEFORE");
  _jumpTimeCheckRange_After = Constant("CHECK_DURATION_JUMP_GAME_AFTER");
}

// As in the direction game, the prop follows this object's activity by hand.
void TMBUIMiniGameJumpTiming::OnEnable() {
  if (_props) _props->SetActive(true);
}

void TMBUIMiniGameJumpTiming::OnDisable() {
  if (_props) _props->SetActive(false);
}

void TMBUIMiniGameJumpTiming::OnDestroy() {
  if (_props) _props->Destroy();
}

bool TMBUIMiniGameJumpTiming::ButtonLive() const {
  return jumpBtn && jumpBtn->object().active_in_hierarchy() && jumpBtn->interactable();
}

void TMBUIMiniGameJumpTiming::HideButtons() {
  SetButton(jumpBtn, false, false);
}

engine::Routine TMBUIMiniGameJumpTiming::HideButtonsAfter(float seconds) {
  co_await engine::WaitSeconds{seconds};
  HideButtons();
}

// Prepares a new round. Here _result also serves as the mark that a press was made: while it is
// None the round is open, so it has to be cleared before the sequence starts.
void TMBUIMiniGameJumpTiming::StartGame() {
  _result = Result::None;
  _targetTime = 0;
  if (TMBGlobalMiniGameContext* game = GameContext()) game->isSucceed = false;
  SetButton(jumpBtn, true, false);
  TMBCatAI* cat = CatInMiniGame();
  const engine::Vector3 at = cat ? cat->transform().position() : engine::Vector3{};
  if (!_props) _props = GameProp("Prefabs/Cat/Etc/Stick", at);
  if (effects_.empty()) {
    // Without a parent the hint is placed at the cat's world position, unlike the outcome effects,
    // which hang over the screen.
    SceneObject* hint = GameEffect("Prefabs/Fx_Cat/Pf_FX_MiniGame03", nullptr, at);
    const int layer = engine::LayerMask::NameToLayer("Default");
    // Replaces the UI layer that GameEffect has just set, since this effect belongs with the cat
    // in the world.
    if (layer >= 0) hint->SetLayerRecursively(layer);
    // Must be the first entry: index 0 is the hint, and 1 to 3 are success, too fast and too slow.
    effects_.emplace_back(hint);
    SceneObject* root = effectRoot ? effectRoot.get() : object_ptr();
    for (const char* path : {"Prefabs/Fx_Cat/Pf_Fx_MiniGame08", "Prefabs/Fx_Cat/Pf_Fx_MiniGame09",
                             "Prefabs/Fx_Cat/Pf_Fx_MiniGame10"})
      effects_.emplace_back(GameEffect(path, root, {0, 600, 0}));
  }
  for (auto& e : effects_)
    if (e) e->SetActive(false);
  StopRoutine("HideButtons");
  StopRoutine("GameEndSequence");
  StopRoutine("GameStartSequence");
  StartRoutine("GameStartSequence", GameStartSequence());
}

// Plays the entrance, waits a random time behind idle clips, then makes the cat jump. The moment
// of the jump is the target a press is measured against.
engine::Routine TMBUIMiniGameJumpTiming::GameStartSequence() {
  TMBCatAI* cat = CatInMiniGame();
  SceneObject* catObject = cat ? cat->object_ptr() : nullptr;
  if (_props) _props->SetActive(true);
  Sound("Sounds/sfx/SFX_Game02");
  PlayNow(catObject, "G_Omo_In");
  PlayNow(_props.get(), "G_Omo_In");
  co_await engine::WaitSeconds{ClipLength(catObject, "G_Omo_In")};
  const float d = engine::Random::Range(jumpTimeOffset_Min, jumpTimeOffset_Max);
  // Fixed before the button goes live, since OnClickJumpBtn measures against it.
  _targetTime = Now() + d;
  SetButton(jumpBtn, true, true);
  PlayNow(catObject, "G_Omo_Loop");
  PlayNow(_props.get(), "G_Omo_Loop");
  // The idle with its fake jumps covers the wait.
  float queued = ClipLength(catObject, "G_Omo_Loop");
  // Queues idles until they cover the wait. With d 3, a loop of 1 and a fake jump of 1.5, one fake
  // jump brings the total to 2.5 and another to 4, and the loop stops. A missing loop clip gives 0
  // and skips this; the guard ends it after 64 tries if the clips add too little.
  for (int guard = 0; queued > 0 && queued < d && guard < 64; ++guard) {
    const char* clip = engine::Random::Value() < 0.5f ? "G_Omo_Loop" : "G_Omo_FakeJump";
    PlayAfter(catObject, clip);
    queued += ClipLength(catObject, clip);
  }
  co_await engine::WaitSeconds{d};
  // Played at once, because the queued idles usually last longer than the wait and would delay the
  // jump past its target time.
  PlayNow(catObject, "G_Omo_Jump");
  Play(effects_[0]);
  Sound("Sounds/sfx/SFX_Game02_Hint");
  // The button stays live through the jump clip, which leaves room for a press after the target.
  co_await engine::WaitSeconds{ClipLength(catObject, "G_Omo_Jump")};
  // No press came: the round ends with the result still None, which the ending treats like a slow
  // one.
  if (_result != Result::None) co_return;
  HideButtons();
  StartRoutine("GameEndSequence", GameEndSequence());
}

// A second press is ignored, since the first has already set _result. The verdict goes to the
// shared context, where the controller reads it when the round is completed.
void TMBUIMiniGameJumpTiming::OnClickJumpBtn() {
  if (_result != Result::None) return;
  _result = Judge(Now() - _targetTime, _jumpTimeCheckRange_Before, _jumpTimeCheckRange_After);
  if (TMBGlobalMiniGameContext* game = GameContext()) game->isSucceed = _result == Result::Succeed;
  StartRoutine("HideButtons", HideButtonsAfter(PlayClick(jumpBtn)));
  // Needed when the press comes early: the waiting sequence would otherwise still play the jump
  // and its hint over the ending.
  StopRoutine("GameStartSequence");
  StartRoutine("GameEndSequence", GameEndSequence());
}

// Cat and prop play the same clip. Each choice tests success, then too fast, and leaves the rest
// to too slow, which also covers a round without a press.
engine::Routine TMBUIMiniGameJumpTiming::GameEndSequence() {
  TMBCatAI* cat = CatInMiniGame();
  SceneObject* catObject = cat ? cat->object_ptr() : nullptr;
  const char* clip = _result == Result::Succeed ? "G_Omo_Play"
                     : _result == Result::Fast  ? "G_Omo_Fail"
                                                : "G_Omo_Catch";
  PlayNow(catObject, clip);
  PlayNow(_props.get(), clip);
  Sound(_result == Result::Succeed ? "Sounds/sfx/SFX_Game_Win"
        : _result == Result::Fast  ? "Sounds/sfx/SFX_Game_Lose"
                                   : "Sounds/sfx/SFX_Game02_Lose");
  const float l = ClipLength(catObject, clip);
  // The effect follows the clip's start by a moment; the full clip length is waited for after
  // that, so the report comes a little after the clip has ended.
  co_await engine::WaitSeconds{0.2f};
  Play(effects_[_result == Result::Succeed ? 1 : _result == Result::Fast ? 2 : 3]);
  if (_result == Result::Fast)
    if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_MiniGameCatDialogShow.Fire(CatLine(cat, "play_3"));
  co_await engine::WaitSeconds{l};
  TMBGlobalMiniGameContext* game = GameContext();
  if (TMBGlobalEventRouter* r = GlobalRouter())
    r->evt_MiniGameCompleted.Fire(cat && cat->property ? cat->property->cuid : 0,
                                  game ? static_cast<int32_t>(game->gameType) : 0);
}

// ---- the mini-game screen ----

TMBUIMiniGame* TMBUIMiniGame::Build() {
  // Puts the whole screen together in code, for when no usable prefab is found. It comes back
  // inactive; the controller shows it once the cat's clips are ready.
  ui::RectTransform* canvas = TMBKilnUI::CreateModal("TMBUIMiniGame");
  SceneObject* root = &canvas->object();
  root->SetActive(false);
  auto* screen = root->AddComponent<TMBUIMiniGame>();
  SceneObject* intro = TMBKilnUI::Rect(root, "Intro", {0, 0}, {640, 960})->object_ptr();
  screen->introUI = intro;
  // The click handlers hold a checked reference instead of the bare pointer, so a click that
  // outlives the screen does nothing.
  engine::ObjectRef<TMBUIMiniGame> self(screen);
  // Turns a member function into such a guarded handler.
  auto on = [self](void (TMBUIMiniGame::*f)()) {
    return [self, f] {
      if (self) (self.get()->*f)();
    };
  };
  GameButton(intro, "StartDirectionTiming", {-140, -300}, {220, 90}, "",
             on(&TMBUIMiniGame::StartDirectionTimingOnClick));
  GameButton(intro, "StartJumpingTiming", {140, -300}, {220, 90}, "",
             on(&TMBUIMiniGame::StartJumpingTimingOnClick));
  GameButton(intro, "DirectionTimingHelp", {-140, -200}, {60, 60}, "?",
             on(&TMBUIMiniGame::DirectionTimingHelpOnClick));
  GameButton(intro, "JumpingTimingHelp", {140, -200}, {60, 60}, "?",
             on(&TMBUIMiniGame::JumpingTimingHelpOnClick));
  ui::Button* exit =
      GameButton(intro, "Exit", {0, -400}, {200, 70}, "", on(&TMBUIMiniGame::ExitMiniGameOnClick));
  // The exit button's label is made apart from GameButton and kept in a field, so that OnEnable
  // can fill it with the localized text.
  screen->exitLabel = TMBKilnUI::Text(TMBKilnUI::Rect(&exit->object(), "Label", {0, 0}, {200, 70}), nullptr,
                                      "", 22, {0.306f, 0.047f, 0.047f, 1}, ui::TextAnchor::kMiddleCenter);
  SceneObject* dialog = TMBKilnUI::Rect(root, "CatDialog", {0, 250}, {420, 140})->object_ptr();
  screen->catDialogLabel = TMBKilnUI::Text(TMBKilnUI::Rect(dialog, "Label", {0, 0}, {400, 120}), nullptr, "",
                                           22, {0.306f, 0.047f, 0.047f, 1}, ui::TextAnchor::kMiddleCenter);
  AddScreenClip(dialog, "UI/anims/GlobalEntrance", kEntranceClip);
  dialog->SetActive(false);
  screen->catDialog = dialog;
  // The games, by game type less one.
  SceneObject* direction = TMBKilnUI::Rect(root, "DirectionTiming", {0, 0}, {640, 960})->object_ptr();
  auto* dir = direction->AddComponent<TMBUIMiniGameDirectionTiming>();
  engine::ObjectRef<TMBUIMiniGameDirectionTiming> dirRef(dir);
  dir->leftBtn = GameButton(direction, "Left", {-150, -300}, {180, 120}, "", [dirRef] {
    if (dirRef) dirRef->OnClickLeftBtn();
  });
  dir->rightBtn = GameButton(direction, "Right", {150, -300}, {180, 120}, "", [dirRef] {
    if (dirRef) dirRef->OnClickRightBtn();
  });
  // PlayClick finds its clip on the button itself, so both buttons need their own copy.
  for (ui::Button* b : {dir->leftBtn.get(), dir->rightBtn.get()})
    AddScreenClip(&b->object(), "UI/anims/MiniGameClick", kClickClip);
  dir->effectRoot = TMBKilnUI::Rect(direction, "EffectRoot", {0, 0}, {10, 10})->object_ptr();
  direction->SetActive(false);
  SceneObject* jump = TMBKilnUI::Rect(root, "JumpTiming", {0, 0}, {640, 960})->object_ptr();
  auto* j = jump->AddComponent<TMBUIMiniGameJumpTiming>();
  engine::ObjectRef<TMBUIMiniGameJumpTiming> jRef(j);
  j->jumpBtn = GameButton(jump, "Jump", {0, -300}, {220, 120}, "", [jRef] {
    if (jRef) jRef->OnClickJumpBtn();
  });
  AddScreenClip(&j->jumpBtn->object(), "UI/anims/MiniGameClick", kClickClip);
  j->effectRoot = TMBKilnUI::Rect(jump, "EffectRoot", {0, 0}, {10, 10})->object_ptr();
  jump->SetActive(false);
  // The order is a contract: OpenGameUI, DirectionGame and JumpGame take the direction game from
  // slot 0 and the jump game from slot 1.
  screen->gameUIs = {engine::ObjectRef<SceneObject>(direction), engine::ObjectRef<SceneObject>(jump)};
  // Done last, when the children have been added, so that the recursive call reaches them.
  const int layer = engine::LayerMask::NameToLayer("UIEvent");
  if (layer >= 0) root->SetLayerRecursively(layer);
  return screen;
}

void TMBUIMiniGame::Awake() {
  TMBKilnUI::EnsureEventSystem();
  router = GlobalRouter();
  if (!router) return;
  subscriptions_.On(router->evt_MiniGameCatDialogShow, this, &TMBUIMiniGame::OnMiniGameCatDialogShow)
      .On(router->evt_MiniGameStartRefused, this, &TMBUIMiniGame::OnStartRefused);
}

// Read at each showing, so the label follows the language in force at that time.
void TMBUIMiniGame::OnEnable() {
  if (exitLabel) exitLabel->set_text(TMBLocalization::Get("@CatMiniGameExit"));
}

void TMBUIMiniGame::OnDestroy() {
  subscriptions_.Clear();
}

// Keeps the visit's cat and looks it up again if it is no longer live. The result can still be
// null.
TMBCatAI* TMBUIMiniGame::ModeCat() {
  if (!TMBCatAI::IsLive(cat.get())) cat = CatInMiniGame();
  return cat.get();
}

// The way back to the choice of games: after a finished round, after a refused start, and when the
// controller cannot take a start. Without a cat nothing on the screen changes.
void TMBUIMiniGame::OpenIntroUI() {
  TMBCatAI* c = ModeCat();
  if (!c) return;
  // Switching a game off also hides its prop, through that game's OnDisable.
  for (auto& g : gameUIs)
    if (g) g->SetActive(false);
  // Must come before the greeting, because OnMiniGameCatDialogShow drops lines while the screen is
  // inactive.
  object().SetActive(true);
  if (catDialog) catDialog->SetActive(false);
  if (introUI) introUI->SetActive(true);
  // Clears the cat's pending actions before the greeting clips are played.
  c->ResetActionChain();
  // The cat steps forward once for the whole visit, not at every greeting.
  if (!moved_) {
    c->transform().set_local_position(c->transform().local_position() + engine::Vector3{0, 0, 10});
    moved_ = true;
  }
  TMBGlobalMiniGameContext* game = GameContext();
  // After the first finished round the play count is 1, so from then on the cat asks for another
  // game instead of giving the opening pose.
  const bool again = game && game->playCnt >= 1;
  if (again) OnMiniGameCatDialogShow(CatLine(c, "play_again"));
  c->LookTo({0, 0, 1});
  PlayNow(c->object_ptr(), again ? "G_Again_In" : "C_Select");
  PlayAfter(c->object_ptr(), again ? "G_Again_Loop" : "C_SelectIdle");
}

void TMBUIMiniGame::OpenGameUI() {
  TMBGlobalMiniGameContext* game = GameContext();
  // Game types start at 1 and slots at 0: type 1 opens slot 0, type 2 slot 1. A missing context
  // gives -1, which the range check below turns away.
  const int32_t slot = game ? static_cast<int32_t>(game->gameType) - 1 : -1;
  if (slot < 0 || slot >= static_cast<int32_t>(gameUIs.size()) || !gameUIs[static_cast<size_t>(slot)]) return;
  // The game object is switched on before its StartGame, which starts the routines.
  gameUIs[static_cast<size_t>(slot)]->SetActive(true);
  if (slot == 0) {
    if (TMBUIMiniGameDirectionTiming* g = DirectionGame()) g->StartGame();
  } else if (TMBUIMiniGameJumpTiming* g = JumpGame()) {
    g->StartGame();
  }
}

// The screen is destroyed, not kept, so the next visit makes a new one. The request to unload
// assets follows once the screen has been given up.
void TMBUIMiniGame::Close() {
  cat.reset();
  object().SetActive(false);
  object().Destroy();
  if (router) router->evt_RequireUnloadUnusedAssets.Fire();
}

// Sends the request for a game but does not start it; that waits for the start event. The intro is
// hidden meanwhile, so a second game cannot be chosen before the answer.
void TMBUIMiniGame::StartGame(int32_t gameId) {
  TMBCatAI* c = ModeCat();
  if (!c || !c->property) return;
  TMBNetwork* network = GameNetwork();
  if (!network) return;
  if (catDialog) catDialog->SetActive(false);
  if (introUI) introUI->SetActive(false);
  network->ReqStartGameCat(c->property->cuid, gameId);
  // A request the packet filter held back brings no reply: the intro stays to be pressed again.
  if (!network->LastSendWentOut() && introUI) introUI->SetActive(true);
}

// The cat and game in the event are not looked at: whichever start was refused, the intro is what
// the player needs back.
void TMBUIMiniGame::OnStartRefused(int64_t, int32_t) {
  if (object().active_in_hierarchy()) OpenIntroUI();
}

// Asks for the end of the visit and leaves the screen open; the controller closes it on the exit
// event.
void TMBUIMiniGame::ExitMiniGameOnClick() {
  TMBCatAI* c = ModeCat();
  if (!c || !c->property) return;
  if (TMBNetwork* network = GameNetwork()) network->ReqEndGameCat(c->property->cuid);
}

// The type travels as an int32_t, and the help window reads it back as exactly that type; another
// integer type would not be recognised there.
void TMBUIMiniGame::Help(int32_t gameType) {
  if (TMBControllerModalWindow* windows = TMBControllerModalWindow::instance())
    windows->EnqueueWindow(TMBControllerModalWindow::Types::MiniGameHelp,
                           std::make_shared<TMBWindowData>(TMBWindowData{gameType}));
}

// An empty line leaves the balloon as it was, so a missing text neither opens nor clears it.
void TMBUIMiniGame::OnMiniGameCatDialogShow(const std::string& text) {
  if (!object().active_in_hierarchy() || text.empty()) return;
  if (catDialog) {
    catDialog->SetActive(true);
    if (engine::Animation* a = AnimOf(catDialog.get()); a && a->HasClip(kEntranceClip))
      a->Play(kEntranceClip);
  }
  if (catDialogLabel) catDialogLabel->set_text(TMBKilnUI::ConvertColorMarkup(text));
}

// Looks the button up by the object name given in Build, such as "StartJumpingTiming"; null if
// there is none.
ui::Button* TMBUIMiniGame::IntroButton(const std::string& name) const {
  SceneObject* o = introUI ? introUI->FindChild(name) : nullptr;
  return o ? o->GetComponent<ui::Button>() : nullptr;
}

TMBUIMiniGameDirectionTiming* TMBUIMiniGame::DirectionGame() const {
  return gameUIs.size() > 0 && gameUIs[0] ? gameUIs[0]->GetComponent<TMBUIMiniGameDirectionTiming>()
                                          : nullptr;
}

TMBUIMiniGameJumpTiming* TMBUIMiniGame::JumpGame() const {
  return gameUIs.size() > 1 && gameUIs[1] ? gameUIs[1]->GetComponent<TMBUIMiniGameJumpTiming>() : nullptr;
}

// Tests the balloon's own active flag, so the text is still reported when a parent object is
// hidden.
std::string TMBUIMiniGame::DialogShown() const {
  return catDialog && catDialog->active_self() && catDialogLabel ? catDialogLabel->text() : std::string();
}

// ---- the controller ----

TMBControllerMiniGame::TMBControllerMiniGame() {
  Answer();
}

// A copy takes over the template path and registers its own message handler. The subscriptions,
// the open screen and the noted cat are left behind, since they belong to the original's visit.
TMBControllerMiniGame::TMBControllerMiniGame(const TMBControllerMiniGame& o)
    : engine::ComponentOf<TMBControllerMiniGame>(o), uiTemplatePath(o.uiTemplatePath) {
  Answer();
}

void TMBControllerMiniGame::Answer() {
  AnswerMessage("OpenMiniGameUIOnClick", &TMBControllerMiniGame::OpenMiniGameUIOnClick);
}

void TMBControllerMiniGame::Awake() {
  _miniGameContext = GameContext();
  router = GlobalRouter();
  if (!router) return;
  using C = TMBControllerMiniGame;
  subscriptions_.On(router->evt_PopupEventStarted, this, &C::OnPopupEventStarted)
      .On(router->evt_MiniGameStarted, this, &C::OnMiniGameStarted)
      .On(router->evt_MiniGameCompleted, this, &C::OnMiniGameCompleted)
      .On(router->evt_MiniGameExit, this, &C::OnMiniGameExit);
}

// The screen is a separate object that the controller owns, so it has to be destroyed along with
// it.
void TMBControllerMiniGame::OnDestroy() {
  subscriptions_.Clear();
  if (uiMiniGame) uiMiniGame->object().Destroy();
}

void TMBControllerMiniGame::OpenMiniGameUIOnClick() {
  // The cat is noted at the press: the queue closes the menus, and with them the selection, before
  // the visit begins.
  TMBCatAI* cat = FirstCat([](const TMBCatAI& c) { return c.isSelected; });
  // Kept as an id, with 0 for no cat, because the cat itself may be gone by the time the queue
  // gets to the visit.
  chosen_ = cat && cat->property ? cat->property->cuid : 0;
  if (router) router->evt_PopupEventRequested.Fire(TMBPopupEvent_Type::MiniGame, {}, 0.0f);
}

// Begins the visit when its turn in the queue comes: it finds the cat, fills the context, gets a
// screen and loads the clips. Each way through must end in an open screen or a close event,
// because the queue waits for one of them.
void TMBControllerMiniGame::OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>&) {
  if (type != TMBPopupEvent_Type::MiniGame) return;
  TMBGlobalMiniGameContext* game = _miniGameContext ? _miniGameContext : GameContext();
  if (game) {
    game->ResetGameInfo();
    game->ResetResultInfo();
  }
  // A cat still selected goes first; the one noted at the press is the fallback.
  TMBCatAI* cat = FirstCat([](const TMBCatAI& c) { return c.isSelected; });
  if (!cat && chosen_ != 0)
    if (TMBGlobalCatContainer* cats = GameCats()) cat = cats->GetCat(chosen_);
  // Cleared at once, so a later visit cannot pick up the cat of this one.
  chosen_ = 0;
  if (!TMBCatAI::IsLive(cat) || !cat->property || !game) {
    // Nobody to play with: the queue goes on rather than wait for a visit that never begins.
    if (router) router->evt_PopupEventClose.Fire(TMBPopupEvent_Type::MiniGame);
    return;
  }
  // A cuid other than 0 marks a visit under way; the start and completion handlers ignore events
  // without it.
  game->cuid = cat->property->cuid;
  game->state = TMBGlobalMiniGameContext::State::Intro;
  cat->MiniGame(true);
  // The loading cover stays up until the callback below hides it.
  if (router) router->evt_GlobalLoadingShow.Fire(false);
  if (!uiMiniGame) {
    SceneObject* made = TMBAssetSources::CreateUIPrefab(uiTemplatePath);
    TMBUIMiniGame* screen = made ? made->GetComponent<TMBUIMiniGame>() : nullptr;
    if (!screen) {
      // A prefab without the screen component is of no use, so it is destroyed before the screen
      // is built in code.
      if (made) made->Destroy();
      screen = TMBUIMiniGame::Build();
    }
    const int layer = engine::LayerMask::NameToLayer("UIEvent");
    if (layer >= 0) screen->object().SetLayerRecursively(layer);
    uiMiniGame = screen;
  }
  uiMiniGame->object().SetActive(false);
  std::vector<std::string> clips;
  TMBCatAnimLoader::AddMiniGameAnimNames(clips);
  engine::Animation* anim = cat->GetComponent<engine::Animation>();
  // Drops the clips the cat already has, for example from an earlier visit. Without an Animation
  // the list stays whole.
  std::erase_if(clips, [&](const std::string& c) { return anim && anim->HasClip(c); });
  // Noted before the load, so the callback knows whether this visit had clips to fetch and a
  // bundle to let go.
  const bool loading = !clips.empty();
  engine::ObjectRef<TMBControllerMiniGame> self(this);
  const int64_t cuid = cat->property->cuid;
  // The callback may run after the controller is gone, so it holds a checked reference to it, and
  // the cat's id instead of a pointer.
  TMBCatAnimLoader::Start(anim, clips, [self, cuid, loading] {
    if (!self) return;
    if (self->router) self->router->evt_GlobalLoadingHide.Fire();
    if (TMBUIMiniGame* screen = self->uiMiniGame.get()) {
      // Activated before Open, so that the opening runs on a live screen.
      screen->object().SetActive(true);
      screen->Open();
    }
    if (self->router) self->router->evt_MiniGameEnter.Fire(cuid);
    if (loading && TMBAssetSources::unloadBundle.Filled())
      TMBAssetSources::unloadBundle(TMBCatAnimLoader::ClipBundleName("G_Cham_In"), false);
  });
}

// Takes the network's start of a game. The state and type are stored first, since OpenGameUI picks
// the slot from the type.
void TMBControllerMiniGame::OnMiniGameStarted(int64_t cuid, int32_t gameId) {
  TMBGlobalMiniGameContext* game = _miniGameContext;
  if (!game || game->cuid == 0) return;
  if (cuid != game->cuid || (gameId != 1 && gameId != 2)) {
    // A start the visit cannot take (another cat's, or no such game): the intro the start hid comes
    // back to be pressed again, as after a refusal, rather than neither intro nor game.
    const bool hidden = uiMiniGame && uiMiniGame->introUI && !uiMiniGame->introUI->active_self();
    if (game->state == TMBGlobalMiniGameContext::State::Intro && hidden &&
        uiMiniGame->object().active_in_hierarchy())
      uiMiniGame->OpenIntroUI();
    return;
  }
  game->gameType = static_cast<GameType>(gameId);
  game->state = TMBGlobalMiniGameContext::State::Game;
  if (uiMiniGame) uiMiniGame->OpenGameUI();
}

// The event's arguments are left aside: a game sends zeros when it has lost its cat, while the
// context still knows the visit's cat and type.
void TMBControllerMiniGame::OnMiniGameCompleted(int64_t, int32_t) {
  TMBGlobalMiniGameContext* game = _miniGameContext;
  if (!game || game->cuid == 0) return;
  if (game->isSucceed)
    if (TMBNetwork* network = GameNetwork())
      network->ReqRewardGameCat(game->cuid, static_cast<int32_t>(game->gameType));
  // Cleared once the reward has been asked for, so one win cannot be claimed again by a later
  // completion.
  game->isSucceed = false;
  game->state = TMBGlobalMiniGameContext::State::Intro;
  // Counted before the intro opens, because the greeting there depends on it: after the first
  // round the count goes from 0 to 1 and the cat asks to play again.
  ++game->playCnt;
  if (uiMiniGame) uiMiniGame->OpenIntroUI();
}

// Ends the visit in a fixed order: release the cat, hand over the gains, clear the context, close
// the screen, free the queue.
void TMBControllerMiniGame::OnMiniGameExit(int64_t cuid) {
  TMBGlobalMiniGameContext* game = _miniGameContext;
  if (!game) return;
  // The visit under way is the one that ends, whichever cat the reply names or if it names none: its
  // cat leaves the game and its gains are shown.
  if (game->cuid != 0) cuid = game->cuid;
  TMBGlobalCatContainer* cats = GameCats();
  TMBCatAI* cat = cats ? cats->GetCat(cuid) : nullptr;
  if (TMBCatAI::IsLive(cat)) {
    // Stops the game clips before the cat leaves the mode, so none of them runs on into what it
    // does next.
    if (engine::Animation* a = cat->GetComponent<engine::Animation>()) a->Stop();
    cat->MiniGame(false);
    TMBCatRewardInfo& summary = game->ResultReward();
    // A won game's reply may lack any one total, the player's level among them: any gain or total
    // gathered tells that there is something to show.
    const bool gathered = summary.level || summary.exp || summary.money || summary.deltaExp != 0 ||
                          summary.deltaMoney != 0 || summary.deltaCatExp != 0;
    if (gathered) {
      // The record carries the level alone; the other gains go out with the reward event.
      TMBBalanceRecord level;
      level.level = summary.level;
      if (TMBGlobalBinder* b = TMBGlobalBinder::Existing(); b && b->UserInfo())
        b->UserInfo()->MyInfo.ApplyBalances(level);
      summary.type = TMBCatRewardInfo::RewardType::MiniGame;
      // Sends a copy of the summary, because the context's own is reset right after and a listener
      // may hold on to it.
      if (router) router->evt_CatRewarded.Fire(cat, std::make_shared<TMBCatRewardInfo>(summary));
    }
  }
  game->ResetGameInfo();
  game->ResetResultInfo();
  if (uiMiniGame) uiMiniGame->Close();
  uiMiniGame.reset();
  // Comes last and does not depend on the cat: even if it is gone, the queue must be freed for the
  // next event.
  if (router) router->evt_PopupEventClose.Fire(TMBPopupEvent_Type::MiniGame);
}

// ---- the help window ----

void TMBUIWindowMiniGameHelp::Awake() {
  // The base class goes first, as the card fetched next comes from it. Without a card no texts are
  // made, and Set copes with their absence.
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* cardRect = Card();
  if (!cardRect) return;
  SceneObject* card = &cardRect->object();
  const auto font = MessageFont();
  // Makes an empty, centred and wrapping text; the words are filled in by Set.
  auto text = [&](SceneObject* parent, const char* name, engine::Vector2 at) {
    ui::Text* t = TMBKilnUI::Text(TMBKilnUI::Rect(parent, name, at, {dimension.x - 60, 120}), font, "", 22,
                                  {0.306f, 0.047f, 0.047f, 1}, ui::TextAnchor::kMiddleCenter);
    TMBKilnUI::WrapLocalizedWords(t, 30);
    return t;
  };
  SceneObject* content = TMBKilnUI::Rect(card, "Content", {0, 0}, dimension)->object_ptr();
  direction = TMBKilnUI::Rect(content, "DirectionTiming", {0, 0}, dimension)->object_ptr();
  directionHint = text(direction.get(), "Notice1", {0, 40});
  jumping = TMBKilnUI::Rect(content, "JumpingTiming", {0, 0}, dimension)->object_ptr();
  jumpHint = text(jumping.get(), "Notice1", {0, 80});
  jumpTiming = text(jumping.get(), "Notice2", {0, -40});
}

void TMBUIWindowMiniGameHelp::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  // The pointer form of any_cast gives null for another type instead of throwing. Missing or
  // foreign data thus becomes kind 0, which shows neither game's page.
  const int32_t* type = datas.empty() ? nullptr : std::any_cast<int32_t>(&datas[0]);
  const int32_t kind = type ? *type : 0;
  if (direction) direction->SetActive(kind == 1);
  if (jumping) jumping->SetActive(kind == 2);
  // Both pages are filled whichever is shown, and again at each Set, so the words follow the
  // current language.
  if (directionHint) directionHint->set_text(TMBLocalization::Get("@CatMiniGameHelpNotice11"));
  if (jumpHint) jumpHint->set_text(TMBLocalization::Get("@CatMiniGameHelpNotice21"));
  if (jumpTiming) jumpTiming->set_text(TMBLocalization::Get("@CatMiniGameHelpNotice22"));
}

}  // namespace tmb
