// The loopback account service and game relay as a process of its own, for the run command: HTTPS on
// 127.0.0.1 with a certificate of its own.
//
//   tamblet-account-service
//
// It starts with the sample accounts (AccountService::Sample), writes its addresses as one JSON line
// on standard output ({"origin", "ca_pem", "pin", "relay_key"}: the last is the secret the game
// server's account relay front vouches with) and serves until "quit" or the end of its standard
// input. The providers' stand-ins answer on standard input too, one JSON line each: "token
// PROVIDER SUBJECT NONCE" gives {"token"}, the ID token the provider would hand the app, and "naver
// SUBJECT" gives {"code"}, a Naver authorization code.

#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/account_service/account_service.h"
#include "tools/loopback_https/https_server.h"

int main(int argc, char**) {
  if (argc > 1) {
    std::cerr << "usage: tamblet-account-service\n";
    return 2;
  }
  tmb::loopback::AccountService::Config config;
  config.sample = true;
  config.relayKey = tmb::loopback::AccountService::NewSecret();
  tmb::loopback::AccountService accounts(config);
  tmb::loopback::HttpsServer server(
      [&accounts](const tmb::loopback::HttpsRequest& r) { return accounts.Handle(r); });
  std::cout << nlohmann::json{{"origin", server.Origin()},
                              {"ca_pem", server.Certificate().certificate_pem},
                              {"pin", server.Certificate().sha256_hex},
                              {"relay_key", config.relayKey}}
                   .dump()
            << std::endl;
  for (std::string line; std::getline(std::cin, line) && line != "quit";) {
    std::istringstream words(line);
    std::string command, provider, subject, nonce;
    words >> command;
    nlohmann::json answer = nlohmann::json::object();
    if (command == "token" && words >> provider >> subject >> nonce)
      answer["token"] = accounts.MakeIdToken(provider, subject, nonce);
    else if (command == "naver" && words >> subject)
      answer["code"] = accounts.MakeNaverCode(subject);
    else
      answer["error"] = "unknown command";
    std::cout << answer.dump() << std::endl;
  }
  server.Stop();
  return 0;
}
