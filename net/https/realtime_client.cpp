/*
 * Turns a stream of server events into frames that are handed out on another thread. A receiver
 * thread, started by the constructor, opens a connection, checks that each new event follows the
 * last one in sequence, and queues it; Dispatch takes frames off that queue and passes them to the
 * caller's callback. Failures counted as transient lead to a wait and a new connection that
 * resumes after the last queued sequence, while others end the thread and leave a reason behind.
 * Dispose cancels the shared lifetime token, interrupts the open connection and wakes a blocked
 * receiver; the destructor then joins the thread.
 */
#include "net/https/realtime_client.h"

#include <chrono>
#include <cmath>

#include "engine/log.h"
#include "engine/main_thread.h"
#include "net/https/wss_connection.h"

namespace tmb {

// The lead byte gives the expected length, and a failed sequence costs one byte, not its whole
// length, so valid text after it survives: C3 28 becomes U+FFFD followed by "(". A cut-off E2 82
// at the end gives two replacement characters.
std::string SanitizeUtf8(std::string_view s) {
  if (IsValidUtf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len && i + len <= s.size() && IsValidUtf8(s.substr(i, len))) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string ZuroveRealtimeClient::RealtimeEndpoint(const std::string& requestEndpoint) {
  auto u = UrlParts::Parse(requestEndpoint);
  if (!u) throw ArgumentError("Invalid request endpoint");
  std::string authority = u->explicitPort ? u->host + ":" + std::to_string(u->port) : u->host;
  return "wss://" + authority + "/api/v1/realtime";
}

ZuroveRealtimeClient::ZuroveRealtimeClient(const std::string& requestEndpoint,
                                           std::shared_ptr<const ZuroveRpcCodec> codec,
                                           const std::string& credential, const std::string& pin,
                                           int64_t after, Waiter waiter, Opener opener)
    : endpoint_(RealtimeEndpoint(requestEndpoint)),
      codec_(std::move(codec)),
      credential_(credential),
      pin_(pin),
      waiter_(std::move(waiter)),
      opener_(std::move(opener)),
      after_(after < 0 ? 0 : after) {
  if (!waiter_) {
    waiter_ = [](int ms, const engine::CancellationToken& cancel) {
      auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      // Sleeping in 5 ms slices lets a cancellation end the wait early. The check after the loop
      // catches one that arrives during the last slice.
      while (std::chrono::steady_clock::now() < end) {
        cancel.ThrowIfCancellationRequested();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      cancel.ThrowIfCancellationRequested();
    };
  }
  if (!opener_)
    opener_ = [](const std::string& endpoint, const std::string& token, const std::string& pin, int64_t after,
                 const engine::CancellationToken& cancel) {
      return ZuroveWssConnection::Open(endpoint, token, pin, after, cancel);
    };
  // Started last, because the thread uses the codec, the waiter and the opener at once. From here
  // on only that thread touches after_, which is why it needs no lock of its own.
  receiver_ = std::thread([this] { Receive(); });
}

ZuroveRealtimeClient::~ZuroveRealtimeClient() {
  Dispose();
  if (receiver_.joinable()) receiver_.join();
}

std::string ZuroveRealtimeClient::Credential() const {
  std::lock_guard lock(credential_mutex_);
  return credential_;
}

// Takes effect at the next opening; a connection already open goes on with the credential it was
// opened with.
void ZuroveRealtimeClient::Renew(const std::string& credential) {
  std::lock_guard lock(credential_mutex_);
  credential_ = credential;
}

std::string ZuroveRealtimeClient::StopReason() const {
  std::lock_guard lock(issue_mutex_);
  return stopReason_;
}

size_t ZuroveRealtimeClient::PendingCount() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

std::string ZuroveRealtimeClient::KindName(const std::exception& e) {
  if (dynamic_cast<const engine::OperationCanceledError*>(&e)) return "OperationCanceledError";
  if (dynamic_cast<const AuthenticationError*>(&e)) return "AuthenticationError";
  if (dynamic_cast<const WebSocketError*>(&e)) return "WebSocketError";
  if (dynamic_cast<const IoError*>(&e)) return "IoError";
  if (dynamic_cast<const NumberFormatError*>(&e)) return "NumberFormatError";
  if (dynamic_cast<const MissingKeyError*>(&e)) return "MissingKeyError";
  if (dynamic_cast<const InvalidDataError*>(&e)) return "InvalidDataError";
  return "Error";
}

// InvalidDataError is absent here, as are JSON type errors, so bad data stops the channel instead
// of being fetched again in a loop. OperationCanceledError is present because the stream also
// throws it when the opening runs out of time, which deserves another try.
bool ZuroveRealtimeClient::IsTransient(const std::exception& e) {
  return dynamic_cast<const engine::OperationCanceledError*>(&e) ||
         dynamic_cast<const AuthenticationError*>(&e) || dynamic_cast<const WebSocketError*>(&e) ||
         dynamic_cast<const IoError*>(&e) || dynamic_cast<const NumberFormatError*>(&e) ||
         dynamic_cast<const MissingKeyError*>(&e);
}

namespace {

bool VersionIsOne(const Json& v) {
  // Rounds before comparing, so 1.0 and 1.2 both count as version 1. Text that is not wholly a
  // number, such as "1x", throws NumberFormatError, which is transient, whereas a plain mismatch
  // makes the caller throw InvalidDataError and ends the channel.
  if (v.is_number()) return std::nearbyint(v.get<double>()) == 1.0;
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    size_t used = 0;
    double d = 0;
    try {
      d = std::stod(s, &used);
    } catch (...) {
      throw NumberFormatError("Input string was not in a correct format.");
    }
    if (used != s.size()) throw NumberFormatError("Input string was not in a correct format.");
    return std::nearbyint(d) == 1.0;
  }
  return false;
}

}  // namespace

namespace {

// The envelope's version and sequence, read alike from the tree and from the one-pass reader.
int64_t ReadSequence(const Json& envelope) {
  auto version = envelope.find("version");
  auto sequence = envelope.find("sequence");
  if (version == envelope.end() || sequence == envelope.end())
    throw InvalidDataError("Invalid realtime envelope");
  if (!VersionIsOne(*version)) throw InvalidDataError("Invalid realtime envelope");
  if (!sequence->is_string()) throw InvalidDataError("Invalid realtime envelope");
  const std::string& seq = sequence->get_ref<const std::string&>();
  if (seq.empty() || seq.size() > 19) throw InvalidDataError("Invalid realtime envelope");
  int64_t n = 0;
  for (char c : seq) {
    if (c < '0' || c > '9') throw InvalidDataError("Invalid realtime envelope");
    // Tests for overflow before multiplying. With n at 922337203685477580, a next digit of 7
    // reaches INT64_MAX and passes, while 8 lowers the limit to 922337203685477579 and is refused.
    if (n > (INT64_MAX - (c - '0')) / 10) throw InvalidDataError("Invalid realtime envelope");
    n = n * 10 + (c - '0');
  }
  if (n <= 0) throw InvalidDataError("Invalid realtime envelope");
  return n;
}

}  // namespace

ZuroveRealtimeClient::Frame ZuroveRealtimeClient::ParseEnvelope(const std::string& text,
                                                                const ZuroveRpcCodec& codec) {
  // Sanitizing comes first because the JSON parser rejects invalid UTF-8; one bad byte inside a
  // string would otherwise fail the whole envelope.
  const std::string sanitized = SanitizeUtf8(text);
  // The one pass first; anything it leaves, refusals included, is the tree's.
  ZuroveRpcCodec::Envelope envelope;
  if (codec.ReadEnvelope(sanitized, "message", true, {}, envelope)) {
    try {
      Frame f;
      f.Sequence = ReadSequence(envelope.Members.Tree());
      f.Tag = envelope.Messages.front().Tag;
      f.Body = std::move(envelope.Messages.front().Bytes);
      return f;
    } catch (const std::exception&) {
    }
  }
  Json doc;
  try {
    doc = Json::parse(sanitized);
  } catch (const nlohmann::json::parse_error&) {
    throw InvalidDataError("Invalid realtime envelope");
  }
  const Json& obj = ZuroveRpcCodec::Object(doc);
  Frame f;
  f.Sequence = ReadSequence(obj);
  const Json& message = ZuroveRpcCodec::Object(RequiredMember(obj, "message"));
  const Json& type = RequiredMember(message, "type");
  const Json& payload = ZuroveRpcCodec::Object(RequiredMember(message, "payload"));
  const std::string& name = type.get_ref<const std::string&>();  // a non-string is a type error
  f.Tag = codec.MessageTag(name);
  f.Body = codec.Encode(name, payload);
  return f;
}

void ZuroveRealtimeClient::Receive() {
  auto lifetime = lifetime_.Token();
  int delay = 250;
  try {
    while (!lifetime.IsCancellationRequested()) {
      try {
        // Scoped to this try block, so the connection is closed and destroyed before the wait
        // below begins.
        std::unique_ptr<ZuroveWssConnection> connection;
        // The connection bounds its own opening in real time. A timer of the main loop would count
        // frames instead: it cancels a slow but healthy opening when frames run ahead of the clock.
        connection = opener_(endpoint_, Credential(), pin_, after_, lifetime);
        struct Current {
          ZuroveRealtimeClient* self;
          Current(ZuroveRealtimeClient* s, ZuroveWssConnection* c) : self(s) {
            std::lock_guard lock(s->connection_mutex_);
            s->connection_ = c;
            // Dispose cancels the lifetime before it takes connection_mutex_. Either it finds the
            // pointer stored here, or this check sees the cancellation; without it, a Dispose that
            // ran just before registration would leave the receiver reading.
            if (s->lifetime_.IsCancellationRequested()) c->Dispose();
          }
          ~Current() {
            std::lock_guard lock(self->connection_mutex_);
            self->connection_ = nullptr;
          }
        } current(this, connection.get());
        try {
          ReadEvents(*connection, lifetime, delay);
        } catch (const InvalidDataError&) {
          // Data the channel cannot take ends it for good; tell the server why before going.
          connection->Close(1008);
          throw;
        }
      } catch (const std::exception& e) {
        if (!IsTransient(e)) throw;
        if (lifetime.IsCancellationRequested()) return;
        std::lock_guard lock(issue_mutex_);
        issue_ = "Go WSS reconnecting: " + KindName(e) + ": " + e.what();
      }
      try {
        waiter_(delay, lifetime);
      } catch (const engine::OperationCanceledError&) {
        return;
      }
      // Failures in a row wait 250, 500, 1000, 2000, 4000 and then 5000 ms. ReadEvents sets the
      // delay back to 250 once it has queued an event.
      delay = std::min(delay * 2, 5000);
    }
  } catch (const std::exception& e) {
    // The channel stops for good; the session ends once it has handed on what was queued.
    {
      std::lock_guard lock(issue_mutex_);
      stopReason_ = KindName(e) + ": " + e.what();
    }
    stopped_ = true;
    engine::Log::Warning(std::string("realtime channel stopped: ") + e.what());
  }
}

void ZuroveRealtimeClient::ReadEvents(ZuroveWssConnection& connection,
                                      const engine::CancellationToken& lifetime, int& delay) {
  while (!lifetime.IsCancellationRequested()) {
    auto message = connection.Socket().Receive(kMaxMessageBytes, true);
    if (message.type == WebSocketClient::MessageType::Close) break;
    Frame frame = ParseEnvelope(std::string(message.data.begin(), message.data.end()), *codec_);
    if (frame.Sequence <= after_) continue;  // a repeat after resuming
    // With after_ at 7, frames up to 7 are skipped and 8 is taken, but 9 means an event was lost,
    // which ends the channel.
    if (frame.Sequence != after_ + 1) throw InvalidDataError("Inconsistent realtime sequence");
    {
      std::unique_lock lock(mutex_);
      // While 256 frames are pending, the socket is not read at all. Dispatch ends this wait by
      // taking a frame, Dispose by cancelling.
      space_.wait(lock, [&] {
        return pending_.size() < static_cast<size_t>(kCapacity) || lifetime.IsCancellationRequested();
      });
      lifetime.ThrowIfCancellationRequested();
      // Moves forward only together with the push, under one lock, so a reconnect neither skips an
      // event nor asks again for a queued one.
      after_ = frame.Sequence;
      pending_.push_back(std::move(frame));
    }
    engine::MainThread::Wake();  // the session's Update hands it on
    delay = 250;
  }
}

void ZuroveRealtimeClient::Dispatch(const std::function<void(int32_t, const std::vector<uint8_t>&)>& publish,
                                    const std::function<void(const std::string&)>& report) {
  std::optional<std::string> issue;
  {
    std::lock_guard lock(issue_mutex_);
    issue.swap(issue_);
  }
  if (issue && report) report(*issue);
  // The per-call limit spreads a backlog: 150 pending frames go out as 64, 64 and 22. Checking
  // disposed_ on each turn lets a callback dispose the client midway.
  for (int i = 0; i < kPerFrame && !disposed_; ++i) {
    Frame frame;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) break;
      frame = std::move(pending_.front());
      pending_.pop_front();
    }
    space_.notify_one();
    publish(frame.Tag, frame.Body);
  }
}

void ZuroveRealtimeClient::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  lifetime_.Cancel();
  {
    std::lock_guard lock(connection_mutex_);
    if (connection_) connection_->Dispose();
  }
  {
    // Taking mutex_ between the cancellation and the notification matters: a receiver about to
    // wait either sees the cancellation or is already waiting when notified. It also cannot queue
    // another frame after this clear.
    std::lock_guard lock(mutex_);
    pending_.clear();
  }
  space_.notify_all();
}

}  // namespace tmb
