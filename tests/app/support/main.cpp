// The end-to-end tests run the real start-up, which sets up the game's process-wide services once, so a
// process runs one of them (ctest gives each test a process of its own). Run whole, this program does
// the same: it lists the tests its arguments select and runs each in a child process of its own, one
// after the other, and passes when every child passed.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kChildMark = "TMB_TEST_APP_CHILD";

bool IsFilter(const std::string& arg) {
  return arg.rfind("--gtest_filter=", 0) == 0;
}

// A filter naming exactly one test, as ctest passes it: no listing needed.
bool NamesOneTest(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (IsFilter(a)) return a.find_first_of("*?:-", std::strlen("--gtest_filter=")) == std::string::npos;
  return false;
}

// The child's exit status, or -1 when it could not start or did not end by itself.
int RunChild(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "Suite.Name" of every test that `args` select, from the program's own listing.
std::vector<std::string> SelectedTests(const std::vector<std::string>& args) {
  std::array<char, 4096> self{};
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return {};
  std::string command = "'" + std::string(self.data(), static_cast<size_t>(n)) + "' ";
  for (size_t i = 1; i < args.size(); ++i) command += "'" + args[i] + "' ";
  command += "--gtest_list_tests";
  std::vector<std::string> names;
  FILE* list = popen(command.c_str(), "r");
  if (!list) return names;
  std::array<char, 1024> line{};
  std::string suite;
  while (std::fgets(line.data(), static_cast<int>(line.size()), list)) {
    std::string l(line.data());
    l = l.substr(0, l.find_first_of("#\n"));
    while (!l.empty() && l.back() == ' ') l.pop_back();
    if (l.empty()) continue;
    if (l[0] != ' ') {
      suite = l;  // "Suite." as listed
    } else if (!suite.empty()) {
      names.push_back(suite + l.substr(l.find_first_not_of(' ')));
    }
  }
  pclose(list);
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> original(argv, argv + argc);
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv(kChildMark) || GTEST_FLAG_GET(list_tests) || NamesOneTest(original)) return RUN_ALL_TESTS();
  const std::vector<std::string> tests = SelectedTests(original);
  if (tests.size() <= 1) return RUN_ALL_TESTS();

  setenv(kChildMark, "1", 1);
  std::vector<std::string> failed;
  for (const std::string& name : tests) {
    std::vector<std::string> args;
    for (const std::string& a : original)
      if (!IsFilter(a)) args.push_back(a);
    args.push_back("--gtest_filter=" + name);
    std::fflush(stdout);
    if (RunChild(args) != 0) failed.push_back(name);
  }
  std::printf("[==========] %zu tests, each in a process of its own.\n", tests.size());
  std::printf("[  PASSED  ] %zu tests.\n", tests.size() - failed.size());
  for (const std::string& name : failed) std::printf("[  FAILED  ] %s\n", name.c_str());
  return failed.empty() ? 0 : 1;
}
