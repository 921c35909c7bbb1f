#include "core/error_handler.h"

#include "core/event_router.h"
#include "engine/application.h"
#include "engine/log.h"
#include "platform/message_box.h"

namespace tmb {

TMBGlobalErrorHandler::TMBGlobalErrorHandler(TMBGlobalEventRouter* router) : _router(router) {
  if (_router) subscriptions_.On(_router->evt_Error, this, &TMBGlobalErrorHandler::OnError);
}

TMBGlobalErrorHandler::~TMBGlobalErrorHandler() {
  // The box outlives us: it must not call back into a handler that is gone.
  if (armed_) {
    if (auto* box = platform::MessageBox::Existing()) box->RemoveMessageCallback(this);
  }
}

void TMBGlobalErrorHandler::Destroy() {
  subscriptions_.Clear();
}

void TMBGlobalErrorHandler::OnError(TMBErrorCode code, const std::string& errMessage, bool forceQuit) {
  if (!forceQuit) return;
  engine::Log::Error("Fatal error " + std::to_string(static_cast<int>(code)) + ": " + errMessage);
  platform::MessageBox* box = platform::MessageBox::Instance();
  if (!box) return;
  // Attached exactly once, however often fatal errors are reported.
  box->RemoveMessageCallback(this);
  box->AddMessageCallback(this, [this](int type, int result) { OnMessageBoxClosed(type, result); });
  armed_ = true;
}

void TMBGlobalErrorHandler::OnMessageBoxClosed(int, int) {
  engine::Application::Quit();
}

}  // namespace tmb
