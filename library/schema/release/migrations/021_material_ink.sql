-- Ink on lesson slides and on study-guide section pages.

-- One mark on a page of a lesson's slides or of a document's study guide.
CREATE TABLE material_ink (
    id TEXT PRIMARY KEY CHECK (length(id) = 32 AND id NOT GLOB '*[^0-9a-f]*'),
    lesson_id TEXT REFERENCES lessons(id) ON DELETE CASCADE,
    document_id TEXT REFERENCES documents(id) ON DELETE CASCADE,
    page_key TEXT NOT NULL CHECK (length(page_key) BETWEEN 1 AND 96),
    kind TEXT NOT NULL
        CHECK (kind IN ('ink', 'highlight', 'line', 'arrow', 'rectangle', 'ellipse', 'text')),
    payload_json TEXT NOT NULL
        CHECK (json_valid(payload_json) AND length(payload_json) BETWEEN 2 AND 262144),
    revision INTEGER NOT NULL CHECK (revision >= 1),
    created_at INTEGER NOT NULL CHECK (created_at >= 0),
    updated_at INTEGER NOT NULL CHECK (updated_at >= created_at),
    CHECK ((lesson_id IS NULL) <> (document_id IS NULL))
) STRICT;

CREATE INDEX material_ink_by_lesson
    ON material_ink(lesson_id, created_at, id) WHERE lesson_id IS NOT NULL;

CREATE INDEX material_ink_by_document
    ON material_ink(document_id, created_at, id) WHERE document_id IS NOT NULL;
