#include "zembra/plugins/registry.hpp"

#include <algorithm>
#include <array>

#include "zembra/core/io.hpp"
#include "zembra/log.hpp"
#include "zembra/types/extract_input.hpp"
#include "zembra/types/extracted_document.hpp"
#include "zembra/types/internal_document.hpp"
#include "zembra/utils/decode.hpp"
#include "zembra/utils/text.hpp"

namespace zembra::plugins {
namespace {

// ["a", "b"]
std::string quoted_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += '"' + items[i] + '"';
  }
  return out + "]";
}

bool is_wildcard_for(std::string_view key, std::string_view mime_type) {
  return key.size() >= 2 && key.ends_with("/*") && mime_type.starts_with(key.substr(0, key.size() - 1));
}

}  // namespace

bool DocumentExtractor::can_handle(const std::filesystem::path&, std::string_view) const { return true; }
bool InternalDocumentExtractor::can_handle(const std::filesystem::path&, std::string_view) const { return true; }

Result<types::InternalDocument> InternalDocumentExtractor::extract_path(const std::filesystem::path& path,
                                                                        std::string_view mime_type,
                                                                        const ExtractionConfig& config) const {
  const core::io::FileBytes bytes = ZEMBRA_TRY(core::io::open_file_bytes(path));
  return extract_content(bytes.bytes(), mime_type, config);
}

Result<types::InternalDocument> RegisteredDocumentExtractor::extract_content(std::span<const std::uint8_t> content,
                                                                             std::string_view mime_type,
                                                                             const ExtractionConfig& config) const {
  if (internal_) return internal_->extract_content(content, mime_type, config);
  types::ExtractInput input = types::ExtractInput::from_bytes(std::vector<std::uint8_t>(content.begin(), content.end()));
  input.mime_type = std::string(mime_type);
  types::ExtractedDocument document = ZEMBRA_TRY(public_->extract(std::move(input), config));
  return types::InternalDocument::from(std::move(document));
}

Result<types::InternalDocument> RegisteredDocumentExtractor::extract_path(const std::filesystem::path& path,
                                                                          std::string_view mime_type,
                                                                          const ExtractionConfig& config) const {
  if (internal_) return internal_->extract_path(path, mime_type, config);
  types::ExtractInput input = types::ExtractInput::from_uri(utils::decode_with_provenance(std::string_view(path.native())).text);
  input.mime_type = std::string(mime_type);
  types::ExtractedDocument document = ZEMBRA_TRY(public_->extract(std::move(input), config));
  return types::InternalDocument::from(std::move(document));
}

Status validate_plugin_name(std::string_view name) {
  if (name.empty()) return ZembraError::validation("Plugin name cannot be empty");
  if (utils::contains_unicode_white_space(name))
    return ZembraError::validation("Plugin name '" + std::string(name) + "' cannot contain whitespace");
  return {};
}

Status DocumentExtractorRegistry::register_entry(RegisteredDocumentExtractor entry) {
  const std::string name(entry.name());
  const std::int32_t priority = entry.priority();
  std::vector<std::string> mime_types;
  for (std::string_view type : entry.supported_mime_types()) mime_types.emplace_back(type);

  if (Status valid = validate_plugin_name(name); !valid.ok()) {
    log::emit(log::Level::Warn, "Failed to validate document extractor name '" + name + "': " +
                                    valid.error().to_string() +
                                    ". Registration aborted. Plugin names must be non-empty and contain only "
                                    "alphanumeric characters, hyphens, and underscores.");
    return valid;
  }
  if (Status initialized = entry.initialize(); !initialized.ok()) {
    log::emit(log::Level::Error, "Failed to initialize document extractor '" + name + "': " +
                                     initialized.error().to_string() + ". Extraction for MIME types " +
                                     quoted_list(mime_types) + " will be unavailable.");
    return initialized;
  }
  if (slots_by_name_.contains(name)) {
    log::emit(log::Level::Debug,
              "Document extractor '" + name + "' is already registered. Removing old instance and registering new one.");
    ZEMBRA_TRY_VOID(remove(name));
  }

  std::vector<Slot> claimed;
  for (const std::string& mime_type : mime_types) {
    auto [slots, created] = by_mime_.try_emplace(mime_type);
    if (created) slots->second.order = next_order_++;
    auto& by_priority = slots->second.by_priority;
    if (auto held = by_priority.find(priority); held != by_priority.end()) {
      const std::string previous(held->second.name());
      if (previous != name) {
        log::emit(log::Level::Warn,
                  "Document extractor '" + name + "' claims MIME type '" + mime_type + "' at priority " +
                      std::to_string(priority) + ", the same (MIME type, priority) slot already held by extractor '" +
                      previous + "'. Only one extractor can occupy a given slot; '" + name + "' now shadows '" +
                      previous + "' for this MIME type. Register at a distinct priority to keep both reachable.");
        if (auto owner = slots_by_name_.find(previous); owner != slots_by_name_.end()) {
          std::erase(owner->second, Slot(mime_type, priority));
          if (owner->second.empty()) slots_by_name_.erase(owner);
        }
      }
      held->second = entry;
    } else {
      by_priority.emplace(priority, entry);
    }
    claimed.emplace_back(mime_type, priority);
  }
  slots_by_name_[name] = std::move(claimed);
  log::emit(log::Level::Debug, "Registered document extractor '" + name + "' with priority " +
                                   std::to_string(priority) + " for MIME types: " + quoted_list(mime_types));
  return {};
}

