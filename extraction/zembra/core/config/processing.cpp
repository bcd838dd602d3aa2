#include "zembra/core/config/processing.hpp"

#include <algorithm>

namespace zembra::core::config {

bool should_processor_run(const std::optional<PostProcessorConfig>& config, std::string_view name) {
  if (!config) return true;
  const std::string key(name);
  if (config->enabled_set) return config->enabled_set->contains(key);
  if (config->disabled_set) return !config->disabled_set->contains(key);
  const auto listed = [&](const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  if (config->enabled_processors) return listed(*config->enabled_processors);
  if (config->disabled_processors) return !listed(*config->disabled_processors);
  return true;
}

}  // namespace zembra::core::config
