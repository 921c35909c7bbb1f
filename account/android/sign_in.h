#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tmb::android {

// Stand-in of a sign-in operation object of "com.wirk.vyx.signin.*Login".
class SignInOperation {
 public:
  virtual ~SignInOperation() = default;
  // nullopt while running; "!" on failure; otherwise the result ("" when the player gave up).
  virtual std::optional<std::string> result() = 0;
  virtual void close() = 0;
};

// The static "begin"(activity, client id, nonce or state, authorization address).
using SignInBegin =
    std::function<std::unique_ptr<SignInOperation>(const std::string& activity, const std::string& client_id,
                                                   const std::string& nonce, const std::string& url)>;

// The classes the runtime can find, by full name. Tests and the stand-in app register them.
class SignInClasses {
 public:
  static void Register(const std::string& class_name, SignInBegin begin);
  static void Unregister(const std::string& class_name);
  // Throws AndroidException (class not found) when absent.
  static SignInBegin Find(const std::string& class_name);
  static void Clear();
};

}  // namespace tmb::android
