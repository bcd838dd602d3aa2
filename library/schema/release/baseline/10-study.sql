-- Study library: schema bookkeeping, settings, decks, notes, cards, templates,
-- tags, the card search index, editor drafts, scheduling, practice sessions,
-- review history and deletions.

-- One row per fact about the schema itself; 'schema_lineage' names the lineage.
CREATE TABLE schema_metadata (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
) STRICT;

-- One row per applied schema step of the library's lineage.
CREATE TABLE schema_migrations (
  version INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  checksum TEXT NOT NULL,
  applied_at INTEGER NOT NULL
) STRICT;

-- One row per applied data repair of the older lineage; empty in a release library.
CREATE TABLE data_repairs (
  version INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  checksum TEXT NOT NULL,
  applied_at INTEGER NOT NULL,
  changed_rows INTEGER NOT NULL DEFAULT 0 CHECK (changed_rows >= 0)
) STRICT;

-- One row per stored application setting, its value as JSON text.
CREATE TABLE app_settings (
  key TEXT PRIMARY KEY,
  value_json TEXT NOT NULL,
  updated_at INTEGER NOT NULL
) STRICT;

-- The single row whose revision guards the order and filing of subjects and decks.
CREATE TABLE library_organization (
  singleton_id INTEGER PRIMARY KEY NOT NULL CHECK (singleton_id = 1),
  revision INTEGER NOT NULL CHECK (revision >= 1),
  updated_at INTEGER NOT NULL
) STRICT;

-- One row per deck folder of the deck library.
CREATE TABLE deck_folders (
  id TEXT PRIMARY KEY NOT NULL CHECK (length(id) >= 1),
  name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 120),
  sort_order INTEGER NOT NULL DEFAULT 0 CHECK (sort_order >= 0),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1)
) STRICT;

CREATE INDEX deck_folders_sort ON deck_folders (sort_order, name COLLATE NOCASE, id);

-- One row per deck: the learner's named container of notes and their cards.
CREATE TABLE decks (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 200),
  description TEXT NOT NULL DEFAULT '' CHECK (length(description) <= 2000),
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  archived_at INTEGER,
  deleted_at INTEGER,
  revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1),
  folder_id TEXT REFERENCES deck_folders(id) ON DELETE SET NULL
) STRICT;

CREATE INDEX decks_active_sort ON decks (deleted_at, archived_at, sort_order, name COLLATE NOCASE);
CREATE INDEX decks_folder_sort ON decks (deleted_at, archived_at, folder_id, sort_order, name COLLATE NOCASE);

-- Visible deck changes raise the library organisation revision, so a stale
-- deck library screen cannot reorganise what it no longer shows.
CREATE TRIGGER deck_library_revision_after_insert
AFTER INSERT ON decks
BEGIN
  UPDATE library_organization
  SET revision = revision + 1,
      updated_at = max(updated_at, NEW.updated_at)
  WHERE singleton_id = 1;
END;

CREATE TRIGGER deck_library_revision_after_delete
AFTER DELETE ON decks
BEGIN
  UPDATE library_organization
  SET revision = revision + 1,
      updated_at = max(updated_at, OLD.updated_at)
  WHERE singleton_id = 1;
END;

CREATE TRIGGER deck_library_revision_after_visibility_change
AFTER UPDATE OF deleted_at, archived_at ON decks
WHEN OLD.deleted_at IS NOT NEW.deleted_at OR OLD.archived_at IS NOT NEW.archived_at
BEGIN
  UPDATE library_organization
  SET revision = revision + 1,
      updated_at = max(updated_at, NEW.updated_at)
  WHERE singleton_id = 1;
END;

-- One row per note: what the learner writes (Basic, Fill-in-the-blank or an interactive question).
CREATE TABLE notes (
  id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 32),
  deck_id TEXT NOT NULL REFERENCES decks(id) ON DELETE CASCADE,
  note_type TEXT NOT NULL DEFAULT 'basic' CHECK (note_type IN ('basic', 'cloze', 'interactive')),
  content_format TEXT NOT NULL DEFAULT 'tiptap-json' CHECK (content_format IN ('tiptap-json', 'question-json')),
  content_schema_version INTEGER NOT NULL DEFAULT 1 CHECK (content_schema_version = 1),
  front_doc TEXT,
  back_doc TEXT,
  front_text TEXT NOT NULL,
  back_text TEXT NOT NULL,
  duplicate_hash TEXT NOT NULL DEFAULT '',
  reverse_enabled INTEGER NOT NULL DEFAULT 0 CHECK (reverse_enabled IN (0, 1)),
  cloze_source TEXT NOT NULL DEFAULT '',
  cloze_mode TEXT DEFAULT 'one_at_a_time' CHECK (cloze_mode IN ('one_at_a_time', 'all_together')),
  question_definition TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1),
  CHECK (
    (note_type IN ('basic', 'cloze')
      AND content_format = 'tiptap-json'
      AND front_doc IS NOT NULL AND back_doc IS NOT NULL
      AND question_definition IS NULL)
    OR
    (note_type = 'interactive'
      AND content_format = 'question-json'
      AND front_doc IS NULL AND back_doc IS NULL
      AND reverse_enabled = 0 AND cloze_source = ''
      AND question_definition IS NOT NULL
      AND length(CAST(question_definition AS BLOB)) <= 1000000
      AND CASE WHEN json_valid(question_definition)
        THEN json_type(question_definition) = 'object'
          AND json_extract(question_definition, '$.schemaVersion') IS 1
        ELSE 0 END)
  )
) STRICT;

