#pragma once
// The game service's account relay on the game server's own origin, as the deployed game service
// has it: "/cbt/account/<operation>" is passed on to the account service, and the game session
// token a request carries is the game server's to check. The account service learns the player
// that token names from the front, which vouches for it with the key the account service gave it.

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace tmb::loopback {

struct RelayTarget {
  std::string origin;  // "https://127.0.0.1:<port>" of the account service
  std::string pin;     // SHA-256 of its certificate (DER), lower-case hex
  std::string key;     // the secret the account service takes the front's word on
};

struct RelayExchange {
  int status = 0;
  std::string body;
};

// One relay request as it came to the game server.
struct RelayCall {
  std::string method, target, body, version, contentType, authorization;
};

// The game server's sessions as the front sees them.
struct RelaySessions {
  std::function<std::optional<std::string>(const std::string& token)> identityOf;
  std::function<void(const std::string& token, const std::string& identity)> add;
  std::function<void(const std::string& token)> drop;
};

// Answers one relay request: refused here when its game session token is unknown, else the account
// service's answer. A member ticket that "enter" issues becomes a game session; "logout" ends the
// session it was sent with.
RelayExchange RelayThrough(const RelayTarget& target, const RelayCall& call, const RelaySessions& sessions);

}  // namespace tmb::loopback
