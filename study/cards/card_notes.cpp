#include "study/cards/card_notes.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "app/foundation/clock.hpp"
#include "app/foundation/entity_id.hpp"
#include "library/database/database.hpp"
#include "library/database/identifiers.hpp"
#include "library/database/sqlite.hpp"
#include "study/cards/duplicates.hpp"
#include "study/cards/tags.hpp"
#include "study/scheduling/schedule.hpp"

namespace varnel::study::cards {

using library::sqlite::Connection;

Result<void> sync_generated_cards(Connection& connection, std::string_view note_id, std::string_view deck_id,
                                  const std::vector<GeneratedCardSpec>& specs, std::int64_t now) {
  if (specs.empty()) return fail("missing_generated_card", "A note must generate at least one study card.");
  const auto existing = VARNEL_TRY((connection.query_all<std::string, std::string, std::int64_t, std::optional<std::int64_t>>(
      "SELECT id, direction, template_ordinal, deleted_at FROM cards WHERE note_id = ?1 ORDER BY direction, "
      "template_ordinal, created_at",
      note_id)));
  std::map<std::pair<std::string_view, std::int64_t>, std::string_view> by_identity;
  for (const auto& [id, direction, ordinal, deleted_at] : existing) by_identity[{direction, ordinal}] = id;
  std::set<std::pair<std::string_view, std::int64_t>> required;
  for (const auto& spec : specs) required.insert({spec.direction, spec.template_ordinal});

  for (const auto& spec : specs) {
    const auto found = by_identity.find({spec.direction, spec.template_ordinal});
    if (found != by_identity.end()) {
      VARNEL_TRY(connection.execute("UPDATE cards SET deck_id = ?1, deleted_at = NULL, updated_at = ?2 WHERE id = ?3",
                                    deck_id, now, found->second));
      const auto scheduled = VARNEL_TRY(
          connection.query_one<std::int64_t>("SELECT EXISTS(SELECT 1 FROM card_schedules WHERE card_id = ?1)", found->second));
      if (scheduled.value_or(0) == 0) VARNEL_TRY(scheduling::insert_new_schedule(connection, found->second, now));
      continue;
    }
    const auto id = VARNEL_TRY(library::generate_id(connection));
    VARNEL_TRY(connection.execute(
        "INSERT INTO cards ( id, note_id, deck_id, direction, template_ordinal, created_at, updated_at ) VALUES (?1, ?2, "
        "?3, ?4, ?5, ?6, ?6)",
        id, note_id, deck_id, spec.direction, spec.template_ordinal, now));
    VARNEL_TRY(scheduling::insert_new_schedule(connection, id, now));
  }
  for (const auto& [id, direction, ordinal, deleted_at] : existing) {
    if (deleted_at || required.contains({direction, ordinal})) continue;
    VARNEL_TRY(connection.execute("UPDATE cards SET deleted_at = ?1, updated_at = ?1 WHERE id = ?2", now, id));
  }
  return {};
}

std::vector<std::string> content_asset_ids(const rich_content::ValidatedContent& content) {
  std::vector<std::string> ids = content.question_asset_ids;
  ids.insert(ids.end(), content.answer_asset_ids.begin(), content.answer_asset_ids.end());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

Result<PreparedGeneratedNote> prepare_card_note(const CardNoteDraft& draft) {
  PreparedGeneratedNote prepared;
  if (const auto* basic = std::get_if<BasicNoteDraft>(&draft)) {
    prepared.content = VARNEL_TRY(rich_content::validate_content(basic->front_doc, basic->back_doc, "", ""));
    prepared.note_type = kNoteTypeBasic;
    prepared.cloze_mode = cloze_mode_text(ClozeMode::kOneAtATime);
    prepared.card_specs.push_back({kDirectionForward, 0});
    if (basic->reverse_enabled) prepared.card_specs.push_back({kDirectionReverse, 0});
    prepared.reverse_enabled = basic->reverse_enabled;
    return prepared;
  }
  const auto& cloze = std::get<ClozeNoteDraft>(draft);
  const auto parsed = VARNEL_TRY(parse_cloze(cloze.cloze_source));
  std::optional<std::uint32_t> target;
  if (cloze.cloze_mode == ClozeMode::kOneAtATime) target = parsed.ordinals.front();
  const auto question = plain_text_document(render_cloze_question(parsed.segments, target));
  const auto answer = plain_text_document(render_cloze_answer(parsed, target));
  prepared.content = VARNEL_TRY(rich_content::validate_content(question, answer, "", ""));
  prepared.note_type = kNoteTypeCloze;
  prepared.cloze_source = cloze.cloze_source;
  prepared.cloze_mode = cloze_mode_text(cloze.cloze_mode);
  prepared.card_specs.push_back({kDirectionForward, 0});
  return prepared;
}

Result<void> ensure_active_deck(Connection& connection, std::string_view deck_id) {
  const auto active = VARNEL_TRY(connection.query_one<std::int64_t>(
      "SELECT EXISTS( SELECT 1 FROM decks WHERE id = ?1 AND deleted_at IS NULL AND archived_at IS NULL )", deck_id));
  if (active.value_or(0) == 0) return fail("deck_not_found", "The destination deck no longer exists.");
  return {};
}

Result<void> replace_note_assets(Connection& connection, std::string_view note_id,
                                 const rich_content::ValidatedContent& content) {
  VARNEL_TRY(connection.execute("DELETE FROM note_assets WHERE note_id = ?1", note_id));
  for (const auto& id : content.question_asset_ids) {
    VARNEL_TRY(connection.execute("INSERT INTO note_assets (note_id, asset_id, side) VALUES (?1, ?2, 'front')", note_id, id));
  }
  for (const auto& id : content.answer_asset_ids) {
    VARNEL_TRY(connection.execute("INSERT INTO note_assets (note_id, asset_id, side) VALUES (?1, ?2, 'back')", note_id, id));
  }
  return {};
}

namespace {

// The images a saved note may use: live, ready assets of the library. Staged images of an editor's
// asset draft are not promoted by note saves yet, so a note cannot refer to one.
Result<void> ensure_ready_assets(Connection& connection, const std::vector<std::string>& asset_ids) {
  for (const auto& id : asset_ids) {
    VARNEL_TRY(validate_entity_id(id, "asset"));
    const auto state = VARNEL_TRY(connection.query_one<std::string>(
        "SELECT lifecycle_state FROM assets WHERE id = ?1 AND deleted_at IS NULL", id));
    if (!state) return fail("asset_missing", "The image '" + id + "' is missing from the local library.");
    if (*state == "quarantined") {
      return fail("asset_quarantined", "A referenced image was quarantined and must be restored before saving.");
    }
    if (*state != "ready") {
      return fail("asset_not_found", "One of the images used by this content is no longer available.");
    }
  }
  return {};
}

// Everything a save computes before the database is touched.
struct NoteSave {
  std::string deck_id;
  std::optional<std::string> note_id;  // updates
  std::int64_t revision = 0;           // updates
  PreparedGeneratedNote prepared;
  std::vector<std::string> asset_ids;
  std::vector<ValidatedTag> tags;
  std::string hash;
  DuplicateIdentity identity;
  bool allow_duplicate = false;
  std::optional<std::string> asset_draft_id;
  std::optional<drafts::EditorDraftCommitRef> editor_draft;
};

template <class Input>
Result<NoteSave> prepare_save(const Input& input, CardNoteDraft draft) {
  NoteSave save;
  save.deck_id = input.deck_id;
  save.prepared = VARNEL_TRY(prepare_card_note(draft));
  save.asset_ids = content_asset_ids(save.prepared.content);
  save.tags = VARNEL_TRY(validate_tags(input.tags));
  const auto& content = save.prepared.content;
  const auto [question, answer] = normalized_pair(content.question_text, content.answer_text);
  save.hash = duplicate_hash(question, answer);
  save.identity = VARNEL_TRY(
      from_serialized_documents(content.question_json, content.answer_json, content.question_text, content.answer_text));
  save.allow_duplicate = input.allow_duplicate;
  save.asset_draft_id = input.asset_draft_id;
  save.editor_draft = input.editor_draft;
  return save;
}

template <bool kUpdate>
CardNoteDraft draft_of(const BasicNoteInput<kUpdate>& input) {
  return BasicNoteDraft{input.front_doc, input.back_doc, input.reverse_enabled};
}
template <bool kUpdate>
CardNoteDraft draft_of(const ClozeNoteInput<kUpdate>& input) {
  return ClozeNoteDraft{input.cloze_source, input.cloze_mode};
}

Result<void> check_duplicate(Connection& connection, const NoteSave& save) {
  if (save.allow_duplicate) return {};
  const auto& content = save.prepared.content;
  if (!duplicate_checkable(content.question_text, content.answer_text)) return {};
  VARNEL_TRY(fill_missing_duplicate_hashes(connection, save.deck_id));
  if (VARNEL_TRY(has_exact_duplicate(connection, save.deck_id, save.hash, save.identity, save.note_id))) {
    return fail("duplicate_card", "An identical question and answer already exist in this deck.");
  }
  return {};
}

Result<void> write_links(Connection& connection, const std::string& note_id, const NoteSave& save, std::int64_t now) {
  VARNEL_TRY(sync_generated_cards(connection, note_id, save.deck_id, save.prepared.card_specs, now));
  VARNEL_TRY(replace_note_assets(connection, note_id, save.prepared.content));
  VARNEL_TRY(replace_note_tags(connection, note_id, save.tags, now));
  return {};
}

Result<std::string> create_prepared_card_note(Connection& connection, const NoteSave& save) {
  auto transaction = VARNEL_TRY(library::sqlite::ImmediateTransaction::begin(connection));
  VARNEL_TRY(ensure_active_deck(connection, save.deck_id));
  VARNEL_TRY(ensure_ready_assets(connection, save.asset_ids));
  VARNEL_TRY(check_duplicate(connection, save));
  const auto now = VARNEL_TRY(read_clock(utc_now_millis));
  const auto note_id = VARNEL_TRY(library::generate_id(connection));
  const auto& prepared = save.prepared;
  const auto& content = prepared.content;
  VARNEL_TRY(connection.execute(
      "INSERT INTO notes ( id, deck_id, note_type, content_format, content_schema_version, front_doc, back_doc, "
      "front_text, back_text, duplicate_hash, reverse_enabled, cloze_source, cloze_mode, created_at, updated_at, "
      "revision ) VALUES ( ?1, ?2, ?3, 'tiptap-json', 1, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12, 1 )",
      note_id, save.deck_id, prepared.note_type, content.question_json, content.answer_json, content.question_text,
      content.answer_text, save.hash, prepared.reverse_enabled ? 1 : 0, prepared.cloze_source, prepared.cloze_mode,
      now));
  VARNEL_TRY(write_links(connection, note_id, save, now));
  VARNEL_TRY(drafts::commit_canonical_editor_draft(connection, save.editor_draft, drafts::EditorDraftKind::kCard,
                                                   note_id, std::nullopt, save.asset_draft_id, now));
  VARNEL_TRY(transaction.commit());
  return note_id;
}

Result<void> update_prepared_card_note(Connection& connection, const NoteSave& save) {
  auto transaction = VARNEL_TRY(library::sqlite::ImmediateTransaction::begin(connection));
  const auto& note_id = *save.note_id;
  VARNEL_TRY(ensure_active_deck(connection, save.deck_id));
  VARNEL_TRY(ensure_ready_assets(connection, save.asset_ids));
  const auto stored = VARNEL_TRY(
      connection.query_one<std::string>("SELECT note_type FROM notes WHERE id = ?1 AND deleted_at IS NULL", note_id));
  if (!stored) return fail("card_not_found", "That flashcard no longer exists.");
  // An interactive note is neither kind: converting it either way is refused here rather than
  // by the table's constraint.
  if (*stored != save.prepared.note_type) {
    return fail("card_type_locked",
                "A saved card cannot be converted between Basic and Fill in the blank. Create a new card instead.");
  }
  VARNEL_TRY(check_duplicate(connection, save));
  const auto now = VARNEL_TRY(read_clock(utc_now_millis));
  const auto& prepared = save.prepared;
  const auto& content = prepared.content;
  VARNEL_TRY(connection.execute(
      "UPDATE notes SET deck_id = ?1, note_type = ?2, front_doc = ?3, back_doc = ?4, front_text = ?5, back_text = ?6, "
      "duplicate_hash = ?7, reverse_enabled = ?8, cloze_source = ?9, cloze_mode = ?10, updated_at = ?11, revision = "
      "revision + 1 WHERE id = ?12 AND revision = ?13 AND deleted_at IS NULL",
      save.deck_id, prepared.note_type, content.question_json, content.answer_json, content.question_text,
      content.answer_text, save.hash, prepared.reverse_enabled ? 1 : 0, prepared.cloze_source, prepared.cloze_mode,
      now, note_id, save.revision));
  if (connection.changes() != 1) {
    return fail("card_changed", "This card changed in another window. Reload it and try again.");
  }
  VARNEL_TRY(write_links(connection, note_id, save, now));
  VARNEL_TRY(drafts::commit_canonical_editor_draft(connection, save.editor_draft, drafts::EditorDraftKind::kCard,
                                                   note_id, save.revision, save.asset_draft_id, now));
  VARNEL_TRY(transaction.commit());
  return {};
}

template <class Input>
Result<void> validate_common_ids(const Input& input) {
  VARNEL_TRY(validate_entity_id(input.deck_id, "deck"));
  if (input.asset_draft_id) VARNEL_TRY(validate_entity_id(*input.asset_draft_id, "asset draft"));
  return {};
}

}  // namespace

Result<CardNoteDto> create_card_note(const library::Database& database, const CreateCardNoteInput& input) {
  auto save = VARNEL_TRY(std::visit(
      [](const auto& alternative) -> Result<NoteSave> {
        VARNEL_TRY(validate_common_ids(alternative));
        return prepare_save(alternative, draft_of(alternative));
      },
      input));
  const auto note_id = VARNEL_TRY(database.with_connection(
      [&](Connection& connection) { return create_prepared_card_note(connection, save); }));
  return database.with_connection([&](Connection& connection) { return hydrate_card_note(connection, note_id); });
}

Result<CardNoteDto> update_card_note(const library::Database& database, const UpdateCardNoteInput& input) {
  auto save = VARNEL_TRY(std::visit(
      [](const auto& alternative) -> Result<NoteSave> {
        VARNEL_TRY(validate_entity_id(alternative.note_id, "note"));
        VARNEL_TRY(validate_common_ids(alternative));
        if (alternative.revision < 1) return fail("invalid_revision", "The card revision is invalid.");
        auto save = VARNEL_TRY(prepare_save(alternative, draft_of(alternative)));
        save.note_id = alternative.note_id;
        save.revision = alternative.revision;
        return save;
      },
      input));
  VARNEL_TRY(database.with_connection([&](Connection& connection) { return update_prepared_card_note(connection, save); }));
  return database.with_connection([&](Connection& connection) { return hydrate_card_note(connection, *save.note_id); });
}

Result<CardNoteDto> hydrate_card_note(Connection& connection, std::string_view note_id) {
  using Row = std::tuple<std::string, std::string, std::optional<std::string>, std::optional<std::string>, std::string,
                         std::string, std::int64_t, std::string, std::string, std::int64_t, std::int64_t, std::int64_t,
                         std::int64_t>;
  const auto row = VARNEL_TRY((connection.query_one<std::string, std::string, std::optional<std::string>,
                                                    std::optional<std::string>, std::string, std::string, std::int64_t,
                                                    std::string, std::string, std::int64_t, std::int64_t, std::int64_t,
                                                    std::int64_t>(
      "SELECT n.deck_id, n.note_type, n.front_doc, n.back_doc, n.front_text, n.back_text, n.reverse_enabled, "
      "n.cloze_source, COALESCE(n.cloze_mode, 'one_at_a_time'), n.created_at, n.updated_at, n.revision, (SELECT "
      "COUNT(*) FROM cards c WHERE c.note_id = n.id AND c.deleted_at IS NULL) FROM notes n JOIN decks d ON d.id = "
      "n.deck_id WHERE n.id = ?1 AND n.deleted_at IS NULL AND d.deleted_at IS NULL AND d.archived_at IS NULL",
      note_id)));
  if (!row) return fail("card_not_found", "That flashcard no longer exists.");
  const Row& r = *row;
  const auto tags = VARNEL_TRY(connection.query_all<std::string>(
      "SELECT t.name FROM note_tags nt JOIN tags t ON t.id = nt.tag_id WHERE nt.note_id = ?1 ORDER BY t.name COLLATE "
      "NOCASE, t.name",
      note_id));
  const auto& note_type = std::get<1>(r);
  if (note_type == kNoteTypeCloze) {
    return CardNoteDto(ClozeCardNoteDto{std::string(note_id), std::get<0>(r), std::get<7>(r), std::get<8>(r), tags,
                                        std::get<12>(r), std::get<9>(r), std::get<10>(r), std::get<11>(r)});
  }
  if (note_type != kNoteTypeBasic) {
    return fail("invalid_card_type", "The saved flashcard has an unsupported card type.");
  }
  BasicCardNoteDto out;
  for (auto [text, target] : {std::pair{&std::get<2>(r), &out.front_doc}, std::pair{&std::get<3>(r), &out.back_doc}}) {
    auto parsed = json::parse_strict(text->value_or(""));
    if (!parsed) return fail(CommandError::serialization("card content", parsed.error()));
    *target = std::move(*parsed);
  }
  const auto assets = VARNEL_TRY((connection.query_all<std::string, std::string, std::string, std::int64_t, std::int64_t>(
      "SELECT DISTINCT a.id, a.original_filename, a.mime_type, a.byte_size, a.created_at FROM note_assets na JOIN assets "
      "a ON a.id = na.asset_id WHERE na.note_id = ?1 AND a.deleted_at IS NULL AND a.lifecycle_state = 'ready' ORDER BY "
      "a.created_at, a.id",
      note_id)));
  for (const auto& [id, name, mime, size, created] : assets) out.assets.push_back({id, name, mime, size, created});
  out.note_id = note_id;
  out.deck_id = std::get<0>(r);
  out.front_text = std::get<4>(r);
  out.back_text = std::get<5>(r);
  out.reverse_enabled = std::get<6>(r) != 0;
  out.tags = tags;
  out.generated_card_count = std::get<12>(r);
  out.created_at = std::get<9>(r);
  out.updated_at = std::get<10>(r);
  out.revision = std::get<11>(r);
  return CardNoteDto(std::move(out));
}

Result<CardNoteDto> get_card_note(const library::Database& database, const std::string& note_id) {
  VARNEL_TRY(validate_entity_id(note_id, "note"));
  return database.with_connection([&](Connection& connection) { return hydrate_card_note(connection, note_id); });
}

}  // namespace varnel::study::cards
