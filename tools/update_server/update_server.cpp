/*
 * Runs a small HTTPS server on a loopback port and signs test payloads with a throwaway RSA key.
 * One thread accepts connections and hands each to a thread of its own, which answers a single
 * request from the stored files and closes. Faults queued for a path are taken as requests arrive
 * and bend the reply step by step. Callers and connection threads share the files, faults and
 * request log under one mutex, and Stop wakes and joins the threads before the state goes away.
 */
#include "tools/update_server/update_server.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <list>
#include <thread>
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include "engine/base/pattern.h"
#include "tools/loopback_https/https_server.h"

namespace tmb::updserver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct Entry {
  std::string body;
  std::string type;
};

// The mutex guards files, faults, seen, released and connections. stopping is atomic because the
// accept loop reads it without the lock.
struct UpdateServer::Impl {
  asio::io_context io;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{io};
  uint16_t port = 0;
  std::atomic<bool> stopping{false};
  std::thread accept_thread;
  mutable std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
  std::map<std::string, Entry> files;
  std::map<std::string, std::vector<Fault>> faults;
  std::vector<Seen> seen;
  std::list<std::thread> connections;

  // The caller must hold the mutex. The fault is copied before its count drops: with times = 2 the
  // first request leaves 1, the second erases it, and the third gets the next in the queue. A
  // count of zero or less still applies once.
  std::optional<Fault> TakeFault(const std::string& path) {
    auto it = faults.find(path);
    if (it == faults.end() || it->second.empty()) return std::nullopt;
    Fault f = it->second.front();
    if (--it->second.front().times <= 0) it->second.erase(it->second.begin());
    return f;
  }

