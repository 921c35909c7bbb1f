/*
 * Base behaviour of components: questions about identity go to the owning object, while routines
 * and timed calls go to that object's runtime. Named messages are answered from a table each
 * component carries. Routine and invoke calls check for an owner first; the plain accessors and
 * SendMessage use it directly, so they need a component that sits on an object.
 */
#include "engine/component.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/type_name.h"

namespace engine {

// The copied answers work for the new component because they receive their target as an argument
// when called.
Component::Component(const Component& o) : Object(o), messages_(o.messages_), enabled_(o.enabled_) {}

Component::~Component() = default;

std::string Component::TypeName() const {
  return ShortTypeName(typeid(*this));
}

Transform& Component::transform() const {
  return object_->transform();
}
Runtime& Component::runtime() const {
  return object_->runtime();
}
const std::string& Component::name() const {
  return object_->name();
}
const std::string& Component::tag() const {
  return object_->tag();
}
bool Component::CompareTag(std::string_view tag) const {
  return object_->CompareTag(tag);
}

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is already stored, so the runtime sees the new state; a component without an owner
  // changes silently.
  if (object_ && alive()) object_->runtime().OnComponentEnabledChanged(this);
}

bool Component::is_active_and_enabled() const {
  return enabled_ && object_ && alive() && object_->active_in_hierarchy();
}

void Component::AddAnswer(std::string name, std::function<bool(Component&, const MessageArg*)> call) {
  for (auto& m : messages_)
    if (m.name == name) {
      // Replacing an answer keeps its place and does not raise the counter, which counts new names
      // only.
      m.call = std::move(call);
      return;
    }
  messages_.push_back({std::move(name), std::move(call)});
  answers_added_.fetch_add(1, std::memory_order_relaxed);
}

bool Component::AnswersMessage(std::string_view name) const {
  for (auto& m : messages_)
    if (m.name == name) return true;
  return false;
}

bool Component::ReceiveMessage(std::string_view name, const MessageArg* arg) {
  for (auto& m : messages_) {
    if (m.name != name) continue;
    auto call = m.call;  // the table may change while the method runs
    if (object_) {
      // Lives until the call has returned, so the whole answer runs inside the scope.
      Runtime::CallbackScope scope(object_->runtime());
      return call(*this, arg);
    }
    return call(*this, arg);
  }
  return false;
}

void Component::ReportArgMismatch(const Component& c, std::string_view name, bool had_arg) {
  Log::Error(std::string("Message \"") + std::string(name) + "\" to " + c.TypeName() +
             (had_arg ? ": the argument does not fit the method" : ": the method needs an argument"));
}

bool Component::SendMessage(std::string_view name, MessageOptions options) {
  return object_->SendMessage(name, options);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  // The empty name means StopRoutine by name cannot reach this routine; its handle or
  // StopAllRoutines can.
  return StartRoutine(std::string(), std::move(routine));
}

RoutineHandle Component::StartRoutine(std::string name, Routine routine) {
  if (!object_) {
    Log::Warning("A routine can only start on a component that sits on an object");
    return {};
  }
  return object_->runtime().StartRoutine(std::move(routine), this, std::move(name));
}

void Component::StopRoutine(const RoutineHandle& handle) {
  if (object_) object_->runtime().StopRoutine(handle);
}

void Component::StopRoutine(std::string_view name) {
  // An empty name is how StopAllRoutines asks the runtime for every routine, so it must not get
  // through here.
  if (object_ && !name.empty()) object_->runtime().StopRoutines(this, name);
}

void Component::StopAllRoutines() {
  if (object_) object_->runtime().StopRoutines(this, {});
}

void Component::Invoke(std::string name, float delay_seconds) {
  // The zero rate and false mark a single call.
  if (object_ && alive()) object_->runtime().ScheduleInvoke(this, std::move(name), delay_seconds, 0.0, false);
}

void Component::InvokeRepeating(std::string name, float delay_seconds, float rate_seconds) {
  if (object_ && alive())
    object_->runtime().ScheduleInvoke(this, std::move(name), delay_seconds, rate_seconds, true);
}

bool Component::IsInvoking(std::string_view name) const {
  return object_ && !name.empty() && object_->runtime().IsInvoking(this, name);
}

bool Component::IsInvoking() const {
  return object_ && object_->runtime().IsInvoking(this, {});
}

void Component::CancelInvoke(std::string_view name) {
  // As with routines, an empty name would cancel everything.
  if (object_ && !name.empty()) object_->runtime().CancelInvoke(this, name);
}

void Component::CancelInvoke() {
  if (object_) object_->runtime().CancelInvoke(this, {});
}

}  // namespace engine
