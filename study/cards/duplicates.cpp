#include "study/cards/duplicates.hpp"

#include <cstdio>

#include "app/foundation/entity_id.hpp"
#include "library/database/database.hpp"
#include "library/database/sqlite.hpp"
#include "study/cards/tags.hpp"
#include "study/content/text.hpp"

namespace varnel::study::cards {

std::string normalize_text(std::string_view text) { return lower_case(text::collapse_white_space(text)); }

std::pair<std::string, std::string> normalized_pair(std::string_view question, std::string_view answer) {
  return {normalize_text(question), normalize_text(answer)};
}

std::string duplicate_hash(std::string_view normalized_question, std::string_view normalized_answer) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  const auto mix = [&hash](unsigned char byte) { hash = (hash ^ byte) * 0x100000001b3ull; };
  for (unsigned char c : normalized_question) mix(c);
  mix(0xFF);
  for (unsigned char c : normalized_answer) mix(c);
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(out, 16);
}

bool duplicate_checkable(std::string_view question, std::string_view answer) {
  return !text::trim_white_space(question).empty() && !text::trim_white_space(answer).empty();
}

Result<void> visit(const json::Value& value, std::vector<ManagedNodeIdentity>& nodes) {
  if (value.is_array()) {
    for (const auto& element : value) VARNEL_TRY(visit(element, nodes));
    return {};
  }
  if (!value.is_object()) return {};
  if (const auto* type = json::find_member(value, "type"); type != nullptr && type->is_string()) {
    const auto& name = type->get_ref<const std::string&>();
    std::optional<ManagedNodeKind> kind;
    if (name == "image") kind = ManagedNodeKind::kImage;
    if (name == "audio") kind = ManagedNodeKind::kAudio;
    if (name == "video") kind = ManagedNodeKind::kVideo;
    if (kind) {
      const auto* attrs = json::find_member(value, "attrs");
      const auto* asset = attrs != nullptr && attrs->is_object() ? json::find_member(*attrs, "assetId") : nullptr;
      if (asset == nullptr || !asset->is_string()) {
        return fail("invalid_card_document", "A managed card asset is missing its identity.");
      }
      const auto& id = asset->get_ref<const std::string&>();
      VARNEL_TRY(validate_entity_id(id, "asset"));
      nodes.push_back({id, *kind});
    }
  }
  if (const auto* content = json::find_member(value, "content")) VARNEL_TRY(visit(*content, nodes));
  return {};
}

Result<std::vector<ManagedNodeIdentity>> managed_nodes(const json::Value& document) {
  std::vector<ManagedNodeIdentity> nodes;
  VARNEL_TRY(visit(document, nodes));
  return nodes;
}

namespace {

Result<json::Value> parse_stored(std::string_view text) {
  auto parsed = json::parse_strict(text);
  if (!parsed) return fail(CommandError::serialization("card content", parsed.error()));
  return std::move(*parsed);
}

}  // namespace

Result<DuplicateIdentity> from_serialized_documents(std::string_view question_json, std::string_view answer_json,
                                                    std::string_view question_text, std::string_view answer_text) {
  const auto question = VARNEL_TRY(parse_stored(question_json));
  const auto answer = VARNEL_TRY(parse_stored(answer_json));
  DuplicateIdentity identity;
  identity.normalized_front = normalize_text(question_text);
  identity.normalized_back = normalize_text(answer_text);
  identity.front_media = VARNEL_TRY(managed_nodes(question));
  identity.back_media = VARNEL_TRY(managed_nodes(answer));
  return identity;
}

Result<bool> has_exact_duplicate(library::sqlite::Connection& connection, std::string_view deck_id,
                                 std::string_view hash, const DuplicateIdentity& identity,
                                 const std::optional<std::string>& excluded_note_id) {
  const auto rows = VARNEL_TRY((connection.query_all<std::string, std::string, std::string, std::string>(
      "SELECT front_doc, back_doc, front_text, back_text FROM notes WHERE deck_id = ?1 AND (duplicate_hash = ?2 OR "
      "duplicate_hash = '') AND deleted_at IS NULL AND (?3 IS NULL OR id != ?3) ORDER BY updated_at DESC",
      deck_id, hash, excluded_note_id)));
  for (const auto& [front_doc, back_doc, front_text, back_text] : rows) {
    if (VARNEL_TRY(from_serialized_documents(front_doc, back_doc, front_text, back_text)) == identity) return true;
  }
  return false;
}

Result<void> fill_missing_duplicate_hashes(library::sqlite::Connection& connection, std::string_view deck_id) {
  const auto rows = VARNEL_TRY((connection.query_all<std::string, std::string, std::string>(
      "SELECT id, front_text, back_text FROM notes WHERE deck_id = ?1 AND duplicate_hash = '' AND deleted_at IS NULL "
      "AND note_type IN ('basic', 'cloze')",
      deck_id)));
  for (const auto& [id, front_text, back_text] : rows) {
    const auto [question, answer] = normalized_pair(front_text, back_text);
    VARNEL_TRY(connection.execute("UPDATE notes SET duplicate_hash = ?1 WHERE id = ?2", duplicate_hash(question, answer),
                                  id));
  }
  return {};
}

Result<std::vector<DuplicateCardDto>> exact_duplicates(library::sqlite::Connection& connection, std::string_view deck_id,
                                                       std::string_view hash, std::string_view normalized_question,
                                                       std::string_view normalized_answer,
                                                       const std::optional<std::string>& excluded_note_id,
                                                       std::size_t limit) {
  const auto rows = VARNEL_TRY((connection.query_all<std::string, std::string, std::string, std::string>(
      "SELECT id, deck_id, front_text, back_text FROM notes WHERE deck_id = ?1 AND (duplicate_hash = ?2 OR "
      "duplicate_hash = '') AND deleted_at IS NULL AND (?3 IS NULL OR id != ?3) ORDER BY updated_at DESC",
      deck_id, hash, excluded_note_id)));
  std::vector<DuplicateCardDto> found;
  for (const auto& [id, deck, front_text, back_text] : rows) {
    if (found.size() >= limit) break;
    const auto [question, answer] = normalized_pair(front_text, back_text);
    if (question == normalized_question && answer == normalized_answer) {
      found.push_back({id, deck, front_text, back_text});
    }
  }
  return found;
}

Result<std::vector<DuplicateCardDto>> find_duplicate_cards(const library::Database& database,
                                                           const DuplicateCheckInput& input) {
  VARNEL_TRY(validate_entity_id(input.deck_id, "deck"));
  if (input.exclude_note_id) VARNEL_TRY(validate_entity_id(*input.exclude_note_id, "note"));
  // The editor writes audio and video as these placeholders in the texts it sends.
  const auto has_media = [](std::string_view text) {
    return text.find("[Audio]") != std::string_view::npos || text.find("[Video]") != std::string_view::npos;
  };
  if (!duplicate_checkable(input.front_text, input.back_text) || has_media(input.front_text) ||
      has_media(input.back_text)) {
    return std::vector<DuplicateCardDto>();
  }
  const auto [question, answer] = normalized_pair(input.front_text, input.back_text);
  const auto hash = duplicate_hash(question, answer);
  return database.with_connection([&](library::sqlite::Connection& connection) {
    return exact_duplicates(connection, input.deck_id, hash, question, answer, input.exclude_note_id,
                            kDuplicateListLimit);
  });
}

}  // namespace varnel::study::cards