CREATE INDEX notes_deck_active_idx ON notes (deck_id, deleted_at);
CREATE INDEX notes_deck_duplicate_idx ON notes (deck_id, duplicate_hash) WHERE deleted_at IS NULL;

-- One row per card: what the learner studies, identified within its note by direction and ordinal.
CREATE TABLE cards (
  id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 32),
  note_id TEXT NOT NULL REFERENCES notes(id) ON DELETE CASCADE,
  deck_id TEXT NOT NULL REFERENCES decks(id) ON DELETE CASCADE,
  direction TEXT NOT NULL DEFAULT 'forward' CHECK (direction IN ('forward', 'reverse')),
  template_ordinal INTEGER NOT NULL DEFAULT 0 CHECK (template_ordinal >= 0),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  suspended_at INTEGER,
  buried_until INTEGER,
  archive_suspended_at INTEGER,
  deleted_at INTEGER,
  UNIQUE (note_id, direction, template_ordinal)
) STRICT;

CREATE INDEX cards_deck_active_idx ON cards (deck_id, deleted_at);
CREATE INDEX cards_studyability_idx ON cards (deleted_at, suspended_at, archive_suspended_at, deck_id);
CREATE INDEX cards_buried_until_idx ON cards (buried_until) WHERE buried_until IS NOT NULL;

-- One row per card of an interactive note: the question presentation the card shows.
CREATE TABLE card_question_presentations (
  card_id TEXT PRIMARY KEY NOT NULL REFERENCES cards(id) ON DELETE CASCADE,
  note_id TEXT NOT NULL REFERENCES notes(id) ON DELETE CASCADE,
  question_key TEXT NOT NULL CHECK (length(question_key) BETWEEN 1 AND 64),
  UNIQUE (note_id, question_key)
) STRICT;

CREATE TRIGGER card_question_presentation_insert
BEFORE INSERT ON card_question_presentations
WHEN NOT EXISTS (
  SELECT 1
  FROM cards c
  JOIN notes n ON n.id = c.note_id
  WHERE c.id = NEW.card_id
    AND c.note_id = NEW.note_id
    AND c.direction = 'forward'
    AND n.note_type = 'interactive'
)
BEGIN
  SELECT RAISE(ABORT, 'Question presentation must belong to its interactive note');
END;

-- A card stays bound to its question key for good, so its history stays with that question.
CREATE TRIGGER card_question_presentation_identity
BEFORE UPDATE ON card_question_presentations
WHEN OLD.card_id IS NOT NEW.card_id
  OR OLD.note_id IS NOT NEW.note_id
  OR OLD.question_key IS NOT NEW.question_key
BEGIN
  SELECT RAISE(ABORT, 'Question presentation identity is immutable');
END;

-- One row per managed image or media file that a note's content uses, per side.
CREATE TABLE note_assets (
  note_id TEXT NOT NULL REFERENCES notes(id) ON DELETE CASCADE,
  asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE RESTRICT,
  side TEXT NOT NULL CHECK (side IN ('front', 'back', 'content')),
  PRIMARY KEY (note_id, asset_id, side)
) STRICT;

CREATE INDEX note_assets_asset_idx ON note_assets (asset_id);

-- One row per distinct tag of the library.
CREATE TABLE tags (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 64),
  normalized_name TEXT NOT NULL UNIQUE CHECK (length(trim(normalized_name)) BETWEEN 1 AND 64),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
) STRICT;

-- One row per tag on a note.
CREATE TABLE note_tags (
  note_id TEXT NOT NULL REFERENCES notes(id) ON DELETE CASCADE,
  tag_id TEXT NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
  PRIMARY KEY (note_id, tag_id)
) STRICT;

CREATE INDEX note_tags_tag_idx ON note_tags (tag_id, note_id);

-- Full-text index of card search: one row per live note of an active deck, keyed by the note's rowid.
CREATE VIRTUAL TABLE card_search_fts USING fts5(
  note_id UNINDEXED,
  deck_id UNINDEXED,
  question,
  answer,
  tags,
  tokenize = 'unicode61 remove_diacritics 2'
);

CREATE TRIGGER notes_search_after_insert
AFTER INSERT ON notes
WHEN NEW.deleted_at IS NULL
BEGIN
  INSERT INTO card_search_fts(rowid, note_id, deck_id, question, answer, tags)
  VALUES (NEW.rowid, NEW.id, NEW.deck_id, NEW.front_text, NEW.back_text, '');
END;

CREATE TRIGGER notes_search_after_update
AFTER UPDATE OF deck_id, front_text, back_text, deleted_at ON notes
BEGIN
  DELETE FROM card_search_fts WHERE rowid = OLD.rowid;
  INSERT INTO card_search_fts(rowid, note_id, deck_id, question, answer, tags)
  SELECT NEW.rowid, NEW.id, NEW.deck_id, NEW.front_text, NEW.back_text,
    COALESCE((
      SELECT group_concat(t.name, ' ') FROM note_tags nt JOIN tags t ON t.id = nt.tag_id
      WHERE nt.note_id = NEW.id
    ), '')
  WHERE NEW.deleted_at IS NULL AND EXISTS (
    SELECT 1 FROM decks d WHERE d.id = NEW.deck_id
    AND d.deleted_at IS NULL AND d.archived_at IS NULL);
