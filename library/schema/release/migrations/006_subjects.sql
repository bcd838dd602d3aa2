-- Subjects: deck folders and document collections become one list of subjects
-- (the rows of document_collections); decks and documents are filed under at
-- most one subject each, and collection copies fold back into their originals.
-- Every value written here follows from the rows present before the upgrade:
-- no clock and no random identifier are read.

-- Step 1: subjects do not nest.
DROP TRIGGER document_collections_one_level_insert;
DROP TRIGGER document_collections_one_level_update;
DROP INDEX document_collections_parent_order;
ALTER TABLE document_collections DROP COLUMN parent_id;

-- Step 2: each deck folder becomes a subject, or merges into the collection of the same name.
-- folder-to-subject mapping and subject order: filled in with the data rules

-- Step 3: a document is filed under at most one subject.
ALTER TABLE documents ADD COLUMN subject_id TEXT REFERENCES document_collections(id) ON DELETE SET NULL;
-- document subject assignment: filled in with the data rules

-- Step 4: one row per page range that a subject's study material uses of a filed document.
CREATE TABLE document_study_ranges (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  unit_kind TEXT NOT NULL CHECK (unit_kind IN (
    'page', 'slide', 'chapter', 'section', 'segment', 'image', 'time_segment')),
  start_unit INTEGER NOT NULL CHECK (start_unit >= 1),
  end_unit INTEGER NOT NULL,
  source_sha256 TEXT NOT NULL CHECK (length(source_sha256) = 64),
  created_at INTEGER NOT NULL,
  CHECK (end_unit >= start_unit),
  UNIQUE (document_id, unit_kind, start_unit, end_unit)
) STRICT;
-- range copy from the collection each document stays in: filled in with the data rules

-- Step 5: a deck is filed under at most one subject.
ALTER TABLE decks ADD COLUMN subject_id TEXT REFERENCES document_collections(id) ON DELETE SET NULL;
-- deck subject assignment: filled in with the data rules

-- Step 6: one row per retired collection-copy card and the card that carries its history on.
CREATE TABLE card_merges (
  retired_card_id TEXT PRIMARY KEY REFERENCES cards(id) ON DELETE CASCADE,
  surviving_card_id TEXT NOT NULL REFERENCES cards(id),
  retired_note_id TEXT NOT NULL REFERENCES notes(id) ON DELETE CASCADE,
  surviving_note_id TEXT NOT NULL REFERENCES notes(id),
  reason TEXT NOT NULL CHECK (reason IN ('collection_copy')),
  copied_at INTEGER NOT NULL,
  CHECK (retired_card_id <> surviving_card_id),
  CHECK (retired_note_id <> surviving_note_id)
) STRICT;

CREATE INDEX card_merges_surviving ON card_merges (surviving_card_id);

-- Merges are one level deep: a retired card never survives another merge and
-- a surviving card is never retired, so history moves at most one step.
CREATE TRIGGER card_merges_one_level_insert
BEFORE INSERT ON card_merges
WHEN EXISTS (SELECT 1 FROM card_merges m WHERE m.surviving_card_id = NEW.retired_card_id)
  OR EXISTS (SELECT 1 FROM card_merges m WHERE m.retired_card_id = NEW.surviving_card_id)
BEGIN
  SELECT RAISE(ABORT, 'card_merges_must_be_one_level');
END;

CREATE TRIGGER card_merges_one_level_update
BEFORE UPDATE OF retired_card_id, surviving_card_id ON card_merges
WHEN EXISTS (
    SELECT 1 FROM card_merges m
    WHERE m.surviving_card_id = NEW.retired_card_id AND m.retired_card_id <> OLD.retired_card_id)
  OR EXISTS (
    SELECT 1 FROM card_merges m
    WHERE m.retired_card_id = NEW.surviving_card_id AND m.retired_card_id <> OLD.retired_card_id)
BEGIN
  SELECT RAISE(ABORT, 'card_merges_must_be_one_level');
END;

-- The two cards of a merge are the same card of their notes: same direction and ordinal.
CREATE TRIGGER card_merges_identity_insert
BEFORE INSERT ON card_merges
WHEN NOT EXISTS (
  SELECT 1
  FROM cards r
  JOIN cards s ON s.id = NEW.surviving_card_id
  WHERE r.id = NEW.retired_card_id
    AND r.note_id = NEW.retired_note_id
    AND s.note_id = NEW.surviving_note_id
    AND r.direction = s.direction
    AND r.template_ordinal = s.template_ordinal
)
BEGIN
  SELECT RAISE(ABORT, 'card_merges_identity_mismatch');
