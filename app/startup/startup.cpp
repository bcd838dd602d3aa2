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

// The start-up sequence as a table of stages, run in order. Each stage has its tag (the stage
// name of a failure), runs only when it applies, may first do work that cannot fail and must
// come before its tag is reached (`announce`), and then does its own work, whose failure text
// ends the start-up under its tag. A stage whose tag takes "upgrade_" in front does so once this
// start-up has begun an upgrade.
class Sequence {
 public:
  Sequence(AppContext& app, const StartupEnvironment& environment)
      : app_(app), env_(environment) {}

  Expected<void, std::string> run();

 private:
  using Step = Expected<void, std::string> (Sequence::*)();
  struct Stage {
    const char* tag;
    bool upgrade_tag = false;                 // "upgrade_" + tag while upgrading
    bool (Sequence::*applies)() const = nullptr;  // null: always
    void (Sequence::*announce)() = nullptr;   // before the tag is reached; cannot fail
    Step step = nullptr;
  };
  static const Stage kStages[];

  // A stage's failure text: the injected one (tests), else nothing.
  std::optional<std::string> injected(std::string_view stage) const {
    return env_.inject_failure ? env_.inject_failure(stage) : std::nullopt;
  }

  bool upgrade_planned() const { return std::holds_alternative<upgrade::UpgradePlan>(preflight_); }
  bool restore_pending() const { return pending_restore_.has_value(); }
  bool upgrading() const { return checkpoint_.has_value(); }

  // The stages' work, in the order of the table.
  Expected<void, std::string> resolve_data_dir();
  Expected<void, std::string> check_profile();
  Expected<void, std::string> lock_library();
  Expected<void, std::string> lay_out_paths();
  Expected<void, std::string> recover_restore();
  Expected<void, std::string> recover_upgrade();
  Expected<void, std::string> inspect_for_upgrade();
  void announce_upgrade();
  Expected<void, std::string> begin_upgrade();
  Expected<void, std::string> open_database();
  Expected<void, std::string> install_platform_runtime();
  Expected<void, std::string> build_ai();
  Expected<void, std::string> build_pdf();
  Expected<void, std::string> reconcile();
  Expected<void, std::string> commit_restore();
  void report_upgrade_verification();
  Expected<void, std::string> commit_upgrade();
  void finish_before_publishing();
  Expected<void, std::string> publish_paths();
  Expected<void, std::string> publish_platform();
  Expected<void, std::string> publish_ai();
  Expected<void, std::string> publish_pdf();
  void announce_started();
  Expected<void, std::string> publish_database();

  void apply_window_icon();

  AppContext& app_;
  const StartupEnvironment& env_;
  // What the stages hand on to later stages.
  fs::path data_dir_;
  application_profile::Profile profile_{};
  std::optional<fs::path> resource_dir_;
  std::optional<platform::AppPaths> paths_;
  std::optional<activation::PendingRestoreGuard> pending_restore_;
  upgrade::Outcome preflight_;
  std::optional<activation::UpgradeCheckpoint> checkpoint_;
  std::optional<library::Database> database_;
  std::optional<platform::PlatformRuntime> runtime_;
  std::optional<BuiltRuntime> ai_;
  std::optional<BuiltRuntime> pdf_;
};

