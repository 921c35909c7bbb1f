/*
 * Serves scripted TLS WebSocket connections with blocking calls: one thread accepts, and each
 * accepted socket gets a thread that does the TLS handshake, records the upgrade request, runs the
 * script against a peer wrapper and then closes. The lock covers the connection and descriptor
 * lists, which several threads touch; the handler list belongs to the accept thread until the
 * destructor has joined it. Shutdown keeps a fixed order: set the flag, wake the accept, join its
 * thread, cut the sockets, join the handlers.
 */
#include "tests/support/wss_test_server.h"

#include <sys/socket.h>

namespace tmb::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;

WssTestServer::WssTestServer(Script script, const TestCertificate* cert)
    : script_(std::move(script)), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
  cert_ = cert ? *cert : TestCertificate::Make();
  ssl_.use_certificate_chain(asio::buffer(cert_.cert_pem));
  ssl_.use_private_key(asio::buffer(cert_.key_pem), asio::ssl::context::pem);
  port_ = acceptor_.local_endpoint().port();
  // Started last, in the body, because Serve uses members declared after thread_, and these are
  // constructed by now.
  thread_ = std::thread([this] { Serve(); });
}

WssTestServer::~WssTestServer() {
  stopping_ = true;
  boost::system::error_code ec;
  tcp::socket poke(io_);
  // Serve blocks in accept, so a throwaway connection wakes it; stopping_ is already set, so it
  // leaves instead of starting a handler.
  poke.connect(acceptor_.local_endpoint(), ec);
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(mutex_);
    for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : handlers_) t.join();
}

std::string WssTestServer::Url(const std::string& path) const {
  return "wss://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<WssTestServer::Connection> WssTestServer::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

void WssTestServer::Serve() {
  int index = 0;
  while (!stopping_) {
    boost::system::error_code ec;
    tcp::socket sock(io_);
    acceptor_.accept(sock, ec);
    if (ec || stopping_) break;
    {
      std::lock_guard lock(mutex_);
      fds_.push_back(sock.native_handle());
    }
    // Indexes follow the order of accepting, while connections_ fills as requests arrive, so the
    // two orders can differ.
    handlers_.emplace_back([this, s = std::move(sock), i = index++]() mutable { Handle(std::move(s), i); });
  }
}

namespace {

class BeastPeer : public WssTestServer::Peer {
 public:
  explicit BeastPeer(websocket::stream<asio::ssl::stream<tcp::socket>>& ws) : ws_(ws) {}
  void SendText(const std::string& text) override {
    ws_.text(true);
    ws_.write(asio::buffer(text));
  }
  void SendBinary(const std::string& data) override {
    ws_.binary(true);
    ws_.write(asio::buffer(data));
  }
  std::string Receive() override {
    beast::flat_buffer b;
    boost::system::error_code ec;
    ws_.read(b, ec);
    if (ec) {
      // The close frame counts even when the TLS teardown after it was not clean.
      closeCode_ = ws_.reason().code != websocket::close_code::none ? ws_.reason().code : 1006;
      return "";
    }
    return beast::buffers_to_string(b.data());
  }
  int CloseCode() override { return closeCode_; }
  void SendRaw(const std::string& bytes) override { asio::write(ws_.next_layer(), asio::buffer(bytes)); }
  std::pair<int, std::string> ReceiveRawFrame() override {
    boost::system::error_code ec;
    auto read = [&](size_t n) {
      std::string out(n, '\0');
      if (n) asio::read(ws_.next_layer(), asio::buffer(out), ec);
      return out;
    };
    const std::string h = read(2);
    if (ec) return {-1, ""};
    uint64_t len = static_cast<uint8_t>(h[1]) & 0x7F;
    // A 7-bit length of 126 means two more length bytes and 127 means eight, highest byte first:
    // 01 00 gives 256.
    if (len >= 126) {
      const std::string e = read(len == 126 ? 2 : 8);
      len = 0;
      for (char c : e) len = (len << 8) | static_cast<uint8_t>(c);
    }
    // An unmasked frame gets a zero mask, so the XOR below leaves its payload as it is.
    const std::string mask = (static_cast<uint8_t>(h[1]) & 0x80) ? read(4) : std::string(4, '\0');
    std::string payload = read(static_cast<size_t>(len));
    if (ec) return {-1, ""};
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i & 3]);
    return {static_cast<uint8_t>(h[0]) & 0x0F, payload};
  }

 private:
  websocket::stream<asio::ssl::stream<tcp::socket>>& ws_;
  int closeCode_ = 1006;
};

}  // namespace

void WssTestServer::Handle(tcp::socket sock, int index) {
  websocket::stream<asio::ssl::stream<tcp::socket>> ws(std::move(sock), ssl_);
  boost::system::error_code ec;
  ws.next_layer().handshake(asio::ssl::stream_base::server, ec);
  if (ec) return;
  beast::flat_buffer buffer;
  http::request<http::string_body> req;
  // The upgrade request is read here rather than by accept, so its target and authorization are
  // recorded before the client sees the handshake succeed.
  http::read(ws.next_layer(), buffer, req, ec);
  if (ec) return;
  Connection c{std::string(req.target()), std::string(req[http::field::authorization]), index};
  {
    std::lock_guard lock(mutex_);
    connections_.push_back(c);
  }
  ws.accept(req, ec);
  if (ec) return;
  BeastPeer peer(ws);
  // A script that throws, as when a send fails, ends the connection without a close frame.
  try {
    script_(c, peer);
  } catch (const std::exception&) {
    return;
  }
  ws.close(websocket::close_code::normal, ec);
  // Drain until the client answers the close.
  for (;;) {
    beast::flat_buffer b;
    ws.read(b, ec);
    if (ec) break;
  }
}

}  // namespace tmb::testing
