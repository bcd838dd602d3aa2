#include "zembra/core/processors.hpp"

#include <algorithm>

#include "zembra/core/diagnostics.hpp"

namespace zembra::core::processors {

void PostProcessorRegistry::register_processor(ProcessingStage stage, std::int32_t priority,
                                               std::shared_ptr<const PostProcessor> processor) {
  remove(processor->name());
  processors_[stage][priority].push_back(std::move(processor));
}

void PostProcessorRegistry::remove(std::string_view name) {
  for (auto& [stage, by_priority] : processors_) {
    for (auto& [priority, list] : by_priority) {
      std::erase_if(list, [&](const auto& processor) { return processor->name() == name; });
    }
  }
}

ProcessorList PostProcessorRegistry::get_for_stage(ProcessingStage stage) const {
  ProcessorList list;
  const auto found = processors_.find(stage);
  if (found == processors_.end()) return list;
  for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
    list.insert(list.end(), it->second.begin(), it->second.end());
  }
  return list;
}

void ValidatorRegistry::register_validator(std::int32_t priority, std::shared_ptr<const Validator> validator) {
  remove(validator->name());
  std::string name(validator->name());
  validators_[priority].insert_or_assign(std::move(name), std::move(validator));
}

void ValidatorRegistry::remove(std::string_view name) {
  for (auto& [priority, by_name] : validators_) {
    if (!by_name.contains(name)) continue;
    utils::InsertionOrderedMap<std::string, std::shared_ptr<const Validator>> kept;
    for (auto& [key, validator] : by_name)
      if (key != name) kept.insert_or_assign(key, validator);
    by_name = std::move(kept);
  }
}

ValidatorList ValidatorRegistry::get_all() const {
  ValidatorList list;
  for (auto it = validators_.rbegin(); it != validators_.rend(); ++it) {
    for (const auto& [name, validator] : it->second) list.push_back(validator);
  }
  return list;
}

Locked<PostProcessorRegistry>& post_processor_registry() {
  static Locked<PostProcessorRegistry> registry;
  return registry;
}

Locked<ValidatorRegistry>& validator_registry() {
  static Locked<ValidatorRegistry> registry;
  return registry;
}

Status execute_processor_stages(types::ExtractedDocument& document, const ExtractionConfig& config,
                                const std::vector<std::pair<ProcessingStage, ProcessorList>>& stages) {
  for (const auto& [stage, list] : stages) {
    for (const auto& processor : list) {
      const std::string_view name = processor->name();
      if (!config::should_processor_run(config.postprocessor, name)) continue;
      if (!processor->should_process(document, config)) continue;
      Status status = processor->process(document, config);
      if (status.ok()) continue;
      const ZembraError& error = status.error();
      if (error.kind() == ErrorKind::Io || error.kind() == ErrorKind::Plugin || error.kind() == ErrorKind::LockPoisoned) {
        return error;
      }
      document.processing_warnings.push_back(diagnostics::warning(name, error.to_string()));
    }
  }
  return {};
}

Status execute_validators(const types::ExtractedDocument& document, const ExtractionConfig& config) {
  ValidatorList validators;
  {
    Locked<ValidatorRegistry>& registry = validator_registry();
    std::shared_lock lock(registry.lock);
    validators = registry.registry.get_all();
  }
  for (const auto& validator : validators) {
    if (!validator->should_validate(document, config)) continue;
    if (Status status = validator->validate(document, config); !status.ok()) return status;
  }
  return {};
}

}  // namespace zembra::core::processors
