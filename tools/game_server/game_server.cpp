#include "tools/game_server/game_server.h"

// clang-format off
#include <utility>  // before Asio: its headers miss it on this compiler
// clang-format on

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <set>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <nlohmann/json.hpp>

#include "engine/base/base64.h"
#include "net/datacheck.tmb.h"
#include "net/echo.tmb.h"
#include "net/https/codec.h"
#include "net/login.tmb.h"
#include "protocol/message_table.h"
#include "protocol/messages_fwd.tmb.h"
#include "tools/loopback_https/https_server.h"

namespace tmb::loopback {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;

namespace {

// The message's bytes without field `field` (every occurrence, at the top level), and with `value` as
// that field's varint when one is given. A body that does not parse is left as it is.
std::vector<uint8_t> RewriteField(const std::vector<uint8_t>& body, int32_t field,
                                  std::optional<int64_t> value) {
  std::vector<uint8_t> out;
  size_t at = 0;
  auto varint = [&](uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64 && at < body.size(); shift += 7) {
      const uint8_t b = body[at++];
      v |= uint64_t{b & 0x7fu} << shift;
      if ((b & 0x80u) == 0) return true;
    }
    return false;
  };
  auto put = [&out](uint64_t v) {
    do {
      uint8_t b = v & 0x7fu;
      v >>= 7;
      if (v) b |= 0x80u;
      out.push_back(b);
    } while (v);
  };
  while (at < body.size()) {
    const size_t start = at;
    uint64_t tag = 0, n = 0;
    if (!varint(tag)) return body;
    switch (tag & 7u) {
      case 0:
        if (!varint(n)) return body;
        break;
      case 1:
        at += 8;
        break;
      case 2:
        if (!varint(n) || n > body.size() - std::min(at, body.size())) return body;
        at += n;
        break;
      case 5:
        at += 4;
        break;
      default:
        return body;
    }
    if (at > body.size()) return body;
    if (static_cast<int64_t>(tag >> 3) != field)
      out.insert(out.end(), body.begin() + start, body.begin() + at);
  }
  if (value) {
    put(static_cast<uint64_t>(field) << 3);
    put(static_cast<uint64_t>(*value));
  }
  return out;
}

// A session token in the game service's form: 32 random bytes, Base64url without padding (43
// characters), as the account relay's tickets are.
std::string RandomToken() {
  std::vector<uint8_t> b(32);
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1)
    throw std::runtime_error("secure random source failed");
  return base::Base64Encode(b, base::Base64Form::kUrlUnpadded);
}

void PutVarint(std::vector<uint8_t>& out, int32_t v) {
  uint64_t u = static_cast<uint64_t>(static_cast<int64_t>(v));
  while (u >= 0x80) {
    out.push_back(static_cast<uint8_t>(u | 0x80));
    u >>= 7;
  }
  out.push_back(static_cast<uint8_t>(u));
}

enum class VarintRead { kComplete, kIncomplete, kMalformed };

// Reads a varint from [p, end). One of more than ten bytes is malformed: the caller drops the client.
VarintRead GetVarint(const uint8_t*& p, const uint8_t* end, int32_t& v) {
  uint64_t r = 0;
  for (int i = 0; i < 10; ++i) {
    if (p >= end) return VarintRead::kIncomplete;
    uint8_t b = *p++;
    r |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
    if (b < 0x80) {
      v = static_cast<int32_t>(r);
      return VarintRead::kComplete;
    }
  }
  return VarintRead::kMalformed;
}

// The largest request body taken: a larger HTTPS body is answered 413, a larger TCP frame drops its
// client.
constexpr uint32_t kRequestBodyLimit = 1 << 20;

struct TcpClient {
  tcp::socket socket;
  std::mutex writeMutex;
  uint8_t serverKey[128];
  uint8_t up[64] = {}, down[64] = {};
  int upIndex = 0, downIndex = 0;
  bool scrambled = false;
  bool keyed = false;
  std::vector<std::vector<uint8_t>> heldWrites;  // written once the client's key is known

