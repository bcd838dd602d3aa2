-- Study guides, the tutor store and their companion tables.

-- One published revision of a document's study guide.
CREATE TABLE document_study_guides (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    plan_id TEXT NOT NULL REFERENCES document_learning_plans(id) ON DELETE CASCADE,
    job_id TEXT REFERENCES document_artifact_jobs(id) ON DELETE SET NULL,
    revision INTEGER NOT NULL CHECK (revision >= 1),
    schema_version INTEGER NOT NULL CHECK (schema_version >= 1),
    prompt_version INTEGER NOT NULL CHECK (prompt_version >= 1),
    assembly_version INTEGER NOT NULL CHECK (assembly_version >= 1),
    overview_json TEXT NOT NULL CHECK (length(overview_json) <= 1048576),
    overview_text TEXT NOT NULL CHECK (length(overview_text) <= 200000),
    state TEXT NOT NULL CHECK (state IN ('active', 'superseded')),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    published_at INTEGER NOT NULL,
    UNIQUE (document_id, revision)
) STRICT;

CREATE UNIQUE INDEX document_study_guides_one_active_idx
    ON document_study_guides(document_id) WHERE state = 'active';

-- One section of a published guide revision: the content written for one learning topic.
CREATE TABLE document_study_guide_sections (
    guide_id TEXT NOT NULL REFERENCES document_study_guides(id) ON DELETE CASCADE,
    topic_id TEXT NOT NULL REFERENCES document_learning_topics(id) ON DELETE CASCADE,
    sort_index INTEGER NOT NULL CHECK (sort_index >= 0),
    content_json TEXT NOT NULL CHECK (length(content_json) <= 2097152),
    content_text TEXT NOT NULL CHECK (length(content_text) <= 500000),
    content_hash TEXT NOT NULL CHECK (length(content_hash) = 64),
    source_locator_json TEXT NOT NULL CHECK (length(source_locator_json) <= 65536),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (guide_id, topic_id),
    UNIQUE (guide_id, sort_index)
) STRICT;

-- One validated result of guide writing kept for reuse: a section plan, a topic section or a partition section.
CREATE TABLE document_study_guide_checkpoints (
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    contract_key TEXT NOT NULL CHECK (length(contract_key) = 64),
    topic_id TEXT NOT NULL REFERENCES document_learning_topics(id) ON DELETE CASCADE,
    evidence_hash TEXT NOT NULL CHECK (length(evidence_hash) = 64),
    section_json TEXT NOT NULL CHECK (length(section_json) <= 2097152),
    content_hash TEXT NOT NULL CHECK (length(content_hash) = 64),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, contract_key, topic_id)
) STRICT;

-- One learner overlay on a document's guide: a note, or a content edit of one published section.
CREATE TABLE document_study_guide_overlays (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    guide_id TEXT REFERENCES document_study_guides(id) ON DELETE CASCADE,
    topic_id TEXT REFERENCES document_learning_topics(id) ON DELETE CASCADE,
    overlay_kind TEXT NOT NULL
        CHECK (overlay_kind IN ('guide_note', 'topic_note', 'title_override', 'body_override', 'highlight')),
    base_content_hash TEXT CHECK (base_content_hash IS NULL OR length(base_content_hash) = 64),
    rich_doc_json TEXT NOT NULL CHECK (length(rich_doc_json) <= 2097152),
    plain_text TEXT NOT NULL CHECK (length(plain_text) <= 500000),
    state TEXT NOT NULL CHECK (state IN ('active', 'conflicted', 'discarded')),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    CHECK ((overlay_kind = 'guide_note') = (topic_id IS NULL))
) STRICT;

CREATE INDEX document_study_guide_overlays_scope_idx
    ON document_study_guide_overlays(document_id, guide_id, topic_id, state);

