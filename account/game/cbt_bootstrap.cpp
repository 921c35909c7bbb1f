// The account bootstrap's flows. They block while they wait for the services or the player, so
// they run on the boot's flow thread or a worker; what touches the scene goes to the main thread.

#include <atomic>
#include <thread>

#include "account/client/account_client.h"
#include "account/client/errors.h"
#include "account/client/secret.h"
#include "account/game/cbt_account.h"
#include "account/platform/account_settings.h"
#include "account/screen/account_login_panel.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "net/https/session_seams.h"

namespace tmb {

using vyx::AccountException;
using vyx::CbtAction;
using vyx::CbtPage;

// Shared between the component and the flows it starts, so that a flow on a worker can finish with
// valid state after the component is destroyed.
struct CbtAccountState {
  std::shared_ptr<vyx::AccountClient> client;
  // Held by a running flow; Manage, LogOut and Update give up when they find it set.
  std::atomic<bool> busy{false};
  std::atomic<bool> showing{false};
  // Seconds since start-up, not wall-clock time: the earliest moment Update looks at the ticket's
  // expiry again.
  std::atomic<float> next_check{0};
  // Two sources for one lifetime, because account calls take the polled token and the overlay
  // takes the engine's. OnDestroy cancels both.
  vyx::CancelSource lifetime;
  engine::CancellationTokenSource lifetime_engine;
};

namespace {

// Guards the five variables below. Callbacks and the clock are copied out and used after
// unlocking, so one that calls a setter here does not block on its own lock.
std::mutex g_cbtBootstrapMutex;
std::shared_ptr<CbtAccountState> g_current;
engine::ObjectRef<CbtAccount> g_object;
CbtAccount::ClientFactory g_factory;
std::function<void()> g_reveal;
std::shared_ptr<vyx::Clock> g_clock;

// Null until the first bootstrap object exists and again once it is destroyed. The returned
// pointer keeps the state alive for the caller.
std::shared_ptr<CbtAccountState> Current() {
  std::lock_guard lock(g_cbtBootstrapMutex);
  return g_current;
}

int64_t UnixNow() {
  std::shared_ptr<vyx::Clock> clock;
  {
    std::lock_guard lock(g_cbtBootstrapMutex);
    clock = g_clock;
  }
  return (clock ? clock : vyx::SystemClock::Shared())->UnixSeconds();
}

// The two kinds of token a flow carries: the account package's polled one and the engine's.
struct Tokens {
  vyx::CancelToken account;
  engine::CancellationToken engine;
  bool Cancelled() const { return account.IsCancelled() || engine.IsCancellationRequested(); }
};

bool IsCancellation(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const vyx::CancelledError&) {  // the engine's cancellation too: one class
    return true;
  } catch (...) {
    return false;
  }
}

// The text goes into log lines; decisions compare the exception's Code instead.
std::string Word(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const AccountException& e) {
    return e.Code();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown";
  }
}

// Runs `work` on the main thread and waits for it; inline when already there.
template <class F>
auto OnMain(F work) -> decltype(work()) {
  using R = decltype(work());
  // Posting and then waiting on the main thread itself would never end, since the posted work
  // could not start.
  if (engine::MainThread::IsCurrent()) return work();
  // A completion source needs a value, so work that returns void is reported as a bool.
  engine::TaskCompletionSource<std::conditional_t<std::is_void_v<R>, bool, R>> done;
  engine::MainThread::Post([done, work]() mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        work();
        done.SetResult(true);
      } else {
        done.SetResult(work());
      }
    } catch (...) {
      // The failure is stored for the waiting thread instead of unwinding through the main
      // thread's queue.
      done.SetException(std::current_exception());
    }
  });
  auto task = done.GetTask();
  task.Wait();
  if constexpr (std::is_void_v<R>)
    task.Result();
  else
    return task.Result();
}

template <class T>
T Await(vyx::Task<T> task) {
  return task.get();
}

bool Exists(const std::filesystem::path& p) {
  std::error_code ec;
  // A failed check counts as absent here, whereas the plain exists calls in Game and
  // ReturningGuest throw.
  return std::filesystem::exists(p, ec);
}

void QuitApp() {
  engine::MainThread::Post([] { engine::Application::Quit(); });
}