  explicit TcpClient(tcp::socket s) : socket(std::move(s)) {}

  void Scramble(std::vector<uint8_t>& b) {
    if (!scrambled) return;
    for (auto& p : b) {
      p = down[downIndex] ^ p;
      down[downIndex] = p;
      downIndex = (downIndex + 1) % 64;
    }
  }
  void Unscramble(uint8_t* b, size_t n) {
    if (!scrambled) return;
    for (size_t i = 0; i < n; ++i) {
      uint8_t c = b[i];
      uint8_t k = up[upIndex];
      up[upIndex] = c;
      b[i] = k ^ c;
      upIndex = (upIndex + 1) % 64;
    }
  }
  // Writes plain frame bytes (scrambled here); `cut` > 0 sends only that many and closes.
  void Write(std::vector<uint8_t> bytes, size_t cut = 0) {
    std::lock_guard lock(writeMutex);
    if (!keyed) {
      heldWrites.push_back(std::move(bytes));
      return;
    }
    WriteKeyed(std::move(bytes), cut);
  }
  // Under writeMutex, once keyed.
  void WriteKeyed(std::vector<uint8_t> bytes, size_t cut = 0) {
    Scramble(bytes);
    boost::system::error_code ec;
    if (cut > 0 && cut < bytes.size()) {
      asio::write(socket, asio::buffer(bytes.data(), cut), ec);
      socket.shutdown(tcp::socket::shutdown_both, ec);
      return;
    }
    asio::write(socket, asio::buffer(bytes), ec);
  }
};

std::vector<uint8_t> FrameBytes(const GameFrame& f) {
  std::vector<uint8_t> out;
  PutVarint(out, f.id);
  PutVarint(out, static_cast<int32_t>(f.body.size()));
  out.insert(out.end(), f.body.begin(), f.body.end());
  return out;
}

}  // namespace

ServerCertificate ServerCertificate::Make() {
  loopback::LoopbackCertificate made = loopback::LoopbackCertificate::Make();
  return {std::move(made.certificate_pem), std::move(made.key_pem)};
}

const ServerCertificate& ServerCertificate::ForProcess() {
  static const ServerCertificate made = Make();
  return made;
}

std::string ServerCertificate::PinOf(const std::string& certificatePem) {
  return loopback::LoopbackCertificate::PinOf(certificatePem);
}

struct GameSessions {
  std::mutex mutex;
  std::map<std::string, std::string> tokens;  // token -> identity
  int guests = 0;
  int64_t lastSequence = 0;  // of the realtime events pushed so far
};

struct GameServer::Impl {
  Options options;
  ServerCertificate cert;
  std::shared_ptr<GameSessions> sessions;
  std::shared_ptr<const ZuroveRpcCodec> codec;
  asio::io_context io;
  std::unique_ptr<tcp::acceptor> tcpAcceptor, httpsAcceptor;
  std::unique_ptr<asio::ssl::context> ssl;
  std::atomic<bool> stopping{false};
  std::thread tcpThread, httpsThread;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<int32_t, GameHandler> handlers;
  struct Fault {
    int32_t field = 0;
    std::optional<int64_t> value;
  };
  std::multimap<int32_t, Fault> faults;
  // The requests whose connection drops on their coming: handled first or not.
  std::multimap<int32_t, bool> drops;
  FileHandler files;
  std::vector<GameRequest> received;
  std::vector<std::thread> connections;
  std::vector<int> fds;
  std::vector<std::shared_ptr<TcpClient>> tcpClients;
  struct Event {
    int64_t sequence;
    std::string type;
    Json payload;
  };
  std::vector<Event> events;
  // One per open realtime channel: called under `mutex` once an event is pushed.
  std::vector<const std::function<void()>*> realtimeWakes;

