#pragma once
// The boot scene's driver: the package update, the account step, the required content, then the
// scene "intro". A stage that answers false quits; a stage that fails offers a retry of the whole
// sequence or quitting.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/tasks.h"
#include "update/ui/update_screen.h"

namespace tmb::upd {

// The boot's one native dialog: the update screens of every stage, and the driver's own prompt.
class IBootDialog : public IUpdateView {
 public:
  // Replaces whatever the dialog shows with a two-button prompt.
  virtual void Prompt(const std::string& id, const std::string& title, const std::string& message,
                      const std::string& yes, const std::string& no) = 0;
  // 0: no answer yet; 1: the first button; anything else: the second button or a dismissal.
  virtual int ReadPrompt() = 0;
};

// The account stage as the driver sees it; the account package implements it and the app joins them.
class BootAccountStep {
 public:
  virtual ~BootAccountStep() = default;
  // True: go on; false: quit. A failed task asks for the retry prompt.
  virtual engine::Task<bool> StartAsync(IUpdateView& view, engine::CancellationToken token) = 0;
};

// What one boot pass runs. The stage functions block the boot's flow thread.
struct BootStages {
  std::shared_ptr<IBootDialog> dialog;
  // The package update flow (CanEnter of the APK flow).
  std::function<bool(const engine::CancellationToken&)> packages;
  std::shared_ptr<BootAccountStep> account;
  // The required content pack; given the boot's root folder.
  std::function<bool(const std::filesystem::path& root, const engine::CancellationToken&)> content;
  // The app's no-backup files folder.
  std::function<std::filesystem::path()> root;
  std::string next_scene = "intro";
};

class CbtBootDriver : public engine::ComponentOf<CbtBootDriver> {
 public:
  static constexpr const char* kRetryId = "U12";
  static constexpr const char* kRetryTitle = "연결 확인";
  static constexpr const char* kRetryMessage = "연결과 기기의 저장 공간을 확인해 주세요.";
  static constexpr const char* kRetryYes = "다시 시도";
  static constexpr const char* kRetryNo = "종료";

  enum class Outcome { Running, Intro, Quit, Ended };

  CbtBootDriver() = default;
  CbtBootDriver(const CbtBootDriver& o) : ComponentOf(o), stages_(o.stages_) {}

  // Must be set before the driver starts (the app's boot scene or a test does it).
  void Configure(BootStages stages) { stages_ = std::move(stages); }

  // The sequence's end, readable after it finished.
  Outcome outcome() const;
  int passes() const;

  void Start() override;
  void OnDestroy() override;

  // Shows the prompt and polls it every 100 ms; "ok" for the first button, "cancel" otherwise.
  static std::string Ask(IBootDialog& dialog, const std::string& id, const std::string& title,
                         const std::string& message, const std::string& yes, const std::string& no,
                         const engine::CancellationToken& token);

 private:
  struct Shared;
  static void Run(std::shared_ptr<Shared> shared, BootStages stages, engine::Runtime* runtime);

  BootStages stages_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tmb::upd
