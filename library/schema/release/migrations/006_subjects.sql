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
-- Names compare trimmed of spaces and lower-cased; a folder merges only when its name is used by
-- exactly one folder and exactly one collection, and then the subject is that collection.
CREATE TEMP TABLE subjects_folders (
  folder_id TEXT PRIMARY KEY,
  name_key TEXT NOT NULL,
  position INTEGER NOT NULL UNIQUE,  -- 1-based place in the folders' library order
  merged_into TEXT,                  -- the collection it merges into
  subject_id TEXT
);

INSERT INTO subjects_folders (folder_id, name_key, position)
SELECT id, lower(trim(name)),
       row_number() OVER (ORDER BY sort_order, name COLLATE NOCASE, created_at, id)
FROM deck_folders;

UPDATE subjects_folders
SET merged_into = (
  SELECT c.id FROM document_collections c WHERE lower(trim(c.name)) = subjects_folders.name_key)
WHERE (SELECT COUNT(*) FROM subjects_folders f WHERE f.name_key = subjects_folders.name_key) = 1
  AND (SELECT COUNT(*) FROM document_collections c
       WHERE lower(trim(c.name)) = subjects_folders.name_key) = 1;

-- An unmerged folder keeps its id when it is 32 characters long; any other id becomes the first
-- 32 characters of its lowercase hexadecimal encoding, padded with '0'.
UPDATE subjects_folders
SET subject_id = CASE
  WHEN merged_into IS NOT NULL THEN merged_into
  WHEN length(folder_id) = 32 THEN folder_id
  ELSE substr(lower(hex(folder_id)) || '00000000000000000000000000000000', 1, 32)
END;

-- Two long folder ids that share their first 16 bytes, or a folder id that a collection already
-- has, would give two subjects one id and stop the upgrade. The first of them in library order
-- keeps the id; each later one ends in its place number instead.
CREATE TEMP TABLE subjects_id_clashes (folder_id TEXT PRIMARY KEY);

INSERT INTO subjects_id_clashes (folder_id)
SELECT f.folder_id
FROM subjects_folders f
WHERE f.merged_into IS NULL
  AND (EXISTS (SELECT 1 FROM document_collections c WHERE c.id = f.subject_id)
    OR EXISTS (SELECT 1 FROM subjects_folders o
               WHERE o.merged_into IS NULL AND o.subject_id = f.subject_id
                 AND o.position < f.position));

UPDATE subjects_folders
SET subject_id = substr(subject_id, 1, 24) || printf('%08x', position)
WHERE folder_id IN (SELECT folder_id FROM subjects_id_clashes);

-- Subject order: the folders in their library order, then the collections that no folder merged
-- with in their own order; the sort order is the place times 1000.
CREATE TEMP TABLE subjects_order (
  subject_id TEXT PRIMARY KEY,
  origin TEXT NOT NULL,  -- 'folder' for a subject made from an unmerged folder, else 'collection'
  name_key TEXT NOT NULL,
  sort_order INTEGER NOT NULL
);

INSERT INTO subjects_order (subject_id, origin, name_key, sort_order)
SELECT subject_id, CASE WHEN merged_into IS NULL THEN 'folder' ELSE 'collection' END, name_key,
       1000 * position
FROM subjects_folders;

INSERT INTO subjects_order (subject_id, origin, name_key, sort_order)
SELECT id, 'collection', lower(trim(name)),
       1000 * ((SELECT COUNT(*) FROM subjects_folders)
               + row_number() OVER (ORDER BY sort_order, name COLLATE NOCASE, created_at, id))
FROM document_collections
WHERE id NOT IN (SELECT merged_into FROM subjects_folders WHERE merged_into IS NOT NULL);

INSERT INTO document_collections (id, name, sort_order, created_at, updated_at, revision)
SELECT f.subject_id, trim(d.name), 1000 * f.position, d.created_at, d.updated_at, d.revision
FROM subjects_folders f
JOIN deck_folders d ON d.id = f.folder_id
WHERE f.merged_into IS NULL
ORDER BY f.position;

