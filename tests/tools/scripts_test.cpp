// The scripts a new user runs (scripts/run, scripts/install-deps, scripts/build-jobs) and the include
// check, run as they are
// against stand-ins of the commands they call: a build that fails, a package manager whose lock another
// holds, machines of other cores and memory. The stand-ins come first on PATH; nothing is built or
// installed, and no root is needed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/paths.h"

namespace tmb::scripts {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string output;
  bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

std::string Quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A folder of stand-in commands and their records, put before the real ones on PATH.
class Scripts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() /
           ("tmb-scripts-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(dir_ / "bin");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // A command of `name` that runs `body` in bash.
  void Fake(const std::string& name, const std::string& body) {
    const fs::path file = dir_ / "bin" / name;
    std::ofstream(file) << "#!/usr/bin/env bash\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
  }

  // Runs the source tree's `script` with `arguments`, the stand-ins first on PATH and `env` set; its
  // output and errors together. A run that has not ended after a minute is ended and fails the test.
  Ran Run(const std::string& script, const std::string& env = "", const std::string& arguments = "") {
    return RunFile(fs::path(TMB_SOURCE_DIR) / script, env, arguments);
  }
  Ran RunFile(const fs::path& script, const std::string& env = "", const std::string& arguments = "") {
    const std::string command = "env PATH=" + Quoted((dir_ / "bin").string() + ":" + std::getenv("PATH")) +
                                " " + env + " timeout 60 " + Quoted(script.string()) + " " + arguments +
                                " 2>&1";
    Ran ran;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return ran;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) ran.output.append(buffer, n);
    const int status = ::pclose(out);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_NE(ran.status, 124) << script << " did not end within a minute\n" << ran.output;
    return ran;
  }

  fs::path dir_;
};

// The run command shows a failed build for what it is: it says the build failed, shows the failing
// lines (without the progress of the steps that went on beside them) or, with no failed step to point
// at, the log's end, names the log, which holds the whole output, and runs no client.
TEST_F(Scripts, ARunWhoseBuildFailsShowsTheBuildsError) {
  const std::string progress = "[7/9] Building CXX object core/CMakeFiles/core.dir/unity_1.cxx.o";
  const struct {
    const char* name;
    std::string configure, build;
    std::vector<std::string> shown;
  } cases[] = {
      {"a compile error",
       "",
       "[1/9] Building CXX object app/CMakeFiles/tamblet.dir/road.cpp.o\n"
       "FAILED: app/CMakeFiles/tamblet.dir/main.cpp.o\n"
       "/usr/bin/c++ -c app/main.cpp -o app/CMakeFiles/tamblet.dir/main.cpp.o\n"
       "app/main.cpp:10:5: error: expected ';' before 'return'\n" +
           progress + "\nninja: build stopped: subcommand failed.",
       {"FAILED: app/CMakeFiles/tamblet.dir/main.cpp.o",
        "app/main.cpp:10:5: error: expected ';' before 'return'"}},
      {"a compiler killed for memory",
       "",
       "FAILED: world/CMakeFiles/world.dir/Unity/unity_3_cxx.cxx.o\n"
       "c++: fatal error: Killed signal terminated program cc1plus\n" +
           progress + "\nninja: build stopped: subcommand failed.",
       {"FAILED: world/CMakeFiles/world.dir/Unity/unity_3_cxx.cxx.o",
        "c++: fatal error: Killed signal terminated program cc1plus"}},
      {"a configuration that fails",
       "-- The CXX compiler identification is GNU 12.2.0\nCMake Error at CMakeLists.txt:40 (find_package):\n"
       "  Could not find a package configuration file provided by \"GTest\"\n"
       "-- Configuring incomplete, errors occurred!",
       "",
       {"CMake Error at CMakeLists.txt:40 (find_package):", "-- Configuring incomplete, errors occurred!"}},
  };
  Fake("dpkg-query", "printf 'install ok installed'");
  Fake("nproc", "echo 2");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each written as whole lines, as the tools print them.
    std::ofstream(dir_ / "configure.txt") << c.configure << (c.configure.empty() ? "" : "\n");
    std::ofstream(dir_ / "build.txt") << c.build << (c.build.empty() ? "" : "\n");
    // The configuration fails when it says so; the build when it has lines to show.
    Fake("cmake", "if [ \"$1\" = --build ]; then cat " + (dir_ / "build.txt").string() +
                      "; exit 1; fi\ncat " + (dir_ / "configure.txt").string() + "\n[ ! -s " +
                      (dir_ / "configure.txt").string() + " ]");
    const fs::path build = dir_ / "build-run";
    const Ran ran = Run("scripts/run", "RUN_BUILD_DIR=" + build.string(), "--frames 3");
    EXPECT_EQ(ran.status, 1) << ran.output;
    EXPECT_TRUE(
        ran.Has("run: the build failed, so the client did not run; its failing lines (the whole "
                "output: " +
                (build / "build.log").string() + "):"))
        << ran.output;
    for (const std::string& line : c.shown) EXPECT_TRUE(ran.Has(line + "\n")) << line << "\n" << ran.output;
    EXPECT_FALSE(ran.Has(progress)) << ran.output;
    const std::string log = Read(build / "build.log");
    EXPECT_NE(log.find(c.configure), std::string::npos) << log;
    EXPECT_NE(log.find(c.build), std::string::npos) << log;
    EXPECT_FALSE(ran.Has("build-run/app/tamblet")) << "no client ran\n" << ran.output;
  }
}

