#include "library/database/payload_validators.hpp"

#include <mutex>

namespace varnel::library::release {

namespace {

std::size_t slot(PayloadCheck check) { return static_cast<std::size_t>(check); }

}  // namespace

std::string_view payload_check_name(PayloadCheck check) {
  switch (check) {
    case PayloadCheck::kSelectionDeckReceipts: return "selection-deck receipts";
    case PayloadCheck::kDeckMergeReceipts: return "deck-merge receipts";
    case PayloadCheck::kNotesAndAttempts: return "notes and question attempts";
    case PayloadCheck::kKnowledgeRecords: return "knowledge records";
    case PayloadCheck::kCanonicalEvidence: return "canonical evidence";
    case PayloadCheck::kImageSetRepository: return "image-set repository";
    case PayloadCheck::kImageSetCache: return "image-set cache";
    case PayloadCheck::kImageSetStorage: return "image-set storage";
  }
  return "unknown";
}

const PayloadValidators& PayloadValidators::none() {
  static const PayloadValidators* const empty = new PayloadValidators();
  return *empty;
}

void PayloadValidators::install(PayloadCheck check, PayloadValidator validator) {
  std::lock_guard lock(mutex_);
  validators_[slot(check)] = std::move(validator);
}

std::vector<PayloadCheck> PayloadValidators::missing() const {
  std::lock_guard lock(mutex_);
  std::vector<PayloadCheck> missing;
  for (PayloadCheck check : kAllPayloadChecks) {
    if (!validators_[slot(check)]) missing.push_back(check);
  }
  return missing;
}

StepResult<void> PayloadValidators::run(PayloadCheck check, sqlite::Connection& connection) const {
  PayloadValidator validator;
  {
    std::lock_guard lock(mutex_);
    validator = validators_[slot(check)];
  }
  if (!validator) return {};
  return validator(connection);
}

}  // namespace varnel::library::release