UPDATE document_collections
SET sort_order = (SELECT o.sort_order FROM subjects_order o WHERE o.subject_id = document_collections.id)
WHERE sort_order IS NOT (
  SELECT o.sort_order FROM subjects_order o WHERE o.subject_id = document_collections.id);

-- Step 3: a document is filed under at most one subject.
ALTER TABLE documents ADD COLUMN subject_id TEXT REFERENCES document_collections(id) ON DELETE SET NULL;
-- A document stays in the collection it joined first; a document in no collection follows the
-- subject of its live generated deck's folder.
CREATE TEMP TABLE subjects_documents (
  document_id TEXT PRIMARY KEY,
  subject_id TEXT NOT NULL,
  membership_id TEXT,             -- the membership it keeps, when it had any
  membership_count INTEGER NOT NULL,
  followed_deck_id TEXT           -- the generated deck that placed it
);

INSERT INTO subjects_documents (document_id, subject_id, membership_id, membership_count)
SELECT document_id, collection_id, id, membership_count
FROM (
  SELECT m.document_id, m.collection_id, m.id,
         row_number() OVER (PARTITION BY m.document_id ORDER BY m.created_at, m.id) AS joined,
         COUNT(*) OVER (PARTITION BY m.document_id) AS membership_count
  FROM document_collection_memberships m)
WHERE joined = 1;

INSERT INTO subjects_documents (document_id, subject_id, membership_count, followed_deck_id)
SELECT doc.id, f.subject_id, 0, deck.id
FROM documents doc
JOIN decks deck ON deck.id = doc.generated_deck_id AND deck.deleted_at IS NULL
JOIN subjects_folders f ON f.folder_id = deck.folder_id
WHERE doc.id NOT IN (SELECT document_id FROM subjects_documents);

UPDATE documents
SET subject_id = (SELECT s.subject_id FROM subjects_documents s WHERE s.document_id = documents.id)
WHERE id IN (SELECT document_id FROM subjects_documents);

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
-- The ranges of the membership a document keeps move over with their ids; the ranges of the
-- collections that lost it are dropped.
INSERT INTO document_study_ranges (
  id, document_id, unit_kind, start_unit, end_unit, source_sha256, created_at)
SELECT r.id, s.document_id, r.unit_kind, r.start_unit, r.end_unit, r.source_sha256, r.created_at
FROM document_collection_ranges r
JOIN subjects_documents s ON s.membership_id = r.membership_id
ORDER BY r.id;

-- Step 5: a deck is filed under at most one subject.
ALTER TABLE decks ADD COLUMN subject_id TEXT REFERENCES document_collections(id) ON DELETE SET NULL;
-- The candidate subjects of a deck, each list in its order: the collections of the study targets
-- whose bundle deck it is (by target creation, then id), and the subjects of the documents
-- linked to it (by link time, then subject id). A document_decks row gives a link its time; a
-- generated-deck link without one counts from the document's creation.
CREATE TEMP TABLE subjects_deck_candidates (
  deck_id TEXT NOT NULL,
  kind TEXT NOT NULL,  -- 'bundle' or 'documents'
  subject_id TEXT NOT NULL,
  rank INTEGER NOT NULL,
  PRIMARY KEY (deck_id, kind, subject_id)
);

INSERT INTO subjects_deck_candidates (deck_id, kind, subject_id, rank)
SELECT deck_id, 'bundle', collection_id,
       row_number() OVER (PARTITION BY deck_id ORDER BY created_at, id)
FROM study_targets
WHERE target_kind = 'collection' AND deck_id IS NOT NULL;

INSERT INTO subjects_deck_candidates (deck_id, kind, subject_id, rank)
SELECT deck_id, 'documents', subject_id,
       row_number() OVER (PARTITION BY deck_id ORDER BY linked_at, subject_id)
FROM (
  SELECT l.deck_id, doc.subject_id, MIN(l.linked_at) AS linked_at
  FROM (
    SELECT deck_id, document_id, created_at AS linked_at FROM document_decks
    UNION ALL
    SELECT d.generated_deck_id, d.id, d.created_at
    FROM documents d
    WHERE d.generated_deck_id IS NOT NULL
      AND NOT EXISTS (SELECT 1 FROM document_decks dd
                      WHERE dd.document_id = d.id AND dd.deck_id = d.generated_deck_id)) AS l
  JOIN documents doc ON doc.id = l.document_id
  WHERE doc.subject_id IS NOT NULL
  GROUP BY l.deck_id, doc.subject_id)
