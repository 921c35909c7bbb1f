#pragma once
// Lets the game's protocol code, which deals in numbered messages in wire form,
// talk to a game server whose API is JSON over HTTPS: requests go one at a time,
// replies come back as message frames on the main thread, the session token is
// kept in a resume file, the initial lists are fetched ahead after log-in, and a
// realtime channel carries server events once the world is ready.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/tasks.h"
#include "net/https/codec.h"
#include "net/https/realtime_client.h"
#include "net/https/senders.h"

namespace tmb {

// "Go RPC <name>: <sender text>", keeping the sender's error as its inner error.
class RpcRequestError : public HttpRequestError {
 public:
  RpcRequestError(const std::string& text, std::exception_ptr inner)
      : HttpRequestError(text), inner_(inner) {}
  std::exception_ptr Inner() const { return inner_; }

 private:
  std::exception_ptr inner_;
};

// A handler list that may be changed from any thread and is fired on the main thread.
template <typename... Args>
class SessionEvent {
 public:
  using Fn = std::function<void(Args...)>;
  int Subscribe(Fn fn) {
    std::lock_guard lock(mutex_);
    handlers_.push_back({next_, std::move(fn)});
    return next_++;
  }
  void Unsubscribe(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
  }
  void Raise(Args... args) {
    std::vector<std::pair<int, Fn>> copy;
    {
      std::lock_guard lock(mutex_);
      copy = handlers_;
    }
    for (auto& h : copy) h.second(args...);
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<int, Fn>> handlers_;
  int next_ = 1;
};

class ZuroveHttpsSession {
 public:
  struct Reply {
    std::optional<std::string> Token;
    std::optional<std::string> Identity;
    std::optional<int64_t> EventAfter;
    bool WorldReady = false;
    bool CanReadNext = false;
    bool InitialLogin = false;
    bool RecentDisconnect = false;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> Frames;
    size_t TextLength = 0;
  };

  struct PendingRequest {
    std::string Name;
    std::string ID;
    std::string Body;
    std::optional<std::string> LoginIdentity;
    std::optional<engine::Task<std::string>> Response;
    std::optional<engine::Task<Reply>> Parsed;
    std::optional<std::vector<uint8_t>> PreparedBody;
    // Finishes `Parsed` once the decoding is handed to the pool; empty from then on (main thread only).
    std::optional<engine::TaskCompletionSource<Reply>> Decoding;
    // What the sender's reader made of the reply on the thread it came in on: written there before the
    // sender's task completes, read on the main thread only once it did, where it becomes `Parsed` if
    // the response succeeded.
    struct ArrivedReply {
      std::optional<Reply> Decoded;
      std::exception_ptr Error;
      bool Read = false;
    };
    std::shared_ptr<ArrivedReply> Arrived;
  };
  using Request = std::shared_ptr<PendingRequest>;

  struct Options {
    std::string url;
    // The codec, being built (or already built).
    engine::Task<std::shared_ptr<const ZuroveRpcCodec>> schema;
    std::string certificateHash;
    std::string resumeFile;
    HttpSender send;  // empty: the built-in client
    bool enableRealtime = true;
    bool useKakaoAuthentication = false;
    bool decodeInitialLists = false;
    // Replaces how the realtime channel is made (tests).
    std::function<std::unique_ptr<ZuroveRealtimeClient>(
        const std::string& endpoint, std::shared_ptr<const ZuroveRpcCodec>, const std::string& token,
        const std::string& pin, int64_t after)>
        makeRealtime;
  };

  explicit ZuroveHttpsSession(Options options);
  ~ZuroveHttpsSession();
  ZuroveHttpsSession(const ZuroveHttpsSession&) = delete;
  ZuroveHttpsSession& operator=(const ZuroveHttpsSession&) = delete;

  SessionEvent<> Opened, FailedToOpen, Closed;
  SessionEvent<const std::string&> Error;
  SessionEvent<int32_t, const std::vector<uint8_t>&> Message;

  std::string Host() const;
  bool Connected() const { return connected_; }
  bool UsesKakaoAuthentication() const { return useKakao_; }
  bool RecentDisconnect() const { return recentDisconnect_; }
  void SetRecentDisconnect(bool v) { recentDisconnect_ = v; }
  bool WaitForTitle() const { return waitForTitle_; }
  void SetWaitForTitle(bool v) { waitForTitle_ = v; }

