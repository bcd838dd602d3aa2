#include "app/shell/dialogs/upgrade_recovery.hpp"

#include <exception>

#include "app/foundation/logging.hpp"

namespace varnel::shell::dialogs {
namespace {

using Env = std::shared_ptr<const RecoveryEnvironment>;

std::string paragraphs(std::initializer_list<const char*> parts) {
  std::string body;
  for (const char* part : parts) {
    if (!body.empty()) body += "\n\n";
    body += part;
  }
  return body;
}

struct ClosingText {
  const char* title;
  std::string body;
};

const ClosingText kCannotVerify{
    "Varnel cannot verify the recovery information",
    paragraphs({"Varnel could not verify the saved information about this library update, so it cannot safely offer "
                "a restore or another update.",
                "Close Varnel and get help with the error in the local diagnostic log. Keep all library and backup "
                "files. Do not reset the library or install an older version until recovery has been checked."})};
const ClosingText kCannotOpen{
    "This version cannot open the library",
    paragraphs({"Varnel could not safely open this library. No library update was started.",
                "Close Varnel and use a version that supports this library. Keep the library and its backup files; "
                "do not reset or delete them.",
                "The local diagnostic log contains the error needed to investigate."})};
const ClosingText kCouldNotStart{
    "Library update could not start",
    paragraphs({"Varnel could not prepare the library update.",
                "Close Varnel and check the cause before trying again. The local diagnostic log contains the error. "
                "Keep your library and backup files; do not reset or delete them."})};
const ClosingText kNotFinished{
    "Library recovery is not finished",
    paragraphs({"Varnel has not yet confirmed which saved library copy it can safely open. It cannot offer an update "
                "or restore choice yet.",
                "Close and reopen Varnel so it can finish checking the interrupted changes. If this message appears "
                "again, get help with the error before continuing.",
                "Do not install an older version of Varnel yet. Keep all library and backup files."})};
const ClosingText kRestored{
    "Your library was restored",
    paragraphs({"The backup from before the update is now your library. The replaced library was saved separately.",
                "Close Varnel, then install the previous compatible version to use the library without updating it. "
                "No application version was changed by this restore.",
                "Opening this newer version will ask what you want to do. It will not update the restored library "
                "again unless you choose to try again."})};
const ClosingText kScheduled{
    "Library update scheduled",
    paragraphs({"No library update has run yet. Close Varnel now.",
                "The next time you open Varnel, it will make a new backup and try to update your library for this "
                "version. Previous saved copies will be kept.",
                "This does not fix the original problem. Reopen only after its cause has been addressed."})};
const ClosingText kStepFailed{
    "The recovery step did not finish",
    paragraphs({"Varnel could not complete your recovery choice. The remaining library and backup files have been kept.",
                "Close and reopen Varnel so it can check for interrupted changes. If this message appears again, get "
                "help with the error in the local diagnostic log.",
                "Do not delete library files or install an older version before recovery finishes."})};

struct RetryText {
  const char* title;
  std::string body;
};

const RetryText kRestoredPrompt{
    "Your library is restored",
    paragraphs({"Your library has been restored from the backup made before the update. This version of Varnel needs "
                "to update it before you can study.",
                "Keep restored library: close without changing it. Install the previous compatible version of Varnel "
                "to use it as it is.",
                "Update on next launch: try the library update again when you reopen Varnel. This is optional. It may "
                "fail again unless the original problem has been fixed."})};
const RetryText kNeedsAttention{
    "Library update needs attention",
    paragraphs({"This library update needs attention. A completed backup from this attempt is not available in this "
                "dialog.",
                "Close without updating keeps the existing library files. Check the cause before trying again, such "
                "as low disk space or an Varnel error.",
                "Update on next launch makes a new backup attempt when you reopen Varnel. The library will not be "
                "updated unless that backup is verified."})};
const RetryText kTryAgain{
    "Try the library update again?",
    paragraphs({"This tries the library update again, not the backup restoration. It does not repair the cause of the "
                "earlier failure.",
                "Choose Update on next launch only after addressing that cause, such as freeing disk space or "
                "installing a corrected Varnel version. The update starts when you reopen Varnel, not now.",
                "Previous saved copies will be kept. Close without updating leaves this attempt on hold."})};

void close_message(const Env& env, const ClosingText& text) {
  MessageDialog dialog{text.title, text.body, DialogKind::Info, "Close Varnel", std::nullopt};
  DialogPort* port = env->dialogs;
  port->show(std::move(dialog), [port](bool) { close_program(*port); });
}

void log_failure(const char* code, const char* message, const std::string& error) {
  logging::emit(logging::LogLevel::Error, "library.upgrade", code, message, {{"error", error}});
}

Expected<platform::AppPaths, std::string> resolve_paths(const Env& env) {
  auto dir = VARNEL_TRY(env->app_data_dir());
  auto paths = platform::AppPaths::create(dir);
  if (!paths) return unexpected("The library folders could not be prepared: " + paths.error().message());
  return std::move(*paths);
}

void run_recovery(const Env& env, const std::string& operation_id, bool restore) {
  env->spawn_blocking([env, operation_id, restore] {
    std::string error;
    try {
      auto paths = resolve_paths(env);
      if (!paths) {
        error = paths.error();
      } else if (restore) {
        env->dialogs->set_main_window_visible(true);
        auto restored = env->operations->restore_checkpoint(*paths, operation_id, env->report_upgrade_progress);
        if (!restored) error = restored.error();
      } else {
        auto allowed = env->operations->allow_retry(*paths, operation_id);
        if (!allowed) error = allowed.error();
      }
    } catch (const std::exception& failure) {
      logging::report_panic("upgrade recovery work");
      error = std::string("The recovery work ended abnormally: ") + failure.what();
    } catch (...) {
      logging::report_panic("upgrade recovery work");
      error = "The recovery work ended abnormally.";
    }
    if (error.empty()) {
      close_message(env, restore ? kRestored : kScheduled);
      return;
    }
    log_failure("explicit_upgrade_recovery_failed", "The explicit recovery action did not complete.", error);
    close_message(env, kStepFailed);
  });
}

void prompt_retry(const Env& env, const std::string& operation_id, const RetryText& text, bool restored) {
  MessageDialog dialog{text.title, text.body, restored ? DialogKind::Info : DialogKind::Warning,
                       "Update on next launch",
                       std::string(restored ? "Keep restored library" : "Close without updating")};
  env->dialogs->show(std::move(dialog), [env, operation_id](bool accepted) {
    if (accepted) {
      run_recovery(env, operation_id, false);
    } else {
      close_program(*env->dialogs);
    }
  });
}

void confirm_restore(const Env& env, const std::string& operation_id) {
  MessageDialog dialog{
      "Restore your library from the backup?",
      paragraphs({"Your library will return to the backup made before the update. Cards, edits and study progress "
                  "added since then will no longer appear in the library you use.",
                  "Varnel will keep a separate copy of the library it replaces, so newer work is not deleted from "
                  "that saved copy.",
                  "After restoring, Varnel will close. To use the restored library without updating it, install the "
                  "previous compatible version of Varnel separately."}),
      DialogKind::Warning, "Restore library", std::string("Close without restoring")};
  env->dialogs->show(std::move(dialog), [env, operation_id](bool accepted) {
    if (accepted) {
      run_recovery(env, operation_id, true);
    } else {
      close_program(*env->dialogs);
    }
  });
}

void choose_recovery(const Env& env, const std::string& operation_id) {
  MessageDialog dialog{
      "Choose how to recover your library",
      paragraphs({"Restore backup returns your library to its state before the update. It does not reinstall the "
                  "previous version of Varnel.",
                  "Try update again lets you schedule another library update for the next launch. It may fail for "
                  "the same reason unless the cause has been fixed.",
                  "The next screen explains your choice and asks you to confirm."}),
      DialogKind::Info, "Restore backup…", std::string("Try update again…")};
  env->dialogs->show(std::move(dialog), [env, operation_id](bool accepted) {
    if (accepted) {
      confirm_restore(env, operation_id);
    } else {
      prompt_retry(env, operation_id, kTryAgain, false);
    }
  });
}

}  // namespace

Expected<std::optional<RecoveryDetails>, std::string> BuildRecoveryOperations::recovery_details(
    const platform::AppPaths&) {
  return std::optional<RecoveryDetails>();
}

Expected<void, std::string> BuildRecoveryOperations::restore_checkpoint(const platform::AppPaths&,
                                                                        const std::string&, const StageReporter&) {
  return unexpected(std::string("No pending library update exists."));
}

Expected<void, std::string> BuildRecoveryOperations::allow_retry(const platform::AppPaths&, const std::string&) {
  return unexpected(std::string("No pending library update exists."));
}

void present_upgrade_recovery(Env env, const std::string& stage) {
  env->dialogs->set_main_window_visible(false);

  Expected<std::optional<RecoveryDetails>, std::string> details = unexpected(std::string());
  auto paths = resolve_paths(env);
  if (!paths) {
    details = unexpected(paths.error());
  } else {
    details = env->operations->recovery_details(*paths);
  }
  if (!details) {
    log_failure("upgrade_recovery_metadata_invalid", "The library recovery UI could not validate its operation metadata.",
                details.error());
    close_message(env, kCannotVerify);
    return;
  }
  if (!details->has_value()) {
    close_message(env, stage == "upgrade_preflight" ? kCannotOpen : kCouldNotStart);
    return;
  }
  const RecoveryDetails& found = **details;
  if (found.restore_journal_pending) {
    close_message(env, kNotFinished);
    return;
  }
  if (found.restored) {
    prompt_retry(env, found.operation_id, kRestoredPrompt, true);
    return;
  }
  if (found.checkpoint_present) {
    MessageDialog dialog{
        "Library update stopped",
        paragraphs({"Varnel could not finish updating your library. Your saved library copies have been kept.",
                    "Recovery options lets you restore the backup from before the update or choose to try the "
                    "library update again. Neither happens until you confirm.",
                    "Close Varnel leaves the library and saved copies as they are."}),
        DialogKind::Warning, "Recovery options", std::string("Close Varnel")};
    std::string operation_id = found.operation_id;
    env->dialogs->show(std::move(dialog), [env, operation_id](bool accepted) {
      if (accepted) {
        choose_recovery(env, operation_id);
      } else {
        close_program(*env->dialogs);
      }
    });
    return;
  }
  prompt_retry(env, found.operation_id, kNeedsAttention, false);
}

}  // namespace varnel::shell::dialogs
