#pragma once
// The account package's account screen: one component on a rectangle of the interface that builds
// every control in code. With a skin (AccountTheme) every screen is drawn on a 1080-wide reference
// frame from the skin's pictures and colours and rebuilt from nothing at each redraw; without one it
// is a plain vertical list of labels and buttons whose visibility and captions follow the state.
//
// Bound to an AccountClient (BindAsync) it lets the player start as a guest, sign in or up with a
// provider, link, change and unlink methods, issue and use recovery codes, sign devices out,
// withdraw and accept terms. The game itself shows only its own page of it, full screen over
// everything, through ShowTambletAsync; every button there only records a choice (except copy).
//
// Everything runs on the main thread. One action runs at a time (Run); `generation` rises with each
// bind and at destruction, and an action that finds it changed after a wait drops its result.
// Secrets are kept off the screen: the code field is emptied when the panel is disabled, the app
// pauses or the page changes, and a recovery code issued while the screen was hidden is never shown.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/client/account_client.h"
#include "account/client/records.h"
#include "account/screen/account_agreements.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/resources.h"
#include "engine/tasks.h"
#include "engine/ui/font.h"
#include "engine/ui/forward.h"
#include "engine/ui/layout.h"

namespace tmb::vyx {

enum class CbtPage : int32_t { Manage = 0, Notice = 1 };
enum class CbtAction : int32_t { Back = 0, Restore = 1, Google = 2, Logout = 3, Confirm = 4 };

// The skin. Authored content; the class sets no defaults of its own.
struct AccountTheme {
  struct Slot {
    std::string key;
    std::shared_ptr<engine::Sprite> sprite;
  };
  std::vector<Slot> sprites;
  engine::Color ink, sub, tint, card, accent, txt, err, errBg, warm, warmbg, surface;
  bool widthFit = false;
  float alignment = 0, titleTop = 0, accountScale = 1, accountAlign = 0, accountTop = 0;
  int radius = 33;
  std::shared_ptr<engine::ui::Font> regular, bold;

  std::shared_ptr<engine::Sprite> Find(const std::string& key) const;

  // Reads a data asset: colours as [r, g, b(, a)] out of 255, sprites as {"key", "sprite"} with the
  // sprite's resource path.
  static std::optional<AccountTheme> FromData(const nlohmann::json& data);
};

class AccountLoginPanel : public engine::ComponentOf<AccountLoginPanel> {
 public:
  static constexpr const char* kThemePath = "VYXAccountUI/Themes/Tamblet/Tamblet";

  enum class Page : int32_t {
    Home = 0,
    Manage = 1,
    Advanced = 2,
    Source = 3,
    Change = 4,
    Methods = 5,
    Unlink = 6,
    Devices = 7,
    Withdraw = 8,
    Recover = 9,
    Code = 10,
    Login = 11,
    Pick = 12,
    Guard = 13,
    Failure = 14,
    Protection = 15,
    Terms = 16,
    Document = 17,
    Info = 18,
    Success = 19,
  };

  using Action = std::function<engine::Task<void>()>;
  using ReturnToGame = std::function<engine::Task<std::string>(engine::CancellationToken)>;

  AccountLoginPanel();
  // A copy is a fresh, unbound panel with the same skin and host functions.
  AccountLoginPanel(const AccountLoginPanel& o);
  ~AccountLoginPanel() override;

  // How the theme resource is found; tests and content previews replace it. Empty restores the
  // resource loader.
  using ThemeLoader = std::function<std::optional<AccountTheme>(const std::string& path)>;
  static void SetThemeLoader(ThemeLoader loader);
  static std::optional<AccountTheme> LoadTheme(const std::string& path);

  // Before BindAsync: selects the themed layout. Fails with ArgumentError "Missing account skin."
  // (no skin, or one without "Backdrop") and InvalidOperationError "Set the skin before BindAsync.".
  void UseTheme(std::optional<AccountTheme> skin, ReturnToGame on_return);