END;

CREATE TRIGGER card_merges_identity_update
BEFORE UPDATE ON card_merges
WHEN NOT EXISTS (
  SELECT 1
  FROM cards r
  JOIN cards s ON s.id = NEW.surviving_card_id
  WHERE r.id = NEW.retired_card_id
    AND r.note_id = NEW.retired_note_id
    AND s.note_id = NEW.surviving_note_id
    AND r.direction = s.direction
    AND r.template_ordinal = s.template_ordinal
)
BEGIN
  SELECT RAISE(ABORT, 'card_merges_identity_mismatch');
END;
-- collection copy merges (merge rows, schedule winners, tags, retired copies, archived bundle decks): filled in with the data rules

-- Step 7: one record per subject, deck, document or note whose place the learner should check.
CREATE TABLE subject_filing_reviews (
  entity_kind TEXT NOT NULL CHECK (entity_kind IN ('subject', 'deck', 'document', 'note')),
  entity_id TEXT NOT NULL CHECK (length(entity_id) BETWEEN 1 AND 128),
  reason TEXT NOT NULL CHECK (reason IN (
    'same_name_not_merged',
    'bundle_of_several_collections',
    'moved_to_collection_subject',
    'documents_in_several_subjects',
    'moved_to_document_subject',
    'in_several_collections',
    'followed_generated_deck',
    'copy_edited',
    'original_missing',
    'original_archived',
    'card_mismatch',
    'ambiguous_origin',
    'sync_filing_conflict',
    'sync_edited_retired_copy')),
  detail_json TEXT NOT NULL DEFAULT '{}' CHECK (
    length(detail_json) <= 65536
    AND CASE WHEN json_valid(detail_json) THEN json_type(detail_json) = 'object' ELSE 0 END),
  dismissed_at INTEGER,
  PRIMARY KEY (entity_kind, entity_id)
) STRICT;
-- filing review records of the choices made above: filled in with the data rules

-- Step 8: retire deck folders and collection memberships.
DROP INDEX decks_folder_sort;
ALTER TABLE decks DROP COLUMN folder_id;
DROP TABLE deck_folders;
DROP TABLE document_collection_ranges;
DROP TABLE document_collection_memberships;

-- Every collection view was computed from memberships that no longer exist.
UPDATE knowledge_collection_views SET stale = 1;

CREATE INDEX decks_subject_sort ON decks (deleted_at, archived_at, subject_id, sort_order, name COLLATE NOCASE);
CREATE INDEX documents_subject ON documents (subject_id, title COLLATE NOCASE, id);

CREATE TRIGGER knowledge_collection_view_document_subject_change
AFTER UPDATE OF subject_id ON documents
WHEN OLD.subject_id IS NOT NEW.subject_id
BEGIN
  UPDATE knowledge_collection_views SET stale = 1
  WHERE collection_id IN (OLD.subject_id, NEW.subject_id);
END;

CREATE TRIGGER knowledge_collection_view_document_delete
BEFORE DELETE ON documents
WHEN OLD.subject_id IS NOT NULL
BEGIN
  UPDATE knowledge_collection_views SET stale = 1 WHERE collection_id = OLD.subject_id;
END;

-- A document that leaves every subject loses its ranges; a move between subjects keeps them.
CREATE TRIGGER document_study_ranges_follow_filing
AFTER UPDATE OF subject_id ON documents
WHEN OLD.subject_id IS NOT NULL AND NEW.subject_id IS NULL
BEGIN
  DELETE FROM document_study_ranges WHERE document_id = NEW.id;
END;

CREATE TRIGGER knowledge_collection_view_study_range_insert
AFTER INSERT ON document_study_ranges
BEGIN
  UPDATE knowledge_collection_views SET stale = 1
  WHERE collection_id = (SELECT d.subject_id FROM documents d WHERE d.id = NEW.document_id);
END;

CREATE TRIGGER knowledge_collection_view_study_range_update
AFTER UPDATE ON document_study_ranges
BEGIN
  UPDATE knowledge_collection_views SET stale = 1
  WHERE collection_id IN (
    SELECT d.subject_id FROM documents d WHERE d.id IN (OLD.document_id, NEW.document_id));
END;

CREATE TRIGGER knowledge_collection_view_study_range_delete
BEFORE DELETE ON document_study_ranges
BEGIN
  UPDATE knowledge_collection_views SET stale = 1
  WHERE collection_id = (SELECT d.subject_id FROM documents d WHERE d.id = OLD.document_id);
END;
-- temporary tables of the data steps: dropped here once the data rules fill them
