#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace tmb {

// A multicast list of handlers, called in the order they were added. A call walks the list as it
// stood when the call began: a handler added meanwhile runs from the next call on, and one removed
// meanwhile (or whose list is destroyed) is not called again, for its owner may be gone with it.
template <typename Fn>
class HandlerList {
 public:
  HandlerList() = default;
  HandlerList(const HandlerList&) = delete;
  HandlerList& operator=(const HandlerList&) = delete;
  ~HandlerList() {
    for (auto& i : items_) i->removed = true;
  }

  int Add(Fn fn) {
    items_.push_back(std::make_shared<Item>(Item{next_id_, std::move(fn), false}));
    return next_id_++;
  }
  void Remove(int id) {
    std::erase_if(items_, [id](const std::shared_ptr<Item>& i) {
      if (i->id != id) return false;
      i->removed = true;
      return true;
    });
  }
  bool Empty() const { return items_.empty(); }
  template <typename... A>
  void Call(A&&... args) {
    auto snapshot = items_;
    for (auto& i : snapshot)
      if (!i->removed) i->fn(args...);
  }
  // For handlers with a result: the last handler's answer.
  template <typename R, typename... A>
  R CallLast(R fallback, A&&... args) {
    auto snapshot = items_;
    R r = fallback;
    for (auto& i : snapshot)
      if (!i->removed) r = i->fn(args...);
    return r;
  }

 private:
  struct Item {
    int id;
    Fn fn;
    bool removed;
  };
  std::vector<std::shared_ptr<Item>> items_;
  int next_id_ = 1;
};

}  // namespace tmb
