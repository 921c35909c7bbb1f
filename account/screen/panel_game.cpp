// The game's own page of the account screen, full screen over everything: every button only records
// the player's choice, except the copy button.

#include "account/client/account_client.h"
#include "account/client/errors.h"
#include "account/screen/account_clipboard.h"
#include "account/screen/account_login_panel.h"
#include "account/screen/panel_internal.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tmb::vyx {

using engine::Color;
using engine::SceneObject;
using engine::ui::RectTransform;
using panel::Rgb;

namespace {

// The dispatcher and selection that were there before the overlay, put back when it goes.
struct Restore {
  // Both references stay empty when the scene had no dispatcher, and then closing the overlay
  // restores no selection.
  engine::ObjectRef<engine::ui::EventSystem> dispatcher;
  engine::ObjectRef<SceneObject> selected;
};

}  // namespace

// Rebuilds the page from nothing on each call. Both modes fill buttons_ through the shared drawing
// helpers, and the loop at the end replaces whatever those buttons would do with a recorded
// choice. The early returns come before the old screen is touched, so a call with no usable height
// leaves the former page standing.
void AccountLoginPanel::DrawTamblet(CbtPage mode, const AccountProfile& profile, const std::string& title,
                                    const std::string& message, const std::string& yes,
                                    const std::string& no) {
  if (!root_ || !theme_) return;
  Metrics();
  if (height_ <= 0) return;
  if (screen_) {
    screen_->SetActive(false);
    engine::Destroy(screen_.get());
  }
  // These still refer to the screen just destroyed. The wiring loop below walks buttons_, so a
  // leftover entry would be treated as part of the new page.
  buttons_.clear();
  viewport_ = nullptr;
  body_ = nullptr;
  blocked_ = false;
  busy_ = false;
  // Everything below is laid out in a space 1080 units wide and scaled as one. A panel 540 wide
  // gives 0.5, so a 100-unit row covers 50 units of the panel.
  const float scale = lastRect_.width / 1080.f;
  RectTransform* node = Box(&root_->object(), "AccountScreen", 0, 0, 1080, height_);
  node->transform().set_local_scale({scale, scale, scale});
  screen_ = &node->object();
  auto* fill = Paint(screen_.get(), std::nullopt, theme_->surface);
  // The fill takes touches that miss a control, so they don't fall through to whatever lies behind
  // the page.
  fill->set_raycast_target(true);
  const AccountTheme& t = *theme_;
  const float m = inset_ + 63;

  if (mode == CbtPage::Notice) {
    Backdrop(false);
    auto* dim = Art(screen_.get(), std::nullopt, 0, 0, 1080, height_, Rgb(6, 25, 53, 128));
    dim->set_raycast_target(true);
    // The card is 640 high with one button and 800 with two, but shrinks to leave 24 free above
    // and below. With height_ 2340, top_ 100 and bottom_ 60, the room is 2180, so a one-button
    // card stays 640 and starts at 100 + 770 = 870.
    float h = std::min(height_ - top_ - bottom_ - 48, no.empty() ? 640.f : 800.f);
    auto* card = Art(screen_.get(), std::string("Dialog"), m, top_ + (height_ - top_ - bottom_ - h) / 2,
                     1080 - 2 * m, h);
    Scroll(&card->object(), 54, 54, 1080 - 2 * m - 108, h - 108);
    Line(title, 54, t.ink, true, 116);
    Line(message, 42, t.sub, false, 185);
    Row("Confirm", yes, nullptr, "Primary", 144);
    if (!no.empty()) Row("Cancel", no, nullptr, "Text", 144);
  } else {
    // Draws the ordinary account page first; the steps below then move its controls by looking
    // them up in buttons_, so each lookup allows for a button that was not made.
    AccountScreen(profile);
    // The game's page keeps only what the game offers: the guest card moves up under the copy row.
    float cursor = 0;
    // The cursor counts downwards while anchored positions go negative. A copy row at y -300 and
    // 60 high puts the cursor at 300 + 60 + 25 = 385. Without that row it stays at 0.
    if (auto it = buttons_.find("CopyRef"); it != buttons_.end() && it->second) {
      auto* r = it->second->GetComponent<RectTransform>();
      cursor = -r->anchored_position().y + r->size_delta().y + 25;
    }
    if (profile.Guest()) {
      auto methods = buttons_.find("Methods");
      if (methods != buttons_.end() && methods->second) {
        // The Methods button sits inside the guest card, so it is the button's parent that has to
        // move, not the button itself.
        RectTransform* card = methods->second->transform().parent()
                                  ? methods->second->GetComponent<RectTransform>()->parent_rect()
                                  : nullptr;
        if (card) {
          card->set_anchored_position({card->anchored_position().x, -cursor});
          cursor += card->size_delta().y;
        }
      }
      if (auto g = buttons_.find("GuestLogin"); g != buttons_.end() && g->second) {
        auto* r = g->second->GetComponent<RectTransform>();
        r->set_anchored_position({r->anchored_position().x, -(cursor + 16)});
        if (auto* label = g->second->GetComponentInChildren<engine::ui::Text>())
          label->set_text("Google로 기존 기록 불러오기");
        cursor += 16 + r->size_delta().y + 16;
      }
    } else {
      cursor += 16;
    }
    if (auto lo = buttons_.find("Logout"); lo != buttons_.end() && lo->second) {
      Place(lo->second->GetComponent<RectTransform>(), 0, cursor, width_, 132);
      cursor += 140;
    }
    // The controls no longer end where AccountScreen left them, so the layout position is set to
    // the new end before FinishScroll runs.
    y_ = cursor;
  }
  FinishScroll();

  const bool guest = profile.Guest();
  // Buttons are matched by id. Any that has no meaning for this mode and profile is hidden, such
  // as Logout outside Manage or Methods for a member, so no visible button is left without an
  // action.
  for (auto& [id, ref] : buttons_) {
    engine::ui::Button* button = ref.get();
    if (!button) continue;
    button->on_click().RemoveAllListeners();
    std::optional<CbtAction> choice;
    bool copy = false;
    if (id == "Play" || id == "Close" || id == "Cancel")
      choice = CbtAction::Back;
    else if (id == "Logout" && mode == CbtPage::Manage)
      choice = CbtAction::Logout;
    else if (id == "Confirm")
      choice = CbtAction::Confirm;
    else if (id == "Methods" && guest)
      choice = CbtAction::Google;
    else if (id == "GuestLogin" && guest)
      choice = CbtAction::Restore;
    else if (id == "CopyRef" && !guest && !profile.PlayerRef().empty())
      copy = true;
    if (choice) {
      button->on_click().AddListener([this, c = *choice] { Choose(c); });
    } else if (copy) {
      // The reference text is copied into the listener because the profile is only borrowed for
      // this call. Copying leaves selection_ alone, so the page stays open.
      button->on_click().AddListener([ref = profile.PlayerRef()] { AccountClipboard::Set(ref); });
    } else {
      button->object().SetActive(false);
    }
  }
  ++draws_;
}