Status DocumentExtractorRegistry::remove(std::string_view name) {
  const auto found = slots_by_name_.find(std::string(name));
  if (found == slots_by_name_.end()) {
    log::emit(log::Level::Debug, "Document extractor '" + std::string(name) +
                                     "' not found in registry (already removed or never registered)");
    return {};
  }
  const std::vector<Slot> slots = std::move(found->second);
  slots_by_name_.erase(found);

  std::optional<RegisteredDocumentExtractor> removed;
  for (const auto& [mime_type, priority] : slots) {
    const auto mime = by_mime_.find(mime_type);
    if (mime == by_mime_.end()) continue;
    auto& by_priority = mime->second.by_priority;
    if (auto held = by_priority.find(priority); held != by_priority.end()) {
      if (!removed) removed = std::move(held->second);
      by_priority.erase(held);
    }
    if (by_priority.empty()) by_mime_.erase(mime);
  }
  if (!removed) return {};
  if (Status down = removed->shutdown(); !down.ok()) {
    log::emit(log::Level::Warn, "Failed to shutdown document extractor '" + std::string(name) +
                                    "': " + down.error().to_string() +
                                    ". Resources may not have been properly released.");
    return down;
  }
  log::emit(log::Level::Debug, "Successfully removed and shut down document extractor '" + std::string(name) + "'");
  return {};
}

std::vector<const DocumentExtractorRegistry::MimeSlots*> DocumentExtractorRegistry::wildcard_matches(
    std::string_view mime_type) const {
  std::vector<const MimeSlots*> matches;
  for (const auto& [key, slots] : by_mime_)
    if (is_wildcard_for(key, mime_type)) matches.push_back(&slots);
  std::sort(matches.begin(), matches.end(), [](const MimeSlots* a, const MimeSlots* b) { return a->order < b->order; });
  return matches;
}

Result<RegisteredDocumentExtractor> DocumentExtractorRegistry::get_registered(std::string_view mime_type) const {
  if (const auto exact = by_mime_.find(std::string(mime_type)); exact != by_mime_.end() && !exact->second.by_priority.empty())
    return exact->second.by_priority.rbegin()->second;

  const RegisteredDocumentExtractor* best = nullptr;
  std::int32_t best_priority = 0;
  for (const MimeSlots* slots : wildcard_matches(mime_type)) {
    const RegisteredDocumentExtractor& top = slots->by_priority.rbegin()->second;
    const std::int32_t answer = top.priority();
    if (!best || answer > best_priority) {
      best = &top;
      best_priority = answer;
    }
  }
  if (best) return *best;
  return ZembraError::unsupported_format(std::string(mime_type));
}

std::vector<RegisteredDocumentExtractor> DocumentExtractorRegistry::get_candidates(const std::filesystem::path& path,
                                                                                   std::string_view mime_type) const {
  std::vector<RegisteredDocumentExtractor> candidates;
  if (const auto exact = by_mime_.find(std::string(mime_type)); exact != by_mime_.end()) {
    for (auto it = exact->second.by_priority.rbegin(); it != exact->second.by_priority.rend(); ++it)
      if (it->second.can_handle(path, mime_type)) candidates.push_back(it->second);
    if (!candidates.empty()) return candidates;
  }

  std::vector<std::pair<std::int32_t, RegisteredDocumentExtractor>> ranked;
  for (const MimeSlots* slots : wildcard_matches(mime_type))
    for (auto it = slots->by_priority.rbegin(); it != slots->by_priority.rend(); ++it)
      if (it->second.can_handle(path, mime_type)) ranked.emplace_back(it->second.priority(), it->second);
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [priority, entry] : ranked) candidates.push_back(std::move(entry));
  return candidates;
}

std::vector<std::string> DocumentExtractorRegistry::registered_names() const {
  std::vector<std::string> names;
  names.reserve(slots_by_name_.size());
  for (const auto& [name, slots] : slots_by_name_) names.push_back(name);
  return names;
}

std::shared_ptr<LockedExtractorRegistry> get_document_extractor_registry() {
  static const auto registry = std::make_shared<LockedExtractorRegistry>();
  return registry;
}

Status DefaultRegistration::register_defaults() {
  std::unique_lock lock(registry_->lock);
  for (const BuiltinExtractor& builtin : builtins_) ZEMBRA_TRY_VOID(builtin.register_into(registry_->registry));
  return {};
}

Status DefaultRegistration::ensure_initialized() {
  if (!initialized_.load(std::memory_order_acquire)) {
    std::lock_guard once(once_);
    if (!initialized_.load(std::memory_order_relaxed)) {
      ZEMBRA_TRY_VOID(register_defaults());
      initialized_.store(true, std::memory_order_release);
    }
  }
  bool empty;
  {
    std::shared_lock lock(registry_->lock);
    empty = registry_->registry.registered_names().empty();
  }
  if (empty) return register_defaults();
  return {};
}

namespace {
DefaultRegistration& process_registration() {
  static DefaultRegistration registration(get_document_extractor_registry(), builtin_extractors());
  return registration;
}
}  // namespace

Status register_default_extractors() { return process_registration().register_defaults(); }
Status ensure_initialized() { return process_registration().ensure_initialized(); }

Result<std::shared_ptr<InternalDocumentExtractor>> get_extractor(LockedExtractorRegistry& registry,
                                                                 std::string_view mime_type) {
  std::shared_lock lock(registry.lock);
  RegisteredDocumentExtractor entry = ZEMBRA_TRY(registry.registry.get_registered(mime_type));
  return std::shared_ptr<InternalDocumentExtractor>(std::make_shared<RegisteredDocumentExtractor>(std::move(entry)));
}

Result<std::shared_ptr<InternalDocumentExtractor>> get_extractor(std::string_view mime_type) {
  return get_extractor(*get_document_extractor_registry(), mime_type);
}

}  // namespace zembra::plugins
