#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/test_extractor.hpp"
#include "zembra/cancellation.hpp"
#include "zembra/core/extractor.hpp"
#include "zembra/engine/engine.hpp"
#include "zembra/engine/extract_impl.hpp"
#include "zembra/plugins/registry.hpp"
#include "zip_writer.hpp"

namespace zembra::engine {
namespace {

using core::config::ExtractionConfig;
using testing::TestExtractor;
using types::ExtractInput;

constexpr const char* kDocx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
// Test extractors outrank whatever the library registers for the same types.
constexpr std::int32_t kTestPriority = 10'000;

// Registers an extractor into the process-wide registry for the life of a test.
class Registered {
 public:
  explicit Registered(std::shared_ptr<TestExtractor> extractor) : extractor_(std::move(extractor)) {
    EXPECT_TRUE(plugins::ensure_initialized().ok());
    auto registry = plugins::get_document_extractor_registry();
    std::unique_lock lock(registry->lock);
    EXPECT_TRUE(registry->registry.register_internal(extractor_).ok());
  }
  ~Registered() {
    auto registry = plugins::get_document_extractor_registry();
    std::unique_lock lock(registry->lock);
    EXPECT_TRUE(registry->registry.remove(extractor_->name()).ok());
  }
  TestExtractor& operator*() const { return *extractor_; }
  TestExtractor* operator->() const { return extractor_.get(); }

