#include "tools/loopback_https/loopback_listener.h"

#include <sys/socket.h>

#include <atomic>
#include <iterator>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace tmb::loopback {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct LoopbackListener::Impl {
  // One accepted connection. `open` turns false, under the mutex, just before its socket closes,
  // so Stop never shuts down a descriptor number the system has handed to someone else.
  struct Connection {
    std::thread thread;
    int fd = -1;
    bool open = true;
    bool done = false;
  };

  Handler handler;
  std::unique_ptr<asio::ssl::context> tls;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  uint16_t port = 0;
  std::atomic<bool> stopping{false};
  std::thread accept_thread;
  mutable std::mutex mutex;
  std::list<Connection> connections;  // guarded by mutex
  size_t accepted = 0;                // guarded by mutex

  void AcceptNext() {
    acceptor.async_accept([this](const beast::error_code& ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
      if (!ec) Adopt(std::move(socket));
      AcceptNext();
    });
  }

  void Adopt(tcp::socket socket) {
    std::list<Connection> finished;
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
      // Join the threads of connections that ended, so a long run does not pile them up.
      for (auto it = connections.begin(); it != connections.end();) {
        auto next = std::next(it);
        if (it->done) finished.splice(finished.end(), connections, it);
        it = next;
      }
      ++accepted;
      Connection& connection = connections.emplace_back();
      connection.fd = socket.native_handle();
      try {
        connection.thread =
            std::thread([this, c = &connection, s = std::move(socket)]() mutable { Run(*c, std::move(s)); });
      } catch (const std::system_error&) {
        // No thread for it: the socket went with the failed lambda and is closed already.
        connections.pop_back();
      }
    }
    for (auto& c : finished) c.thread.join();
  }

  template <typename Stream>
  void Exchange(Stream& stream) {
    beast::flat_buffer buffer;
    for (;;) {
      Request request;
      beast::error_code ec;
      http::read(stream, buffer, request, ec);
      if (ec) return;
      Response response = handler(request);
      if (!request.keep_alive()) response.keep_alive(false);
      const bool again = response.keep_alive();
      http::write(stream, response, ec);
      if (ec || !again) return;
    }
  }

  void Run(Connection& connection, tcp::socket socket) {
    beast::error_code ec;
    if (tls) {
      asio::ssl::stream<tcp::socket> stream(std::move(socket), *tls);
      try {
        stream.handshake(asio::ssl::stream_base::server, ec);
        if (!ec) {
          Exchange(stream);
          stream.shutdown(ec);
        }
      } catch (...) {
        // A throwing handler ends only its own connection.
      }
      Close(connection, stream.next_layer());
    } else {
      try {
        Exchange(socket);
        socket.shutdown(tcp::socket::shutdown_both, ec);
      } catch (...) {
        // As above.
      }
      Close(connection, socket);
    }
  }

  void Close(Connection& connection, tcp::socket& socket) {
    std::lock_guard lock(mutex);
    connection.open = false;
    beast::error_code ec;
    socket.close(ec);
    connection.done = true;
  }
};

LoopbackListener::LoopbackListener(Handler handler, std::optional<Tls> tls)
    : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  if (tls) {
    impl_->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    impl_->tls->use_certificate_chain(asio::buffer(tls->certificate_pem));
    impl_->tls->use_private_key(asio::buffer(tls->key_pem), asio::ssl::context::pem);
  }
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  impl_->AcceptNext();
  impl_->accept_thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

LoopbackListener::~LoopbackListener() {
  Stop();
}

uint16_t LoopbackListener::Port() const {
  return impl_->port;
}

bool LoopbackListener::Secure() const {
  return impl_->tls != nullptr;
}

size_t LoopbackListener::Accepted() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->accepted;
}

void LoopbackListener::Stop() {
  if (impl_->stopping.exchange(true)) return;
  // Closing the acceptor on its own thread ends the pending accept, and with it the accept thread.
  asio::post(impl_->io, [impl = impl_.get()] {
    beast::error_code ec;
    impl->acceptor.close(ec);
  });
  if (impl_->accept_thread.joinable()) impl_->accept_thread.join();
  std::list<Impl::Connection> all;
  {
    std::lock_guard lock(impl_->mutex);
    // Wakes reads blocked on a client that keeps its connection open.
    for (auto& c : impl_->connections)
      if (c.open) ::shutdown(c.fd, SHUT_RDWR);
    all.splice(all.end(), impl_->connections);
  }
  for (auto& c : all) c.thread.join();
}

}  // namespace tmb::loopback
