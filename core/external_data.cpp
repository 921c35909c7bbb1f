/*
 * Reads, extends, replaces, moves and deletes files, and turns text into bytes. Loads and appends
 * read through ReadAll; the append and the full write both end in ReplaceWith, which fills a
 * temporary file and renames it over the target. The one state kept between calls is the counter
 * behind the temporary names.
 */
#include "core/external_data.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <fstream>

#include "core/text.h"

namespace tmb {

namespace fs = std::filesystem;

namespace {

bool ReadAll(const fs::path& path, TMBBytes& out) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  // A failed read can leave partial bytes in out, so callers pass a local vector and hand it on
  // only after success.
  out.resize(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) return false;
  return true;
}

// Writes the parts to a fresh temporary file beside `target`, flushes it to disk and renames it over
// the target. On any failure the target is as it was and the temporary file is gone.
bool ReplaceWith(const fs::path& target, const TMBBytes& head, const TMBBytes& tail) {
  static std::atomic<unsigned> counter{0};
  fs::path temp = target;
  // Process id and counter keep two writers apart: for a.dat, process 812 and count 4 give
  // a.dat.tmp812_4. It sits beside the target because rename cannot cross filesystems.
  temp += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (const TMBBytes* part : {&head, &tail}) {
    size_t done = 0;
    while (ok && done < part->size()) {
      // write may take fewer bytes than asked: if 6 of 10 go out, the next round starts at offset
      // 6 with 4 left.
      const ssize_t n = ::write(fd, part->data() + done, part->size() - done);
      if (n < 0)
        ok = false;
      else
        done += static_cast<size_t>(n);
    }
  }
  // The flush comes before the rename, or a crash could leave the target's name on bytes that
  // never reached the disk. close stands first in its test so that it runs even after a failed
  // write.
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

bool TMBExternalData::ExistFile(const fs::path& filePath) {
  std::error_code ec;
  return fs::is_regular_file(filePath, ec);
}

bool TMBExternalData::DeleteFile(const fs::path& filePath) {
  std::error_code ec;
  const auto status = fs::symlink_status(filePath, ec);
  if (ec || status.type() == fs::file_type::not_found)
    return !ec || ec == std::errc::no_such_file_or_directory;
  // symlink_status does not follow links, so a link to a folder is removed as a link. A real
  // folder is refused here because fs::remove would delete an empty one.
  if (status.type() == fs::file_type::directory) return false;
  fs::remove(filePath, ec);
  return !ec;
}

bool TMBExternalData::LoadFile(const fs::path& filePath, std::string& buffer) {
  buffer.clear();
  TMBBytes bytes;
  if (!ReadAll(filePath, bytes)) return false;
  size_t start = 0;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) start = 3;
  buffer.assign(reinterpret_cast<const char*>(bytes.data()) + start, bytes.size() - start);
  return true;
}

bool TMBExternalData::LoadFile(const fs::path& filePath, std::optional<TMBBytes>& buffer) {
  buffer.reset();
  TMBBytes bytes;
  if (!ReadAll(filePath, bytes)) return false;
  buffer = std::move(bytes);
  return true;
}

bool TMBExternalData::SaveFile(const fs::path& filePath, const TMBBytes& data) {
  try {
    TMBBytes old;
    std::error_code ec;
    if (fs::exists(filePath, ec)) {
      // An existing file that cannot be read stops the append; going on would replace its content
      // with the new data alone.
      if (!ReadAll(filePath, old)) return false;
    } else if (ec) {
      return false;
    }
    return ReplaceWith(filePath, old, data);
  } catch (const std::exception&) {
    return false;
  }
}

bool TMBExternalData::MoveFileAtomic(const fs::path& from, const fs::path& target) {
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  return ok && ::rename(from.c_str(), target.c_str()) == 0;
}

bool TMBExternalData::WriteFileAtomic(const fs::path& filePath, const TMBBytes& data) {
  try {
    return ReplaceWith(filePath, data, {});
  } catch (const std::exception&) {
    return false;
  }
}

uint32_t TMBExternalData::GetHash(const fs::path& filePath) {
  std::error_code ec;
  if (!fs::is_regular_file(filePath, ec)) return 0;
  std::ifstream in(filePath, std::ios::binary);
  if (!in) return 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  char buf[1 << 16];
  while (in) {
    in.read(buf, sizeof(buf));
    // The last read usually falls short and ends the loop, yet gcount still counts its bytes:
    // 70000 bytes go in as 65536 and then 4464. An empty file also hashes to 0.
    const std::streamsize n = in.gcount();
    if (n > 0) crc = crc32(crc, reinterpret_cast<const Bytef*>(buf), static_cast<uInt>(n));
  }
  if (in.bad()) return 0;
  return static_cast<uint32_t>(crc);
}

TMBBytes TMBExternalData::GetBytes(std::string_view text) {
  TMBBytes out;
  for (char16_t u : TMBToUtf16(text)) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

TMBBytes TMBExternalData::StrToByteArray(std::string_view text) {
  return TMBBytes(text.begin(), text.end());
}

bool TMBExternalData::IsBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the
    // control-character test without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

std::optional<fs::path> TMBExternalData::PathInFolder(const fs::path& folder, std::string_view name) {
  // The check must precede the join: an absolute name on the right of the slash operator would
  // replace the folder.
  if (!IsBareFileName(name)) return std::nullopt;
  return folder / fs::path(std::string(name));
}

}  // namespace tmb
