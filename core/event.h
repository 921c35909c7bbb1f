#pragma once

// Typed game events: a chain of handlers that any code may fire.
//
// A handler names a subscriber object and one of its methods; two handlers are equal when both name
// the same object and method, so a subscriber unregisters by building the handler again. Firing walks
// the chain as it stood when the firing began: handlers that register or unregister during a dispatch
// change the next firing, never the running one.
//
// Handlers hold their subscriber weakly. A subscriber carries a liveness slot (it derives from
// TMBSubscriber, or it is an engine object); once it is destroyed its handlers are skipped, and dropped
// at the next change of the chain, so a subscriber that forgot to unregister is never called after
// its death.

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/handle.h"

namespace tmb {

// Base of every object that subscribes to events. Copies get a token of their own: a copy is a
// different subscriber.
class TMBSubscriber {
 public:
  TMBSubscriber() : alive_(std::make_shared<Slot>(Slot{this})) {}
  TMBSubscriber(const TMBSubscriber&) : TMBSubscriber() {}
  TMBSubscriber& operator=(const TMBSubscriber&) { return *this; }
  ~TMBSubscriber() { alive_->self = nullptr; }

  // Not null while the subscriber lives; the shared owner keeps the slot readable after its death.
  struct Slot {
    const void* self;
  };
  const std::shared_ptr<Slot>& LivenessSlot() const { return alive_; }

 protected:
  // For subscribers that end before their memory does (an engine component that is destroyed but not
  // yet freed): from here on none of their handlers runs.
  void ExpireSubscriptions() {
    alive_->self = nullptr;
    alive_ = std::make_shared<Slot>(Slot{this});
  }

 private:
  std::shared_ptr<Slot> alive_;
};

// What the liveness slot of a handler without a subscriber points at.
inline const void* const kTMBAlwaysAlive = &kTMBAlwaysAlive;

template <class O>
concept TMBLivenessBearing = std::is_base_of_v<engine::Object, O> || std::is_base_of_v<TMBSubscriber, O>;

// How a payload value reaches a handler: small values by value, the rest by const reference.
template <class T>
using TMBParam = std::conditional_t<std::is_scalar_v<T> || std::is_reference_v<T>, T, const T&>;

// The validation policy each event consults before it changes or fires its chain.
template <class Delegator>
struct EventValidataion {
  bool Register(const Delegator& delegator) const { return static_cast<bool>(delegator); }
  bool UnRegister(const Delegator& delegator, const std::vector<Delegator>* chain) const {
    return static_cast<bool>(delegator) && chain != nullptr && !chain->empty();
  }
  bool Fire(const std::vector<Delegator>* chain) const { return chain != nullptr && !chain->empty(); }
};

template <class... Ts>
class TMBEvent {
 public:
  class Delegator {
   public:
    using Thunk = void (*)(const Delegator&, TMBParam<Ts>...);

    // No handler: refused by Register and UnRegister.
    Delegator() = default;

    // A method of a subscriber that carries a liveness token.
    template <class O, class C>
    requires std::is_base_of_v<C, O> && TMBLivenessBearing<O> Delegator(O* object,
                                                                        void (C::*method)(TMBParam<Ts>...))
        : object_(object ? static_cast<void*>(static_cast<C*>(object)) : nullptr),
          thunk_(object ? &CallMethod<C> : nullptr) {
      StoreMethod(method);
      if (object) {
        if constexpr (std::is_base_of_v<engine::Object, O>) {
          const auto& block = static_cast<const engine::Object*>(object)->live_block();
          slot_ = &block->target;
          owner_ = block;
        } else {
          const auto& s = static_cast<const TMBSubscriber*>(object)->LivenessSlot();
          slot_ = &s->self;
          static_assert(sizeof(s->self) == sizeof(void*));
          owner_ = s;
        }
      }
    }

    // A free or static function; always alive.
    explicit Delegator(void (*function)(TMBParam<Ts>...)) : thunk_(function ? &CallFunction : nullptr) {
      StoreMethod(function);
    }

    // A method of an object that carries no token. The caller guarantees to unregister before the
    // object dies; only for objects that live as long as the event's owner.
    template <class C>
    static Delegator Unowned(C* object, void (C::*method)(TMBParam<Ts>...)) {
      Delegator d;
      if (object) {
        d.object_ = object;
        d.thunk_ = &CallMethod<C>;
        d.StoreMethod(method);
      }
      return d;
    }

    explicit operator bool() const { return thunk_ != nullptr; }

    // Equal when both name the same object and method (a dead subscriber's handler still compares by
    // what it named).
    friend bool operator==(const Delegator& a, const Delegator& b) {
      return a.object_ == b.object_ && a.thunk_ == b.thunk_ &&
             std::memcmp(a.method_, b.method_, sizeof(a.method_)) == 0;
    }

    bool Alive() const {
      // The slot is a pointer-sized object (an engine object's target or a subscriber's self) that
      // reads null once its owner is gone; read its bytes as a pointer whatever its pointer type.
      const void* value;
      std::memcpy(&value, slot_, sizeof(value));
      return value != nullptr;
    }
    const void* object() const { return object_; }

