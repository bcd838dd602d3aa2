#pragma once

// Redaction and named-entity settings. The library performs neither: the records are carried,
// copied and written only. Absent optional fields are left out of both written forms.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zembra/codec/record.hpp"
#include "zembra/core/config/llm.hpp"
#include "zembra/types/categories.hpp"
#include "zembra/utils/ordered_map.hpp"

namespace zembra::core::config {

using types::RedactionStrategy;
enum class NerBackendKind : std::uint8_t { Onnx, Llm };

struct RedactionTerm {
  std::string label;
  std::string value;
  bool case_sensitive = false;

  bool operator==(const RedactionTerm&) const = default;
};

struct RedactionPattern {
  std::string label;
  std::string pattern;
  bool case_sensitive = false;

  bool operator==(const RedactionPattern&) const = default;
};

struct NerConfig {
  NerBackendKind backend = NerBackendKind::Onnx;
  std::vector<types::EntityCategory> categories;
  std::optional<std::string> model;
  std::optional<llm::LlmConfig> llm;
  std::vector<std::string> custom_labels;

  bool operator==(const NerConfig&) const = default;
};

struct RedactionConfig {
  utils::InsertionOrderedSet<types::PiiCategory> categories;
  RedactionStrategy strategy = RedactionStrategy::Mask;
  std::optional<NerConfig> ner;
  bool preserve_offsets = false;
  std::vector<RedactionTerm> custom_terms;
  std::vector<RedactionPattern> custom_patterns;

  bool operator==(const RedactionConfig&) const = default;
};

}  // namespace zembra::core::config

namespace zembra::codec {

template <>
inline constexpr auto enum_table<core::config::NerBackendKind> =
    enumeration<core::config::NerBackendKind>("NerBackendKind", {"onnx", "llm"});

template <>
inline constexpr auto record_table<core::config::RedactionTerm> =
    record<core::config::RedactionTerm>("RedactionTerm", field("label", &config_tables::RedactionTerm::label),
                                        field("value", &config_tables::RedactionTerm::value),
                                        field("case_sensitive", &config_tables::RedactionTerm::case_sensitive))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::RedactionPattern> =
    record<core::config::RedactionPattern>(
        "RedactionPattern", field("label", &config_tables::RedactionPattern::label),
        field("pattern", &config_tables::RedactionPattern::pattern),
        field("case_sensitive", &config_tables::RedactionPattern::case_sensitive))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::NerConfig> =
    record<core::config::NerConfig>("NerConfig", field("backend", &config_tables::NerConfig::backend),
                                    field("categories", &config_tables::NerConfig::categories),
                                    field("model", &config_tables::NerConfig::model).skip_if_absent(),
                                    field("llm", &config_tables::NerConfig::llm).skip_if_absent(),
                                    field("custom_labels", &config_tables::NerConfig::custom_labels))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::RedactionConfig> =
    record<core::config::RedactionConfig>(
        "RedactionConfig", field("categories", &config_tables::RedactionConfig::categories),
        field("strategy", &config_tables::RedactionConfig::strategy),
        field("ner", &config_tables::RedactionConfig::ner).skip_if_absent(),
        field("preserve_offsets", &config_tables::RedactionConfig::preserve_offsets),
        field("custom_terms", &config_tables::RedactionConfig::custom_terms),
        field("custom_patterns", &config_tables::RedactionConfig::custom_patterns))
        .positional_without_skipped();

}  // namespace zembra::codec
