/*
 * Reads whole files and replaces them by way of a temporary file. Once that file is open, a
 * failing step up to the rename goes through one lambda that closes and unlinks it. The folder is
 * synced last.
 */
#include "engine/base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace base {

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  // An empty file sets failbit on `buffer`, not on `in`, so it yields an empty string rather than
  // nullopt.
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return buffer.str();
}

namespace {

void SyncFolderOf(const std::filesystem::path& file) {
  const std::filesystem::path dir = file.parent_path();
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, const std::filesystem::path& temp,
                                      std::string_view bytes, const AtomicWriteOptions& options) {
  using Step = AtomicWriteResult::Step;
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (options.exclusive ? O_EXCL : O_TRUNC);
  int fd = ::open(temp.c_str(), flags, options.mode);
  // Nothing is unlinked here: under O_EXCL the existing file may be another writer's.
  if (fd < 0) return {Step::Create, errno};
  auto fail = [&](Step step) {
    // Saved first, since close and unlink may overwrite errno.
    const int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return AtomicWriteResult{step, err};
  };
  // A temporary file an earlier writer left may carry wider rights.
  if (::fchmod(fd, options.mode) != 0) return fail(Step::Create);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Step::Write);
    }
    // A write may take fewer bytes than asked; the loop resumes at `done`.
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(Step::Flush);
  const int closed = ::close(fd);
  // Cleared before the check so that `fail` does not close the descriptor twice.
  fd = -1;
  if (closed != 0) return fail(Step::Close);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(Step::Replace);
  if (options.syncDirectory) SyncFolderOf(path);
  return {};
}

}  // namespace base
