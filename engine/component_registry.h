#pragma once

// Component types by name, so that data files (object templates) can name them. A type is registered
// with a factory and a field setter that takes one field's JSON value; its name is the type's own
// (TypeName(): the class name without namespaces unless the type gives another).
//
//   ComponentRegistry::Default().Register<BoxCollider>(
//       [](BoxCollider& c, std::string_view field, const nlohmann::json& v) {
//         if (field == "isTrigger") { c.set_trigger(v.get<bool>()); return true; }
//         return false;  // unknown field
//       });

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/component.h"
#include "engine/type_name.h"

namespace engine {

class SceneObject;

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  // False when the field is unknown or its value does not fit.
  using FieldSetter = std::function<bool(Component&, std::string_view field, const nlohmann::json& value)>;

  // The process-wide table of types (a table of code, not world state).
  static ComponentRegistry& Default();

  // The field setter of a T; a function or member function of a base of T serves as well.
  template <typename T>
  using FieldsOf = std::function<bool(T&, std::string_view field, const nlohmann::json& value)>;

  // Registers T under its name (NameOf<T>), with the setter of its fields when it has any.
  // Registering a name again replaces the entry.
  template <typename T>
  void Register(FieldsOf<T> setter = {}) {
    FieldSetter s;
    if (setter)
      s = [setter = std::move(setter)](Component& c, std::string_view f, const nlohmann::json& v) {
        return setter(static_cast<T&>(c), f, v);
      };
    Register(
        NameOf<T>(), std::type_index(typeid(T)), [] { return std::make_unique<T>(); }, std::move(s));
  }
  template <typename T, typename F>
  requires std::is_invocable_r_v<bool, F, T&, std::string_view, const nlohmann::json&>
  void Register(F setter) { Register<T>(FieldsOf<T>(std::move(setter))); }
  void Register(std::string name, std::type_index type, Factory factory, FieldSetter setter);
  void Unregister(std::string_view name);

  bool Has(std::string_view name) const;
  template <typename T>
  bool Has() const {
    return Has(NameOf<T>());
  }
  std::vector<std::string> Names() const;
  // Registered name of a component's type, or empty.
  std::string NameOf(const Component& component) const;
  // The name T registers under: its TypeName(), read without making one unless T overrides it.
  template <typename T>
  static std::string NameOf() {
    static_assert(std::is_base_of_v<Component, T>);
    if constexpr (std::is_same_v<decltype(&T::TypeName), std::string (Component::*)() const>)
      return ShortTypeName<T>();
    else
      return T().TypeName();
  }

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
