#pragma once

// The checks of stored payloads that release validation runs, registered by the subsystems that
// own the payloads. The database core knows which checks exist and in which order they run;
// each owner registers its check at start-up, before the library is opened.
//
// A check that is not registered is skipped. The application must register all of them before
// it opens the library; missing_payload_validators() lets start-up and tests see which are not.

#include <array>
#include <cstdint>
#include <functional>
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

// Installs (or, with an empty function, removes) the check. Safe from any thread.
void register_payload_validator(PayloadCheck check, PayloadValidator validator);

// The checks nobody has registered, in running order.
std::vector<PayloadCheck> missing_payload_validators();

// Runs the check when it is registered; success when it is not.
StepResult<void> run_payload_validator(PayloadCheck check, sqlite::Connection& connection);

}  // namespace varnel::library::release
