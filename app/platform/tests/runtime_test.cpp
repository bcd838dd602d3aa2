#include "app/platform/runtime.hpp"

#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "app/foundation/clock.hpp"
#include "app/platform/application_id.hpp"
#include "app/platform/desktop_ports.hpp"
#include "app/platform/secret_store.hpp"
#include "app/platform/tests/platform_test_support.hpp"

namespace varnel::platform {
namespace {

// A clock that answers with a fixed time or a fixed failure.
Clock fixed_clock(UtcMillis answer) {
  return [answer = std::move(answer)] { return answer; };
}

std::vector<std::string> keys_of(const json::Value& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(Lifecycle, SequenceStartsAtOneAndPhasesRepeat) {
  LifecycleCoordinator coordinator(fixed_clock(1'700'000'000'123));
  for (std::uint64_t expected = 1; expected <= 3; ++expected) {
    const LifecycleSnapshot snapshot = coordinator.transition(LifecyclePhase::Foreground);
    EXPECT_EQ(snapshot.sequence, expected);
    EXPECT_EQ(snapshot.phase, LifecyclePhase::Foreground);
    EXPECT_EQ(snapshot.observed_at_utc_millis, 1'700'000'000'123);
    EXPECT_EQ(snapshot.schema_version, 1);
  }
  const json::Value payload = json::encode(coordinator.transition(LifecyclePhase::Foreground));
  EXPECT_EQ(*json::to_compact(payload),
            R"({"schemaVersion":1,"sequence":4,"phase":"foreground","observedAtUtcMillis":1700000000123})");
}

TEST(Lifecycle, FailingClockGivesZeroAndPhaseNamesAreSnakeCase) {
  LifecycleCoordinator coordinator(fixed_clock(unexpected(std::string("broken"))));
  const LifecycleSnapshot snapshot = coordinator.transition(LifecyclePhase::TerminationRequested);
  EXPECT_EQ(snapshot.observed_at_utc_millis, 0);
  EXPECT_EQ(json::encode(snapshot)["phase"], "termination_requested");
  const std::pair<LifecyclePhase, const char*> names[] = {
      {LifecyclePhase::Starting, "starting"},         {LifecyclePhase::Foreground, "foreground"},
      {LifecyclePhase::Background, "background"},     {LifecyclePhase::Suspending, "suspending"},
      {LifecyclePhase::Resuming, "resuming"},         {LifecyclePhase::Terminating, "terminating"},
      {LifecyclePhase::TerminationRequested, "termination_requested"},
  };
  for (const auto& [phase, name] : names) EXPECT_EQ(to_string(phase), name);
}

TEST(Lifecycle, ConcurrentTransitionsGetDistinctSequences) {
  LifecycleCoordinator coordinator(SystemClock{});
  std::vector<std::uint64_t> seen(400);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        seen[static_cast<std::size_t>(t * 100 + i)] =
            coordinator.transition(LifecyclePhase::Background).sequence;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const std::set<std::uint64_t> distinct(seen.begin(), seen.end());
  EXPECT_EQ(distinct.size(), 400u);
  EXPECT_EQ(*distinct.begin(), 1u);
  EXPECT_EQ(*distinct.rbegin(), 400u);
}

TEST(Capabilities, DesktopSnapshotListsNineteenServicesInOrder) {
  const json::Value snapshot = json::encode(DesktopCapabilityProvider().snapshot());
  EXPECT_EQ(keys_of(snapshot), (std::vector<std::string>{"schemaVersion", "runtimeFamily",
                                                          "operatingSystem",
                                                          "hardwareBackAvailable", "services"}));
  EXPECT_EQ(snapshot["schemaVersion"], 2);
  EXPECT_EQ(snapshot["runtimeFamily"], "desktop");
  EXPECT_EQ(snapshot["operatingSystem"], "linux");
  EXPECT_EQ(snapshot["hardwareBackAvailable"], false);

  const std::vector<std::pair<std::string, const char*>> expected = {
      {"windowMaximizeRestore", nullptr},
      {"windowFullScreen", nullptr},
      {"externalFileImport", nullptr},
      {"externalFileExport", nullptr},
      {"secureSecrets", nullptr},
      {"lifecycleEvents", nullptr},
      {"localTimeZone", nullptr},
      {"resourceObservation", nullptr},
      {"nativePdfRender", nullptr},
      {"nativePdfTextRescue", nullptr},
      {"ocr", nullptr},
      {"camera", "desktop_camera_adapter_not_configured"},
      {"qrScan", "qr_scanner_not_implemented"},
      {"haptics", "desktop_haptics_not_configured"},
      {"systemShare", "system_share_not_implemented"},
      {"localNetwork", nullptr},
      {"backgroundExecution", "desktop_background_scheduler_not_configured"},
      {"browserSignIn", nullptr},
      {"onDeviceSpeech", nullptr},
  };
  const json::Value& services = snapshot["services"];
  std::vector<std::string> expected_keys;
  for (const auto& [key, reason] : expected) expected_keys.push_back(key);
  ASSERT_EQ(keys_of(services), expected_keys);
  for (const auto& [key, reason] : expected) {
    const json::Value& service = services[key];
    EXPECT_EQ(keys_of(service),
              (std::vector<std::string>{"state", "reasonCode", "canRequestPermission"}));
    EXPECT_EQ(service["state"], reason == nullptr ? "available" : "unavailable") << key;
    if (reason == nullptr) {
      EXPECT_TRUE(service["reasonCode"].is_null()) << key;
    } else {
      EXPECT_EQ(service["reasonCode"], reason) << key;
    }
    EXPECT_EQ(service["canRequestPermission"], false) << key;
  }
}

TEST(SecretBytesText, Utf8CheckedOnlyWhenReadAsText) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"sk-or-v1-abc", true},
      {"", true},
      {"clé \xe2\x82\xac \xf0\x9f\x94\x91", true},
      {"\xff", false},
      {"\xc0\xaf", false},          // overlong "/"
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"abc\xe2\x82", false},       // cut short
  };
  for (const Case& c : cases) {
    const SecretBytes secret(c.bytes);
    auto text = secret.as_utf8();
    ASSERT_EQ(static_cast<bool>(text), c.valid) << c.bytes;
    if (text) {
      EXPECT_EQ(*text, c.bytes);
    } else {
      EXPECT_EQ(text.error(), CommandError("ai_credential_invalid",
                                           "The saved AI credential is not valid UTF-8 text."));
    }
  }
  SecretBytes moved_from("key");
  SecretBytes moved_to(std::move(moved_from));
  EXPECT_EQ(moved_to.size(), 3u);
  EXPECT_EQ(moved_from.size(), 0u);  // NOLINT(bugprone-use-after-move): a moved secret is empty
}

