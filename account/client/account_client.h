#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "account/client/cancel.h"
#include "account/client/http.h"
#include "account/client/records.h"
#include "account/client/secret.h"
#include "account/client/vault.h"

namespace tmb::vyx {

// The two ways out of the client. Both calls block the client's operation thread until they end.
class IAccountBridge {
 public:
  virtual ~IAccountBridge() = default;
  // The provider's ID token for nonce; empty or nullopt when the player gave up.
  virtual std::optional<std::string> GetIdToken(const std::string& provider, const std::string& nonce,
                                                const CancelToken& token) = 0;
  // One game relay request; the relay's reply text.
  virtual std::string GameRequest(const std::string& operation, const std::string& json,
                                  const CancelToken& token) = 0;
};

class INaverLoginBridge {
 public:
  virtual ~INaverLoginBridge() = default;
  virtual NaverCallback AuthorizeNaver(const std::string& authorization_url,
                                       const std::string& expected_state, const CancelToken& token) = 0;
};

class IAccountGamePreview {
 public:
  virtual ~IAccountGamePreview() = default;
  virtual std::string GameTitle() const = 0;
  virtual std::string PlayLabel() const = 0;
  virtual std::string FormatProgress(const std::string& expected_user, const std::string& json) const = 0;
};

// A bridge that knows which providers it is configured for (the game's provider bridge).
class IProviderSupport {
 public:
  virtual ~IProviderSupport() = default;
  virtual bool Supports(const std::string& provider) const = 0;
};

using ProfilePtr = std::shared_ptr<const AccountProfile>;

struct AccountClientOptions {
  std::shared_ptr<HttpTransport> transport;  // default: CurlTransport with the system trust store
  std::shared_ptr<Clock> clock;              // default: the system clock
};

class AccountClient {
 public:
  AccountClient(const std::string& origin, const std::string& app, const std::string& environment,
                const std::string& device, std::shared_ptr<IAccountBridge> bridge,
                std::shared_ptr<IAccountVault> vault = nullptr, AccountClientOptions options = {});
  ~AccountClient();
  AccountClient(const AccountClient&) = delete;
  AccountClient& operator=(const AccountClient&) = delete;

  void Dispose();
  // True once Dispose has begun: every running operation is cancelled from then on.
  bool IsDisposed() const { return lifetime_.IsCancelled(); }

  // State, read-only from outside.
  ProfilePtr Profile() const;
  bool Persistent() const { return slot_ != nullptr; }
  bool HasPendingRestore() const;
  bool NeedsRefresh() const;
  std::optional<std::string> Decision() const;
  std::optional<std::string> PendingProvider() const;
  bool Confirming() const;
  bool SwitchingGuest() const;
  std::optional<std::string> TargetReference() const;
  std::optional<std::string> ReplacingProvider() const;
  bool Supports(const std::string& provider) const;
  bool SupportsNaver() const { return Supports("naver"); }
  IAccountGamePreview* Preview() const { return preview_; }
  const std::string& Scope() const { return scope_; }

  // Raised on the operation's thread with each accepted profile, and with nullptr when cleared.
  int SubscribeChanged(std::function<void(ProfilePtr)> handler);
  void UnsubscribeChanged(int id);

  // Sessions.
  // Forgets the signed-in record on this device, its tokens and its stored slot, without asking the
  // service (the game account behind it is gone).
  void ForgetOnDevice() { Clear(true); }

  Task<ProfilePtr> GuestAsync(CancelToken token = {});
  Task<ProfilePtr> RestoreAsync(CancelToken token = {});
  Task<ProfilePtr> RefreshAsync(CancelToken token = {});
  Task<ProfilePtr> ReloadAsync(CancelToken token = {});
  Task<bool> LogoutAsync(bool all, CancelToken token = {});

