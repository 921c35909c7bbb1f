/*
 * Runs the account screen as a small state machine: page_, an optional confirmation and busy_
 * decide what Render draws, in a themed or a plain form. BindAsync attaches a client, builds the
 * widgets once, then loads the login options, session and progress. Button presses go through
 * Pressed and Run, which allow one action at a time and redraw before and after it. Asynchronous
 * steps remember generation_ and stop when a new binding or OnDestroy has raised it. Profile
 * changes arrive through the client's subscription and are handled on the main thread.
 */
#include "account/screen/account_login_panel.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include <nlohmann/json.hpp>

#include "account/client/errors.h"
#include "account/client/secret.h"
#include "account/screen/account_clipboard.h"
#include "account/screen/panel_internal.h"
#include "engine/application.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/screen.h"
#include "engine/time.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tmb::vyx {

using engine::Color;
using engine::ObjectRef;
using engine::SceneObject;
using engine::ui::RectTransform;
using panel::Current;
using panel::Rgb;

const Color AccountLoginPanel::Ink = Rgb(19, 46, 57);
const Color AccountLoginPanel::Teal = Rgb(8, 106, 89);
const Color AccountLoginPanel::Soft = Rgb(232, 244, 241);
const Color AccountLoginPanel::Warning = Rgb(153, 55, 42);

namespace {

// Guards g_loader, which is shared by all panels.
std::mutex g_loader_mutex;
AccountLoginPanel::ThemeLoader g_loader;

// Needs an array of at least three numbers, otherwise gives nullopt. Alpha is optional: [19, 46,
// 57] is read with alpha 255, while [6, 25, 53, 128] keeps its 128.
std::optional<Color> ReadColour(const nlohmann::json& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end() || !it->is_array() || it->size() < 3) return std::nullopt;
  for (auto& v : *it)
    if (!v.is_number()) return std::nullopt;
  float a = it->size() > 3 ? (*it)[3].get<float>() : 255.f;
  return Rgb((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), a);
}

// Empty text counts as blank, because all_of is true for an empty range. The unsigned char
// parameter matters for UTF-8 text: isspace is undefined for negative values.
bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

