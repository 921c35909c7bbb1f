#pragma once

// The class name of a type without namespaces ("TMBGlobalBinder"): a component's default TypeName(),
// the name a component type is registered under, and the name singletons give the scene object they
// make for themselves. Demangled once per type; safe from any thread.

#include <string>
#include <typeinfo>

namespace engine {

const std::string& ShortTypeName(const std::type_info& type);

template <class T>
const std::string& ShortTypeName() {
  return ShortTypeName(typeid(T));
}

}  // namespace engine
