-- Study activity: kept totals of purged review history and per-deck hourly
-- review rollups, which readers rebuild lazily for decks not listed as built.
-- Writes no rows: every deck is rebuilt on first use.

-- One row per purge operation, wall-clock date and hour: the kept totals of purged reviews.
CREATE TABLE study_activity_retained (
  operation_id TEXT NOT NULL CHECK (length(operation_id) = 32),
  wall_date TEXT NOT NULL CHECK (wall_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  wall_hour INTEGER NOT NULL CHECK (wall_hour BETWEEN 0 AND 23),
  review_count INTEGER NOT NULL CHECK (review_count > 0),
  remembered_count INTEGER NOT NULL CHECK (remembered_count BETWEEN 0 AND review_count),
  new_card_count INTEGER NOT NULL CHECK (new_card_count BETWEEN 0 AND review_count),
  study_time_ms INTEGER NOT NULL CHECK (study_time_ms >= 0),
  PRIMARY KEY (operation_id, wall_date, wall_hour)
) STRICT, WITHOUT ROWID;

-- One row per deck, wall-clock date and hour: review totals of the deck's current, undeleted cards.
CREATE TABLE review_day_rollups (
  deck_id TEXT NOT NULL REFERENCES decks(id) ON DELETE CASCADE,
  wall_date TEXT NOT NULL,
  wall_hour INTEGER NOT NULL,
  review_count INTEGER NOT NULL,
  new_card_count INTEGER NOT NULL,
  remembered_count INTEGER NOT NULL,
  again_count INTEGER NOT NULL,
  hard_count INTEGER NOT NULL,
  good_count INTEGER NOT NULL,
  easy_count INTEGER NOT NULL,
  response_time_ms INTEGER NOT NULL,
  retention_review_count INTEGER NOT NULL,
  retention_remembered_count INTEGER NOT NULL,
  PRIMARY KEY (deck_id, wall_date, wall_hour)
) STRICT, WITHOUT ROWID;

-- One row per deck whose rollup rows are current.
CREATE TABLE review_day_rollup_built_decks (
  deck_id TEXT NOT NULL PRIMARY KEY REFERENCES decks(id) ON DELETE CASCADE
) STRICT, WITHOUT ROWID;

-- A new review is added to its deck's rollup only while that deck is listed as built;
-- a review of a retired copy counts under the card it was merged into.
CREATE TRIGGER review_day_rollups_after_review
AFTER INSERT ON review_event_attributions
BEGIN
  INSERT INTO review_day_rollups (
    deck_id, wall_date, wall_hour, review_count, new_card_count, remembered_count,
    again_count, hard_count, good_count, easy_count, response_time_ms,
    retention_review_count, retention_remembered_count)
  SELECT
    c.deck_id,
    date((a.reviewed_at + a.utc_offset_minutes * 60000) / 1000, 'unixepoch'),
    ((a.reviewed_at + a.utc_offset_minutes * 60000) / 3600000 % 24),
    1,
    r.state_before = 0,
    r.answer_correct,
    r.rating = 1,
    r.rating = 2,
    r.rating = 3,
    r.rating = 4,
    r.response_time_ms,
    r.state_before = 2 AND r.due_before <= r.reviewed_at,
    r.state_before = 2 AND r.due_before <= r.reviewed_at AND r.answer_correct = 1
  FROM review_event_attributions a
  JOIN review_events r ON r.id = a.review_event_id
  JOIN cards c ON c.id = COALESCE(
    (SELECT m.surviving_card_id FROM card_merges m WHERE m.retired_card_id = r.card_id), r.card_id)
  JOIN notes n ON n.id = c.note_id
  WHERE a.review_event_id = NEW.review_event_id
    AND c.deleted_at IS NULL
    AND n.deleted_at IS NULL
    AND EXISTS (SELECT 1 FROM review_day_rollup_built_decks b WHERE b.deck_id = c.deck_id)
  ON CONFLICT (deck_id, wall_date, wall_hour) DO UPDATE SET
    review_count = review_count + excluded.review_count,
    new_card_count = new_card_count + excluded.new_card_count,
    remembered_count = remembered_count + excluded.remembered_count,
    again_count = again_count + excluded.again_count,
    hard_count = hard_count + excluded.hard_count,
    good_count = good_count + excluded.good_count,
    easy_count = easy_count + excluded.easy_count,
    response_time_ms = response_time_ms + excluded.response_time_ms,
    retention_review_count = retention_review_count + excluded.retention_review_count,
    retention_remembered_count = retention_remembered_count + excluded.retention_remembered_count;
END;

-- The triggers below unlist every deck whose rollup a change may have made wrong;
-- the next read rebuilds it.
CREATE TRIGGER review_day_rollups_attribution_update
AFTER UPDATE ON review_event_attributions
BEGIN
  DELETE FROM review_day_rollup_built_decks
  WHERE deck_id IN (
    SELECT c.deck_id FROM cards c
    WHERE c.id IN (OLD.card_id, NEW.card_id)
      OR c.id IN (SELECT r.card_id FROM review_events r
                  WHERE r.id IN (OLD.review_event_id, NEW.review_event_id))
      OR c.id IN (SELECT m.surviving_card_id FROM card_merges m
                  WHERE m.retired_card_id IN (OLD.card_id, NEW.card_id)
                     OR m.retired_card_id IN (SELECT r.card_id FROM review_events r
                                              WHERE r.id IN (OLD.review_event_id, NEW.review_event_id))));
END;

CREATE TRIGGER review_day_rollups_attribution_delete
AFTER DELETE ON review_event_attributions
BEGIN
  DELETE FROM review_day_rollup_built_decks
  WHERE deck_id IN (
    SELECT c.deck_id FROM cards c
    WHERE c.id = OLD.card_id
      OR c.id IN (SELECT r.card_id FROM review_events r WHERE r.id = OLD.review_event_id)
      OR c.id IN (SELECT m.surviving_card_id FROM card_merges m
                  WHERE m.retired_card_id = OLD.card_id
                     OR m.retired_card_id IN (SELECT r.card_id FROM review_events r
                                              WHERE r.id = OLD.review_event_id)));
END;

CREATE TRIGGER review_day_rollups_review_update
AFTER UPDATE ON review_events
BEGIN
  DELETE FROM review_day_rollup_built_decks
  WHERE deck_id IN (
    SELECT c.deck_id FROM cards c
    WHERE c.id IN (OLD.card_id, NEW.card_id)
      OR c.id IN (SELECT m.surviving_card_id FROM card_merges m
                  WHERE m.retired_card_id IN (OLD.card_id, NEW.card_id)));
END;

CREATE TRIGGER review_day_rollups_review_delete
AFTER DELETE ON review_events
BEGIN
  DELETE FROM review_day_rollup_built_decks
  WHERE deck_id IN (
    SELECT c.deck_id FROM cards c
    WHERE c.id = OLD.card_id
      OR c.id IN (SELECT m.surviving_card_id FROM card_merges m WHERE m.retired_card_id = OLD.card_id));
END;

CREATE TRIGGER review_day_rollups_card_change
AFTER UPDATE OF deck_id, note_id, deleted_at ON cards
WHEN OLD.deck_id IS NOT NEW.deck_id
  OR OLD.note_id IS NOT NEW.note_id
  OR (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL)
BEGIN
  DELETE FROM review_day_rollup_built_decks WHERE deck_id IN (OLD.deck_id, NEW.deck_id);
END;

CREATE TRIGGER review_day_rollups_card_delete
AFTER DELETE ON cards
BEGIN
  DELETE FROM review_day_rollup_built_decks WHERE deck_id = OLD.deck_id;
END;

CREATE TRIGGER review_day_rollups_note_change
AFTER UPDATE OF deleted_at ON notes
WHEN (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL)
BEGIN
  DELETE FROM review_day_rollup_built_decks
  WHERE deck_id IN (SELECT c.deck_id FROM cards c WHERE c.note_id = NEW.id);
END;

CREATE TRIGGER review_day_rollups_merge_insert
AFTER INSERT ON card_merges
BEGIN
  DELETE FROM review_day_rollup_built_decks
  WHERE deck_id IN (
    SELECT c.deck_id FROM cards c WHERE c.id IN (NEW.retired_card_id, NEW.surviving_card_id));
END;

CREATE TRIGGER review_day_rollups_merge_update
AFTER UPDATE ON card_merges
BEGIN
  DELETE FROM review_day_rollup_built_decks
  WHERE deck_id IN (
    SELECT c.deck_id FROM cards c
    WHERE c.id IN (OLD.retired_card_id, OLD.surviving_card_id, NEW.retired_card_id, NEW.surviving_card_id));
END;

CREATE TRIGGER review_day_rollups_merge_delete
AFTER DELETE ON card_merges
BEGIN
  DELETE FROM review_day_rollup_built_decks
  WHERE deck_id IN (
    SELECT c.deck_id FROM cards c WHERE c.id IN (OLD.retired_card_id, OLD.surviving_card_id));
END;
