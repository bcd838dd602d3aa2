-- The learner's exact flashcard guidance captured for one study-target batch: the intent of that
-- one request, not a preference.
CREATE TABLE study_target_generation_instructions (
    operation_id TEXT PRIMARY KEY CHECK (length(operation_id) = 32)
        REFERENCES study_target_batches(operation_id) ON DELETE CASCADE,
    generation_instructions TEXT NOT NULL
        CHECK (length(CAST(generation_instructions AS BLOB)) BETWEEN 1 AND 16384),
    created_at INTEGER NOT NULL CHECK (created_at >= 0)
) STRICT;