  GameHandler HandlerFor(int32_t id) {
    std::lock_guard lock(mutex);
    auto it = handlers.find(id);
    return it == handlers.end() ? GameHandler() : it->second;
  }
  // The answer's replies as the faults set for them make them.
  void ApplyFaults(GameAnswer& a) {
    std::lock_guard lock(mutex);
    for (GameFrame& f : a.frames)
      for (auto [it, end] = faults.equal_range(f.id); it != end; ++it)
        f.body = RewriteField(f.body, it->second.field, it->second.value);
  }
  std::optional<bool> TakeDrop(int32_t id) {
    std::lock_guard lock(mutex);
    auto it = drops.find(id);
    if (it == drops.end()) return std::nullopt;
    const bool handled = it->second;
    drops.erase(it);
    return handled;
  }
  void Record(const GameRequest& r) {
    {
      std::lock_guard lock(mutex);
      received.push_back(r);
    }
    changed.notify_all();
  }
  void Track(int fd) {
    std::lock_guard lock(mutex);
    fds.push_back(fd);
  }
  void Spawn(std::function<void()> f) {
    std::lock_guard lock(mutex);
    connections.emplace_back(std::move(f));
  }

  // ---- TCP ----
  void ServeTcp() {
    while (!stopping) {
      boost::system::error_code ec;
      tcp::socket sock(io);
      tcpAcceptor->accept(sock, ec);
      if (ec || stopping) return;
      Track(sock.native_handle());
      auto client = std::make_shared<TcpClient>(std::move(sock));
      {
        std::lock_guard lock(mutex);
        tcpClients.push_back(client);
      }
      Spawn([this, client] { TcpSession(client); });
    }
  }

  void TcpSession(std::shared_ptr<TcpClient> c) {
    RAND_bytes(c->serverKey, 128);
    uint8_t x = 0;
    for (uint8_t b : c->serverKey) x ^= b;
    if (((x & 1) == 1) != options.scrambled) c->serverKey[0] ^= 1;
    c->scrambled = options.scrambled;
    boost::system::error_code ec;
    asio::write(c->socket, asio::buffer(c->serverKey, 128), ec);
    if (ec) return;
    uint8_t clientKey[128];
    asio::read(c->socket, asio::buffer(clientKey, 128), ec);
    if (ec) return;
    {
      std::lock_guard lock(c->writeMutex);
      for (int i = 0; i < 64; ++i) {
        c->up[i] = c->serverKey[i] ^ clientKey[i];
        c->down[i] = c->serverKey[64 + i] ^ clientKey[64 + i];
      }
      c->keyed = true;
      // Under the same lock as the keying: a push from another thread cannot pass what waited.
      for (auto& h : std::exchange(c->heldWrites, {})) c->WriteKeyed(std::move(h));
    }
    std::vector<uint8_t> buffer;
    uint8_t chunk[4096];
    while (!stopping) {
      size_t n = c->socket.read_some(asio::buffer(chunk), ec);
      if (ec || n == 0) return;
      c->Unscramble(chunk, n);
      buffer.insert(buffer.end(), chunk, chunk + n);
      for (;;) {
        const uint8_t* p = buffer.data();
        const uint8_t* end = p + buffer.size();
        int32_t id = 0, size = 0;
        VarintRead read = GetVarint(p, end, id);
        if (read == VarintRead::kComplete) read = GetVarint(p, end, size);
        if (read == VarintRead::kMalformed ||
            (read == VarintRead::kComplete &&
             (size < 0 || static_cast<uint32_t>(size) > kRequestBodyLimit))) {
          // A frame no client of the game sends: this client goes, the server goes on.
          std::fprintf(stderr, "loopback game server: malformed frame from a TCP client; dropped\n");
          c->socket.shutdown(tcp::socket::shutdown_both, ec);
          return;
        }
        if (read == VarintRead::kIncomplete || end - p < size) break;
        GameRequest r{"tcp", id, std::vector<uint8_t>(p, p + size), ""};
        buffer.erase(buffer.begin(), buffer.begin() + ((p - buffer.data()) + size));
        Record(r);
        if (!Answer(r, [&](const GameAnswer& a) {
              std::vector<uint8_t> all;
              for (auto& f : a.frames) {
                auto b = FrameBytes(f);
                all.insert(all.end(), b.begin(), b.end());
              }
              c->Write(std::move(all), a.cutAfterBytes);
              return a.cutAfterBytes == 0;
            })) {
          c->socket.shutdown(tcp::socket::shutdown_both, ec);
          return;
        }
      }
    }
  }