  // Any exception, such as a failed handshake or a client that hangs up, ends just this
  // connection; letting it leave the thread would terminate the process.
  void Serve(tcp::socket socket) {
    try {
      asio::ssl::stream<tcp::socket> stream(std::move(socket), tls);
      stream.handshake(asio::ssl::stream_base::server);
      asio::streambuf buf;
      asio::read_until(stream, buf, "\r\n\r\n");
      std::string head(asio::buffers_begin(buf.data()), asio::buffers_end(buf.data()));
      std::string line = head.substr(0, head.find("\r\n"));
      // From "GET /a?b=1 HTTP/1.1" the target is "/a?b=1" and the path "/a". The log keeps the
      // target, while files and faults are looked up by path.
      std::string target = line.substr(line.find(' ') + 1);
      target = target.substr(0, target.find(' '));
      std::string path = target.substr(0, target.find('?'));
      std::string range;
      std::vector<std::string> m;
      static const base::Pattern range_re("\r\n[Rr]ange: *([^\r\n]*)");
      if (range_re.Finds(head, &m)) range = m[1];
      std::string accept_encoding;
      static const base::Pattern encoding_re("\r\n[Aa]ccept-[Ee]ncoding: *([^\r\n]*)");
      if (encoding_re.Finds(head, &m)) accept_encoding = m[1];
      std::optional<Fault> fault;
      std::optional<Entry> entry;
      {
        // A unique_lock, since the hold below gives the mutex up while it waits; otherwise Release
        // and other requests would block. The entry is copied first, so a held reply carries the
        // content as it stood when the request came in, and sending needs no lock.
        std::unique_lock lock(mutex);
        seen.push_back({target, range, accept_encoding});
        fault = TakeFault(path);
        auto it = files.find(path);
        if (it != files.end()) entry = it->second;
        // Bounded, so a test that forgets to release cannot keep the server's thread for good.
        if (fault && fault->hold)
          released_cv.wait_for(lock, std::chrono::seconds(120), [&] { return released || stopping.load(); });
      }
      int status = 200;
      std::string body, extra;
      std::string type = entry ? entry->type : "text/plain";
      // A forced status wins even when the file exists. It and the 404 skip the body faults below,
      // but extra headers and no_length still apply.
      if (fault && fault->status) {
        status = *fault->status;
      } else if (!entry) {
        status = 404;
      } else {
        body = entry->body;
        static const base::Pattern r("bytes=(\\d+)-(\\d*)");
        std::vector<std::string> rm;
        // For a body of 10 bytes, "bytes=4-" sends 6 bytes as 4-9/10, "bytes=4-99" is clamped to
        // the same, and "bytes=10-" gets 416. A suffix form such as "bytes=-5" does not match, so
        // the whole file goes out with 200.
        if (!range.empty() && !(fault && fault->ignore_range) && r.Matches(range, &rm)) {
          int64_t total = static_cast<int64_t>(body.size());
          int64_t first = std::stoll(rm[1]);
          int64_t last = !rm[2].empty() ? std::stoll(rm[2]) : total - 1;
          if (first >= total || last < first) {
            status = 416;
            body.clear();
          } else {
            last = std::min(last, total - 1);
            status = 206;
            extra += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                     std::to_string(total) + "\r\n";
            body = body.substr(first, last - first + 1);
          }
        }
        if (fault && fault->bad_signature) {
          // The signature part follows the last dot; a change in its middle keeps the value below the
          // modulus, so it is a wrong signature rather than an unusable one.
          size_t dot = body.rfind('.');
          // At least 8 characters must follow the dot. With the dot at 100 and a size of 613, the
          // tail is 512 long and index 357 changes.
          if (dot != std::string::npos && dot + 8 < body.size()) {
            char& ch = body[dot + 1 + (body.size() - dot - 1) / 2];
            ch = ch == 'A' ? 'B' : 'A';
          }
        }
        // The XOR always changes the byte and keeps the length, so a size check passes and only a
        // content check can notice.
        if (fault && fault->flip_byte && !body.empty()) body[body.size() / 2] ^= 0x20;
        if (fault && fault->pad_to && *fault->pad_to > static_cast<int64_t>(body.size()))
          body.append(static_cast<size_t>(*fault->pad_to) - body.size(), 'x');
        // Assigning to extra drops the computed Content-Range, so the reply never carries both;
        // the body stays as it is.
        if (fault && fault->content_range) {
          status = 206;
          extra = "Content-Range: " + *fault->content_range + "\r\n";
        }
      }
      if (fault)
        for (const auto& [name, value] : fault->headers) extra += name + ": " + value + "\r\n";
      // The length counts the whole body, padding included, even when the reply is cut below,
      // which lets the client see that bytes are lacking.
      std::string length =
          fault && fault->no_length ? "" : "Content-Length: " + std::to_string(body.size()) + "\r\n";
      std::string out = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type + "\r\n" +
                        length + "Connection: close\r\n" + extra + "\r\n";
      asio::write(stream, asio::buffer(out));
      // A cut at or past the body's size does nothing, and the reply ends normally.
      if (fault && fault->cut_after && *fault->cut_after < static_cast<int64_t>(body.size())) {
        asio::write(stream, asio::buffer(body.data(), static_cast<size_t>(*fault->cut_after)));
        stream.lowest_layer().close();  // cut: no TLS close, no more bytes
        return;
      }
      asio::write(stream, asio::buffer(body));
      boost::system::error_code ec;
      // The TLS close tells the client that the body ended on purpose, which matters when no
      // length was sent. The error is ignored, as the client may have left already.
      stream.shutdown(ec);
    } catch (...) {
    }
  }
};

UpdateServer::UpdateServer() : impl_(std::make_unique<Impl>()) {
  const auto& cert = loopback::LoopbackCertificate::ForRun();
  impl_->tls.use_certificate_chain(asio::buffer(cert.certificate_pem));
  impl_->tls.use_private_key(asio::buffer(cert.key_pem), asio::ssl::context::pem);
  // Port 0 lets the system pick a free port, so the real number can be read only after bind. The
  // accept thread starts last because it uses everything set up above.
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  impl_->accept_thread = std::thread([impl = impl_.get()] {
    while (!impl->stopping) {
      boost::system::error_code ec;
      tcp::socket socket(impl->io);
      impl->acceptor.accept(socket, ec);
      // Checked again after accept, since the connection that woke it may be the one Stop makes.
      if (impl->stopping) break;
      if (ec) continue;
      std::lock_guard lock(impl->mutex);
      impl->connections.emplace_back([impl, s = std::move(socket)]() mutable { impl->Serve(std::move(s)); });
    }
  });
}

