#include "app/platform/secret_store.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace varnel::platform {
namespace {

bool session_bus_present() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  return runtime_dir != nullptr && std::filesystem::exists(std::filesystem::path(runtime_dir) / "bus");
}

#define REQUIRE_SESSION_BUS()                                                                 \
  if (!session_bus_present())                                                                 \
  GTEST_SKIP() << "No D-Bus session bus here; run the tests through "                          \
                  "tools/testing/with-session-services.sh for a private bus and keyring"

// A service name of its own per test process, so runs never see each other's entries.
std::string test_service() { return "app.varnel.tests.p" + std::to_string(::getpid()); }

std::span<const std::byte> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

std::string text_of(const SecretBytes& secret) {
  return std::string(reinterpret_cast<const char*>(secret.bytes().data()), secret.size());
}

// What the secret-service command-line client finds under a service and account name.
std::optional<std::string> secret_tool_lookup(const std::string& service, const std::string& account) {
  const std::string command =
      "secret-tool lookup service '" + service + "' account '" + account + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[256];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

TEST(KeyringSecretStore, StoreReadDeleteRoundTrip) {
  REQUIRE_SESSION_BUS();
  const KeyringSecretStore store(test_service());
  ASSERT_EQ(store.availability(), SecretStoreAvailability::Available);
  const SecretKey key{"ai_provider", "profile/0123456789abcdef0123456789abcdef/api-key"};
  ASSERT_TRUE(store.remove(key));  // a key never written: removing succeeds

  auto missing = store.read(key);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);

  ASSERT_TRUE(store.write(key, as_bytes("sk-first")));
  ASSERT_TRUE(store.write(key, as_bytes("sk-second")));  // replaces
  auto stored = store.read(key);
  ASSERT_TRUE(stored);
  ASSERT_TRUE(*stored);
  EXPECT_EQ(text_of(**stored), "sk-second");
  EXPECT_EQ(*(*stored)->as_utf8(), "sk-second");

  // The entry is named by the application identifier and the namespace.
  if (std::system("command -v secret-tool >/dev/null 2>&1") == 0) {
    EXPECT_EQ(secret_tool_lookup(test_service() + ".ai_provider", key.account), "sk-second");
  }

  ASSERT_TRUE(store.remove(key));
  auto removed = store.read(key);
  ASSERT_TRUE(removed);
  EXPECT_FALSE(*removed);
  EXPECT_TRUE(store.remove(key));
}

TEST(KeyringSecretStore, BytesAreKeptExactlyAndNamespacesAreSeparate) {
  REQUIRE_SESSION_BUS();
  const KeyringSecretStore store(test_service());
  const std::string binary("\x00\xff\xfe key \xc0\xaf\x00", 12);
  const SecretKey provider{"ai_provider", "shared-account"};
  const SecretKey sync{"device_sync", "shared-account"};

  ASSERT_TRUE(store.write(provider, as_bytes(binary)));
  ASSERT_TRUE(store.write(sync, as_bytes("other")));
  auto first = store.read(provider);
  auto second = store.read(sync);
  ASSERT_TRUE(first && *first);
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(text_of(**first), binary);
  EXPECT_EQ((*first)->as_utf8().error().code, "ai_credential_invalid");
  EXPECT_EQ(text_of(**second), "other");

  ASSERT_TRUE(store.remove(provider));
  auto after = store.read(sync);
  ASSERT_TRUE(after && *after);
  EXPECT_EQ(text_of(**after), "other");
  ASSERT_TRUE(store.remove(sync));
}

TEST(KeyringSecretStore, EmptyNamesAreRefusedWithoutCallingTheService) {
  const KeyringSecretStore store(test_service());
  EXPECT_EQ(store.read(SecretKey{"", "account"}).error(), SecretStoreFailure::Failed);
  EXPECT_EQ(store.write(SecretKey{"ai_provider", ""}, as_bytes("x")).error(),
            SecretStoreFailure::Failed);
  const auto entry = store.entry(SecretKey{"ai_provider", "profile/x/api-key"});
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->service, test_service() + ".ai_provider");
  EXPECT_EQ(entry->account, "profile/x/api-key");
}

constexpr const char* kChildMarker = "VARNEL_SECRET_STORE_WITHOUT_SERVICE";

TEST(KeyringSecretStoreWithoutService, EveryOperationReportsUnavailable) {
  if (std::getenv(kChildMarker) == nullptr) {
    // libsecret keeps one connection per process, so the missing service is shown by running
    // this same test in a fresh process whose session bus address leads nowhere.
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0) continue;
      env_text.push_back(entry);
    }
    env_text.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/varnel-test-bus");
    env_text.push_back(std::string(kChildMarker) + "=1");
    std::vector<char*> envp;
    for (auto& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=KeyringSecretStoreWithoutService.EveryOperationReportsUnavailable";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the test failed in the process without a secret service";
    return;
  }
  const KeyringSecretStore store(test_service());
  const SecretKey key{"ai_provider", "profile/x/api-key"};
  EXPECT_EQ(store.availability(), SecretStoreAvailability::Unavailable);
  EXPECT_EQ(store.read(key).error(), SecretStoreFailure::Unavailable);
  EXPECT_EQ(store.write(key, as_bytes("x")).error(), SecretStoreFailure::Unavailable);
  EXPECT_EQ(store.remove(key).error(), SecretStoreFailure::Unavailable);
}

}  // namespace
}  // namespace varnel::platform