  void PrepareReady();
  // The resume file once the boot has fixed it: a session made before then has none. Takes the
  // member ticket or the saved guest session from it, or saves a session issued before it was known.
  void SetResumeFile(const std::string& path);
  const std::string& ResumeFile() const { return resumeFile_; }
  bool Connect();
  void Send(int32_t tag, std::span<const uint8_t> body);
  void Update();
  void Disconnect();
  void Dispose();
  void PrepareInitialReads();
  void StartQueuedTreeLoad();

  static bool IsKakaoIdentity(const std::string& text);

  // Read-only views for diagnostics and tests.
  const std::string& SessionToken() const { return sessionToken_; }
  const std::string& AccountIdentity() const { return accountIdentity_; }
  size_t QueuedCount() const { return queue_.size(); }
  size_t PreparedCount() const { return preparedReads_ ? preparedReads_->size() : 0; }
  bool HasRealtime() const { return realtime_ != nullptr; }
  bool PrefetchUnderWay() const { return preparedReads_.has_value(); }

  // The reply envelope of one request to a Reply (pool thread).
  static Reply DecodeReply(const std::string& text, const std::string& name, const std::string& id,
                           const std::optional<std::string>& loginIdentity, bool kakaoMode,
                           const ZuroveRpcCodec& codec);
  // Its two ways: the one pass over the text, which gives up (nullopt) on anything it would not read as
  // the tree does, errors included; and the tree, which has the errors.
  static std::optional<Reply> DecodeReplyInOnePass(const std::string& text, const std::string& name,
                                                   const std::string& id,
                                                   const std::optional<std::string>& loginIdentity,
                                                   bool kakaoMode, const ZuroveRpcCodec& codec);
  static Reply DecodeReplyTree(const std::string& text, const std::string& name, const std::string& id,
                               const std::optional<std::string>& loginIdentity, bool kakaoMode,
                               const ZuroveRpcCodec& codec);

 private:
  engine::Task<std::string> ReadyCheck();
  void DropPrepared();
  void Report(std::exception_ptr error);
  void Reset();
  Request MakeRequest(const std::string& name, const Json& payload, std::optional<std::string> loginIdentity);
  // The same envelope around a payload already in JSON text.
  Request MakeRequestText(const std::string& name, const std::string& payloadText);
  void Issue(const Request& r);
  void BeginDecode(const Request& r);
  // Hands the decoding of every reply already in to the pool, in the frame the reply came in.
  void DecodeArrivedReplies();
  engine::Task<Reply> DecodeInitial(const Request& r);
  void StartNextRequest();
  void DispatchPending();
  void DispatchReply(const Reply& reply);
  void PersistResume();
  void AdvanceInitialReads();
  void ForgetInitialReads();
  bool CanDispatchPreparedPage() const;
  void ReadResumeFile();

  std::string endpoint_;
  std::string certificateHash_;
  HttpSender send_;
  std::unique_ptr<HttpClient> http_;
  std::shared_ptr<const ZuroveRpcCodec> codec_;
  std::optional<engine::Task<std::shared_ptr<const ZuroveRpcCodec>>> pendingCodec_;
  std::string resumeFile_;
  bool enableRealtime_;
  bool useKakao_;
  bool decodeInitialLists_;
  decltype(Options::makeRealtime) makeRealtime_;

  // Shared so that a channel handing on its events outlives a handler that ends the session.
  std::shared_ptr<ZuroveRealtimeClient> realtime_;
  std::optional<int64_t> eventAfter_;
  std::deque<Request> queue_;
  std::shared_ptr<engine::CancellationTokenSource> lifetime_;
  std::optional<engine::Task<std::string>> connect_;
  std::optional<engine::Task<std::string>> preparedReady_;
  double preparedAt_ = 0;
  bool awaitingWorld_ = false;
  Request active_;
  std::string sessionToken_;
  std::string accountIdentity_;
  bool connected_ = false;
  bool recentDisconnect_ = false;
  std::optional<std::deque<Request>> preparedReads_;
  Request lastRead_;
  int nextRead_ = 0;
  bool canPrepareScene_ = false;
  bool waitForTitle_ = false;
  std::optional<Reply> heldLogin_;
};

}  // namespace tmb