TEST(SharePort, AlwaysUnavailable) {
  UnavailableSystemSharePort port;
  auto shared = port.share_file(ShellHandle{}, ShareSource{"Deck", "/tmp/x.varneldeck", "x", "y"}).get();
  ASSERT_FALSE(shared);
  EXPECT_EQ(shared.error(), CommandError("system_share_unavailable",
                                         "This build does not provide a native system share sheet."));
}

TEST(Runtime, FromPartsSharesPortsAndClockWithTheCoordinator) {
  Clock clock = fixed_clock(42);
  PlatformRuntime runtime = PlatformRuntime::from_parts(
      std::make_shared<DesktopCapabilityProvider>(), nullptr,
      std::make_shared<KeyringSecretStore>("test"), clock, std::make_shared<SystemTimeZoneProvider>(),
      std::make_shared<DesktopResourceProbe>(), std::make_shared<UnavailableSystemSharePort>());
  EXPECT_EQ(runtime.clock().value(), 42);
  EXPECT_EQ(runtime.lifecycle->transition(LifecyclePhase::Foreground).observed_at_utc_millis, 42);

  const PlatformRuntime copy = runtime;
  EXPECT_EQ(copy.lifecycle.get(), runtime.lifecycle.get());
  EXPECT_EQ(copy.lifecycle->transition(LifecyclePhase::Foreground).sequence, 2u);

  const PlatformRuntime desktop = PlatformRuntime::for_app(ShellHandle{"app.test.Id", nullptr, {}});
  EXPECT_EQ(std::dynamic_pointer_cast<const KeyringSecretStore>(desktop.secrets)->service(),
            "app.test.Id");
}

TEST(GlobalRuntime, LazyDesktopRuntimeThenInstalledOne) {
  // In a child: installation is process-wide.
  const std::string report = testing::run_in_child([] {
    std::string out;
    auto lazy = now_utc_millis();
    out += lazy && *lazy > 1'704'067'200'000 ? "lazy-ok" : "lazy-bad";
    if (!install_global(PlatformRuntime::from_parts(
            std::make_shared<DesktopCapabilityProvider>(), nullptr, nullptr,
            fixed_clock(1234), std::make_shared<SystemTimeZoneProvider>(),
            std::make_shared<DesktopResourceProbe>(), nullptr))) {
      return out + "|install-failed";
    }
    out += "|" + std::to_string(*now_utc_millis());
    // Timestamps below the platform layer follow the installed clock too.
    out += "|" + std::to_string(*utc_now_millis());
    return out;
  });
  EXPECT_EQ(report, "lazy-ok|1234|1234");
}

TEST(GlobalRuntime, PoisonedLockStillAnswersAndRefusesInstallation) {
  const std::string report = testing::run_in_child([] {
    std::thread writer([] {
      try {
        detail::with_global_write_lock(
            [](PlatformRuntime&) { throw std::runtime_error("writer failed"); });
      } catch (const std::runtime_error&) {
        // The failure itself is what the test needs; the lock is now poisoned.
      }
    });
    writer.join();
    std::string out;
    auto now = now_utc_millis();
    out += now && *now > 1'704'067'200'000 ? "time-ok" : "time-bad";
    out += resource_snapshot().logical_cpus >= 1 ? "|resources-ok" : "|resources-bad";
    auto installed = install_global(desktop::runtime(kApplicationId));
    out += "|" + (installed ? std::string("installed") : installed.error());
    return out;
  });
  EXPECT_EQ(report, "time-ok|resources-ok|" + std::string(kRuntimeLockUnavailable));
}

}  // namespace
}  // namespace varnel::platform
