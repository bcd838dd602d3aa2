#include <algorithm>
#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include "support/test_extractor.hpp"
#include "zembra/plugins/registry.hpp"

namespace zembra::plugins {
namespace {

using testing::LogCapture;
using testing::TestExtractor;

std::shared_ptr<TestExtractor> make(std::string name, std::vector<std::string> types, std::int32_t priority = 50) {
  return std::make_shared<TestExtractor>(std::move(name), std::move(types), priority);
}

std::string chosen(const DocumentExtractorRegistry& registry, std::string_view mime_type) {
  auto entry = registry.get_registered(mime_type);
  return entry.ok() ? std::string(entry->name()) : "error: " + entry.error().to_string();
}

std::vector<std::string> candidate_names(const DocumentExtractorRegistry& registry, std::string_view mime_type) {
  std::vector<std::string> names;
  for (const auto& entry : registry.get_candidates("/tmp/file.bin", mime_type)) names.emplace_back(entry.name());
  return names;
}

std::vector<std::string> sorted_names(const DocumentExtractorRegistry& registry) {
  auto names = registry.registered_names();
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ExtractorRegistry, EmptyRegistryHasNothing) {
  DocumentExtractorRegistry registry;
  EXPECT_EQ(chosen(registry, "text/plain"), "error: Unsupported format: text/plain");
  EXPECT_TRUE(candidate_names(registry, "text/plain").empty());
}

TEST(ExtractorRegistry, ExactKeysAreCaseSensitive) {
  DocumentExtractorRegistry registry;
  ASSERT_TRUE(registry.register_internal(make("doc-extractor", {"application/msword"}, 60)).ok());
  ASSERT_TRUE(registry.register_internal(make("plain-text-extractor", {"text/plain"})).ok());
  EXPECT_EQ(chosen(registry, "application/msword"), "doc-extractor");
  EXPECT_EQ(chosen(registry, "text/plain"), "plain-text-extractor");
  EXPECT_EQ(chosen(registry, "TEXT/PLAIN"), "error: Unsupported format: TEXT/PLAIN");
}

TEST(ExtractorRegistry, SameNameReplacesTheOldRegistration) {
  LogCapture log;
  DocumentExtractorRegistry registry;
  auto first = make("csv-extractor", {"text/csv", "text/tab-separated-values"}, 60);
  auto second = make("csv-extractor", {"text/csv"}, 60);
  ASSERT_TRUE(registry.register_internal(first).ok());
  ASSERT_TRUE(registry.register_internal(second).ok());
  EXPECT_EQ(first->shut_down, 1);
  EXPECT_EQ(second->shut_down, 0);
  auto entry = registry.get_registered("text/csv");
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry->public_view().get(), second.get());
  EXPECT_EQ(chosen(registry, "text/tab-separated-values"), "error: Unsupported format: text/tab-separated-values");
  EXPECT_TRUE(log.has(log::Level::Debug,
                      "Document extractor 'csv-extractor' is already registered. Removing old instance and registering new one."));
  EXPECT_TRUE(log.has(log::Level::Debug,
                      "Registered document extractor 'csv-extractor' with priority 60 for MIME types: [\"text/csv\"]"));
}

TEST(ExtractorRegistry, SharedSlotGoesToTheLaterExtractor) {
  LogCapture log;
  DocumentExtractorRegistry registry;
  ASSERT_TRUE(registry.register_internal(make("first", {"text/x-a", "text/x-b"})).ok());
  ASSERT_TRUE(registry.register_internal(make("lonely", {"text/x-c"})).ok());
  ASSERT_TRUE(registry.register_internal(make("second", {"text/x-a", "text/x-c"})).ok());
  EXPECT_EQ(chosen(registry, "text/x-a"), "second");
  EXPECT_EQ(chosen(registry, "text/x-b"), "first");  // the earlier one keeps its other slots
  EXPECT_EQ(chosen(registry, "text/x-c"), "second");
  EXPECT_EQ(sorted_names(registry), (std::vector<std::string>{"first", "second"}));  // "lonely" lost its only slot
  EXPECT_TRUE(log.has(log::Level::Warn,
                      "Document extractor 'second' claims MIME type 'text/x-a' at priority 50, the same (MIME type, "
                      "priority) slot already held by extractor 'first'. Only one extractor can occupy a given slot; "
                      "'second' now shadows 'first' for this MIME type. Register at a distinct priority to keep both "
                      "reachable."));
  // Removing "first" must not touch the slot it lost.
  ASSERT_TRUE(registry.remove("first").ok());
  EXPECT_EQ(chosen(registry, "text/x-a"), "second");
  EXPECT_EQ(chosen(registry, "text/x-b"), "error: Unsupported format: text/x-b");
}

TEST(ExtractorRegistry, PrioritiesOrderChoiceAndCandidates) {
  DocumentExtractorRegistry registry;
  auto low = make("low", {"application/x-sample"}, 10);
  auto high = make("high", {"application/x-sample"}, 90);
  ASSERT_TRUE(registry.register_internal(low).ok());
  ASSERT_TRUE(registry.register_internal(high).ok());
  EXPECT_EQ(chosen(registry, "application/x-sample"), "high");
  EXPECT_EQ(candidate_names(registry, "application/x-sample"), (std::vector<std::string>{"high", "low"}));
  high->handles = false;
  EXPECT_EQ(candidate_names(registry, "application/x-sample"), (std::vector<std::string>{"low"}));
  EXPECT_EQ(chosen(registry, "application/x-sample"), "high");  // in-memory choice does not ask
}

TEST(ExtractorRegistry, WildcardKeys) {
  DocumentExtractorRegistry registry;
  ASSERT_TRUE(registry.register_internal(make("text-low", {"text/*"}, 10)).ok());
  ASSERT_TRUE(registry.register_internal(make("text-high", {"text/*"}, 70)).ok());
  ASSERT_TRUE(registry.register_internal(make("star", {"*"}, 99)).ok());
  EXPECT_EQ(chosen(registry, "text/x-sample"), "text-high");
  EXPECT_EQ(chosen(registry, "application/x-sample"), "error: Unsupported format: application/x-sample");
  EXPECT_EQ(candidate_names(registry, "text/x-sample"), (std::vector<std::string>{"text-high", "text-low"}));
  EXPECT_TRUE(candidate_names(registry, "application/x-sample").empty());

  // An exact key wins over any wildcard; candidates from two wildcard keys merge by priority.
  ASSERT_TRUE(registry.register_internal(make("exact", {"text/x-sample"}, 1)).ok());
  EXPECT_EQ(chosen(registry, "text/x-sample"), "exact");
  ASSERT_TRUE(registry.register_internal(make("deeper", {"text/x/*"}, 40)).ok());
  EXPECT_EQ(candidate_names(registry, "text/x/y"), (std::vector<std::string>{"text-high", "deeper", "text-low"}));
  EXPECT_EQ(chosen(registry, "text/x/y"), "text-high");
}

TEST(ExtractorRegistry, PluginNames) {
  struct Row {
    std::string name;
    const char* error;  // nullptr: accepted
  };
  const Row rows[] = {
      {"my.plugin", nullptr},
      {"Plugin_1", nullptr},
      {"ünïcödé/ok", nullptr},
      {"", "Validation error: Plugin name cannot be empty"},
      {"my plugin", "Validation error: Plugin name 'my plugin' cannot contain whitespace"},
      {"my\tplugin", "Validation error: Plugin name 'my\tplugin' cannot contain whitespace"},
      {"no\u00a0break", "Validation error: Plugin name 'no\u00a0break' cannot contain whitespace"},
      {"ideographic\u3000space", "Validation error: Plugin name 'ideographic\u3000space' cannot contain whitespace"},
      {"line\u2028separator", "Validation error: Plugin name 'line\u2028separator' cannot contain whitespace"},
  };
  for (const Row& row : rows) {
    const Status status = validate_plugin_name(row.name);
    if (row.error) {
      ASSERT_FALSE(status.ok()) << row.name;
      EXPECT_EQ(status.error().to_string(), row.error);
    } else {
      EXPECT_TRUE(status.ok()) << row.name;
    }
  }

  LogCapture log;
  DocumentExtractorRegistry registry;
  auto blank = make("has blank", {"text/plain"});
  EXPECT_FALSE(registry.register_internal(blank).ok());
  EXPECT_EQ(blank->initialized, 0);
  EXPECT_TRUE(registry.registered_names().empty());
  EXPECT_TRUE(log.has(log::Level::Warn,
                      "Failed to validate document extractor name 'has blank': Validation error: Plugin name 'has "
                      "blank' cannot contain whitespace. Registration aborted. Plugin names must be non-empty and "
                      "contain only alphanumeric characters, hyphens, and underscores."));
}

TEST(ExtractorRegistry, LifecycleFailures) {
  LogCapture log;
  DocumentExtractorRegistry registry;

  auto broken = make("broken", {"text/a", "text/b"});
  broken->fail_initialize = true;
  const Status refused = registry.register_internal(broken);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "Plugin error in 'broken': cannot start");
  EXPECT_TRUE(registry.registered_names().empty());
  EXPECT_TRUE(log.has(log::Level::Error,
                      "Failed to initialize document extractor 'broken': Plugin error in 'broken': cannot start. "
                      "Extraction for MIME types [\"text/a\", \"text/b\"] will be unavailable."));

