#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/application.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace ui_test {

using namespace engine;
using namespace engine::ui;
// The interface kit's image, also where a neighbouring source of the batch sees the decoded one.
using engine::ui::Image;

// A fresh runtime on a manual clock, a known screen and clean input.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::Reset();
    Application::SetScreenSize(640, 960);
    Input::Reset();
    rt_ = std::make_unique<Runtime>();
  }
  void TearDown() override {
    rt_.reset();
    Input::Reset();
    Application::Reset();
  }

  Runtime& rt() { return *rt_; }

  // An overlay canvas with a 1:1 scaler unless told otherwise.
  CanvasSetup Overlay(const std::string& name, int sorting_order = 0) {
    CanvasSetup c =
        CreateCanvas(rt(), name, RenderMode::kScreenSpaceOverlay, {640, 960}, ScreenMatchMode::kExpand);
    c.canvas->set_sorting_order(sorting_order);
    c.canvas->UpdateCanvas();
    return c;
  }

  // A child rectangle centred on its parent's centre with a size and position.
  RectTransform* Box(SceneObject* parent, const std::string& name, Vector2 pos, Vector2 size) {
    RectTransform* r = RectTransform::Create(name, parent);
    r->set_anchored_position(pos);
    r->set_size_delta(size);
    return r;
  }
  Image* ImageBox(SceneObject* parent, const std::string& name, Vector2 pos, Vector2 size) {
    RectTransform* r = Box(parent, name, pos, size);
    return r->object().AddComponent<Image>();
  }

  EventSystem* Events() { return EnsureEventSystem(rt()); }

  // One frame of 1/60 s.
  void Frame() { rt().StepFor(1.0 / 60.0); }
  void Tap(Vector2 p) {
    Input::MouseMove(p);
    Input::MouseDown(0);
    Frame();
    Input::MouseUp(0);
    Frame();
  }

  std::unique_ptr<Runtime> rt_;
};

}  // namespace ui_test