WHERE deck_id NOT IN (SELECT deck_id FROM subjects_deck_candidates WHERE kind = 'bundle');

-- A bundle deck follows its first collection; a deck with linked documents follows their
-- subject, staying in its folder's subject when that is one of several; any other deck stays in
-- its folder's subject.
CREATE TEMP TABLE subjects_decks (
  deck_id TEXT PRIMARY KEY,
  folder_subject_id TEXT,
  bundle_count INTEGER NOT NULL,
  first_bundle TEXT,
  document_count INTEGER NOT NULL,
  first_document TEXT,
  folder_among_documents INTEGER NOT NULL,
  subject_id TEXT,
  reason TEXT
);

INSERT INTO subjects_decks (
  deck_id, folder_subject_id, bundle_count, first_bundle, document_count, first_document,
  folder_among_documents)
SELECT d.id, f.subject_id,
       (SELECT COUNT(*) FROM subjects_deck_candidates c WHERE c.deck_id = d.id AND c.kind = 'bundle'),
       (SELECT c.subject_id FROM subjects_deck_candidates c
        WHERE c.deck_id = d.id AND c.kind = 'bundle' AND c.rank = 1),
       (SELECT COUNT(*) FROM subjects_deck_candidates c
        WHERE c.deck_id = d.id AND c.kind = 'documents'),
       (SELECT c.subject_id FROM subjects_deck_candidates c
        WHERE c.deck_id = d.id AND c.kind = 'documents' AND c.rank = 1),
       EXISTS (SELECT 1 FROM subjects_deck_candidates c
               WHERE c.deck_id = d.id AND c.kind = 'documents' AND c.subject_id = f.subject_id)
FROM decks d
LEFT JOIN subjects_folders f ON f.folder_id = d.folder_id;

UPDATE subjects_decks
SET subject_id = CASE
      WHEN bundle_count > 0 THEN first_bundle
      WHEN document_count > 1 AND folder_among_documents THEN folder_subject_id
      WHEN document_count > 0 THEN first_document
      ELSE folder_subject_id
    END,
    reason = CASE
      WHEN bundle_count > 1 THEN 'bundle_of_several_collections'
      WHEN bundle_count = 1 AND first_bundle IS NOT folder_subject_id THEN 'moved_to_collection_subject'
      WHEN bundle_count = 0 AND document_count > 1 THEN 'documents_in_several_subjects'
      WHEN bundle_count = 0 AND document_count = 1 AND first_document IS NOT folder_subject_id
        THEN 'moved_to_document_subject'
    END;

UPDATE decks
SET subject_id = (SELECT s.subject_id FROM subjects_decks s WHERE s.deck_id = decks.id)
WHERE id IN (SELECT deck_id FROM subjects_decks WHERE subject_id IS NOT NULL);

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

-- Each collection copy (a note that study_target_card_origins lists as the target of a source
-- note) and what becomes of it: 'merge', the filing reason that kept it, or 'skip' for a copy
-- that is already deleted (neither merged nor listed). A copy with several sources names the
-- lowest of them.
CREATE TEMP TABLE subjects_copies (
  note_id TEXT PRIMARY KEY,
  source_note_id TEXT NOT NULL,
  source_count INTEGER NOT NULL,
  copied_at INTEGER NOT NULL,
  copy_deck_id TEXT,
  outcome TEXT
);

INSERT INTO subjects_copies (note_id, source_note_id, source_count, copied_at)
SELECT target_note_id, MIN(source_note_id), COUNT(DISTINCT source_note_id), MIN(created_at)
FROM study_target_card_origins
GROUP BY target_note_id;

