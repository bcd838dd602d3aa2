-- Narration: the kept audio of every spoken segment and the learner's speech settings.

-- One spoken segment of narration kept as a managed audio asset, found again by its text, engine,
-- model, voice and format.
CREATE TABLE speech_segments (
    id TEXT PRIMARY KEY CHECK (length(id) = 32 AND id NOT GLOB '*[^0-9a-f]*'),
    text_sha256 TEXT NOT NULL CHECK (length(text_sha256) = 64 AND text_sha256 NOT GLOB '*[^0-9a-f]*'),
    engine TEXT NOT NULL CHECK (length(engine) BETWEEN 1 AND 40),
    model_id TEXT NOT NULL CHECK (length(model_id) BETWEEN 1 AND 200),
    voice TEXT NOT NULL CHECK (length(voice) <= 100),
    format TEXT NOT NULL CHECK (length(format) BETWEEN 1 AND 16),
    asset_id TEXT NOT NULL UNIQUE REFERENCES assets(id),
    characters INTEGER NOT NULL CHECK (characters > 0),
    created_at INTEGER NOT NULL CHECK (created_at >= 0),
    UNIQUE (text_sha256, engine, model_id, voice, format)
) STRICT;

-- The learner's speech settings: model, voice and paying connection; at most one row.
CREATE TABLE speech_settings (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    profile_id TEXT REFERENCES ai_provider_profiles(id) ON DELETE SET NULL,
    model_id TEXT NOT NULL CHECK (length(model_id) BETWEEN 1 AND 200),
    voice TEXT NOT NULL CHECK (length(voice) <= 100),
    revision INTEGER NOT NULL CHECK (revision >= 1),
    updated_at INTEGER NOT NULL CHECK (updated_at >= 0)
) STRICT;
