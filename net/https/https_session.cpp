/*
 * Runs the game's message traffic over HTTPS as JSON requests, with one request at a time in the
 * active place. Update drives it once a frame: it settles the opening check, starts decoding the
 * replies that have come in, sends the next prefetched read, and hands finished replies to the
 * Message event in queue order. Send only queues, and Issue starts the transfer, whose reply may
 * be decoded on another thread into state the main thread reads once the response is done.
 * Lifetime_ marks one connection: Reset cancels and drops it, so that work begun under it can be
 * told from a later connection's. The account's identity and token outlive a Reset and are kept in
 * the resume file or the shared account.
 */
#include "net/https/https_session.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/base/host.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/web_request.h"
#include "net/https/session_seams.h"
#include "net/https/wss_connection.h"

namespace tmb {

namespace {

constexpr const char* kRequestPath = "/api/v1/game/request";

// One read of the prefetch chain. The table's order is the order of sending, and Send compares the
// game's request with the front of the chain only, so a table in another order than the game's own
// requests would end the prefetch at the first mismatch.
struct InitialRead {
  const char* name;
  const char* key;  // the one member its payload carries, or nullptr
};
constexpr InitialRead kInitialReads[] = {
    {"M_ReqGetTreelist", nullptr}, {"M_ReqGetFurniturelist", nullptr}, {"M_ReqGetItemlist", nullptr},
    {"M_ReqGetRoomlist", nullptr}, {"M_ReqGetCatlist", nullptr},       {"M_ReqGetQuestlist", nullptr},
    {"M_ReqGetHelplist", nullptr}, {"M_ReqGetFriendlist", nullptr},    {"M_ReqGetVisitorBooklist", "vguid"},
    {"M_ReqGetGiftlist", "gguid"}, {"M_ReqGetFruitlist", nullptr},
};
// Must equal the number of entries above: it is the one bound on nextRead_, so a larger value
// would index past the table and a smaller one would leave the last reads out of the prefetch.
constexpr int kInitialReadCount = 11;
constexpr size_t kMostUnclaimedReads = 8;

// Lists whose replies Issue leaves undecoded while the world is still awaited; DispatchPending has
// them decoded when their turn comes.
bool IsDeferredList(const std::string& name) {
  return name == "M_ReqGetFurniturelist" || name == "M_ReqGetItemlist" || name == "M_ReqGetCatlist" ||
         name == "M_ReqGetQuestlist" || name == "M_ReqGetHelplist" || name == "M_ReqGetFriendlist";
}

// Prefetched lists whose ready replies may be dispatched several to a frame, as
// CanDispatchPreparedPage decides.
bool IsPagedPrefetch(const std::string& name) {
  return name == "M_ReqGetFurniturelist" || name == "M_ReqGetItemlist" || name == "M_ReqGetHelplist" ||
         name == "M_ReqGetFriendlist" || name == "M_ReqGetGiftlist" || name == "M_ReqGetFruitlist";
}

// Gives 32 lower-case hex digits without dashes. A reply must carry the same text back, which
// ReadReplyEnvelope compares exactly.
std::string NewRequestId() {
  uint8_t b[16];
  if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("secure random source failed");
  // The high half of byte 6 becomes 4 and the top two bits of byte 8 become 10: 0xFF turns into
  // 0x4F and 0xBF there.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // a version 4 GUID
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (uint8_t x : b) {
    s += hex[x >> 4];
    s += hex[x & 15];
  }
  return s;
}

// Reads a version leniently: 1, 1.4, true and "1" pass, since numbers are rounded to the nearest
// whole, while null, arrays and objects do not. Text that is no number throws NumberFormatError
// instead of giving false, so the caller sees a different kind of error.
bool ConvertsToOne(const Json& v) {
  if (v.is_number()) return std::nearbyint(v.get<double>()) == 1.0;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    try {
      size_t used = 0;
      double d = std::stod(s, &used);
      // Stod stops at the first character it cannot use, so "1x" would pass as 1 without this
      // check: used is 1, the size 2.
      if (used != s.size()) throw NumberFormatError("Input string was not in a correct format.");
      return std::nearbyint(d) == 1.0;
    } catch (const std::invalid_argument&) {
      throw NumberFormatError("Input string was not in a correct format.");
    } catch (const std::out_of_range&) {
      // A number beyond the range of a double is well formed but cannot be one, so "1e999" is a
      // mismatch and not a format error.
      return false;
    }
  }
  return false;
}

// Strict, unlike ConvertsToOne: a missing member, 1.0, true or "1" does not count as the integer
// 1.
bool IsInteger(const Json& obj, const char* key, int64_t value) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_number_integer() && it->get<int64_t>() == value;
}

// Takes a cursor only as text: a JSON number gives nullopt, and so do empty text, a lone sign, a
// stray character and a value beyond int64. Space at the ends and a sign are allowed, so " +42 "
// gives 42.
std::optional<int64_t> ParseCursor(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  std::string s = v.get<std::string>();
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  s = s.substr(a, b - a);
  if (s.empty()) return std::nullopt;
  bool neg = false;
  size_t i = 0;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return std::nullopt;
  int64_t n = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    // Tests before multiplying, as signed overflow is undefined. With n at 922337203685477580 a
    // next digit 7 passes and gives INT64_MAX, while for 8 the bound is 922337203685477579 and the
    // text is refused.
    if (n > (INT64_MAX - (s[i] - '0')) / 10) return std::nullopt;
    n = n * 10 + (s[i] - '0');
  }
  // A cursor is never negative: "-0" gives 0, "-5" gives nullopt.
  if (neg && n != 0) return std::nullopt;
  return n;
}

std::string KindOf(const std::exception& e) {
  if (dynamic_cast<const HttpRequestError*>(&e)) return "HttpRequestError";
  if (dynamic_cast<const ArgumentError*>(&e)) return "ArgumentError";
  if (dynamic_cast<const nlohmann::json::exception*>(&e)) return "JsonError";
  return ZuroveRealtimeClient::KindName(e);
}

}  // namespace