  EXPECT_TRUE(registry.remove("never-registered").ok());
  EXPECT_TRUE(log.has(log::Level::Debug,
                      "Document extractor 'never-registered' not found in registry (already removed or never registered)"));

  // A failing shutdown on replacement: the old registration is gone and the new one not added.
  auto stubborn = make("stubborn", {"text/a"});
  stubborn->fail_shutdown = true;
  ASSERT_TRUE(registry.register_internal(stubborn).ok());
  auto successor = make("stubborn", {"text/b"});
  EXPECT_FALSE(registry.register_internal(successor).ok());
  EXPECT_TRUE(registry.registered_names().empty());
  EXPECT_EQ(chosen(registry, "text/a"), "error: Unsupported format: text/a");
  EXPECT_EQ(chosen(registry, "text/b"), "error: Unsupported format: text/b");
  EXPECT_TRUE(log.has(log::Level::Warn,
                      "Failed to shutdown document extractor 'stubborn': Plugin error in 'stubborn': cannot stop. "
                      "Resources may not have been properly released."));

  // A MIME type listed twice by one extractor is one slot, listed twice, and shut down once.
  auto twice = make("twice", {"text/a", "text/a"});
  ASSERT_TRUE(registry.register_internal(twice).ok());
  EXPECT_EQ(chosen(registry, "text/a"), "twice");
  ASSERT_TRUE(registry.remove("twice").ok());
  EXPECT_EQ(twice->shut_down, 1);
  EXPECT_EQ(chosen(registry, "text/a"), "error: Unsupported format: text/a");
}