bool SameRect(engine::Rect a, engine::Rect b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

AccountDocument::AccountDocument(std::string id, std::string version, std::string title, std::string body,
                                 bool required)
    : Id(std::move(id)),
      Version(std::move(version)),
      Title(std::move(title)),
      Body(std::move(body)),
      Required(required) {
  // Checks the members, not the parameters, which have already been moved from.
  for (const std::string* field : {&Id, &Version, &Title, &Body})
    if (Blank(*field)) throw ArgumentError("Missing agreement field.");
}

// ---- the skin ----

std::shared_ptr<engine::Sprite> AccountTheme::Find(const std::string& key) const {
  // The first slot with the key wins. A null result means either no such slot or a slot whose
  // sprite is null, so UseTheme rejects a skin in both cases.
  for (const auto& slot : sprites)
    if (slot.key == key) return slot.sprite;
  return nullptr;
}

std::optional<AccountTheme> AccountTheme::FromData(const nlohmann::json& data) {
  if (!data.is_object()) return std::nullopt;
  AccountTheme t;
  // An absent or malformed colour leaves the theme's default in place.
  auto colour = [&](const char* key, Color& out) {
    if (auto c = ReadColour(data, key)) out = *c;
  };
  colour("ink", t.ink);
  colour("sub", t.sub);
  colour("tint", t.tint);
  colour("card", t.card);
  colour("accent", t.accent);
  colour("txt", t.txt);
  colour("err", t.err);
  colour("errBg", t.errBg);
  colour("warm", t.warm);
  colour("warmbg", t.warmbg);
  colour("surface", t.surface);
  // Unlike the colours, these fall back only when the key is absent; text where a number belongs
  // makes value() throw.
  t.widthFit = data.value("widthFit", false);
  t.alignment = data.value("alignment", 0.f);
  t.titleTop = data.value("titleTop", 0.f);
  t.accountScale = data.value("accountScale", 1.f);
  t.accountAlign = data.value("accountAlign", 0.f);
  t.accountTop = data.value("accountTop", 0.f);
  t.radius = data.value("radius", 33);
  if (auto it = data.find("sprites"); it != data.end() && it->is_array()) {
    for (auto& s : *it) {
      // Entries without a text key are skipped. One with a key but no sprite path is still kept,
      // with a null sprite.
      if (!s.is_object() || !s.contains("key") || !s["key"].is_string()) continue;
      Slot slot{s["key"].get<std::string>(), nullptr};
      if (s.contains("sprite") && s["sprite"].is_string())
        slot.sprite = engine::Resources::Load<engine::Sprite>(s["sprite"].get<std::string>());
      t.sprites.push_back(std::move(slot));
    }
  }
  return t;
}

void AccountLoginPanel::SetThemeLoader(ThemeLoader loader) {
  std::lock_guard lock(g_loader_mutex);
  g_loader = std::move(loader);
}

std::optional<AccountTheme> AccountLoginPanel::LoadTheme(const std::string& path) {
  ThemeLoader loader;
  {
    // Copies the loader under the lock and calls it after release, so a loader may itself call
    // SetThemeLoader without deadlock.
    std::lock_guard lock(g_loader_mutex);
    loader = g_loader;
  }
  if (loader) return loader(path);
  auto asset = engine::Resources::Load<engine::DataAsset>(path);
  if (!asset) return std::nullopt;
  return AccountTheme::FromData(asset->data());
}

// ---- construction ----

AccountLoginPanel::AccountLoginPanel() = default;

// Copies the configuration only. Client, subscription, widgets and running state are not carried
// over, so a copy needs its own BindAsync.
AccountLoginPanel::AccountLoginPanel(const AccountLoginPanel& o)
    : ComponentOf(o),
      Agreements(o.Agreements),
      DisplayName(o.DisplayName),
      Avatar(o.Avatar),
      ResumeOnLogin(o.ResumeOnLogin),
      theme_(o.theme_),
      returnToGame_(o.returnToGame_) {}

AccountLoginPanel::~AccountLoginPanel() {
  ReleaseRecovery();
  // OnDestroy zeroes the subscription after ending it, so this does not unsubscribe a second time.
  if (client_ && changedSubscription_) client_->UnsubscribeChanged(changedSubscription_);
}

void AccountLoginPanel::UseTheme(std::optional<AccountTheme> skin, ReturnToGame on_return) {
  // Backdrop is the one sprite demanded here. The skin must come before the client, because
  // BindAsync chooses between the themed and plain widgets when it first builds them.
  if (!skin || !skin->Find("Backdrop")) throw ArgumentError("Missing account skin.");
  if (client_) throw InvalidOperationError("Set the skin before BindAsync.");
  theme_ = std::move(skin);
  returnToGame_ = std::move(on_return);
}

// ---- properties ----

ProfilePtr AccountLoginPanel::Profile() const {
  return client_ ? client_->Profile() : nullptr;
}

bool AccountLoginPanel::Guest() const {
  auto p = Profile();
  return p && p->Guest();
}

bool AccountLoginPanel::Linked(const std::string& provider) const {
  auto p = Profile();
  return p && std::find(p->Providers().begin(), p->Providers().end(), provider) != p->Providers().end();
}

bool AccountLoginPanel::AnyEnabled() const {
  return std::any_of(providers_.begin(), providers_.end(), [this](const auto& id) { return Enabled(id); });
}

bool AccountLoginPanel::AnyEnabledUnlinked() const {
  return std::any_of(providers_.begin(), providers_.end(),
                     [this](const auto& id) { return Enabled(id) && !Linked(id); });
}

// True only on an idle home page with no question open and no decision pending at the client.
// Without a client there is no decision to wait for.
bool AccountLoginPanel::CanChangeGame() const {
  if (busy_ || page_ != Page::Home || confirmation_) return false;
  if (!client_) return true;
  return !client_->Decision();
}

std::string AccountLoginPanel::VisiblePlayer() const {
  return description_ ? description_->text() : std::string();
}

std::string AccountLoginPanel::Message() const {
  return feedback_ ? feedback_->text() : std::string();
}

engine::ui::Button* AccountLoginPanel::button(const std::string& id) const {
  auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second.get();
}

std::vector<std::string> AccountLoginPanel::button_ids() const {
  std::vector<std::string> ids;
  for (const auto& [id, b] : buttons_)
    if (b) ids.push_back(id);
  return ids;
}

SceneObject* AccountLoginPanel::screen() const {
  return screen_.get();
}

engine::ui::InputField* AccountLoginPanel::code_field() const {
  return code_.get();
}

void AccountLoginPanel::SetFeedback(const std::string& text) {
  if (feedback_) feedback_->set_text(text);
}

// ---- utilities ----

std::string AccountLoginPanel::ProviderName(const std::string& id) {
  if (id == "google") return "Google";
  if (id == "kakao") return "카카오";
  if (id == "naver") return "네이버";
  return id;
}

std::string AccountLoginPanel::Badge(const std::string& provider) {
  if (provider == "google") return "Badge_Google";
  if (provider == "kakao") return "Badge_Kakao";
  return "Badge_Naver";
}

bool AccountLoginPanel::Enabled(const std::string& provider) const {
  // Until Connect has stored the login options every provider counts as disabled.
  if (!options_) return false;
  if (provider == "google") return options_->google;
  if (provider == "kakao") return options_->kakao;
  if (provider == "naver") return options_->naver;
  return false;
}

// Gives the last six bytes, for example "cdefgh" for "abcdefgh". Shorter ids are returned whole
// and an empty one becomes a dash.
std::string AccountLoginPanel::Ref(const std::string& id) {
  if (id.empty()) return "—";
  return id.size() <= 6 ? id : id.substr(id.size() - 6);
}

std::string AccountLoginPanel::DeviceName(const AccountDevice& device) {
  return device.device + "  ·  " + device.device_code + (device.current ? "  ·  현재" : "");
}

// The guest test comes first, so a guest is shown as one whatever providers are listed. One
// provider is named; with two the text is "로그인 수단 2개 연결됨".
std::string AccountLoginPanel::Connection(const AccountProfile& p) {
  if (p.Guest()) return "게스트";
  if (p.Providers().size() == 1) return ProviderName(p.Providers()[0]) + " 연결됨";
  if (p.Providers().empty()) return "회원";
  return "로그인 수단 " + std::to_string(p.Providers().size()) + "개 연결됨";
}

bool AccountLoginPanel::ValidCode(const std::optional<std::string>& value) {
  return value && secret::Secret(*value);
}

namespace panel {
Color ProviderColour(const std::string& id) {
  if (id == "google") return Rgb(226, 239, 246);
  if (id == "kakao") return Rgb(254, 225, 70);
  return Rgb(8, 122, 67);
}
}  // namespace panel

// ---- running an action ----

void AccountLoginPanel::Run(Action action) {
  // A request made while another action runs is dropped, not queued.
  if (busy_ || !action) return;
  const int expected = generation_;
  SetFeedback("");
  // Set before Render so that the redraw already shows the busy state, and before the action so
  // that it cannot start a second one.
  busy_ = true;
  Render();
  RunBody(std::move(action), expected);
}

engine::Task<void> AccountLoginPanel::RunBody(Action action, int expected) {
  ObjectRef<AccountLoginPanel> self(this);
  std::exception_ptr error;
  try {
    co_await action();
  } catch (...) {
    // The error is only kept here. Reporting waits until the check below has shown that the panel
    // still belongs to this run.
    error = std::current_exception();
  }
  // A stale run leaves busy_ alone, since by then the flag belongs to the newer binding.
  if (!Current(self, expected)) co_return;
  if (error) Report(error);
  busy_ = false;
  Render();
}

void AccountLoginPanel::Pressed(ObjectRef<engine::ui::Button> b, std::string id, Action action) {
  engine::ui::Button* pressed = b.get();
  // The button may have been destroyed or disabled between the press and this call, because each
  // themed draw rebuilds the buttons.
  if (!pressed || !pressed->is_active_and_enabled() || !pressed->IsInteractable() || busy_) return;
  // Remembers the id, not the object, so that RenderDesign can focus the rebuilt button once the
  // overlay has closed.
  if (page_ == Page::Home) focusKey_ = id;
  Run(std::move(action));
}

std::string AccountLoginPanel::ErrorText(const std::string& code) {
  static const std::map<std::string, std::string> kTexts = {
      {"no_record", "이 계정에 저장된 게임 기록이 없습니다. 현재 기록은 그대로예요."},
      {"entry_denied", "게임 입장을 확인하지 못했어요. 현재 기록을 유지합니다."},
      {"expired_or_used", "입장 요청이 만료되었거나 처리되었습니다. 다시 로그인하세요."},
      {"account_conflict", "다른 계정의 로그인 수단입니다. 현재 기록을 유지하려면 다른 수단을 선택하세요."},
      {"deletion_pending", "탈퇴 기록을 정리 중입니다. 정리가 끝나면 다시 가입할 수 있어요."},
      {"invalid_recovery", "저장한 43자리 복구 코드를 입력하세요."},
      {"last_login_method", "다른 게임에서 사용할 로그인 수단이 필요합니다."},
      {"service_unavailable", "서버 연결이 끊겼습니다. 잠시 후 다시 시도하세요."},
      {"storage_unavailable", "기기 저장소를 확인하세요. 로그인 정보를 저장할 수 없습니다."},
      {"provider_unavailable", "이 기기에서 이 로그인 수단을 사용할 수 없습니다."},
      {"authentication_required", "인증 상태와 로그인 수단을 확인하세요."},
      {"reauthentication_required", "이미 연결한 수단으로 본인 확인을 진행하세요."},
  };
  auto it = kTexts.find(code);
  // Codes missing from the table get a general "try again later" text.
  return it != kTexts.end() ? it->second : "요청을 완료하지 못했습니다. 잠시 후 다시 시도하세요.";
}

void AccountLoginPanel::Report(std::exception_ptr error) {
  std::optional<std::string> code;
  try {
    std::rethrow_exception(error);
  } catch (const AccountException& e) {
    code = e.Code();
  } catch (...) {
  }
  // Errors other than AccountException carry no code and are shown as a connection problem.
  if (!code) return SetFeedback("연결 상태를 확인하고 다시 시도하세요.");
  // With a skin this case leads to the Protection page in place of a message; the plain panel
  // shows the text from ErrorText.
  if (theme_ && *code == "last_login_method") return Navigate(Page::Protection);
  SetFeedback(ErrorText(*code));
}

// ---- navigation ----

void AccountLoginPanel::Navigate(Page to) {
  // Clears the state that the target page must not inherit. An open question is dropped on any
  // navigation too, so its action cannot be accepted from another page.
  if (theme_) OnNavigation(to);
  page_ = to;
  confirmation_ = nullptr;
  acceptLabel_.reset();
  question_.reset();
  // Clears a typed code without firing the field's change listeners.
  if (code_) code_->SetTextWithoutNotify("");
}

engine::Task<void> AccountLoginPanel::Go(Page to) {
  Navigate(to);
  return engine::Task<void>::FromResult();
}

void AccountLoginPanel::ReleaseRecovery() {
  // A begin that still runs holds its own reference and reads it on its thread: the last holder
  // wipes it.
  if (recoveryValue_ && recoveryValue_.use_count() == 1) recoveryValue_->Dispose();
  recoveryValue_.reset();
}

void AccountLoginPanel::OnNavigation(Page to) {
  // Each value survives only on the pages that use it. Terms and Document share the documents and
  // answers, so opening a document and coming back keeps the choices made.
  if (to != Page::Pick) ReleaseRecovery();
  if (to != Page::Withdraw) allChecked_ = false;
  if (to != Page::Terms && to != Page::Document) {
    documents_.clear();
    choices_.clear();
    afterConsent_ = nullptr;
  }
  if (to == Page::Home) {
    selectedProvider_.clear();
    gameNotice_.clear();
  }
}

void AccountLoginPanel::Changed(ProfilePtr profile) {
  // Compares user ids, not profile objects. With owner "u1", a new profile for "u1" only redraws,
  // while "u2" or no profile drops the progress and returns to Home.
  if (!profile || !owner_ || profile->UserId() != *owner_) {
    owner_ = profile ? std::optional(profile->UserId()) : std::nullopt;
    progress_.reset();
    Navigate(Page::Home);
  }
  Render();
}

void AccountLoginPanel::HideSecrets() {
  // Pick is left alone while a provider sign-in runs or a decision is pending, so hiding the app
  // during those does not throw the player out of the flow.
  const bool pick = page_ == Page::Pick && !inProvider_ && !(client_ && client_->Decision());
  if (page_ != Page::Recover && page_ != Page::Code && !pick) return;
  if (code_) code_->DeactivateInputField();
  Navigate(Page::Home);
  Render();
}

// ---- questions ----

engine::Task<void> AccountLoginPanel::Ask(std::string message, std::string label, Action action) {
  // Only stores the question and returns a finished task; RunBody's closing Render then draws it.
  // The action runs when the player accepts.
  question_ = std::move(message);
  acceptLabel_ = std::move(label);
  confirmation_ = std::move(action);
  return engine::Task<void>::FromResult();
}

engine::Task<void> AccountLoginPanel::SignOut(bool change_account) {
  std::string question, label;
  // Guests are warned that their record cannot be loaded again, whichever of the two ways they
  // sign out.
  if (Guest()) {
    question = "로그아웃하면 게스트 기록을 다시 불러올 수 없어요. 먼저 계정을 연결해 주세요.";
    label = change_account ? "계정 전환" : "로그아웃";
  } else if (change_account) {
    question = "현재 계정에서 로그아웃합니다. 다른 계정의 게임 기록은 서로 다릅니다.";
    label = "계정 전환";
  } else {
    question = "이 기기에서 로그아웃할까요?";
    label = "로그아웃";
  }
  return Ask(std::move(question), std::move(label),
             [this, change_account] { return SignOutAccepted(change_account); });
}

engine::Task<void> AccountLoginPanel::SignOutAccepted(bool change_account) {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  // The local copy keeps the client alive across the await, even if BindAsync replaces client_
  // meanwhile. The other client calls below do the same.
  auto client = client_;
  co_await client->LogoutAsync(false, Life());
  if (!Current(self, expected)) co_return;
  Navigate(change_account ? Page::Login : Page::Home);
}

engine::Task<void> AccountLoginPanel::UnlinkProvider(std::string provider) {
  auto client = client_;
  co_await client->UnlinkAsync(provider, Life());
}

engine::Task<void> AccountLoginPanel::LogoutEverywhere() {
  auto client = client_;
  co_await client->LogoutAsync(true, Life());
}

engine::Task<void> AccountLoginPanel::CopyRef(const AccountProfile& profile) {
  AccountClipboard::Set(Ref(profile.PlayerRef()));
  // With a skin, the notice stays until the next navigation to Home clears it.
  gameNotice_ = "문의 번호를 복사했어요.";
  return engine::Task<void>::FromResult();
}

engine::Task<void> AccountLoginPanel::ToggleAll() {
  allChecked_ = !allChecked_;
  return engine::Task<void>::FromResult();
}

// ---- binding ----

engine::Task<void> AccountLoginPanel::BindAsync(std::shared_ptr<AccountClient> next,
                                                std::shared_ptr<engine::ui::Font> label_font) {
  if (!next || !label_font) throw ArgumentError("Provide an account client and a font.");
  // The subscription id belongs to the old client, so it must be ended before client_ is
  // overwritten.
  if (client_ && changedSubscription_) client_->UnsubscribeChanged(changedSubscription_);
  // Raising the generation makes actions started under the earlier binding stop at their next
  // check.
  const int expected = ++generation_;
  client_ = next;
  ObjectRef<AccountLoginPanel> self(this);
  // The client tells of a new profile on its own thread; the screen follows on the main thread.
  changedSubscription_ = next->SubscribeChanged([self](ProfilePtr profile) {
    engine::MainThread::Post([self, profile] {
      if (AccountLoginPanel* p = self.get()) p->Changed(profile);
    });
  });
  // Widgets are built on the first binding only; later ones reuse them together with the first
  // font.
  if (!heading_) {
    font_ = label_font;
    if (theme_)
      BuildDesign();
    else
      Build();
  }
  options_.reset();
  requireReview_ = false;
  progress_.reset();
  auto profile = next->Profile();
  owner_ = profile ? std::optional(profile->UserId()) : std::nullopt;
  Navigate(Page::Home);
  SetFeedback("");
  // Connect does not go through Run, so the flag is set by hand. It keeps button actions and the
  // refresh in Update from starting until Connect ends.
  busy_ = true;
  Render();
  std::exception_ptr error;
  try {
    co_await Connect(next, expected);
  } catch (...) {
    error = std::current_exception();
  }
  if (!Current(self, expected)) co_return;
  if (error) Report(error);
  busy_ = false;
  Render();
}

engine::Task<void> AccountLoginPanel::Connect(std::shared_ptr<AccountClient> target, int expected) {
  ObjectRef<AccountLoginPanel> self(this);
  LoginOptions options = co_await target->OptionsAsync(Life());
  // Checked after each await, since the panel may be destroyed or bound again during any of them.
  // The order matters: progress and renewal need the session that RestoreAsync brings back.
  if (!Current(self, expected)) co_return;
  options_ = options;
  co_await target->RestoreAsync(Life());
  if (!Current(self, expected)) co_return;
  co_await LoadProgress(false);
  if (!Current(self, expected)) co_return;
  if (theme_ && Profile()) co_await ReviewRenewal();
}

engine::Task<void> AccountLoginPanel::LoadProgress(bool play_round) {
  if (!client_ || !client_->Preview() || !Profile() || client_->Decision()) co_return;
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  // Remembers whose progress is requested. If the account changes during the await, the text is
  // discarded and never shown under another user.
  const std::string user = Profile()->UserId();
  progress_.reset();
  auto client = client_;
  std::string text = co_await client->GameProgressAsync(play_round, Life());
  if (!Current(self, expected)) co_return;
  auto now = Profile();
  if (now && now->UserId() == user) progress_ = std::move(text);
}

engine::Task<void> AccountLoginPanel::RefreshSession() {
  auto client = client_;
  co_await client->RestoreAsync(Life());
}

// ---- the engine's calls ----

void AccountLoginPanel::OnEnable() {
  // RenderDesign draws nothing while the panel is inactive, so changes made in that time appear
  // here.
  if (client_ && heading_) Render();
}

void AccountLoginPanel::OnDisable() {
  ++recoveryViewGeneration_;
  if (theme_) {
    // Recovery values and typed codes must not still be on screen when the panel is shown again.
    HideSecrets();
  } else if (page_ == Page::Recover || page_ == Page::Code) {
    Navigate(Page::Home);
  }
}

void AccountLoginPanel::OnApplicationPause(bool paused) {
  if (!paused) {
    paused_ = false;
    return;
  }
  paused_ = true;
  ++recoveryViewGeneration_;
  if (theme_) {
    HideSecrets();
  } else if (page_ == Page::Recover || page_ == Page::Code) {
    if (code_) code_->DeactivateInputField();
    Navigate(Page::Home);
    if (client_ && heading_) Render();
  }
}

void AccountLoginPanel::OnDestroy() {
  // Comes first, so that tasks woken by the cancellations below already find themselves out of
  // date and leave the panel alone.
  ++generation_;
  ReleaseRecovery();
  if (client_ && changedSubscription_) client_->UnsubscribeChanged(changedSubscription_);
  changedSubscription_ = 0;
  if (authCancel_) authCancel_->Cancel();
  life_.Cancel();
  engine_life_.Cancel();
}

void AccountLoginPanel::Update() {
  if (theme_ && client_) UpdateDesign();
  if (busy_ || !client_ || client_->Decision() || !client_->NeedsRefresh()) return;
  const float now = engine::Time::Current().unscaled_time();
  if (now < checkAt_) return;
  // Set before the refresh starts, so a failing one is not retried every frame: a try at 100 s
  // allows the next at 115 s. Unscaled time keeps this running when game time is stopped.
  checkAt_ = now + 15;
  Run([this] { return RefreshSession(); });
}

void AccountLoginPanel::UpdateDesign() {
  if (!screen_ || !is_active_and_enabled()) return;
  // The field ends its own editing on the back key before this runs: it was being edited when it
  // was so at the end of the last frame.
  const bool editing = editing_ || (code_ && code_->is_focused());
  editing_ = code_ && code_->is_focused();
  if (engine::Input::GetKeyDown(engine::kBackKey)) {
    // The back key does one thing per press: it ends editing, else goes back when idle, else
    // cancels a running sign-in. If busy with nothing to cancel, it is ignored.
    editing_ = false;
    if (editing) {
      if (code_) code_->DeactivateInputField();
    } else if (!busy_)
      Run([this] { return BackAsync(); });
    else if (authCancel_)
      authCancel_->Cancel();
    return;
  }
  const float screen_height = static_cast<float>(engine::Application::ScreenHeight());
  const float k = page_ == Page::Recover && engine::Screen::KeyboardVisible()
                      ? engine::Screen::KeyboardArea().height
                      : 0.f;
  if (k != keyboard_ && viewport_ && page_ == Page::Recover && !busy_) {
    keyboard_ = k;
    // Turns keyboard pixels into design units. With height_ 1920 on a 2400 px screen, a 900 px
    // keyboard covers 720 units; with top_ 80 the viewport becomes 1920 - 80 - 220 - 720 = 900
    // high, and never less than 200.
    const float covered = std::max(bottom_, k * height_ / std::max(screen_height, 1.f));
    const float h = std::max(height_ - top_ - 220 - covered, 200.f);
    viewport_->set_size_delta({viewport_->size_delta().x, h});
    if (k > 0) {
      if (auto* scroll = viewport_->GetComponent<engine::ui::ScrollRect>())
        scroll->set_vertical_normalized_position(0);
    }
  }
  // Metrics stores both rectangles on each draw, so a rotation or resize causes one redraw, not
  // one per frame.
  if (root_ && (!SameRect(root_->rect(), lastRect_) || !SameRect(engine::Screen::SafeArea(), lastSafe_)))
    RenderDesign();
}

// ---- drawing ----

void AccountLoginPanel::Attach(std::shared_ptr<AccountClient> client, RectTransform* root) {
  // Sets client and root without subscribing or loading anything. The font is the skin's regular
  // one, else a system font, else the engine's default.
  client_ = std::move(client);
  root_ = root;
  font_ = theme_ && theme_->regular ? theme_->regular : nullptr;
  if (!font_)
    font_ = engine::ui::Font::CreateDynamicFontFromOSFont(
        {"Noto Sans CJK KR", "Noto Sans KR", "NotoSansCJK-Regular", "sans-serif", "Arial"}, 20);
  if (!font_) font_ = engine::ui::Font::Default();
}

void AccountLoginPanel::Metrics() {
  lastRect_ = root_->rect();
  const float sw = static_cast<float>(engine::Application::ScreenWidth());
  const float sh = static_cast<float>(engine::Application::ScreenHeight());
  lastSafe_ = engine::Screen::SafeArea();
  drawn_ = true;
  // The layout is 1080 units wide whatever the real size. A 720 by 1600 rectangle gives scale 2/3
  // and height_ 2400.
  const float scale = lastRect_.width / 1080.f;
  if (scale <= 0 || lastRect_.height <= 0) {
    // Zero height tells RenderDesign that there is no area to draw in yet.
    height_ = 0;
    return;
  }
  height_ = lastRect_.height / scale;
  // The safe area is measured from the bottom edge. On a 2400 px screen with y 60 and height 2220,
  // and height_ 2400, top_ is 120 and bottom_ is 60.
  top_ = lastSafe_.height > 0 ? height_ * (sh - (lastSafe_.y + lastSafe_.height)) / sh : 0;
  bottom_ = lastSafe_.y * height_ / std::max(sh, 1.f);
  // Uses the wider side margin for both sides, which keeps the content centred. On a 2160 px wide
  // screen, margins of 100 and 40 px give 50 units.
  inset_ = std::clamp(std::max(lastSafe_.x, sw - (lastSafe_.x + lastSafe_.width)) * 1080 / std::max(sw, 1.f),
                      0.f, 250.f);
}

bool AccountLoginPanel::NeedsDraw() const {
  if (!drawn_ || !screen_) return true;
  return !SameRect(root_->rect(), lastRect_) || !SameRect(engine::Screen::SafeArea(), lastSafe_);
}

void AccountLoginPanel::Render() {
  if (theme_)
    RenderDesign();
  else
    RenderPlain();
}

void AccountLoginPanel::RenderDesign() {
  if (!root_ || !is_active_and_enabled()) return;
  Metrics();
  if (height_ <= 0) return;
  if (code_) {
    // The code field outlives the screens. It is moved to the root first, otherwise destroying the
    // old screen would destroy it as well.
    code_->object().SetParent(&root_->object(), false);
    code_->object().SetActive(false);
  }
  if (screen_) {
    screen_->SetActive(false);
    engine::Destroy(screen_.get());
  }
  const float scale = lastRect_.width / 1080.f;
  RectTransform* node = Box(&root_->object(), "AccountScreen", 0, 0, 1080, height_);
  node->transform().set_local_scale({scale, scale, scale});
  screen_ = &node->object();
  Paint(screen_.get(), std::nullopt, theme_->surface)->set_raycast_target(true);

  // These entries refer to the screen just discarded and must be emptied before the new one is
  // drawn.
  buttons_.clear();
  viewport_ = nullptr;
  body_ = nullptr;
  counter_ = nullptr;
  continueButton_ = nullptr;
  keyboard_ = 0;
  auto profile = Profile();
  if (description_) description_->set_text(profile ? profile->UserId() : std::string());

  const bool waiting = !options_ || (client_ && client_->HasPendingRestore());
  // Anything that needs the player's attention or a wait covers the base screen, including a
  // non-empty message.
  const bool overlay = waiting || requireReview_ || busy_ || page_ != Page::Home || confirmation_ ||
                       (client_ && client_->Decision()) || !Message().empty();
  // True only while the base screen is drawn beneath an overlay; reset before the overlay draws
  // its own controls.
  blocked_ = overlay;
  if (profile)
    AccountScreen(*profile);
  else
    StartScreen();
  blocked_ = false;
  auto* events = engine::ui::EventSystem::Current();
  if (!overlay) {
    if (auto it = buttons_.find(focusKey_); it != buttons_.end() && it->second && events) {
      resumeFocus_ = it->second;
      events->SetSelectedGameObject(&it->second->object());
    }
    // Forgotten only after an uncovered draw, so the focus target survives as long as an overlay
    // is open.
    focusKey_.clear();
  } else {
    // The dimming layer is a raycast target, so presses do not reach the base screen behind it.
    Art(screen_.get(), std::nullopt, 0, 0, 1080, height_, Rgb(6, 25, 53, 128))->set_raycast_target(true);
    DrawOverlay(waiting);
    if (events && viewport_) events->SetSelectedGameObject(nullptr);
  }
  ++draws_;
}

}  // namespace tmb::vyx
