/*
 * Wraps the POSIX file calls so that failures surface as exceptions carrying errno, while a
 * missing file is often an ordinary answer. Three ways of writing differ in what a failure leaves
 * behind: AtomicWrite prepares a temporary and renames it, Overwrite patches an existing file in
 * place, and WriteAll empties the target first. The last two share WriteFd and close the
 * descriptor themselves on both paths.
 */
#include "update/support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/files.h"
#include "update/support/crypto.h"
#include "update/support/errors.h"

namespace tmb::upd::files {

std::optional<int64_t> Length(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means that a parent in the path is not a directory, so the file cannot exist either.
    // Other errors, such as a denied search, throw, and Exists passes them on.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    ThrowSystemError(errno, "Cannot read " + path.string());
  }
  // Directories and devices count as absent, so Exists is true for regular files only.
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}

bool Exists(const fs::path& path) {
  return Length(path).has_value();
}

// Any failure of stat gives none here, unlike Length, and a directory has a time too. The fraction
// is kept: 100 s and 500000000 ns give 100.5.
std::optional<double> LastWriteUtc(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
}

std::optional<std::vector<uint8_t>> ReadAll(const fs::path& path, int64_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    ThrowSystemError(errno, "Cannot open " + path.string());
  }
  std::vector<uint8_t> out;
  uint8_t buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may change errno.
      int e = errno;
      ::close(fd);
      ThrowSystemError(e, "Cannot read " + path.string());
    }
    if (n == 0) break;
    // Tested on the bytes actually read, before they are stored, so a file that grows meanwhile
    // cannot pass the limit. With a limit of 100000, reads of 65536 and 40000 bytes make 105536
    // and give none; exactly 100000 is accepted.
    if (static_cast<int64_t>(out.size()) + n > limit) {
      ::close(fd);
      return std::nullopt;
    }
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

void Remove(const fs::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    ThrowSystemError(errno, "Cannot delete " + path.string());
}

// A length beyond the current end makes the file grow with zero bytes instead of cutting it.
void Truncate(const fs::path& path, int64_t length) {
  if (::truncate(path.c_str(), length) != 0) ThrowSystemError(errno, "Cannot cut " + path.string());
}

void CreateDirectories(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) ThrowSystemError(ec.value(), "Cannot create " + path.string());
}

void Rename(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowSystemError(errno, "Cannot move " + from.string());
}

// Writes from the descriptor's current position until all bytes are out, since one write may take
// only a part. It leaves the descriptor open when it throws; the caller closes it.
static void WriteFd(int fd, std::span<const uint8_t> bytes, const fs::path& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowSystemError(errno, "Cannot write " + path.string());
    }
    done += static_cast<size_t>(n);
  }
}

void AtomicWrite(const fs::path& path, std::span<const uint8_t> bytes) {
  // A name of this write's own: two writers of one file never share a temporary file.
  const fs::path tmp = path.string() + "." + RandomHex128() + ".tmp";
  const base::AtomicWriteResult r = base::WriteFileAtomically(
      path, tmp, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
      {.mode = 0600, .exclusive = true, .syncDirectory = false});
  using Step = base::AtomicWriteResult::Step;
  switch (r.failed) {
    case Step::None:
      return;
    case Step::Create:
      ThrowSystemError(r.error, "Cannot create " + tmp.string());
    case Step::Write:
      ThrowSystemError(r.error, "Cannot write " + tmp.string());
    case Step::Flush:
      ThrowSystemError(r.error, "Cannot flush " + tmp.string());
    case Step::Close:
      ThrowSystemError(r.error, "Cannot close " + tmp.string());
    case Step::Replace:
      ThrowSystemError(r.error, "Cannot move " + tmp.string());
  }
}

void Overwrite(const fs::path& target, int64_t offset, const fs::path& source) {
  // The source is read whole before the target is opened, so a missing source leaves the target
  // untouched.
  auto data = ReadAll(source, INT64_MAX);
  if (!data) throw IoError("Cannot read " + source.string(), ENOENT);
  // Without O_CREAT and O_TRUNC the target must already exist, and its bytes outside the written
  // range stay as they are.
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) ThrowSystemError(errno, "Cannot open " + target.string());
  try {
    if (::lseek(fd, offset, SEEK_SET) < 0) ThrowSystemError(errno, "Cannot seek " + target.string());
    WriteFd(fd, *data, target);
    if (::fsync(fd) != 0) ThrowSystemError(errno, "Cannot flush " + target.string());
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

void WriteAll(const fs::path& path, std::span<const uint8_t> bytes) {
  // The old content is gone once this succeeds, so a later write error leaves a partial file. The
  // mode applies only when the file is created.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) ThrowSystemError(errno, "Cannot create " + path.string());
  try {
    WriteFd(fd, bytes, path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

}  // namespace tmb::upd::files