END;

CREATE TRIGGER notes_search_after_delete
AFTER DELETE ON notes
BEGIN
  DELETE FROM card_search_fts WHERE rowid = OLD.rowid;
END;

CREATE TRIGGER note_tags_search_after_insert
AFTER INSERT ON note_tags
BEGIN
  UPDATE card_search_fts SET tags = COALESCE((
    SELECT group_concat(t.name, ' ') FROM note_tags nt JOIN tags t ON t.id = nt.tag_id
    WHERE nt.note_id = NEW.note_id
  ), '')
  WHERE rowid = (SELECT rowid FROM notes WHERE id = NEW.note_id);
END;

CREATE TRIGGER note_tags_search_after_delete
AFTER DELETE ON note_tags
BEGIN
  UPDATE card_search_fts SET tags = COALESCE((
    SELECT group_concat(t.name, ' ') FROM note_tags nt JOIN tags t ON t.id = nt.tag_id
    WHERE nt.note_id = OLD.note_id
  ), '')
  WHERE rowid = (SELECT rowid FROM notes WHERE id = OLD.note_id);
END;

CREATE TRIGGER tags_search_after_update
AFTER UPDATE OF name ON tags
BEGIN
  UPDATE card_search_fts SET tags = COALESCE((
    SELECT group_concat(t.name, ' ') FROM note_tags nt JOIN tags t ON t.id = nt.tag_id
    WHERE nt.note_id = card_search_fts.note_id
  ), '')
  WHERE note_id IN (SELECT note_id FROM note_tags WHERE tag_id = NEW.id);
END;

-- One row per user card template.
CREATE TABLE card_templates (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 80),
  normalized_name TEXT NOT NULL CHECK (length(trim(normalized_name)) BETWEEN 1 AND 80),
  description TEXT NOT NULL DEFAULT '' CHECK (length(description) <= 2000),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1)
) STRICT;

CREATE UNIQUE INDEX card_templates_active_name_idx ON card_templates (normalized_name) WHERE deleted_at IS NULL;

-- One row per named field of a card template.
CREATE TABLE card_template_fields (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  template_id TEXT NOT NULL REFERENCES card_templates(id) ON DELETE CASCADE,
  name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 64),
  normalized_name TEXT NOT NULL CHECK (length(trim(normalized_name)) BETWEEN 1 AND 64),
  description TEXT NOT NULL DEFAULT '' CHECK (length(description) <= 500),
  position INTEGER NOT NULL CHECK (position >= 0),
  UNIQUE (template_id, normalized_name),
  UNIQUE (template_id, position)
) STRICT;

CREATE INDEX card_template_fields_template_idx ON card_template_fields (template_id, position);

-- One row per card rule of a card template: its question and answer layouts.
CREATE TABLE card_template_rules (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  template_id TEXT NOT NULL REFERENCES card_templates(id) ON DELETE CASCADE,
  name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 80),
  position INTEGER NOT NULL CHECK (position >= 0),
  front_doc TEXT,
  back_doc TEXT,
  UNIQUE (template_id, name),
  UNIQUE (template_id, position)
) STRICT;

CREATE INDEX card_template_rules_template_idx ON card_template_rules (template_id, position);

CREATE TRIGGER template_rules_canonical_docs_before_insert
BEFORE INSERT ON card_template_rules
WHEN NEW.front_doc IS NULL OR NEW.back_doc IS NULL
BEGIN
  SELECT RAISE(ABORT, 'template layouts are required');
END;

CREATE TRIGGER template_rules_canonical_docs_before_update
BEFORE UPDATE OF front_doc, back_doc ON card_template_rules
WHEN NEW.front_doc IS NULL OR NEW.back_doc IS NULL
BEGIN
  SELECT RAISE(ABORT, 'template layouts are required');
END;

-- One row per image that a card template's layouts use.
CREATE TABLE card_template_assets (
  template_id TEXT NOT NULL REFERENCES card_templates(id) ON DELETE CASCADE,
  asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE RESTRICT,
  PRIMARY KEY (template_id, asset_id)
) STRICT;

CREATE INDEX card_template_assets_asset_idx ON card_template_assets (asset_id);