// Built-ins for the default-registration tests; the one at fail_at fails to initialize.
std::atomic<int> fail_at{-1};
template <int N>
Status register_numbered(DocumentExtractorRegistry& registry) {
  auto extractor = make("builtin-" + std::to_string(N), {"application/x-builtin-" + std::to_string(N)});
  extractor->fail_initialize = fail_at == N;
  return registry.register_internal(extractor);
}
constexpr BuiltinExtractor kTestBuiltins[] = {
    {"builtin-0", &register_numbered<0>},
    {"builtin-1", &register_numbered<1>},
    {"builtin-2", &register_numbered<2>},
};

TEST(DefaultRegistration, RetriesAfterAFailureAndAfterEverythingWasRemoved) {
  auto locked = std::make_shared<LockedExtractorRegistry>();
  DefaultRegistration defaults(locked, kTestBuiltins);
  fail_at = 2;
  const Status first = defaults.ensure_initialized();
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(sorted_names(locked->registry), (std::vector<std::string>{"builtin-0", "builtin-1"}));

  fail_at = -1;
  ASSERT_TRUE(defaults.ensure_initialized().ok());
  EXPECT_EQ(sorted_names(locked->registry), (std::vector<std::string>{"builtin-0", "builtin-1", "builtin-2"}));
  auto extractor = get_extractor(*locked, "application/x-builtin-1");
  ASSERT_TRUE(extractor.ok());
  EXPECT_EQ((*extractor)->name(), "builtin-1");

  for (const auto& name : locked->registry.registered_names()) ASSERT_TRUE(locked->registry.remove(name).ok());
  ASSERT_TRUE(defaults.ensure_initialized().ok());
  EXPECT_EQ(locked->registry.registered_names().size(), 3u);
  fail_at = 0;  // once done, a later call does not register again while something is registered
  EXPECT_TRUE(defaults.ensure_initialized().ok());
  fail_at = -1;
}

