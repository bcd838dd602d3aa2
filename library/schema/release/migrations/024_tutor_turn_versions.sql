-- Regenerated and re-sent tutor answers replace the conversation's last turn.

-- One tutor turn that a later turn replaced; the replaced turn stays readable but leaves memory.
CREATE TABLE tutor_turn_replacements (
    turn_id TEXT PRIMARY KEY CHECK (length(turn_id) = 32)
        REFERENCES tutor_turns(id) ON DELETE CASCADE,
    replaced_by_turn_id TEXT NOT NULL UNIQUE CHECK (length(replaced_by_turn_id) = 32)
        REFERENCES tutor_turns(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL CHECK (created_at >= 0),
    CHECK (replaced_by_turn_id <> turn_id)
) STRICT;