    void operator()(TMBParam<Ts>... params) const {
      if (Alive()) thunk_(*this, params...);
    }

   private:
    template <class M>
    void StoreMethod(M method) {
      static_assert(sizeof(M) <= sizeof(method_), "method pointer too wide");
      std::memset(method_, 0, sizeof(method_));
      std::memcpy(method_, &method, sizeof(M));
    }
    template <class M>
    M LoadMethod() const {
      M m;
      std::memcpy(&m, method_, sizeof(M));
      return m;
    }
    template <class C>
    static void CallMethod(const Delegator& d, TMBParam<Ts>... params) {
      auto m = d.LoadMethod<void (C::*)(TMBParam<Ts>...)>();
      (static_cast<C*>(d.object_)->*m)(params...);
    }
    static void CallFunction(const Delegator& d, TMBParam<Ts>... params) {
      d.LoadMethod<void (*)(TMBParam<Ts>...)>()(params...);
    }

    void* object_ = nullptr;
    Thunk thunk_ = nullptr;
    alignas(void*) unsigned char method_[2 * sizeof(void*)] = {};
    // Reads not null while the subscriber lives; handlers without a subscriber point at a constant.
    const void* slot_ = &kTMBAlwaysAlive;
    std::shared_ptr<const void> owner_;
  };

  TMBEvent() = default;
  ~TMBEvent() {
    if (life_) *life_ = false;
    Release(chain_);
  }
  TMBEvent(const TMBEvent&) = delete;
  TMBEvent& operator=(const TMBEvent&) = delete;

  // Adds the handler once; registering it again moves it to the end of the calling order.
  bool Register(const Delegator& delegator) {
    if (!validation_.Register(delegator)) return false;
    RemoveFromChain(delegator);
    AddToChain(delegator);
    return true;
  }

  // Removes an equal handler; true also when there was none (as long as the chain is not empty).
  bool UnRegister(const Delegator& delegator) {
    if (!validation_.UnRegister(delegator, chain_ ? &chain_->items : nullptr)) return false;
    RemoveFromChain(delegator);
    return true;
  }

  // Calls every handler of the chain once, in order. A handler that throws ends the dispatch and the
  // exception reaches the caller; the chain stays as it was.
  bool Fire(TMBParam<Ts>... params) const {
    Chain* chain = chain_;
    if (!validation_.Fire(chain ? &chain->items : nullptr)) return false;
    ++chain->refs;
    Hold hold{chain};
    for (const Delegator& d : chain->items) d(params...);
    return true;
  }

  // Handlers of live subscribers now in the chain.
  size_t HandlerCount() const {
    size_t n = 0;
    if (chain_)
      for (const Delegator& d : chain_->items) n += d.Alive() ? 1 : 0;
    return n;
  }
  bool Contains(const Delegator& delegator) const {
    if (!chain_) return false;
    for (const Delegator& d : chain_->items)
      if (d == delegator) return true;
    return false;
  }

  // Reads true while the event lives: a subscription that may outlive the event (its owner went
  // first) asks it before it unregisters. Made on first request, so events nobody holds this way
  // pay nothing for it.
  std::shared_ptr<const bool> Life() const {
    if (!life_) life_ = std::make_shared<bool>(true);
    return life_;
  }

 private:
  // The chain is never changed in place: a change builds a new one, and a dispatch keeps the one it
  // walks alive by its count. Everything runs on the main thread, so the count is a plain integer.
  struct Chain {
    int refs = 1;
    std::vector<Delegator> items;
  };
  struct Hold {
    Chain* chain;
    ~Hold() { Release(chain); }
  };
  static void Release(Chain* chain) {
    if (chain && --chain->refs == 0) delete chain;
  }
  void Install(Chain* next) {
    Chain* old = chain_;
    chain_ = next;
    Release(old);
  }

  void AddToChain(const Delegator& delegator) {
    auto* next = new Chain;
    if (chain_) {
      next->items.reserve(chain_->items.size() + 1);
      for (const Delegator& d : chain_->items)
        if (d.Alive()) next->items.push_back(d);
    }
    next->items.push_back(delegator);
    Install(next);
  }

  void RemoveFromChain(const Delegator& delegator) {
    if (!chain_) return;
    const auto& items = chain_->items;
    ptrdiff_t last = -1;
    bool dead = false;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i] == delegator) last = static_cast<ptrdiff_t>(i);
      if (!items[i].Alive()) dead = true;
    }
    if (last < 0 && !dead) return;
    auto* next = new Chain;
    next->items.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
      if (static_cast<ptrdiff_t>(i) != last && items[i].Alive()) next->items.push_back(items[i]);
    if (next->items.empty()) {
      delete next;
      next = nullptr;
    }
    Install(next);
  }

  Chain* chain_ = nullptr;
  mutable std::shared_ptr<bool> life_;
  [[no_unique_address]] EventValidataion<Delegator> validation_;
};

}  // namespace tmb
