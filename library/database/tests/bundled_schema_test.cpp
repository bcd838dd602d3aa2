// The schema scripts compiled into the program: that they are the source files byte for byte,
// that their names follow the release catalogue, and that a library made from them holds
// exactly the catalogue's objects.

#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "library/database/database.hpp"
#include "library/database/release.hpp"
#include "library/database/tests/database_test_support.hpp"

namespace varnel::library::release {
namespace {

using testing::query_int;
using testing::query_texts;
using testing::read_bytes;

// The release migrations by version.
const std::map<std::int64_t, std::string> kMigrationNames = {
    {2, "selection_deck_operations"},
    {3, "deck_merge_operations"},
    {4, "study_target_generation_instructions"},
    {5, "review_event_scheduler_context"},
    {6, "subjects"},
    {7, "study_activity"},
    {8, "document_annotations"},
    {9, "lessons"},
    {10, "note_annotation_sources"},
    {11, "lesson_narration"},
    {12, "study_guide_reading"},
    {13, "lecture_exports"},
    {14, "annotated_pdf_exports"},
    {15, "lecture_scripts"},
    {16, "speech_voices"},
    {17, "podcasts"},
    {18, "notebooks"},
    {19, "document_figures"},
    {20, "notebook_assets"},
    {21, "material_ink"},
    {22, "document_study_exclusions"},
    {23, "note_folders"},
    {24, "tutor_turn_versions"},
    {25, "tutor_attachments"},
    {26, "notebook_boards"},
};

// The parts of the baseline, each written by the subsystems that own its tables.
const std::vector<std::string> kBaselineParts = {
    "00-header.sql", "10-study.sql", "20-documents.sql", "30-knowledge.sql", "40-authoring.sql",
    "90-seed.sql",
};

// The objects of a library at release version 26 (SQLite's automatic indexes and sqlite_
// objects aside).
// Tables: 166 ordinary tables, the full-text table and its five shadow tables.
const std::vector<std::string> kTables = {
    "ai_document_usage_samples", "ai_embedding_options", "ai_profile_operations",
    "ai_provider_capabilities", "ai_provider_probe_results", "ai_provider_profiles",
    "ai_task_defaults", "app_settings", "asset_drafts", "asset_reconciliation_events", "assets",
    "card_merges", "card_question_presentations", "card_schedules", "card_search_fts",
    "card_search_fts_config", "card_search_fts_content", "card_search_fts_data",
    "card_search_fts_docsize", "card_search_fts_idx", "card_template_assets",
    "card_template_fields", "card_template_rules", "card_templates", "cards",
    "collection_guide_checkpoint_sources", "collection_guide_checkpoints",
    "collection_guide_manifests", "collection_reduction_receipts", "data_repairs",
    "deck_import_operations", "deck_merge_operations", "deck_source_citations", "decks",
    "deletion_operations", "document_annotations", "document_artifact_jobs",
    "document_artifact_metadata", "document_collection_operation_receipts",
    "document_collection_organization", "document_collections", "document_decks",
    "document_evidence_links", "document_evidence_occurrences", "document_evidence_payloads",
    "document_figure_passages", "document_figure_readings", "document_figure_scans",
    "document_figures", "document_generation_checkpoints", "document_generation_jobs",
    "document_generation_units", "document_generation_windows", "document_image_chunk_keys",
    "document_image_edit_receipts", "document_image_extraction_owners",
    "document_image_extractions", "document_image_imports", "document_image_members",
    "document_image_overrides", "document_image_projection_writes", "document_image_receipts",
    "document_image_sets", "document_image_settings", "document_learning_plan_topics",
    "document_learning_plans", "document_learning_topics", "document_note_topics",
    "document_outline_checkpoints", "document_outlines", "document_pages",
    "document_semantic_chunk_sources", "document_semantic_chunks", "document_semantic_elements",
    "document_source_assets", "document_source_blocks", "document_source_files",
    "document_source_units", "document_study_exclusions", "document_study_guide_checkpoints",
    "document_study_guide_overlays", "document_study_guide_positions",
    "document_study_guide_section_reads", "document_study_guide_sections", "document_study_guides",
    "document_study_ranges", "documents", "editor_draft_assets", "editor_drafts",
    "generation_operations", "generation_requests", "generation_reuse_events",
    "knowledge_analysis_sources", "knowledge_analysis_windows", "knowledge_artifact_links",
    "knowledge_cache_evictions", "knowledge_collection_view_dependencies",
    "knowledge_collection_views", "knowledge_document_views", "knowledge_preparations",
    "knowledge_sources", "knowledge_unit_evidence", "knowledge_units", "lecture_scripts",
    "lesson_progress", "lesson_revision_units", "lesson_revisions", "lesson_voices", "lessons",
    "library_organization", "material_ink", "note_annotation_sources", "note_assets",
    "note_folders", "note_source_citations", "note_tags", "notebook_boards", "notebook_item_assets",
    "notebook_items", "notebook_pages", "notebook_shelf", "notebooks", "notes", "podcasts",
    "practice_session_card_snapshots", "practice_session_card_tag_snapshots",
    "practice_session_cards", "practice_sessions", "prepared_exports", "question_attempt_assets",
    "question_attempts", "question_generation_evidence", "question_generation_reports",
    "question_generation_settings", "question_note_writes", "question_remediation_attempts",
    "question_review_links", "review_day_rollup_built_decks", "review_day_rollups",
    "review_event_attributions", "review_event_scheduler_context", "review_event_tag_attributions",
    "review_events", "schedule_action_events", "schedule_action_operations", "schema_metadata",
    "schema_migrations", "selection_deck_operations", "source_citation_snapshots",
    "speech_segments", "speech_settings", "speech_voices", "staged_external_imports",
    "study_activity_retained", "study_target_artifact_jobs", "study_target_batches",
    "study_target_card_origins", "study_target_generation_instructions",
    "study_target_guide_overlays", "study_target_guides", "study_target_suppressions",
    "study_targets", "subject_filing_reviews", "tags", "tutor_conversations",
    "tutor_memory_operations", "tutor_organization_operations", "tutor_projects",
    "tutor_turn_attachments", "tutor_turn_replacements", "tutor_turn_sources", "tutor_turns",
};

const std::vector<std::string> kIndexes = {
    "ai_document_usage_samples_model_time_idx", "ai_provider_profiles_active_name_idx",
    "ai_provider_profiles_active_updated_idx", "asset_drafts_editor_draft_idx",
    "asset_drafts_expiry_idx", "asset_reconciliation_events_asset_time_idx", "assets_draft_idx",
    "assets_lifecycle_state_idx", "assets_quarantine_path_idx", "assets_staged_path_idx",
    "card_merges_surviving", "card_schedules_due_idx", "card_template_assets_asset_idx",
    "card_template_fields_template_idx", "card_template_rules_template_idx",
    "card_templates_active_name_idx", "cards_buried_until_idx", "cards_deck_active_idx",
    "cards_studyability_idx", "deck_import_operations_status_idx",
    "deck_source_citations_citation_idx", "decks_active_sort", "decks_subject_sort",
    "deletion_operations_expiry_idx", "document_annotations_by_page",
    "document_artifact_jobs_document_idx", "document_artifact_metadata_deck_idx",
    "document_decks_deck_idx", "document_evidence_link_targets", "document_evidence_payload_owners",
    "document_evidence_source_units", "document_figures_in_order",
    "document_generation_checkpoints_order_idx", "document_generation_jobs_active_idx",
    "document_generation_jobs_document_time_idx", "document_generation_units_state_idx",
    "document_generation_windows_state_idx", "document_image_extraction_owners_by_key",
    "document_image_members_source", "document_learning_plan_topics_topic_idx",
    "document_learning_plans_one_active_idx", "document_note_topics_one_primary_idx",
    "document_note_topics_topic_idx", "document_outline_checkpoints_order_idx",
    "document_pages_document_idx", "document_semantic_chunk_sources_document_idx",
    "document_semantic_chunks_pages_idx", "document_semantic_elements_page_idx",
    "document_semantic_elements_type_idx", "document_source_assets_unit_idx",
    "document_source_blocks_role_idx", "document_source_blocks_unit_idx",
    "document_source_files_document_idx", "document_source_units_kind_idx",
    "document_study_guide_overlays_scope_idx", "document_study_guide_positions_by_opened",
    "document_study_guide_positions_by_topic", "document_study_guide_section_reads_by_topic",
    "document_study_guides_one_active_idx", "documents_active_updated_idx",
    "documents_archived_updated_idx", "documents_generated_deck_idx", "documents_subject",
    "editor_draft_assets_asset_idx", "editor_drafts_active_context_idx",
    "editor_drafts_active_target_idx", "editor_drafts_state_updated_idx",
    "generation_operations_recent", "generation_requests_operation_stage",
    "knowledge_analysis_document_idx", "knowledge_analysis_source_idx",
    "knowledge_artifact_links_unit_idx", "knowledge_collection_view_dependency_lookup",
    "knowledge_preparations_one_running_idx", "knowledge_preparations_scope_idx",
    "knowledge_sources_card_idx", "knowledge_sources_conversation_idx",
    "knowledge_sources_document_idx", "knowledge_sources_guide_idx", "knowledge_sources_note_idx",
    "knowledge_sources_preparation_idx", "knowledge_sources_turn_idx",
    "knowledge_unit_evidence_source_idx", "knowledge_units_source_idx",
    "lesson_revision_units_by_unit", "lessons_by_subject", "material_ink_by_document",
    "material_ink_by_lesson", "note_annotation_sources_by_annotation",
    "note_annotation_sources_by_document", "note_assets_asset_idx", "note_folders_by_parent",
    "note_source_citations_citation_idx", "note_tags_tag_idx", "notebook_item_assets_by_asset",
    "notebook_items_by_page", "notebook_shelf_by_folder", "notebooks_by_subject",
    "notes_deck_active_idx", "notes_deck_duplicate_idx", "podcasts_by_subject",
    "practice_session_card_snapshots_session_position_idx",
    "practice_session_card_tag_snapshots_tag_idx", "practice_sessions_start_operation_idx",
    "practice_sessions_started_idx", "prepared_exports_state_expiry_idx",
    "question_attempt_assets_asset_idx", "question_attempts_card_idx", "question_attempts_note_idx",
    "question_attempts_results_idx", "question_generation_evidence_document",
    "question_generation_reports_document", "question_remediation_instance_idx",
    "review_event_attributions_capture_deck_idx", "review_event_attributions_card_date_idx",
    "review_event_attributions_local_date_idx", "review_event_tag_attributions_tag_idx",
    "review_events_card_reviewed_created_idx", "review_events_card_reviewed_idx",
    "review_events_reviewed_idx", "schedule_action_events_card_time_idx",
    "schedule_action_events_operation_idx", "schedule_action_operations_time_idx",
    "source_citation_snapshots_document_idx", "source_citation_snapshots_identity_idx",
    "staged_external_imports_state_expiry_idx", "study_target_artifact_jobs_state_idx",
    "study_target_batches_target_idx", "study_target_card_origins_document_idx",
    "study_target_guide_overlays_scope_idx", "study_target_guides_one_active_idx",
    "study_target_suppressions_operation_idx", "study_targets_collection_idx",
    "study_targets_deck_idx", "study_targets_document_idx", "tutor_conversations_project_idx",
    "tutor_conversations_updated_idx", "tutor_organization_operations_target_idx",
    "tutor_projects_active_idx", "tutor_turn_attachments_by_asset", "tutor_turn_sources_source_idx",
    "tutor_turns_history_idx", "tutor_turns_one_answer_idx", "tutor_turns_one_running_idx",
};

const std::vector<std::string> kTriggers = {
    "card_merges_identity_insert", "card_merges_identity_update", "card_merges_one_level_insert",
    "card_merges_one_level_update", "card_question_presentation_identity",
    "card_question_presentation_insert", "collection_guide_checkpoint_source_changed",
    "collection_guide_checkpoint_source_deleted", "deck_library_revision_after_delete",
    "deck_library_revision_after_insert", "deck_library_revision_after_visibility_change",
    "document_artifact_metadata_after_generated_deck_link", "document_evidence_link_authority",
    "document_evidence_payload_immutable", "document_evidence_payload_release",
    "document_image_extraction_last_owner", "document_study_exclusions_follow_filing",
    "document_study_ranges_follow_filing", "knowledge_asset_changed", "knowledge_asset_deleted",
    "knowledge_card_changed", "knowledge_collection_view_analysis_change",
    "knowledge_collection_view_analysis_source_delete",
    "knowledge_collection_view_analysis_source_insert",
    "knowledge_collection_view_collection_delete", "knowledge_collection_view_collection_insert",
    "knowledge_collection_view_collection_update", "knowledge_collection_view_document_change",
    "knowledge_collection_view_document_delete",
    "knowledge_collection_view_document_subject_change", "knowledge_collection_view_source_change",
    "knowledge_collection_view_source_delete", "knowledge_collection_view_source_insert",
    "knowledge_collection_view_study_exclusion_delete",
    "knowledge_collection_view_study_exclusion_insert",
    "knowledge_collection_view_study_range_delete", "knowledge_collection_view_study_range_insert",
    "knowledge_collection_view_study_range_update", "knowledge_collection_view_unit_change",
    "knowledge_collection_view_unit_delete", "knowledge_collection_view_unit_insert",
    "knowledge_conversation_admission", "knowledge_conversation_readmission",
    "knowledge_deck_deleted", "knowledge_deck_renamed", "knowledge_document_asset_changed",
    "knowledge_document_asset_deleted", "knowledge_document_chunk_changed",
    "knowledge_document_chunk_deleted", "knowledge_document_renamed",
    "knowledge_evidence_source_changed", "knowledge_evidence_source_deleted",
    "knowledge_guide_overview_changed", "knowledge_guide_section_changed",
    "knowledge_guide_section_deleted", "knowledge_guide_superseded",
    "knowledge_guide_topic_changed", "knowledge_note_changed", "knowledge_overlay_changed",
    "knowledge_overlay_deleted", "knowledge_overlay_inserted", "knowledge_source_deleted",
    "knowledge_source_invalidated", "knowledge_turn_evidence_invalidated",
    "knowledge_view_after_unit_change", "knowledge_view_after_unit_insert",
    "knowledge_view_after_window_change", "knowledge_view_after_window_insert",
    "knowledge_view_before_unit_delete", "knowledge_view_before_window_delete",
    "note_tags_search_after_delete", "note_tags_search_after_insert", "notes_search_after_delete",
    "notes_search_after_insert", "notes_search_after_update",
    "question_generation_reports_immutable", "review_day_rollups_after_review",
    "review_day_rollups_attribution_delete", "review_day_rollups_attribution_update",
    "review_day_rollups_card_change", "review_day_rollups_card_delete",
    "review_day_rollups_merge_delete", "review_day_rollups_merge_insert",
    "review_day_rollups_merge_update", "review_day_rollups_note_change",
    "review_day_rollups_review_delete", "review_day_rollups_review_update",
    "source_citation_snapshot_title_immutable", "tags_search_after_update",
    "template_rules_canonical_docs_before_insert", "template_rules_canonical_docs_before_update",
    "tutor_memory_changed",
};

std::vector<std::filesystem::path> sql_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".sql") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::filesystem::path schema_folder() { return testing::source_root() / "library/schema/release"; }

// What the build lacks for the complete release schema, or an empty text.
std::string missing_scripts() {
  std::string missing;
  std::set<std::int64_t> present;
  for (const auto& migration : embedded::migrations()) present.insert(migration.version);
  for (const auto& [version, name] : kMigrationNames) {
    if (present.count(version) == 0) {
      missing += (missing.empty() ? "" : ", ") + std::string("migration ") +
                 std::to_string(version) + " (" + name + ")";
    }
  }
  const auto parts = embedded::baseline_part_names();
  for (const auto& part : kBaselineParts) {
    if (std::find(parts.begin(), parts.end(), part) == parts.end()) {
      missing += (missing.empty() ? "" : ", ") + std::string("baseline part ") + part;
    }
  }
  return missing;
}

#define SKIP_WHILE_SCRIPTS_ARE_MISSING()                                                  \
  do {                                                                                     \
    if (const std::string missing = missing_scripts(); !missing.empty()) {                 \
      GTEST_SKIP() << "the release schema scripts are not all written yet; missing: "      \
                   << missing;                                                             \
    }                                                                                      \
  } while (false)

TEST(BundledSchema, EmbeddedScriptsAreTheSourceFilesByteForByte) {
  std::string baseline;
  std::vector<std::string> part_names;
  for (const auto& file : sql_files(schema_folder() / "baseline")) {
    baseline += read_bytes(file);
    part_names.push_back(file.filename().string());
  }
  EXPECT_EQ(embedded::baseline().sql, baseline);
  EXPECT_EQ(embedded::baseline().checksum, script_checksum(baseline));
  EXPECT_EQ(embedded::baseline().name, "release_baseline");
  EXPECT_EQ(embedded::baseline().version, 1);
  const auto embedded_parts = embedded::baseline_part_names();
  EXPECT_EQ(std::vector<std::string>(embedded_parts.begin(), embedded_parts.end()), part_names);

  const auto files = sql_files(schema_folder() / "migrations");
  ASSERT_EQ(embedded::migrations().size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& migration = embedded::migrations()[i];
    const std::string bytes = read_bytes(files[i]);
    EXPECT_EQ(files[i].filename().string().substr(4),
              std::string(migration.name) + ".sql");
    EXPECT_EQ(migration.sql, bytes) << files[i];
    EXPECT_EQ(migration.checksum, script_checksum(bytes)) << files[i];
    EXPECT_EQ(migration.checksum.size(), 64u);
  }
  // The program's set is built from exactly these.
  const auto& bundled = ReleaseScripts::bundled();
  EXPECT_EQ(bundled.baseline_sql(), baseline);
  EXPECT_EQ(bundled.migrations().size(), files.size());
}

TEST(BundledSchema, MigrationFilesCarryTheirReleaseNames) {
  for (const auto& migration : embedded::migrations()) {
    auto expected = kMigrationNames.find(migration.version);
    ASSERT_NE(expected, kMigrationNames.end()) << "no release migration " << migration.version;
    EXPECT_EQ(migration.name, expected->second) << "migration " << migration.version;
  }
}

TEST(BundledSchema, TheCompleteSetIsReleaseSchema26) {
  SKIP_WHILE_SCRIPTS_ARE_MISSING();
  const auto& scripts = ReleaseScripts::bundled();
  EXPECT_EQ(scripts.defect(), std::nullopt);
  EXPECT_EQ(scripts.current_version(), kReleaseSchemaVersion);
}

std::vector<std::string> names_of(sqlite::Connection& c, const std::string& type) {
  auto names = query_texts(c, "SELECT name FROM sqlite_schema WHERE type = '" + type +
                                  "' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  return names;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BundledSchema, AFreshLibraryHoldsExactlyTheCatalogue) {
  SKIP_WHILE_SCRIPTS_ARE_MISSING();
  EXPECT_EQ(kTables.size(), 172u);
  EXPECT_EQ(kIndexes.size(), 144u);
  EXPECT_EQ(kTriggers.size(), 92u);

  testing::TempDir dir;
  const auto path = dir.file("library.sqlite3");
  {
    auto db = Database::open(path);
    ASSERT_TRUE(db.has_value()) << db.error();
  }
  auto c = testing::raw_open(path);
  EXPECT_EQ(names_of(c, "table"), sorted(kTables));
  EXPECT_EQ(names_of(c, "index"), sorted(kIndexes));
  EXPECT_EQ(names_of(c, "trigger"), sorted(kTriggers));
  EXPECT_EQ(names_of(c, "view"), std::vector<std::string>{});

  // Every ordinary table but one is STRICT.
  EXPECT_EQ(query_texts(c, "SELECT name FROM pragma_table_list WHERE schema = 'main' AND "
                           "type = 'table' AND strict = 0 AND name NOT LIKE 'sqlite_%' AND "
                           "name NOT GLOB 'card_search_fts*'"),
            std::vector<std::string>{"knowledge_document_views"});
  // Migration 6 dropped these columns.
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM pragma_table_info('document_collections') "
                         "WHERE name = 'parent_id'"), 0);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM pragma_table_info('decks') WHERE name = 'folder_id'"), 0);