  // Attempts.
  Task<LoginOptions> OptionsAsync(CancelToken token = {});
  Task<std::string> BeginAsync(const std::string& provider, const std::string& purpose,
                               std::optional<std::string> recovery = std::nullopt, CancelToken token = {});
  Task<std::string> BeginRecoveryAsync(const std::string& provider, std::shared_ptr<RecoveryBuffer> recovery,
                                       CancelToken token = {});
  Task<std::string> BeginGuestSwitchAsync(const std::string& provider, CancelToken token = {});
  Task<std::string> BeginChangeAsync(const std::string& previous, const std::string& next,
                                     CancelToken token = {});
  Task<ProfilePtr> ConfirmAsync(CancelToken token = {});
  Task<ProfilePtr> ConfirmGuestSwitchAsync(CancelToken token = {});
  Task<bool> CancelAsync(CancelToken token = {});
  Task<bool> CheckGuestEntryAsync(CancelToken token = {});

  // Account operations.
  Task<std::string> IssueRecoveryAsync(CancelToken token = {});
  Task<bool> RevokeAsync(const std::string& session_id, CancelToken token = {});
  Task<bool> UnlinkAsync(const std::string& provider, CancelToken token = {});
  Task<bool> WithdrawAsync(bool all, CancelToken token = {});
  Task<std::string> IssueChatTokenAsync(CancelToken token = {});
  Task<std::string> EnterTambletAsync(CancelToken token = {});
  Task<std::string> GameProgressAsync(bool play, CancelToken token = {});

  // The slot scope for an origin, app, environment and device.
  static std::string ScopeFor(const std::string& origin, const std::string& app,
                              const std::string& environment, const std::string& device);

 private:
  struct Flow {
    std::string Id, Proof, Decision, Provider;
    std::optional<std::string> Previous, Verification;
    std::shared_ptr<RecoveryBuffer> Recovery;
    bool Confirming = false;
    bool Switching = false;
    std::string Target;
    std::optional<AccountReply> Candidate;
    ~Flow();
  };

  template <class T>
  Task<T> Single(std::function<T(const CancelToken&)> operation, CancelToken caller);
  void ReleaseBusy();

  AccountReply Api(const std::string& path, const std::optional<OrderedJson>& body, const CancelToken& token,
                   bool is_signed);
  AccountReply Game(const std::string& operation, const RequestRecord& request, const CancelToken& token);
  std::string BoundRequest(const std::string& operation, const CancelToken& token);
  AccountReply Decode(const std::string& body);

  void OpenSlot(const std::shared_ptr<IAccountVault>& vault);
  void Checkpoint(StoredRecord record);
  ProfilePtr Accept(const AccountReply& reply, bool renewed, bool preserve_flow);
  void Clear(bool erase);
  void DiscardFlow();
  ProfilePtr ResumeGuest(const CancelToken& token);
  ProfilePtr Rotate(const CancelToken& token);
  bool Close(const std::string& action, const RequestRecord& request, const CancelToken& token);
  void RaiseChanged(ProfilePtr profile);

  std::string BeginCore(const std::string& provider, const std::string& purpose, RecoveryBuffer* recovery,
                        bool switching, const CancelToken& token);
  ProfilePtr ConfirmCore(bool switching, const CancelToken& token);
  void CheckEntry(const CancelToken& token);

  std::shared_ptr<IAccountBridge> bridge_;
  IAccountGamePreview* preview_ = nullptr;
  std::shared_ptr<HttpTransport> http_;
  std::shared_ptr<Clock> clock_;
  std::string base_;
  std::string app_;
  std::string environment_;
  std::string device_;
  std::string scope_;
  CancelSource lifetime_;

  std::string access_;
  std::unique_ptr<Flow> pending_;
  std::unique_ptr<IAccountSlot> slot_;
  std::optional<StoredRecord> saved_;

  // Guards profile_, pending_ and saved_ against readers on other threads (the operation thread
  // writes them under it).
  mutable std::mutex state_mutex_;
  ProfilePtr profile_;

  std::atomic<bool> busy_{false};
  std::atomic<bool> disposed_{false};
  std::mutex busy_mutex_;
  std::condition_variable idle_;

  std::mutex changed_mutex_;
  std::map<int, std::function<void(ProfilePtr)>> changed_;
  int next_handler_ = 1;
};

}  // namespace tmb::vyx
