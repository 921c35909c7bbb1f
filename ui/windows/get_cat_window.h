#pragma once

// The offer to take a cat in: names the cat and, on OK, runs the step it was given (for a candidate,
// asking for its quest's completion).

#include "ui/windows/standard_dialogs.h"

namespace tmb {

class TMBUIWindowGetCatOkCancel : public engine::ComponentOf<TMBUIWindowGetCatOkCancel, TMBUIWindowOKCancel> {
 public:
  std::string TypeName() const override { return "TMBUIWindowGetCatOkCancel"; }
  // The data: the cat kind's id, then the OK step.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::GetCatOkCancel;
  }
  int32_t catId = 0;
};

}  // namespace tmb
