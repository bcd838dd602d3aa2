-- Pictures and text files attached to a tutor question.

-- One attachment of a tutor question, in the order attached: a picture kept as a managed asset,
-- or the text of a file.
CREATE TABLE tutor_turn_attachments (
    turn_id TEXT NOT NULL CHECK (length(turn_id) = 32)
        REFERENCES tutor_turns(id) ON DELETE CASCADE,
    position INTEGER NOT NULL CHECK (position BETWEEN 0 AND 7),
    kind TEXT NOT NULL CHECK (kind IN ('image', 'text')),
    name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 255),
    asset_id TEXT REFERENCES assets(id) ON DELETE RESTRICT,
    text TEXT,
    PRIMARY KEY (turn_id, position),
    CHECK ((kind = 'image' AND asset_id IS NOT NULL AND text IS NULL)
        OR (kind = 'text' AND text IS NOT NULL AND asset_id IS NULL))
) STRICT;

CREATE INDEX tutor_turn_attachments_by_asset
    ON tutor_turn_attachments(asset_id) WHERE asset_id IS NOT NULL;