// Shows the game's account overlay and waits for the choice.
CbtAction Screen(CbtAccountState& s, CbtPage page, const Tokens& t, const std::string& title,
                 const std::string& text, const std::string& yes, const std::string& no) {
  s.showing = true;
  // Clears the flag on a throw as well, so Showing does not stay true after a failed screen.
  struct Clear {
    CbtAccountState& s;
    ~Clear() { s.showing = false; }
  } clear{s};
  std::shared_ptr<const vyx::AccountProfile> member = CbtAccount::Member() ? s.client->Profile() : nullptr;
  auto client = s.client;
  // Cancelled by the engine token through the link and by the account token through the loop
  // below, so either one closes the overlay.
  engine::CancellationTokenSource cancel = engine::CancellationTokenSource::CreateLinked({t.engine});
  engine::Task<CbtAction> shown = OnMain([&] {
    return vyx::AccountLoginPanel::ShowTambletAsync(client, page, member, cancel.Token(), title, text, yes,
                                                    no);
  });
  // The account token is polled: pass its cancellation on to the overlay while waiting.
  while (!shown.IsDone()) {
    if (t.account.IsCancelled()) cancel.Cancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return shown.Result();
}

// The relay's "enter" as a usable ticket, or "invalid_response".
CbtAccount::Ticket EnterTicket(vyx::AccountClient& client, const vyx::CancelToken& token) {
  std::string text = Await(client.EnterTambletAsync(token));
  vyx::WipeOnExit wipe(text);
  std::optional<CbtAccount::Ticket> ticket;
  try {
    ticket = CbtAccount::Ticket::Parse(text);
  } catch (const vyx::JsonError&) {
  }
  // Besides its shape, the ticket must still be running: with expires_at 1000 it is accepted at
  // 999 and refused at 1000.
  if (!ticket || ticket->status != "active" || ticket->token.size() != 43 || ticket->guest.empty() ||
      UnixNow() >= ticket->expires_at) {
    if (ticket) vyx::Wipe(ticket->token);
    throw AccountException("invalid_response");
  }
  return *ticket;
}

void Enter(CbtAccountState& s, const Tokens& t) {
  // The expected identity is read before the ticket is fetched and compared before anything is
  // written, so a ticket for another record changes no marker. After a restore it is nullopt,
  // which lets the chosen account's different identity through.
  std::optional<std::string> expected = CbtAccount::Expected();
  std::optional<CbtAccount::Ticket> ticket = EnterTicket(*s.client, t.account);
  if (expected && *expected != ticket->guest) {
    vyx::Wipe(ticket->token);
    // The account client is signed out as well, so the mismatched account does not remain signed
    // in beside this device's record.
    Await(s.client->LogoutAsync(false, t.account));
    throw AccountException("account_conflict");
  }
  // The marker goes first: if its write fails, no ticket is set, and if the process ends right
  // after it, the device is already tied to this record. It also has to precede the move, which
  // empties the ticket. The two temporary markers go last, when the member marker has replaced
  // them.
  CbtAccount::WriteMemberMarker(ticket->guest);
  CbtAccount::SetTicket(std::move(ticket));
  CbtAccount::DeleteMarker(CbtAccount::Returning());
  CbtAccount::DeleteMarker(CbtAccount::InProgress());
}

// Runs one of three flows: link ties the current guest to a Google account, restore_guest swaps
// the guest for an existing account, and neither is a plain login. True means the choice was
// confirmed; false means the player declined or the account did not fit.
bool SignInSteps(CbtAccountState& s, bool link, const Tokens& t, bool restore_guest) {
  vyx::AccountClient& client = *s.client;
  vyx::LoginOptions options = Await(client.OptionsAsync(t.account));
  if (!options.google) throw AccountException("provider_unavailable");
  if (link) {
    if (!options.allow_link) throw AccountException("provider_unavailable");
    if (restore_guest) throw AccountException("account_conflict");
  } else if (restore_guest) {
    // A restore starts from a plain guest: no member, no unfinished link and a readable guest
    // record to name in the returning marker.
    if (CbtAccount::Member() || Exists(CbtAccount::Marker()) || Exists(CbtAccount::InProgress()) ||
        !CbtAccount::Guest())
      throw AccountException("account_conflict");
    if (auto p = client.Profile(); p && p->Guest()) Await(client.LogoutAsync(false, t.account));
  }
  // Linking attaches to an account the client already holds, so a guest account is obtained first
  // when there is none.
  if (link && !client.Profile()) Await(client.GuestAsync(t.account));
  std::string decision = Await(client.BeginAsync("google", link ? "link" : "login", std::nullopt, t.account));
  if (decision == "cancelled") return false;
  // Linking needs the answer "link", and login or restore needs "return". Another answer means the
  // chosen account cannot serve this flow, so the attempt is cancelled before the notice is shown.
  if (decision != (link ? "link" : "return")) {
    Await(client.CancelAsync(t.account));
    Screen(s, CbtPage::Notice, t, "계정 확인",
           link ? "이 계정과 현재 기록을 합칠 수 없어요. 기존 기록을 그대로 유지합니다."
                : "해당 Google 계정에 연결된 탐블렛 기록을 찾을 수 없어요.",
           "확인", "");
    return false;
  }
  if (link && Screen(s, CbtPage::Notice, t, "Google 계정 연결",
                     "선택한 Google 계정에 지금 플레이하는 기록을 연결할까요?", "연결하기",
                     "취소") != CbtAction::Confirm) {
    Await(client.CancelAsync(t.account));
    return false;
  }
  if (restore_guest) {
    if (Screen(s, CbtPage::Notice, t, "기존 기록 불러오기",
               "현재 게스트 기록은 합쳐지지 않습니다. 게임을 다시 열면 선택한 Google 계정의 기록으로 "
               "시작합니다.",
               "불러오기", "취소") != CbtAction::Confirm) {
      Await(client.CancelAsync(t.account));
      return false;
    }
    // Read again, because the earlier check was made before the player's answers and the record
    // may have changed since. Just the identity is needed, so the token is wiped.
    auto guest = CbtAccount::Guest();
    if (!guest) throw AccountException("account_conflict");
    vyx::Wipe(guest->token);
    // Written before the confirmation: if the process ends during it, the next boot still knows
    // that the player chose another account over this guest.
    CbtAccount::WriteReturningMarker(guest->guest);
  }
  // Also ahead of the confirmation. If the outcome is lost, Boot finds this marker and, without a
  // profile, asks for a sign-in instead of starting as a guest.
  if (link) CbtAccount::WriteLinkingMarker();
  Await(client.ConfirmAsync(t.account));
  // A restore does not enter now, as the running game still plays the guest. The next boot enters
  // and finds the returning marker.
  if (!restore_guest) Enter(s, t);
  return true;
}

// Wraps SignInSteps and turns a failed attempt into false plus a notice, undoing the markers.
// Failures whose outcome is open are rethrown with the markers left in place.
bool SignIn(CbtAccountState& s, bool link, const Tokens& t, bool restore_guest) {
  try {
    return SignInSteps(s, link, t, restore_guest);
  } catch (...) {
    auto error = std::current_exception();
    auto profile = s.client->Profile();
    // The confirmation may have reached the service, or a member is signed in: the caller decides.
    if (t.Cancelled() || s.client->Confirming() || (profile && !profile->Guest())) throw;
    // An undecided attempt is still open at this point, so it is closed. Failing to close it is
    // logged and does not hide the first error.
    if (s.client->Decision()) {
      try {
        Await(s.client->CancelAsync(t.account));
      } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Account attempt not cancelled: ") + Word(std::current_exception()));
      }
    }
    if (restore_guest) CbtAccount::DeleteMarker(CbtAccount::Returning());
    // The linking marker goes when the client still holds a guest profile. Without a profile it
    // stays, and Boot asks for a sign-in.
    if (link && profile && profile->Guest()) CbtAccount::DeleteMarker(CbtAccount::InProgress());
    // The flow's own tokens were checked above, so this cancellation ended just the attempt and
    // needs no notice.
    if (IsCancellation(error)) return false;
    try {
      std::rethrow_exception(error);
    } catch (const AccountException& e) {
      if (e.Code() == "cancelled") return false;
    } catch (...) {
    }
    engine::Log::Info("Account sign-in failed: " + Word(error));
    Screen(s, CbtPage::Notice, t, "로그인 확인", "로그인을 마치지 못했어요. 기존 게임 기록은 그대로입니다.",
           "확인", "");
    return false;
  }
}

