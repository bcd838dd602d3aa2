#pragma once

// Language-model client settings, embedded by every feature setting whose work a language model
// would do (OCR by a vision model, embeddings, entity recognition, summaries, translation,
// classification, captioning, structured extraction). The library calls no language model: these
// records are carried, copied and written into the configuration's serialised forms, which only
// feed digests.
//
// Written forms: every optional field is left out when absent, in JSON (no key) and in the
// positional MessagePack form (no position, later fields move up).
//
// `api_key` and the credentials of BedrockConfig and CredentialProviderConfig are secrets. They
// reach only the configuration digests; nothing logs, prints or stores them.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zembra/codec/json_value.hpp"
#include "zembra/codec/record.hpp"
#include "zembra/utils/ordered_map.hpp"

namespace zembra::core::config::llm {

using TextMap = utils::InsertionOrderedMap<std::string, std::string>;

struct LlmProviderConfig {
  std::string name;
  std::string base_url;
  std::optional<std::string> auth_header;
  std::vector<std::string> model_prefixes;  // always written, also when empty

  bool operator==(const LlmProviderConfig&) const = default;
};

struct LlmCacheConfig {
  std::optional<std::uint64_t> max_entries;
  std::optional<std::uint64_t> ttl_seconds;
  std::optional<std::string> backend;
  std::optional<TextMap> backend_config;

  bool operator==(const LlmCacheConfig&) const = default;
};

struct LlmBudgetConfig {
  std::optional<double> global_limit;
  std::optional<utils::InsertionOrderedMap<std::string, double>> model_limits;
  std::optional<std::string> enforcement;

  bool operator==(const LlmBudgetConfig&) const = default;
};

struct LlmRateLimitConfig {
  std::optional<std::uint32_t> rpm;
  std::optional<std::uint64_t> tpm;
  std::optional<std::uint64_t> window_seconds;

  bool operator==(const LlmRateLimitConfig&) const = default;
};

struct BedrockConfig {
  std::optional<std::string> region;
  std::optional<std::string> cross_region_prefix;
  std::optional<std::string> access_key_id;
  std::optional<std::string> secret_access_key;
  std::optional<std::string> session_token;

  bool operator==(const BedrockConfig&) const = default;
};

// Where credentials come from, tagged by "type".
struct CredentialProviderConfig {
  struct AzureAd {
    std::string tenant_id;
    std::string client_id;
    std::string client_secret;
    std::optional<std::string> scope;
    bool operator==(const AzureAd&) const = default;
  };
  struct VertexOauth2 {
    std::string service_account_key_file;  // a path, carried as text
    std::optional<std::string> scope;
    bool operator==(const VertexOauth2&) const = default;
  };
  struct VertexAdc {
    std::optional<std::string> scope;
    bool operator==(const VertexAdc&) const = default;
  };
  struct BedrockWebIdentity {
    std::string role_arn;
    std::string token_file;
    std::optional<std::string> session_name;
    std::optional<std::string> region;
    bool operator==(const BedrockWebIdentity&) const = default;
  };
  std::variant<AzureAd, VertexOauth2, VertexAdc, BedrockWebIdentity> choice;

  bool operator==(const CredentialProviderConfig&) const = default;
};

struct LlmConfig {
  std::string model;
  std::optional<std::string> api_key;  // a secret: digests only
  std::optional<std::string> base_url;
  std::optional<std::uint64_t> timeout_secs;
  std::optional<std::uint32_t> max_retries;
  std::optional<double> temperature;
  std::optional<std::uint64_t> max_tokens;
  std::optional<double> top_p;
  std::optional<std::vector<std::string>> stop;
  std::optional<std::int64_t> seed;
  std::optional<double> presence_penalty;
  std::optional<double> frequency_penalty;
  std::optional<std::string> reasoning_effort;
  std::optional<codec::JsonValue> extra_body;
  std::optional<bool> load_env;
  std::optional<TextMap> headers;
  std::optional<std::vector<LlmProviderConfig>> providers;
  std::optional<LlmCacheConfig> cache;
  std::optional<LlmBudgetConfig> budget;
  std::optional<LlmRateLimitConfig> rate_limit;
  std::optional<bool> cost_tracking;
  std::optional<bool> tracing;
  std::optional<std::uint64_t> cooldown_secs;
  std::optional<std::uint64_t> health_check_secs;
  std::optional<BedrockConfig> bedrock;
  std::optional<CredentialProviderConfig> credential_provider;
  std::optional<std::uint64_t> max_concurrency;

