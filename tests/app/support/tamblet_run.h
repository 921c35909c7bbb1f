#pragma once
// Runs the real executable, as the README runs it, and keeps what it prints; the servers to use are
// either its own local ones or those given in the arguments.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/road/local_peers.h"
#include "engine/base/pattern.h"
#include "tests/paths.h"

namespace tmb::app::testing {

struct RunOutput {
  int status = -1;
  std::vector<std::string> lines;
  bool Has(const std::string& text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Index of the first line with `text` at or after `from`; -1 when none.
  int Find(const std::string& text, int from = 0) const {
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
      if (lines[i].find(text) != std::string::npos) return i;
    return -1;
  }
  std::string All() const {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
  // The game identity of the first log-in ("logged in as <identity> (account N)"); "" when none.
  std::string LoggedInAs() const {
    static const base::Pattern form(R"(logged in as (\S+) \(account)");
    std::vector<std::string> m;
    for (const auto& l : lines)
      if (form.Finds(l, &m)) return m[1];
    return {};
  }
};

inline RunOutput Tamblet(const std::string& args) {
  const std::string command = std::string(TMB_TAMBLET) + " --resources " TMB_SOURCE_DIR "/app/resources" +
                              " --sample-data " TMB_SOURCE_DIR "/tools/sample_data --timeout 90 " + args +
                              " 2>&1";
  RunOutput run;
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return run;
  std::string line;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, out)) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      run.lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) run.lines.push_back(line);
  const int status = ::pclose(out);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The arguments that point the executable at servers already running (HTTPS to the game server, or
// framed TCP); the certificates it must trust are written into `folder`.
inline std::string ServersArgs(const PeerAddresses& a, const std::filesystem::path& folder,
                               bool https = true) {
  std::filesystem::create_directories(folder);
  const auto updatesCa = folder / "updates.pem", accountCa = folder / "account.pem";
  std::ofstream(updatesCa) << a.updatesCa;
  std::ofstream(accountCa) << a.accountCa;
  const std::string game =
      https ? "--transport https --game-endpoint " + a.gameEndpoint + " --game-pin " + a.gamePin
            : "--transport tcp --game " + a.gameHost + ":" + std::to_string(a.gameTcpPort);
  return game + " --updates " + a.updates + " --updates-ca " + updatesCa.string() + " --updates-pin " +
         a.updatesPin + " --content-key " + a.modulus + " --account " + a.account + " --account-ca " +
         accountCa.string() + " --account-pin " + a.accountPin;
}

}  // namespace tmb::app::testing