  // Runs the scripted exchange; `deliver` sends the frames and answers whether to go on.
  bool Answer(const GameRequest& r, const std::function<bool(const GameAnswer&)>& deliver) {
    const std::optional<bool> drop = TakeDrop(r.id);
    if (drop && !*drop) return false;
    GameHandler h = HandlerFor(r.id);
    if (!h) return !drop;
    GameAnswer a;
    try {
      a = h(r);
    } catch (const std::exception& e) {
      // A script that fails (a malformed request, a missing file) drops the connection instead of
      // ending the whole process from a server thread.
      std::fprintf(stderr, "loopback game server: handler of %d failed: %s\n", r.id, e.what());
      return false;
    }
    if (a.delaySeconds > 0) {
      auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(a.delaySeconds);
      while (!stopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (a.dropConnection || drop) return false;
    if (a.silent) return true;
    ApplyFaults(a);
    return deliver(a);
  }

  // ---- HTTPS ----
  void ServeHttps() {
    while (!stopping) {
      boost::system::error_code ec;
      tcp::socket sock(io);
      httpsAcceptor->accept(sock, ec);
      if (ec || stopping) return;
      // A reply goes out in records of 16 KiB: each would otherwise wait for the client's
      // acknowledgement of the one before.
      sock.set_option(tcp::no_delay(true), ec);
      Track(sock.native_handle());
      // Each session runs on an io_context of its own, which its realtime channel runs.
      const int fd = sock.release(ec);
      if (ec) continue;
      Spawn([this, fd] {
        asio::io_context sessionIo;
        boost::system::error_code assigned;
        tcp::socket own(sessionIo);
        own.assign(tcp::v4(), fd, assigned);
        if (assigned) {
          ::close(fd);
          return;
        }
        HttpsSession(std::move(own), sessionIo);
      });
    }
  }

  std::string Bearer(const http::request<http::string_body>& req) {
    std::string auth(req[http::field::authorization]);
    if (auth.rfind("Bearer ", 0) != 0) return "";
    return auth.substr(7);
  }

  std::optional<std::string> IdentityOf(const std::string& token) {
    std::lock_guard lock(sessions->mutex);
    auto it = sessions->tokens.find(token);
    if (it == sessions->tokens.end()) return std::nullopt;
    return it->second;
  }

  http::response<http::string_body> Text(int status, std::string body, unsigned version, bool keepAlive) {
    http::response<http::string_body> res{static_cast<http::status>(status), version};
    res.set(http::field::content_type, "application/json");
    res.keep_alive(keepAlive);
    res.body() = std::move(body);
    res.prepare_payload();
    return res;
  }

  std::optional<std::string> File(const std::string& path) {
    FileHandler handler;
    {
      std::lock_guard lock(mutex);
      handler = files;
    }
    return handler ? handler(path) : std::nullopt;
  }

  std::optional<RelayTarget> Relay() {
    std::lock_guard lock(mutex);
    return options.relay;
  }

  http::response<http::string_body> RelayReply(const http::request<http::string_body>& req,
                                               const RelayTarget& relay) {
    RelayCall call{std::string(req.method_string()),
                   std::string(req.target()),
                   req.body(),
                   std::string(req["X-Tamblet-Version"]),
                   std::string(req[http::field::content_type]),
                   std::string(req[http::field::authorization])};
    RelaySessions known;
    known.identityOf = [this](const std::string& token) { return IdentityOf(token); };
    known.add = [this](const std::string& token, const std::string& identity) {
      std::lock_guard lock(sessions->mutex);
      sessions->tokens[token] = identity;
    };
    known.drop = [this](const std::string& token) {
      std::lock_guard lock(sessions->mutex);
      sessions->tokens.erase(token);
    };
    RelayExchange answer = RelayThrough(relay, call, known);
    return Text(answer.status, std::move(answer.body), req.version(), req.keep_alive());
  }

  http::response<http::string_body> GameRequestReply(const http::request<http::string_body>& req) {
    auto bad = [&](int status, const char* what) {
      return Text(status, Json{{"error", what}}.dump(), req.version(), req.keep_alive());
    };
    Json env;
    try {
      env = Json::parse(req.body());
    } catch (...) {
      return bad(400, "invalid json");
    }
    // Compared as JSON: a version of another type is refused, where reading it as a number throws.
    if (!env.is_object() || !env.contains("version") || env["version"] != 1 || !env.contains("request_id") ||
        !env["request_id"].is_string() || !env.contains("type") || !env["type"].is_string() ||
        !env.contains("payload") || !env["payload"].is_object())
      return bad(400, "invalid envelope");
    const std::string type = env["type"];
    // Only requests go to the server: a reply or a notification sent as one is refused.
    if (MessageKindOf(type) != MessageKind::kRequest) return bad(400, "not a request");
    std::vector<uint8_t> bytes;
    int32_t id = 0;
    try {
      id = codec->MessageTag(type);
      bytes = codec->Encode(type, env["payload"]);
    } catch (const std::exception&) {
      return bad(400, "unknown message");
    }
    const std::string bearer = Bearer(req);
    std::optional<std::string> identity = bearer.empty() ? std::nullopt : IdentityOf(bearer);
    std::optional<std::string> issued;
    if (type == "M_ReqLogin") {
      if (!identity) {
        std::lock_guard lock(sessions->mutex);
        identity = "guest-" + std::to_string(++sessions->guests);
        issued = RandomToken();
        sessions->tokens[*issued] = *identity;
      }
    } else if (!identity && type != "M_ReqCheckData" && type != "M_ReqGetData") {
      // The data files are checked and fetched before the log-in; everything else needs a session.
      return bad(401, "unauthorized");
    }
    GameRequest r{"https", id, bytes, identity.value_or("")};
    Record(r);
    GameAnswer answer;
    bool any = false;
    bool alive = Answer(r, [&](const GameAnswer& a) {
      answer = a;
      any = true;
      return true;
    });
    if (!alive) return bad(503, "dropped");
    if (any && answer.httpStatus != 200) return bad(answer.httpStatus, "scripted failure");
    // The reply's text is written as it is made, each payload straight from its bytes: a tree of a
    // large list, built and then dumped, was most of what a reply cost beside the same over TCP.
    std::string messages;
    std::optional<std::string> eventAfter;
    for (const auto& f : answer.frames) {
      const std::string& name = codec->MessageName(f.id);
      messages += messages.empty() ? "{\"type\":" : ",{\"type\":";
      messages += Json(name).dump();
      messages += ",\"payload\":";
      if (name == "M_RpyLogin" || name == "M_RpyEchoMsg") {
        Json payload = codec->Decode(f.id, f.body);
        if (name == "M_RpyLogin" && identity) payload["kakaoid"] = *identity;
        auto m = payload.find("msgstr");
        if (name == "M_RpyEchoMsg" && m != payload.end() && m->is_string() &&
            m->get<std::string>().rfind("SceneDataEnd,", 0) == 0) {
          std::lock_guard lock(sessions->mutex);
          eventAfter = std::to_string(sessions->lastSequence);
        }
        messages += payload.dump();
      } else {
        messages += codec->DecodeText(f.id, f.body);
      }
      messages += '}';
    }
    std::string out = "{\"version\":1,\"request_id\":" + env["request_id"].dump();
    if (issued) out += ",\"session_token\":" + Json(*issued).dump();
    if (eventAfter) out += ",\"event_after\":" + Json(*eventAfter).dump();
    out.reserve(out.size() + messages.size() + 16);
    out += ",\"messages\":[";
    out += messages;
    out += "]}";
    return Text(200, std::move(out), req.version(), req.keep_alive());
  }

  void HttpsSession(tcp::socket sock, asio::io_context& sessionIo) {
    beast::ssl_stream<tcp::socket> stream(std::move(sock), *ssl);
    boost::system::error_code ec;
    stream.handshake(asio::ssl::stream_base::server, ec);
    if (ec) return;
    // A request that is not taken is answered and the connection ends; what the client still sends
    // of it is read first (to a bound), so that closing on unread bytes does not reset the
    // connection before the client has read the answer.
    auto refuse = [&](int status, const char* what) {
      http::response<http::string_body> res = Text(status, Json{{"error", what}}.dump(), 11, false);
      http::write(stream, res, ec);
      if (ec) return;
      char scratch[16384];
      for (size_t drained = 0; drained < 16 * kRequestBodyLimit;) {
        drained += stream.read_some(asio::buffer(scratch), ec);
        if (ec) return;
      }
    };
    beast::flat_buffer buffer;
    while (!stopping) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(kRequestBodyLimit);
      http::read(stream, buffer, parser, ec);
      if (ec == http::error::body_limit) return refuse(413, "body too large");
      if (ec == http::error::header_limit) return refuse(431, "header too large");
      if (ec == http::error::end_of_stream || ec == http::error::partial_message) return;
      if (ec.category() == http::make_error_code(http::error::bad_method).category())
        return refuse(400, "malformed request");
      if (ec) return;
      http::request<http::string_body> req = parser.release();
      std::string target(req.target());
      std::string path = target.substr(0, target.find('?'));
      if (websocket::is_upgrade(req) && path == "/api/v1/realtime") {
        Realtime(std::move(stream), req, sessionIo);
        return;
      }
      http::response<http::string_body> res;
      if (req.method() == http::verb::get && path == "/readyz") {
        res = Text(200, "{\"ready\":true}", req.version(), req.keep_alive());
      } else if (req.method() == http::verb::post && path == "/api/v1/game/request") {
        res = GameRequestReply(req);
      } else if (path.rfind("/cbt/account/", 0) == 0 && Relay()) {
        res = RelayReply(req, *Relay());
      } else if (std::optional<std::string> file =
                     req.method() == http::verb::get ? File(path) : std::nullopt) {
        res = Text(200, std::move(*file), req.version(), req.keep_alive());
        res.set(http::field::content_type, "image/png");
      } else {
        res = Text(404, "{}", req.version(), req.keep_alive());
      }
      http::write(stream, res, ec);
      if (ec || !req.keep_alive()) return;
    }
  }

  // The realtime channel: events pushed as they come, while a read stays pending all along, so that
  // a close frame from the client is answered as RFC 6455 asks (the stream sends the answering close
  // itself) and the client's close waits for nothing.
  void Realtime(beast::ssl_stream<tcp::socket> stream, const http::request<http::string_body>& req,
                asio::io_context& sessionIo) {
    std::string target(req.target());
    int64_t after = 0;
    auto q = target.find("after=");
    if (q != std::string::npos) after = std::atoll(target.c_str() + q + 6);
    websocket::stream<beast::ssl_stream<tcp::socket>> ws(std::move(stream));
    if (!IdentityOf(Bearer(req))) {
      boost::system::error_code ec;
      http::response<http::string_body> res = Text(401, "{}", req.version(), false);
      http::write(ws.next_layer(), res, ec);
      return;
    }
    boost::system::error_code ec;
    ws.accept(req, ec);
    if (ec) return;
    ws.text(true);

    bool ended = false, writing = false, closing = false;
    beast::flat_buffer in;
    std::deque<std::string> out;
    asio::steady_timer poll(sessionIo);
    std::function<void()> readNext, writeNext, pollNext;
    auto end = [&] {
      ended = true;
      poll.cancel();
    };
    readNext = [&] {
      ws.async_read(in, [&](boost::system::error_code e, size_t) {
        if (e) return end();    // the client closed (answered already), went, or the server stops
        in.consume(in.size());  // the client has nothing to say on this channel
        readNext();
      });
    };
    writeNext = [&] {
      if (writing || out.empty() || ended || closing) return;
      writing = true;
      ws.async_write(asio::buffer(out.front()), [&](boost::system::error_code e, size_t) {
        writing = false;
        if (e) return end();
        out.pop_front();
        writeNext();
      });
    };
    pollNext = [&] {
      if (ended) return;
      if (stopping && !closing && !writing) {
        closing = true;
        ws.async_close(websocket::close_code::going_away, [&](boost::system::error_code) { end(); });
        return;
      }
      {
        std::lock_guard lock(mutex);
        for (const auto& e : events) {
          if (e.sequence <= after) continue;
          Json envelope = {{"version", 1},
                           {"sequence", std::to_string(e.sequence)},
                           {"message", Json{{"type", e.type}, {"payload", e.payload}}}};
          out.push_back(envelope.dump());
          after = e.sequence;
        }
      }
      writeNext();
      // The wait ends on its own for the server's stop, or early by a push (see `wake`).
      poll.expires_after(std::chrono::milliseconds(50));
      poll.async_wait([&](boost::system::error_code) {
        if (!ended) pollNext();
      });
    };
    // A push ends the wait at once, on this channel's own thread. One posted after the run has
    // ended is never called.
    const std::function<void()> wake = [&] {
      asio::post(sessionIo, [&] {
        if (!ended) poll.cancel();
      });
    };
    {
      std::lock_guard lock(mutex);
      realtimeWakes.push_back(&wake);
    }
    readNext();
    pollNext();
    sessionIo.run();
    std::lock_guard lock(mutex);
    std::erase(realtimeWakes, &wake);
  }
};

GameServer::GameServer(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  impl_->sessions = options.sessions ? options.sessions : std::make_shared<GameSessions>();
  impl_->codec = ZuroveRpcCodec::FromText(std::string(ZuroveWireSchema()));
  auto loopback = asio::ip::make_address("127.0.0.1");
  auto listen = [&](int port) {
    // Reuses the address, so a restarted server gets its port back while old connections linger.
    auto a = std::make_unique<tcp::acceptor>(impl_->io);
    tcp::endpoint at(loopback, static_cast<unsigned short>(port));
    a->open(at.protocol());
    a->set_option(asio::socket_base::reuse_address(true));
    a->bind(at);
    a->listen();
    return a;
  };
  // Both ports are bound before any thread starts, so a port in use fails the constructor cleanly.
  if (options.tcp) {
    impl_->tcpAcceptor = listen(options.tcpPort);
    tcpPort_ = impl_->tcpAcceptor->local_endpoint().port();
  }
  if (options.https) {
    impl_->cert = options.certificate ? *options.certificate : ServerCertificate::ForProcess();
    pin_ = ServerCertificate::PinOf(impl_->cert.certificatePem);
    if (pin_.empty()) throw std::invalid_argument("the server certificate does not parse");
    impl_->ssl = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    impl_->ssl->use_certificate_chain(asio::buffer(impl_->cert.certificatePem));
    impl_->ssl->use_private_key(asio::buffer(impl_->cert.privateKeyPem), asio::ssl::context::pem);
    impl_->httpsAcceptor = listen(options.httpsPort);
    httpsPort_ = impl_->httpsAcceptor->local_endpoint().port();
  }
  if (impl_->tcpAcceptor) impl_->tcpThread = std::thread([this] { impl_->ServeTcp(); });
  if (impl_->httpsAcceptor) impl_->httpsThread = std::thread([this] { impl_->ServeHttps(); });
}

GameServer::~GameServer() {
  Stop();
}

void GameServer::SetRelay(RelayTarget relay) {
  std::lock_guard lock(impl_->mutex);
  impl_->options.relay = std::move(relay);
}

GameServer::Options GameServer::RestartOptions() const {
  Options o;
  {
    std::lock_guard lock(impl_->mutex);
    o = impl_->options;
  }
  o.tcpPort = tcpPort_;
  o.httpsPort = httpsPort_;
  if (o.https) o.certificate = impl_->cert;
  o.sessions = impl_->sessions;
  return o;
}

std::string GameServer::RequestEndpoint() const {
  return "https://127.0.0.1:" + std::to_string(httpsPort_) + "/api/v1/game/request";
}

void GameServer::On(int32_t id, GameHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handlers[id] = std::move(handler);
}

void GameServer::ServeFiles(FileHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->files = std::move(handler);
}

void GameServer::Push(const GameFrame& frame) {
  std::vector<std::shared_ptr<TcpClient>> clients;
  {
    std::lock_guard lock(impl_->mutex);
    clients = impl_->tcpClients;
    int64_t seq = 0;
    {
      std::lock_guard sessionLock(impl_->sessions->mutex);
      seq = ++impl_->sessions->lastSequence;
    }
    impl_->events.push_back(
        {seq, impl_->codec->MessageName(frame.id), impl_->codec->Decode(frame.id, frame.body)});
    for (const auto* wake : impl_->realtimeWakes) (*wake)();
  }
  impl_->changed.notify_all();
  for (auto& c : clients) c->Write(FrameBytes(frame));
}

std::vector<GameRequest> GameServer::Received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

size_t GameServer::ReceivedCount(int32_t id) const {
  std::lock_guard lock(impl_->mutex);
  size_t n = 0;
  for (const auto& r : impl_->received) n += r.id == id;
  return n;
}

bool GameServer::WaitForRequests(int32_t id, size_t count, double seconds) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
    size_t n = 0;
    for (const auto& r : impl_->received) n += r.id == id;
    return n >= count;
  });
}