-- One tutor project: a titled group of conversations with instructions and a default scope.
CREATE TABLE tutor_projects (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    title TEXT NOT NULL CHECK (length(trim(title)) BETWEEN 1 AND 160),
    description TEXT NOT NULL DEFAULT '' CHECK (length(description) <= 4000),
    instructions TEXT NOT NULL DEFAULT '' CHECK (length(instructions) <= 8000),
    default_scope_json TEXT NOT NULL
        CHECK (json_valid(default_scope_json) AND length(default_scope_json) <= 4096),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1),
    archived_at INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
) STRICT;

CREATE INDEX tutor_projects_active_idx
    ON tutor_projects(archived_at, title COLLATE NOCASE, id);

-- One tutor conversation: a titled thread of turns over one study scope, with its memory settings.
CREATE TABLE tutor_conversations (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    operation_id TEXT NOT NULL UNIQUE CHECK (length(operation_id) = 32),
    title TEXT NOT NULL CHECK (length(trim(title)) BETWEEN 1 AND 200),
    scope_json TEXT NOT NULL CHECK (json_valid(scope_json) AND length(scope_json) <= 1024),
    summary_text TEXT NOT NULL DEFAULT '' CHECK (length(summary_text) <= 8000),
    summary_through_sequence INTEGER NOT NULL DEFAULT 0 CHECK (summary_through_sequence >= 0),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    history_enabled INTEGER NOT NULL DEFAULT 1 CHECK (history_enabled IN (0, 1)),
    retrieval_enabled INTEGER NOT NULL DEFAULT 0 CHECK (retrieval_enabled IN (0, 1)),
    memory_start_sequence INTEGER NOT NULL DEFAULT 0 CHECK (memory_start_sequence >= 0),
    project_id TEXT DEFAULT NULL REFERENCES tutor_projects(id) ON DELETE SET NULL,
    organization_revision INTEGER NOT NULL DEFAULT 1 CHECK (organization_revision >= 1),
    archived_at INTEGER DEFAULT NULL
) STRICT;

CREATE INDEX tutor_conversations_updated_idx
    ON tutor_conversations(updated_at DESC, id);

CREATE INDEX tutor_conversations_project_idx
    ON tutor_conversations(project_id, archived_at, updated_at DESC, id);

-- Any change of a conversation's memory settings drops its summary and its retrieval projections.
CREATE TRIGGER tutor_memory_changed
AFTER UPDATE OF history_enabled, retrieval_enabled, memory_start_sequence ON tutor_conversations
WHEN OLD.history_enabled IS NOT NEW.history_enabled
    OR OLD.retrieval_enabled IS NOT NEW.retrieval_enabled
    OR OLD.memory_start_sequence IS NOT NEW.memory_start_sequence
BEGIN
    UPDATE tutor_conversations
        SET summary_text = '', summary_through_sequence = NEW.memory_start_sequence
        WHERE id = NEW.id;
    DELETE FROM knowledge_sources WHERE conversation_id = NEW.id;
END;

-- The receipt of one memory-settings change, keyed by the caller's operation identifier.
CREATE TABLE tutor_memory_operations (
    operation_id TEXT PRIMARY KEY CHECK (length(operation_id) = 32),
    conversation_id TEXT NOT NULL REFERENCES tutor_conversations(id) ON DELETE CASCADE,
    request_hash TEXT NOT NULL CHECK (length(request_hash) = 64),
    created_at INTEGER NOT NULL
) STRICT;

-- The receipt of one organisation change of a tutor project or conversation, with the result it returned.
CREATE TABLE tutor_organization_operations (
    operation_id TEXT PRIMARY KEY CHECK (length(operation_id) = 32),
    action TEXT NOT NULL CHECK (action IN (
        'create_project', 'update_project', 'archive_project', 'restore_project', 'delete_project',
        'rename_conversation', 'move_conversation', 'archive_conversation', 'restore_conversation',
        'delete_conversation')),
    target_kind TEXT NOT NULL CHECK (target_kind IN ('project', 'conversation')),
    target_id TEXT NOT NULL CHECK (length(target_id) = 32),
    request_hash TEXT NOT NULL CHECK (length(request_hash) = 64),
    result_json TEXT NOT NULL DEFAULT '{}'
        CHECK (json_valid(result_json) AND length(result_json) <= 16384),
    created_at INTEGER NOT NULL
) STRICT;