 private:
  std::shared_ptr<TestExtractor> extractor_;
};

std::shared_ptr<TestExtractor> make(std::string name, std::vector<std::string> types,
                                    std::int32_t priority = kTestPriority) {
  return std::make_shared<TestExtractor>(std::move(name), std::move(types), priority);
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

ExtractInput bytes_input(std::string_view text, std::optional<std::string> mime_type = "image/x-zembra-test") {
  ExtractInput input = ExtractInput::from_bytes(bytes_of(text));
  input.mime_type = std::move(mime_type);
  return input;
}

class RecordingCache final : public CacheBackend {
 public:
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) override {
    gets.emplace_back(key);
    if (const auto it = entries.find(std::string(key)); it != entries.end()) return it->second;
    return std::nullopt;
  }
  void put(std::string_view key, std::vector<std::uint8_t> value) override {
    puts.emplace_back(key);
    entries[std::string(key)] = std::move(value);
  }
  std::vector<std::string> gets, puts;
  std::map<std::string, std::vector<std::uint8_t>> entries;
};

class RecordingSink final : public ProgressSink {
 public:
  void emit(ProgressEvent event) override { events.push_back(std::move(event)); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& event : events) out.push_back(event.event);
    return out;
  }
  std::vector<ProgressEvent> events;
};

struct Recorded {
  std::shared_ptr<RecordingCache> cache = std::make_shared<RecordingCache>();
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  Engine engine = EngineBuilder().cache(cache).progress_sink(sink).build();
};

std::string text_of(const types::AdditionalMetadata& additional, const char* key) {
  const codec::JsonValue* value = additional.find(std::string(key));
  return value && value->as_string() ? *value->as_string() : "<missing>";
}

class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("zembra-engine-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string write(const std::string& name, std::string_view content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
    return (path_ / name).string();
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(Engine, BytesInputEndToEnd) {
  Registered extractor(make("engine-test", {"image/x-zembra-test"}));
  const ExtractionConfig config;
  const Engine engine = Engine::new_default();
  for (int call = 0; call < 2; ++call) {
    auto result = engine.extract(bytes_input("some text"), config);
    ASSERT_TRUE(result.ok()) << result.error().to_string();
    ASSERT_EQ(result->results.size(), 1u);
    const types::ExtractedDocument& document = result->results[0];
    EXPECT_EQ(document.content, "some text");
    EXPECT_EQ(document.mime_type, "image/x-zembra-test");
    const auto& additional = document.metadata.additional;
    EXPECT_EQ(text_of(additional, "source_kind"), "bytes");
    EXPECT_EQ(text_of(additional, "source_uri"), "<bytes>");
    EXPECT_EQ(text_of(additional, "final_uri"), "<bytes>");
    const codec::JsonValue* index = additional.find(std::string("source_index"));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(*index, codec::JsonValue(std::uint64_t{0}));
    EXPECT_EQ(result->summary, (types::ExtractionSummary{1, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(result->errors.empty());
  }
  EXPECT_EQ(extractor->extractions, 2);  // the default cache always misses
}

TEST(Engine, ProgressEventsAndTheCacheSeam) {
  Registered extractor(make("engine-test", {"image/x-zembra-test"}));
  ExtractionConfig config;
  Recorded recorded;
  auto first = recorded.engine.extract(bytes_input("cached text"), config);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(recorded.sink->names(), (std::vector<std::string>{"extract_start", "extract_complete"}));
  EXPECT_EQ(recorded.sink->events[0].progress, std::optional<double>(0.0));
  EXPECT_EQ(recorded.sink->events[1].progress, std::optional<double>(1.0));
  ASSERT_EQ(recorded.cache->gets.size(), 1u);
  const std::string& key = recorded.cache->gets[0];
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(key, content_cache_key(bytes_input("cached text"), config));

  // A cached value that is not a result is ignored: the extraction runs.
  recorded.cache->entries[key] = bytes_of("not json");
  recorded.sink->events.clear();
  ASSERT_TRUE(recorded.engine.extract(bytes_input("cached text"), config).ok());
  EXPECT_EQ(recorded.sink->names(), (std::vector<std::string>{"extract_start", "extract_complete"}));
  EXPECT_EQ(extractor->extractions, 2);

  // Failures: start, then the error with its display text; nothing is stored.
  recorded.sink->events.clear();
  ExtractInput empty;
  empty.kind = ExtractInput::Kind::Bytes;
  auto failed = recorded.engine.extract(std::move(empty), config);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().to_string(), "Validation error: extract input kind 'bytes' requires the 'bytes' field");
  ASSERT_EQ(recorded.sink->names(), (std::vector<std::string>{"extract_start", "extract_error"}));
  EXPECT_EQ(recorded.sink->events[1].message, failed.error().to_string());
  EXPECT_EQ(recorded.sink->events[1].progress, std::nullopt);
}

TEST(Engine, CacheHitReturnsTheStoredResult) {
  Registered extractor(make("engine-test", {"image/x-zembra-test"}));
  const ExtractionConfig config;
  Recorded recorded;
  auto first = recorded.engine.extract(bytes_input("cached text"), config);
  ASSERT_TRUE(first.ok());
  ASSERT_EQ(recorded.cache->puts.size(), 1u);
  recorded.sink->events.clear();
  auto second = recorded.engine.extract(bytes_input("cached text"), config);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(recorded.sink->names(), (std::vector<std::string>{"extract_start", "extract_cache_hit"}));
  EXPECT_EQ(extractor->extractions, 1);
  EXPECT_EQ(second->results[0].content, first->results[0].content);
}

TEST(Engine, TokenSetBeforeTheCall) {
  Registered extractor(make("engine-test", {"image/x-zembra-test"}));
  ExtractionConfig config;
  config.cancel_token = CancellationToken();
  config.cancel_token->cancel();
  Recorded recorded;
  auto result = recorded.engine.extract(bytes_input("x"), config);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), ErrorKind::Cancelled);
  EXPECT_EQ(recorded.sink->names(), (std::vector<std::string>{"extract_start", "extract_error"}));
  EXPECT_EQ(recorded.sink->events[1].message, std::optional<std::string>("Extraction cancelled"));
  EXPECT_TRUE(recorded.cache->gets.empty());
  EXPECT_EQ(extractor->extractions, 0);
}

// The key of a default configuration, computed independently with b3sum over the fed bytes:
// "zembra-engine-extract-v1", the length as u64 little-endian, the bytes, the MIME type, a zero
// byte, no file name, a zero byte, and the configuration's golden JSON form.
TEST(Engine, CacheKeyMatchesItsGoldenValue) {
  EXPECT_EQ(content_cache_key(bytes_input("abc"), ExtractionConfig{}),
            std::optional<std::string>("22b2b6d13e98ab7a2ec0baeae2be3893d370bfdc6fb4d37d584f23768ecda171"));
}

TEST(Engine, CacheKeyInputs) {
  ExtractionConfig config;
  const auto base = content_cache_key(bytes_input("abc"), config);
  ASSERT_TRUE(base);

  ExtractInput named = bytes_input("abc");
  named.filename = "a.txt";
  EXPECT_NE(content_cache_key(named, config), base);
  ExtractInput empty_name = bytes_input("abc");
  empty_name.filename = "";
  EXPECT_EQ(content_cache_key(empty_name, config), base);  // absent and empty are one
  EXPECT_NE(content_cache_key(bytes_input("abd"), config), base);
  EXPECT_NE(content_cache_key(bytes_input("abc", std::nullopt), config), base);
  EXPECT_EQ(content_cache_key(bytes_input("", std::nullopt), config),
            content_cache_key(bytes_input("", ""), config));

  ExtractionConfig tokened = config;
  tokened.cancel_token = CancellationToken();
  EXPECT_EQ(content_cache_key(bytes_input("abc"), tokened), base);
  ExtractionConfig changed = config;
  changed.force_ocr = true;
  EXPECT_NE(content_cache_key(bytes_input("abc"), changed), base);
  // Per-input overrides are part of the input's configuration.
  ExtractInput overridden = bytes_input("abc");
  overridden.overrides.emplace().force_ocr = true;
  EXPECT_EQ(content_cache_key(overridden, config), content_cache_key(bytes_input("abc"), changed));

  EXPECT_EQ(content_cache_key(ExtractInput::from_uri("/tmp/a.txt"), config), std::nullopt);

  Recorded recorded;
  ASSERT_FALSE(recorded.engine.extract(ExtractInput::from_uri("https://example.com/a"), config).ok());
  EXPECT_TRUE(recorded.cache->gets.empty());  // a location never consults the cache
}

TEST(Engine, LocationRules) {
  struct Row {
    std::string uri;
    bool local_inputs;
    bool file_uris;
    const char* error;
  };
  const Row rows[] = {
      {"https://example.com/a.pdf", true, true,
       "Unsupported format: HTTP(S) URI extraction requires the 'url-ingestion' feature: https://example.com/a.pdf"},
      {"http://example.com/a", false, false,
       "Unsupported format: HTTP(S) URI extraction requires the 'url-ingestion' feature: http://example.com/a"},
      {"HTTP://example.com/a", true, true,
       "Unsupported format: unsupported URI scheme for extraction input: HTTP://example.com/a"},
      {"ftp://example.com/a", true, true,
       "Unsupported format: unsupported URI scheme for extraction input: ftp://example.com/a"},
      {"notes/a.txt", false, true, "Validation error: local filesystem path inputs are disabled by configuration"},
      {"file:///tmp/a.txt", true, false, "Validation error: file:// URI inputs are disabled by configuration"},
      {"file:///tmp/a.txt", false, true, "Validation error: file:// URI inputs are disabled by configuration"},
      {"file://example.com/tmp/a.txt", true, true,
       "Unsupported format: unsupported non-local file URI host: example.com"},
      {"/nonexistent/zembra/a.txt", true, true, "IO error: File does not exist: /nonexistent/zembra/a.txt"},
  };
  for (const Row& row : rows) {
    ExtractionConfig config;
    config.url.allow_local_file_inputs = row.local_inputs;
    config.url.allow_file_uris = row.file_uris;
    Recorded recorded;
    auto result = recorded.engine.extract(ExtractInput::from_uri(row.uri), config);
    ASSERT_FALSE(result.ok()) << row.uri;
    EXPECT_EQ(result.error().to_string(), row.error) << row.uri;
    EXPECT_EQ(recorded.sink->names(), (std::vector<std::string>{"extract_start", "extract_error"})) << row.uri;
  }

  ExtractInput no_uri;
  no_uri.kind = ExtractInput::Kind::Uri;
  auto missing = Engine::new_default().extract(std::move(no_uri), ExtractionConfig{});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().to_string(), "Validation error: extract input kind 'uri' requires the 'uri' field");
}

TEST(Engine, FileUriToPath) {
  struct Row {
    const char* uri;
    const char* path;  // nullptr: an error
    const char* error;
  };
  const Row rows[] = {
      {"file://localhost/tmp/a%20b.txt", "/tmp/a b.txt", nullptr},
      {"file:///tmp/a%20b.txt", "/tmp/a b.txt", nullptr},
      {"file://LocalHost/x", "/x", nullptr},
      {"file:///a/./b/../c.txt?q=1#top", "/a/c.txt", nullptr},
      {"file:///a/b/%2E%2E/c", "/a/c", nullptr},
      {"file:///../../etc/x", "/etc/x", nullptr},
      {"file:///caf%C3%A9/%E2%82%AC", "/caf\u00e9/\u20ac", nullptr},
      {"file://C:/dir/x", "/C:/dir/x", nullptr},
      {"  file:///tmp/x\t \n", "/tmp/x", nullptr},
      {"file://EXAMPLE.com/x", nullptr, "Unsupported format: unsupported non-local file URI host: example.com"},
      {"file://127.1/x", nullptr, "Unsupported format: unsupported non-local file URI host: 127.0.0.1"},
      {"file://[::1]/x", nullptr, "Unsupported format: unsupported non-local file URI host: [::1]"},
      {"file://exa mple/x", nullptr, "Validation error: invalid file URI for extraction input: invalid domain character"},
      {"file://host:80/x", nullptr, "Validation error: invalid file URI for extraction input: invalid domain character"},
      {"file://[zz]/x", nullptr, "Validation error: invalid file URI for extraction input: invalid IPv6 address"},
      {"file://1.2.3.4.5/x", nullptr, "Validation error: invalid file URI for extraction input: invalid IPv4 address"},
      {"file:///a%00b", nullptr, "Unsupported format: unsupported file URI path: file:///a%00b"},
  };
  for (const Row& row : rows) {
    auto result = file_uri_to_path(row.uri);
    if (row.path) {
      ASSERT_TRUE(result.ok()) << row.uri << ": " << result.error().to_string();
      EXPECT_EQ(result->string(), row.path) << row.uri;
    } else {
      ASSERT_FALSE(result.ok()) << row.uri;
      EXPECT_EQ(result.error().to_string(), row.error) << row.uri;
    }
  }
}

TEST(Engine, FileUriEndToEnd) {
  Registered extractor(make("engine-text", {"text/plain"}));
  TempDir dir;
  const std::string path = dir.write("a b.txt", "spaced name");
  const std::string uri = "file://localhost" + (dir.path() / "a%20b.txt").string();
  auto result = Engine::new_default().extract(ExtractInput::from_uri(uri), ExtractionConfig{});
  ASSERT_TRUE(result.ok()) << result.error().to_string();
  const auto& additional = result->results[0].metadata.additional;
  EXPECT_EQ(result->results[0].content, "spaced name");
  EXPECT_EQ(text_of(additional, "source_kind"), "uri");
  EXPECT_EQ(text_of(additional, "source_uri"), uri);
  EXPECT_EQ(text_of(additional, "final_uri"), path);

  auto by_path = Engine::new_default().extract(ExtractInput::from_uri(path), ExtractionConfig{});
  ASSERT_TRUE(by_path.ok());
  EXPECT_EQ(text_of(by_path->results[0].metadata.additional, "final_uri"), path);
}

TEST(Engine, BytesMimeType) {
  ExtractInput bare = ExtractInput::from_bytes(bytes_of("nothing recognisable"));
  EXPECT_EQ(resolve_bytes_mime_type(bare), "application/octet-stream");
  ExtractInput named = bare;
  named.filename = "report.docx";  // the name alone decides; no file is looked at
  EXPECT_EQ(resolve_bytes_mime_type(named), kDocx);
  ExtractInput unknown_name = bare;
  unknown_name.filename = "report.zzqx";
  EXPECT_EQ(resolve_bytes_mime_type(unknown_name), "application/octet-stream");
  ExtractInput pdf = ExtractInput::from_bytes(bytes_of("%PDF-1.7\n"));
  EXPECT_EQ(resolve_bytes_mime_type(pdf), "application/pdf");
  ExtractInput given = named;
  given.mime_type = "Anything/Goes";
  EXPECT_EQ(resolve_bytes_mime_type(given), "Anything/Goes");

  // Unrecognised bytes are sniffed again by byte extraction, which finds plain text.
  Registered extractor(make("engine-text", {"text/plain"}));
  auto result = Engine::new_default().extract(std::move(bare), ExtractionConfig{});
  ASSERT_TRUE(result.ok()) << result.error().to_string();
  EXPECT_EQ(result->results[0].mime_type, "text/plain");
}

TEST(ByteExtraction, SniffsOnlyTheExactOctetStreamText) {
  Registered extractor(make("engine-docx", {kDocx}));
  const std::string docx = testing::build_zip({testing::stored("word/document.xml", "<w:document/>")});
  const std::vector<std::uint8_t> bytes = bytes_of(docx);
  auto sniffed = core::extractor::extract_bytes(bytes, "application/octet-stream", ExtractionConfig{});
  ASSERT_TRUE(sniffed.ok()) << sniffed.error().to_string();
  EXPECT_EQ(sniffed->mime_type, kDocx);
  EXPECT_EQ(extractor->extractions, 1);
  auto capitals = core::extractor::extract_bytes(bytes, "APPLICATION/OCTET-STREAM", ExtractionConfig{});
  ASSERT_FALSE(capitals.ok());
  EXPECT_EQ(capitals.error().to_string(), "Unsupported format: APPLICATION/OCTET-STREAM");
}

TEST(ByteExtraction, OcrSwitchesAreCheckedFirst) {
  ExtractionConfig both;
  both.force_ocr = true;
  both.disable_ocr = true;
  auto refused = core::extractor::extract_bytes(bytes_of("x"), "no/such-type", both);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "Validation error: force_ocr and disable_ocr cannot both be true");