// The first choice stands: if Google and then Close are pressed before the next poll, Google is
// reported.
void AccountLoginPanel::Choose(CbtAction action) {
  if (!selection_) selection_ = action;
}

// ---- the overlay ----

engine::Task<CbtAction> AccountLoginPanel::ShowTambletAsync(std::shared_ptr<AccountClient> account,
                                                            CbtPage mode,
                                                            std::shared_ptr<const AccountProfile> member,
                                                            engine::CancellationToken token,
                                                            std::string title, std::string message,
                                                            std::string yes, std::string no) {
  engine::TaskCompletionSource<CbtAction> result;
  // Checked before any object exists, so a request that is already cancelled has nothing to clean
  // up.
  if (token.IsCancellationRequested()) {
    result.SetCanceled();
    return result.GetTask();
  }
  engine::Runtime& rt = *engine::Runtime::Current();
  std::optional<AccountTheme> theme = LoadTheme(kThemePath);

  SceneObject* host = rt.CreateObject("Tamblet Account UI");
  auto restore = std::make_shared<Restore>();
  // Used by both the failure path below and the normal finish. It copes with a host that is
  // already gone, and gives the selection back only if that object still exists and is active.
  auto remove = [&rt, host_ref = engine::ObjectRef<SceneObject>(host), restore] {
    if (SceneObject* h = host_ref.get()) {
      h->SetActive(false);
      rt.DestroyImmediate(h);
    }
    engine::ui::EventSystem* d = restore->dispatcher.get();
    SceneObject* previous = restore->selected.get();
    if (d && previous && previous->active_in_hierarchy()) d->SetSelectedGameObject(previous);
  };
  AccountLoginPanel* panel = nullptr;
  std::shared_ptr<const AccountProfile> profile;
  try {
    host->set_layer(engine::LayerMask::kUI);
    host->AddComponent<RectTransform>();
    auto* canvas = host->AddComponent<engine::ui::Canvas>();
    canvas->set_render_mode(engine::ui::RenderMode::kScreenSpaceOverlay);
    canvas->set_sorting_order(32767);
    auto* scaler = host->AddComponent<engine::ui::CanvasScaler>();
    scaler->set_ui_scale_mode(engine::ui::ScaleMode::kScaleWithScreenSize);
    scaler->set_reference_resolution({1080, 2340});
    host->AddComponent<engine::ui::GraphicRaycaster>();
    // An existing dispatcher is reused with its selection cleared, so the game's selected control
    // doesn't stay selected under the overlay. Otherwise one is made beneath the host and goes
    // away with it.
    if (auto* current = engine::ui::EventSystem::Current()) {
      restore->dispatcher = current;
      restore->selected = current->current_selected_object();
      current->SetSelectedGameObject(nullptr);
    } else {
      SceneObject* input = rt.CreateObject("Input", host);
      input->AddComponent<engine::ui::EventSystem>();
      input->AddComponent<engine::ui::PointerInputModule>();
    }
    RectTransform* panel_rect = RectTransform::Create("Panel", host);
    panel_rect->set_anchors({0, 0}, {1, 1});
    panel_rect->set_offset_min({0, 0});
    panel_rect->set_offset_max({0, 0});
    panel = panel_rect->object().AddComponent<AccountLoginPanel>();
    panel->set_enabled(false);
    panel->UseTheme(std::move(theme), [](engine::CancellationToken) {
      return engine::Task<std::string>::FromResult(std::string());
    });
    // Thrown inside the try block so that a missing account also removes the host and reaches the
    // caller through the task.
    if (!account) throw ArgumentMissingError("account");
    panel->Attach(account, panel_rect);
    // The game offers Google and linking only.
    LoginOptions offered;
    offered.google = true;
    offered.allow_link = true;
    panel->options_ = offered;
    if (member) {
      profile = member;
    } else {
      AccountReply guest;
      guest.guest = true;
      profile = std::make_shared<AccountProfile>(guest);
    }
    engine::ui::Canvas::ForceUpdateCanvases(rt);
  } catch (...) {
    remove();
    result.SetException(std::current_exception());
    return result.GetTask();
  }

  // Polled once a frame; redrawn only when the frame's geometry changed.
  struct Loop {
    engine::ObjectRef<AccountLoginPanel> panel;
    std::shared_ptr<const AccountProfile> profile;
    CbtPage mode;
    std::string title, message, yes, no;
    engine::CancellationToken token;
    // Must share its completion with the local result, since the caller's task and the IsDone
    // check after the first step both come from that one.
    engine::TaskCompletionSource<CbtAction> result;
    std::function<void()> remove;
    int hook = 0;
    // Stays false through the first step, so the key press that opened the page can't close it at
    // once.
    bool drew_once = false;
  };
  auto loop =
      std::make_shared<Loop>(Loop{panel, profile, mode, title, message, yes, no, token, result, remove});
  // The hook and the overlay go before the result is set, so code resumed by the task finds the
  // game's own interface back in place. An error outranks an action, and neither means cancelled.
  auto finish = [&rt, loop](std::optional<CbtAction> action, std::exception_ptr error) {
    if (loop->hook) rt.RemoveHook(loop->hook);
    loop->hook = 0;
    loop->remove();
    if (error)
      loop->result.SetException(error);
    else if (action)
      loop->result.SetResult(*action);
    else
      loop->result.SetCanceled();
  };
  auto step = [loop, finish]() {
    AccountLoginPanel* p = loop->panel.get();
    // The panel was destroyed from elsewhere: report cancellation if it was requested, otherwise
    // treat it as going back.
    if (!p)
      return finish(loop->token.IsCancellationRequested() ? std::nullopt : std::optional(CbtAction::Back),
                    nullptr);
    if (loop->drew_once && engine::Input::GetKeyDown(engine::kBackKey) && !p->selection_)
      p->selection_ = CbtAction::Back;
    if (p->selection_) {
      // Cancellation wins even when the player has already chosen.
      if (loop->token.IsCancellationRequested()) return finish(std::nullopt, nullptr);
      return finish(p->selection_, nullptr);
    }
    if (loop->token.IsCancellationRequested()) return finish(std::nullopt, nullptr);
    try {
      if (p->NeedsDraw()) {
        p->DrawTamblet(loop->mode, *loop->profile, loop->title, loop->message, loop->yes, loop->no);
        engine::ui::Canvas::ForceUpdateCanvases();
      }
    } catch (...) {
      return finish(std::nullopt, std::current_exception());
    }
    loop->drew_once = true;
  };
  // The first step runs at once instead of waiting for a frame. It may already finish, for
  // instance when drawing throws, and a hook added after that would keep polling a closed page.
  step();
  if (!result.GetTask().IsDone()) loop->hook = rt.AddHook(engine::FramePhase::kLateUpdate, step);
  return result.GetTask();
}

}  // namespace tmb::vyx