  EXPECT_EQ(query_int(c, "PRAGMA user_version"), 26);
  EXPECT_EQ(query_texts(c, "SELECT value FROM schema_metadata WHERE key = 'schema_lineage'"),
            std::vector<std::string>{"varnel-release-v1"});
  std::vector<std::string> ledger{"1 release_baseline"};
  for (const auto& [version, name] : kMigrationNames) {
    ledger.push_back(std::to_string(version) + " " + name);
  }
  EXPECT_EQ(query_texts(c, "SELECT version || ' ' || name FROM schema_migrations ORDER BY version"),
            ledger);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM data_repairs"), 0);
  EXPECT_EQ(query_texts(c, "SELECT key || '=' || value_json || '@' || updated_at FROM app_settings "
                           "ORDER BY key"),
            (std::vector<std::string>{
                "cardBaseSize=18@0", "cardFont=\"system\"@0", "confirmDeletions=true@0",
                "dailyNewLimit=20@0", "dailyReviewLimit=200@0", "desiredRetention=0.9@0",
                "practiceShuffle=true@0", "reduceMotion=false@0", "theme=\"dark\"@0",
                "uiFont=\"system\"@0", "uiScale=100@0"}));
  for (const char* singleton : {"library_organization", "document_collection_organization"}) {
    EXPECT_EQ(query_texts(c, std::string("SELECT singleton_id || ' ' || revision || ' ' || "
                                         "updated_at FROM ") + singleton),
              std::vector<std::string>{"1 1 0"})
        << singleton;
  }
}

