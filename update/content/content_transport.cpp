/*
 * Fetches manifests and release files over HTTP, and writes files into the cache's partial files.
 * Receive asks the cache how much it already holds, requests the rest, checks the response head
 * before it opens the part, appends the body, flushes it and lets the cache seal it. The kind of
 * failure decides what stays on disk: a range or length conflict deletes the part, while a
 * time-out or broken connection leaves it for the next attempt. Both kinds of fetch share the
 * trust settings, the idle limit and the received byte counter.
 */
#include "update/content/content_transport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/base/host.h"
#include "engine/base/pattern.h"
#include "engine/log.h"
#include "engine/web_request.h"
#include "update/android/release_check.h"
#include "update/config/cbt_config.h"
#include "update/support/files.h"

namespace tmb::upd {

namespace {
const char* kTimeout = "Content transport timeout.";

// Reads "bytes 100-999/1000" as 100, 999 and 1000. Nineteen digits can still exceed a 64-bit
// integer; stoll then throws and the header counts as malformed.
bool ParseContentRange(const std::string& v, int64_t& first, int64_t& last, int64_t& total) {
  static const base::Pattern r("bytes (\\d{1,19})-(\\d{1,19})/(\\d{1,19})");
  std::vector<std::string> m;
  if (!r.Matches(v, &m)) return false;
  try {
    first = std::stoll(m[1]);
    last = std::stoll(m[2]);
    total = std::stoll(m[3]);
  } catch (...) {
    return false;
  }
  return true;
}

UntrustedServerError Untrusted(const std::string& reason) {
  return UntrustedServerError::Logged("The content server's certificate is not trusted (" + reason + ")");
}

// Whether the URL lies under the origin directory.
bool Under(const std::string& url, const std::string& origin) {
  // The origin ends in a slash, so a sibling directory whose name merely begins the same way
  // doesn't pass.
  if (url.compare(0, origin.size(), origin) != 0) return false;
  std::string rest = url.substr(origin.size());
  return rest.find("..") == std::string::npos && rest.find("//") == std::string::npos &&
         rest.find('?') == std::string::npos && rest.find('#') == std::string::npos &&
         rest.find('\\') == std::string::npos;
}
}  // namespace

ContentTransport::ContentTransport(const std::string& origin, const std::string& pin, int timeout_seconds) {
  if (!IsFixedHttpsDirectory(origin) || timeout_seconds <= 0)
    throw ArgumentError("Use a fixed HTTPS content directory.", "origin");
  idle_ = timeout_seconds;
  origin_ = origin;
  // The update server's roots, as its other requests trust it; the pin is the caller's.
  trust_ = TlsTrust::Roots(CbtConfig::Get().caPem);
  if (!pin.empty()) {
    auto o = HttpsOrigin::Parse(origin);
    std::string host = o->host;
    // A pin is accepted only for a loopback host and only with 64 characters; otherwise
    // construction fails instead of dropping the pin.
    if (!base::IsLoopbackHost(host) || pin.size() != 64)
      throw ArgumentError("A test certificate requires a loopback endpoint.", "loopbackCertificateSha256");
    trust_.pin_sha256 = pin;
  }
}

ContentTransport::~ContentTransport() {
  Dispose();
}

// Only raises the flag, which Manifest reads on entry. A transfer already running goes on until it
// ends or its token is cancelled.
void ContentTransport::Dispose() {
  disposed_ = true;
}

Bytes ContentTransport::Manifest(const std::string& pack, const engine::CancellationToken& token) {
  static const base::Pattern id("[A-Za-z0-9][A-Za-z0-9_-]{0,63}");
  // The name goes straight into the URL, so it is checked first.
  if (!id.Matches(pack)) throw ArgumentError("Invalid pack.", "pack");
  if (disposed_) throw ObjectDisposedError("ContentTransport");
  HttpExchange ex;
  ex.url = origin_ + pack + ".manifest";
  ex.trust = trust_;
  ex.idle_seconds = idle_;
  ex.rearm_idle_on_data = false;  // the whole fetch must fit in one idle span
  ex.headers.push_back({"Cache-Control", "no-cache"});
  Bytes body;
  ex.on_head = [&](const HttpHead& head) {
    if (head.status != 200) throw IoError("Content manifest unavailable.");
    if (head.Has("content-length")) {
      // An unreadable length stays -1 and passes here; the body callback enforces the limit
      // whatever the header claims.
      int64_t declared = -1;
      try {
        declared = std::stoll(head.Header("content-length"));
      } catch (...) {
      }
      if (declared > static_cast<int64_t>(FileRelease::kMaxEnvelope))
        throw IoError("Content manifest unavailable.");
    }
  };
  ex.on_body = [&](const uint8_t* d, size_t n) {
    // Tested before the insert, so the buffer never grows past the limit.
    if (body.size() + n > FileRelease::kMaxEnvelope) throw InvalidDataError("Content manifest too large.");
    body.insert(body.end(), d, d + n);
  };
  HttpOutcome out = PerformHttp(ex, token);
  received_ += out.received;
  if (out.kind == HttpOutcome::Kind::Cancelled) throw OperationCanceled();
  // A silent server is a time-out, not the player's cancellation.
  if (out.kind == HttpOutcome::Kind::Timeout) throw TimeoutError(kTimeout);
  // Tested before the general failure below, so that a certificate problem keeps its own error
  // type.
  if (out.untrusted) throw Untrusted(out.error);
  if (out.kind != HttpOutcome::Kind::Completed) throw IoError("Content manifest unavailable: " + out.error);
  if (out.head.status != 200) throw IoError("Content manifest unavailable.");
  return body;
}

// Compares pointers, not contents: the file must be the very object held by the cache's release,
// so that its path, size and digest are the validated ones. An equal copy is refused.
void ContentTransport::CheckFile(const ContentCache& cache,
                                 const std::shared_ptr<const ContentFile>& file) const {
  bool found = false;
  if (file)
    for (const auto& f : *cache.Release()->files) found = found || f.get() == file.get();
  if (cache.Origin() != origin_ || !found) throw ArgumentError("Content origin or file mismatch.", "file");
}

engine::Task<void> ContentTransport::DownloadAsync(std::shared_ptr<const ContentCache> cache,
                                                   std::shared_ptr<const ContentFile> file,
                                                   std::function<void(int64_t)> on_bytes,
                                                   engine::CancellationToken token) {
  CheckFile(*cache, file);
  // The task shares ownership of cache and file but holds a bare this, so the transport must
  // outlive it.
  return engine::RunTask([this, cache, file, on_bytes, token] { Receive(*cache, file, on_bytes, token); },
                         token);
}

// Worked case: a 1000-byte file with 400 bytes on disk sends "bytes=400-" and accepts either a 206
// with "bytes 400-999/1000" or a 200 with the whole file. A Content-Length, if present, must be
// 600 or 1000 respectively.
void ContentTransport::Receive(const ContentCache& cache, const std::shared_ptr<const ContentFile>& file,
                               const std::function<void(int64_t)>& on_bytes,
                               const engine::CancellationToken& token) {
  CheckFile(cache, file);
  if (cache.Valid(*file)) return;
  int64_t offset = cache.Prefix(*file);
  // Prefix returns the full size only after it has sealed the part, so nothing is left to fetch.
  if (offset == file->bytes) return;
  const std::filesystem::path part = cache.Part(*file);
  bool timed_out = false;
  // -1 means not open. The cleanup relies on it, and so does the test for an exchange that ended
  // without an accepted head.
  int fd = -1;
  try {
    std::string url = origin_ + file->path;
    if (!Under(url, origin_)) throw InvalidDataError("Invalid file origin.");
    HttpExchange ex;
    ex.url = url;
    ex.trust = trust_;
    ex.idle_seconds = idle_;
    // Sizes, offsets and the digest refer to the file's own bytes, so a compressed body couldn't
    // be counted or resumed.
    ex.headers.push_back({"Accept-Encoding", "identity"});
    if (offset >= 1) ex.headers.push_back({"Range", "bytes=" + std::to_string(offset) + "-"});
    int64_t position = 0;
    ex.on_head = [&](const HttpHead& head) {
      std::string enc = head.Header("content-encoding");
      if (!enc.empty() && enc.find("identity") == std::string::npos)
        throw ContentRangeException("Unexpected content encoding.");
      if (head.status == 200) {
        // The server ignored the range and sends the file from its start. Offset 0 makes the open
        // below truncate the part; otherwise the new bytes would follow the old ones.
        offset = 0;
        if (head.Has("content-range")) throw ContentRangeException("Unexpected Content-Range.");
      } else if (head.status == 206) {
        int64_t a = 0, b = 0, t = 0;
        // The range must start where the part ends and run to the last byte of the declared size;
        // anything else would leave a gap or mix in another version of the file.
        if (!ParseContentRange(head.Header("content-range"), a, b, t) || a != offset ||
            b != file->bytes - 1 || t != file->bytes)
          throw ContentRangeException("Incorrect range.");
      } else if (head.status == 416) {
        // Leads to the part's deletion below, so the next attempt sends no Range header.
        throw ContentRangeException("Range rejected.");
      } else {
        throw IoError("Content HTTP " + std::to_string(head.status));
      }
      if (head.Has("content-length")) {
        int64_t declared = -1;
        try {
          declared = std::stoll(head.Header("content-length"));
        } catch (...) {
        }
        // Against what is left to come: a sum with the bytes held could pass what 64 bits carry.
        if (declared != file->bytes - offset) throw ContentRangeException("Content length mismatch.");
      }
      token.ThrowIfCancellationRequested();
      // Opened only now, so a refused status or header never truncates a part that could still be
      // resumed.
      fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (offset == 0 ? O_TRUNC : 0), 0600);
      if (fd < 0) ThrowSystemError(errno, "Cannot open " + part.string());
      // Moves to the append position and also proves that the part still has the length the range
      // was requested for.
      off_t len = ::lseek(fd, 0, SEEK_END);
      if (len != offset) throw IoError("Partial file changed.");
      position = offset;
      // Reports a position in the file, not bytes transferred: a resumed download starts at its
      // offset, and one restarted by a 200 starts at 0.
      if (on_bytes) on_bytes(offset);
    };
    ex.on_body = [&](const uint8_t* d, size_t n) {
      received_ += static_cast<int64_t>(n);
      // Checked before writing, so the part never grows beyond the declared size.
      if (file->bytes - position < static_cast<int64_t>(n)) throw ContentRangeException("Excess bytes.");
      size_t done = 0;
      while (done < n) {
        // write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on
        // from what was accepted.
        ssize_t w = ::write(fd, d + done, n - done);
        if (w < 0) {
          if (errno == EINTR) continue;
          ThrowSystemError(errno, "Cannot write " + part.string());
        }
        done += static_cast<size_t>(w);
      }
      position += static_cast<int64_t>(n);
      if (on_bytes) on_bytes(position);
    };
    HttpOutcome out = PerformHttp(ex, token);
    if (out.kind == HttpOutcome::Kind::Cancelled) throw OperationCanceled();
    if (out.kind == HttpOutcome::Kind::Timeout) {
      timed_out = true;
      throw TimeoutError(kTimeout);
    }
    if (out.untrusted) throw Untrusted(out.error);
    if (out.kind != HttpOutcome::Kind::Completed) throw IoError("Content connection failed: " + out.error);
    if (fd < 0) throw IoError("Incomplete response.");
    // A body that ends early is an ordinary I/O error, so the part stays and the next attempt
    // continues from it.
    if (position != file->bytes) throw IoError("Incomplete response.");
    // Flushed before Seal renames it, so that a crash doesn't leave a store name pointing at data
    // that never reached the disk.
    if (::fsync(fd) != 0) ThrowSystemError(errno, "Cannot flush " + part.string());
    ::close(fd);
    // Seal can still throw; without this reset the handler would close the same number again,
    // which another thread may have been given meanwhile.
    fd = -1;
    token.ThrowIfCancellationRequested();
    cache.Seal(*file);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    // Cancellation wins over whatever error it caused on the way, and this path leaves the part
    // alone.
    if (token.IsCancellationRequested()) throw OperationCanceled();
    try {
      // Rethrows the current exception only to sort it by type: a range conflict deletes the part
      // first, the others pass on without touching it.
      throw;
    } catch (const ContentRangeException&) {
      files::Remove(part);
      throw;
    } catch (const TimeoutError&) {
      throw;
    } catch (...) {
      if (timed_out) throw TimeoutError(kTimeout);
      throw;
    }
  }
}

}  // namespace tmb::upd
