#include "study/cards/tags.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "app/foundation/clock.hpp"
#include "app/foundation/entity_id.hpp"
#include "library/database/database.hpp"
#include "library/database/identifiers.hpp"
#include "library/database/sqlite.hpp"
#include "study/content/text.hpp"

namespace varnel::study::cards {

std::string lower_case(std::string_view text) {
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

Result<std::vector<ValidatedTag>> validate_tags(const std::vector<std::string>& names) {
  if (names.size() > kMaxTagsPerNote) return fail("too_many_tags", "A card can have at most 32 tags.");
  std::vector<ValidatedTag> tags;
  for (const auto& raw : names) {
    std::string name = text::collapse_white_space(raw);
    if (name.empty() || text::char_count_exceeds(name, kMaxTagChars) || text::has_control(name)) {
      return fail("invalid_tag", "Each tag must contain 1 to 64 visible characters.");
    }
    std::string normalized = lower_case(name);
    // A few characters grow when lower-cased; the stored identity has the same limit as the name.
    if (text::char_count_exceeds(normalized, kMaxTagChars)) {
      return fail("invalid_tag", "Each tag must contain 1 to 64 visible characters.");
    }
    bool repeated = false;
    for (const auto& tag : tags) repeated = repeated || tag.normalized_name == normalized;
    if (!repeated) tags.push_back({std::move(name), std::move(normalized)});
  }
  return tags;
}

std::vector<std::string> split_tags(std::string_view joined) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('\x1f', start);
    if (end == std::string_view::npos) end = joined.size();
    if (end > start) out.emplace_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

namespace {

Result<std::optional<std::string>> existing_tag_id(library::sqlite::Connection& connection,
                                                   const ValidatedTag& tag) {
  return VARNEL_TRY(connection.query_one<std::string>("SELECT id FROM tags WHERE normalized_name = ?1",
                                                      tag.normalized_name));
}

Result<std::string> resolve_tag_id(library::sqlite::Connection& connection, const ValidatedTag& tag,
                                   std::int64_t now) {
  if (auto id = VARNEL_TRY(existing_tag_id(connection, tag))) return std::move(*id);
  auto id = VARNEL_TRY(library::generate_id(connection));
  VARNEL_TRY(connection.execute(
      "INSERT INTO tags (id, name, normalized_name, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)", id,
      tag.name, tag.normalized_name, now));
  return id;
}

}  // namespace

Result<std::vector<std::string>> resolve_tag_ids(library::sqlite::Connection& connection,
                                                 const std::vector<ValidatedTag>& tags, std::int64_t now) {
  std::vector<std::string> ids;
  for (const auto& tag : tags) ids.push_back(VARNEL_TRY(resolve_tag_id(connection, tag, now)));
  return ids;
}

Result<std::vector<std::string>> find_existing_tag_ids(library::sqlite::Connection& connection,
                                                       const std::vector<ValidatedTag>& tags) {
  std::vector<std::string> ids;
  for (const auto& tag : tags) {
    if (auto id = VARNEL_TRY(existing_tag_id(connection, tag))) ids.push_back(std::move(*id));
  }
  return ids;
}

Result<void> replace_note_tags(library::sqlite::Connection& connection, std::string_view note_id,
                               const std::vector<ValidatedTag>& tags, std::int64_t now) {
  VARNEL_TRY(connection.execute("DELETE FROM note_tags WHERE note_id = ?1", note_id));
  for (const auto& tag : tags) {
    const auto id = VARNEL_TRY(resolve_tag_id(connection, tag, now));
    VARNEL_TRY(connection.execute("INSERT INTO note_tags (note_id, tag_id) VALUES (?1, ?2)", note_id, id));
  }
  return cleanup_unused_tags(connection);
}

Result<void> cleanup_unused_tags(library::sqlite::Connection& connection) {
  VARNEL_TRY(connection.execute(
      "DELETE FROM tags WHERE NOT EXISTS (SELECT 1 FROM note_tags WHERE note_tags.tag_id = tags.id) "
      "AND NOT EXISTS (SELECT 1 FROM review_event_tag_attributions a WHERE a.tag_id = tags.id)"));
  return {};
}

Result<std::vector<std::string>> validate_note_ids_for_action(std::vector<std::string> note_ids, std::size_t limit,
                                                              std::string_view action) {
  for (const auto& id : note_ids) VARNEL_TRY(validate_entity_id(id, "note"));
  std::sort(note_ids.begin(), note_ids.end());
  note_ids.erase(std::unique(note_ids.begin(), note_ids.end()), note_ids.end());
  if (note_ids.empty()) return fail("no_cards_selected", "Select at least one card first.");
  if (note_ids.size() > limit) {
    return fail("too_many_cards_selected",
                std::string(action) + " at most " + std::to_string(limit) + " cards at one time.");
  }
  return note_ids;
}

Result<void> ensure_active_note(library::sqlite::Connection& connection, std::string_view note_id) {
  const auto active = VARNEL_TRY(connection.query_one<std::int64_t>(
      "SELECT EXISTS(SELECT 1 FROM notes n JOIN decks d ON d.id = n.deck_id WHERE n.id = ?1 AND n.deleted_at IS NULL "
      "AND d.deleted_at IS NULL AND d.archived_at IS NULL)",
      note_id));
  if (active.value_or(0) == 0) return fail("card_not_found", "A selected flashcard no longer exists.");
  return {};
}

Result<BulkActionResultDto> bulk_tag_cards(const library::Database& database, const BulkTagCardsInput& input) {
  const auto note_ids = VARNEL_TRY(validate_note_ids_for_action(input.note_ids, 10'000, "Change tags on"));
  const auto tags = VARNEL_TRY(validate_tags(input.tags));
  if (tags.empty()) return fail("no_tags_selected", "Add at least one tag to apply or remove.");
  const bool add = input.mode == "add";
  if (!add && input.mode != "remove") {
    return fail("invalid_tag_change_mode", "Choose whether to add or remove the selected tags.");
  }
  return database.with_connection([&](library::sqlite::Connection& connection) -> Result<BulkActionResultDto> {
    auto transaction = VARNEL_TRY(library::sqlite::ImmediateTransaction::begin(connection));
    const auto now = VARNEL_TRY(read_clock(utc_now_millis));
    const auto tag_ids =
        add ? VARNEL_TRY(resolve_tag_ids(connection, tags, now)) : VARNEL_TRY(find_existing_tag_ids(connection, tags));
    for (const auto& note_id : note_ids) {
      VARNEL_TRY(ensure_active_note(connection, note_id));
      for (const auto& tag_id : tag_ids) {
        VARNEL_TRY(connection.execute(add ? "INSERT OR IGNORE INTO note_tags (note_id, tag_id) VALUES (?1, ?2)"
                                          : "DELETE FROM note_tags WHERE note_id = ?1 AND tag_id = ?2",
                                      note_id, tag_id));
      }
    }
    VARNEL_TRY(cleanup_unused_tags(connection));
    VARNEL_TRY(transaction.commit());
    return BulkActionResultDto{static_cast<std::int64_t>(note_ids.size())};
  });
}

}  // namespace varnel::study::cards
