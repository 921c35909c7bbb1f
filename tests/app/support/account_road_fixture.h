#pragma once
// The running client with the full account screen (--account-screen), driven through the engine's
// input as a player would: a script of waits and taps that the road runs once a frame. The providers'
// sign-in activities are stood in for by the local account service's own provider stand-ins.

#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <string>

#include "account/android/sign_in.h"
#include "account/game/account_road.h"
#include "account/game/cbt_terms.h"
#include "account/screen/account_login_panel.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/app/support/running_client.h"

namespace tmb::app::testing {

// A test's part in the run: resumed once a frame, it goes on whenever what it waits for holds.
class Script {
 public:
  struct promise_type {
    std::function<bool()> until;
    std::chrono::steady_clock::time_point deadline;
    std::string waiting;
    Script get_return_object() { return Script(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  // Waits until `condition` holds; a wait that lasts a minute fails the test and ends the script.
  // Made by Wait and Frames: GCC 12 destroys a braced awaiter in a co_await expression twice.
  struct Until {
    std::function<bool()> condition;
    std::string what;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<promise_type> h) const {
      h.promise().until = condition;
      h.promise().waiting = what;
      h.promise().deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    }
    void await_resume() const {}
  };
  static Until Wait(std::function<bool()> condition, std::string what) {
    return Until{std::move(condition), std::move(what)};
  }
  static Until Frames(int count) {
    auto left = std::make_shared<int>(count);
    return Until{[left] { return --*left < 0; }, "frames"};
  }

  explicit Script(std::coroutine_handle<promise_type> h) : h_(h) {}
  Script(Script&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  ~Script() {
    if (h_) h_.destroy();
  }
  // One frame: false once the script has ended (or given up).
  bool Tick() {
    if (!h_ || h_.done() || failed_) return false;
    auto& p = h_.promise();
    if (p.until && !p.until()) {
      if (std::chrono::steady_clock::now() < p.deadline) return true;
      ADD_FAILURE() << "the script waited in vain for " << p.waiting;
      failed_ = true;
      return false;
    }
    p.until = nullptr;
    h_.resume();
    return !h_.done();
  }
  bool Finished() const { return h_ && h_.done() && !failed_; }

 private:
  std::coroutine_handle<promise_type> h_;
  bool failed_ = false;
};

class AccountRoadTest : public RunningClient {
 protected:
  using Page = vyx::AccountLoginPanel::Page;
  static Script::Until Wait(std::function<bool()> condition, std::string what) {
    return Script::Wait(std::move(condition), std::move(what));
  }
  static Script::Until Frames(int count) { return Script::Frames(count); }

  void SetUp() override {
    RunningClient::SetUp();
    // The providers' sign-in activities of the phone: each hands back the ID token of the subject the
    // test chose for that provider.
    for (const char* provider : {"google", "kakao"}) {
      const std::string name = provider == std::string("google") ? "GoogleLogin" : "KakaoLogin";
      android::SignInClasses::Register("com.wirk.vyx.signin." + name,
                                       [this, provider = std::string(provider)](
                                           const std::string&, const std::string&, const std::string& nonce,
                                           const std::string&) { return SignIn(provider, nonce); });
    }
  }
  void TearDown() override {
    android::SignInClasses::Clear();
    RunningClient::TearDown();
  }

  std::unique_ptr<android::SignInOperation> SignIn(const std::string& provider, const std::string& nonce) {
    struct Op : android::SignInOperation {
      std::string text;
      std::optional<std::string> result() override { return text; }
      void close() override {}
    };
    auto op = std::make_unique<Op>();
    std::string subject;
    {
      std::lock_guard lock(subjects_mutex_);
      subject = subjects_[provider];
    }
    op->text = peers_->ProviderToken(provider, subject, nonce);
    return op;
  }
  void Subject(const std::string& provider, const std::string& subject) {
    std::lock_guard lock(subjects_mutex_);
    subjects_[provider] = subject;
  }

  // Runs the road with the account screen; the script runs once a frame from the start, and the run
  // ends with the script (after the house was built, when the script waited for it).
  RoadReport RunScreen(const std::string& mode, Script& script) {
    RoadOptions o = Options();
    o.accountScreen = mode;
    o.eachFrame = [&script] { return script.Tick() || script.Finished(); };
    o.afterHouse = [&script](int) { return !script.Finished(); };
    return RunRoad(o, peers_.get());
  }

  static vyx::AccountLoginPanel* Panel() { return AccountRoad::Panel(); }
  static bool Idle() { return Panel() && !Panel()->Processing(); }
  static bool On(Page page) { return Idle() && Panel()->page() == page; }

  // The button that takes taps under the account screen (the scene's own Play included).
  static engine::ui::Button* Find(const std::string& id) {
    engine::SceneObject* host = engine::Runtime::Current()->Find(AccountRoad::kScene);
    if (!host) return nullptr;
    engine::ui::Button* found = nullptr;
    for (engine::ui::Button* b : host->GetComponentsInChildren<engine::ui::Button>(false)) {
      if (b->object().name() != id || !b->object().active_in_hierarchy()) continue;
      if (!found || b->IsInteractable() || !found->IsInteractable()) found = b;
    }
    return found;
  }
  static bool Offered(const std::string& id) {
    engine::ui::Button* b = Find(id);
    return Idle() && b && b->IsInteractable();
  }
  // A tap on the middle of the button through the engine's input: it lands over the next frames.
  static void Tap(const std::string& id) {
    engine::Vector3 corners[4];
    Find(id)->GetComponent<engine::ui::RectTransform>()->GetWorldCorners(corners);
    engine::Input::MouseMove({(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2});
    engine::Input::MouseDown(0);
    engine::Input::MouseUp(0);
  }
  static std::string Texts() {
    std::string all;
    engine::SceneObject* host = engine::Runtime::Current()->Find(AccountRoad::kScene);
    if (!host) return all;
    for (engine::ui::Text* t : host->GetComponentsInChildren<engine::ui::Text>(false))
      if (t->object().active_in_hierarchy()) all += t->text() + "\n";
    return all;
  }
  static bool Shows(const std::string& text) { return Texts().find(text) != std::string::npos; }
  static void Type(const std::string& text) {
    engine::ui::InputField* field = Panel()->code_field();
    field->ActivateInputField();
    field->TypeText(text);
  }
  // The identity the game server logged the client in as.
  static std::string LoggedInAs(const RoadReport& r) {
    for (const RoadStep& s : r.steps)
      if (s.name.rfind("logged in as ", 0) == 0) return s.name.substr(13, s.name.find(" (account") - 13);
    return {};
  }

  std::mutex subjects_mutex_;
  std::map<std::string, std::string> subjects_;
};

// Inside a script: waits for the button, taps it through the engine's input, and waits until the
// action it started has ended. Lambdas in a co_await capture by reference only (see Until).
#define TMB_TAP(id)                                                            \
  do {                                                                         \
    const std::string tapped_ = (id);                                          \
    co_await Wait([&] { return Offered(tapped_); }, tapped_);                  \
    Tap(tapped_);                                                              \
    co_await Frames(3);                                                        \
    co_await Wait([&] { return Idle(); }, "the end of the tap on " + tapped_); \
  } while (0)

}  // namespace tmb::app::testing