// The package installer waits while another package manager holds its lock: each attempt lets
// apt-get wait for the dpkg lock itself, and a lock it does not wait for (the package lists') is tried
// again after a pause. A lock freed in time lets the install go on; one held past the limit is refused
// with its reason; any other failure ends the install at once.
TEST_F(Scripts, TheInstallerWaitsForAHeldLockThenRefusesWithItsReason) {
  const std::string lists =
      "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)";
  const std::string dpkg =
      "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)";
  const struct {
    const char* name;
    std::string failure;
    int failedCalls;    // the calls that fail, from the first
    bool onlyInstalls;  // only "install" calls fail
    int status;
    std::vector<std::string> calls;
    int pauses;
    std::string said;
  } cases[] = {
      {"the lists' lock freed after two tries",
       lists,
       2,
       false,
       0,
       {"update", "update", "update", "install -y clang"},
       2,
       ""},
      {"the dpkg lock freed at the install",
       dpkg,
       1,
       true,
       0,
       {"update", "install -y clang", "install -y clang"},
       0,
       ""},
      {"the lists' lock held throughout",
       lists,
       99,
       false,
       100,
       {"update", "update", "update", "update"},
       3,
       "install-deps: another package manager still holds its lock after 30 s of waiting (automatic "
       "updates, or another apt-get): " +
           lists},
      {"the dpkg lock held throughout",
       dpkg,
       99,
       true,
       100,
       {"update", "install -y clang", "install -y clang", "install -y clang", "install -y clang"},
       0,
       "install-deps: another package manager still holds its lock after 30 s of waiting (automatic "
       "updates, or another apt-get): " +
           dpkg},
      {"another failure",
       "E: Unable to locate package clang",
       99,
       true,
       100,
       {"update", "install -y clang"},
       0,
       "E: Unable to locate package clang"},
  };
  // Only clang is missing.
  Fake("dpkg-query",
       "if [ \"$3\" = clang ]; then printf 'unknown ok not-installed'; else printf 'install ok "
       "installed'; fi");
  Fake("sudo", "exec \"$@\"");
  Fake("sleep", "echo \"$1\" >> " + (dir_ / "pauses").string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "calls");
    fs::remove(dir_ / "pauses");
    fs::remove(dir_ / "failed");
    std::ofstream(dir_ / "failure.txt") << c.failure << "\n";
    // Records its call (the lock option apart), then fails as the case says.
    Fake("apt-get",
         "[ \"$1 $2\" = \"-o DPkg::Lock::Timeout=10\" ] || { echo \"no lock timeout: $*\" >> " +
             (dir_ / "calls").string() + "; exit 3; }\nshift 2\necho \"$*\" >> " + (dir_ / "calls").string() +
             "\n" + (c.onlyInstalls ? "[ \"$1\" = install ] || exit 0\n" : "") + "n=$(cat " +
             (dir_ / "failed").string() + " 2>/dev/null || echo 0)\n" + "if [ \"$n\" -lt " +
             std::to_string(c.failedCalls) + " ]; then echo $((n + 1)) > " + (dir_ / "failed").string() +
             "; cat " + (dir_ / "failure.txt").string() + " >&2; exit 100; fi\necho done");
    const Ran ran = Run("scripts/install-deps", "TMB_APT_LOCK_WAIT=30 TMB_APT_LOCK_RETRY=10");
    EXPECT_EQ(ran.status, c.status) << ran.output;
    EXPECT_EQ(Lines(dir_ / "calls"), c.calls) << ran.output;
    const std::vector<std::string> pauses(c.pauses, "10");
    EXPECT_EQ(Lines(dir_ / "pauses"), pauses) << ran.output;
    if (!c.said.empty()) {
      EXPECT_TRUE(ran.Has(c.said + "\n")) << ran.output;
    }
  }
}

