#pragma once

// The notice that a cat has reached its top level: the cat's icon and a line naming it.

#include <string>

#include "ui/windows/message_window.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace tmb {

class TMBCatProperty;

class TMBUIWindowCatMaxLevelAlert
    : public engine::ComponentOf<TMBUIWindowCatMaxLevelAlert, TMBKilnUIMessageWindow> {
 public:
  std::string TypeName() const override { return "TMBUIWindowCatMaxLevelAlert"; }
  TMBControllerModalWindow::Types WindowType() const override {
    return TMBControllerModalWindow::Types::CatMaxLevel;
  }
  bool ReuseAfterClose() const override { return false; }
  bool ShowMessageBody() const override { return false; }

  void Awake() override;
  // data[0]: the cat's record, at its top level.
  void Set(const TMBWindowData& datas, engine::SceneObject* caller) override;
  void Confirm() override { OnClickClose(); }

  engine::ui::Image* Icon() const { return catIcon.get(); }
  engine::ui::Text* Description() const { return description.get(); }

 private:
  engine::ObjectRef<engine::ui::Image> catIcon;
  engine::ObjectRef<engine::ui::Text> description;
};

}  // namespace tmb
