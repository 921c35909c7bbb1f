#pragma once

#include <utility>
#include <vector>

namespace tmb {

// A multicast list of handlers, called in the order they were added.
template <typename Fn>
class HandlerList {
 public:
  int Add(Fn fn) {
    items_.push_back({next_id_, std::move(fn)});
    return next_id_++;
  }
  void Remove(int id) {
    std::erase_if(items_, [id](const Item& i) { return i.id == id; });
  }
  bool Empty() const { return items_.empty(); }
  template <typename... A>
  void Call(A&&... args) {
    auto snapshot = items_;
    for (auto& i : snapshot) i.fn(args...);
  }
  // For handlers with a result: the last handler's answer.
  template <typename R, typename... A>
  R CallLast(R fallback, A&&... args) {
    auto snapshot = items_;
    R r = fallback;
    for (auto& i : snapshot) r = i.fn(args...);
    return r;
  }

 private:
  struct Item {
    int id;
    Fn fn;
  };
  std::vector<Item> items_;
  int next_id_ = 1;
};

}  // namespace tmb
