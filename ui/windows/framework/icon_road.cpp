/*
 * Fetches icons for screens and sees that an answer reaches only the asker's newest request. Each
 * request takes a ticket and is noted under the asker's id; the resources are tried first, then
 * the atlas container, whose answer must pass the ticket test before it is applied. Show is built
 * on Ask with the image as its own asker, and Install routes the lower layers' icon calls here.
 */
#include "ui/windows/framework/icon_road.h"

#include <unordered_map>
#include <utility>

#include "core/asset_sources.h"
#include "core/atlas_container.h"
#include "core/icons.h"
#include "data/state/game_context_binder.h"
#include "engine/handle.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb {

namespace {

struct Request {
  uint64_t ticket = 0;
  engine::ObjectRef<const engine::Object> asker;
};

// The request under way of each asker, by its id: one at a time, the newest.
std::unordered_map<int64_t, Request>& Requests() {
  static std::unordered_map<int64_t, Request> requests;
  return requests;
}

uint64_t NextTicket() {
  static uint64_t last = 0;
  // Tickets start at 1, so the 0 of a default Request never matches one that was given out.
  return ++last;
}

TMBGlobalAtlasContainer* Container() {
  TMBGameContextBinder* context = TMBGameContextBinder::Existing();
  return context ? context->atlasContainer() : nullptr;
}

// Records the asker's new request (voiding its older one) and gives the test its answer must pass.
std::function<bool()> Record(const engine::Object* asker) {
  const uint64_t ticket = NextTicket();
  // Without an asker nothing is recorded: the answer is always handed over, and neither Drop nor
  // Pending knows of it.
  if (!asker) return [] { return true; };
  const int64_t id = asker->instance_id();
  Requests()[id] = Request{ticket, engine::ObjectRef<const engine::Object>(asker)};
  // The test passes once, as it removes the entry it matches. If one asker holds ticket 3 and then
  // asks again with 4, the answer to 3 finds 4 and fails, leaving the entry for the answer to 4.
  return [id, ticket] {
    auto& requests = Requests();
    auto it = requests.find(id);
    if (it == requests.end() || it->second.ticket != ticket) return false;
    const bool alive = it->second.asker.get() != nullptr;
    requests.erase(it);
    return alive;
  };
}

}  // namespace

std::string TMBIconRoad::Key(std::string_view atlas) {
  if (atlas.starts_with(IconFolder)) atlas.remove_prefix(IconFolder.size());
  return std::string(atlas);
}

std::string TMBIconRoad::Path(std::string_view atlas) {
  return std::string(IconFolder) + Key(atlas);
}

TMBIconRoad::SpritePtr TMBIconRoad::Now(std::string_view atlas, const std::string& name) {
  return TMBNativeAtlas::CreateIcon(Key(atlas), name);
}

void TMBIconRoad::Ask(const engine::Object* asker, std::string_view atlas, const std::string& name,
                      Apply apply) {
  // Recorded before the name is checked, so even an empty request voids the asker's older one.
  std::function<bool()> current = Record(asker);
  const std::string key = Key(atlas);
  if (key.empty() || name.empty()) {
    // Called only to remove the entry. It comes before apply, so a new request made inside apply
    // keeps its own entry.
    current();
    if (apply) apply(nullptr);
    return;
  }
  if (SpritePtr sprite = Now(key, name)) {
    current();
    if (apply) apply(sprite);
    return;
  }
  TMBGlobalAtlasContainer* container = Container();
  if (!container) {
    current();
    if (apply) apply(nullptr);
    return;
  }
  container->GetNativeIconSource(key, [current = std::move(current), apply = std::move(apply),
                                       name](const TMBGlobalAtlasContainer::IconSource& source) {
    // An outdated answer does not run apply at all, not even with none.
    if (!current()) return;
    if (apply) apply(source ? source(name) : nullptr);
  });
}

void TMBIconRoad::AskSource(const engine::Object* asker, std::string_view atlas,
                            std::function<void(Source)> apply) {
  std::function<bool()> current = Record(asker);
  const std::string key = Key(atlas);
  TMBGlobalAtlasContainer* container = Container();
  // With no container the resources are read directly, unless icons come from bundles; an empty
  // key gives an empty source.
  if (key.empty() || !container) {
    current();
    Source source;
    if (!key.empty() && !TMBAssetSources::isUseAssetBundleForEditor)
      source = TMBNativeAtlas::ReadResourceIcons(key);
    if (apply) apply(std::move(source));
    return;
  }
  // The container reads the resources on their road, and the atlas's bundle (then the resources) on
  // the bundle road; it keeps what it read for the next asker.
  container->GetNativeIconSource(key, [current = std::move(current), apply = std::move(apply)](
                                          const TMBGlobalAtlasContainer::IconSource& source) {
    if (!current()) return;
    if (apply) apply(source);
  });
}

void TMBIconRoad::Drop(const engine::Object* asker) {
  // With the entry gone, the late answer's test finds nothing and fails.
  if (asker) Requests().erase(asker->instance_id());
}

bool TMBIconRoad::Asking(const engine::Object* asker) {
  if (!asker) return false;
  auto it = Requests().find(asker->instance_id());
  return it != Requests().end() && it->second.asker.get() != nullptr;
}

size_t TMBIconRoad::Pending() {
  size_t n = 0;
  for (const auto& [id, request] : Requests()) n += request.asker.get() != nullptr;
  return n;
}

void TMBIconRoad::Show(engine::ui::Image* image, std::string_view atlas, const std::string& name,
                       const Shown& how) {
  if (!image) return;
  image->set_sprite(nullptr);
  image->set_enabled(false);
  // The answer may come after the image is destroyed, so the callback holds a reference it can
  // test, not the pointer.
  engine::ObjectRef<engine::ui::Image> target(image);
  const std::string key = Key(atlas);
  Ask(image, key, name, [target, how, key, name](const SpritePtr& sprite) {
    engine::ui::Image* i = target.get();
    if (!i) return;
    i->set_sprite(sprite);
    i->set_enabled(sprite != nullptr);
    if (sprite && how.nativeSize) {
      if (how.authoredPosition)
        TMBNativeAtlas::ApplyOriginalIconSize(i, key, name, *how.authoredPosition);
      else
        i->SetNativeSize();
    }
    if (how.then) how.then(i, sprite);
  });
}

void TMBIconRoad::Install() {
  TMBIcons::ask.Fill([](engine::Object* asker, const std::string& atlas, const std::string& name,
                        TMBIcons::Apply apply) { Ask(asker, atlas, name, std::move(apply)); });
  TMBIcons::show.Fill([](engine::ui::Image* image, const std::string& atlas, const std::string& name,
                         bool nativeSize) { Show(image, atlas, name, nativeSize); });
}

void TMBIconRoad::ResetForTesting() {
  // The ticket counter runs on, so an answer from before the reset cannot match a request made
  // after it.
  Requests().clear();
}

}  // namespace tmb