  // Binds the panel to a client, builds its controls on the first bind and connects: login options,
  // the stored session, the game progress and (themed) renewed terms.
  engine::Task<void> BindAsync(std::shared_ptr<AccountClient> next,
                               std::shared_ptr<engine::ui::Font> label_font);

  // Shows the game's account page (Manage) or a notice (Notice) on a new full-screen overlay and
  // ends with the player's choice. Runs on the main thread; the token is tested once per frame.
  static engine::Task<CbtAction> ShowTambletAsync(std::shared_ptr<AccountClient> account, CbtPage mode,
                                                  std::shared_ptr<const AccountProfile> member,
                                                  engine::CancellationToken token, std::string title,
                                                  std::string message, std::string yes, std::string no);

  // ---- properties ----
  std::shared_ptr<IAccountAgreements> Agreements;
  std::function<std::string(const AccountProfile&)> DisplayName;
  std::function<std::shared_ptr<engine::Sprite>(const AccountProfile&)> Avatar;
  // A sign-in that finds an existing record confirms it by itself.
  bool ResumeOnLogin = false;
  bool Processing() const { return busy_; }
  bool CanChangeGame() const;
  std::string VisiblePlayer() const;
  std::string Message() const;

  // ---- state, for the host and tests ----
  Page page() const { return page_; }
  const std::optional<CbtAction>& selection() const { return selection_; }
  engine::ui::Button* button(const std::string& id) const;
  std::vector<std::string> button_ids() const;
  engine::SceneObject* screen() const;
  engine::ui::InputField* code_field() const;
  float design_height() const { return height_; }
  int draw_count() const { return draws_; }
  int generation() const { return generation_; }
  const std::optional<LoginOptions>& options() const { return options_; }
  bool require_review() const { return requireReview_; }
  const std::string& game_notice() const { return gameNotice_; }
  const std::optional<std::string>& progress() const { return progress_; }
  const std::string& receipt() const { return receipt_; }
  const std::vector<AccountDocument>& documents() const { return documents_; }
  const std::vector<bool>& choices() const { return choices_; }
  bool holds_recovery_code() const { return recoveryValue_ != nullptr; }
  bool themed() const { return theme_.has_value(); }

  // ---- the model ----
  void Render();
  void RenderDesign();
  void Navigate(Page to);
  engine::Task<void> Go(Page to);
  void OnNavigation(Page to);
  void Changed(ProfilePtr profile);
  void HideSecrets();
  void Run(Action action);
  engine::Task<void> Ask(std::string message, std::string label, Action action);
  engine::Task<void> SignOut(bool change_account);
  engine::Task<void> CopyRef(const AccountProfile& profile);
  engine::Task<void> ToggleAll();
  void Report(std::exception_ptr error);
  // The message Report shows for an error word ("last_login_method" in its plain-layout form).
  static std::string ErrorText(const std::string& code);
  void Show(engine::ui::Button* button, bool visible, const std::optional<std::string>& label = std::nullopt);

  // ---- utilities ----
  static std::string ProviderName(const std::string& id);
  static std::string Badge(const std::string& provider);
  bool Enabled(const std::string& provider) const;
  static std::string Ref(const std::string& id);
  static std::string DeviceName(const AccountDevice& device);
  static std::string Connection(const AccountProfile& profile);
  static bool ValidCode(const std::optional<std::string>& value);