// True lets the game start; false means the player chose to quit at the sign-in question.
// Unfinished work comes first: a pending confirmation, then a pending restore, and then the
// profile they leave behind decides.
bool Boot(CbtAccountState& s, const Tokens& t) {
  if (CbtAccount::Member()) return true;
  vyx::AccountClient& client = *s.client;
  if (client.Confirming()) {
    try {
      Await(client.ConfirmAsync(t.account));
    } catch (const AccountException& e) {
      // The confirmation can no longer be completed, which is no reason to stop: the steps below
      // go by what the client holds.
      if (e.Code() != "expired_or_used") throw;
    }
  }
  if (client.HasPendingRestore()) {
    try {
      Await(client.RestoreAsync(t.account));
    } catch (const AccountException& e) {
      if (e.Code() != "authentication_required") throw;
    }
  }
  if (auto p = client.Profile(); p && !p->Guest()) {
    // Must come before the returning marker is deleted below, because Enter needs that marker to
    // accept an identity other than the guest's.
    Enter(s, t);
    return true;
  }
  // Reached with no member signed in, so the restore did not take place and the guest record
  // counts again.
  CbtAccount::DeleteMarker(CbtAccount::Returning());
  // The device's record belongs to an account, or a link was begun and no profile is left to tell
  // how it ended. Starting as a guest here could leave the player on the wrong record, so the loop
  // ends with a sign-in, a refusal or an exception.
  if (Exists(CbtAccount::Marker()) || (Exists(CbtAccount::InProgress()) && !client.Profile())) {
    std::function<void()> reveal;
    {
      std::lock_guard lock(g_cbtBootstrapMutex);
      reveal = g_reveal;
    }
    if (reveal) OnMain([&] { reveal(); });
    while (true) {
      if (SignIn(s, false, t, false)) return true;
      auto answer = Screen(s, CbtPage::Notice, t, "계정 확인",
                           "저장된 기록을 이어가려면 연결한 Google 계정으로 다시 로그인해 주세요.",
                           "다시 로그인", "종료");
      if (answer != CbtAction::Confirm) return false;
    }
  }
  // Called for its checks: a torn record is moved aside and a record for another origin throws
  // here, before the game starts. The token itself is not needed.
  if (auto guest = CbtAccount::Guest()) vyx::Wipe(guest->token);
  return true;
}