UPDATE subjects_copies
SET copy_deck_id = (SELECT n.deck_id FROM notes n WHERE n.id = subjects_copies.note_id),
    outcome = (
      SELECT CASE
        WHEN copy.deleted_at IS NOT NULL OR copy_deck.deleted_at IS NOT NULL THEN 'skip'
        WHEN subjects_copies.source_count <> 1
          OR EXISTS (SELECT 1 FROM study_target_card_origins o
                     WHERE o.target_note_id = subjects_copies.source_note_id)
          THEN 'ambiguous_origin'
        WHEN copy.revision > 1 THEN 'copy_edited'
        WHEN source.id IS NULL OR source.deleted_at IS NOT NULL
          OR source_deck.id IS NULL OR source_deck.deleted_at IS NOT NULL
          THEN 'original_missing'
        WHEN source_deck.archived_at IS NOT NULL AND copy_deck.archived_at IS NULL
          THEN 'original_archived'
        WHEN NOT EXISTS (SELECT 1 FROM cards c WHERE c.note_id = copy.id AND c.deleted_at IS NULL)
          OR EXISTS (
            SELECT 1 FROM cards c
            WHERE c.note_id = copy.id AND c.deleted_at IS NULL
              AND NOT EXISTS (
                SELECT 1 FROM cards sc
                WHERE sc.note_id = source.id AND sc.direction = c.direction
                  AND sc.template_ordinal = c.template_ordinal AND sc.deleted_at IS NULL))
          THEN 'card_mismatch'
        ELSE 'merge'
      END
      FROM notes copy
      JOIN decks copy_deck ON copy_deck.id = copy.deck_id
      LEFT JOIN notes source ON source.id = subjects_copies.source_note_id
      LEFT JOIN decks source_deck ON source_deck.id = source.deck_id
      WHERE copy.id = subjects_copies.note_id);

-- Each live card of a merged copy and the live card of its source that carries it on.
CREATE TEMP TABLE subjects_card_pairs (
  retired_card_id TEXT PRIMARY KEY,
  surviving_card_id TEXT NOT NULL,
  retired_note_id TEXT NOT NULL,
  surviving_note_id TEXT NOT NULL,
  copied_at INTEGER NOT NULL
);

INSERT INTO subjects_card_pairs (
  retired_card_id, surviving_card_id, retired_note_id, surviving_note_id, copied_at)
SELECT rc.id, sc.id, m.note_id, m.source_note_id, m.copied_at
FROM subjects_copies m
JOIN cards rc ON rc.note_id = m.note_id AND rc.deleted_at IS NULL
JOIN cards sc ON sc.note_id = m.source_note_id AND sc.direction = rc.direction
  AND sc.template_ordinal = rc.template_ordinal AND sc.deleted_at IS NULL
WHERE m.outcome = 'merge';

-- The members of each surviving card (itself and its copies) with their last study activity:
-- the latest review, reset or reschedule, or -1 for none.
CREATE TEMP TABLE subjects_card_members (
  card_id TEXT PRIMARY KEY,
  surviving_card_id TEXT NOT NULL,
  last_activity INTEGER NOT NULL
);

INSERT INTO subjects_card_members (card_id, surviving_card_id, last_activity)
SELECT member.card_id, member.surviving_card_id,
       COALESCE((
         SELECT MAX(at) FROM (
           SELECT MAX(r.reviewed_at) AS at FROM review_events r WHERE r.card_id = member.card_id
           UNION ALL
           SELECT MAX(a.occurred_at) FROM schedule_action_events a
           WHERE a.card_id = member.card_id AND a.action IN ('reset', 'reschedule'))), -1)
FROM (
  SELECT DISTINCT surviving_card_id AS card_id, surviving_card_id FROM subjects_card_pairs
  UNION ALL
  SELECT retired_card_id, surviving_card_id FROM subjects_card_pairs) AS member;

-- The schedule winner of each surviving card: the member active most recently; ties go to the
-- surviving card, then to the lower card id.
CREATE TEMP TABLE subjects_schedule_winners (
  surviving_card_id TEXT PRIMARY KEY,
  winner_card_id TEXT NOT NULL
);

INSERT INTO subjects_schedule_winners (surviving_card_id, winner_card_id)
SELECT surviving_card_id, card_id
FROM (
  SELECT surviving_card_id, card_id,
         row_number() OVER (
           PARTITION BY surviving_card_id
           ORDER BY last_activity DESC, card_id = surviving_card_id DESC, card_id) AS place
  FROM subjects_card_members)
