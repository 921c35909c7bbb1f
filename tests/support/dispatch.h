#pragma once
// Hands a message to the one handler of its own type. A call of OnDispatch by name makes the compiler
// weigh the message's conversion against every message's overload, hundreds of them, and that was
// most of the compile time of the tests that feed the network front; the member pointer of the exact
// type names the one overload, as the generated routing does.

#include "net/message.h"

namespace tmb {

template <class Handler, class M>
void DispatchTo(Handler& handler, const MsgPtr<M>& msg) {
  void (Handler::*on)(const MsgPtr<M>&) = &Handler::OnDispatch;
  (handler.*on)(msg);
}

}  // namespace tmb
