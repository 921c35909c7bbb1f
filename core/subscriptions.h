#pragma once

// The subscriptions of one subscriber, each registration paired with its removal by lifetime: the
// holder unregisters every handler it registered when it is cleared or destroyed, so a subscriber
// lists its events once, where it starts, and never writes the matching list of removals.
//
//   class TMBControllerX : public engine::ComponentOf<TMBControllerX> {
//     void Awake() override {
//       TMBGlobalEventRouter& r = *TMBGlobalBinder::instance()->router();
//       subscriptions_.On(r.evt_SceneLoadingEnded, this, &TMBControllerX::OnSceneLoadingEnded)
//           .On(r.evt_CatTouched, this, &TMBControllerX::OnCatTouched);
//     }
//     void OnDestroy() override { subscriptions_.Clear(); }
//     TMBSubscriptions subscriptions_;
//   };
//
// The handlers keep their weak hold on the subscriber (core/event.h): one whose subscriber is gone is
// never called, whether or not the holder has been cleared yet. An event that ends before the holder
// (the router going with the global binder at shut-down) is left alone when the holder clears.

#include <memory>
#include <utility>
#include <vector>

#include "core/event.h"

namespace tmb {

class TMBSubscriptions {
 public:
  TMBSubscriptions() = default;
  ~TMBSubscriptions() { Clear(); }
  TMBSubscriptions(TMBSubscriptions&&) noexcept = default;
  TMBSubscriptions& operator=(TMBSubscriptions&& other) noexcept {
    if (this != &other) {
      Clear();
      connections_ = std::move(other.connections_);
    }
    return *this;
  }
  // A copy is another subscriber's holder (an engine component's clone): it starts empty, and
  // assigning one leaves what this holder holds.
  TMBSubscriptions(const TMBSubscriptions&) {}
  TMBSubscriptions& operator=(const TMBSubscriptions&) { return *this; }

  // Registers `method` of `subscriber` on `event`.
  template <class... Ts, class O, class C>
  requires std::is_base_of_v<C, O> && TMBLivenessBearing<O> TMBSubscriptions& On(
      TMBEvent<Ts...>& event, O* subscriber, void (C::*method)(TMBParam<Ts>...)) {
    return On(event, typename TMBEvent<Ts...>::Delegator(subscriber, method));
  }

  // Registers a free or static function on `event`.
  template <class... Ts>
  TMBSubscriptions& On(TMBEvent<Ts...>& event, void (*function)(TMBParam<Ts>...)) {
    return On(event, typename TMBEvent<Ts...>::Delegator(function));
  }

  // Registers a handler built by the caller; a handler that the event refuses (none) is not held.
  template <class... Ts>
  TMBSubscriptions& On(TMBEvent<Ts...>& event, const typename TMBEvent<Ts...>::Delegator& handler) {
    if (event.Register(handler)) connections_.push_back(std::make_unique<Connection<Ts...>>(event, handler));
    return *this;
  }

  // Unregisters every handler held, the last registered first; events already gone are skipped.
  void Clear() {
    auto connections = std::move(connections_);
    connections_.clear();
    for (auto it = connections.rbegin(); it != connections.rend(); ++it) (*it)->Remove();
  }

  bool empty() const { return connections_.empty(); }
  size_t size() const { return connections_.size(); }

 private:
  struct Held {
    virtual ~Held() = default;
    virtual void Remove() = 0;
  };
  template <class... Ts>
  struct Connection final : Held {
    Connection(TMBEvent<Ts...>& e, const typename TMBEvent<Ts...>::Delegator& h)
        : event(&e), life(e.Life()), handler(h) {}
    void Remove() override {
      if (*life) event->UnRegister(handler);
    }
    TMBEvent<Ts...>* event;
    std::shared_ptr<const bool> life;
    typename TMBEvent<Ts...>::Delegator handler;
  };

  std::vector<std::unique_ptr<Held>> connections_;
};

}  // namespace tmb