std::shared_ptr<vyx::AccountClient> Create() {
  CbtAccount::ClientFactory factory;
  {
    std::lock_guard lock(g_cbtBootstrapMutex);
    factory = g_factory;
  }
  // Captures nothing, so the client may keep it for its whole life; the settings and the transport
  // are looked up at each request.
  auto relay = [](const std::string& operation, const std::string& json, const vyx::CancelToken& token) {
    return CbtAccount::Game(operation, json, token);
  };
  if (factory) return factory(relay);
  return std::shared_ptr<vyx::AccountClient>(
      vyx::AccountGameSettings::CreateAndroidClient("Tamblet Android", relay));
}

// Sets up the client and its object on the first call, then runs Boot; a later call finds them and
// goes straight to Boot.
bool StartBlocking(const std::function<void()>& hide, engine::CancellationToken token) {
  vyx::CancelSource bridged;
  // Forwards the engine's cancellation to the polled token that the account calls watch.
  auto registration = token.Register([bridged]() mutable { bridged.Cancel(); });
  Tokens t{bridged.Token(), token};
  // Comes first so that the game session has its hooks even when the account service is not
  // offered and the function returns early.
  CbtAccount::InstallSession();
  if (!CbtAccount::Available()) {
    // A marker means the device's progress depends on an account. A timeout on "options" then
    // fails the stage; with no marker the same timeout is logged and the game starts without
    // accounts.
    bool required =
        Exists(CbtAccount::Marker()) || Exists(CbtAccount::InProgress()) || Exists(CbtAccount::Returning());
    try {
      std::string text = CbtAccount::Game("options", std::nullopt, t.account);
      std::optional<CbtAccount::Options> options;
      try {
        options = CbtAccount::Options::Parse(text);
      } catch (const vyx::JsonError&) {
      }
      if (!options || options->app != "tamblet-zurove" || options->environment != "dev" || !options->google)
        throw AccountException("unavailable");
    } catch (...) {
      auto error = std::current_exception();
      if (!IsCancellation(error) && !required) {
        engine::Log::Info("Account service not offered: " + Word(error));
        return true;
      }
      throw;
    }
    auto client = Create();
    if (!client->Persistent()) {
      // No object owns the client yet, so no OnDestroy would dispose of it.
      client->Dispose();
      throw AccountException("storage_unavailable");
    }
    // Scene objects are made on the main thread. The waiting caller lets the lambda capture its
    // locals by reference.
    OnMain([&] {
      engine::Runtime& rt = *engine::Runtime::Current();
      engine::SceneObject* object = rt.CreateObject("Tamblet account");
      rt.DontDestroyOnLoad(object);
      // The first bootstrap object becomes the current one as it is made.
      object->AddComponent<CbtAccount>();
      auto s = Current();
      if (s) s->client = client;
    });
  }
  auto s = Current();
  // The object may have been destroyed since the step above, which clears the current state.
  if (!s || !s->client) throw vyx::InvalidOperationError("The account bootstrap is gone");
  s->busy = true;
  struct Release {
    std::shared_ptr<CbtAccountState> s;
    ~Release() {
      // The state of a destroyed object stays busy, so no new flow starts on it.
      if (Current() == s) s->busy = false;
    }
  } release{s};
  // Called once an account client is at hand and before Boot can show a screen. When the service
  // is not offered, the dialog is left alone.
  if (hide) hide();
  return Boot(*s, t);
}

