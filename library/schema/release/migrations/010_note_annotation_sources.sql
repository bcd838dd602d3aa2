-- The document mark a card note was made from; the note owns the row, and the mark is named by
-- identifier only, so erasing it and undoing the erase leaves the link as it was.
CREATE TABLE note_annotation_sources (
  note_id TEXT PRIMARY KEY REFERENCES notes(id) ON DELETE CASCADE CHECK (length(note_id) = 32),
  document_id TEXT REFERENCES documents(id) ON DELETE SET NULL CHECK (document_id IS NULL OR length(document_id) = 32),
  annotation_id TEXT CHECK (annotation_id IS NULL OR length(annotation_id) = 32),
  page_number INTEGER NOT NULL CHECK (page_number >= 1),
  quote TEXT NOT NULL CHECK (length(quote) <= 20000),
  created_at INTEGER NOT NULL CHECK (created_at >= 0),
  updated_at INTEGER NOT NULL CHECK (updated_at >= created_at)
) STRICT;

CREATE INDEX note_annotation_sources_by_annotation ON note_annotation_sources (annotation_id);
CREATE INDEX note_annotation_sources_by_document ON note_annotation_sources (document_id, page_number);
