#pragma once

// The cats' mini games. The cat menu's mini-game button queues the popup event MiniGame; when it
// starts, the controller puts the selected cat into mini-game mode and shows the mini-game screen:
// the intro (the cat's greeting, two start buttons, two help buttons and the exit), and in it the two
// timing games. The server starts each game, pays a won one (the client judges the game; the server's
// one payment per start and its daily cap are the guard) and ends the visit; the gains of the whole
// visit are shown once, when the player leaves.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/popup_event_type.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/message_window.h"

namespace tmb {

class TMBCatAI;
class TMBGlobalEventRouter;
class TMBGlobalMiniGameContext;
class TMBUIMiniGame;

// The direction game: a three-step count-down, then left or right; a well-timed press wins with the
// table's chance.
class TMBUIMiniGameDirectionTiming : public engine::ComponentOf<TMBUIMiniGameDirectionTiming> {
 public:
  enum class Direction : int32_t { None = 0, Left = 1, Right = 2 };
  enum class Result : int32_t { None = 0, Win = 1, Lose = 2, Fast = 3, Slow = 4 };

  engine::ObjectRef<engine::ui::Button> leftBtn, rightBtn;
  engine::ObjectRef<engine::SceneObject> effectRoot;
  float _countDownDuration = 0.5f;
  float _checkDuration = 0;
  float _winRatioSuccess = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The judgement of a press `elapsed` seconds after the count-down began (negative: before it began),
  // with `draw` the random number in [0, 1] that a press inside the window is judged by.
  static Result Judge(double elapsed, float countDown, float check, float winRatio, float draw);

  void StartGame();
  void OnClickLeftBtn() { OnPress(Direction::Left); }
  void OnClickRightBtn() { OnPress(Direction::Right); }
  void HideButtons();
  // The draws of this game, from a seed of the caller's (the sample's table plays by chance).
  void SeedDraws(uint64_t seed) { draws_.Seed(seed); }

  Result LastResult() const { return _result; }
  // The count-down steps shown so far (0 to 3) in the running game.
  int32_t CountDownStep() const { return step_; }
  bool ButtonsLive() const;

 private:
  void OnPress(Direction d);
  engine::Routine HideButtonsAfter(float seconds);
  engine::Routine GameStartSequence();
  engine::Routine GameEndSequence();
  engine::ObjectRef<engine::SceneObject> _props;
  std::vector<engine::ObjectRef<engine::SceneObject>> effects_;
  Direction _selectedDirection = Direction::None;
  Result _result = Result::None;
  double startTime_ = 0;
  int32_t step_ = 0;
  bool judged_ = false;
  // Seeded when made: the screen wakes only when the game first shows, after a caller's seed.
  engine::Random draws_{static_cast<uint64_t>(std::random_device{}())};
};

// The jump game: the cat idles for a random time, faking a jump now and then, and jumps; a press close
// to the jump wins.
class TMBUIMiniGameJumpTiming : public engine::ComponentOf<TMBUIMiniGameJumpTiming> {
 public:
  enum class Result : int32_t { None = 0, Succeed = 1, Fast = 2, Slow = 3 };

  float jumpTimeOffset_Min = 3, jumpTimeOffset_Max = 7;
  engine::ObjectRef<engine::ui::Button> jumpBtn;
  engine::ObjectRef<engine::SceneObject> effectRoot;
  float _jumpTimeCheckRange_Before = 0;
  float _jumpTimeCheckRange_After = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The judgement of a press `t` seconds after the jump (negative: before it).
  static Result Judge(double t, float before, float after);

  void StartGame();
  void OnClickJumpBtn();
  void HideButtons();

  Result LastResult() const { return _result; }
  bool ButtonLive() const;

 private:
  engine::Routine HideButtonsAfter(float seconds);
  engine::Routine GameStartSequence();
  engine::Routine GameEndSequence();
  engine::ObjectRef<engine::SceneObject> _props;
  std::vector<engine::ObjectRef<engine::SceneObject>> effects_;
  Result _result = Result::Slow;
  double _targetTime = 0;
};

class TMBUIMiniGame : public engine::ComponentOf<TMBUIMiniGame> {
 public:
  engine::ObjectRef<engine::SceneObject> introUI;
  std::vector<engine::ObjectRef<engine::SceneObject>> gameUIs;
  engine::ObjectRef<engine::SceneObject> catDialog;
  engine::ObjectRef<engine::ui::Text> catDialogLabel, exitLabel;
  engine::ObjectRef<TMBCatAI> cat;

  // The screen in code: its canvas, the intro's buttons, the speech bubble and the two games.
  static TMBUIMiniGame* Build();

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  void Open() { OpenIntroUI(); }
  void OpenIntroUI();
  void OpenGameUI();
  void Close();

  void StartDirectionTimingOnClick() { StartGame(1); }
  void StartJumpingTimingOnClick() { StartGame(2); }
  void ExitMiniGameOnClick();
  void DirectionTimingHelpOnClick() { Help(1); }
  void JumpingTimingHelpOnClick() { Help(2); }

  // The intro's buttons, by their names ("StartDirectionTiming", "StartJumpingTiming", "Exit",
  // "DirectionTimingHelp", "JumpingTimingHelp").
  engine::ui::Button* IntroButton(const std::string& name) const;
  TMBUIMiniGameDirectionTiming* DirectionGame() const;
  TMBUIMiniGameJumpTiming* JumpGame() const;
  std::string DialogShown() const;

 private:
  void StartGame(int32_t gameId);
  void Help(int32_t gameType);
  void OnMiniGameCatDialogShow(const std::string& text);
  void OnStartRefused(int64_t cuid, int32_t gameId);
  TMBCatAI* ModeCat();
  bool moved_ = false;
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

class TMBControllerMiniGame : public engine::ComponentOf<TMBControllerMiniGame> {
 public:
  std::string uiTemplatePath = "Prefabs/UI/Cat/TMBUIMiniGame";
  engine::ObjectRef<TMBUIMiniGame> uiMiniGame;

  TMBControllerMiniGame();
  TMBControllerMiniGame(const TMBControllerMiniGame& o);
  void Awake() override;
  void OnDestroy() override;

  // The cat menu's mini-game button, sent by name.
  void OpenMiniGameUIOnClick();

 private:
  void OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data);
  void OnMiniGameStarted(int64_t cuid, int32_t gameId);
  void OnMiniGameCompleted(int64_t cuid, int32_t gameId);
  void OnMiniGameExit(int64_t cuid);
  void Answer();
  TMBGlobalMiniGameContext* _miniGameContext = nullptr;
  TMBGlobalEventRouter* router = nullptr;
  int64_t chosen_ = 0;
  TMBSubscriptions subscriptions_;
};

class TMBUIWindowMiniGameHelp : public engine::ComponentOf<TMBUIWindowMiniGameHelp, TMBKilnUIMessageWindow> {
 public:
  TMBUIWindowMiniGameHelp() { _identifier = "MiniGameHelp"; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::MiniGameHelp;
  }
  bool ShowMessageBody() const override { return false; }
  bool ReuseAfterClose() const override { return false; }
  void Awake() override;
  // data[0]: the game type (1 direction, 2 jump).
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Confirm() override { OnClickClose(); }

  engine::ObjectRef<engine::SceneObject> direction, jumping;
  engine::ObjectRef<engine::ui::Text> directionHint, jumpHint, jumpTiming;
};

}  // namespace tmb