// The order of start-up. (The activation progress meter belongs to library activation, which is
// not part of this build; nothing reports through it.)
const Sequence::Stage Sequence::kStages[] = {
    {stage::kAppDataDir, false, nullptr, nullptr, &Sequence::resolve_data_dir},
    // Then the main window's title.
    {stage::kApplicationProfile, false, nullptr, nullptr, &Sequence::check_profile},
    // From here a second process can no longer reach the library.
    {stage::kLibraryLock, false, nullptr, nullptr, &Sequence::lock_library},
    // Then diagnostics reach the log file, and the window gets its icon.
    {stage::kAppPaths, false, nullptr, nullptr, &Sequence::lay_out_paths},
    {stage::kRestoreRecovery, false, nullptr, nullptr, &Sequence::recover_restore},
    {stage::kUpgradeRecovery, false, nullptr, nullptr, &Sequence::recover_upgrade},
    {stage::kUpgradePreflight, false, nullptr, nullptr, &Sequence::inspect_for_upgrade},
    {stage::kUpgradeCandidate, false, &Sequence::upgrade_planned, &Sequence::announce_upgrade,
     &Sequence::begin_upgrade},
    {stage::kDatabaseOpen, true, nullptr, nullptr, &Sequence::open_database},
    // Also installed process-wide.
    {stage::kPlatformRuntime, true, nullptr, nullptr, &Sequence::install_platform_runtime},
    {stage::kAiRuntime, true, nullptr, nullptr, &Sequence::build_ai},
    {stage::kPdfRuntime, true, nullptr, nullptr, &Sequence::build_pdf},
    {stage::kReconciliation, true, nullptr, nullptr, &Sequence::reconcile},
    {stage::kRestoreCommit, false, &Sequence::restore_pending, nullptr, &Sequence::commit_restore},
    {stage::kUpgradeCommit, false, &Sequence::upgrading, &Sequence::report_upgrade_verification,
     &Sequence::commit_upgrade},
    // Before the states are published: the build receipt and the title again.
    {stage::kPublishPaths, false, nullptr, &Sequence::finish_before_publishing,
     &Sequence::publish_paths},
    {stage::kPublishPlatform, false, nullptr, nullptr, &Sequence::publish_platform},
    {stage::kPublishAi, false, nullptr, nullptr, &Sequence::publish_ai},
    {stage::kPublishPdf, false, nullptr, nullptr, &Sequence::publish_pdf},
    // The lifecycle moves to the foreground and the start is logged and flushed; the database
    // comes last of all, so that no command reaches the library before start-up has finished.
    {stage::kPublishDatabase, false, nullptr, &Sequence::announce_started,
     &Sequence::publish_database},
};

Expected<void, std::string> Sequence::run() {
  for (const Stage& stage : kStages) {
    if (stage.applies != nullptr && !(this->*stage.applies)()) continue;
    if (stage.announce != nullptr) (this->*stage.announce)();
    const std::string tag =
        stage.upgrade_tag && upgrading() ? std::string("upgrade_") + stage.tag : std::string(stage.tag);
    if (auto text = injected(tag)) return unexpected(startup_stage_error(tag, *text));
    if (auto done = (this->*stage.step)(); !done) {
      return unexpected(startup_stage_error(tag, done.error()));
    }
  }
  return {};
}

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

Expected<void, std::string> Sequence::resolve_data_dir() {
  data_dir_ = VARNEL_TRY(env_.app_data_dir());
  return {};
}

Expected<void, std::string> Sequence::check_profile() {
  profile_ = VARNEL_TRY(
      application_profile::validate_desktop_runtime(env_.application_id, data_dir_, false));
  apply_main_window_profile(app_, profile_);
  return {};
}

Expected<void, std::string> Sequence::lock_library() {
  VARNEL_TRY(platform::library_lock::acquire_for_process(data_dir_));
  // The resource directory is optional.
  resource_dir_ = env_.resource_dir ? env_.resource_dir() : std::optional<fs::path>();
  return {};
}

Expected<void, std::string> Sequence::lay_out_paths() {
  auto paths = platform::AppPaths::create(data_dir_);
  if (!paths) return unexpected(paths.error().message());
  paths_.emplace(std::move(*paths));
  logging::initialize(data_dir_);
  apply_window_icon();
  return {};
}

Expected<void, std::string> Sequence::recover_restore() {
  pending_restore_ = VARNEL_TRY(activation::apply_pending_restore(*paths_));
  return {};
}

Expected<void, std::string> Sequence::recover_upgrade() {
  return activation::admit_startup(*paths_);
}

Expected<void, std::string> Sequence::inspect_for_upgrade() {
  preflight_ = upgrade::inspect(paths_->database_file(), app_.payload_validators());
  if (const auto* refusal = std::get_if<upgrade::Refusal>(&preflight_)) {
    return unexpected(refusal->message);
  }
  return {};
}