  // ---- the actions ----
  engine::Task<void> CreateGuest();
  engine::Task<void> EnterGame();
  engine::Task<void> SignIn(std::string provider);
  engine::Task<void> Confirm();
  engine::Task<void> CompleteLogin();
  engine::Task<void> SwitchGuest();
  engine::Task<void> Recheck();
  engine::Task<void> CancelTo(Page to);
  engine::Task<void> BackAsync();
  engine::Task<void> Connect(std::shared_ptr<AccountClient> target, int expected);
  engine::Task<void> LoadProgress(bool play_round);
  engine::Task<void> OpenDevices();
  engine::Task<void> Withdraw(bool game_only);
  engine::Task<void> IssueCode();
  // The code field as it shows a new code (plain, on several lines, not to be edited) or takes one in
  // (hidden, one line).
  void ShapeCodeField(bool showing);
  engine::Task<void> PasteCode();
  engine::Task<void> ContinueWithCode();
  engine::Task<void> RequireTerms(std::string action, Action next);
  engine::Task<void> ReviewRenewal();
  engine::Task<void> Agree();

  // ---- the game's drawing (every mode but Notice is the account page) ----
  void DrawTamblet(CbtPage mode, const AccountProfile& profile, const std::string& title,
                   const std::string& message, const std::string& yes, const std::string& no);
  // Set by ShowTambletAsync in place of a bind.
  void Attach(std::shared_ptr<AccountClient> client, engine::ui::RectTransform* root);
  bool NeedsDraw() const;

  // ---- drawing primitives, in design units of the 1080-wide frame, y growing downward ----
  static void Place(engine::ui::RectTransform* node, float x, float y, float w, float h);
  static engine::ui::RectTransform* Box(engine::SceneObject* parent, const std::string& id, float x, float y,
                                        float w, float h);
  engine::ui::Image* Paint(engine::SceneObject* node, const std::optional<std::string>& key,
                           std::optional<engine::Color> colour);
  engine::ui::Image* Art(engine::SceneObject* parent, const std::optional<std::string>& key, float x, float y,
                         float w, float h, std::optional<engine::Color> colour = std::nullopt);
  engine::ui::Text* Words(engine::SceneObject* parent, const std::string& text, float x, float y, float w,
                          float h, float size, engine::Color colour, bool bold,
                          engine::ui::TextAnchor alignment);
  engine::ui::Button* Tap(engine::SceneObject* parent, const std::string& id, const std::string& label,
                          float x, float y, float w, float h, Action action, const std::string& style,
                          const std::optional<std::string>& icon, float size);
  engine::ui::Button* Row(const std::string& id, const std::string& label, Action action,
                          const std::string& style, float h,
                          const std::optional<std::string>& icon = std::nullopt);
  void Line(const std::string& text, float size, engine::Color colour, bool bold, float h, bool left = false);
  engine::SceneObject* Scroll(engine::SceneObject* parent, float x, float y, float w, float h);
  void FinishScroll();
  void Icon(const std::string& name, bool left);
  void Backdrop(bool account);
  engine::ui::Text* Label(const std::string& id, float size, float height);
  engine::ui::InputField* RecoveryField();

  // ---- the themed views ----
  void StartScreen();
  void AccountScreen(const AccountProfile& profile);
  void DrawOverlay(bool waiting);
  void TermsView();
  void GuardView();
  void ConfirmView();
  void DetailView(bool sheet);

  // ---- the engine's calls ----
  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;
  void Update() override;

  static const engine::Color Ink, Teal, Soft, Warning;

 private:
  struct Plain;