// True for a decimal number from 1 to INT64_MAX without a leading zero. The session tells the two
// kinds of identity apart by this form alone: whatever fails it counts as a guest's.
bool ZuroveHttpsSession::IsKakaoIdentity(const std::string& s) {
  if (s.empty() || s.size() > 19 || s[0] == '0') return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  // Texts of equal length made of digits order as their numbers do, so comparing strings settles
  // the 19-digit case without overflow: "9223372036854775808" is refused.
  return s.size() < 19 || s <= "9223372036854775807";
}

ZuroveHttpsSession::ZuroveHttpsSession(Options o)
    : certificateHash_(o.certificateHash),
      send_(std::move(o.send)),
      resumeFile_(o.resumeFile),
      enableRealtime_(o.enableRealtime),
      useKakao_(o.useKakaoAuthentication),
      decodeInitialLists_(o.decodeInitialLists),
      makeRealtime_(std::move(o.makeRealtime)) {
  // The endpoint must have exactly the request path and no query, because ReadyCheck builds its
  // own address from the authority and the resume file is matched against the whole endpoint text.
  auto u = UrlParts::Parse(o.url);
  if (!u || u->scheme != "https" || u->path != kRequestPath || !u->query.empty())
    throw ArgumentError("Expected an HTTPS RPC endpoint ending in /api/v1/game/request");
  endpoint_ = "https://" + u->Authority() + u->path;
  // A certificate pin is accepted for a loopback host only, and must be 64 characters long; an
  // empty one means no pin.
  if (!certificateHash_.empty() && (!base::IsLoopbackHost(u->host) || certificateHash_.size() != 64))
    throw ArgumentError("Verification certificate pins require a loopback HTTPS endpoint");
  if (!o.schema.valid()) throw ArgumentError("Value cannot be null. (Parameter 'schema')");
  // A schema that is ready gives the codec at once. One still loading, or failed, is kept as
  // pending, and Update settles it after the opening check, so a failure shows there and not as a
  // throw from here.
  if (o.schema.IsDone() && o.schema.IsSucceeded()) {
    codec_ = o.schema.Result();
  } else {
    pendingCodec_ = o.schema;
  }
  if (!send_) {
    http_ = std::make_unique<HttpClient>(HttpClient::Options{certificateHash_, u->host});
    // The lambda keeps a plain pointer to the client. Http_ owns it, so it must stay in place for
    // as long as send_ can be called.
    HttpClient* client = http_.get();
    send_ = [client](const std::string& uri, const std::optional<std::string>& body, const std::string& token,
                     const std::string&, engine::CancellationToken cancel, const ReplyReader& read) {
      return client->Send(uri, body, token, std::move(cancel), read);
    };
  }
  // The shared account comes first: the file is read only when the account gives no identity and
  // token.
  if (SessionAccount::Current().Read(resumeFile_, accountIdentity_, sessionToken_)) return;
  ReadResumeFile();
}

ZuroveHttpsSession::~ZuroveHttpsSession() {
  Dispose();
}

// Leaves the identity and token as they were unless the whole file fits: an object with three text
// members, written for this endpoint and for the same sign-in mode.
void ZuroveHttpsSession::ReadResumeFile() {
  if (resumeFile_.empty()) return;
  std::error_code ec;
  if (!std::filesystem::exists(resumeFile_, ec)) return;
  // A damaged file is treated as absent: it must never keep the game from starting.
  try {
    std::ifstream in(resumeFile_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    Json doc = Json::parse(ss.str());
    const Json& obj = ZuroveRpcCodec::Object(doc);
    const std::string& endpoint = RequiredMember(obj, "endpoint").get_ref<const std::string&>();
    if (endpoint != endpoint_) return;
    const std::string& guest = RequiredMember(obj, "guest").get_ref<const std::string&>();
    // An identity of the other sign-in mode is passed over without a warning, as the file is sound
    // but belongs to a different kind of session.
    if (IsKakaoIdentity(guest) != useKakao_) return;
    const std::string& token = RequiredMember(obj, "token").get_ref<const std::string&>();
    // Assigned only after each member has been read and found to be text, so a file that fails
    // halfway cannot leave an identity without its token.
    accountIdentity_ = guest;
    sessionToken_ = token;
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("ignoring a damaged session resume file: ") + KindOf(e));
  }
}

// Moves the session to another file. An empty path or the present one changes nothing.
void ZuroveHttpsSession::SetResumeFile(const std::string& path) {
  if (path.empty() || path == resumeFile_) return;
  resumeFile_ = path;
  if (SessionAccount::Current().Read(resumeFile_, accountIdentity_, sessionToken_)) return;
  // A session without a token takes what the new file holds; one that already has a token keeps it
  // and writes it there, so that a live session is not replaced by an older saved one.
  if (sessionToken_.empty()) {
    ReadResumeFile();
  } else {
    PersistResume();
  }
}

std::string ZuroveHttpsSession::Host() const {
  return base::UrlHost(endpoint_);
}

// Needs lifetime_ to be set, since it takes the cancellation token from it. It sends neither body
// nor session token, and a throw from the sender becomes a faulted task, so that callers have one
// way to see a failure.
engine::Task<std::string> ZuroveHttpsSession::ReadyCheck() {
  auto u = UrlParts::Parse(endpoint_);
  std::string ready = "https://" + u->Authority() + "/readyz";
  try {
    return send_(ready, std::nullopt, "", certificateHash_, lifetime_->Token(), {});
  } catch (...) {
    engine::TaskCompletionSource<std::string> failed;
    failed.SetException(std::current_exception());
    return failed.GetTask();
  }
}

