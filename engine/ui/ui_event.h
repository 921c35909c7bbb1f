#pragma once

// Listener lists for control events (a click, a changed value). Listeners added while the event is
// being invoked run from the next invocation on; removing one during an invocation skips it.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine::ui {

template <typename... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns an id for RemoveListener.
  int AddListener(Listener listener) {
    entries_.push_back(std::make_shared<Entry>(Entry{next_id_, std::move(listener), false}));
    return next_id_++;
  }
  void RemoveListener(int id) {
    for (auto& e : entries_)
      if (e->id == id) e->removed = true;
    std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return e->removed; });
  }
  void RemoveAllListeners() {
    for (auto& e : entries_) e->removed = true;
    entries_.clear();
  }
  size_t listener_count() const { return entries_.size(); }

  void Invoke(Args... args) const {
    auto snapshot = entries_;
    for (auto& e : snapshot)
      if (!e->removed && e->fn) e->fn(args...);
  }

 private:
  struct Entry {
    int id;
    Listener fn;
    bool removed;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  int next_id_ = 1;
};

}  // namespace engine::ui