  ExtractionConfig ocr_off;
  ocr_off.force_ocr = true;
  ocr_off.ocr.emplace().enabled = false;
  auto off = core::extractor::extract_bytes(bytes_of("x"), "no/such-type", ocr_off);
  ASSERT_FALSE(off.ok());
  EXPECT_EQ(off.error().to_string(), "Validation error: force_ocr and disable_ocr cannot both be true");

  auto missing = core::extractor::extract_file("/nonexistent/zembra.txt", std::nullopt, both);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().to_string(), "IO error: File does not exist: /nonexistent/zembra.txt");
}

// An extractor that charges an iteration budget until the budget stops it, counting iterations.
std::shared_ptr<TestExtractor> spinning(std::atomic<std::uint64_t>& iterations) {
  auto extractor = make("engine-spin", {"image/x-zembra-test"});
  extractor->body = [&iterations](std::span<const std::uint8_t>, std::string_view,
                                  const ExtractionConfig& config) -> Result<types::InternalDocument> {
    IterationBudget budget(UINT64_MAX, config.cancel_token);
    for (;;) {
      iterations.fetch_add(1, std::memory_order_relaxed);
      ZEMBRA_TRY_VOID(budget.charge());
    }
  };
  return extractor;
}

TEST(ByteExtraction, CancellationReachesASpinningExtractor) {
  std::atomic<std::uint64_t> iterations{0};
  Registered extractor(spinning(iterations));
  ExtractionConfig config;
  config.extraction_timeout_secs.reset();
  config.cancel_token = CancellationToken();

  std::atomic<std::uint64_t> at_cancel{0};
  std::chrono::steady_clock::time_point cancelled_at;
  std::thread canceller([&] {
    while (iterations.load() < 200'000) std::this_thread::yield();
    cancelled_at = std::chrono::steady_clock::now();
    at_cancel = iterations.load();
    config.cancel_token->cancel();
  });
  auto result = Engine::new_default().extract(bytes_input("x"), config);
  const auto returned = std::chrono::steady_clock::now();
  canceller.join();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), ErrorKind::Cancelled);
  // The budget polls once every kPollInterval iterations.
  const std::uint64_t after = iterations.load() - at_cancel.load();
  EXPECT_LE(after, IterationBudget::kPollInterval + 1);
  std::printf("iterations after cancel: %llu; returned %.3f ms after cancel\n", static_cast<unsigned long long>(after),
              std::chrono::duration<double, std::milli>(returned - cancelled_at).count());
}

