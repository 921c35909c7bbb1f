#pragma once

// The marketing-analytics SDK. The stand-in records what the game sends (sessions, retention and
// purchase events, first-time experiences, the player's traits) for the game to read back, and keeps
// the offer wall's closed-page callback in its single slot; it sends nothing anywhere.

#include <functional>
#include <string>
#include <vector>

#include "platform/plugin_singleton.h"

namespace platform {

class Analytics : public PluginSingleton<Analytics> {
 public:
  enum class Kind { Retention, Purchase, FirstTimeExperience, User, Age, Gender };
  struct Event {
    Kind kind;
    std::string name;
    bool operator==(const Event&) const = default;
  };

  void StartSession() { ++sessionsStarted_; }
  void EndSession() { ++sessionsEnded_; }
  void Retention(std::string name) { events_.push_back({Kind::Retention, std::move(name)}); }
  void Purchase(std::string productLabel) { events_.push_back({Kind::Purchase, std::move(productLabel)}); }
  void FirstTimeExperience(std::string name) {
    events_.push_back({Kind::FirstTimeExperience, std::move(name)});
  }
  void SetUserId(std::string id) { events_.push_back({Kind::User, std::move(id)}); }
  void SetAge(int age) { events_.push_back({Kind::Age, std::to_string(age)}); }
  void SetGender(bool male) { events_.push_back({Kind::Gender, male ? "M" : "W"}); }

  // The offer wall opens over the game; `onClosed` takes the SDK's one callback slot.
  void OpenOfferwall(std::function<void()> onClosed) {
    offerwallOpen_ = true;
    offerwallClosed_ = std::move(onClosed);
  }
  // The player leaves the offer wall: the slot's callback runs.
  void CloseOfferwall() {
    offerwallOpen_ = false;
    if (offerwallClosed_) offerwallClosed_();
  }
  void ShowPromotion(std::string name) { promotion_ = std::move(name); }
  void HidePromotion() { promotion_.clear(); }

  const std::vector<Event>& Events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  int SessionsStarted() const { return sessionsStarted_; }
  int SessionsEnded() const { return sessionsEnded_; }
  bool OfferwallOpen() const { return offerwallOpen_; }
  const std::string& Promotion() const { return promotion_; }

 private:
  std::vector<Event> events_;
  int sessionsStarted_ = 0, sessionsEnded_ = 0;
  bool offerwallOpen_ = false;
  std::function<void()> offerwallClosed_;
  std::string promotion_;
};

}  // namespace platform
