#pragma once

// The class name of a type without namespaces ("TMBGlobalBinder"), the name singletons give the scene
// object they make for themselves.

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

namespace platform {

inline std::string ShortTypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // Drop namespaces, but not the "::" inside template arguments.
  int depth = 0;
  size_t cut = 0;
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '<')
      ++depth;
    else if (name[i] == '>')
      --depth;
    else if (depth == 0 && name[i] == ':' && name[i + 1] == ':')
      cut = i + 2;
  }
  return name.substr(cut);
}

template <class T>
std::string ShortTypeName() {
  return ShortTypeName(typeid(T));
}

}  // namespace platform