// The job count follows the memory available as the build starts, other work counted, at 2.5 GB a
// job: never more than the cores, never less than one; a kernel without the figure leaves the free
// memory and its caches; JOBS decides alone when set. The first case is docs/build.md's worked example.
TEST_F(Scripts, TheBuildsJobCountFollowsTheMemoryAvailable) {
  constexpr long kGiB = 1024 * 1024;  // in kB, as /proc/meminfo counts
  const struct {
    const char* name;
    std::string meminfo;
    std::string env;
    std::string jobs;
  } cases[] = {
      {"16 cores, 64 GB of which 8 GB available",
       "MemTotal: " + std::to_string(64 * kGiB) + " kB\nMemFree: " + std::to_string(2 * kGiB) +
           " kB\nMemAvailable: " + std::to_string(8 * kGiB) + " kB\n",
       "", "3"},
      {"16 cores, 48 GB available",
       "MemTotal: " + std::to_string(64 * kGiB) + " kB\nMemAvailable: " + std::to_string(48 * kGiB) + " kB\n",
       "", "16"},
      {"16 cores, 1 GB available",
       "MemTotal: " + std::to_string(64 * kGiB) + " kB\nMemAvailable: " + std::to_string(1 * kGiB) + " kB\n",
       "", "1"},
      {"16 cores, no figure of what is available",
       "MemTotal: " + std::to_string(64 * kGiB) + " kB\nMemFree: " + std::to_string(4 * kGiB) +
           " kB\nBuffers: " + std::to_string(1 * kGiB) + " kB\nCached: " + std::to_string(5 * kGiB) +
           " kB\nSwapCached: " + std::to_string(9 * kGiB) + " kB\n",
       "", "4"},
      {"JOBS set", "MemAvailable: " + std::to_string(1 * kGiB) + " kB\n", "JOBS=4", "4"},
  };
  Fake("nproc", "echo 16");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir_ / "meminfo") << c.meminfo;
    const Ran ran = Run("scripts/build-jobs", "TMB_MEMINFO=" + (dir_ / "meminfo").string() + " " + c.env);
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(ran.output, c.jobs + "\n");
  }
}

