#include "app/startup/startup.hpp"

#include <chrono>

#include "app/commands/app_context.hpp"
#include "app/foundation/logging.hpp"
#include "app/platform/app_paths.hpp"
#include "app/platform/library_lock.hpp"
#include "app/platform/runtime.hpp"
#include "app/startup/activation.hpp"
#include "app/startup/progress.hpp"
#include "app/startup/reconcile.hpp"
#include "app/startup/upgrade_preflight.hpp"
#include "library/database/database.hpp"

namespace varnel::app::startup {
namespace {

using logging::LogLevel;
namespace fs = std::filesystem;

constexpr const char* kStartupTarget = "app.startup";
constexpr std::chrono::milliseconds kFlushWait{500};

// A runtime built during start-up and published as shared state at its end.
struct BuiltRuntime {
  // Publishes the state; false when the application already holds one of its type.
  std::function<bool(AppContext&)> publish;
};

// The AI runtime (credential manager and gateway over the secret store) and the PDF render
// runtime are not part of this build yet: their stages build and publish nothing.
Expected<BuiltRuntime, std::string> build_ai_runtime(const platform::PlatformRuntime&) {
  return BuiltRuntime{[](AppContext&) { return true; }};
}
Expected<BuiltRuntime, std::string> build_pdf_runtime(const std::optional<fs::path>&) {
  return BuiltRuntime{[](AppContext&) { return true; }};
}
constexpr const char* kAiGatewayState = "unavailable";
constexpr const char* kPdfBackendIdentity = "unavailable";

class Sequence {
 public:
  Sequence(AppContext& app, const StartupEnvironment& environment)
      : app_(app), env_(environment) {}

  Expected<void, std::string> run();

 private:
  // A stage's failure text: the injected one (tests), else nothing.
  std::optional<std::string> injected(std::string_view stage) const {
    return env_.inject_failure ? env_.inject_failure(stage) : std::nullopt;
  }
  // The stage name, with "upgrade_" in front when this start-up began an upgrade.
  std::string staged(const char* name) const {
    return upgrading_ ? std::string("upgrade_") + name : std::string(name);
  }
  static Unexpected<std::string> failure(std::string_view stage, std::string_view detail) {
    return unexpected(startup_stage_error(stage, detail));
  }

  void apply_window_icon();
  Expected<void, std::string> publish_states(const platform::AppPaths& paths,
                                             const platform::PlatformRuntime& runtime,
                                             const BuiltRuntime& ai, const BuiltRuntime& pdf);