TEST(DefaultRegistration, TheProcessStartsWithTheBuiltins) {
  ASSERT_TRUE(ensure_initialized().ok());
  auto registry = get_document_extractor_registry();
  std::shared_lock lock(registry->lock);
  EXPECT_EQ(registry->registry.registered_names().size(), builtin_extractors().size());
}

// An extractor offering only the public interface: its document comes back as an internal one.
class PublicOnly final : public DocumentExtractor {
 public:
  std::string_view name() const override { return "public-only"; }
  std::string version() const override { return "1.1.0"; }
  Status initialize() override { return {}; }
  Status shutdown() override { return {}; }
  Result<types::ExtractedDocument> extract(types::ExtractInput input, const ExtractionConfig&) const override {
    types::ExtractedDocument document;
    document.mime_type = input.mime_type.value_or("");
    if (input.kind == types::ExtractInput::Kind::Bytes)
      document.content = std::string(input.bytes->begin(), input.bytes->end());
    else
      document.content = "from " + input.uri.value_or("");
    document.processing_warnings.push_back({"public-only", "seen"});
    document.tables.push_back(types::Table{{{"a", "b"}}, "| a | b |", 1, std::nullopt, std::nullopt, std::nullopt});
    return document;
  }
  std::span<const std::string_view> supported_mime_types() const override { return kTypes; }
  std::int32_t priority() const override { return 50; }

 private:
  static constexpr std::string_view kTypes[] = {"text/x-public"};
};

TEST(ExtractorRegistry, PublicOnlyExtractorsAreConverted) {
  DocumentExtractorRegistry registry;
  ASSERT_TRUE(registry.register_entry(RegisteredDocumentExtractor(std::make_shared<PublicOnly>())).ok());
  auto entry = registry.get_registered("text/x-public");
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry->internal_view(), nullptr);

  const core::config::ExtractionConfig config;
  const std::string text = "hello";
  auto document = entry->extract_content({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                                         "text/x-public", config);
  ASSERT_TRUE(document.ok());
  EXPECT_EQ(document->source_format, "text/x-public");
  EXPECT_EQ(document->mime_type, "text/x-public");
  EXPECT_EQ(document->prerendered_content, std::optional<std::string>("hello"));
  EXPECT_TRUE(document->elements.empty());
  ASSERT_EQ(document->warnings.size(), 1u);
  EXPECT_EQ(document->warnings[0].message, "seen");
  ASSERT_EQ(document->tables.size(), 1u);

  auto by_path = entry->extract_path("/srv/a\xff.txt", "text/x-public", config);
  ASSERT_TRUE(by_path.ok());
  EXPECT_EQ(by_path->prerendered_content, std::optional<std::string>("from /srv/a\uFFFD.txt"));
}

}  // namespace
}  // namespace zembra::plugins