// Starts the opening check ahead of Connect, which may then take it over. Does nothing while a
// connection or an earlier check holds lifetime_, or in Kakao mode.
void ZuroveHttpsSession::PrepareReady() {
  if (lifetime_ || useKakao_) return;
  lifetime_ = std::make_shared<engine::CancellationTokenSource>();
  preparedAt_ = engine::MainThread::Now();
  preparedReady_ = ReadyCheck();
}

// Cancels the lifetime only while the early check is still unclaimed. Once Connect has taken the
// check over, preparedReady_ is empty and the call leaves the live connection alone.
void ZuroveHttpsSession::DropPrepared() {
  if (!preparedReady_) return;
  preparedReady_.reset();
  if (lifetime_) {
    lifetime_->Cancel();
    lifetime_.reset();
  }
}

// Returns true when an attempt was begun and false when one is already running or open. The
// outcome comes later, from Update, through Opened or FailedToOpen.
bool ZuroveHttpsSession::Connect() {
  if (preparedReady_) {
    // An early check is used when it is under four seconds old and is still running or has
    // succeeded. A failed or older one is dropped, which also clears lifetime_ and so lets the
    // test below pass and a new check start.
    bool fresh = engine::MainThread::Now() - preparedAt_ < 4.0;
    bool usable = !preparedReady_->IsDone() || preparedReady_->IsSucceeded();
    if (fresh && usable) {
      connect_ = preparedReady_;
      preparedReady_.reset();
      return true;
    }
    DropPrepared();
  }
  if (lifetime_) return false;
  lifetime_ = std::make_shared<engine::CancellationTokenSource>();
  connect_ = ReadyCheck();
  return true;
}

// A null pointer stands for a canceled task, which has no exception to show. Other errors are
// written as kind and text, as in "Go transport: IoError: text; ", and an RpcRequestError adds the
// transport error it wraps as a second part.
void ZuroveHttpsSession::Report(std::exception_ptr error) {
  if (!error) {
    Error.Raise("Go HTTPS request was canceled");
    return;
  }
  std::string text = "Go transport: ";
  try {
    std::rethrow_exception(error);
  } catch (const engine::OperationCanceledError&) {
    Error.Raise("Go HTTPS request was canceled");
    return;
  } catch (const std::exception& e) {
    text += KindOf(e) + ": " + e.what() + "; ";
    if (auto* rpc = dynamic_cast<const RpcRequestError*>(&e); rpc && rpc->Inner()) {
      try {
        std::rethrow_exception(rpc->Inner());
      } catch (const std::exception& inner) {
        text += KindOf(inner) + ": " + inner.what() + "; ";
      } catch (...) {
      }
    }
  } catch (...) {
    text += "Error: unknown; ";
  }
  Error.Raise(text);
}

// Takes the session back to unconnected without raising an event. The codec, token and identity
// stay, so the next Connect can go on with the same account.
void ZuroveHttpsSession::Reset() {
  recentDisconnect_ = false;
  if (realtime_) {
    realtime_->Dispose();
    realtime_.reset();
  }
  eventAfter_.reset();
  awaitingWorld_ = false;
  heldLogin_.reset();
  canPrepareScene_ = false;
  waitForTitle_ = false;
  ForgetInitialReads();
  DropPrepared();
  // Canceling reaches the requests in flight, and the empty pointer is what lets Connect begin
  // again; DispatchReply also compares it to notice that the session ended under it.
  if (lifetime_) {
    lifetime_->Cancel();
    lifetime_.reset();
  }
  connected_ = false;
  connect_.reset();
  active_.reset();
  queue_.clear();
}

void ZuroveHttpsSession::Disconnect() {
  // Read before Reset clears it, so that Closed is raised once for a connection that had opened
  // and not for a failed attempt or a second call.
  bool was = connected_;
  Reset();
  if (was) Closed.Raise();
}

void ZuroveHttpsSession::Dispose() {
  // Reset goes first, so that requests in flight are canceled before the client that carries them
  // is destroyed.
  Reset();
  http_.reset();
}

// Builds the envelope from a tree, for payloads the session itself has made or changed.
// LoginIdentity is set for a log-in only, and Issue and the reply checks go by its presence.
ZuroveHttpsSession::Request ZuroveHttpsSession::MakeRequest(const std::string& name, const Json& payload,
                                                            std::optional<std::string> loginIdentity) {
  auto r = std::make_shared<PendingRequest>();
  r->Name = name;
  r->ID = NewRequestId();
  Json envelope = Json::object();
  envelope["version"] = 1;
  envelope["request_id"] = r->ID;
  envelope["type"] = name;
  envelope["payload"] = payload;
  r->Body = envelope.dump();
  r->LoginIdentity = std::move(loginIdentity);
  return r;
}

// Joins the envelope around a payload that is already JSON text, which saves parsing and writing
// it again. The text goes in unchecked, so it must be one complete JSON value; the name and the ID
// are quoted and escaped by dump.
ZuroveHttpsSession::Request ZuroveHttpsSession::MakeRequestText(const std::string& name,
                                                                const std::string& payloadText) {
  auto r = std::make_shared<PendingRequest>();
  r->Name = name;
  r->ID = NewRequestId();
  std::string body = "{\"version\":1,\"request_id\":" + Json(r->ID).dump() +
                     ",\"type\":" + Json(name).dump() + ",\"payload\":";
  body.reserve(body.size() + payloadText.size() + 1);
  body += payloadText;
  body += '}';
  r->Body = std::move(body);
  return r;
}