-- One row per crash-safe editor draft.
CREATE TABLE editor_drafts (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  open_operation_id TEXT NOT NULL UNIQUE CHECK (length(open_operation_id) = 32),
  draft_kind TEXT NOT NULL CHECK (draft_kind IN ('card', 'template', 'bulk_cards', 'ai_profile')),
  target_entity_id TEXT,
  context_entity_id TEXT,
  base_revision INTEGER CHECK (base_revision IS NULL OR base_revision >= 1),
  payload_schema_version INTEGER NOT NULL CHECK (payload_schema_version >= 1),
  payload_json TEXT NOT NULL,
  payload_sha256 TEXT NOT NULL CHECK (length(payload_sha256) = 64),
  revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1),
  state TEXT NOT NULL CHECK (state IN ('active', 'committed', 'discarded', 'conflicted')),
  asset_draft_id TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  last_opened_at INTEGER NOT NULL,
  committed_at INTEGER,
  discarded_at INTEGER,
  conflicted_at INTEGER,
  CHECK (asset_draft_id IS NULL OR draft_kind IN ('card', 'template')),
  CHECK (committed_at IS NULL OR discarded_at IS NULL),
  CHECK (committed_at IS NULL OR conflicted_at IS NULL),
  CHECK (discarded_at IS NULL OR conflicted_at IS NULL)
) STRICT;

CREATE INDEX editor_drafts_active_context_idx ON editor_drafts (draft_kind, context_entity_id, updated_at DESC) WHERE state = 'active';
CREATE UNIQUE INDEX editor_drafts_active_target_idx ON editor_drafts (draft_kind, target_entity_id) WHERE state = 'active' AND target_entity_id IS NOT NULL;
CREATE INDEX editor_drafts_state_updated_idx ON editor_drafts (state, updated_at DESC);

-- One row per managed image that an editor draft's payload uses.
CREATE TABLE editor_draft_assets (
  draft_id TEXT NOT NULL REFERENCES editor_drafts(id) ON DELETE CASCADE,
  asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE RESTRICT,
  PRIMARY KEY (draft_id, asset_id)
) STRICT;

CREATE INDEX editor_draft_assets_asset_idx ON editor_draft_assets (asset_id);

-- One row per committed interactive question save: the receipt a retry returns.
CREATE TABLE question_note_writes (
  operation_id TEXT PRIMARY KEY CHECK (length(operation_id) = 32),
  request_hash TEXT NOT NULL CHECK (length(request_hash) = 64),
  note_id TEXT NOT NULL CHECK (length(note_id) = 32),
  note_revision INTEGER NOT NULL CHECK (note_revision >= 1),
  card_ids_json TEXT NOT NULL CHECK (
    length(card_ids_json) <= 4096
    AND CASE WHEN json_valid(card_ids_json) THEN json_type(card_ids_json) = 'array' ELSE 0 END),
  committed_at INTEGER NOT NULL
) STRICT;

-- One row per card: its FSRS memory state and next due time.
CREATE TABLE card_schedules (
  card_id TEXT PRIMARY KEY REFERENCES cards(id) ON DELETE CASCADE,
  state INTEGER NOT NULL CHECK (state BETWEEN 0 AND 3),
  due_at INTEGER NOT NULL,
  stability REAL NOT NULL DEFAULT 0.0 CHECK (stability >= 0.0),
  difficulty REAL NOT NULL DEFAULT 0.0 CHECK (difficulty >= 0.0),
  elapsed_days INTEGER NOT NULL DEFAULT 0 CHECK (elapsed_days >= 0),
  scheduled_days INTEGER NOT NULL DEFAULT 0 CHECK (scheduled_days >= 0),
  reps INTEGER NOT NULL DEFAULT 0 CHECK (reps >= 0),
  lapses INTEGER NOT NULL DEFAULT 0 CHECK (lapses >= 0),
  last_review_at INTEGER NOT NULL,
  scheduler_name TEXT NOT NULL,
  scheduler_version TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1)
) STRICT;

CREATE INDEX card_schedules_due_idx ON card_schedules (due_at, state);

-- One row per practice session: a fixed, ordered list of cards chosen at its start.
CREATE TABLE practice_sessions (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  selected_deck_ids_json TEXT NOT NULL,
  shuffle INTEGER NOT NULL CHECK (shuffle IN (0, 1)),
  card_count INTEGER NOT NULL CHECK (card_count >= 0),
  viewed_count INTEGER NOT NULL DEFAULT 0 CHECK (viewed_count >= 0),
  revealed_count INTEGER NOT NULL DEFAULT 0 CHECK (revealed_count >= 0),
  started_at INTEGER NOT NULL,
  completed_at INTEGER,
  rated_count INTEGER NOT NULL DEFAULT 0 CHECK (rated_count >= 0),
  correct_count INTEGER NOT NULL DEFAULT 0 CHECK (correct_count >= 0),
  mode TEXT NOT NULL DEFAULT 'scheduled' CHECK (mode IN ('scheduled', 'extra', 'custom')),
  start_operation_id TEXT CHECK (start_operation_id IS NULL OR length(start_operation_id) = 32),
  start_request_fingerprint TEXT,
  selected_tag_ids_json TEXT NOT NULL DEFAULT '[]'
) STRICT;

CREATE UNIQUE INDEX practice_sessions_start_operation_idx ON practice_sessions (start_operation_id) WHERE start_operation_id IS NOT NULL;
CREATE INDEX practice_sessions_started_idx ON practice_sessions (started_at DESC);

