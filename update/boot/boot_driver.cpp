/*
 * Runs the boot stages in order on a worker until the next scene is loaded, the app quits or the
 * driver is destroyed. Start gives the worker a copy of the stages and a shared state with the
 * cancellation, outcome and pass count, so the worker never touches the component and may outlive
 * it. OnDestroy cancels through that state. A pass that throws leads to the retry prompt, and "ok"
 * there begins again with the first stage.
 */
#include "update/boot/boot_driver.h"

#include <atomic>
#include <system_error>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "update/config/cbt_config.h"
#include "update/support/clock.h"

namespace tmb::upd {

struct CbtBootDriver::Shared {
  engine::CancellationTokenSource cancel;
  std::atomic<Outcome> outcome{Outcome::Running};
  std::atomic<int> passes{0};
};

CbtBootDriver::Outcome CbtBootDriver::outcome() const {
  return shared_ ? shared_->outcome.load() : Outcome::Running;
}
int CbtBootDriver::passes() const {
  return shared_ ? shared_->passes.load() : 0;
}

void CbtBootDriver::Start() {
  // The shared state doubles as the mark of a started driver. The copy constructor leaves it out,
  // so a copied driver can start a sequence of its own.
  if (shared_) return;
  shared_ = std::make_shared<Shared>();
  if (!stages_.dialog || !stages_.packages || !stages_.account || !stages_.content) {
    engine::Log::Error("The boot driver was started without its stages");
    shared_->outcome = Outcome::Quit;
    engine::Application::Quit(1);
    return;
  }
  // The stages block while they wait for the player or the network, so the sequence runs on a
  // worker; whatever touches the scene is posted back to the main thread.
  engine::RunTask([shared = shared_, stages = stages_] { Run(shared, stages, nullptr); });
}

void CbtBootDriver::OnDestroy() {
  if (shared_) shared_->cancel.Cancel();
  if (stages_.dialog) {
    try {
      stages_.dialog->Hide();
    } catch (const std::exception& e) {
      engine::Log::Warning(std::string("Boot dialog: ") + e.what());
    }
  }
}

std::string CbtBootDriver::Ask(IBootDialog& dialog, const std::string& id, const std::string& title,
                               const std::string& message, const std::string& yes, const std::string& no,
                               const engine::CancellationToken& token) {
  dialog.Prompt(id, title, message, yes, no);
  while (true) {
    // Checked before each read, so a cancelled boot leaves by exception and not with an answer.
    token.ThrowIfCancellationRequested();
    int answer = dialog.ReadPrompt();
    if (answer == 1) return "ok";
    if (answer != 0) return "cancel";
    UpdateClock::Wait(0.1, token);
  }
}

void CbtBootDriver::Run(std::shared_ptr<Shared> shared, BootStages stages, engine::Runtime*) {
  const engine::CancellationToken token = shared->cancel.Token();
  auto finish = [&](Outcome outcome) {
    if (outcome == Outcome::Quit) engine::MainThread::Post([] { engine::Application::Quit(); });
    shared->outcome = outcome;
  };
  std::filesystem::path root;
  try {
    root = stages.root ? stages.root() : engine::Application::PersistentDataPath() / "no_backup";
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    // Readers of the guest record must never find the path unset once a stage has begun.
    ZuroveCbtGate::SetResumePath((root / "guest.json").string());
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Boot folder: ") + e.what());
    finish(Outcome::Quit);
    return;
  }

  while (true) {
    if (token.IsCancellationRequested()) break;
    shared->passes++;
    try {
      if (!stages.packages(token)) break;
      engine::Task<bool> account = stages.account->StartAsync(*stages.dialog, token);
      account.Wait();
      if (!account.Result()) break;
      if (!stages.content(root, token)) break;
      stages.dialog->Hide();
      // Copied for the closure, because Run may have returned, and its stages be gone, before the
      // main thread gets to it.
      std::string scene = stages.next_scene;
      engine::MainThread::Post([scene, shared] {
        // The driver can be destroyed between the post and this call; without the second check the
        // scene would load after the teardown.
        if (shared->cancel.IsCancellationRequested()) return;
        engine::SceneManager::Current().LoadScene(scene);
      });
      shared->outcome = Outcome::Intro;
      return;
    } catch (const std::exception& e) {
      // Being torn down: no prompt and no quit.
      if (token.IsCancellationRequested()) {
        shared->outcome = Outcome::Ended;
        return;
      }
      engine::Log::Warning(std::string("Boot pass failed: ") + e.what());
    }
    std::string answer;
    try {
      answer = Ask(*stages.dialog, kRetryId, kRetryTitle, kRetryMessage, kRetryYes, kRetryNo, token);
    } catch (const std::exception& e) {
      // Destroyed while asking, or the activity went away: the sequence simply ends.
      engine::Log::Warning(std::string("Boot prompt ended: ") + e.what());
      shared->outcome = Outcome::Ended;
      return;
    }
    // Going round repeats every stage, also those that had succeeded: two failed passes and a good
    // one leave passes at 3.
    if (answer != "ok") break;
  }
  finish(Outcome::Quit);
}

}  // namespace tmb::upd
