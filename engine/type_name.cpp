#include "engine/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace engine {

namespace {

std::string Demangled(const std::type_info& type) {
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

}  // namespace

const std::string& ShortTypeName(const std::type_info& type) {
  // Scene lookups compare type names in every frame: the demangling is paid once per type. The map's
  // nodes do not move, so a returned name stays valid.
  static std::mutex mutex;
  static std::unordered_map<std::type_index, std::string> names;
  std::lock_guard lock(mutex);
  auto [it, added] = names.try_emplace(std::type_index(type));
  if (added) it->second = Demangled(type);
  return it->second;
}

}  // namespace engine
