#include "app/foundation/thread_name.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace varnel {
namespace {

thread_local std::string t_name;

}  // namespace

void set_current_thread_name(std::string_view name) {
  t_name.assign(name);
  // The kernel refuses names of 16 bytes or more instead of cutting them.
  std::string short_name(name.substr(0, 15));
  pthread_setname_np(pthread_self(), short_name.c_str());
}

std::string current_thread_name() {
  if (!t_name.empty()) return t_name;
  if (static_cast<pid_t>(syscall(SYS_gettid)) == getpid()) return "main";
  return "unnamed";
}

}  // namespace varnel
