#include "app/foundation/diagnostic_filter.hpp"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "app/foundation/logging_state.hpp"
#include "app/foundation/redaction.hpp"
#include "app/foundation/utf8.hpp"

namespace varnel::logging {
namespace {

constexpr std::string_view kInvalidTarget = "Invalid diagnostic target.";
constexpr std::string_view kTargetPrefix = "varnel.";

// The active filter. Only a move of a finished configuration happens under the write lock, so
// no failure can leave the lock in a broken state.
struct ActiveFilter {
  std::shared_mutex mutex;
  std::optional<FilterConfig> config;
};

ActiveFilter& active_filter() {
  static ActiveFilter* filter = new ActiveFilter();  // never destroyed: emit may run at exit
  return *filter;
}

bool allowed_target_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

bool passes(LogLevel level, LogLevel deciding) {
  return deciding != LogLevel::Off && static_cast<int>(level) <= static_cast<int>(deciding);
}

}  // namespace

std::optional<LogLevel> parse_level(std::string_view text) {
  text = trim_unicode_white_space(text);
  if (text.size() > 7) return std::nullopt;
  char lower[8] = {};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view word(lower, text.size());
  if (word == "off") return LogLevel::Off;
  if (word == "error") return LogLevel::Error;
  if (word == "warn" || word == "warning") return LogLevel::Warn;
  if (word == "info") return LogLevel::Info;
  if (word == "debug") return LogLevel::Debug;
  if (word == "trace") return LogLevel::Trace;
  return std::nullopt;
}

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Off: return "off";
    case LogLevel::Error: return "error";
    case LogLevel::Warn: return "warn";
    case LogLevel::Info: return "info";
    case LogLevel::Debug: return "debug";
    case LogLevel::Trace: return "trace";
  }
  return "off";
}

namespace detail {

bool normalize_target_into(std::string_view text, TargetBuffer& out) {
  text = trim_unicode_white_space(text);
  out.size = 0;
  // Lower-case and turn "::" into "."; anything past the limit cannot pass.
  char scratch[kMaxTargetBytes + 1];
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ':' && i + 1 < text.size() && text[i + 1] == ':') {
      c = '.';
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (n == sizeof scratch) return false;
    scratch[n++] = c;
  }
  if (n == 0) return false;
  const std::string_view normalized(scratch, n);
  const bool has_prefix = normalized == "varnel" || normalized.starts_with(kTargetPrefix);
  const std::size_t total = has_prefix ? n : n + kTargetPrefix.size();
  if (total > kMaxTargetBytes) return false;
  if (!has_prefix) {
    std::copy(kTargetPrefix.begin(), kTargetPrefix.end(), out.data);
    out.size = kTargetPrefix.size();
  }
  for (char c : normalized) {
    if (!allowed_target_byte(c)) {
      out.size = 0;
      return false;
    }
    out.data[out.size++] = c;
  }
  return true;
}

bool enabled_normalized(LogLevel level, std::string_view normalized_target) {
  // Off names a filter level, not the level of an event.
  if (level == LogLevel::Off) return false;
  ActiveFilter& filter = active_filter();
  std::shared_lock lock(filter.mutex);
  if (!filter.config) return static_cast<int>(level) < static_cast<int>(LogLevel::Debug);
  return filter.config->allows(level, normalized_target);
}

void install_filter_if_absent(FilterConfig config) {
  ActiveFilter& filter = active_filter();
  std::unique_lock lock(filter.mutex);
  if (!filter.config) filter.config = std::move(config);
}

void reset_filter() {
  ActiveFilter& filter = active_filter();
  std::unique_lock lock(filter.mutex);
  filter.config.reset();
}

}  // namespace detail

Expected<std::string, std::string> normalize_target(std::string_view text) {
  detail::TargetBuffer buffer;
  if (!detail::normalize_target_into(text, buffer)) return unexpected(std::string(kInvalidTarget));
  return std::string(buffer.view());
}

FilterConfig FilterConfig::default_filter() { return FilterConfig{"info", {}, LogLevel::Info}; }

Expected<FilterConfig, std::string> FilterConfig::parse(std::string_view text) {
  const std::string_view trimmed = trim_unicode_white_space(text);
  if (trimmed.empty()) return default_filter();

  FilterConfig config;
  config.text = std::string(trimmed);
  std::optional<LogLevel> bare_level;
  std::size_t start = 0;
  while (start <= trimmed.size()) {
    const std::size_t comma = trimmed.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? trimmed.size() : comma;
    const std::string_view entry = trim_unicode_white_space(trimmed.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;

    const std::size_t equals = entry.rfind('=');
    if (equals != std::string_view::npos) {
      auto target = VARNEL_TRY(normalize_target(entry.substr(0, equals)));
      const std::optional<LogLevel> level = parse_level(entry.substr(equals + 1));
      if (!level) {
        return unexpected("Unsupported diagnostic level in filter entry: " + std::string(entry));
      }
      config.rules.push_back(FilterRule{std::move(target), *level});
    } else {
      const std::optional<LogLevel> level = parse_level(entry);
      if (!level) return unexpected("Unsupported diagnostic filter entry: " + std::string(entry));
      bare_level = level;
    }
  }
  config.default_level = bare_level ? *bare_level : (config.rules.empty() ? LogLevel::Info : LogLevel::Warn);
  std::stable_sort(config.rules.begin(), config.rules.end(), [](const FilterRule& a, const FilterRule& b) {
    return a.target.size() > b.target.size();
  });
  return config;
}

bool FilterConfig::allows(LogLevel level, std::string_view target) const {
  for (const FilterRule& rule : rules) {
    const std::string_view rule_target = rule.target;
    const bool covers = target == rule_target || (target.size() > rule_target.size() &&
                                                  target.starts_with(rule_target) &&
                                                  target[rule_target.size()] == '.');
    if (covers) return passes(level, rule.level);
  }
  return passes(level, default_level);
}

bool enabled(LogLevel level, std::string_view target) {
  detail::TargetBuffer buffer;
  if (!detail::normalize_target_into(target, buffer)) return detail::enabled_normalized(level, "varnel.app");
  return detail::enabled_normalized(level, buffer.view());
}

Expected<DiagnosticConfigSnapshot, std::string> set_filter(std::string_view text) {
  auto parsed = VARNEL_TRY(FilterConfig::parse(text));
  {
    ActiveFilter& filter = active_filter();
    std::unique_lock lock(filter.mutex);
    filter.config = std::move(parsed);
  }
  return snapshot();
}

std::string current_filter() {
  ActiveFilter& filter = active_filter();
  std::shared_lock lock(filter.mutex);
  return filter.config ? filter.config->text : std::string("info");
}

}  // namespace varnel::logging