-- One row per card of a practice session, with its progress in the session.
CREATE TABLE practice_session_cards (
  session_id TEXT NOT NULL REFERENCES practice_sessions(id) ON DELETE CASCADE,
  card_id TEXT NOT NULL REFERENCES cards(id) ON DELETE RESTRICT,
  position INTEGER NOT NULL CHECK (position >= 0),
  viewed_at INTEGER,
  revealed_at INTEGER,
  rated_at INTEGER,
  rating INTEGER CHECK (rating IS NULL OR rating BETWEEN 1 AND 4),
  response_time_ms INTEGER CHECK (response_time_ms IS NULL OR response_time_ms >= 0),
  presentation_variant TEXT NOT NULL DEFAULT '' CHECK (length(presentation_variant) <= 64),
  dismissed_at INTEGER,
  disposition TEXT CHECK (disposition IS NULL OR disposition IN ('buried', 'suspended')),
  PRIMARY KEY (session_id, card_id),
  UNIQUE (session_id, position)
) STRICT;

-- One row per captured interactive question instance and the learner's attempt at it.
CREATE TABLE question_attempts (
  instance_id TEXT PRIMARY KEY CHECK (length(instance_id) = 32),
  session_id TEXT REFERENCES practice_sessions(id) ON DELETE SET NULL,
  card_id TEXT NOT NULL REFERENCES cards(id) ON DELETE CASCADE,
  note_id TEXT NOT NULL REFERENCES notes(id) ON DELETE CASCADE,
  question_kind TEXT NOT NULL CHECK (question_kind IN (
    'single_choice', 'select_all', 'true_false', 'matching', 'grouping', 'ordering', 'image_occlusion')),
  instance_hash TEXT NOT NULL CHECK (length(instance_hash) = 64),
  revision INTEGER NOT NULL CHECK (revision >= 1),
  phase TEXT NOT NULL CHECK (phase IN ('answering', 'checked', 'revealed')),
  assisted INTEGER NOT NULL CHECK (assisted IN (0, 1)),
  checkpoint_json TEXT NOT NULL CHECK (
    json_valid(checkpoint_json) AND length(CAST(checkpoint_json AS BLOB)) <= 4000000),
  first_checked_at INTEGER CHECK (first_checked_at IS NULL OR first_checked_at >= 0),
  verdict TEXT CHECK (verdict IS NULL OR verdict IN ('correct', 'incorrect', 'incomplete')),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  UNIQUE (session_id, card_id),
  CHECK (CASE WHEN json_valid(checkpoint_json)
    THEN json_extract(checkpoint_json, '$.revision') IS revision
      AND json_extract(checkpoint_json, '$.assisted') IS assisted
      AND json_extract(checkpoint_json, '$.state.phase') IS phase
    ELSE 0 END),
  CHECK (
    (phase = 'answering' AND first_checked_at IS NULL AND verdict IS NULL)
    OR (phase = 'checked' AND first_checked_at IS NOT NULL AND verdict IS NOT NULL)
    OR (phase = 'revealed' AND first_checked_at IS NOT NULL AND verdict IS NULL)
  )
) STRICT;

CREATE INDEX question_attempts_card_idx ON question_attempts (card_id, created_at);
CREATE INDEX question_attempts_note_idx ON question_attempts (note_id);
CREATE INDEX question_attempts_results_idx ON question_attempts (first_checked_at, question_kind, verdict);

-- One row per managed image that a captured question instance retains.
CREATE TABLE question_attempt_assets (
  instance_id TEXT NOT NULL REFERENCES question_attempts(instance_id) ON DELETE CASCADE,
  asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE RESTRICT,
  PRIMARY KEY (instance_id, asset_id)
) STRICT;

CREATE INDEX question_attempt_assets_asset_idx ON question_attempt_assets (asset_id);

-- One row per session card: the card as it was frozen when the session started.
CREATE TABLE practice_session_card_snapshots (
  session_id TEXT NOT NULL REFERENCES practice_sessions(id) ON DELETE CASCADE,
  card_id TEXT NOT NULL CHECK (length(card_id) = 32),
  note_id TEXT NOT NULL CHECK (length(note_id) = 32),
  note_revision INTEGER NOT NULL CHECK (note_revision >= 1),
  owner_deck_id_at_capture TEXT NOT NULL CHECK (length(owner_deck_id_at_capture) = 32),
  captured_deck_name TEXT NOT NULL,
  direction TEXT NOT NULL CHECK (direction IN ('forward', 'reverse')),
  card_type TEXT NOT NULL CHECK (card_type IN (
    'basic', 'cloze', 'single_choice', 'select_all', 'true_false', 'matching', 'grouping', 'ordering',
    'image_occlusion')),
  card_label TEXT NOT NULL,
  presentation_variant TEXT NOT NULL,
  front_doc_json TEXT,
  back_doc_json TEXT,
  front_text TEXT NOT NULL,
  back_text TEXT NOT NULL,
  question_excerpt TEXT NOT NULL,
  question_text_hash TEXT NOT NULL CHECK (length(question_text_hash) = 64),
  question_was_truncated INTEGER NOT NULL CHECK (question_was_truncated IN (0, 1)),
  captured_at INTEGER NOT NULL,
  question_instance_id TEXT REFERENCES question_attempts(instance_id) ON DELETE CASCADE,
  PRIMARY KEY (session_id, card_id),
  CHECK (
    (card_type IN ('basic', 'cloze')
      AND front_doc_json IS NOT NULL AND back_doc_json IS NOT NULL
      AND question_instance_id IS NULL)
    OR (card_type NOT IN ('basic', 'cloze')
      AND front_doc_json IS NULL AND back_doc_json IS NULL
      AND question_instance_id IS NOT NULL)
  )
) STRICT;