  void Choose(CbtAction action);
  void Metrics();
  void BuildDesign();
  void Build();
  void RenderPlain();
  void UpdateDesign();
  void SetFeedback(const std::string& text);
  bool Guest() const;
  ProfilePtr Profile() const;
  bool Linked(const std::string& provider) const;
  bool AnyEnabled() const;
  bool AnyEnabledUnlinked() const;
  CancelToken Life() const { return life_.Token(); }
  engine::CancellationToken EngineLife() const { return engine_life_.Token(); }
  // The tap of a themed button: through Run, remembering the button on Home.
  void Pressed(engine::ObjectRef<engine::ui::Button> button, std::string id, Action action);
  engine::Task<void> RunBody(Action action, int expected);
  engine::Task<void> RefreshSession();
  engine::Task<void> SignOutAccepted(bool change_account);
  engine::Task<void> UnlinkProvider(std::string provider);
  engine::Task<void> LogoutEverywhere();
  engine::Task<void> RevokeDevice(AccountDevice device);
  engine::Task<void> PlainProvider(std::string provider);
  engine::Task<void> PlainGuest();
  engine::Task<void> PlainDevices();
  engine::Task<void> PlainRevoke();
  engine::Task<void> PlainCancel();
  engine::Task<void> PlainBack();
  engine::Task<void> PlainChange();
  engine::Task<void> PlainRecovery();
  void CodeChanged();
  void ReleaseRecovery();
  engine::Task<void> PlainLogoutAll();
  engine::Task<void> PlainSwitch();
  engine::Task<void> PlainLeave(bool all);
  engine::Task<void> PlainUnlink(std::string provider);
  engine::Task<void> PlainRevokeAccepted(AccountDevice device);
  engine::ui::Button* ActionButton(const std::string& id, const std::string& title, engine::Color colour,
                                   Action action);
  engine::ui::Button* Link(const std::string& id, const std::string& title, Page destination,
                           engine::Color colour);
  engine::ui::Button* ProviderButton(const std::string& id);
  std::string NewReceipt() const;

  // ---- fields, in the order of the model ----
  std::optional<AccountTheme> theme_;
  ReturnToGame returnToGame_;
  engine::ObjectRef<engine::ui::RectTransform> root_;
  engine::ObjectRef<engine::SceneObject> screen_;
  engine::ObjectRef<engine::SceneObject> body_;
  engine::ObjectRef<engine::ui::RectTransform> viewport_;
  engine::Rect lastSafe_{}, lastRect_{};
  bool drawn_ = false;
  float height_ = 0, top_ = 0, bottom_ = 0, inset_ = 0, y_ = 0, width_ = 0;
  float keyboard_ = 0;
  bool editing_ = false;
  bool blocked_ = false;
  engine::ObjectRef<engine::ui::Button> resumeFocus_;
  std::string focusKey_;
  std::string gameNotice_;
  std::map<std::string, engine::ObjectRef<engine::ui::Button>> buttons_;
  std::vector<std::string> providers_{"google", "kakao", "naver"};
  std::optional<CancelSource> authCancel_;
  engine::ObjectRef<engine::ui::Text> counter_;
  engine::ObjectRef<engine::ui::Button> continueButton_;
  bool inProvider_ = false;
  bool allChecked_ = false;
  bool switchFailed_ = false;
  std::string selectedProvider_;
  std::string agreementAction_;
  std::string receipt_;
  std::shared_ptr<RecoveryBuffer> recoveryValue_;
  bool requireReview_ = false;
  Page origin_ = Page::Home;
  std::vector<AccountDocument> documents_;
  std::vector<bool> choices_;
  int document_ = 0;
  Action afterConsent_;
  std::shared_ptr<AccountClient> client_;
  int changedSubscription_ = 0;
  engine::ObjectRef<engine::ui::Text> heading_, description_, feedback_, caption_;
  std::unique_ptr<Plain> plain_;
  engine::ObjectRef<engine::ui::InputField> code_;
  std::optional<LoginOptions> options_;
  std::shared_ptr<engine::ui::Font> font_;
  Page page_ = Page::Home;
  bool busy_ = false;
  std::optional<std::string> owner_;
  std::optional<std::string> progress_;
  std::optional<std::string> question_, acceptLabel_;
  std::optional<std::string> previous_;
  Action confirmation_;
  float checkAt_ = 0;
  int generation_ = 0;
  int deviceIndex_ = 0;
  int recoveryViewGeneration_ = 0;
  bool paused_ = false;
  std::optional<CbtAction> selection_;
  int draws_ = 0;
  CancelSource life_;
  engine::CancellationTokenSource engine_life_;
};

}  // namespace tmb::vyx