UpdateServer::~UpdateServer() {
  Stop();
}

std::string UpdateServer::Origin() const {
  return "https://127.0.0.1:" + std::to_string(impl_->port);
}
const std::string& UpdateServer::CertificatePem() const {
  return loopback::LoopbackCertificate::ForRun().certificate_pem;
}
const std::string& UpdateServer::CertificateSha256() const {
  return loopback::LoopbackCertificate::ForRun().sha256_hex;
}

void UpdateServer::Put(const std::string& path, std::string body, std::string type) {
  std::lock_guard lock(impl_->mutex);
  impl_->files[path] = {std::move(body), std::move(type)};
}
void UpdateServer::Remove(const std::string& path) {
  std::lock_guard lock(impl_->mutex);
  impl_->files.erase(path);
}
void UpdateServer::AddFault(const std::string& path, Fault fault) {
  std::lock_guard lock(impl_->mutex);
  // Clears an earlier Release, so that a new hold really waits.
  impl_->released = false;
  impl_->faults[path].push_back(std::move(fault));
}
void UpdateServer::Release() {
  std::lock_guard lock(impl_->mutex);
  impl_->released = true;
  impl_->released_cv.notify_all();
}
std::vector<Seen> UpdateServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->seen;
}
int UpdateServer::Count(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  int n = 0;
  // The log holds targets with their query, so "/a?x=1" counts towards "/a".
  for (const auto& s : impl_->seen) n += s.path.substr(0, s.path.find('?')) == path;
  return n;
}

// Only the first call does the work. The flag is set before held replies are released and before a
// throwaway connection wakes the blocking accept, so both threads see it.
void UpdateServer::Stop() {
  if (impl_->stopping.exchange(true)) return;
  Release();
  try {
    asio::io_context io;
    tcp::socket poke(io);
    poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), impl_->port));
  } catch (...) {
  }
  if (impl_->accept_thread.joinable()) impl_->accept_thread.join();
  boost::system::error_code ec;
  impl_->acceptor.close(ec);
  std::list<std::thread> threads;
  {
    // With the accept thread joined, no connection can be added. The list is swapped out so that
    // joining happens without the mutex, which a Serve thread may still need to finish.
    std::lock_guard lock(impl_->mutex);
    threads.swap(impl_->connections);
  }
  for (auto& t : threads)
    if (t.joinable()) t.join();
}

TestSigner::TestSigner(int bits) {
  key_ = EVP_RSA_gen(static_cast<unsigned>(bits));
}
TestSigner::~TestSigner() {
  EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
}

static std::string BnParam(void* key, const char* name) {
  // OpenSSL allocates the number when given a null pointer, and it is freed here. The bytes are
  // big-endian without leading zeros: an exponent of 65537 becomes 01 00 01, or "AQAB" in Base64.
  BIGNUM* bn = nullptr;
  EVP_PKEY_get_bn_param(static_cast<EVP_PKEY*>(key), name, &bn);
  std::string bytes(static_cast<size_t>(BN_num_bytes(bn)), '\0');
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
  BN_free(bn);
  return bytes;
}

std::string TestSigner::ModulusBase64() const {
  return Base64(BnParam(key_, OSSL_PKEY_PARAM_RSA_N));
}
std::string TestSigner::ExponentBase64() const {
  return Base64(BnParam(key_, OSSL_PKEY_PARAM_RSA_E));
}

std::vector<uint8_t> TestSigner::Sign(const std::string& data) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, static_cast<EVP_PKEY*>(key_));
  size_t len = 0;
  // With no buffer this call only reports the largest signature size, 384 bytes for a 3072-bit
  // key; the second call signs and sets the actual length.
  EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  std::vector<uint8_t> sig(len);
  EVP_DigestSign(ctx, sig.data(), &len, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  sig.resize(len);
  EVP_MD_CTX_free(ctx);
  return sig;
}

std::string TestSigner::Envelope(const std::string& payload) const {
  auto sig = Sign(payload);
  // The signature covers the raw payload, not its Base64 text. Base64 has no dot, so the separator
  // is unambiguous.
  return Base64(payload) + "." + Base64(std::string(sig.begin(), sig.end()));
}

}  // namespace tmb::updserver