  bool operator==(const LlmConfig&) const = default;
};

// Structured extraction: pulling data that follows a JSON schema out of a document with a
// language model. The library does not perform it; a present record only adds a warning.
struct StructuredExtractionConfig {
  codec::JsonValue schema;
  std::string schema_name;
  std::optional<std::string> schema_description;
  bool strict = false;
  std::optional<std::string> prompt;
  LlmConfig llm;

  bool operator==(const StructuredExtractionConfig&) const = default;
};

}  // namespace zembra::core::config::llm

namespace zembra::codec {

namespace llm_tables {
using namespace zembra::core::config::llm;
using CP = CredentialProviderConfig;
}  // namespace llm_tables

template <>
inline constexpr auto record_table<core::config::llm::LlmProviderConfig> =
    record<core::config::llm::LlmProviderConfig>(
        "LlmProviderConfig", field("name", &llm_tables::LlmProviderConfig::name),
        field("base_url", &llm_tables::LlmProviderConfig::base_url),
        field("auth_header", &llm_tables::LlmProviderConfig::auth_header).skip_if_absent(),
        field("model_prefixes", &llm_tables::LlmProviderConfig::model_prefixes))
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::llm::LlmCacheConfig> =
    record<core::config::llm::LlmCacheConfig>(
        "LlmCacheConfig", field("max_entries", &llm_tables::LlmCacheConfig::max_entries).skip_if_absent(),
        field("ttl_seconds", &llm_tables::LlmCacheConfig::ttl_seconds).skip_if_absent(),
        field("backend", &llm_tables::LlmCacheConfig::backend).skip_if_absent(),
        field("backend_config", &llm_tables::LlmCacheConfig::backend_config).skip_if_absent())
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::llm::LlmBudgetConfig> =
    record<core::config::llm::LlmBudgetConfig>(
        "LlmBudgetConfig", field("global_limit", &llm_tables::LlmBudgetConfig::global_limit).skip_if_absent(),
        field("model_limits", &llm_tables::LlmBudgetConfig::model_limits).skip_if_absent(),
        field("enforcement", &llm_tables::LlmBudgetConfig::enforcement).skip_if_absent())
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::llm::LlmRateLimitConfig> =
    record<core::config::llm::LlmRateLimitConfig>(
        "LlmRateLimitConfig", field("rpm", &llm_tables::LlmRateLimitConfig::rpm).skip_if_absent(),
        field("tpm", &llm_tables::LlmRateLimitConfig::tpm).skip_if_absent(),
        field("window_seconds", &llm_tables::LlmRateLimitConfig::window_seconds).skip_if_absent())
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::llm::BedrockConfig> =
    record<core::config::llm::BedrockConfig>(
        "BedrockConfig", field("region", &llm_tables::BedrockConfig::region).skip_if_absent(),
        field("cross_region_prefix", &llm_tables::BedrockConfig::cross_region_prefix).skip_if_absent(),
        field("access_key_id", &llm_tables::BedrockConfig::access_key_id).skip_if_absent(),
        field("secret_access_key", &llm_tables::BedrockConfig::secret_access_key).skip_if_absent(),
        field("session_token", &llm_tables::BedrockConfig::session_token).skip_if_absent())
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::llm::CredentialProviderConfig::AzureAd> =
    record<llm_tables::CP::AzureAd>("CredentialProviderConfig::AzureAd",
                                    field("tenant_id", &llm_tables::CP::AzureAd::tenant_id),
                                    field("client_id", &llm_tables::CP::AzureAd::client_id),
                                    field("client_secret", &llm_tables::CP::AzureAd::client_secret),
                                    field("scope", &llm_tables::CP::AzureAd::scope).skip_if_absent())
        .variant()
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::llm::CredentialProviderConfig::VertexOauth2> =
    record<llm_tables::CP::VertexOauth2>(
        "CredentialProviderConfig::VertexOauth2",
        field("service_account_key_file", &llm_tables::CP::VertexOauth2::service_account_key_file),
        field("scope", &llm_tables::CP::VertexOauth2::scope).skip_if_absent())
        .variant()
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::llm::CredentialProviderConfig::VertexAdc> =
    record<llm_tables::CP::VertexAdc>("CredentialProviderConfig::VertexAdc",
                                      field("scope", &llm_tables::CP::VertexAdc::scope).skip_if_absent())
        .variant()
        .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::llm::CredentialProviderConfig::BedrockWebIdentity> =
    record<llm_tables::CP::BedrockWebIdentity>(
        "CredentialProviderConfig::BedrockWebIdentity",
        field("role_arn", &llm_tables::CP::BedrockWebIdentity::role_arn),
        field("token_file", &llm_tables::CP::BedrockWebIdentity::token_file),
        field("session_name", &llm_tables::CP::BedrockWebIdentity::session_name).skip_if_absent(),
        field("region", &llm_tables::CP::BedrockWebIdentity::region).skip_if_absent())
        .variant()
        .positional_without_skipped();

template <>
inline constexpr auto union_table<core::config::llm::CredentialProviderConfig> =
    tagged_union("CredentialProviderConfig", "type", &llm_tables::CP::choice,
                 {"azure_ad", "vertex_oauth2", "vertex_adc", "bedrock_web_identity"});

template <>
inline constexpr auto record_table<core::config::llm::LlmConfig> = record<core::config::llm::LlmConfig>(
    "LlmConfig", field("model", &llm_tables::LlmConfig::model),
    field("api_key", &llm_tables::LlmConfig::api_key).skip_if_absent(),
    field("base_url", &llm_tables::LlmConfig::base_url).skip_if_absent(),
    field("timeout_secs", &llm_tables::LlmConfig::timeout_secs).skip_if_absent(),
    field("max_retries", &llm_tables::LlmConfig::max_retries).skip_if_absent(),
    field("temperature", &llm_tables::LlmConfig::temperature).skip_if_absent(),
    field("max_tokens", &llm_tables::LlmConfig::max_tokens).skip_if_absent(),
    field("top_p", &llm_tables::LlmConfig::top_p).skip_if_absent(),
    field("stop", &llm_tables::LlmConfig::stop).skip_if_absent(),
    field("seed", &llm_tables::LlmConfig::seed).skip_if_absent(),
    field("presence_penalty", &llm_tables::LlmConfig::presence_penalty).skip_if_absent(),
    field("frequency_penalty", &llm_tables::LlmConfig::frequency_penalty).skip_if_absent(),
    field("reasoning_effort", &llm_tables::LlmConfig::reasoning_effort).skip_if_absent(),
    field("extra_body", &llm_tables::LlmConfig::extra_body).skip_if_absent(),
    field("load_env", &llm_tables::LlmConfig::load_env).skip_if_absent(),
    field("headers", &llm_tables::LlmConfig::headers).skip_if_absent(),
    field("providers", &llm_tables::LlmConfig::providers).skip_if_absent(),
    field("cache", &llm_tables::LlmConfig::cache).skip_if_absent(),
    field("budget", &llm_tables::LlmConfig::budget).skip_if_absent(),
    field("rate_limit", &llm_tables::LlmConfig::rate_limit).skip_if_absent(),
    field("cost_tracking", &llm_tables::LlmConfig::cost_tracking).skip_if_absent(),
    field("tracing", &llm_tables::LlmConfig::tracing).skip_if_absent(),
    field("cooldown_secs", &llm_tables::LlmConfig::cooldown_secs).skip_if_absent(),
    field("health_check_secs", &llm_tables::LlmConfig::health_check_secs).skip_if_absent(),
    field("bedrock", &llm_tables::LlmConfig::bedrock).skip_if_absent(),
    field("credential_provider", &llm_tables::LlmConfig::credential_provider).skip_if_absent(),
    field("max_concurrency", &llm_tables::LlmConfig::max_concurrency).skip_if_absent())
    .positional_without_skipped();

template <>
inline constexpr auto record_table<core::config::llm::StructuredExtractionConfig> =
    record<core::config::llm::StructuredExtractionConfig>(
        "StructuredExtractionConfig", field("schema", &llm_tables::StructuredExtractionConfig::schema),
        field("schema_name", &llm_tables::StructuredExtractionConfig::schema_name),
        field("schema_description", &llm_tables::StructuredExtractionConfig::schema_description).skip_if_absent(),
        field("strict", &llm_tables::StructuredExtractionConfig::strict),
        field("prompt", &llm_tables::StructuredExtractionConfig::prompt).skip_if_absent(),
        field("llm", &llm_tables::StructuredExtractionConfig::llm))
        .positional_without_skipped();

}  // namespace zembra::codec
