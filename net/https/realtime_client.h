#pragma once
// Server events pushed over the realtime WebSocket, delivered in sequence order
// on the main thread. A background loop keeps one connection open and resumes
// after the last event it queued whenever it reconnects.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/tasks.h"
#include "net/https/codec.h"

namespace tmb {

class ZuroveWssConnection;

class ZuroveRealtimeClient {
 public:
  static constexpr int kCapacity = 256;
  static constexpr int kPerFrame = 64;
  static constexpr size_t kMaxMessageBytes = 131072;

  struct Frame {
    int64_t Sequence = 0;
    int32_t Tag = 0;
    std::vector<uint8_t> Body;
  };

  // Waits `ms` milliseconds unless `cancel` fires first (then throws OperationCanceledError).
  using Waiter = std::function<void(int ms, const engine::CancellationToken& cancel)>;
  // Opens one connection; the default is ZuroveWssConnection::Open.
  using Opener = std::function<std::unique_ptr<ZuroveWssConnection>(
      const std::string& endpoint, const std::string& token, const std::string& pin, int64_t after,
      const engine::CancellationToken& cancel)>;

  ZuroveRealtimeClient(const std::string& requestEndpoint, std::shared_ptr<const ZuroveRpcCodec> codec,
                       const std::string& credential, const std::string& pin, int64_t after,
                       Waiter waiter = {}, Opener opener = {});
  ~ZuroveRealtimeClient();
  ZuroveRealtimeClient(const ZuroveRealtimeClient&) = delete;
  ZuroveRealtimeClient& operator=(const ZuroveRealtimeClient&) = delete;

  // Main thread: reports the latest connection problem, then publishes up to 64 events.
  void Dispatch(const std::function<void(int32_t tag, const std::vector<uint8_t>& body)>& publish,
                const std::function<void(const std::string&)>& report);
  void Renew(const std::string& credential);
  void Dispose();

  const std::string& Endpoint() const { return endpoint_; }
  // Whether the loop ended for good on data it could not take (tests, diagnostics).
  bool Stopped() const { return stopped_; }
  // Why the loop stopped for good (empty while it runs): the kind and text of the failure.
  std::string StopReason() const;
  size_t PendingCount() const;

  // The realtime address made from the request endpoint: same host and port, scheme wss.
  static std::string RealtimeEndpoint(const std::string& requestEndpoint);
  // One event envelope to a frame (throws the errors the loop classifies).
  static Frame ParseEnvelope(const std::string& text, const ZuroveRpcCodec& codec);
  // The kind name used in reports for an error.
  static std::string KindName(const std::exception& e);
  static bool IsTransient(const std::exception& e);

 private:
  void Receive();
  // Reads events from one open connection into the buffer until it closes.
  void ReadEvents(ZuroveWssConnection& connection, const engine::CancellationToken& lifetime, int& delay);
  std::string Credential() const;

  std::string endpoint_;
  std::shared_ptr<const ZuroveRpcCodec> codec_;
  mutable std::mutex credential_mutex_;
  std::string credential_;
  std::string pin_;
  engine::CancellationTokenSource lifetime_;
  Waiter waiter_;
  Opener opener_;

  mutable std::mutex mutex_;
  std::condition_variable space_;
  std::deque<Frame> pending_;
  mutable std::mutex issue_mutex_;
  std::optional<std::string> issue_;
  std::string stopReason_;  // written before stopped_ is set
  bool disposed_ = false;
  std::atomic<bool> stopped_{false};
  int64_t after_;
  std::mutex connection_mutex_;
  ZuroveWssConnection* connection_ = nullptr;  // the open one, so Dispose can cut it
  std::thread receiver_;
};

// Replaces invalid UTF-8 sequences with U+FFFD.
std::string SanitizeUtf8(std::string_view s);

}  // namespace tmb