  AppContext& app_;
  const StartupEnvironment& env_;
  bool upgrading_ = false;
};

void Sequence::apply_window_icon() {
  WindowPort& window = app_.window();
  if (!window.main_window_exists()) {
    logging::emit(LogLevel::Warn, kStartupTarget, "main_window_icon_skipped",
                  "The main window was unavailable while applying the embedded application icon.",
                  json::Value{{"window", "main"}});
    return;
  }
  if (auto applied = window.apply_main_window_icon(); !applied) {
    logging::emit(LogLevel::Warn, kStartupTarget, "main_window_icon_failed",
                  "The desktop environment rejected the embedded application icon.",
                  json::Value{{"window", "main"}, {"error", applied.error()}});
    return;
  }
  logging::emit(LogLevel::Info, kStartupTarget, "main_window_icon_applied",
                "The raccoon mascot icon was applied to the main desktop window.",
                json::Value{{"window", "main"}, {"source", "embedded_raccoon_mascot"}});
}

Expected<void, std::string> Sequence::publish_states(const platform::AppPaths& paths,
                                                     const platform::PlatformRuntime& runtime,
                                                     const BuiltRuntime& ai,
                                                     const BuiltRuntime& pdf) {
  struct Publication {
    const char* stage;
    const char* sentence;
    std::function<bool()> publish;
  };
  const Publication publications[] = {
      {stage::kPublishPaths, "Application paths were already initialized.",
       [&] { return app_.manage(std::make_shared<platform::AppPaths>(paths)); }},
      {stage::kPublishPlatform, "The platform runtime was already initialized.",
       [&] { return app_.manage(std::make_shared<platform::PlatformRuntime>(runtime)); }},
      {stage::kPublishAi, "The AI runtime state was already initialized.",
       [&] { return ai.publish(app_); }},
      {stage::kPublishPdf, "The PDF renderer state was already initialized.",
       [&] { return pdf.publish(app_); }},
  };
  for (const auto& publication : publications) {
    if (auto text = injected(publication.stage)) return failure(publication.stage, *text);
    if (!publication.publish()) return failure(publication.stage, publication.sentence);
  }
  return {};
}

Expected<void, std::string> Sequence::run() {
  // 1. Application data directory.
  if (auto text = injected(stage::kAppDataDir)) return failure(stage::kAppDataDir, *text);
  auto data_dir = env_.app_data_dir();
  if (!data_dir) return failure(stage::kAppDataDir, data_dir.error());

  // 2. Profile.
  if (auto text = injected(stage::kApplicationProfile)) {
    return failure(stage::kApplicationProfile, *text);
  }
  auto profile =
      application_profile::validate_desktop_runtime(env_.application_id, *data_dir, false);
  if (!profile) return failure(stage::kApplicationProfile, profile.error());

  // 3. Title.
  apply_main_window_profile(app_, *profile);

  // 4. Library lock: from here a second process can no longer reach the library.
  if (auto text = injected(stage::kLibraryLock)) return failure(stage::kLibraryLock, *text);
  if (auto locked = platform::library_lock::acquire_for_process(*data_dir); !locked) {
    return failure(stage::kLibraryLock, locked.error());
  }

  // 5. Resource directory (optional).
  const std::optional<fs::path> resource_dir =
      env_.resource_dir ? env_.resource_dir() : std::optional<fs::path>();

  // 6. Path layout.
  if (auto text = injected(stage::kAppPaths)) return failure(stage::kAppPaths, *text);
  auto paths = platform::AppPaths::create(*data_dir);
  if (!paths) return failure(stage::kAppPaths, paths.error().message());

  // 7. Diagnostics reach the log file from here on. 8. Window icon.
  logging::initialize(*data_dir);
  apply_window_icon();

  // 9. Restore recovery.
  if (auto text = injected(stage::kRestoreRecovery)) return failure(stage::kRestoreRecovery, *text);
  auto pending_restore = activation::apply_pending_restore(*paths);
  if (!pending_restore) return failure(stage::kRestoreRecovery, pending_restore.error());

  // 10. Upgrade recovery.
  if (auto text = injected(stage::kUpgradeRecovery)) return failure(stage::kUpgradeRecovery, *text);
  if (auto admitted = activation::admit_startup(*paths); !admitted) {
    return failure(stage::kUpgradeRecovery, admitted.error());
  }

  // 12. Upgrade preflight. (11: the activation progress meter belongs to library activation,
  // which is not part of this build; nothing reports through it.)
  if (auto text = injected(stage::kUpgradePreflight)) {
    return failure(stage::kUpgradePreflight, *text);
  }
  const upgrade::Outcome preflight =
      upgrade::inspect(paths->database_file(), app_.payload_validators());
  if (const auto* refusal = std::get_if<upgrade::Refusal>(&preflight)) {
    return failure(stage::kUpgradePreflight, refusal->message);
  }

  // 13. Upgrade checkpoint.
  std::optional<activation::UpgradeCheckpoint> checkpoint;
  if (const auto* plan = std::get_if<upgrade::UpgradePlan>(&preflight)) {
    logging::emit(LogLevel::Info, kStartupTarget, "library_upgrade_required",
                  "Read-only admission identified a supported library upgrade.", json::encode(*plan));
    if (auto text = injected(stage::kUpgradeCandidate)) {
      return failure(stage::kUpgradeCandidate, *text);
    }
    auto begun = activation::begin_upgrade(*paths, env_.application_id, *plan);
    if (!begun) return failure(stage::kUpgradeCandidate, begun.error());
    checkpoint = std::move(*begun);
    upgrading_ = true;
  }

  // 14. Database.
  if (auto text = injected(staged(stage::kDatabaseOpen))) {
    return failure(staged(stage::kDatabaseOpen), *text);
  }
  auto database = library::Database::open(
      paths->database_file(), library::OpenOptions{.payloads = &app_.payload_validators()});
  if (!database) return failure(staged(stage::kDatabaseOpen), database.error());

  // 15. Platform runtime, also installed process-wide.
  if (auto text = injected(staged(stage::kPlatformRuntime))) {
    return failure(staged(stage::kPlatformRuntime), *text);
  }
  platform::PlatformRuntime runtime = platform::PlatformRuntime::for_app(env_.shell);
  if (auto installed = platform::install_global(runtime); !installed) {
    return failure(staged(stage::kPlatformRuntime), installed.error());
  }

  // 16. AI runtime. 17. PDF render runtime.
  if (auto text = injected(staged(stage::kAiRuntime))) {
    return failure(staged(stage::kAiRuntime), *text);
  }
  auto ai = build_ai_runtime(runtime);
  if (!ai) return failure(staged(stage::kAiRuntime), ai.error());
  if (auto text = injected(staged(stage::kPdfRuntime))) {
    return failure(staged(stage::kPdfRuntime), *text);
  }
  auto pdf = build_pdf_runtime(resource_dir);
  if (!pdf) return failure(staged(stage::kPdfRuntime), pdf.error());

  // 18. Reconciliation: the stage carries the error's message, not its code.
  if (auto text = injected(staged(stage::kReconciliation))) {
    return failure(staged(stage::kReconciliation), *text);
  }
  if (auto reconciled = reconcile_library(*database, *paths); !reconciled) {
    return failure(staged(stage::kReconciliation), reconciled.error().message);
  }

  // 19. Restore commit.
  if (*pending_restore) {
    if (auto text = injected(stage::kRestoreCommit)) return failure(stage::kRestoreCommit, *text);
    if (auto committed = (*pending_restore)->try_commit(); !committed) {
      return failure(stage::kRestoreCommit, committed.error());
    }
  }

  // 20. Upgrade commit.
  if (checkpoint) {
    progress::report_upgrade_progress(app_, "Verifying library recovery and startup\u2026");
    if (auto text = injected(stage::kUpgradeCommit)) return failure(stage::kUpgradeCommit, *text);
    if (auto committed = activation::commit_upgrade(*paths, *checkpoint); !committed) {
      return failure(stage::kUpgradeCommit, committed.error());
    }
    progress::publish(app_, "Library updated; recovery checkpoint retained.", true);
  }

  // 21. Build receipt (a failure is only logged).
  if (auto recorded = activation::record_current_build(*paths, env_.application_id); !recorded) {
    logging::emit(LogLevel::Warn, "library.upgrade", "library_build_receipt_unavailable",
                  "The library opened, but its nonsecret build receipt could not be recorded.",
                  json::Value{{"error", recorded.error()}});
  }

  // 22. Title again: upgrade progress may have replaced it. 23. Publish.
  apply_main_window_profile(app_, *profile);
  if (auto published = publish_states(*paths, runtime, *ai, *pdf); !published) return published;

  // 24. Lifecycle.
  const platform::LifecycleSnapshot snapshot =
      runtime.lifecycle->transition(platform::LifecyclePhase::Foreground);
  app_.emit(platform::kLifecycleEvent, json::encode(snapshot));

  // 25. Started.
  json::Value fields = json::Value::object();
  fields["databaseFile"] = "library.sqlite3";
  fields["assetReconciliation"] = "complete";
  fields["documentReconciliation"] = "complete";
  fields["documentArtifactReconciliation"] = "complete";
  fields["aiGateway"] = kAiGatewayState;
  fields["pdfExtraction"] = kPdfBackendIdentity;
  fields["pdfRenderer"] = kPdfBackendIdentity;
  logging::emit(LogLevel::Info, kStartupTarget, "application_started",
                "varnel completed durable startup and reconciliation.", std::move(fields));

  // 26. Flush. 27. The database, last of all.
  (void)logging::flush(kFlushWait);
  if (auto text = injected(stage::kPublishDatabase)) return failure(stage::kPublishDatabase, *text);
  if (!app_.manage(std::make_shared<library::Database>(std::move(*database)))) {
    return failure(stage::kPublishDatabase, "The database state was already initialized.");
  }
  return {};
}

}  // namespace

std::string startup_stage_error(std::string_view stage, std::string_view detail) {
  std::string text(kStagePrefix);
  text.append(stage);
  text.push_back(':');
  text.append(detail);
  return text;
}

void apply_main_window_profile(AppContext& app, application_profile::Profile profile) {
  WindowPort& window = app.window();
  if (!window.main_window_exists()) return;
  if (auto applied = window.set_main_window_title(std::string(application_profile::window_title(profile)));
      !applied) {
    logging::emit(LogLevel::Warn, kStartupTarget, "application_profile_title_failed",
                  "The desktop environment rejected the application profile title.",
                  json::Value{{"profile", application_profile::name(profile)},
                              {"error", applied.error()}});
  }
}

Expected<void, std::string> initialize(AppContext& app, const StartupEnvironment& environment) {
  return Sequence(app, environment).run();
}

}  // namespace varnel::app::startup