// For flows started after the boot, which end with the object; the boot stage follows its caller's
// token instead.
Tokens LifetimeTokens(CbtAccountState& s) {
  return Tokens{s.lifetime.Token(), s.lifetime_engine.Token()};
}

void RestartNotice(CbtAccountState& s) {
  try {
    Screen(s, CbtPage::Notice, LifetimeTokens(s), "계정 확인", "게임을 다시 열어 계정 확인을 마쳐 주세요.",
           "게임 종료", "");
  } catch (const std::exception&) {
    engine::Log::Info("Restart notice ended: " + Word(std::current_exception()));
  }
  // Reached after a failed or cancelled notice too, since the account change can be finished just
  // by a new start. The quit is posted, so the flow still returns and clears its flag.
  QuitApp();
}

}  // namespace

// ---- the object ----

CbtAccount::CbtAccount() : state_(std::make_shared<CbtAccountState>()) {
  std::lock_guard lock(g_cbtBootstrapMutex);
  // The first object becomes the current one; a later one gets a state of its own and leaves the
  // current one alone.
  if (!g_current) {
    g_current = state_;
    g_object = this;
  }
}

CbtAccount::CbtAccount(const CbtAccount& o) : ComponentOf(o), state_(std::make_shared<CbtAccountState>()) {}

CbtAccount::~CbtAccount() {
  std::lock_guard lock(g_cbtBootstrapMutex);
  // Covers an object destroyed without OnDestroy. After OnDestroy the states no longer match, so a
  // newer current object is not disturbed.
  if (g_current == state_) {
    g_current = nullptr;
    g_object = nullptr;
  }
}

void CbtAccount::OnDestroy() {
  // Cancelled before anything else, so that running flows start to end while the rest is taken
  // down.
  state_->lifetime.Cancel();
  state_->lifetime_engine.Cancel();
  bool was_current = false;
  {
    std::lock_guard lock(g_cbtBootstrapMutex);
    if (g_current == state_) {
      g_current = nullptr;
      g_object = nullptr;
      was_current = true;
    }
  }
  // A duplicate object's end must not take the ticket from the current one.
  if (was_current) SetTicket(std::nullopt);
  // Disposing waits for a running operation to see its cancellation; keep that off the frame. The
  // state keeps its pointer: a flow still running sees a disposed client, never a missing one.
  if (auto client = state_->client) engine::RunTask([client] { client->Dispose(); });
}

CbtAccount* CbtAccount::CurrentObject() {
  std::lock_guard lock(g_cbtBootstrapMutex);
  return g_object.get();
}

void CbtAccount::ForgetDevice() {
  SetTicket(std::nullopt);
  // Each step's failure is logged and the next still runs, so one stubborn file does not keep the
  // others on the device.
  if (CbtAccount* object = CurrentObject()) {
    if (auto client = object->client()) {
      try {
        client->ForgetOnDevice();
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("The account record could not be erased: ") + e.what());
      }
    }
  }
  if (!Config().resumePath) return;
  // The ".new" file is included because a write stopped before its rename leaves the guest's token
  // there.
  for (const std::filesystem::path& file : {FileName(), std::filesystem::path(FileName().string() + ".new"),
                                            Marker(), InProgress(), Returning()}) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec) engine::Log::Error("Cannot delete " + file.string() + ": " + ec.message());
  }
}

std::shared_ptr<vyx::AccountClient> CbtAccount::client() const {
  return state_->client;
}
float CbtAccount::next_check() const {
  return state_->next_check;
}

