/*
 * Maps type names to a factory and a field setter, so that components can be built from data.
 * Create runs the factory, ApplyFields hands each JSON member to the setter, and Add chains the
 * two before attaching the result to an object. Names are matched exactly, and faults come back as
 * text rather than as exceptions from the setters.
 */
#include "engine/component_registry.h"

#include <nlohmann/json.hpp>

#include "engine/scene_object.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Default() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::Register(std::string name, std::type_index type, Factory factory,
                                 FieldSetter setter) {
  entries_[std::move(name)] = Entry{type, std::move(factory), std::move(setter)};
}

void ComponentRegistry::Unregister(std::string_view name) {
  auto it = entries_.find(name);
  if (it != entries_.end()) entries_.erase(it);
}

bool ComponentRegistry::Has(std::string_view name) const {
  return entries_.find(name) != entries_.end();
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  for (auto& [n, e] : entries_) out.push_back(n);
  return out;
}

std::string ComponentRegistry::NameOf(const Component& component) const {
  std::type_index t(typeid(component));
  // Compares the exact dynamic type, so a subclass of a registered type does not match. With one
  // type under two names, the alphabetically first wins.
  for (auto& [n, e] : entries_)
    if (e.type == t) return n;
  return {};
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
  auto it = entries_.find(name);
  // An entry can hold an empty factory, and calling an empty std::function throws.
  if (it == entries_.end() || !it->second.factory) return nullptr;
  return it->second.factory();
}

bool ComponentRegistry::ApplyFields(Component& component, std::string_view name, const nlohmann::json& fields,
                                    std::string* error) const {
  // Answered before the name is looked up, so nothing to apply succeeds even for an unregistered
  // name.
  if (fields.is_null() || (fields.is_object() && fields.empty())) return true;
  auto fail = [&](const std::string& why) {
    if (error) {
      if (!error->empty()) *error += "; ";
      *error += why;
    }
  };
  if (!fields.is_object()) {
    fail(std::string(name) + ": fields must be an object");
    return false;
  }
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    fail("unknown component type \"" + std::string(name) + "\"");
    return false;
  }
  bool ok = true;
  for (auto f = fields.begin(); f != fields.end(); ++f) {
    bool applied = false;
    if (it->second.setter) {
      try {
        applied = it->second.setter(component, f.key(), f.value());
      } catch (const std::exception& e) {
        // A setter may throw, as a JSON get does on the wrong type; the loop goes on with the
        // remaining members.
        fail(std::string(name) + "." + f.key() + ": " + e.what());
        ok = false;
        continue;
      }
    }
    if (!applied) {
      fail(std::string(name) + "." + f.key() + ": unknown field or unfit value");
      ok = false;
    }
  }
  return ok;
}

Component* ComponentRegistry::Add(SceneObject& object, std::string_view name, const nlohmann::json& fields,
                                  std::string* error) const {
  std::unique_ptr<Component> c = Create(name);
  if (!c) {
    if (error) *error = "unknown component type \"" + std::string(name) + "\"";
    return nullptr;
  }
  // Applied before attaching, because AttachComponent may run Awake, which should find the fields
  // set.
  ApplyFields(*c, name, fields, error);
  return object.AttachComponent(std::move(c));
}

}  // namespace engine