CREATE INDEX practice_session_card_snapshots_session_position_idx ON practice_session_card_snapshots (session_id, card_id);

-- One row per tag that a session card's note carried when the session started.
CREATE TABLE practice_session_card_tag_snapshots (
  session_id TEXT NOT NULL,
  card_id TEXT NOT NULL CHECK (length(card_id) = 32),
  tag_id TEXT NOT NULL CHECK (length(tag_id) = 32),
  tag_name TEXT NOT NULL,
  PRIMARY KEY (session_id, card_id, tag_id),
  FOREIGN KEY (session_id, card_id)
    REFERENCES practice_session_card_snapshots(session_id, card_id) ON DELETE CASCADE
) STRICT;

CREATE INDEX practice_session_card_tag_snapshots_tag_idx ON practice_session_card_tag_snapshots (tag_id, session_id, card_id);

-- One row per rating of a practice card: the permanent review event.
CREATE TABLE review_events (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  submission_id TEXT NOT NULL UNIQUE CHECK (length(submission_id) = 32),
  session_id TEXT REFERENCES practice_sessions(id) ON DELETE SET NULL,
  card_id TEXT NOT NULL REFERENCES cards(id) ON DELETE RESTRICT,
  reviewed_at INTEGER NOT NULL,
  rating INTEGER NOT NULL CHECK (rating BETWEEN 1 AND 4),
  answer_correct INTEGER NOT NULL CHECK (answer_correct IN (0, 1)),
  confidence TEXT NOT NULL CHECK (confidence IN (
    'wrong', 'not_confident', 'somewhat_confident', 'very_confident')),
  response_time_ms INTEGER NOT NULL CHECK (response_time_ms BETWEEN 0 AND 86400000),
  state_before INTEGER NOT NULL CHECK (state_before BETWEEN 0 AND 3),
  state_after INTEGER NOT NULL CHECK (state_after BETWEEN 0 AND 3),
  due_before INTEGER NOT NULL,
  due_after INTEGER NOT NULL,
  stability_before REAL NOT NULL CHECK (stability_before >= 0.0),
  stability_after REAL NOT NULL CHECK (stability_after >= 0.0),
  difficulty_before REAL NOT NULL CHECK (difficulty_before >= 0.0),
  difficulty_after REAL NOT NULL CHECK (difficulty_after >= 0.0),
  scheduled_days_before INTEGER NOT NULL CHECK (scheduled_days_before >= 0),
  scheduled_days_after INTEGER NOT NULL CHECK (scheduled_days_after >= 0),
  scheduler_name TEXT NOT NULL,
  scheduler_version TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  request_fingerprint TEXT,
  result_completed INTEGER CHECK (result_completed IS NULL OR result_completed IN (0, 1)),
  result_rated_count INTEGER CHECK (result_rated_count IS NULL OR result_rated_count >= 0),
  result_correct_count INTEGER CHECK (result_correct_count IS NULL OR result_correct_count >= 0)
) STRICT;

CREATE INDEX review_events_card_reviewed_idx ON review_events (card_id, reviewed_at DESC);
CREATE INDEX review_events_card_reviewed_created_idx ON review_events (card_id, reviewed_at DESC, created_at DESC, id DESC);
CREATE INDEX review_events_reviewed_idx ON review_events (reviewed_at DESC);

-- One row per review event that rests on a question attempt.
CREATE TABLE question_review_links (
  review_event_id TEXT PRIMARY KEY REFERENCES review_events(id) ON DELETE CASCADE,
  instance_id TEXT NOT NULL UNIQUE REFERENCES question_attempts(instance_id) ON DELETE CASCADE,
  override_reason TEXT CHECK (override_reason IS NULL OR length(trim(override_reason)) BETWEEN 1 AND 2000)
) STRICT;

-- One row per question remediation operation: the graded answer a retry returns.
CREATE TABLE question_remediation_attempts (
  operation_id TEXT PRIMARY KEY CHECK (length(operation_id) = 32),
  instance_id TEXT NOT NULL REFERENCES question_attempts(instance_id) ON DELETE CASCADE,
  request_hash TEXT NOT NULL CHECK (length(request_hash) = 64),
  answer_json TEXT NOT NULL CHECK (
    json_valid(answer_json) AND length(CAST(answer_json AS BLOB)) <= 16384),
  evaluation_json TEXT NOT NULL CHECK (
    json_valid(evaluation_json) AND length(CAST(evaluation_json AS BLOB)) <= 2000000),
  created_at INTEGER NOT NULL
) STRICT;

CREATE INDEX question_remediation_instance_idx ON question_remediation_attempts (instance_id, created_at);

