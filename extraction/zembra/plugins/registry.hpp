#pragma once

// The extractor registry: MIME type -> priority -> extractor, with a name index. Lookups take an
// exact MIME type first; only when it is missing are wildcard keys ("text/*") consulted. The
// process has one registry behind a reader-writer lock; the built-in extractors are registered
// into it once, on first use (ensure_initialized).
//
// Entries hold shared handles: an extractor removed or displaced while an extraction still uses it
// stays alive until that extraction ends. Registration and removal run initialize and shutdown
// under the caller's write lock.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zembra/plugins/plugin.hpp"
#include "zembra/result.hpp"

namespace zembra::plugins {

// One registry entry: the extractor's public view, and its internal view when it has one (an
// extractor offering only the public interface is run through it and its result converted). As
// an InternalDocumentExtractor the entry forwards to whichever view serves. Copies share the
// extractor.
class RegisteredDocumentExtractor final : public InternalDocumentExtractor {
 public:
  explicit RegisteredDocumentExtractor(std::shared_ptr<DocumentExtractor> public_view,
                                       std::shared_ptr<InternalDocumentExtractor> internal_view = nullptr)
      : public_(std::move(public_view)), internal_(std::move(internal_view)) {}

  std::string_view name() const override { return public_->name(); }
  std::string version() const override { return public_->version(); }
  Status initialize() override { return public_->initialize(); }
  Status shutdown() override { return public_->shutdown(); }
  std::string_view description() const override { return public_->description(); }
  std::string_view author() const override { return public_->author(); }

  Result<types::InternalDocument> extract_content(std::span<const std::uint8_t> content, std::string_view mime_type,
                                                  const ExtractionConfig& config) const override;
  Result<types::InternalDocument> extract_path(const std::filesystem::path& path, std::string_view mime_type,
                                               const ExtractionConfig& config) const override;
  std::span<const std::string_view> supported_mime_types() const override { return public_->supported_mime_types(); }
  std::int32_t priority() const override { return public_->priority(); }
  bool can_handle(const std::filesystem::path& path, std::string_view mime_type) const override {
    return public_->can_handle(path, mime_type);
  }

  const std::shared_ptr<DocumentExtractor>& public_view() const { return public_; }
  const std::shared_ptr<InternalDocumentExtractor>& internal_view() const { return internal_; }

 private:
  std::shared_ptr<DocumentExtractor> public_;
  std::shared_ptr<InternalDocumentExtractor> internal_;
};

class DocumentExtractorRegistry {
 public:
  DocumentExtractorRegistry() = default;

  // Registers an object that implements both interfaces, as both views of one entry.
  template <class Extractor>
    requires(std::is_base_of_v<DocumentExtractor, Extractor> && std::is_base_of_v<InternalDocumentExtractor, Extractor>)
  Status register_internal(std::shared_ptr<Extractor> extractor) {
    return register_entry(RegisteredDocumentExtractor(extractor, extractor));
  }
  // Checks the name, initializes the extractor, replaces an earlier registration of the same name
  // and takes its (MIME type, priority) slots, displacing (with a warning) any other extractor
  // that held one of them.
  Status register_entry(RegisteredDocumentExtractor entry);
  // Removes every slot of the named extractor and shuts it down; an unknown name succeeds.
  Status remove(std::string_view name);

  // The entry for an in-memory document: the highest priority of the exact MIME type, else the
  // best of the matching wildcard keys. UnsupportedFormat with the MIME type as message when none.
  Result<RegisteredDocumentExtractor> get_registered(std::string_view mime_type) const;
  // The entries to try for a file, best first: those of the exact MIME type that can handle it,
  // else those of the matching wildcard keys, by their priority answers.
  std::vector<RegisteredDocumentExtractor> get_candidates(const std::filesystem::path& path,
                                                          std::string_view mime_type) const;

  std::vector<std::string> registered_names() const;

 private:
  struct MimeSlots {
    std::uint64_t order = 0;  // when the MIME type was first claimed: wildcard keys are visited in this order
    std::map<std::int32_t, RegisteredDocumentExtractor> by_priority;
  };
  using Slot = std::pair<std::string, std::int32_t>;

  // The wildcard keys that cover `mime_type`, in the order they were first claimed.
  std::vector<const MimeSlots*> wildcard_matches(std::string_view mime_type) const;

  std::unordered_map<std::string, MimeSlots> by_mime_;
  std::unordered_map<std::string, std::vector<Slot>> slots_by_name_;
  std::uint64_t next_order_ = 0;
};

// Success, or Validation "Plugin name cannot be empty" / "Plugin name '<name>' cannot contain
// whitespace" (any Unicode White_Space character).
Status validate_plugin_name(std::string_view name);

// The process-wide registry with its lock, created empty on first use.
struct LockedExtractorRegistry {
  std::shared_mutex lock;
  DocumentExtractorRegistry registry;
};
std::shared_ptr<LockedExtractorRegistry> get_document_extractor_registry();

// One extractor the library registers by default: its name and how it registers itself.
struct BuiltinExtractor {
  std::string_view name;
  Status (*register_into)(DocumentExtractorRegistry& registry);
};

// The built-in extractors, in registration order. Each format's extractor joins this list
// (builtin.cpp) when it lands.
std::span<const BuiltinExtractor> builtin_extractors();

// The once-only default registration of one registry. The process has one, over the process-wide
// registry and builtin_extractors(); tests make their own.
class DefaultRegistration {
 public:
  DefaultRegistration(std::shared_ptr<LockedExtractorRegistry> registry, std::span<const BuiltinExtractor> builtins)
      : registry_(std::move(registry)), builtins_(builtins) {}

  // Registers the built-ins in order under one write lock; stops at the first failure, keeping
  // the registrations before it.
  Status register_defaults();
  // Registers the built-ins unless a registration has succeeded before (a failed one is retried
  // by the next call; concurrent first calls wait for one of them), and again when every
  // extractor has since been removed.
  Status ensure_initialized();

 private:
  std::shared_ptr<LockedExtractorRegistry> registry_;
  std::span<const BuiltinExtractor> builtins_;
  std::mutex once_;
  std::atomic<bool> initialized_{false};
};

// The process-wide forms of the two operations above.
Status register_default_extractors();
Status ensure_initialized();

// The extractor for an in-memory document of `mime_type` (the registry's read lock is held only
// for the lookup), from the process-wide registry or a given one.
Result<std::shared_ptr<InternalDocumentExtractor>> get_extractor(std::string_view mime_type);
Result<std::shared_ptr<InternalDocumentExtractor>> get_extractor(LockedExtractorRegistry& registry,
                                                                 std::string_view mime_type);

}  // namespace zembra::plugins
