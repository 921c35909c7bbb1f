#include "net/tcp/tcp_conn.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>  // before Asio: its headers miss it on this compiler

#include <boost/asio.hpp>

#include "engine/main_thread.h"

namespace tmb {

namespace asio = boost::asio;
using asio::ip::tcp;

struct TCPConn::Impl {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  std::thread worker;
  // The current client socket; completions carry the one they were started on
  // and are ignored once it has been replaced.
  std::shared_ptr<tcp::socket> client;
  std::shared_ptr<tcp::resolver> resolver;
  bool socketConnected = false;
  std::mt19937 pick{std::random_device{}()};

  Impl() {
    worker = std::thread([this] { io.run(); });
  }
  ~Impl() {
    work.reset();
    io.stop();
    if (worker.joinable()) worker.join();
  }
};

TCPConn::TCPConn() : impl_(std::make_unique<Impl>()), buf_(BUFFER_SIZE) {}

TCPConn::~TCPConn() {
  {
    std::lock_guard lock(mutex_);
    CloseClientLocked();
  }
  // Stop the worker while impl_ is still whole: completions read it under the lock.
  impl_->work.reset();
  impl_->io.stop();
  if (impl_->worker.joinable()) impl_->worker.join();
}

namespace {
// How long a write waits for the peer to take more bytes before the connection counts as lost.
constexpr int kSendTimeoutMs = 10;
}  // namespace

static void ApplySocketSettings(tcp::socket& s) {
  boost::system::error_code ec;
  s.set_option(tcp::no_delay(true), ec);
  s.set_option(asio::socket_base::send_buffer_size(0), ec);
  timeval tv{0, kSendTimeoutMs * 1000};
  ::setsockopt(s.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool TCPConn::Connect(const std::string& hostName, int port) {
  std::lock_guard lock(mutex_);
  if (impl_->client && impl_->socketConnected && impl_->client->is_open()) return true;
  if (connecting_) return false;
  if (triggerDisconnect_) {
    DeliverDisconnectLocked();
    // A disconnect handler may have connected again.
    if (connecting_ || (impl_->client && impl_->socketConnected)) return false;
  }
  connecting_ = true;
  bufReceived_ = 0;
  receivedData_ = false;
  triggerConnect_ = triggerConnectFail_ = triggerDisconnect_ = false;

  auto sock = std::make_shared<tcp::socket>(impl_->io);
  impl_->client = sock;
  impl_->socketConnected = false;

  auto startConnect = [this, sock, port](const asio::ip::address& addr) {
    boost::system::error_code ec;
    sock->open(addr.is_v4() ? tcp::v4() : tcp::v6(), ec);
    if (ec) return false;
    ApplySocketSettings(*sock);
    std::string text = addr.to_string();
    sock->async_connect(tcp::endpoint(addr, static_cast<unsigned short>(port)),
                        [this, sock, text](const boost::system::error_code& err) {
                          std::lock_guard lock(mutex_);
                          if (impl_->client != sock) return;
                          if (!err && sock->is_open()) {
                            impl_->socketConnected = true;
                            lastSuccessfulIP_ = text;
                            StartReadLocked();
                            triggerConnect_ = true;
                          } else {
                            triggerConnectFail_ = true;
                            boost::system::error_code ignore;
                            sock->close(ignore);
                            impl_->socketConnected = false;
                          }
                          connecting_ = false;
                          engine::MainThread::Wake();  // the next frame's Update reports it
                        });
    return true;
  };

  if (port < 0 || port > 65535) {
    connecting_ = false;
    onConnectFail();
    return false;
  }
  boost::system::error_code ec;
  auto addr = asio::ip::make_address(hostName, ec);
  if (!ec) {
    if (!startConnect(addr)) {
      connecting_ = false;
      onConnectFail();
    }
    return false;
  }
  auto resolver = std::make_shared<tcp::resolver>(impl_->io);
  impl_->resolver = resolver;
  resolver->async_resolve(hostName, std::to_string(port),
                          [this, sock, resolver, startConnect](const boost::system::error_code& err,
                                                               tcp::resolver::results_type results) {
                            std::lock_guard lock(mutex_);
                            if (impl_->client != sock) return;
                            if (err || results.empty()) {
                              connecting_ = false;
                              triggerConnectFail_ = true;
                              engine::MainThread::Wake();
                              return;
                            }
                            std::vector<asio::ip::address> addrs;
                            for (auto& r : results) addrs.push_back(r.endpoint().address());
                            std::uniform_int_distribution<size_t> d(0, addrs.size() - 1);
                            if (!startConnect(addrs[d(impl_->pick)])) {
                              connecting_ = false;
                              triggerConnectFail_ = true;
                            }
                          });
  return false;
}

bool TCPConn::Connected() const {
  std::lock_guard lock(mutex_);
  return lostUnreported_ || (impl_->client && impl_->socketConnected && impl_->client->is_open());
}

void TCPConn::StartReadLocked() {
  auto sock = impl_->client;
  if (!sock) return;
  int received = bufReceived_;
  sock->async_read_some(asio::buffer(buf_.data() + received, BUFFER_SIZE - received),
                        [this, sock](const boost::system::error_code& err, size_t n) {
                          std::lock_guard lock(mutex_);
                          if (impl_->client != sock) return;
                          bool disconnect = triggerDisconnect_;
                          if (!err && n >= 1) {
                            bufReceived_ += static_cast<int>(n);
                            receivedData_ = true;
                          } else {
                            if (!triggerDisconnect_) lostUnreported_ = true;
                            triggerDisconnect_ = true;
                            disconnect = true;
                          }
                          if (disconnect) CloseClientLocked();
                          engine::MainThread::Wake();  // the next frame's Update reads it
                        });
}

void TCPConn::CloseClientLocked() {
  if (!impl_ || !impl_->client) return;
  boost::system::error_code ignore;
  impl_->client->shutdown(tcp::socket::shutdown_both, ignore);
  impl_->client->close(ignore);
  impl_->socketConnected = false;
}

void TCPConn::DeliverDisconnectLocked() {
  impl_->client.reset();
  impl_->socketConnected = false;
  triggerDisconnect_ = false;
  lostUnreported_ = false;
  // Bytes of an ended stream can never complete a frame.
  bufReceived_ = 0;
  receivedData_ = false;
  onDisconnect();
}

void TCPConn::DropUnannounced() {
  std::lock_guard lock(mutex_);
  if (impl_->resolver) impl_->resolver->cancel();
  CloseClientLocked();
  impl_->client.reset();
  impl_->resolver.reset();
  triggerConnect_ = triggerDisconnect_ = false;
  bufReceived_ = 0;
  receivedData_ = false;
  lostUnreported_ = false;
  connecting_ = false;
}

void TCPConn::Disconnect() {
  std::lock_guard lock(mutex_);
  if (connecting_ || triggerConnect_) {
    // An attempt nobody has heard of yet ends unseen: left to complete, it would bring up a connection
    // after the caller gave it up (and reported it failed).
    DropUnannounced();
  } else if (impl_->client && impl_->socketConnected && impl_->client->is_open()) {
    CloseClientLocked();
    triggerDisconnect_ = true;
  }
  // Asked for: from now on the caller sees no connection, while the handlers still hear of the end.
  lostUnreported_ = false;
  connecting_ = false;
}

void TCPConn::Write(uint8_t* data, int offset, int len) {
  std::lock_guard lock(mutex_);
  auto sock = impl_->client;
  if (!sock || !impl_->socketConnected || !sock->is_open() || len <= 0) return;
  // Not asio::write: once a read is under way the socket is non-blocking inside asio, and its
  // synchronous write then waits without end for a peer that takes nothing (a dead link fills the
  // buffers), holding the frame and this lock. The send time-out bounds each wait for progress.
  const int fd = sock->native_handle();
  const uint8_t* p = data + offset;
  size_t left = static_cast<size_t>(len);
  bool failed = false;
  while (left > 0) {
    const ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd w{fd, POLLOUT, 0};
      int ready;
      do {
        ready = ::poll(&w, 1, kSendTimeoutMs);
      } while (ready < 0 && errno == EINTR);
      if (ready > 0) continue;  // room again, or an error the next send reports
    }
    failed = true;
    break;
  }
  if (failed) {
    // No read may be outstanding (a handler inside Update() writing): report the end from here.
    CloseClientLocked();
    if (!triggerDisconnect_) lostUnreported_ = true;
    triggerDisconnect_ = true;
  }
}

void TCPConn::DiscardReceived() {
  std::lock_guard lock(mutex_);
  bufReceived_ = 0;
  receivedData_ = false;
}

void TCPConn::FailConnection(const std::string& reason) {
  std::lock_guard lock(mutex_);
  DiscardReceived();
  if (impl_->client) {
    CloseClientLocked();
    if (!triggerDisconnect_) lostUnreported_ = true;
    triggerDisconnect_ = true;
  }
  connecting_ = false;
  OnErrorCallback.Call(reason);
}

void TCPConn::Update() {
  std::lock_guard lock(mutex_);
  if (triggerDisconnect_) DeliverDisconnectLocked();
  if (triggerConnect_) {
    triggerConnect_ = false;
    onConnect();
  }
  if (triggerConnectFail_) {
    impl_->client.reset();
    impl_->socketConnected = false;
    triggerConnectFail_ = false;
    connecting_ = false;
    onConnectFail();
  }
  if (receivedData_) {
    int received = bufReceived_;
    int consumed = onRecv(buf_.data(), received);
    if (!receivedData_) return;  // the handler failed or ended the connection
    if (consumed >= 1) {
      consumed = std::min(consumed, received);
      std::memmove(buf_.data(), buf_.data() + consumed, static_cast<size_t>(received - consumed));
      bufReceived_ = received - consumed;
    }
    if (bufReceived_ < BUFFER_SIZE) {
      if (impl_->client && impl_->socketConnected && impl_->client->is_open()) StartReadLocked();
      receivedData_ = false;
    } else {
      // A frame larger than the whole buffer can never be read: fail instead of stalling.
      FailConnection("receive buffer full: frame larger than " + std::to_string(BUFFER_SIZE) + " bytes");
    }
  }
}

std::optional<std::string> TCPConn::LastSuccessfulIP() const {
  std::lock_guard lock(mutex_);
  return lastSuccessfulIP_;
}

void TCPConn::onConnect() {
  if (!OnConnectCallback.Empty()) OnConnectCallback.Call();
}
void TCPConn::onConnectFail() {
  if (!OnConnectFailCallback.Empty()) OnConnectFailCallback.Call();
}
void TCPConn::onDisconnect() {
  if (!OnDisconnectCallback.Empty()) OnDisconnectCallback.Call();
}
int TCPConn::onRecv(uint8_t* buf, int readCount) {
  if (OnRecvCallback.Empty()) return readCount;
  return OnRecvCallback.CallLast(readCount, buf, readCount);
}

}  // namespace tmb