CREATE INDEX tutor_organization_operations_target_idx
    ON tutor_organization_operations(target_kind, target_id, created_at);

-- One tutor turn: the accepted request, the state of its answer and, once complete, the published reply.
CREATE TABLE tutor_turns (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    conversation_id TEXT NOT NULL REFERENCES tutor_conversations(id) ON DELETE CASCADE,
    operation_id TEXT NOT NULL UNIQUE CHECK (length(operation_id) = 32),
    sequence INTEGER NOT NULL CHECK (sequence >= 1),
    request_hash TEXT NOT NULL CHECK (length(request_hash) = 64),
    request_json TEXT NOT NULL CHECK (json_valid(request_json) AND length(request_json) <= 65536),
    mode TEXT NOT NULL CHECK (mode IN ('explain', 'hint', 'quiz', 'answer')),
    user_text TEXT NOT NULL CHECK (length(user_text) <= 16000),
    assistant_text TEXT NOT NULL DEFAULT '' CHECK (length(assistant_text) <= 24000),
    state TEXT NOT NULL CHECK (state IN ('running', 'complete', 'failed', 'interrupted', 'canceled')),
    citations_json TEXT NOT NULL DEFAULT '[]'
        CHECK (json_valid(citations_json) AND length(citations_json) <= 262144),
    quiz_json TEXT CHECK (quiz_json IS NULL OR (json_valid(quiz_json) AND length(quiz_json) <= 24000)),
    answered_question_id TEXT REFERENCES tutor_turns(id) ON DELETE SET NULL,
    evidence_current INTEGER NOT NULL DEFAULT 1 CHECK (evidence_current IN (0, 1)),
    profile_id TEXT REFERENCES ai_provider_profiles(id) ON DELETE SET NULL,
    profile_revision INTEGER NOT NULL CHECK (profile_revision >= 1),
    provider_kind TEXT NOT NULL CHECK (length(provider_kind) <= 80),
    model_id TEXT NOT NULL CHECK (length(model_id) <= 300),
    safe_error_code TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_code) <= 80),
    safe_error_message TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_message) <= 1000),
    total_tokens INTEGER CHECK (total_tokens IS NULL OR total_tokens >= 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    captured_scope_json TEXT
        CHECK (captured_scope_json IS NULL
            OR (json_valid(captured_scope_json) AND length(captured_scope_json) <= 1024)),
    UNIQUE (conversation_id, sequence)
) STRICT;

CREATE UNIQUE INDEX tutor_turns_one_running_idx
    ON tutor_turns(conversation_id) WHERE state = 'running';

CREATE UNIQUE INDEX tutor_turns_one_answer_idx
    ON tutor_turns(answered_question_id)
    WHERE answered_question_id IS NOT NULL AND state IN ('running', 'complete');

CREATE INDEX tutor_turns_history_idx
    ON tutor_turns(conversation_id, sequence);

-- One knowledge source that a completed turn used, with the content hash it had then.
CREATE TABLE tutor_turn_sources (
    turn_id TEXT NOT NULL REFERENCES tutor_turns(id) ON DELETE CASCADE,
    source_id TEXT NOT NULL REFERENCES knowledge_sources(id) ON DELETE CASCADE,
    content_hash TEXT NOT NULL CHECK (length(content_hash) = 64),
    PRIMARY KEY (turn_id, source_id)
) STRICT;

CREATE INDEX tutor_turn_sources_source_idx
    ON tutor_turn_sources(source_id, turn_id);