void GameServer::SetReplyFault(int32_t replyId, int32_t field, std::optional<int64_t> value) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.emplace(replyId, Impl::Fault{field, value});
}

void GameServer::ClearReplyFaults() {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.clear();
}

void GameServer::DropOnRequest(int32_t requestId, bool handled) {
  std::lock_guard lock(impl_->mutex);
  impl_->drops.emplace(requestId, handled);
}

void GameServer::DropConnections() {
  std::lock_guard lock(impl_->mutex);
  for (int fd : impl_->fds) ::shutdown(fd, SHUT_RDWR);
  impl_->fds.clear();
  impl_->tcpClients.clear();
}

void GameServer::Stop() {
  if (!impl_ || impl_->stopping.exchange(true)) return;
  boost::system::error_code ec;
  auto poke = [&](tcp::acceptor* a) {
    if (!a) return;
    tcp::socket s(impl_->io);
    s.connect(a->local_endpoint(), ec);
  };
  poke(impl_->tcpAcceptor.get());
  poke(impl_->httpsAcceptor.get());
  if (impl_->tcpThread.joinable()) impl_->tcpThread.join();
  if (impl_->httpsThread.joinable()) impl_->httpsThread.join();
  {
    std::lock_guard lock(impl_->mutex);
    for (int fd : impl_->fds) ::shutdown(fd, SHUT_RDWR);
  }
  impl_->changed.notify_all();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(impl_->mutex);
    threads.swap(impl_->connections);
  }
  for (auto& t : threads) t.join();
  // The ports go free at once, for a server started again on them.
  if (impl_->tcpAcceptor) impl_->tcpAcceptor->close(ec);
  if (impl_->httpsAcceptor) impl_->httpsAcceptor->close(ec);
}

}  // namespace tmb::loopback
