#include "app/shell/dialogs/startup_failure.hpp"

#include <chrono>

#include "app/foundation/logging.hpp"

namespace varnel::shell::dialogs {
namespace {

using namespace std::chrono_literals;

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

enum class Variant { LibraryInUse, PrePublic, Other };

constexpr const char* kLibraryInUseBody =
    "Another Varnel process owns this library. Close that instance before reopening it. The library "
    "and any pending restore were left unchanged. Do not delete the ownership lock file.";
constexpr const char* kOtherBody =
    "varnel could not finish native startup. Your library was not intentionally reset. Review the "
    "local diagnostics and restart the application after correcting the reported problem.";

}  // namespace

ParsedFailure parse_failure(std::string_view text) {
  if (starts_with(text, kStagePrefix)) {
    std::string_view rest = text.substr(kStagePrefix.size());
    std::size_t colon = rest.find(':');
    if (colon != std::string_view::npos) {
      return {std::string(rest.substr(0, colon)), std::string(rest.substr(colon + 1))};
    }
  }
  return {std::nullopt, std::string(text)};
}

std::string pre_public_body(const std::optional<std::filesystem::path>& data_dir) {
  const std::string dir = data_dir ? data_dir->string() : "<application data directory>";
  const std::string lines[] = {
      "This build uses varnel's current public database lineage. The existing non-public database was left "
      "unchanged.",
      "",
      "Automatic pre-public conversion has been retired from normal startup. The database was left unchanged.",
      "",
      "To explicitly recover an exact final-v26 library in place from a source checkout, run:",
      "",
      "bash ./scripts/transition-pre-public-data.sh --data-dir \"" + dir + "\" --confirm",
      "",
      "To recover a separate archived v26 directory, add:",
      "",
      "--source-backup \"<timestamped pre-public backup directory>\"",
      "",
      "To intentionally archive this library and start empty instead, run:",
      "",
      "./scripts/reset-pre-public-data.sh --data-dir \"" + dir + "\" --confirm-empty-library",
  };
  std::string body;
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    if (i > 0) body += '\n';
    body += lines[i];
  }
  return body;
}

void present_startup_failure(const FailureEnvironment& env, const std::string& text) {
  const ParsedFailure parsed = parse_failure(text);

  if (parsed.stage && starts_with(*parsed.stage, "upgrade_") && !starts_with(parsed.message, kPrePublicPrefix)) {
    logging::emit(logging::LogLevel::Error, "library.upgrade", "library_upgrade_blocked",
                  "The library upgrade or recovery stopped before ordinary commands were admitted.",
                  {{"startupStage", *parsed.stage}});
    env.write_stderr("Varnel library update blocked: " + text + "\n");
    (void)logging::flush(500ms);
    env.present_upgrade_recovery(*parsed.stage);
    return;
  }

  Variant variant = Variant::Other;
  if (starts_with(parsed.message, kLibraryInUsePrefix)) {
    variant = Variant::LibraryInUse;
  } else if (starts_with(parsed.message, kPrePublicPrefix)) {
    variant = Variant::PrePublic;
  }

  MessageDialog dialog;
  dialog.accept_label = "OK";
  std::optional<std::filesystem::path> data_dir;
  if (variant == Variant::PrePublic && env.app_data_dir) data_dir = env.app_data_dir();

  env.dialogs->set_main_window_visible(false);

  json::Value fields = json::Value::object();
  switch (variant) {
    case Variant::LibraryInUse:
      dialog.title = "This library is already open";
      dialog.kind = DialogKind::Error;
      dialog.body = kLibraryInUseBody;
      fields["reasonCode"] = "library_already_open";
      break;
    case Variant::PrePublic:
      dialog.title = "Pre-public data needs manual recovery";
      dialog.kind = DialogKind::Warning;
      dialog.body = pre_public_body(data_dir);
      fields["reasonCode"] = "pre_public_database_requires_manual_recovery";
      break;
    case Variant::Other:
      dialog.title = "varnel could not start";
      dialog.kind = DialogKind::Error;
      dialog.body = kOtherBody;
      fields["reasonCode"] = "native_startup_failed";
      break;
  }
  fields["startupStage"] = parsed.stage ? json::Value(*parsed.stage) : json::Value(nullptr);

  if (variant == Variant::PrePublic) {
    logging::emit(logging::LogLevel::Warn, "app.startup", "application_startup_blocked",
                  "varnel startup is blocked because the database is outside the current public lineage.",
                  std::move(fields));
  } else {
    logging::emit(logging::LogLevel::Error, "app.startup",
                  variant == Variant::LibraryInUse ? "application_startup_blocked" : "application_startup_failed",
                  "varnel could not finish native startup.", std::move(fields));
  }
  (void)logging::flush(500ms);

  if (variant == Variant::PrePublic) {
    env.write_stderr(
        "varnel startup blocked: pre-public data requires manual recovery; the database was left unchanged.\n");
  } else {
    env.write_stderr("varnel startup blocked: " + text + "\n");
  }

  DialogPort* port = env.dialogs;
  port->show(std::move(dialog), [port](bool) { close_program(*port); });
}

}  // namespace varnel::shell::dialogs