void ZuroveHttpsSession::Send(int32_t tag, std::span<const uint8_t> body) {
  // Messages sent before Opened or after a disconnect are dropped without an error.
  if (!connected_ || !codec_) return;
  const std::string name = codec_->MessageName(tag);
  // Anything the game sends closes the chance to prefetch, which PrepareInitialReads takes only
  // directly after a log-in reply.
  canPrepareScene_ = false;
  if (preparedReads_) {
    if (!preparedReads_->empty()) {
      const Request& front = preparedReads_->front();
      // A prefetched read stands in for the game's request only if both name and encoded body
      // agree. The body matters for the reads with a key: the prefetch asked for "0", and another
      // value needs its own reply.
      if (front->Name == name && front->PreparedBody &&
          std::equal(body.begin(), body.end(), front->PreparedBody->begin(), front->PreparedBody->end())) {
        // The request is moved with its transfer and perhaps its reply, and StartNextRequest does
        // not send it again. It is copied into the queue before the pop, as front refers into the
        // deque.
        queue_.push_back(front);
        preparedReads_->pop_front();
        // Its reply may be in already, and nothing else would bring the next frame on before the frame's
        // pause is out: a reply over TCP wakes the frames as it arrives.
        engine::MainThread::Wake();
        // The last read has been claimed and none is left to send, so the prefetch is over and
        // later requests skip the comparison.
        if (preparedReads_->empty() && nextRead_ >= kInitialReadCount) ForgetInitialReads();
        return;
      }
    }
    // The game has left the expected order, so the remaining prefetched replies can no longer be
    // matched and are given up as a whole.
    ForgetInitialReads();
  }
  if (name != "M_ReqLogin") {
    queue_.push_back(MakeRequestText(name, codec_->DecodeText(tag, body)));
    return;
  }
  // Only a log-in is decoded to a tree, because its members are changed before sending.
  Json payload = codec_->Decode(tag, body);
  std::optional<std::string> loginIdentity;
  if (useKakao_) {
    auto it = payload.find("kakaoid");
    std::string id = it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
    // Without a well-formed identity there is no account to log in to, so the connection ends here
    // and the request is never queued.
    if (!IsKakaoIdentity(id)) {
      Error.Raise("The Go endpoint requires a Kakao sign-in.");
      Disconnect();
      return;
    }
    loginIdentity = id;
  } else {
    loginIdentity = accountIdentity_;
    // A guest logs in under the identity the session has kept, empty on a first start, whatever
    // the game put in the message.
    payload["kakaoid"] = accountIdentity_;
    payload.erase("access_token");
  }
  payload.erase("device_id");
  queue_.push_back(MakeRequest(name, payload, loginIdentity));
}

void ZuroveHttpsSession::Issue(const Request& r) {
  // The token goes along unless this is a log-in for another identity: sent with it, the token
  // would name a different account from the payload.
  std::string token =
      (!r->LoginIdentity || *r->LoginIdentity == accountIdentity_) ? sessionToken_ : std::string();
  // Marks the start of a world load by a logged-in session. It lasts until a reply with WorldReady
  // is dispatched or the session is reset.
  if (decodeInitialLists_ && r->Name == "M_ReqGetTreelist" && !token.empty()) awaitingWorld_ = true;
  // A deferred list gets neither a reader nor a Parsed task, so its text waits in the response
  // until the request is active. That is what DispatchPending looks for when it calls
  // DecodeInitial.
  const bool deferred = decodeInitialLists_ && awaitingWorld_ && !realtime_ && IsDeferredList(r->Name);
  ReplyReader read;
  if (!deferred && codec_) {
    // The reply is decoded where it comes in, sparing the pool's hand-overs. The reader owns copies of
    // what it needs and writes only `Arrived`, which the main thread reads once the response is in.
    auto arrived = std::make_shared<PendingRequest::ArrivedReply>();
    r->Arrived = arrived;
    read = [arrived, name = r->Name, id = r->ID, login = r->LoginIdentity, kakao = useKakao_,
            codec = codec_](const std::string& text) {
      try {
        arrived->Decoded = DecodeReply(text, name, id, login, kakao, *codec);
      } catch (...) {
        arrived->Error = std::current_exception();
      }
      arrived->Read = true;
    };
  }
  // A sender that throws at once is treated like a transfer that failed later: the error sits in
  // Response and reaches Report when the request's turn comes.
  try {
    r->Response = send_(endpoint_, r->Body, token, certificateHash_,
                        lifetime_ ? lifetime_->Token() : engine::CancellationToken(), read);
  } catch (...) {
    engine::TaskCompletionSource<std::string> failed;
    failed.SetException(std::current_exception());
    r->Response = failed.GetTask();
  }
  // The sender's thread takes the request now rather than after the rest of the frame, where it
  // shares a core with the frames (the reply is a round trip away; over TCP it leaves in this call).
  std::this_thread::yield();
  if (deferred) return;
  BeginDecode(r);
}

namespace {

// Finishes `done` with the reply `decode` gives, or as it fails.
template <typename F>
void FinishWith(engine::TaskCompletionSource<ZuroveHttpsSession::Reply>& done, F&& decode) {
  try {
    done.SetResult(decode());
  } catch (const engine::OperationCanceledError&) {
    done.SetCanceled();
  } catch (...) {
    done.SetException(std::current_exception());
  }
}

// Runs the decoding of one reply into `done`.
void DecodeInto(engine::TaskCompletionSource<ZuroveHttpsSession::Reply> done,
                const engine::Task<std::string>& response, const std::string& name, const std::string& id,
                const std::optional<std::string>& login, bool kakao,
                std::shared_ptr<const ZuroveRpcCodec> codec) {
  if (response.IsCanceled()) {
    done.SetCanceled();
    return;
  }
  // A transport error is wrapped so that its text names the request, with the original kept inside
  // for Report. A cancel stays a cancel, and other errors pass through unchanged.
  if (response.IsFaulted()) {
    auto e = response.Exception();
    try {
      std::rethrow_exception(e);
    } catch (const HttpRequestError& http) {
      done.SetException(std::make_exception_ptr(RpcRequestError("Go RPC " + name + ": " + http.what(), e)));
    } catch (const engine::OperationCanceledError&) {
      done.SetCanceled();
    } catch (...) {
      done.SetException(e);
    }
    return;
  }
  FinishWith(done, [&] {
    return ZuroveHttpsSession::DecodeReply(response.Result(), name, id, login, kakao, *codec);
  });
}

// Hands the decoding of `r`'s reply, which is in, to the pool, once (main thread).
void StartDecoding(ZuroveHttpsSession::PendingRequest& r, bool kakao,
                   const std::shared_ptr<const ZuroveRpcCodec>& codec) {
  // Taking the Decoding source out is what makes this happen once: a later call for the same
  // request finds it empty and returns.
  if (!r.Decoding) return;
  auto done = std::move(*r.Decoding);
  r.Decoding.reset();
  auto arrived = std::move(r.Arrived);
  r.Arrived.reset();
  // Read is looked at only after the response is done, which the caller has checked. If no reader
  // ran, or the transfer failed, the work goes on to DecodeInto below.
  if (arrived && arrived->Read && r.Response->IsSucceeded()) {
    // Decoded where it came in; a failed transfer is the response's to tell, as below.
    FinishWith(done, [&] {
      if (arrived->Error) std::rethrow_exception(arrived->Error);
      return std::move(*arrived->Decoded);
    });
    return;
  }
  // JSON work never runs on the main thread.
  engine::ThreadPool::Shared().Post([done, response = *r.Response, name = r.Name, id = r.ID,
                                     login = r.LoginIdentity, kakao,
                                     codec] { DecodeInto(done, response, name, id, login, kakao, codec); });
  // As for a request handed to the sender: the decoding starts now, so this frame may dispatch it.
  std::this_thread::yield();
}

}  // namespace