// The include check reads the working tree as it is: a file not yet added is held to the layering as
// a tracked one is, what .gitignore leaves out (a build tree) is not read, and a tracked file deleted
// from the tree is no longer there to read. Run on a copy of the check in a small repository of its
// own with a two-layer map.
TEST_F(Scripts, TheIncludeCheckReadsNewFilesAndLeavesOutIgnoredOnes) {
  const fs::path repo = dir_ / "repo";
  const auto write = [&](const std::string& path, const std::string& text) {
    fs::create_directories((repo / path).parent_path());
    std::ofstream(repo / path) << text;
  };
  fs::create_directories(repo / "scripts");
  fs::copy_file(fs::path(TMB_SOURCE_DIR) / "scripts/check-includes", repo / "scripts/check-includes");
  write("cmake/layers.txt", "core:\nfeatures: core\n");
  write(".gitignore", "/build*/\n");
  write("core/a.h", "#pragma once\n");
  write("core/gone.h", "#pragma once\n");
  write("features/b.h", "#pragma once\n#include \"core/a.h\"\n");
  const auto git = [&](const std::string& args) {
    const std::string command = "git -C " + Quoted(repo.string()) + " " + args + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  };
  git("init -q");
  git("add -A");
  fs::remove(repo / "core/gone.h");
  const fs::path check = repo / "scripts/check-includes";

  Ran ran = RunFile(check);
  EXPECT_EQ(ran.status, 0) << "the tracked files keep to the layering\n" << ran.output;

  write("core/new.cpp", "#include \"features/b.h\"\n");
  ran = RunFile(check);
  EXPECT_EQ(ran.status, 1) << ran.output;
  EXPECT_TRUE(ran.Has("core/new.cpp:1: core may not include features/b.h")) << ran.output;
  fs::remove(repo / "core/new.cpp");

  // A build tree's files name no layer and include anything; they are not the sources.
  write("build/gen/x.cpp", "#include \"features/b.h\"\n");
  write("build-run/core/y.cpp", "#include \"features/b.h\"\n");
  ran = RunFile(check);
  EXPECT_EQ(ran.status, 0) << "ignored files are not read\n" << ran.output;
}

// The loopback game server reckons through the layers below the screens: its rules include no header
// of ui or features that declares a scene component (a window, a controller), while a plain header of
// a feature (a table of what a quest asks) stays theirs to include, and the client's own sources are
// not held to it.
TEST_F(Scripts, TheIncludeCheckKeepsTheGameServerFromTheScreens) {
  const fs::path repo = dir_ / "repo";
  const auto write = [&](const std::string& path, const std::string& text) {
    fs::create_directories((repo / path).parent_path());
    std::ofstream(repo / path) << text;
  };
  fs::create_directories(repo / "scripts");
  fs::copy_file(fs::path(TMB_SOURCE_DIR) / "scripts/check-includes", repo / "scripts/check-includes");
  write("cmake/layers.txt",
        "engine:\nfeatures: engine\napp: engine features\ntools: engine features\n"
        "nocomponents tools/game_server: features\n");
  write("engine/component.h", "#pragma once\n");
  write("features/asks.h", "#pragma once\nstruct Asks {};\n");
  write("features/window.h",
        "#pragma once\n#include \"engine/component.h\"\nclass TMBUIWindowX\n    : public "
        "engine::ComponentOf<TMBUIWindowX, TMBKilnUIMessageWindow> {};\n");
  write("app/road.cpp", "#include \"features/window.h\"\n");
  write("tools/game_server/x_rules.cpp", "#include \"features/asks.h\"\n");
  write("tools/other/peer.cpp", "#include \"features/window.h\"\n");
  ASSERT_EQ(std::system(("git -C " + Quoted(repo.string()) + " init -q").c_str()), 0);
  const fs::path check = repo / "scripts/check-includes";

  Ran ran = RunFile(check);
  EXPECT_EQ(ran.status, 0) << ran.output;

  write("tools/game_server/y_rules.cpp", "#include \"features/asks.h\"\n#include \"features/window.h\"\n");
  ran = RunFile(check);
  EXPECT_EQ(ran.status, 1) << ran.output;
  EXPECT_TRUE(ran.Has("tools/game_server/y_rules.cpp:2: may not include features/window.h")) << ran.output;
  EXPECT_TRUE(ran.Has("TMBUIWindowX")) << ran.output;
  EXPECT_FALSE(ran.Has("x_rules.cpp")) << ran.output;
  EXPECT_FALSE(ran.Has("peer.cpp")) << ran.output;
}

}  // namespace
}  // namespace tmb::scripts
