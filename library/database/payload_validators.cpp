#include "library/database/payload_validators.hpp"

#include <mutex>

namespace varnel::library::release {

namespace {

struct Registry {
  std::mutex mutex;
  std::array<PayloadValidator, kAllPayloadChecks.size()> validators;
};

Registry& registry() {
  static Registry* const instance = new Registry();  // lives until the process exits
  return *instance;
}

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

void register_payload_validator(PayloadCheck check, PayloadValidator validator) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.validators[slot(check)] = std::move(validator);
}

std::vector<PayloadCheck> missing_payload_validators() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<PayloadCheck> missing;
  for (PayloadCheck check : kAllPayloadChecks) {
    if (!r.validators[slot(check)]) missing.push_back(check);
  }
  return missing;
}

StepResult<void> run_payload_validator(PayloadCheck check, sqlite::Connection& connection) {
  PayloadValidator validator;
  {
    // Copied out so that a check never runs under the registry's lock.
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    validator = r.validators[slot(check)];
  }
  if (!validator) return {};
  return validator(connection);
}

}  // namespace varnel::library::release