TEST(ByteExtraction, TimeLimit) {
  std::atomic<std::uint64_t> iterations{0};
  Registered extractor(spinning(iterations));
  ExtractionConfig config;
  config.extraction_timeout_secs = 0;
  auto result = core::extractor::extract_bytes(bytes_of("x"), "image/x-zembra-test", config);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), ErrorKind::Timeout);
  EXPECT_EQ(result.error().limit_ms(), 0u);
  // The caller's configuration had no token: the limit worked on a copy.
  EXPECT_FALSE(config.cancel_token);

  // A token of the caller's is the one the limit sets.
  config.extraction_timeout_secs = 1;
  config.cancel_token = CancellationToken();
  auto timed = Engine::new_default().extract(bytes_input("x"), config);
  ASSERT_FALSE(timed.ok());
  EXPECT_EQ(timed.error().kind(), ErrorKind::Timeout);
  EXPECT_EQ(timed.error().limit_ms(), 1000u);
  EXPECT_GE(timed.error().elapsed_ms(), 1000u);
  EXPECT_EQ(timed.error().to_string(), "Extraction timed out after " + std::to_string(timed.error().elapsed_ms()) +
                                           "ms (limit: 1000ms)");
  EXPECT_TRUE(config.cancel_token->is_cancelled());

  // Without a limit quick work simply finishes; a huge limit is no deadline at all.
  Registered quick(make("engine-quick", {"image/x-zembra-quick"}));
  ExtractionConfig unlimited;
  unlimited.extraction_timeout_secs.reset();
  EXPECT_TRUE(core::extractor::extract_bytes(bytes_of("x"), "image/x-zembra-quick", unlimited).ok());
  unlimited.extraction_timeout_secs = UINT64_MAX;
  EXPECT_TRUE(core::extractor::extract_bytes(bytes_of("x"), "image/x-zembra-quick", unlimited).ok());
}