WHERE place = 1;

-- A copy that wins gives the surviving card its whole schedule, one revision above the highest
-- schedule revision among the members.
INSERT INTO card_schedules (
  card_id, state, due_at, stability, difficulty, elapsed_days, scheduled_days, reps, lapses,
  last_review_at, scheduler_name, scheduler_version, updated_at, revision)
SELECT w.surviving_card_id, s.state, s.due_at, s.stability, s.difficulty, s.elapsed_days,
       s.scheduled_days, s.reps, s.lapses, s.last_review_at, s.scheduler_name,
       s.scheduler_version, s.updated_at,
       1 + (SELECT MAX(ms.revision)
            FROM subjects_card_members m
            JOIN card_schedules ms ON ms.card_id = m.card_id
            WHERE m.surviving_card_id = w.surviving_card_id)
FROM subjects_schedule_winners w
JOIN card_schedules s ON s.card_id = w.winner_card_id
WHERE w.winner_card_id <> w.surviving_card_id
ORDER BY w.surviving_card_id
ON CONFLICT (card_id) DO UPDATE SET
  state = excluded.state,
  due_at = excluded.due_at,
  stability = excluded.stability,
  difficulty = excluded.difficulty,
  elapsed_days = excluded.elapsed_days,
  scheduled_days = excluded.scheduled_days,
  reps = excluded.reps,
  lapses = excluded.lapses,
  last_review_at = excluded.last_review_at,
  scheduler_name = excluded.scheduler_name,
  scheduler_version = excluded.scheduler_version,
  updated_at = excluded.updated_at,
  revision = excluded.revision;

INSERT INTO card_merges (
  retired_card_id, surviving_card_id, retired_note_id, surviving_note_id, reason, copied_at)
SELECT retired_card_id, surviving_card_id, retired_note_id, surviving_note_id, 'collection_copy',
       copied_at
FROM subjects_card_pairs
ORDER BY retired_card_id;

-- The tags of a merged copy carry over to its source.
INSERT OR IGNORE INTO note_tags (note_id, tag_id)
SELECT m.source_note_id, t.tag_id
FROM subjects_copies m
JOIN note_tags t ON t.note_id = m.note_id
WHERE m.outcome = 'merge'
ORDER BY m.source_note_id, t.tag_id;

-- Merged copies retire, with their cards and their review history, into the source's deck.
UPDATE cards
SET deleted_at = COALESCE(deleted_at, updated_at),
    deck_id = (SELECT source.deck_id
               FROM subjects_copies m JOIN notes source ON source.id = m.source_note_id
               WHERE m.note_id = cards.note_id)
WHERE note_id IN (SELECT note_id FROM subjects_copies WHERE outcome = 'merge');

UPDATE notes
SET deleted_at = updated_at,
    revision = revision + 1,
    deck_id = (SELECT source.deck_id
               FROM subjects_copies m JOIN notes source ON source.id = m.source_note_id
               WHERE m.note_id = notes.id)
WHERE id IN (SELECT note_id FROM subjects_copies WHERE outcome = 'merge');

-- A study-bundle deck that the merge left without live notes is archived, as of the latest
-- change of the deck or of the copies it held.
CREATE TEMP TABLE subjects_emptied_bundles (
  deck_id TEXT PRIMARY KEY,
  archived_at INTEGER NOT NULL
);

INSERT INTO subjects_emptied_bundles (deck_id, archived_at)
SELECT d.id,
       MAX(d.updated_at, COALESCE((
         SELECT MAX(n.updated_at)
         FROM subjects_copies m JOIN notes n ON n.id = m.note_id
         WHERE m.outcome = 'merge' AND m.copy_deck_id = d.id), d.updated_at))
FROM decks d
WHERE d.deleted_at IS NULL AND d.archived_at IS NULL
  AND d.id IN (SELECT deck_id FROM study_targets
               WHERE target_kind = 'collection' AND deck_id IS NOT NULL)
  AND d.id IN (SELECT copy_deck_id FROM subjects_copies WHERE outcome = 'merge')
  AND NOT EXISTS (SELECT 1 FROM notes n WHERE n.deck_id = d.id AND n.deleted_at IS NULL);

