// The body of get_library_session: the gate's status, whether start-up has published the
// library database, and the receipt of the last completed live restore.

#include <fstream>
#include <system_error>

#include "app/commands/app_context.hpp"
#include "app/commands/session_gate.hpp"
#include "app/platform/app_paths.hpp"
#include "app/platform/identifiers.hpp"
#include "library/database/database.hpp"

namespace varnel::app::library_session {
namespace {

namespace fs = std::filesystem;

constexpr const char* kReceiptFileName = "library-last-restore.json";
constexpr std::uintmax_t kMaxReceiptBytes = 65536;

// Reads the receipt that a completed live restore leaves in the application data folder: null
// when there is none, the receipt when it is well formed, an error otherwise.
Result<std::optional<RestoreReceipt>> read_restore_receipt(const fs::path& root) {
  const fs::path path = root / kReceiptFileName;
  std::error_code error;
  const auto status = fs::status(path, error);
  if (error && error != std::errc::no_such_file_or_directory) {
    return fail(CommandError::io("could not inspect the restore receipt: " + error.message()));
  }
  if (!fs::exists(status)) return std::optional<RestoreReceipt>();
  const auto size = fs::file_size(path, error);
  if (error) return fail(CommandError::io("could not read the restore receipt: " + error.message()));
  if (size > kMaxReceiptBytes) {
    return fail(CommandError::serialization("restore receipt", "the restore receipt is larger than 65536 bytes"));
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return fail(CommandError::io("could not read the restore receipt"));
  auto parsed = json::parse_strict(text);
  if (!parsed) return fail(CommandError::serialization("restore receipt", "restore receipt: " + parsed.error()));

  auto receipt = json::decode<RestoreReceipt>(*parsed);
  if (!receipt) return fail(CommandError::serialization("restore receipt", "restore receipt: " + receipt.error()));
  VARNEL_TRY(platform::validate_entity_id(receipt->operation_id, "restore operation"));
  return std::optional<RestoreReceipt>(std::move(*receipt));
}

}  // namespace

Result<SessionStatus> get_library_session(const AppContext& app) {
  auto status = app.session().status();
  if (!status) return status;
  if (auto paths = app.state<platform::AppPaths>()) {
    auto receipt = VARNEL_TRY(read_restore_receipt(paths->root()));
    status->last_restore = std::move(receipt);
  }
  status->ready = status->ready && app.state<library::Database>() != nullptr;
  return status;
}

}  // namespace varnel::app::library_session