void ZuroveHttpsSession::BeginDecode(const Request& r) {
  // The frame step takes the reply in the frame it comes in (`DecodeArrivedReplies`), decoded where
  // it arrived or else by the pool: a continuation of the response would run a frame later. The pool
  // never decodes the reply of a request the session dropped (the sender's reader may have).
  engine::TaskCompletionSource<Reply> done;
  r->Parsed = done.GetTask();
  r->Decoding = done;
}

void ZuroveHttpsSession::DecodeArrivedReplies() {
  // The same request can be both lastRead_ and in a queue, which is harmless as its second start
  // finds no Decoding. Deferred lists have none either and are passed over.
  auto start = [this](const Request& r) {
    if (r && r->Decoding && r->Response && r->Response->IsDone()) StartDecoding(*r, useKakao_, codec_);
  };
  start(active_);
  start(lastRead_);
  for (const Request& r : queue_) start(r);
  // Unclaimed reads are decoded as well, because AdvanceInitialReads waits for the last one's
  // result before it sends the next.
  if (preparedReads_)
    for (const Request& r : *preparedReads_) start(r);
}

engine::Task<ZuroveHttpsSession::Reply> ZuroveHttpsSession::DecodeInitial(const Request& r) {
  engine::TaskCompletionSource<Reply> done;
  auto response = *r->Response;
  // The size is asked for only after success, as a failed response has no result. A text of 49152
  // bytes is decoded in place and one of 49153 goes to the pool; decoded in place, the returned
  // task is already finished and DispatchPending can take the reply in the same call.
  bool large = response.IsSucceeded() && response.Result().size() > 49152;
  std::string name = r->Name, id = r->ID;
  auto login = r->LoginIdentity;
  bool kakao = useKakao_;
  auto codec = codec_;
  if (large) {
    engine::ThreadPool::Shared().Post([=] { DecodeInto(done, response, name, id, login, kakao, codec); });
  } else {
    DecodeInto(done, response, name, id, login, kakao, codec);
  }
  return done.GetTask();
}

namespace {

// The envelope's own members, read alike from the tree and from the one-pass reader.
void ReadReplyEnvelope(const Json& envelope, const std::string& id,
                       const std::optional<std::string>& loginIdentity, ZuroveHttpsSession::Reply& reply) {
  const std::string& requestId = RequiredMember(envelope, "request_id").get_ref<const std::string&>();
  bool versionOne = ConvertsToOne(RequiredMember(envelope, "version"));
  // Ties the reply to its request: another request's answer is refused even if it is otherwise
  // well formed.
  if (requestId != id || !versionOne)
    throw InvalidDataError("Go RPC response envelope does not match the request");
  // The flag is read for log-ins only, and a value that is not a boolean counts as false.
  if (loginIdentity) {
    auto rd = envelope.find("recent_disconnect");
    if (rd != envelope.end()) reply.RecentDisconnect = rd->is_boolean() && rd->get<bool>();
  }
  // A missing cursor is fine, but one that is present must parse: null or a bare number makes the
  // whole reply invalid. A null session token below, by contrast, counts as absent.
  if (auto ea = envelope.find("event_after"); ea != envelope.end()) {
    auto cursor = ParseCursor(*ea);
    if (!cursor) throw InvalidDataError("Invalid cursor for Go WSS snapshot");
    reply.EventAfter = cursor;
  }
  if (auto st = envelope.find("session_token"); st != envelope.end()) {
    if (!st->is_null()) reply.Token = st->get<std::string>();
  }
}

// What one carried message tells of the reply, before its frame joins it; `payload` holds at least its
// members "result", "last", "kakaoid" and "msgstr" where it has them.
void ReadMessage(const std::string& name, const std::string& type, const Json& payload,
                 ZuroveHttpsSession::Reply& reply) {
  // Swaps the five-character prefix: "M_ReqGetTreelist" gives "M_RpyGetTreelist". A shorter name
  // gives empty text.
  const std::string rpyName = name.size() > 5 ? "M_Rpy" + name.substr(5) : std::string();
  if (name == "M_ReqLogin" && type == "M_RpyLogin") reply.InitialLogin = IsInteger(payload, "result", 1);
  // The next read may go out once the list came whole as the reply's first message; a push the server
  // sends after it (the room list's seeds) changes nothing of the reads to come.
  if (type == rpyName) {
    bool pageOk = type == "M_RpyGetFriendlist"
                      ? IsInteger(payload, "last", 1) && IsInteger(payload, "result", 2)
                      : IsInteger(payload, "result", 2);
    // Frames is empty only for the first message, since callers append a frame after this call.
    // The cursor and token must have been read from the envelope before, as either one stops the
    // prefetch.
    reply.CanReadNext =
        reply.Frames.empty() && !reply.EventAfter && !reply.Token && name.rfind("M_ReqGet", 0) == 0 && pageOk;
  } else if (reply.Frames.empty()) {
    reply.CanReadNext = false;
  }
  // The identity comes from inside the log-in reply, while the token comes from the envelope;
  // CheckCredential brings the two together.
  if (type == "M_RpyLogin") {
    if (auto k = payload.find("kakaoid"); k != payload.end()) reply.Identity = k->get<std::string>();
  }
  if (type == "M_RpyEchoMsg") {
    auto s = payload.find("msgstr");
    if (s != payload.end() && s->is_string() &&
        s->get_ref<const std::string&>().rfind("SceneDataEnd,", 0) == 0)
      reply.WorldReady = true;
  }
}

// Must run after the messages are read, as they supply the identity. A new token needs an identity
// of the session's own mode, and in Kakao mode exactly the one that logged in; a reply with no
// token or an empty one passes unchecked.
void CheckCredential(const ZuroveHttpsSession::Reply& reply, const std::optional<std::string>& loginIdentity,
                     bool kakaoMode) {
  if (reply.Token && !reply.Token->empty()) {
    const std::string identity = reply.Identity.value_or("");
    bool ok = !identity.empty() && ZuroveHttpsSession::IsKakaoIdentity(identity) == kakaoMode &&
              (!kakaoMode || (loginIdentity && identity == *loginIdentity));
    if (!ok) throw InvalidDataError("Go RPC issued a credential for an unexpected identity");
  }
}

// The members the one-pass reader keeps for ReadMessage. One that ReadMessage newly looks at must
// be added here too, or the one-pass path would take it as missing.
constexpr std::string_view kPeeked[] = {"result", "last", "kakaoid", "msgstr"};

}  // namespace

