#pragma once

// Post-processors and validators: plug-ins that change or check an extracted document after the
// derivation. Post-processors run by stage (Early, Middle, Late), highest priority first;
// validators run by priority and the first failure ends the extraction. The library ships none of
// either, so the process-wide registries start empty and the runners return at once until a caller
// registers some.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "zembra/core/config/extraction_config.hpp"
#include "zembra/core/config/processing.hpp"
#include "zembra/plugins/plugin.hpp"
#include "zembra/result.hpp"
#include "zembra/types/extracted_document.hpp"
#include "zembra/utils/ordered_map.hpp"

namespace zembra::core::processors {

using config::ExtractionConfig;
using config::PostProcessorConfig;

enum class ProcessingStage : std::uint8_t { Early, Middle, Late };

class PostProcessor : public virtual plugins::Plugin {
 public:
  virtual Status process(types::ExtractedDocument& document, const ExtractionConfig& config) const = 0;
  virtual bool should_process(const types::ExtractedDocument& document, const ExtractionConfig& config) const = 0;
};

class Validator : public virtual plugins::Plugin {
 public:
  virtual Status validate(const types::ExtractedDocument& document, const ExtractionConfig& config) const = 0;
  virtual bool should_validate(const types::ExtractedDocument& document, const ExtractionConfig& config) const = 0;
};

using ProcessorList = std::vector<std::shared_ptr<const PostProcessor>>;
using ValidatorList = std::vector<std::shared_ptr<const Validator>>;

class PostProcessorRegistry {
 public:
  // Adds the processor at the stage and priority (a processor of the same name is replaced).
  void register_processor(ProcessingStage stage, std::int32_t priority, std::shared_ptr<const PostProcessor> processor);
  void remove(std::string_view name);
  // The stage's processors, highest priority first, registration order within a priority.
  ProcessorList get_for_stage(ProcessingStage stage) const;

 private:
  std::map<ProcessingStage, std::map<std::int32_t, ProcessorList>> processors_;
};

class ValidatorRegistry {
 public:
  void register_validator(std::int32_t priority, std::shared_ptr<const Validator> validator);
  void remove(std::string_view name);
  ValidatorList get_all() const;

 private:
  std::map<std::int32_t, utils::InsertionOrderedMap<std::string, std::shared_ptr<const Validator>>> validators_;
};

template <class Registry>
struct Locked {
  mutable std::shared_mutex lock;
  Registry registry;
};

Locked<PostProcessorRegistry>& post_processor_registry();
Locked<ValidatorRegistry>& validator_registry();

// Runs each list in order. Io, Plugin and LockPoisoned failures end the run; any other failure
// becomes a warning under the processor's name.
Status execute_processor_stages(types::ExtractedDocument& document, const ExtractionConfig& config,
                                const std::vector<std::pair<ProcessingStage, ProcessorList>>& stages);

// The first failing validator's error, or success.
Status execute_validators(const types::ExtractedDocument& document, const ExtractionConfig& config);

}  // namespace zembra::core::processors
