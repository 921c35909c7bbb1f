#pragma once

// The confirm action that popups and dialogs carry: pressing OK runs it. Lives in the core so that
// every layer that raises a popup can give it its action.

#include <functional>
#include <utility>

namespace tmb {

class TMBUIOKProcedure {
 public:
  using Proc = std::function<void()>;
  TMBUIOKProcedure() = default;
  explicit TMBUIOKProcedure(Proc p) : procedure(std::move(p)) {}
  void Call() const {
    if (procedure) procedure();
  }
  Proc procedure;
};

}  // namespace tmb
