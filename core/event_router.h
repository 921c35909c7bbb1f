#pragma once

// The one object that holds every named game event. Senders fire an event by its member, subscribers
// register on it; the members and their payload types are the contract between all parts of the game.
// Payloads of later parts of the game are forward declared in core/forward.h.

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/forward.h"

namespace tmb {

class TMBGlobalEventRouter {
 public:
  TMBGlobalEventRouter() = default;
  TMBGlobalEventRouter(const TMBGlobalEventRouter&) = delete;
  TMBGlobalEventRouter& operator=(const TMBGlobalEventRouter&) = delete;

#define TMB_EVENT(name, ...) TMBEvent<__VA_ARGS__> name;
#include "core/event_list.h"
#undef TMB_EVENT

  // Calls f(name, event) for every event, in list order (diagnostics and tests).
  template <class F>
  void VisitEvents(F&& f) {
#define TMB_EVENT(name, ...) f(#name, name);
#include "core/event_list.h"
#undef TMB_EVENT
  }
};

}  // namespace tmb
