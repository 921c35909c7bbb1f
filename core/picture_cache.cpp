/*
 * Joins a list in order of use with a map from address to list position, so refreshing or dropping
 * a picture needs no walk through the list. The list, the map and bytes_ must change together.
 */
#include "core/picture_cache.h"

#include <algorithm>

#include "engine/resources.h"

namespace tmb {

size_t TMBProfilePictureCache::BytesOf(const engine::Texture& texture) {
  return static_cast<size_t>(std::max(0, texture.width())) *
         static_cast<size_t>(std::max(0, texture.height())) * 4;
}

std::shared_ptr<engine::Texture> TMBProfilePictureCache::Find(const std::string& url) {
  auto it = byUrl_.find(url);
  if (it == byUrl_.end()) return nullptr;
  // Splicing moves the node and keeps its iterator valid, so the map entry needs no update.
  order_.splice(order_.begin(), order_, it->second);
  return it->second->texture;
}

void TMBProfilePictureCache::Put(const std::string& url, std::shared_ptr<engine::Texture> texture) {
  // Done first, so the old picture goes even when the new one is null or too large.
  Remove(url);
  if (!texture) return;
  const size_t size = BytesOf(*texture);
  if (size > maxBytes_ || maxCount_ == 0) return;
  order_.push_front({url, std::move(texture), size});
  byUrl_[url] = order_.begin();
  bytes_ += size;
  while (order_.size() > maxCount_ || bytes_ > maxBytes_) Remove(order_.back().url);
}

void TMBProfilePictureCache::Remove(const std::string& url) {
  auto it = byUrl_.find(url);
  if (it == byUrl_.end()) return;
  bytes_ -= it->second->bytes;
  // The url may refer into this very entry, as in Put's loop, so it must not be read after this
  // erase.
  order_.erase(it->second);
  byUrl_.erase(it);
}

void TMBProfilePictureCache::Clear() {
  byUrl_.clear();
  order_.clear();
  bytes_ = 0;
}

}  // namespace tmb
