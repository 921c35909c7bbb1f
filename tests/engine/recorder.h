/*
 * Each life-cycle override funnels into one private method, which appends the id and the call's
 * name to the journal and then runs the matching action, if one is set. A test lets the runtime
 * drive the calls and compares what Take() returns, which also leaves the journal empty for the
 * next phase. The journal is held by plain pointer, so it must outlive the recorders that write to
 * it.
 */
#pragma once

// A component that writes every life-cycle call into a shared journal, with optional actions, so that
// tests can compare the exact order of calls.

#include <functional>
#include <string>
#include <vector>

#include "engine/runtime.h"

namespace engine::testing {

struct Journal {
  std::vector<std::string> events;
  void Add(std::string e) { events.push_back(std::move(e)); }
  std::vector<std::string> Take() { return std::exchange(events, {}); }
};

class Recorder : public ComponentOf<Recorder> {
 public:
  Recorder() = default;
  Recorder(Journal* journal, std::string id) : journal_(journal), id_(std::move(id)) {}

  std::function<void(Recorder&)> on_awake, on_start, on_update, on_late_update, on_destroy;
  int updates = 0;

  void Awake() override { Record("Awake", on_awake); }
  void OnEnable() override { Record("OnEnable", nullptr); }
  void Start() override { Record("Start", on_start); }
  void FixedUpdate() override { Record("FixedUpdate", nullptr); }
  void Update() override {
    ++updates;
    Record("Update", on_update);
  }
  void LateUpdate() override { Record("LateUpdate", on_late_update); }
  void OnDisable() override { Record("OnDisable", nullptr); }
  void OnDestroy() override { Record("OnDestroy", on_destroy); }
  void OnApplicationPause(bool p) override { Record(p ? "Pause" : "Resume", nullptr); }
  void OnApplicationFocus(bool f) override { Record(f ? "Focus" : "Blur", nullptr); }
  void OnApplicationQuit() override { Record("Quit", nullptr); }
  void OnLowMemory() override { Record("LowMemory", nullptr); }

  const std::string& id() const { return id_; }
  void set_id(std::string id) { id_ = std::move(id); }

 private:
  // The entry goes in before the action runs, so calls that the action causes are journalled after
  // it. A null journal skips only the entry; the action still runs.
  void Record(const char* what, const std::function<void(Recorder&)>& action) {
    if (journal_) journal_->Add(id_ + "." + what);
    if (action) action(*this);
  }
  Journal* journal_ = nullptr;
  std::string id_;
};

}  // namespace engine::testing
