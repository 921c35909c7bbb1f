#pragma once
// The full account screen on a canvas of its own, bound to a client of the loopback account service,
// driven as a player would: taps through the engine's input and event system, typing into the code
// field through the platform keyboard.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "account/screen/account_login_panel.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/main_thread.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/account/loopback_fixture.h"
#include "tests/support/wait.h"

namespace tmb::test {

// A skin with only its backdrop: every other key draws as a plain rectangle.
inline vyx::AccountTheme PlainSkin() {
  vyx::AccountTheme theme;
  theme.sprites.push_back({"Backdrop", engine::Sprite::Create(std::make_shared<engine::Texture>(1080, 1350),
                                                              engine::Rect(0, 0, 1080, 1350))});
  theme.ink = engine::Color(0.2f, 0.15f, 0.1f);
  theme.surface = engine::Color(1, 0.98f, 0.95f);
  theme.widthFit = true;
  return theme;
}

class ScreenTest : public LoopbackTest {
 protected:
  void SetUp() override {
    LoopbackTest::SetUp();
    engine::Application::SetScreenSize(1080, 2340);
    engine::Input::Reset();
    engine::MainThread::Bind();
    engine::MainThread::Clear();
    rt_ = std::make_unique<engine::Runtime>();
    engine::SceneObject* host = rt_->CreateObject("Screen Host");
    host->AddComponent<engine::ui::RectTransform>();
    auto* canvas = host->AddComponent<engine::ui::Canvas>();
    canvas->set_render_mode(engine::ui::RenderMode::kScreenSpaceOverlay);
    auto* scaler = host->AddComponent<engine::ui::CanvasScaler>();
    scaler->set_ui_scale_mode(engine::ui::ScaleMode::kScaleWithScreenSize);
    scaler->set_reference_resolution({1080, 2340});
    host->AddComponent<engine::ui::GraphicRaycaster>();
    engine::ui::EnsureEventSystem(*rt_);
    auto* rect = engine::ui::RectTransform::Create("Panel", host);
    rect->set_anchors({0, 0}, {1, 1});
    rect->set_offset_min({0, 0});
    rect->set_offset_max({0, 0});
    panel_ = rect->object().AddComponent<vyx::AccountLoginPanel>();
    client_shared_ = std::shared_ptr<vyx::AccountClient>(NewClient());
  }
  void TearDown() override {
    panel_ = nullptr;
    rt_.reset();
    engine::MainThread::Clear();
    client_shared_.reset();
    engine::Input::Reset();
    engine::Application::Reset();
    LoopbackTest::TearDown();
  }

  // Themed with the test skin; Play counts the returns to the game.
  void Theme() {
    panel_->UseTheme(PlainSkin(), [this](engine::CancellationToken) {
      ++returns_;
      return engine::Task<std::string>::FromResult(std::string());
    });
  }
  void Bind() {
    auto bound = panel_->BindAsync(client_shared_, Font());
    ASSERT_TRUE(Until([&] { return bound.IsDone(); }));
    bound.Result();
  }
  static std::shared_ptr<engine::ui::Font> Font() { return engine::ui::Font::Default(); }

  void Frame() {
    rt_->StepFor(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  bool Until(const std::function<bool()>& done) {
    return deadline::WaitUntil(done, [this] { Frame(); });
  }
  // Until the screen is idle again (no action running).
  bool Settle() {
    return Until([&] { return !panel_->Processing(); });
  }

  // The active button with that name under the panel: the one that takes taps when several are
  // drawn (a screen under an overlay keeps inert copies).
  engine::ui::Button* Find(const std::string& id) {
    engine::ui::Button* found = nullptr;
    for (engine::ui::Button* b : panel_->object().GetComponentsInChildren<engine::ui::Button>(false)) {
      if (b->object().name() != id || !b->object().active_in_hierarchy()) continue;
      if (!found || b->IsInteractable() || !found->IsInteractable()) found = b;
    }
    return found;
  }
  // A tap on the middle of the button, through the engine's input and event system.
  void Tap(const std::string& id) {
    ASSERT_TRUE(Until([&] { return Find(id) && Find(id)->IsInteractable(); })) << id << " never shown";
    engine::Vector3 corners[4];
    Find(id)->GetComponent<engine::ui::RectTransform>()->GetWorldCorners(corners);
    engine::Vector2 middle{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    engine::Input::MouseMove(middle);
    engine::Input::MouseDown(0);
    Frame();
    engine::Input::MouseUp(0);
    Frame();
  }
  // Tap and wait for the action it started to end.
  void Press(const std::string& id) {
    Tap(id);
    ASSERT_TRUE(Settle()) << id;
  }
  std::string Texts() {
    std::string all;
    for (engine::ui::Text* t : panel_->object().GetComponentsInChildren<engine::ui::Text>(false))
      if (t->object().active_in_hierarchy()) all += t->text() + "\n";
    return all;
  }
  bool Shows(const std::string& text) { return Texts().find(text) != std::string::npos; }
  // The code field, focused by a tap and typed into through the keyboard.
  void Type(const std::string& text) {
    engine::ui::InputField* field = panel_->code_field();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->object().active_in_hierarchy());
    field->ActivateInputField();
    field->TypeText(text);
    Frame();
  }

  // Signs up a new member through the screen: Login, the provider, then the confirmation.
  void SignUp(const std::string& subject, const std::string& provider = "google") {
    bridge_->subjects.clear();
    bridge_->subject = subject;
    Press("Login");
    Press(provider);
    ASSERT_EQ(client_shared_->Decision(), "choice");
    Press("Confirm");
  }
  // Signs in to an account that exists.
  void SignInAgain(const std::string& subject, const std::string& provider = "google") {
    bridge_->subjects.clear();
    bridge_->subject = subject;
    if (client_shared_->Profile()) {
      Press("Switch");
      Press("Confirm");
    } else {
      Press("Login");
    }
    Press(provider);
    ASSERT_EQ(client_shared_->Decision(), "return");
    Press("Confirm");
  }
  vyx::ProfilePtr Profile() { return client_shared_->Profile(); }

  std::unique_ptr<engine::Runtime> rt_;
  engine::ObjectRef<vyx::AccountLoginPanel> panel_;
  std::shared_ptr<vyx::AccountClient> client_shared_;
  int returns_ = 0;
};

}  // namespace tmb::test
