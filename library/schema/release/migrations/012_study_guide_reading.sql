-- Reading state of study guides: read marks and the last opened section, kept per document and topic
-- so that they outlive guide revisions.

-- One section marked read, with the content hash of the text that was read.
CREATE TABLE document_study_guide_section_reads (
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    topic_id TEXT NOT NULL REFERENCES document_learning_topics(id) ON DELETE CASCADE,
    content_hash TEXT NOT NULL CHECK (length(content_hash) = 64),
    read_at INTEGER NOT NULL CHECK (read_at >= 0),
    PRIMARY KEY (document_id, topic_id)
) STRICT;

CREATE INDEX document_study_guide_section_reads_by_topic
    ON document_study_guide_section_reads(topic_id);

-- The section of a document's guide that was opened last.
CREATE TABLE document_study_guide_positions (
    document_id TEXT PRIMARY KEY REFERENCES documents(id) ON DELETE CASCADE,
    topic_id TEXT NOT NULL REFERENCES document_learning_topics(id) ON DELETE CASCADE,
    opened_at INTEGER NOT NULL CHECK (opened_at >= 0)
) STRICT;

CREATE INDEX document_study_guide_positions_by_opened
    ON document_study_guide_positions(opened_at);

CREATE INDEX document_study_guide_positions_by_topic
    ON document_study_guide_positions(topic_id);