TEST(FileExtraction, FallsBackToTheNextCandidate) {
  TempDir dir;
  const std::string path = dir.write("notes.txt", "fallback text");
  auto failing = make("engine-first", {"text/plain"}, kTestPriority + 1);
  failing->body = [](std::span<const std::uint8_t>, std::string_view, const ExtractionConfig&)
      -> Result<types::InternalDocument> { return ZembraError::plugin("broken", "engine-first"); };
  Registered first(failing);
  Registered second(make("engine-second", {"text/plain"}));
  testing::LogCapture log;

  auto result = core::extractor::extract_file(path, std::nullopt, ExtractionConfig{});
  ASSERT_TRUE(result.ok()) << result.error().to_string();
  EXPECT_EQ(result->content, "fallback text");
  ASSERT_EQ(result->processing_warnings.size(), 1u);
  EXPECT_EQ(result->processing_warnings[0].source, "extractor-fallback");
  EXPECT_EQ(result->processing_warnings[0].message,
            "extractor 'engine-second' handled this document for MIME type 'text/plain' after 1 higher-priority "
            "extractor(s) failed");
  EXPECT_TRUE(log.has(log::Level::Warn,
                      "Extractor 'engine-first' failed for MIME type 'text/plain' with a fallback-eligible error, "
                      "trying the next candidate: Plugin error in 'engine-first': broken"));

  // Other kinds of error end the call at once; so does the last candidate's.
  failing->body = [](std::span<const std::uint8_t>, std::string_view, const ExtractionConfig&)
      -> Result<types::InternalDocument> { return ZembraError::parsing("bad bytes"); };
  auto parsing = core::extractor::extract_file(path, std::nullopt, ExtractionConfig{});
  ASSERT_FALSE(parsing.ok());
  EXPECT_EQ(parsing.error().to_string(), "Parsing error: bad bytes");
  EXPECT_EQ(second->extractions, 1);
}