ZuroveHttpsSession::Reply ZuroveHttpsSession::DecodeReply(const std::string& text, const std::string& name,
                                                          const std::string& id,
                                                          const std::optional<std::string>& loginIdentity,
                                                          bool kakaoMode, const ZuroveRpcCodec& codec) {
  // Tries the quick reader first and parses the whole text again only if it gives nothing, so the
  // errors a caller sees are those of the tree.
  if (auto reply = DecodeReplyInOnePass(text, name, id, loginIdentity, kakaoMode, codec))
    return std::move(*reply);
  return DecodeReplyTree(text, name, id, loginIdentity, kakaoMode, codec);
}

std::optional<ZuroveHttpsSession::Reply> ZuroveHttpsSession::DecodeReplyInOnePass(
    const std::string& text, const std::string& name, const std::string& id,
    const std::optional<std::string>& loginIdentity, bool kakaoMode, const ZuroveRpcCodec& codec) {
  ZuroveRpcCodec::Envelope envelope;
  if (!codec.ReadEnvelope(text, "messages", false, kPeeked, envelope)) return std::nullopt;
  // Any refusal is the tree's to make, with its own error.
  try {
    Reply reply;
    reply.TextLength = text.size();
    ReadReplyEnvelope(envelope.Members.Tree(), id, loginIdentity, reply);
    for (auto& m : envelope.Messages) {
      // Comes before the frame is appended, as ReadMessage tells the first message by Frames being
      // empty.
      ReadMessage(name, m.Type, m.Peek.Tree(), reply);
      reply.Frames.emplace_back(m.Tag, std::move(m.Bytes));
    }
    CheckCredential(reply, loginIdentity, kakaoMode);
    return reply;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Decodes by a full parse and lets its exceptions out. The strings and payloads are references
// into doc, which therefore has to live until the last frame is encoded.
ZuroveHttpsSession::Reply ZuroveHttpsSession::DecodeReplyTree(const std::string& text,
                                                              const std::string& name, const std::string& id,
                                                              const std::optional<std::string>& loginIdentity,
                                                              bool kakaoMode, const ZuroveRpcCodec& codec) {
  Json doc = Json::parse(text);
  const Json& envelope = ZuroveRpcCodec::Object(doc);
  Reply reply;
  reply.TextLength = text.size();
  ReadReplyEnvelope(envelope, id, loginIdentity, reply);
  for (const auto& m : ZuroveRpcCodec::Array(RequiredMember(envelope, "messages"))) {
    ZuroveRpcCodec::Object(m);
    const std::string& type = RequiredMember(m, "type").get_ref<const std::string&>();
    const Json& payload = ZuroveRpcCodec::Object(RequiredMember(m, "payload"));
    ReadMessage(name, type, payload, reply);
    reply.Frames.emplace_back(codec.MessageTag(type), codec.Encode(type, payload));
  }
  CheckCredential(reply, loginIdentity, kakaoMode);
  return reply;
}

void ZuroveHttpsSession::StartNextRequest() {
  // One request is active at a time, so replies are dispatched in the order of the queue even when
  // later ones have already arrived.
  if (!connected_ || active_ || queue_.empty()) return;
  Request r = queue_.front();
  queue_.pop_front();
  // A claimed prefetch already has its response; issuing it again would send the same request
  // twice.
  if (!r->Response) Issue(r);
  active_ = r;
}

void ZuroveHttpsSession::PersistResume() {
  if (resumeFile_.empty()) return;
  const auto account = SessionAccount::Current();
  // When a member account is current and this is its own resume path, the session leaves the file
  // alone.
  if (account.Member() && resumeFile_ == account.ResumePath()) return;
  Json doc = Json::object();
  doc["endpoint"] = endpoint_;
  doc["guest"] = accountIdentity_;
  doc["token"] = sessionToken_;
  std::string text = doc.dump();
  std::string temp = resumeFile_ + ".new";
  // A failed save is reported as an error event, but the session goes on with the token it holds
  // in memory.
  auto fail = [&](int err) {
    if (err == EACCES || err == EPERM)
      Error.Raise("Cannot access the Go session credential path");
    else
      Error.Raise("Could not save the Go session credential");
  };
  // The token is a secret: owner-only, and replaced in one step. A link planted at the temporary's
  // name must not redirect the write.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(errno);
  ::fchmod(fd, 0600);
  // A signal landing mid-write is no failure to save, and neither is a write taken in part.
  int err = 0;
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0 && err == 0) {
    const ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      // An interrupted write leaves err at 0, so the loop tries again with the same pointer and
      // count.
      if (errno != EINTR) err = errno;
      continue;
    }
    if (w == 0) err = EIO;  // a file taking nothing would hold the loop for good
    p += w;
    left -= static_cast<size_t>(w);
  }
  // The contents are forced to disk before the rename, so that a crash cannot leave the final name
  // on a file whose data was never written.
  while (err == 0 && ::fsync(fd) != 0)
    if (errno != EINTR) err = errno;
  // Closed whatever came before: a descriptor kept on each failed save would run the process out.
  // An interrupted close has still released it.
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return fail(err);
  }
  if (::rename(temp.c_str(), resumeFile_.c_str()) != 0) {
    // Kept before the unlink, which may change errno.
    int err = errno;
    ::unlink(temp.c_str());
    return fail(err);
  }
}

