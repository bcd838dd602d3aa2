-- The learner's own voices and the voice each lesson is spoken in.

-- One voice of the learner's own: a sample recording that a cloning model imitates.
CREATE TABLE speech_voices (
    id TEXT PRIMARY KEY CHECK (length(id) = 32 AND id NOT GLOB '*[^0-9a-f]*'),
    model_id TEXT NOT NULL CHECK (length(model_id) BETWEEN 1 AND 200),
    name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 60),
    state TEXT NOT NULL CHECK (state IN ('tried', 'saved', 'removed')),
    sample_text TEXT NOT NULL CHECK (length(sample_text) BETWEEN 1 AND 1000),
    asset_id TEXT NOT NULL UNIQUE REFERENCES assets(id),
    created_at INTEGER NOT NULL CHECK (created_at >= 0),
    updated_at INTEGER NOT NULL CHECK (updated_at >= 0)
) STRICT;

-- The speech model and voice a lesson is narrated in, fixed at its first narration.
CREATE TABLE lesson_voices (
    lesson_id TEXT PRIMARY KEY REFERENCES lessons(id) ON DELETE CASCADE,
    model_id TEXT NOT NULL CHECK (length(model_id) BETWEEN 1 AND 200),
    voice TEXT NOT NULL CHECK (length(voice) <= 100),
    created_at INTEGER NOT NULL CHECK (created_at >= 0)
) STRICT;