TEST(FileExtraction, ConfigurationHash) {
  ExtractionConfig config;
  const std::string base = core::extractor::hash_extraction_config(config, "text/plain");
  EXPECT_EQ(base.size(), 32u);
  EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);

  ExtractionConfig caching = config;
  caching.use_cache = false;
  caching.cache_namespace = "tenant";
  caching.cache_ttl_secs = 5;
  caching.cancel_token = CancellationToken();
  EXPECT_EQ(core::extractor::hash_extraction_config(caching, "text/plain"), base);

  ExtractionConfig llm_cache = config;
  llm_cache.captioning.emplace().llm.model = "m";
  const std::string with_captioning = core::extractor::hash_extraction_config(llm_cache, "text/plain");
  EXPECT_NE(with_captioning, base);
  llm_cache.captioning->llm.cache.emplace().max_entries = 10;
  EXPECT_EQ(core::extractor::hash_extraction_config(llm_cache, "text/plain"), with_captioning);

  EXPECT_NE(core::extractor::hash_extraction_config(config, "text/markdown"), base);
  ExtractionConfig named = config;
  named.source_name = "a.txt";
  EXPECT_NE(core::extractor::hash_extraction_config(named, "text/plain"), base);
  ExtractionConfig empty_name = config;
  empty_name.source_name = "";
  EXPECT_EQ(core::extractor::hash_extraction_config(empty_name, "text/plain"), base);

  ExtractionConfig tess_a = config, tess_b = config;
  tess_a.ocr.emplace().tessdata = {{"eng", "AB"}, {"deu", "C"}};
  tess_b.ocr.emplace().tessdata = {{"eng", "A"}, {"deu", "BC"}};
  EXPECT_NE(core::extractor::hash_extraction_config(tess_a, "text/plain"),
            core::extractor::hash_extraction_config(tess_b, "text/plain"));
}

}  // namespace
}  // namespace zembra::engine