-- One row per attributed review event: the card, deck and question as the learner saw them.
CREATE TABLE review_event_attributions (
  review_event_id TEXT PRIMARY KEY REFERENCES review_events(id) ON DELETE CASCADE,
  reviewed_at INTEGER NOT NULL,
  review_local_date TEXT NOT NULL CHECK (review_local_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  time_zone_id TEXT NOT NULL,
  utc_offset_minutes INTEGER NOT NULL CHECK (utc_offset_minutes BETWEEN -1440 AND 1440),
  card_id TEXT NOT NULL CHECK (length(card_id) = 32),
  note_id TEXT NOT NULL CHECK (length(note_id) = 32),
  note_revision INTEGER NOT NULL CHECK (note_revision >= 1),
  owner_deck_id_at_review TEXT NOT NULL CHECK (length(owner_deck_id_at_review) = 32),
  captured_deck_name TEXT NOT NULL,
  direction TEXT NOT NULL CHECK (direction IN ('forward', 'reverse')),
  card_type TEXT NOT NULL CHECK (card_type IN (
    'basic', 'cloze', 'single_choice', 'select_all', 'true_false', 'matching', 'grouping', 'ordering',
    'image_occlusion')),
  card_label TEXT NOT NULL,
  presentation_variant TEXT NOT NULL,
  question_excerpt TEXT NOT NULL,
  question_text_hash TEXT NOT NULL CHECK (length(question_text_hash) = 64),
  question_was_truncated INTEGER NOT NULL CHECK (question_was_truncated IN (0, 1)),
  attribution_source TEXT NOT NULL CHECK (attribution_source IN ('captured', 'legacy_current_state_backfill'))
) STRICT;

CREATE INDEX review_event_attributions_capture_deck_idx ON review_event_attributions (owner_deck_id_at_review, review_local_date, reviewed_at DESC);
CREATE INDEX review_event_attributions_card_date_idx ON review_event_attributions (card_id, review_local_date, reviewed_at DESC);
CREATE INDEX review_event_attributions_local_date_idx ON review_event_attributions (review_local_date, reviewed_at DESC, review_event_id);

-- One row per tag that the reviewed card's note carried at the review, with its name then.
CREATE TABLE review_event_tag_attributions (
  review_event_id TEXT NOT NULL REFERENCES review_event_attributions(review_event_id) ON DELETE CASCADE,
  tag_id TEXT NOT NULL CHECK (length(tag_id) = 32),
  tag_name TEXT NOT NULL,
  PRIMARY KEY (review_event_id, tag_id)
) STRICT;

CREATE INDEX review_event_tag_attributions_tag_idx ON review_event_tag_attributions (tag_id, review_event_id);

-- One row per applied manual schedule action (suspend, resume, bury, unbury, reset, reschedule).
CREATE TABLE schedule_action_operations (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  request_fingerprint TEXT,
  session_id TEXT REFERENCES practice_sessions(id) ON DELETE SET NULL,
  action TEXT NOT NULL CHECK (action IN ('suspend', 'resume', 'bury', 'unbury', 'reset', 'reschedule')),
  due_at INTEGER,
  requested_count INTEGER NOT NULL CHECK (requested_count BETWEEN 1 AND 10000),
  changed_count INTEGER NOT NULL CHECK (changed_count >= 0),
  unchanged_count INTEGER NOT NULL CHECK (unchanged_count >= 0),
  rejected_count INTEGER NOT NULL CHECK (rejected_count >= 0),
  occurred_at INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  reschedule_intent_json TEXT,
  CHECK (changed_count + unchanged_count + rejected_count = requested_count),
  CHECK ((due_at IS NOT NULL) = (action = 'reschedule'))
) STRICT;

CREATE INDEX schedule_action_operations_time_idx ON schedule_action_operations (occurred_at DESC);

-- One row per card that a manual schedule action affected, with its state before and after.
CREATE TABLE schedule_action_events (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  operation_id TEXT NOT NULL REFERENCES schedule_action_operations(id) ON DELETE RESTRICT,
  session_id TEXT REFERENCES practice_sessions(id) ON DELETE SET NULL,
  card_id TEXT NOT NULL REFERENCES cards(id) ON DELETE RESTRICT,
  action TEXT NOT NULL CHECK (action IN ('suspend', 'resume', 'bury', 'unbury', 'reset', 'reschedule')),
  due_before INTEGER NOT NULL,
  due_after INTEGER NOT NULL,
  state_before INTEGER NOT NULL CHECK (state_before BETWEEN 0 AND 3),
  state_after INTEGER NOT NULL CHECK (state_after BETWEEN 0 AND 3),
  suspended_before INTEGER,
  suspended_after INTEGER,
  buried_until_before INTEGER,
  buried_until_after INTEGER,
  schedule_revision_before INTEGER NOT NULL CHECK (schedule_revision_before >= 1),
  schedule_revision_after INTEGER NOT NULL CHECK (schedule_revision_after >= 1),
  occurred_at INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  UNIQUE (operation_id, card_id)
) STRICT;

CREATE INDEX schedule_action_events_card_time_idx ON schedule_action_events (card_id, occurred_at DESC);
CREATE INDEX schedule_action_events_operation_idx ON schedule_action_events (operation_id);

-- One row per deletion of a deck or of a selection of notes; its id is the undo token.
CREATE TABLE deletion_operations (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  entity_kind TEXT NOT NULL CHECK (entity_kind IN ('deck', 'cards')),
  subject_label TEXT NOT NULL,
  deck_id TEXT,
  note_ids_json TEXT NOT NULL,
  card_ids_json TEXT NOT NULL,
  deleted_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  restored_at INTEGER,
  finalized_at INTEGER,
  created_at INTEGER NOT NULL,
  CHECK (expires_at >= deleted_at),
  CHECK (restored_at IS NULL OR restored_at >= deleted_at),
  CHECK (finalized_at IS NULL OR finalized_at >= deleted_at),
  CHECK (restored_at IS NULL OR finalized_at IS NULL)
) STRICT;

CREATE INDEX deletion_operations_expiry_idx ON deletion_operations (expires_at) WHERE restored_at IS NULL AND finalized_at IS NULL;

-- One row per deck import operation: the import ledger that makes a repeated import return its result.
CREATE TABLE deck_import_operations (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  request_fingerprint TEXT NOT NULL CHECK (length(request_fingerprint) = 64),
  package_format TEXT NOT NULL CHECK (package_format = 'veruzirav-sqlite'),
  package_version INTEGER NOT NULL CHECK (package_version >= 1),
  status TEXT NOT NULL CHECK (status IN ('pending', 'completed', 'failed')),
  result_deck_id TEXT,
  result_card_count INTEGER CHECK (result_card_count IS NULL OR result_card_count >= 0),
  result_asset_count INTEGER CHECK (result_asset_count IS NULL OR result_asset_count >= 0),
  error_code TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  completed_at INTEGER,
  CHECK (
    (status = 'completed'
      AND result_deck_id IS NOT NULL AND result_card_count IS NOT NULL
      AND result_asset_count IS NOT NULL AND completed_at IS NOT NULL
      AND error_code IS NULL)
    OR (status = 'pending'
      AND result_deck_id IS NULL AND result_card_count IS NULL
      AND result_asset_count IS NULL AND completed_at IS NULL
      AND error_code IS NULL)
    OR (status = 'failed'
      AND result_deck_id IS NULL AND result_card_count IS NULL
      AND result_asset_count IS NULL AND completed_at IS NULL
      AND error_code IS NOT NULL)
  )
) STRICT;

CREATE INDEX deck_import_operations_status_idx ON deck_import_operations (status, updated_at);

-- One row per document that belongs to a document collection.
CREATE TABLE document_collection_memberships (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  collection_id TEXT NOT NULL REFERENCES document_collections(id) ON DELETE CASCADE,
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1),
  UNIQUE (collection_id, document_id)
) STRICT;

