#pragma once

// Component types by name, so that data files (object templates) can name them. A type is registered
// with a factory and a field setter that takes one field's JSON value.
//
//   ComponentRegistry::Default().Register<BoxCollider>("BoxCollider",
//       [](BoxCollider& c, std::string_view field, const nlohmann::json& v) {
//         if (field == "isTrigger") { c.set_trigger(v.get<bool>()); return true; }
//         return false;  // unknown field
//       });

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/component.h"

namespace engine {

class SceneObject;

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  // False when the field is unknown or its value does not fit.
  using FieldSetter = std::function<bool(Component&, std::string_view field, const nlohmann::json& value)>;

  // The process-wide table of types (a table of code, not world state).
  static ComponentRegistry& Default();

  // Registering a name again replaces the entry.
  void Register(std::string name, std::type_index type, Factory factory, FieldSetter setter);
  template <typename T>
  void Register(std::string name,
                std::function<bool(T&, std::string_view, const nlohmann::json&)> setter = {}) {
    FieldSetter s;
    if (setter)
      s = [setter](Component& c, std::string_view f, const nlohmann::json& v) {
        return setter(static_cast<T&>(c), f, v);
      };
    Register(
        std::move(name), std::type_index(typeid(T)), [] { return std::make_unique<T>(); }, std::move(s));
  }
  template <typename T, typename F>
  void Register(std::string name, F setter) {
    Register<T>(std::move(name), std::function<bool(T&, std::string_view, const nlohmann::json&)>(setter));
  }
  void Unregister(std::string_view name);

  bool Has(std::string_view name) const;
  std::vector<std::string> Names() const;
  // Registered name of a component's type, or empty.
  std::string NameOf(const Component& component) const;

  // A new component of the named type, or nullptr when unknown.
  std::unique_ptr<Component> Create(std::string_view name) const;
  // Applies every member of `fields` (a JSON object). Unknown fields and values that do not fit are
  // collected in *error (when given) and make the result false; the other fields are still applied.
  bool ApplyFields(Component& component, std::string_view name, const nlohmann::json& fields,
                   std::string* error = nullptr) const;
  // Create + ApplyFields + attach to `object` (Awake/OnEnable follow the object's state). nullptr and
  // *error when the type is unknown; field faults are reported in *error but the component is kept.
  Component* Add(SceneObject& object, std::string_view name, const nlohmann::json& fields,
                 std::string* error = nullptr) const;

 private:
  struct Entry {
    std::type_index type = std::type_index(typeid(void));
    Factory factory;
    FieldSetter setter;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace engine
