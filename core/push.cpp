/*
 * Counts requests and keeps the last delay before looking at the player's options, so both change
 * even for a kind the player has switched off.
 */
#include "core/push.h"

#include "core/global_binder.h"
#include "core/options.h"

namespace tmb {

void TMBClientPush::_init() {
  object().DontDestroyOnLoad();
}

void TMBClientPush::Request(Type type, int32_t, int32_t delaySeconds, const std::string&) {
  ++requests_;
  lastDelay_ = delaySeconds;
  CheckOption(type);
}

bool TMBClientPush::CheckOption(Type type) const {
  // Set by each case that goes on; the default returns before it would be read.
  TMBGlobalOptions::Types option;
  switch (type) {
    case Type::CompleteProduct:
      option = TMBGlobalOptions::Types::UseNotiFarming;
      break;
    case Type::PigCatVisit:
    case Type::PigCatLeave:
      option = TMBGlobalOptions::Types::UseNotiPigcat;
      break;
    case Type::MaxHeart:
      option = TMBGlobalOptions::Types::UseNotiMaxHeart;
      break;
    default:
      return false;
  }
  // Without a binder or its options, the answer is no.
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  TMBGlobalOptions* options = binder ? binder->Options() : nullptr;
  return options && options->IsOn(option);
}

void TMBServerPush::_init() {
  object().DontDestroyOnLoad();
}

}  // namespace tmb
