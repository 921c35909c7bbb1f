#pragma once
// Client end of the TCP path to the game server. Socket work runs on a worker
// thread; completions only set flags under the lock, and every notification is
// delivered from Update() on the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/handler_list.h"

namespace tmb {

using ConnDelegate = std::function<void()>;
// Answers how many of the readLen bytes at the start of buf were consumed.
using RecvDelegate = std::function<int(uint8_t* buf, int readLen)>;
// Reports why the connection was failed by us (oversized or malformed input).
using ErrorDelegate = std::function<void(const std::string& reason)>;

class TCPConn {
 public:
  static constexpr int BUFFER_SIZE = 32768;

  TCPConn();
  virtual ~TCPConn();
  TCPConn(const TCPConn&) = delete;
  TCPConn& operator=(const TCPConn&) = delete;

  // True only when already connected; otherwise the outcome arrives through Update(). A loss not yet
  // reported is reported first: a new connection never hides the end of the last one.
  bool Connect(const std::string& hostName, int port);
  // The main thread's view: a connection the peer or the stream ended stays connected until Update()
  // has told the handlers, so nobody acts on a loss before the ones it is reported to.
  bool Connected() const;
  virtual void Disconnect();
  virtual void Write(uint8_t* data, int offset, int len);
  virtual void Update();
  std::optional<std::string> LastSuccessfulIP() const;

  HandlerList<ConnDelegate> OnConnectCallback;
  HandlerList<ConnDelegate> OnConnectFailCallback;
  HandlerList<ConnDelegate> OnDisconnectCallback;
  HandlerList<RecvDelegate> OnRecvCallback;
  HandlerList<ErrorDelegate> OnErrorCallback;

  // Test and diagnostics view of the receive buffer.
  int BufferedBytes() const { return bufReceived_; }

 protected:
  virtual void onConnect();
  virtual void onConnectFail();
  virtual void onDisconnect();
  virtual int onRecv(uint8_t* buf, int readCount);

  std::recursive_mutex& Lock() const { return mutex_; }
  // Drops unconsumed received bytes; used when the stream above cannot continue.
  void DiscardReceived();
  // Ends the connection or the attempt under way without a word to the handlers, who were never told
  // it had come up.
  void DropUnannounced();
  // Closes the connection because its input cannot be read further; the error
  // handlers hear why and the disconnect is delivered at the next Update().
  void FailConnection(const std::string& reason);

 private:
  struct Impl;
  void StartReadLocked();
  void CloseClientLocked();
  void DeliverDisconnectLocked();

  mutable std::recursive_mutex mutex_;
  std::unique_ptr<Impl> impl_;
  std::vector<uint8_t> buf_;
  std::atomic<int> bufReceived_{0};
  std::atomic<bool> receivedData_{false};
  std::atomic<bool> connecting_{false};
  std::atomic<bool> triggerConnect_{false};
  std::atomic<bool> triggerConnectFail_{false};
  std::atomic<bool> triggerDisconnect_{false};
  // The connection ended without our Disconnect() and Update() has not reported it yet.
  bool lostUnreported_ = false;
  std::optional<std::string> lastSuccessfulIP_;
};

}  // namespace tmb