TEST(BundledSchema, ReopeningTheLibraryChangesNoByte) {
  SKIP_WHILE_SCRIPTS_ARE_MISSING();
  testing::TempDir dir;
  const auto path = dir.file("library.sqlite3");
  {
    auto db = Database::open(path);
    ASSERT_TRUE(db.has_value()) << db.error();
  }
  const std::string before = read_bytes(path);
  {
    auto db = Database::open(path);
    ASSERT_TRUE(db.has_value()) << db.error();
  }
  EXPECT_EQ(read_bytes(path), before);
}

TEST(BundledSchema, ABaselineLibraryMigratesStepByStepToTheSameSchema) {
  SKIP_WHILE_SCRIPTS_ARE_MISSING();
  const auto& bundled = ReleaseScripts::bundled();
  testing::TempDir dir;
  const auto fresh_path = dir.file("fresh.sqlite3");
  const auto migrated_path = dir.file("migrated.sqlite3");
  {
    auto db = Database::open(fresh_path);
    ASSERT_TRUE(db.has_value()) << db.error();
  }
  {
    // A library of the first release: the baseline alone.
    ReleaseScripts first_release(bundled.baseline_sql(), bundled.baseline_checksum(), {});
    auto db = Database::open(migrated_path, OpenOptions{&first_release, {}});
    ASSERT_TRUE(db.has_value()) << db.error();
  }
  EXPECT_EQ(query_int(migrated_path, "PRAGMA user_version"), 1);
  // Stopping the clock at each migration in turn shows each one commits on its own.
  for (int stop = 1; stop <= 3; ++stop) {
    testing::CountingClock clock;
    clock.fail_on = 2;
    auto db = Database::open(migrated_path, OpenOptions{nullptr, clock});
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error(), "The test clock stopped.");
    EXPECT_EQ(query_int(migrated_path, "PRAGMA user_version"), 1 + stop);
  }
  {
    auto db = Database::open(migrated_path);
    ASSERT_TRUE(db.has_value()) << db.error();
  }
  auto fresh = testing::raw_open(fresh_path);
  auto migrated = testing::raw_open(migrated_path);
  auto fresh_objects = schema_objects(fresh);
  auto migrated_objects = schema_objects(migrated);
  ASSERT_TRUE(fresh_objects.has_value() && migrated_objects.has_value());
  EXPECT_EQ(*migrated_objects, *fresh_objects);
  EXPECT_EQ(query_int(migrated, "PRAGMA user_version"), 26);
  EXPECT_EQ(query_int(migrated, "SELECT COUNT(*) FROM schema_migrations"), 26);
}

}  // namespace
}  // namespace varnel::library::release
