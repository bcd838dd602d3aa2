#pragma once

// Temporary folders and child processes for the platform tests.

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace varnel::platform::testing {

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "varnel-platform-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    if (made != nullptr) path_ = made;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

inline std::string read_until_eof(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// A forked copy of this process that runs one function and reports its text through a pipe.
// The child ends with _exit, so nothing of the test framework runs twice. Process-wide state
// the function sets (such as the library lock) lives and dies with the child.
class ChildProcess {
 public:
  // `body` receives a descriptor that reaches end-of-file when the parent calls release().
  explicit ChildProcess(const std::function<std::string(int release_fd)>& body) {
    int report[2];
    int release[2];
    if (::pipe(report) != 0 || ::pipe(release) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(report[0]);
      ::close(release[1]);
      const std::string text = body(release[0]);
      write_all(report[1], text);
      ::close(report[1]);
      ::_exit(0);
    }
    ::close(report[1]);
    ::close(release[0]);
    report_fd_ = report[0];
    release_fd_ = release[1];
  }
  ~ChildProcess() {
    release();
    wait();
    if (report_fd_ >= 0) ::close(report_fd_);
  }

  // Reads one line of the child's report (without the newline).
  std::string read_line() {
    std::string line;
    char c = 0;
    while (::read(report_fd_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }
  std::string read_rest() { return read_until_eof(report_fd_); }

  void release() {
    if (release_fd_ >= 0) ::close(release_fd_);
    release_fd_ = -1;
  }
  void kill_hard() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  // The child's exit status, or -1 when it did not exit normally.
  int wait() {
    if (pid_ <= 0) return status_;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int report_fd_ = -1;
  int release_fd_ = -1;
  int status_ = -1;
};

// Runs `body` in a child process and returns its text.
inline std::string run_in_child(const std::function<std::string()>& body) {
  ChildProcess child([&](int) { return body(); });
  std::string text = child.read_rest();
  child.wait();
  return text;
}

}  // namespace varnel::platform::testing