void CbtAccount::Update() {
  CbtAccountState& s = *state_;
  if (s.busy || !s.client) return;
  auto ticket = CurrentTicket();
  if (!ticket) return;
  // Just the expiry is needed from this copy.
  vyx::Wipe(ticket->token);
  float now = engine::Time::Current().real_time_since_startup();
  if (now < s.next_check) return;
  // Set before the expiry is checked, so a failed renewal is tried again ten seconds later, not on
  // the next frame.
  s.next_check = now + 10;
  // With expires_at 1000, nothing happens at 944 (999 is below 1000) and renewal may start from
  // 945. The ten-second step usually leaves room for several tries before the ticket ends.
  if (UnixNow() + 55 < ticket->expires_at) return;
  s.busy = true;
  // Holds the state rather than the component, which may be destroyed while the request runs.
  // Enter checks the new ticket against the member marker, so a renewal cannot change the record.
  engine::RunTask([state = state_] {
    try {
      Enter(*state, LifetimeTokens(*state));
    } catch (...) {
      // Only the word: the renewal's reply carries the ticket.
      engine::Log::Info("Ticket renewal failed: " + Word(std::current_exception()));
    }
    state->busy = false;
  });
}

// ---- statics ----

void CbtAccount::SetClientFactory(ClientFactory factory) {
  std::lock_guard lock(g_cbtBootstrapMutex);
  g_factory = std::move(factory);
}

void CbtAccount::SetIntroReveal(std::function<void()> reveal) {
  std::lock_guard lock(g_cbtBootstrapMutex);
  g_reveal = std::move(reveal);
}

void CbtAccount::SetClock(std::shared_ptr<vyx::Clock> clock) {
  std::lock_guard lock(g_cbtBootstrapMutex);
  g_clock = std::move(clock);
}

void CbtAccount::RevealIntro() {
  std::function<void()> reveal;
  {
    std::lock_guard lock(g_cbtBootstrapMutex);
    reveal = g_reveal;
  }
  if (reveal) OnMain([&] { reveal(); });
}

void CbtAccount::PlayAs(const std::shared_ptr<vyx::AccountClient>& client, const vyx::CancelToken& token) {
  auto profile = client ? client->Profile() : nullptr;
  if (!profile) throw AccountException("authentication_required");
  // Fetched before any file is touched, so a refused or unusable ticket leaves the device as it
  // was.
  Ticket ticket = EnterTicket(*client, token);
  const std::optional<std::string> member = std::filesystem::exists(Marker()) ? Expected() : std::nullopt;
  std::optional<Ticket> guest;
  // A record for another origin counts as no guest here, since the player has just chosen an
  // account.
  try {
    guest = Guest();
  } catch (const vyx::InvalidDataError&) {
  }
  // Tells whether the files on disk already belong to the chosen account. With guest record "A"
  // and no marker, a member ticket for "A" keeps them and one for "B" does not. A guest must match
  // the record and find no member marker.
  const bool ours = profile->Guest() ? !member && guest && guest->guest == ticket.guest
                    : member         ? *member == ticket.guest
                                     : !guest || guest->guest == ticket.guest;
  if (guest) vyx::Wipe(guest->token);
  if (!ours) {
    // Another record was this device's: the chosen account's takes its place.
    SetTicket(std::nullopt);
    // A failed deletion throws, which stops the switch before the new account's record is written
    // among the old one's files.
    for (const std::filesystem::path& file : {FileName(), Marker(), InProgress(), Returning()})
      DeleteMarker(file);
  }
  if (profile->Guest()) {
    // Has to precede PersistResume, which writes nothing while a member ticket is set. If the
    // record is already this guest's, its stored token stays.
    SetTicket(std::nullopt);
    if (!ours)
      PersistResume(FileName(), Config().gameOrigin + "/api/v1/game/request", ticket.guest, ticket.token);
    vyx::Wipe(ticket.token);
    return;
  }
  // The same order as in Enter: marker, ticket, then the temporary markers.
  WriteMemberMarker(ticket.guest);
  SetTicket(std::move(ticket));
  DeleteMarker(Returning());
  DeleteMarker(InProgress());
}

