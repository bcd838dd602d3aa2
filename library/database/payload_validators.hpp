#pragma once

// The checks of stored payloads that release validation runs, installed by the subsystems that
// own the payloads. The database core knows which checks exist and in which order they run; the
// running application keeps one set (app::AppContext::payload_validators), in which each owner
// installs its check at start-up, before the library is opened, and every validation of a
// library or a snapshot file is given that set.
//
// A check that is not installed is skipped. The application must install all of them before it
// opens the library; missing() lets start-up and tests see which are not.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "library/database/sqlite.hpp"
#include "library/database/step_result.hpp"

namespace varnel::library::release {

enum class PayloadCheck : std::uint8_t {
  // Receipts of "save selection as deck" (table of release migration 2); run from version 2.
  kSelectionDeckReceipts,
  // Receipts of deck merges (table of release migration 3); run from version 3.
  kDeckMergeReceipts,
  // The current payload of the library, in this order, at every version:
  kNotesAndAttempts,      // note contents and question attempts
  kKnowledgeRecords,      // knowledge units and analysis reports
  kCanonicalEvidence,     // canonical document evidence
  kImageSetRepository,    // image-set records
  kImageSetCache,         // image-set OCR cache
  kImageSetStorage,       // image-set stored files
};

inline constexpr std::array kAllPayloadChecks = {
    PayloadCheck::kSelectionDeckReceipts, PayloadCheck::kDeckMergeReceipts,
    PayloadCheck::kNotesAndAttempts,      PayloadCheck::kKnowledgeRecords,
    PayloadCheck::kCanonicalEvidence,     PayloadCheck::kImageSetRepository,
    PayloadCheck::kImageSetCache,         PayloadCheck::kImageSetStorage,
};

std::string_view payload_check_name(PayloadCheck check);

// Reads only. A failure is the sentence that refuses the library.
using PayloadValidator = std::function<StepResult<void>(sqlite::Connection&)>;

class PayloadValidators {
 public:
  PayloadValidators() = default;
  PayloadValidators(const PayloadValidators&) = delete;
  PayloadValidators& operator=(const PayloadValidators&) = delete;

  // An empty set, for code that validates a file without the application (tools, tests).
  static const PayloadValidators& none();

  // Installs (or, with an empty function, removes) the check. Safe from any thread.
  void install(PayloadCheck check, PayloadValidator validator);

  // The checks nobody has installed, in running order.
  std::vector<PayloadCheck> missing() const;

  // Runs the check when it is installed; success when it is not. The check runs outside the
  // set's lock.
  StepResult<void> run(PayloadCheck check, sqlite::Connection& connection) const;

 private:
  mutable std::mutex mutex_;
  std::array<PayloadValidator, kAllPayloadChecks.size()> validators_;
};

}  // namespace varnel::library::release
