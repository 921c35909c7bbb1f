#pragma once

// How the game wins back a lost connection, one policy for every place that reconnects: how many
// attempts in a row a recovery makes, how long it waits between them, and how long one attempt may
// take before it counts as failed. The intro and the loading steps run a recovery of their own with
// these attempts; the reconnect controller makes one attempt each time it starts, limited alike, and
// leaves the next to the player.

namespace tmb {

struct TMBReconnectPolicy {
  int attempts = 10;
  double retryDelaySeconds = 1.0;
  double attemptSeconds = 10.0;

  // The longest a recovery can last before it gives up: every attempt to its limit, and the waits.
  double TotalSeconds() const {
    return attempts > 0 ? attempts * attemptSeconds + (attempts - 1) * retryDelaySeconds : 0;
  }
};

// One recovery's attempts under the policy: which attempt runs and until when, and when the next one
// is due after a failure. Times are the caller's clock, in seconds.
class TMBReconnectAttempts {
 public:
  explicit TMBReconnectAttempts(TMBReconnectPolicy policy = {}) : policy_(policy) {}

  const TMBReconnectPolicy& policy() const { return policy_; }
  // An attempt starts at `now`: counted, with its time limit running. False, counting nothing, when
  // the recovery has none left.
  bool Start(double now) {
    if (used_ >= policy_.attempts) return false;
    ++used_;
    deadline_ = now + policy_.attemptSeconds;
    retryAt_ = -1;
    return true;
  }
  // The running attempt connected: its time limit stops.
  void Connected() { deadline_ = -1; }
  // The running attempt ended without a connection at `now`: true when another is left, due after the
  // policy's delay; false when the recovery is over.
  bool Failed(double now) {
    deadline_ = -1;
    if (used_ >= policy_.attempts) {
      retryAt_ = -1;
      return false;
    }
    retryAt_ = now + policy_.retryDelaySeconds;
    return true;
  }
  // True once, when the delay before the next attempt has passed at `now`.
  bool RetryDue(double now) {
    if (retryAt_ < 0 || now < retryAt_) return false;
    retryAt_ = -1;
    return true;
  }
  // True once, when the running attempt has outlasted its limit at `now`; it no longer runs then, and
  // the caller ends it as failed.
  bool Expired(double now) {
    if (deadline_ < 0 || now < deadline_) return false;
    deadline_ = -1;
    return true;
  }
  // A new recovery: every attempt left again.
  void Reset() {
    used_ = 0;
    deadline_ = retryAt_ = -1;
  }

  int used() const { return used_; }
  bool Running() const { return deadline_ >= 0; }
  bool Waiting() const { return retryAt_ >= 0; }

 private:
  TMBReconnectPolicy policy_;
  int used_ = 0;
  double deadline_ = -1, retryAt_ = -1;
};

}  // namespace tmb