void ZuroveHttpsSession::DispatchReply(const Reply& reply) {
  // Set before the frames are raised, so that a handler of the log-in reply can already start the
  // prefetch.
  canPrepareScene_ =
      reply.InitialLogin && reply.Identity && !reply.Identity->empty() && *reply.Identity == accountIdentity_;
  if (reply.WorldReady) awaitingWorld_ = false;
  if (reply.EventAfter) eventAfter_ = reply.EventAfter;
  // A handler may disconnect, or even connect anew. Holding the old pointer keeps its object
  // alive, so a new lifetime cannot share its address, and the comparison ends the loop before old
  // frames reach a new connection.
  auto lifetime = lifetime_;
  for (const auto& [tag, bytes] : reply.Frames) {
    if (lifetime_ != lifetime || !connected_) break;
    Message.Raise(tag, bytes);
  }
  // The realtime channel opens only after the world's frames have been handed on, and starts from
  // the last cursor seen, which may have come with an earlier reply.
  if (enableRealtime_ && reply.WorldReady && lifetime_ == lifetime && connected_ && !realtime_ &&
      eventAfter_ && !sessionToken_.empty()) {
    if (makeRealtime_) {
      realtime_ = makeRealtime_(endpoint_, codec_, sessionToken_, certificateHash_, *eventAfter_);
    } else {
      realtime_ = std::make_unique<ZuroveRealtimeClient>(endpoint_, codec_, sessionToken_, certificateHash_,
                                                         *eventAfter_);
    }
  }
}

void ZuroveHttpsSession::DispatchPending() {
  if (active_ && !active_->Parsed && active_->Response && active_->Response->IsDone())
    active_->Parsed = DecodeInitial(active_);
  bool ready = false;
  // A log-in reply held for the title goes out first once the wait is over. Until then the return
  // also keeps the queue and the realtime channel still.
  if (heldLogin_) {
    if (waitForTitle_) return;
    // Moved to a local first, because a handler called by DispatchReply may reset the session and
    // with it heldLogin_.
    Reply held = std::move(*heldLogin_);
    heldLogin_.reset();
    DispatchReply(held);
  } else if (active_ && active_->Parsed && active_->Parsed->IsDone()) {
    ready = true;
  }
  if (ready) {
    bool isLogin = false;
    if (waitForTitle_) {
      // While the title is awaited a failed reply stays active, so its error is reported and the
      // session closed only after the wait.
      if (!active_->Parsed->IsSucceeded()) return;
      isLogin = active_->Name == "M_ReqLogin";
    }
    // The local keeps the request, and the reply inside it, alive while handlers run; active_ is
    // cleared first so that a handler finds no request in the way.
    Request request = active_;
    active_.reset();
    if (!request->Parsed->IsSucceeded()) {
      Report(request->Parsed->IsFaulted() ? request->Parsed->Exception() : nullptr);
      Disconnect();
      return;
    }
    const Reply& reply = request->Parsed->Result();
    // True only if the log-in returned to the account already held and brought no new token.
    recentDisconnect_ = reply.RecentDisconnect && !reply.Token && reply.Identity &&
                        !reply.Identity->empty() && *reply.Identity == accountIdentity_;
    // Taken over before the reply is dispatched, even when a log-in is held: DispatchReply
    // compares the identity with accountIdentity_ and opens the realtime channel with
    // sessionToken_. For a new guest the comparison would fail against the empty identity.
    if (reply.Token && !reply.Token->empty()) {
      sessionToken_ = *reply.Token;
      accountIdentity_ = reply.Identity.value_or("");
      PersistResume();
    }
    if (isLogin) {
      heldLogin_ = reply;
      return;
    }
    DispatchReply(reply);
  }
  // The copy keeps the channel alive if a handler disconnects during Dispatch.
  if (auto channel = realtime_) {
    // Read before Dispatch, so a channel that stops while its messages are handed on gets one more
    // Dispatch in the next frame before the session ends.
    const bool stopped = channel->Stopped();
    channel->Dispatch([this](int32_t tag, const std::vector<uint8_t>& body) { Message.Raise(tag, body); },
                      [this](const std::string& text) { Error.Raise(text); });
    // A channel stopped for good hears nothing more: kept, it would leave the game deaf to every
    // later event. Once its queue is handed on, the session ends, and the log-in of the
    // reconnection reads the world afresh and opens a new channel.
    if (stopped && realtime_ == channel && channel->PendingCount() == 0) {
      Error.Raise("Go WSS stopped: " + channel->StopReason());
      Disconnect();
      return;
    }
  }
  StartNextRequest();
  // A request that went out before it was asked for may have its reply decoded already: the next frame
  // takes it at once. One still decoding wakes the frames as it ends; waking them before would spin the
  // frames against the decoding thread.
  if (active_ && active_->Parsed && active_->Parsed->IsDone()) engine::MainThread::Wake();
}

