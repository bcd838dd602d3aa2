#pragma once

// Start-up takes the library ownership lock for the life of the process, so each start-up test
// runs in a child process: this test program started again with one scenario selected. The child
// runs the scenario as a test of its own (its assertions decide its exit status); the parent
// waits for it and shows its output when it failed.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace varnel::app::testing {

inline constexpr const char* kScenarioVariable = "VARNEL_TEST_STARTUP_SCENARIO";
inline constexpr const char* kDataDirVariable = "VARNEL_TEST_STARTUP_DATA_DIR";
inline constexpr const char* kChildTestName = "StartupChild.DISABLED_RunScenario";

struct ChildResult {
  int exit_status = -1;  // -1: did not end normally in time
  std::string output;
};

class ChildProcess {
 public:
  // Starts the scenario against the data directory; output goes to output_file.
  ChildProcess(const std::string& scenario, const std::filesystem::path& data_dir,
               const std::filesystem::path& output_file)
      : output_file_(output_file) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, std::string("--gtest_filter=") + kChildTestName,
                                     "--gtest_also_run_disabled_tests"};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      if (entry.rfind(kScenarioVariable, 0) == 0 || entry.rfind(kDataDirVariable, 0) == 0) continue;
      env.push_back(entry);
    }
    env.push_back(std::string(kScenarioVariable) + "=" + scenario);
    env.push_back(std::string(kDataDirVariable) + "=" + data_dir.string());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  ChildResult wait(std::chrono::seconds timeout = std::chrono::seconds(120)) {
    ChildResult result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(output_file_);
    std::stringstream text;
    text << in.rdbuf();
    result.output = text.str();
    return result;
  }

 private:
  std::filesystem::path output_file_;
  pid_t pid_ = -1;
};

// Waits until a file exists; false after the timeout.
inline bool wait_for_file(const std::filesystem::path& path,
                          std::chrono::seconds timeout = std::chrono::seconds(120)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace varnel::app::testing
