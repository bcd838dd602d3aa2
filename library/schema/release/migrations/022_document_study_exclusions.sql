-- One row per filed document that is left out of its subject's study set.
CREATE TABLE document_study_exclusions (
  document_id TEXT PRIMARY KEY CHECK (length(document_id) = 32)
    REFERENCES documents(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL CHECK (created_at >= 0)
) STRICT;

-- A mark means "left out of the subject it is filed in now", so any move clears it.
CREATE TRIGGER document_study_exclusions_follow_filing
AFTER UPDATE OF subject_id ON documents
WHEN OLD.subject_id IS NOT NEW.subject_id
BEGIN
  DELETE FROM document_study_exclusions WHERE document_id = NEW.id;
END;

CREATE TRIGGER knowledge_collection_view_study_exclusion_insert
AFTER INSERT ON document_study_exclusions
BEGIN
  UPDATE knowledge_collection_views SET stale = 1
  WHERE collection_id = (SELECT d.subject_id FROM documents d WHERE d.id = NEW.document_id);
END;

CREATE TRIGGER knowledge_collection_view_study_exclusion_delete
BEFORE DELETE ON document_study_exclusions
BEGIN
  UPDATE knowledge_collection_views SET stale = 1
  WHERE collection_id = (SELECT d.subject_id FROM documents d WHERE d.id = OLD.document_id);
END;