void CbtAccount::InstallSession() {
  SessionAccount account;
  account.member = [] { return CbtAccount::Member(); };
  account.read = [](const std::string& path, std::string& identity, std::string& credential) {
    return CbtAccount::Read(path, identity, credential);
  };
  // Looked up at each call, so a later Configure takes effect; an unset path is passed as an empty
  // string.
  account.resumePath = [] {
    auto path = CbtAccount::Config().resumePath;
    return path ? path->string() : std::string();
  };
  SessionAccount::Set(std::move(account));
}

bool CbtAccount::Available() {
  auto s = Current();
  return s && s->client;
}

bool CbtAccount::Showing() {
  auto s = Current();
  return s && s->busy && s->showing;
}

engine::Task<bool> CbtAccount::StartAsync(std::function<void()> hide, engine::CancellationToken token) {
  // StartBlocking waits for work on the main thread, so running it there would block its own
  // screens.
  if (engine::MainThread::IsCurrent())
    return engine::RunTask([hide, token] { return StartBlocking(hide, token); });
  engine::TaskCompletionSource<bool> done;
  try {
    // Off the main thread the stage runs to its end before StartAsync returns. The task comes back
    // finished, and failures and cancellation are stored in it instead of thrown.
    done.SetResult(StartBlocking(hide, token));
  } catch (const engine::OperationCanceledError&) {
    done.SetCanceled();
  } catch (...) {
    done.SetException(std::current_exception());
  }
  return done.GetTask();
}

void CbtAccount::Manage(std::function<void()> logout) {
  auto s = Current();
  if (!s || !s->client) return;
  bool expected = false;
  // Tests and claims the flag in one step, so of two simultaneous calls one goes on.
  if (!s->busy.compare_exchange_strong(expected, true)) return;
  engine::RunTask([s, logout] {
    Tokens t = LifetimeTokens(*s);
    bool call_logout = false;
    try {
      // A chosen restore or an unanswered confirmation is settled by Boot, so the player is asked
      // to restart instead of being offered another change.
      if (Exists(Returning()) || s->client->Confirming()) {
        RestartNotice(*s);
      } else {
        CbtAction action = Screen(*s, CbtPage::Manage, t, "", "", "확인", "");
        if (!Member() && action == CbtAction::Restore) {
          if (SignIn(*s, false, t, true)) RestartNotice(*s);
        }
        if (action == CbtAction::Logout) call_logout = true;
        if (!Member() && action == CbtAction::Google) {
          if (SignIn(*s, true, t, false))
            Screen(*s, CbtPage::Notice, t, "연결 완료",
                   "다른 기기에서도 같은 Google 계정으로 이 기록을 불러올 수 있어요.", "확인", "");
        }
      }
    } catch (...) {
      engine::Log::Info("Account management ended: " + Word(std::current_exception()));
      // The sign-in may have failed after its marker was written or its confirmation sent; both
      // need a restart. With the object gone there is no screen to show it on.
      if (!t.Cancelled() && (Exists(Returning()) || s->client->Confirming())) RestartNotice(*s);
    }
    s->busy = false;
    // The options window's own question follows; it may call LogOut, which needs the flag clear.
    if (call_logout && logout) engine::MainThread::Post(logout);
  });
}

// Calls done straight away on the caller's thread for a guest, and posts it to the main thread
// after a member's log-out. It is not called if the log-out fails or another flow is running.
void CbtAccount::LogOut(std::function<void()> done) {
  if (!Member()) {
    if (done) done();
    return;
  }
  auto s = Current();
  if (!s || !s->client) return;
  bool expected = false;
  if (!s->busy.compare_exchange_strong(expected, true)) return;
  engine::RunTask([s, done] {
    Tokens t = LifetimeTokens(*s);
    bool finished = false;
    try {
      // The relay goes first because its request takes the bearer token from the ticket, which the
      // last step drops. If either call fails, the ticket stays and the member plays on. The
      // member marker is kept, so a later boot without a member profile asks for a sign-in.
      Game("logout", std::string("{}"), t.account);
      Await(s->client->LogoutAsync(false, t.account));
      SetTicket(std::nullopt);
      finished = true;
    } catch (...) {
      engine::Log::Info("Log-out failed: " + Word(std::current_exception()));
      if (!t.Cancelled()) {
        try {
          Screen(*s, CbtPage::Notice, t, "로그아웃 확인", "연결을 확인한 뒤 다시 시도해 주세요.", "확인", "");
        } catch (const std::exception&) {
        }
      }
    }
    s->busy = false;
    if (finished && done) engine::MainThread::Post(done);
  });
}

}  // namespace tmb
