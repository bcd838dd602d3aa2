-- Teacher's scripts of lesson lectures.

-- The teacher's script spoken over the lecture of one lesson revision, with its class questions.
CREATE TABLE lecture_scripts (
    lesson_id TEXT NOT NULL,
    revision_number INTEGER NOT NULL,
    script_json TEXT NOT NULL
        CHECK (json_valid(script_json) AND json_type(script_json) = 'object'
            AND length(script_json) BETWEEN 2 AND 262144),
    provenance_json TEXT NOT NULL
        CHECK (json_valid(provenance_json) AND length(provenance_json) <= 65536),
    created_at INTEGER NOT NULL CHECK (created_at >= 0),
    PRIMARY KEY (lesson_id, revision_number),
    FOREIGN KEY (lesson_id, revision_number)
        REFERENCES lesson_revisions(lesson_id, revision_number) ON DELETE CASCADE
) STRICT;