CREATE INDEX document_collection_memberships_collection ON document_collection_memberships (collection_id, created_at, id);
CREATE INDEX document_collection_memberships_document ON document_collection_memberships (document_id, created_at, id);

-- One row per page range that a collection uses of one of its documents.
CREATE TABLE document_collection_ranges (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  membership_id TEXT NOT NULL REFERENCES document_collection_memberships(id) ON DELETE CASCADE,
  unit_kind TEXT NOT NULL CHECK (unit_kind IN (
    'page', 'slide', 'chapter', 'section', 'segment', 'image', 'time_segment')),
  start_unit INTEGER NOT NULL CHECK (start_unit >= 1),
  end_unit INTEGER NOT NULL,
  source_sha256 TEXT NOT NULL CHECK (length(source_sha256) = 64),
  created_at INTEGER NOT NULL,
  CHECK (end_unit >= start_unit),
  UNIQUE (membership_id, unit_kind, start_unit, end_unit)
) STRICT;

CREATE INDEX document_collection_ranges_membership ON document_collection_ranges (membership_id, start_unit, end_unit);

-- A collection's knowledge view is derived from its members and their ranges.
CREATE TRIGGER knowledge_collection_view_membership_insert
AFTER INSERT ON document_collection_memberships
BEGIN
  UPDATE knowledge_collection_views SET stale = 1 WHERE collection_id = NEW.collection_id;
END;

CREATE TRIGGER knowledge_collection_view_membership_update
AFTER UPDATE ON document_collection_memberships
BEGIN
  UPDATE knowledge_collection_views SET stale = 1
  WHERE collection_id IN (OLD.collection_id, NEW.collection_id);
END;

CREATE TRIGGER knowledge_collection_view_membership_delete
BEFORE DELETE ON document_collection_memberships
BEGIN
  UPDATE knowledge_collection_views SET stale = 1 WHERE collection_id = OLD.collection_id;
END;

CREATE TRIGGER knowledge_collection_view_range_insert
AFTER INSERT ON document_collection_ranges
BEGIN
  UPDATE knowledge_collection_views SET stale = 1
  WHERE collection_id = (
    SELECT m.collection_id FROM document_collection_memberships m WHERE m.id = NEW.membership_id);
END;

CREATE TRIGGER knowledge_collection_view_range_update
AFTER UPDATE ON document_collection_ranges
BEGIN
  UPDATE knowledge_collection_views SET stale = 1
  WHERE collection_id IN (
    SELECT m.collection_id FROM document_collection_memberships m
    WHERE m.id IN (OLD.membership_id, NEW.membership_id));
END;

CREATE TRIGGER knowledge_collection_view_range_delete
BEFORE DELETE ON document_collection_ranges
BEGIN
  UPDATE knowledge_collection_views SET stale = 1
  WHERE collection_id = (
    SELECT m.collection_id FROM document_collection_memberships m WHERE m.id = OLD.membership_id);
END;