UPDATE decks
SET archived_at = (SELECT e.archived_at FROM subjects_emptied_bundles e WHERE e.deck_id = decks.id),
    revision = revision + 1
WHERE id IN (SELECT deck_id FROM subjects_emptied_bundles);

UPDATE cards
SET archive_suspended_at = (
  SELECT e.archived_at FROM subjects_emptied_bundles e WHERE e.deck_id = cards.deck_id)
WHERE deleted_at IS NULL AND deck_id IN (SELECT deck_id FROM subjects_emptied_bundles);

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

-- The choices the upgrade made, each group in ascending entity id. Detail keys are written in a
-- fixed order, so the same rows always give the same text.

-- Subjects whose name a folder and a collection both used when the merge was refused.
INSERT INTO subject_filing_reviews (entity_kind, entity_id, reason, detail_json)
SELECT 'subject', s.subject_id, 'same_name_not_merged', json_object('origin', s.origin)
FROM subjects_order s
WHERE EXISTS (SELECT 1 FROM subjects_order o WHERE o.name_key = s.name_key AND o.origin = 'folder')
  AND EXISTS (SELECT 1 FROM subjects_order o
              WHERE o.name_key = s.name_key AND o.origin = 'collection')
ORDER BY s.subject_id;

INSERT INTO subject_filing_reviews (entity_kind, entity_id, reason, detail_json)
SELECT 'deck', s.deck_id, s.reason,
       json_object(
         'folderSubjectId', s.folder_subject_id,
         'subjectIds', json(CASE
           WHEN s.reason IN ('bundle_of_several_collections', 'documents_in_several_subjects') THEN (
             SELECT json_group_array(c.subject_id ORDER BY c.rank)
             FROM subjects_deck_candidates c
             WHERE c.deck_id = s.deck_id
               AND c.kind = CASE s.reason WHEN 'bundle_of_several_collections' THEN 'bundle'
                                          ELSE 'documents' END)
           ELSE json_array(s.subject_id)
         END))
FROM subjects_decks s
JOIN decks d ON d.id = s.deck_id
WHERE s.reason IS NOT NULL AND d.deleted_at IS NULL
ORDER BY s.deck_id;

INSERT INTO subject_filing_reviews (entity_kind, entity_id, reason, detail_json)
SELECT 'document', s.document_id,
       CASE WHEN s.membership_count > 1 THEN 'in_several_collections'
            ELSE 'followed_generated_deck' END,
       CASE WHEN s.membership_count > 1 THEN json_object(
              'droppedSubjectIds', json((
                SELECT json_group_array(m.collection_id ORDER BY m.created_at, m.id)
                FROM document_collection_memberships m
                WHERE m.document_id = s.document_id AND m.id <> s.membership_id)),
              'droppedRangeCount', (
                SELECT COUNT(*)
                FROM document_collection_ranges r
                JOIN document_collection_memberships m ON m.id = r.membership_id
                WHERE m.document_id = s.document_id AND m.id <> s.membership_id))
            ELSE json_object('deckId', s.followed_deck_id) END
FROM subjects_documents s
WHERE s.membership_count > 1 OR s.followed_deck_id IS NOT NULL
ORDER BY s.document_id;

INSERT INTO subject_filing_reviews (entity_kind, entity_id, reason, detail_json)
SELECT 'note', note_id, outcome, json_object('originalNoteId', source_note_id)
FROM subjects_copies
WHERE outcome NOT IN ('merge', 'skip')
ORDER BY note_id;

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

DROP TABLE temp.subjects_emptied_bundles;
DROP TABLE temp.subjects_schedule_winners;
DROP TABLE temp.subjects_card_members;
DROP TABLE temp.subjects_card_pairs;
DROP TABLE temp.subjects_copies;
DROP TABLE temp.subjects_decks;
DROP TABLE temp.subjects_deck_candidates;
DROP TABLE temp.subjects_documents;
DROP TABLE temp.subjects_order;
DROP TABLE temp.subjects_id_clashes;
DROP TABLE temp.subjects_folders;