void Sequence::announce_upgrade() {
  logging::emit(LogLevel::Info, kStartupTarget, "library_upgrade_required",
                "Read-only admission identified a supported library upgrade.",
                json::encode(std::get<upgrade::UpgradePlan>(preflight_)));
}

Expected<void, std::string> Sequence::begin_upgrade() {
  checkpoint_ = VARNEL_TRY(activation::begin_upgrade(*paths_, env_.application_id,
                                                     std::get<upgrade::UpgradePlan>(preflight_)));
  return {};
}

Expected<void, std::string> Sequence::open_database() {
  library::OpenOptions options;
  options.payloads = &app_.payload_validators();
  database_ = VARNEL_TRY(library::Database::open(paths_->database_file(), options));
  return {};
}

Expected<void, std::string> Sequence::install_platform_runtime() {
  runtime_ = platform::PlatformRuntime::for_app(env_.shell);
  return platform::install_global(*runtime_);
}

Expected<void, std::string> Sequence::build_ai() {
  ai_ = VARNEL_TRY(build_ai_runtime(*runtime_));
  return {};
}

Expected<void, std::string> Sequence::build_pdf() {
  pdf_ = VARNEL_TRY(build_pdf_runtime(resource_dir_));
  return {};
}

Expected<void, std::string> Sequence::reconcile() {
  // The stage carries the error's message, not its code.
  if (auto reconciled = reconcile_library(*database_, *paths_); !reconciled) {
    return unexpected(reconciled.error().message);
  }
  return {};
}

Expected<void, std::string> Sequence::commit_restore() { return pending_restore_->try_commit(); }

void Sequence::report_upgrade_verification() {
  progress::report_upgrade_progress(app_, "Verifying library recovery and startup\u2026");
}

Expected<void, std::string> Sequence::commit_upgrade() {
  VARNEL_TRY(activation::commit_upgrade(*paths_, *checkpoint_));
  progress::publish(app_, "Library updated; recovery checkpoint retained.", true);
  return {};
}

void Sequence::finish_before_publishing() {
  // A build receipt that cannot be recorded is only logged.
  if (auto recorded = activation::record_current_build(*paths_, env_.application_id); !recorded) {
    logging::emit(LogLevel::Warn, "library.upgrade", "library_build_receipt_unavailable",
                  "The library opened, but its nonsecret build receipt could not be recorded.",
                  json::Value{{"error", recorded.error()}});
  }
  // Upgrade progress may have replaced the title.
  apply_main_window_profile(app_, profile_);
}

// A state already published keeps the start-up from finishing.
Expected<void, std::string> published(bool fresh, const char* sentence) {
  if (!fresh) return unexpected(std::string(sentence));
  return {};
}

Expected<void, std::string> Sequence::publish_paths() {
  return published(app_.manage(std::make_shared<platform::AppPaths>(*paths_)),
                   "Application paths were already initialized.");
}

Expected<void, std::string> Sequence::publish_platform() {
  VARNEL_TRY(published(app_.manage(std::make_shared<platform::PlatformRuntime>(*runtime_)),
                       "The platform runtime was already initialized."));
  // The commands that open the file dialogs hand the running shell to the ports.
  return published(app_.manage(std::make_shared<platform::ShellHandle>(env_.shell)),
                   "The platform runtime was already initialized.");
}

Expected<void, std::string> Sequence::publish_ai() {
  return published(ai_->publish(app_), "The AI runtime state was already initialized.");
}

Expected<void, std::string> Sequence::publish_pdf() {
  return published(pdf_->publish(app_), "The PDF renderer state was already initialized.");
}

void Sequence::announce_started() {
  const platform::LifecycleSnapshot snapshot =
      runtime_->lifecycle->transition(platform::LifecyclePhase::Foreground);
  app_.emit(platform::kLifecycleEvent, json::encode(snapshot));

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
  (void)logging::flush(kFlushWait);
}

Expected<void, std::string> Sequence::publish_database() {
  return published(app_.manage(std::make_shared<library::Database>(std::move(*database_))),
                   "The database state was already initialized.");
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