void ZuroveHttpsSession::Update() {
  std::string before = sessionToken_;
  // The shared account may change between frames, so it is read each time, and an open realtime
  // channel is given the token it now holds.
  if (SessionAccount::Current().Read(resumeFile_, accountIdentity_, sessionToken_) && realtime_)
    realtime_->Renew(sessionToken_);
  if (connect_ && connect_->IsDone()) {
    bool codecFailed = pendingCodec_ && pendingCodec_->IsDone() && !pendingCodec_->IsSucceeded();
    // While the title is awaited a failed check or schema is left in place and looked at again in
    // the next frame, so the failure is told only after the wait.
    if (waitForTitle_ && (!connect_->IsSucceeded() || codecFailed)) return;
    if (connect_->IsSucceeded() && pendingCodec_) {
      // The endpoint has answered but the schema is still loading: connect_ stays set and the step
      // repeats each frame, as messages cannot be encoded without the codec.
      if (!pendingCodec_->IsDone()) return;
      if (!pendingCodec_->IsSucceeded()) {
        Report(pendingCodec_->IsFaulted() ? pendingCodec_->Exception() : nullptr);
        Reset();
        FailedToOpen.Raise();
        return;
      }
      codec_ = pendingCodec_->Result();
      pendingCodec_.reset();
    }
    auto check = *connect_;
    // Cleared before events are raised, so that a handler which starts a new connection does not
    // lose its check.
    connect_.reset();
    if (!check.IsSucceeded()) {
      Report(check.IsFaulted() ? check.Exception() : nullptr);
      // Reset comes before the event because it clears lifetime_; a handler of FailedToOpen may
      // then call Connect again and not be refused.
      Reset();
      FailedToOpen.Raise();
      return;
    }
    // Set before Opened, since Send drops what a handler sends while this is false.
    connected_ = true;
    Opened.Raise();
  }
  // The order saves frames: a reply decoded where it arrived is finished by the first step, lets
  // the next read go out in the second and is dispatched in the third.
  DecodeArrivedReplies();
  AdvanceInitialReads();
  DispatchPending();
  // Up to three replies go out in one frame when small prefetched pages are ready one behind the
  // other; the limit keeps a long run of them from filling the frame.
  for (int i = 0; i < 2 && CanDispatchPreparedPage(); ++i) DispatchPending();
}

// ---- initial reads ----

void ZuroveHttpsSession::PrepareInitialReads() {
  // The prefetch needs an idle, logged-in guest session straight after its log-in reply. With
  // decodeInitialLists_ off, Issue defers none of the reads, so each has a Parsed task for the
  // chain to wait on.
  if (!canPrepareScene_ || !connected_ || useKakao_ || decodeInitialLists_ || realtime_ ||
      sessionToken_.empty() || active_ || !queue_.empty() || preparedReads_)
    return;
  canPrepareScene_ = false;
  preparedReads_.emplace();
  nextRead_ = 0;
  AdvanceInitialReads();
}

void ZuroveHttpsSession::AdvanceInitialReads() {
  // The chain runs ahead of the game by eight reads at most: more waiting unclaimed would hold replies
  // the game may never ask for, once one of its requests ends the prefetch.
  if (!preparedReads_ || nextRead_ >= kInitialReadCount || !codec_) return;
  if (preparedReads_->size() >= kMostUnclaimedReads) return;
  // Sends one read per call, and only after the one before it succeeded, came whole and was at
  // most 8192 bytes long. If not, the chain stops growing, while the reads already sent can still
  // be claimed.
  if (lastRead_) {
    if (!lastRead_->Parsed || !lastRead_->Parsed->IsDone() || !lastRead_->Parsed->IsSucceeded()) return;
    const Reply& r = lastRead_->Parsed->Result();
    if (!r.CanReadNext || r.TextLength > 8192) return;
  }
  const InitialRead& read = kInitialReads[nextRead_++];
  Json payload = Json::object();
  if (read.key) payload[read.key] = "0";
  auto r = MakeRequest(read.name, payload, std::nullopt);
  // The bytes Send compares with the game's own message. An empty vector means a read without
  // payload; no value at all marks a request that was not prefetched.
  r->PreparedBody = payload.empty() ? std::vector<uint8_t>() : codec_->Encode(read.name, payload);
  preparedReads_->push_back(r);
  lastRead_ = r;
  Issue(r);
}

void ZuroveHttpsSession::ForgetInitialReads() {
  // Replies of reads never claimed are simply dropped with their requests.
  preparedReads_.reset();
  lastRead_.reset();
}

// Lets Update dispatch again in the same frame, only for a claimed prefetch of a paged list whose
// reply is decoded, whole and at most 8192 bytes long, the same limit as in the chain.
bool ZuroveHttpsSession::CanDispatchPreparedPage() const {
  if (!active_ || !active_->PreparedBody || !IsPagedPrefetch(active_->Name)) return false;
  if (!active_->Parsed || !active_->Parsed->IsDone() || !active_->Parsed->IsSucceeded()) return false;
  const Reply& r = active_->Parsed->Result();
  return r.CanReadNext && r.TextLength < 8193;
}

// Sends a lone waiting tree request now and not at the next Update. If another request is active
// or the session is not connected, StartNextRequest leaves it in the queue.
void ZuroveHttpsSession::StartQueuedTreeLoad() {
  if (realtime_ || useKakao_ || sessionToken_.empty() || queue_.size() != 1 ||
      queue_.front()->Name != "M_ReqGetTreelist")
    return;
  StartNextRequest();
  AdvanceInitialReads();
}

}  // namespace tmb
