/*
 * Maps class names to sign-in starters for the whole process, with one mutex around each access to
 * the table.
 */
#include "account/android/sign_in.h"

#include <map>
#include <mutex>

#include "account/android/account_storage.h"

namespace tmb::android {

namespace {
std::mutex g_signInMutex;
std::map<std::string, SignInBegin>& Classes() {
  // Built on first use, so a registration made during static initialisation finds a live map.
  static std::map<std::string, SignInBegin> classes;
  return classes;
}
}  // namespace

void SignInClasses::Register(const std::string& class_name, SignInBegin begin) {
  std::lock_guard lock(g_signInMutex);
  // Registering a name again replaces its starter.
  Classes()[class_name] = std::move(begin);
}

void SignInClasses::Unregister(const std::string& class_name) {
  std::lock_guard lock(g_signInMutex);
  Classes().erase(class_name);
}

SignInBegin SignInClasses::Find(const std::string& class_name) {
  std::lock_guard lock(g_signInMutex);
  auto it = Classes().find(class_name);
  if (it == Classes().end()) throw AndroidException("java.lang.ClassNotFoundException: " + class_name);
  // A copy, so the caller runs it outside the lock.
  return it->second;
}

void SignInClasses::Clear() {
  std::lock_guard lock(g_signInMutex);
  Classes().clear();
}

}  // namespace tmb::android
