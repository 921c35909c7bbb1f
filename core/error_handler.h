#pragma once

// Turns a fatal error report (evt_Error with the force-quit flag) into the application quitting when
// the player closes the native message box.

#include <string>

#include "core/event.h"
#include "core/forward.h"
#include "core/subscriptions.h"

namespace tmb {

class TMBGlobalEventRouter;

class TMBGlobalErrorHandler : public TMBSubscriber {
 public:
  explicit TMBGlobalErrorHandler(TMBGlobalEventRouter* router);
  TMBGlobalErrorHandler(const TMBGlobalErrorHandler&) = delete;
  TMBGlobalErrorHandler& operator=(const TMBGlobalErrorHandler&) = delete;
  ~TMBGlobalErrorHandler();

  void Destroy();

  // Whether the exit callback is attached to the message box.
  bool Armed() const { return armed_; }

 private:
  void OnError(TMBErrorCode code, const std::string& errMessage, bool forceQuit);
  void OnMessageBoxClosed(int messageType, int messageResult);

  TMBGlobalEventRouter* _router;
  bool armed_ = false;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
