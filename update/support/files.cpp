#include "update/support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "update/support/crypto.h"
#include "update/support/errors.h"

namespace tmb::upd {

bool IsDiskFullCode(int code) {
  return code == ENOSPC || code == EDQUOT;
}

void ThrowFileError(const std::string& what, int code) {
  std::string message = what + ": " + std::strerror(code);
  if (code == EACCES || code == EPERM) throw AccessDeniedError(message, code);
  throw IoError(message, code);
}

}  // namespace tmb::upd

namespace tmb::upd::files {

std::optional<int64_t> Length(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    ThrowFileError("Cannot read " + path.string(), errno);
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}

bool Exists(const fs::path& path) {
  return Length(path).has_value();
}

std::optional<double> LastWriteUtc(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
}

std::optional<std::vector<uint8_t>> ReadAll(const fs::path& path, int64_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    ThrowFileError("Cannot open " + path.string(), errno);
  }
  std::vector<uint8_t> out;
  uint8_t buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      ThrowFileError("Cannot read " + path.string(), e);
    }
    if (n == 0) break;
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
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) ThrowFileError("Cannot delete " + path.string(), errno);
}

void Truncate(const fs::path& path, int64_t length) {
  if (::truncate(path.c_str(), length) != 0) ThrowFileError("Cannot cut " + path.string(), errno);
}

void CreateDirectories(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) ThrowFileError("Cannot create " + path.string(), ec.value());
}

void Rename(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowFileError("Cannot move " + from.string(), errno);
}

static void WriteFd(int fd, std::span<const uint8_t> bytes, const fs::path& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("Cannot write " + path.string(), errno);
    }
    done += static_cast<size_t>(n);
  }
}

void AtomicWrite(const fs::path& path, std::span<const uint8_t> bytes) {
  fs::path tmp = path.string() + "." + RandomHex128() + ".tmp";
  try {
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) ThrowFileError("Cannot create " + tmp.string(), errno);
    try {
      WriteFd(fd, bytes, tmp);
      if (::fsync(fd) != 0) ThrowFileError("Cannot flush " + tmp.string(), errno);
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (::close(fd) != 0) ThrowFileError("Cannot close " + tmp.string(), errno);
    Rename(tmp, path);
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
}

void Overwrite(const fs::path& target, int64_t offset, const fs::path& source) {
  auto data = ReadAll(source, INT64_MAX);
  if (!data) throw IoError("Cannot read " + source.string(), ENOENT);
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) ThrowFileError("Cannot open " + target.string(), errno);
  try {
    if (::lseek(fd, offset, SEEK_SET) < 0) ThrowFileError("Cannot seek " + target.string(), errno);
    WriteFd(fd, *data, target);
    if (::fsync(fd) != 0) ThrowFileError("Cannot flush " + target.string(), errno);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

void WriteAll(const fs::path& path, std::span<const uint8_t> bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) ThrowFileError("Cannot create " + path.string(), errno);
  try {
    WriteFd(fd, bytes, path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

}  // namespace tmb::upd::files
