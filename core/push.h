#pragma once

// Where the game meets the device's notification services. Both bridges are thin: the client push
// only answers whether the player's options allow a kind of notification, and the server push
// registers nothing and reports an empty registration id.

#include <cstdint>
#include <string>

#include "core/singleton.h"

namespace tmb {

class TMBClientPush : public TMBSingleton<TMBClientPush> {
 public:
  enum class Type : int32_t { CompleteProduct = 0, PigCatVisit = 1, PigCatLeave = 2, MaxHeart = 3, Max = 4 };

  void Request(Type type, int32_t id, int32_t delaySeconds, const std::string& message);
  bool CheckOption(Type type) const;
  void CancelAll() {}
  void RemoveAll() {}
  void OnApplicationPause(bool) override {}

  int RequestCount() const { return requests_; }
  // The delay the last request asked the device for.
  int32_t LastDelaySeconds() const { return lastDelay_; }

 protected:
  void _init() override;

 private:
  int requests_ = 0;
  int32_t lastDelay_ = 0;
};

class TMBServerPush : public TMBSingleton<TMBServerPush> {
 public:
  void Register() { ++registrations_; }
  void UnRegister() {}
  void GameIsRunning(bool) {}
  std::string GetRegisterID() const { return {}; }
  void OnApplicationPause(bool) override {}

  int RegisterCount() const { return registrations_; }

 protected:
  void _init() override;

 private:
  int registrations_ = 0;
};

}  // namespace tmb
