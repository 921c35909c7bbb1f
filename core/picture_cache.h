#pragma once

// The profile pictures held for the run: keyed by the whole address (two pictures never share an
// entry), bounded by a number of pictures and by the bytes their pixels take, dropping the least
// recently shown picture first. Main thread only.

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace engine {
class Texture;
}

namespace tmb {

class TMBProfilePictureCache {
 public:
  TMBProfilePictureCache(size_t maxCount, size_t maxBytes) : maxCount_(maxCount), maxBytes_(maxBytes) {}

  // The picture held for the address, which becomes the most recently shown; none when not held.
  std::shared_ptr<engine::Texture> Find(const std::string& url);
  // Holds the picture (replacing one held for the address), then drops the oldest beyond the bounds.
  // A picture larger than the whole byte bound is not held.
  void Put(const std::string& url, std::shared_ptr<engine::Texture> texture);
  void Remove(const std::string& url);
  void Clear();
  size_t Count() const { return order_.size(); }
  size_t Bytes() const { return bytes_; }
  // What a picture counts for: 4 bytes a pixel.
  static size_t BytesOf(const engine::Texture& texture);

 private:
  struct Entry {
    std::string url;
    std::shared_ptr<engine::Texture> texture;
    size_t bytes = 0;
  };
  size_t maxCount_, maxBytes_;
  std::list<Entry> order_;  // most recently shown first
  std::map<std::string, std::list<Entry>::iterator, std::less<>> byUrl_;
  size_t bytes_ = 0;
};

}  // namespace tmb
