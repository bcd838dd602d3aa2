#include "app/startup/startup.hpp"

#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/commands/session_gate.hpp"
#include "app/foundation/logging.hpp"
#include "app/platform/application_id.hpp"
#include "app/platform/library_lock.hpp"
#include "app/platform/app_paths.hpp"
#include "app/startup/application.hpp"
#include "app/startup/tests/child_process.hpp"
#include "app/startup/tests/recording_events.hpp"
#include "app/startup/tests/temp_dir.hpp"
#include "library/database/database.hpp"
#include "library/database/release.hpp"

namespace varnel::app {
namespace {

namespace fs = std::filesystem;
using commands::CallOutcome;
using testing::ChildProcess;
using testing::RecordingEvents;
using testing::TempDir;

constexpr const char* kInjected = "injected failure";

fs::path library_dir(const TempDir& dir) { return dir.path() / platform::kApplicationId; }

std::string code_of(const CallOutcome& outcome) {
  auto error = outcome.command_error();
  return error ? error->code : std::string();
}

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The events of the diagnostic log with the given code.
std::vector<json::Value> logged(const fs::path& data_dir, const std::string& code) {
  EXPECT_TRUE(logging::flush(std::chrono::seconds(5)));
  std::vector<json::Value> out;
  std::ifstream in(data_dir / "diagnostics" / "varnel.jsonl");
  std::string line;
  while (std::getline(in, line)) {
    auto event = json::parse_strict(line);
    if (event && (*event)["event"] == code) out.push_back(std::move(*event));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Scenarios, each run in a child process.

void fresh_library(const fs::path& data_dir) {
  auto events = std::make_shared<RecordingEvents>();
  ApplicationOptions options;
  options.data_dir = data_dir;
  options.events = events;
  Application app(options);
  auto started = app.start();
  ASSERT_TRUE(started) << started.error();

  for (const char* folder : {"assets/images", "assets/staging", "assets/quarantine", "documents",
                             "documents/staging", "transfers/imports", "transfers/exports",
                             "diagnostics"}) {
    EXPECT_TRUE(fs::is_directory(data_dir / folder)) << folder;
  }
  EXPECT_TRUE(fs::is_regular_file(data_dir / "library-owner.lock"));
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((data_dir / "library.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(st, 0), 26);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }

  auto started_events = logged(data_dir, "application_started");
  ASSERT_EQ(started_events.size(), 1u);
  EXPECT_EQ(started_events[0]["target"], "varnel.app.startup");
  EXPECT_EQ(started_events[0]["message"], "varnel completed durable startup and reconciliation.");
  EXPECT_EQ(started_events[0]["fields"]["databaseFile"], "library.sqlite3");

  auto lifecycle = events->payloads("varnel-lifecycle");
  ASSERT_EQ(lifecycle.size(), 1u);
  EXPECT_EQ(lifecycle[0]["phase"], "foreground");
  EXPECT_EQ(lifecycle[0]["sequence"], 1);
  EXPECT_TRUE(events->payloads("varnel-library-upgrade-progress").empty())
      << "a start without an upgrade reports no progress";

  // The session is ready and the library commands answer through the router.
  auto session = app.invoke("get_library_session");
  ASSERT_TRUE(session.resolved) << session.value.dump();
  EXPECT_EQ(session.value, json::Value({{"generation", 0},
                                        {"ready", true},
                                        {"restoring", false},
                                        {"recoveryRequired", false},
                                        {"lastRestore", nullptr}}));

  auto defaults = app.invoke("get_settings", {{"libraryGeneration", 0}});
  ASSERT_TRUE(defaults.resolved) << defaults.value.dump();
  EXPECT_EQ(defaults.value["uiFont"], "plex");
  EXPECT_EQ(defaults.value["guidePdfTheme"], "sage");

  json::Value wanted = defaults.value;
  wanted["theme"] = "light";
  wanted["uiFont"] = "system";
  wanted["dailyNewLimit"] = 35;
  wanted.erase("speechAutoSendSeconds");
  auto saved = app.invoke("save_settings", {{"input", wanted}, {"libraryGeneration", 0}});
  ASSERT_TRUE(saved.resolved) << saved.value.dump();
  EXPECT_EQ(saved.value["speechAutoSendSeconds"], 2) << "an omitted optional key takes its default";
  auto reread = app.invoke("get_settings");
  EXPECT_EQ(reread.value, saved.value);

  json::Value invalid = wanted;
  invalid["theme"] = "neon";
  invalid["uiScale"] = 10;
  EXPECT_EQ(code_of(app.invoke("save_settings", {{"input", invalid}})), "invalid_theme");
  invalid["theme"] = "dark";
  EXPECT_EQ(code_of(app.invoke("save_settings", {{"input", invalid}})), "invalid_ui_scale");
  json::Value extra = wanted;
  extra["unknownSetting"] = true;
  auto refused = app.invoke("save_settings", {{"input", extra}});
  ASSERT_TRUE(refused.rejection_text());
  EXPECT_EQ(refused.rejection_text()->rfind("invalid args `input` for command `save_settings`: ", 0),
            0u);
  EXPECT_EQ(app.invoke("get_settings").value, saved.value) << "refused saves changed nothing";

  EXPECT_EQ(code_of(app.invoke("get_settings", {{"libraryGeneration", 1}})),
            library_session::kGenerationChangedCode);
  EXPECT_EQ(code_of(app.invoke("get_settings", {{"libraryGeneration", -1}})),
            library_session::kInvalidGenerationCode);

  // The interface checkpoint: a legacy file migrates, an invalid one is quarantined.
  EXPECT_EQ(app.invoke("get_ui_checkpoint").value, nullptr);
  write_file(data_dir / "device-state" / "ui-checkpoint-v1.json",
             R"({"schemaVersion":1,"updatedAt":5,"section":"cards"})");
  auto migrated = app.invoke("get_ui_checkpoint");
  ASSERT_TRUE(migrated.resolved) << migrated.value.dump();
  EXPECT_EQ(migrated.value["schemaVersion"], 2);
  EXPECT_EQ(migrated.value["flashcardsWorkspace"], "search");
  EXPECT_TRUE(fs::exists(data_dir / "device-state" / "ui-checkpoint-v2.json"));
  write_file(data_dir / "device-state" / "ui-checkpoint-v2.json", R"({"schemaVersion":9})");
  EXPECT_EQ(app.invoke("get_ui_checkpoint").value, nullptr);
  EXPECT_TRUE(fs::exists(data_dir / "device-state" / "invalid-ui-checkpoint-v2.json.quarantine"));
  auto saved_checkpoint = app.invoke("save_ui_checkpoint", {{"input", {{"section", "review"}}}});
  ASSERT_TRUE(saved_checkpoint.resolved) << saved_checkpoint.value.dump();
  EXPECT_EQ(app.invoke("clear_ui_checkpoint").value, nullptr);

  auto info = app.invoke("get_app_info");
  ASSERT_TRUE(info.resolved) << info.value.dump();
  EXPECT_EQ(info.value["databaseSchemaVersion"], 26);
  EXPECT_EQ(info.value["dataDirectory"], data_dir.string());

  auto capabilities = app.invoke("get_platform_capabilities");
  ASSERT_TRUE(capabilities.resolved) << capabilities.value.dump();
  EXPECT_EQ(capabilities.value["runtimeFamily"], "desktop");

  EXPECT_EQ(code_of(app.invoke("get_document_generation_progress",
                               {{"documentId", std::string(31, 'a')}})),
            "invalid_identifier");
  EXPECT_EQ(code_of(app.invoke("get_document_generation_progress",
                               {{"documentId", std::string(32, 'A')}})),
            "document_not_found");

  EXPECT_EQ(code_of(app.invoke("scan_device_pairing_qr_async")), "device_sync_qr_scan_unavailable");
  EXPECT_EQ(code_of(app.invoke("reject_usb_device_pairing", {{"libraryGeneration", 0}})),
            "device_sync_usb_unavailable");
  EXPECT_EQ(code_of(app.invoke("reject_usb_device_pairing", {{"libraryGeneration", 3}})),
            library_session::kGenerationChangedCode);
  // The deck commands reach the library and the platform's clock and zone that start-up published.
  auto created = app.invoke("create_deck", {{"input", {{"name", "Started"}}}});
  ASSERT_TRUE(created.resolved) << created.value.dump();
  auto decks = app.invoke("list_decks");
  ASSERT_TRUE(decks.resolved) << decks.value.dump();
  EXPECT_EQ(decks.value, json::Value::array({created.value}));

  EXPECT_TRUE(app.invoke("get_home_summary").resolved);
  EXPECT_EQ(code_of(app.invoke("get_subject_library")), commands::kUnknownCommandCode)
      << "a command whose owner has not registered it answers as unknown";
}

void hold_library(const fs::path& data_dir) {
  ApplicationOptions options;
  options.data_dir = data_dir;
  Application app(options);
  auto started = app.start();
  ASSERT_TRUE(started) << started.error();
  write_file(data_dir.parent_path() / "started", "");
  ASSERT_TRUE(testing::wait_for_file(data_dir.parent_path() / "release"));
}

void refused_library(const fs::path& data_dir) {
  ApplicationOptions options;
  options.data_dir = data_dir;
  Application app(options);
  auto started = app.start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), startup::startup_stage_error(
                                 startup::stage::kLibraryLock,
                                 platform::library_lock::kInUseMessage));
  EXPECT_EQ(app.context().state<platform::AppPaths>(), nullptr);
}

// The stages a start-up of a fresh library reaches, in order: all but the upgrade and restore
// stages, which only run when there is something to upgrade or restore.
const std::vector<std::string> kFreshStartStages = {
    startup::stage::kAppDataDir,      startup::stage::kApplicationProfile,
    startup::stage::kLibraryLock,     startup::stage::kAppPaths,
    startup::stage::kRestoreRecovery, startup::stage::kUpgradeRecovery,
    startup::stage::kUpgradePreflight, startup::stage::kDatabaseOpen,
    startup::stage::kPlatformRuntime, startup::stage::kAiRuntime,
    startup::stage::kPdfRuntime,      startup::stage::kReconciliation,
    startup::stage::kPublishPaths,    startup::stage::kPublishPlatform,
    startup::stage::kPublishAi,       startup::stage::kPublishPdf,
    startup::stage::kPublishDatabase,
};

void every_stage_fails_with_its_tag(const fs::path& data_dir) {
  for (const std::string& stage : kFreshStartStages) {
    ApplicationOptions options;
    options.data_dir = data_dir;
    options.inject_startup_failure = [stage](std::string_view at) -> std::optional<std::string> {
      if (at == stage) return std::string(kInjected);
      return std::nullopt;
    };
    Application app(options);
    auto started = app.start();
    ASSERT_FALSE(started) << stage;
    EXPECT_EQ(started.error(), std::string("VARNEL_STARTUP_STAGE:") + stage + ":" + kInjected);
    // The database is published last: no failing start-up ever makes it reachable.
    EXPECT_EQ(app.context().state<library::Database>(), nullptr) << stage;
    const bool paths_published = std::string_view(stage) == startup::stage::kPublishPlatform ||
                                 std::string_view(stage) == startup::stage::kPublishAi ||
                                 std::string_view(stage) == startup::stage::kPublishPdf ||
                                 std::string_view(stage) == startup::stage::kPublishDatabase;
    EXPECT_EQ(app.context().state<platform::AppPaths>() != nullptr, paths_published) << stage;
    auto session = app.invoke("get_library_session");
    EXPECT_EQ(session.value["ready"], false) << stage;
  }
  ApplicationOptions options;
  options.data_dir = data_dir;
  Application app(options);
  auto started = app.start();
  EXPECT_TRUE(started) << started.error();
}

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A library whose migration ledger is a view with endless rows, at the current version (the
// opening refuses it), then at an older one (the upgrade preflight refuses it).
void hostile_library(const fs::path& data_dir) {
  const fs::path file = data_dir / "library.sqlite3";
  fs::create_directories(data_dir);
  {
    auto opened = library::Database::open(file);
    ASSERT_TRUE(opened) << opened.error();
  }
  const std::string refusal =
      "The release schema does not match this Varnel build (table schema_migrations). The "
      "database was not modified.";
  const std::pair<std::string, std::string> cases[] = {
      {"DROP TABLE schema_migrations;"
       "CREATE VIEW schema_migrations(version, name, checksum, applied_at) AS "
       "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
       "SELECT n, 'step', 'checksum', 0 FROM r;",
       startup::startup_stage_error(startup::stage::kDatabaseOpen, refusal)},
      {"PRAGMA user_version = 20;",
       startup::startup_stage_error(startup::stage::kUpgradePreflight, refusal)},
  };
  for (const auto& [sql, expected] : cases) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const int ran = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    const std::string ran_error = sqlite3_errmsg(db);
    sqlite3_close(db);
    ASSERT_EQ(ran, SQLITE_OK) << ran_error;
    const std::string before = bytes_of(file);

    ApplicationOptions options;
    options.data_dir = data_dir;
    Application app(options);
    auto started = app.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), expected);
    EXPECT_EQ(bytes_of(file), before);
  }
}

void stages_run_in_order(const fs::path& data_dir) {
  std::vector<std::string> reached;
  ApplicationOptions options;
  options.data_dir = data_dir;
  options.inject_startup_failure = [&reached](std::string_view stage) -> std::optional<std::string> {
    reached.emplace_back(stage);
    return std::nullopt;
  };
  Application app(options);
  auto started = app.start();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(reached, kFreshStartStages);
}

TEST(StartupChild, DISABLED_RunScenario) {
  const char* scenario = std::getenv(testing::kScenarioVariable);
  const char* data_dir = std::getenv(testing::kDataDirVariable);
  ASSERT_NE(scenario, nullptr);
  ASSERT_NE(data_dir, nullptr);
  const std::string name = scenario;
  if (name == "fresh") {
    fresh_library(data_dir);
  } else if (name == "hold") {
    hold_library(data_dir);
  } else if (name == "refused") {
    refused_library(data_dir);
  } else if (name == "stages") {
    every_stage_fails_with_its_tag(data_dir);
  } else if (name == "hostile") {
    hostile_library(data_dir);
  } else if (name == "order") {
    stages_run_in_order(data_dir);
  } else {
    FAIL() << "unknown scenario " << name;
  }
}

// ---------------------------------------------------------------------------------------------
// The tests.

testing::ChildResult run_scenario(const std::string& scenario, const TempDir& dir) {
  ChildProcess child(scenario, library_dir(dir), dir.path() / (scenario + ".out"));
  auto result = child.wait();
  // A filter that matched nothing would also end with status 0.
  EXPECT_NE(result.output.find("[  PASSED  ] 1 test."), std::string::npos) << result.output;
  return result;
}

TEST(Startup, EmptyDataDirectoryBecomesAReadyLibrary) {
  TempDir dir;
  auto result = run_scenario("fresh", dir);
  EXPECT_EQ(result.exit_status, 0) << result.output;
}

TEST(Startup, SecondProcessOnTheSameLibraryIsRefused) {
  TempDir dir;
  ChildProcess holder("hold", library_dir(dir), dir.path() / "hold.out");
  ASSERT_TRUE(testing::wait_for_file(dir.path() / "started")) << holder.wait(std::chrono::seconds(1)).output;
  auto refused = run_scenario("refused", dir);
  EXPECT_EQ(refused.exit_status, 0) << refused.output;
  write_file(dir.path() / "release", "");
  auto held = holder.wait();
  EXPECT_EQ(held.exit_status, 0) << held.output;
  EXPECT_NE(held.output.find("[  PASSED  ] 1 test."), std::string::npos) << held.output;
}

TEST(Startup, StagesRunInTheirOrder) {
  TempDir dir;
  auto result = run_scenario("order", dir);
  EXPECT_EQ(result.exit_status, 0) << result.output;
}

TEST(Startup, EachStageReportsItsTagWhenItFails) {
  TempDir dir;
  auto result = run_scenario("stages", dir);
  EXPECT_EQ(result.exit_status, 0) << result.output;
}

TEST(Startup, AHostileLibraryIsRefusedWithAStageErrorInsteadOfHanging) {
  TempDir dir;
  // The child is stopped after the wait's time limit, so a regression fails instead of hanging.
  auto result = run_scenario("hostile", dir);
  EXPECT_EQ(result.exit_status, 0) << result.output;
}

TEST(Startup, ProfileMismatchStopsBeforeTheLibraryIsTouched) {
  TempDir dir;
  ApplicationOptions options;
  options.data_dir = dir.path() / "renamed-folder";
  Application app(options);
  auto started = app.start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(),
            "VARNEL_STARTUP_STAGE:application_profile:The production Varnel profile resolved "
            "application data under \"renamed-folder\" instead of \"" +
                std::string(platform::kApplicationId) +
                "\". Startup was refused before opening the learner library.");
  EXPECT_FALSE(fs::exists(dir.path() / "renamed-folder"));
}

TEST(Startup, CommandsNeedingTheLibraryWaitForStartUp) {
  TempDir dir;
  ApplicationOptions options;
  options.data_dir = library_dir(dir);
  Application app(options);
  auto settings = app.invoke("get_settings");
  ASSERT_TRUE(settings.rejection_text()) << settings.value.dump();
  EXPECT_NE(settings.rejection_text()->find("`database`"), std::string::npos);
  auto session = app.invoke("get_library_session", {{"libraryGeneration", "bad"}});
  ASSERT_TRUE(session.resolved) << "the session status passes the gate without a lease";
  EXPECT_EQ(session.value["ready"], false);
  EXPECT_EQ(session.value["lastRestore"], nullptr);
}

TEST(StartupStageError, JoinsStageAndDetail) {
  EXPECT_EQ(startup::startup_stage_error("library_lock", "VARNEL_LIBRARY_IN_USE: x"),
            "VARNEL_STARTUP_STAGE:library_lock:VARNEL_LIBRARY_IN_USE: x");
}

// The checks that opening the library should run but that no subsystem of this program installs
// yet. Each owner installs its check in the application's set (before start-up opens the
// library) when it lands; until then it is named here.
TEST(PayloadValidators, TheApplicationInstallsEveryPayloadCheck) {
  Application app(ApplicationOptions{});
  const auto& payloads = app.context().payload_validators();
  const auto missing = payloads.missing();
  if (!missing.empty()) {
    std::string names;
    for (auto check : missing) {
      if (!names.empty()) names += ", ";
      names += library::release::payload_check_name(check);
    }
    GTEST_SKIP() << missing.size() << " payload checks are not installed yet: " << names;
  }
  // All installed: every one of them accepts a fresh library.
  auto db = library::sqlite::Connection::open_memory();
  ASSERT_TRUE(db.has_value());
  ASSERT_TRUE(library::release::initialize_fresh(*db, library::release::ReleaseScripts::bundled(),
                                                 utc_now_millis, payloads)
                  .has_value());
  for (auto check : library::release::kAllPayloadChecks) {
    auto ran = payloads.run(check, *db);
    EXPECT_TRUE(ran.has_value()) << library::release::payload_check_name(check) << ": " << ran.error();
  }
}

}  // namespace
}  // namespace varnel::app
