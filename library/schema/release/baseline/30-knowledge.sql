-- AI providers, subjects and collections, the knowledge layer, learning plans, citations,
-- generation accounting and study targets.

-- One saved connection to an AI provider; soft-deleted rows keep their references valid.
CREATE TABLE ai_provider_profiles (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    display_name TEXT NOT NULL CHECK (length(trim(display_name)) BETWEEN 1 AND 100),
    normalized_name TEXT NOT NULL CHECK (length(normalized_name) BETWEEN 1 AND 100),
    provider_kind TEXT NOT NULL CHECK (length(provider_kind) BETWEEN 1 AND 80),
    base_url TEXT NOT NULL CHECK (length(base_url) BETWEEN 1 AND 2048),
    model_id TEXT NOT NULL DEFAULT '' CHECK (length(model_id) <= 300),
    auth_mode TEXT NOT NULL CHECK (auth_mode IN ('none', 'bearer')),
    enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
    allow_insecure_http INTEGER NOT NULL DEFAULT 0 CHECK (allow_insecure_http IN (0, 1)),
    require_zero_data_retention INTEGER NOT NULL DEFAULT 0 CHECK (require_zero_data_retention IN (0, 1)),
    request_timeout_ms INTEGER NOT NULL DEFAULT 60000 CHECK (request_timeout_ms BETWEEN 1000 AND 300000),
    credential_storage TEXT NOT NULL DEFAULT 'none' CHECK (credential_storage IN ('none', 'secure', 'session')),
    credential_epoch INTEGER NOT NULL DEFAULT 0 CHECK (credential_epoch >= 0),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    reasoning_effort TEXT NOT NULL DEFAULT 'low'
        CHECK (reasoning_effort IN ('automatic', 'none', 'minimal', 'low', 'medium', 'high', 'xhigh', 'max'))
) STRICT;

CREATE UNIQUE INDEX ai_provider_profiles_active_name_idx
    ON ai_provider_profiles(normalized_name) WHERE deleted_at IS NULL;

CREATE INDEX ai_provider_profiles_active_updated_idx
    ON ai_provider_profiles(updated_at DESC) WHERE deleted_at IS NULL;

-- The receipt of one committed profile or task-default mutation; receipts outlive their profiles.
CREATE TABLE ai_profile_operations (
    operation_id TEXT PRIMARY KEY CHECK (length(operation_id) = 32),
    operation_kind TEXT NOT NULL CHECK (operation_kind IN (
        'create_profile', 'update_profile', 'delete_profile',
        'set_task_default', 'set_credential', 'clear_credential')),
    profile_id TEXT,
    committed_at INTEGER NOT NULL,
    task_kind TEXT CHECK (task_kind IS NULL OR task_kind IN ('flashcard_generation', 'tutor', 'embeddings')),
    model_id TEXT CHECK (model_id IS NULL OR length(model_id) <= 300),
    reasoning_effort TEXT CHECK (reasoning_effort IS NULL
        OR reasoning_effort IN ('automatic', 'none', 'minimal', 'low', 'medium', 'high', 'xhigh', 'max'))
) STRICT;

-- Which profile, model and reasoning effort one kind of AI work uses.
CREATE TABLE ai_task_defaults (
    task_kind TEXT PRIMARY KEY CHECK (task_kind IN ('flashcard_generation', 'tutor', 'embeddings')),
    profile_id TEXT REFERENCES ai_provider_profiles(id) ON DELETE SET NULL,
    model_id TEXT NOT NULL DEFAULT '' CHECK (length(model_id) <= 300),
    reasoning_effort TEXT NOT NULL DEFAULT 'automatic'
        CHECK (reasoning_effort IN ('automatic', 'none', 'minimal', 'low', 'medium', 'high', 'xhigh', 'max')),
    updated_at INTEGER NOT NULL,
    CHECK ((profile_id IS NULL AND model_id = '')
        OR (profile_id IS NOT NULL AND length(trim(model_id)) >= 1))
) STRICT;

-- The learner's vector size and input policy for one embedding model of one profile.
CREATE TABLE ai_embedding_options (
    profile_id TEXT NOT NULL REFERENCES ai_provider_profiles(id) ON DELETE CASCADE,
    model_id TEXT NOT NULL CHECK (length(trim(model_id)) BETWEEN 1 AND 300),
    dimensions INTEGER CHECK (dimensions IS NULL OR dimensions BETWEEN 32 AND 4096),
    input_policy TEXT NOT NULL DEFAULT 'automatic'
        CHECK (input_policy IN ('automatic', 'symmetric', 'qwen_retrieval', 'search_types')),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1),
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (profile_id, model_id)
) STRICT;

-- The stored outcome of testing one model of one profile.
CREATE TABLE ai_provider_probe_results (
    profile_id TEXT NOT NULL REFERENCES ai_provider_profiles(id) ON DELETE CASCADE,
    profile_revision INTEGER NOT NULL CHECK (profile_revision >= 1),
    credential_epoch INTEGER NOT NULL CHECK (credential_epoch >= 0),
    tested_model_id TEXT NOT NULL CHECK (length(tested_model_id) BETWEEN 1 AND 300),
    adapter_revision INTEGER NOT NULL CHECK (adapter_revision >= 1),
    result_schema_version INTEGER NOT NULL CHECK (result_schema_version >= 1),
    overall_status TEXT NOT NULL CHECK (overall_status IN ('verified', 'partial', 'failed')),
    result_json TEXT NOT NULL CHECK (length(result_json) <= 32768),
    tested_at INTEGER NOT NULL,
    PRIMARY KEY (profile_id, tested_model_id)
) STRICT;

-- One declared or probed capability of one model of one profile.
CREATE TABLE ai_provider_capabilities (
    profile_id TEXT NOT NULL REFERENCES ai_provider_profiles(id) ON DELETE CASCADE,
    model_id TEXT NOT NULL CHECK (length(trim(model_id)) BETWEEN 1 AND 300),
    capability_key TEXT NOT NULL CHECK (length(capability_key) BETWEEN 1 AND 80),
    status TEXT NOT NULL CHECK (status IN ('supported', 'unsupported', 'unknown')),
    source_kind TEXT NOT NULL CHECK (source_kind IN ('declared', 'probed')),
    value_json TEXT NOT NULL DEFAULT 'null' CHECK (length(value_json) <= 2048),
    checked_at INTEGER NOT NULL,
    PRIMARY KEY (profile_id, model_id, capability_key)
) STRICT;

-- One measured document request: what was sent and the prompt tokens the provider charged.
-- The row number orders samples recorded in the same millisecond.
CREATE TABLE ai_document_usage_samples (
    id INTEGER PRIMARY KEY,
    provider_kind TEXT NOT NULL CHECK (length(provider_kind) BETWEEN 1 AND 80),
    model_id TEXT NOT NULL CHECK (length(model_id) BETWEEN 1 AND 300),
    task_kind TEXT NOT NULL CHECK (length(task_kind) BETWEEN 1 AND 80),
    source_format TEXT NOT NULL CHECK (length(source_format) BETWEEN 1 AND 40),
    source_unit_count INTEGER NOT NULL CHECK (source_unit_count >= 0),
    source_text_chars INTEGER NOT NULL CHECK (source_text_chars >= 0),
    estimated_source_tokens INTEGER NOT NULL CHECK (estimated_source_tokens >= 0),
    image_count INTEGER NOT NULL DEFAULT 0 CHECK (image_count >= 0),
    max_output_tokens INTEGER NOT NULL CHECK (max_output_tokens >= 0),
    prompt_tokens INTEGER NOT NULL CHECK (prompt_tokens >= 0),
    completion_tokens INTEGER NOT NULL DEFAULT 0 CHECK (completion_tokens >= 0),
    reasoning_tokens INTEGER NOT NULL DEFAULT 0 CHECK (reasoning_tokens >= 0),
    created_at INTEGER NOT NULL
) STRICT;

CREATE INDEX ai_document_usage_samples_model_time_idx
    ON ai_document_usage_samples(provider_kind, model_id, created_at DESC);

-- One subject: a document collection, shown in the deck library as a deck folder.
-- Collections are one level deep; parent_id is a leftover of nested collections and stays empty.
CREATE TABLE document_collections (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    parent_id TEXT REFERENCES document_collections(id) ON DELETE CASCADE,
    name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 120),
    sort_order INTEGER NOT NULL CHECK (sort_order >= 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    revision INTEGER NOT NULL CHECK (revision >= 1)
) STRICT;

CREATE INDEX document_collections_parent_order
    ON document_collections(parent_id, sort_order, name COLLATE NOCASE, id);

CREATE TRIGGER document_collections_one_level_insert
BEFORE INSERT ON document_collections
WHEN NEW.parent_id IS NOT NULL
BEGIN
    SELECT RAISE(ABORT, 'document_collections_must_be_one_level');
END;

CREATE TRIGGER document_collections_one_level_update
BEFORE UPDATE OF parent_id ON document_collections
WHEN NEW.parent_id IS NOT NULL
BEGIN
    SELECT RAISE(ABORT, 'document_collections_must_be_one_level');
END;

-- The single document filing revision: the filing of documents under subjects and their ranges.
CREATE TABLE document_collection_organization (
    singleton_id INTEGER PRIMARY KEY CHECK (singleton_id = 1),
    revision INTEGER NOT NULL CHECK (revision >= 1),
    updated_at INTEGER NOT NULL
) STRICT;

-- The receipt of one completed collection operation, replayed for a retried request.
CREATE TABLE document_collection_operation_receipts (
    operation_id TEXT PRIMARY KEY CHECK (length(operation_id) = 32),
    request_sha256 TEXT NOT NULL CHECK (length(request_sha256) = 64),
    result_json TEXT NOT NULL CHECK (json_valid(result_json)),
    created_at INTEGER NOT NULL
) STRICT;

-- One source record cut from the learner's material: a document chunk, a card, a guide section
-- or a tutor turn.
CREATE TABLE knowledge_sources (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    kind TEXT NOT NULL CHECK (kind IN ('document', 'card', 'guide', 'conversation')),
    owner_id TEXT NOT NULL CHECK (length(owner_id) = 32),
    segment_key TEXT NOT NULL CHECK (length(segment_key) BETWEEN 1 AND 160),
    parent_key TEXT NOT NULL CHECK (length(parent_key) BETWEEN 1 AND 160),
    owner_revision TEXT NOT NULL CHECK (length(owner_revision) BETWEEN 1 AND 160),
    content_hash TEXT NOT NULL CHECK (length(content_hash) = 64),
    record_json TEXT NOT NULL CHECK (json_valid(record_json) AND length(record_json) <= 262144),
    active INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
    document_id TEXT REFERENCES documents(id) ON DELETE CASCADE,
    note_id TEXT REFERENCES notes(id) ON DELETE CASCADE,
    card_id TEXT REFERENCES cards(id) ON DELETE CASCADE,
    guide_id TEXT REFERENCES document_study_guides(id) ON DELETE CASCADE,
    conversation_id TEXT REFERENCES tutor_conversations(id) ON DELETE CASCADE,
    turn_id TEXT REFERENCES tutor_turns(id) ON DELETE CASCADE,
    extraction_contract TEXT NOT NULL DEFAULT '' CHECK (length(extraction_contract) IN (0, 64)),
    extracted_hash TEXT NOT NULL DEFAULT '' CHECK (length(extracted_hash) IN (0, 64)),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (kind, owner_id, segment_key),
    CHECK (
        (kind = 'document'
            AND document_id IS NOT NULL AND document_id = owner_id
            AND note_id IS NULL AND card_id IS NULL AND guide_id IS NULL
            AND conversation_id IS NULL AND turn_id IS NULL)
        OR (kind = 'card'
            AND card_id IS NOT NULL AND note_id IS NOT NULL AND card_id = owner_id
            AND guide_id IS NULL AND conversation_id IS NULL AND turn_id IS NULL)
        OR (kind = 'guide'
            AND guide_id IS NOT NULL AND document_id IS NOT NULL AND guide_id = owner_id
            AND note_id IS NULL AND card_id IS NULL AND conversation_id IS NULL AND turn_id IS NULL)
        OR (kind = 'conversation'
            AND conversation_id IS NOT NULL AND turn_id IS NOT NULL AND conversation_id = owner_id
            AND document_id IS NULL AND note_id IS NULL AND card_id IS NULL AND guide_id IS NULL)
    )
) STRICT;

CREATE INDEX knowledge_sources_document_idx ON knowledge_sources(document_id, kind, active);
CREATE INDEX knowledge_sources_note_idx ON knowledge_sources(note_id, active);
CREATE INDEX knowledge_sources_card_idx ON knowledge_sources(card_id, active);
CREATE INDEX knowledge_sources_guide_idx ON knowledge_sources(guide_id, parent_key, active);
CREATE INDEX knowledge_sources_conversation_idx ON knowledge_sources(conversation_id, active);
CREATE INDEX knowledge_sources_turn_idx ON knowledge_sources(turn_id);
CREATE INDEX knowledge_sources_preparation_idx ON knowledge_sources(active, extracted_hash);

-- One admitted knowledge unit of a source.
CREATE TABLE knowledge_units (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    source_id TEXT NOT NULL REFERENCES knowledge_sources(id) ON DELETE CASCADE,
    source_hash TEXT NOT NULL CHECK (length(source_hash) = 64),
    content_hash TEXT NOT NULL CHECK (length(content_hash) = 64),
    record_json TEXT NOT NULL CHECK (json_valid(record_json) AND length(record_json) <= 65536),
    extraction_contract TEXT NOT NULL CHECK (length(extraction_contract) = 64),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (source_id, content_hash)
) STRICT;

CREATE INDEX knowledge_units_source_idx ON knowledge_units(source_id, source_hash);

-- One piece of evidence a unit cites; the cited source may differ from the unit's own.
CREATE TABLE knowledge_unit_evidence (
    unit_id TEXT NOT NULL REFERENCES knowledge_units(id) ON DELETE CASCADE,
    evidence_id TEXT NOT NULL CHECK (length(evidence_id) = 32),
    source_id TEXT NOT NULL REFERENCES knowledge_sources(id) ON DELETE CASCADE,
    source_hash TEXT NOT NULL CHECK (length(source_hash) = 64),
    PRIMARY KEY (unit_id, evidence_id)
) STRICT;

CREATE INDEX knowledge_unit_evidence_source_idx ON knowledge_unit_evidence(source_id, unit_id);

-- One unit that a generated artifact (itself a source record) relies on.
CREATE TABLE knowledge_artifact_links (
    source_id TEXT NOT NULL REFERENCES knowledge_sources(id) ON DELETE CASCADE,
    unit_id TEXT NOT NULL REFERENCES knowledge_units(id) ON DELETE CASCADE,
    source_hash TEXT NOT NULL CHECK (length(source_hash) = 64),
    relationship TEXT NOT NULL CHECK (relationship IN ('assesses', 'explains', 'mentions')),
    created_at INTEGER NOT NULL,
    PRIMARY KEY (source_id, unit_id)
) STRICT;

CREATE INDEX knowledge_artifact_links_unit_idx ON knowledge_artifact_links(unit_id, source_id);

-- The stored result of one extraction window.
CREATE TABLE knowledge_analysis_windows (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    document_id TEXT REFERENCES documents(id) ON DELETE CASCADE,
    contract TEXT NOT NULL CHECK (length(contract) = 64),
    state TEXT NOT NULL CHECK (state IN ('complete', 'partial')),
    accepted_count INTEGER NOT NULL CHECK (accepted_count >= 0),
    rejected_count INTEGER NOT NULL CHECK (rejected_count >= 0),
    report_json TEXT NOT NULL CHECK (json_valid(report_json)),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
) STRICT;

CREATE INDEX knowledge_analysis_document_idx ON knowledge_analysis_windows(document_id, state);

-- One source covered by an extraction window.
CREATE TABLE knowledge_analysis_sources (
    window_id TEXT NOT NULL REFERENCES knowledge_analysis_windows(id) ON DELETE CASCADE,
    source_id TEXT NOT NULL REFERENCES knowledge_sources(id) ON DELETE CASCADE,
    source_hash TEXT NOT NULL CHECK (length(source_hash) = 64),
    PRIMARY KEY (window_id, source_id)
) STRICT;

CREATE INDEX knowledge_analysis_source_idx ON knowledge_analysis_sources(source_id, window_id);

-- A source whose cached embeddings the semantic index must drop; the id outlives the source.
CREATE TABLE knowledge_cache_evictions (
    source_id TEXT PRIMARY KEY CHECK (length(source_id) = 32)
) STRICT;

-- The knowledge view of one document: its outline, advisory core units and the stamps for reuse.
CREATE TABLE knowledge_document_views (
    document_id TEXT PRIMARY KEY REFERENCES documents(id) ON DELETE CASCADE,
    analysis_hash TEXT NOT NULL CHECK (length(analysis_hash) = 64),
    contract TEXT NOT NULL CHECK (length(contract) = 64),
    outline_json TEXT NOT NULL CHECK (json_valid(outline_json)),
    core_unit_ids_json TEXT NOT NULL CHECK (json_valid(core_unit_ids_json)),
    reduced INTEGER NOT NULL CHECK (reduced IN (0, 1)),
    created_at INTEGER NOT NULL
);

-- One semantic preparation run of a study scope.
CREATE TABLE knowledge_preparations (
    operation_id TEXT PRIMARY KEY CHECK (length(operation_id) = 32),
    scope_key TEXT NOT NULL CHECK (length(scope_key) = 64),
    scope_json TEXT NOT NULL CHECK (json_valid(scope_json) AND length(scope_json) <= 1024),
    consent_hash TEXT NOT NULL CHECK (length(consent_hash) = 64),
    embedding_space TEXT NOT NULL CHECK (length(embedding_space) = 64),
    extraction_contract TEXT NOT NULL CHECK (length(extraction_contract) = 64),
    state TEXT NOT NULL CHECK (state IN ('running', 'complete', 'failed', 'interrupted', 'canceled')),
    total_sources INTEGER NOT NULL CHECK (total_sources BETWEEN 0 AND 100000),
    completed_sources INTEGER NOT NULL CHECK (completed_sources >= 0 AND completed_sources <= total_sources),
    safe_error_code TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_code) <= 80),
    safe_error_message TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_message) <= 1000),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
) STRICT;

CREATE INDEX knowledge_preparations_scope_idx ON knowledge_preparations(scope_key, updated_at DESC);

CREATE UNIQUE INDEX knowledge_preparations_one_running_idx
    ON knowledge_preparations(scope_key) WHERE state = 'running';

-- The published knowledge view of one collection.
CREATE TABLE knowledge_collection_views (
    collection_id TEXT PRIMARY KEY REFERENCES document_collections(id) ON DELETE CASCADE,
    snapshot_id TEXT NOT NULL CHECK (length(snapshot_id) = 64),
    analysis_hash TEXT NOT NULL CHECK (length(analysis_hash) = 64),
    view_version INTEGER NOT NULL CHECK (view_version = 1),
    synthesis_json TEXT NOT NULL
        CHECK (json_valid(synthesis_json) AND length(CAST(synthesis_json AS BLOB)) <= 2097152),
    reduced INTEGER NOT NULL CHECK (reduced IN (0, 1)),
    stale INTEGER NOT NULL DEFAULT 0 CHECK (stale IN (0, 1)),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    reduction_request_key TEXT
        CHECK (reduction_request_key IS NULL OR length(reduction_request_key) = 64)
) STRICT;

-- One piece of material a published collection view was computed from.
CREATE TABLE knowledge_collection_view_dependencies (
    collection_id TEXT NOT NULL REFERENCES knowledge_collection_views(collection_id) ON DELETE CASCADE,
    dependency_kind TEXT NOT NULL
        CHECK (dependency_kind IN ('document', 'source', 'unit', 'coverage', 'disposition')),
    dependency_id TEXT NOT NULL CHECK (length(dependency_id) BETWEEN 1 AND 160),
    dependency_hash TEXT NOT NULL CHECK (length(dependency_hash) = 64),
    PRIMARY KEY (collection_id, dependency_kind, dependency_id)
) STRICT;

CREATE INDEX knowledge_collection_view_dependency_lookup
    ON knowledge_collection_view_dependencies(dependency_kind, dependency_id);

-- A collection reduction request whose outcome was published.
CREATE TABLE collection_reduction_receipts (
    collection_id TEXT NOT NULL REFERENCES document_collections(id) ON DELETE CASCADE,
    request_key TEXT NOT NULL CHECK (length(request_key) = 64),
    created_at INTEGER NOT NULL,
    PRIMARY KEY (collection_id, request_key)
) STRICT;

-- One revision of a document's learning plan.
CREATE TABLE document_learning_plans (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    revision INTEGER NOT NULL CHECK (revision >= 1),
    compiler_version INTEGER NOT NULL CHECK (compiler_version >= 1),
    outline_fingerprint TEXT NOT NULL CHECK (length(outline_fingerprint) = 64),
    plan_fingerprint TEXT NOT NULL CHECK (length(plan_fingerprint) = 64),
    summary_text TEXT NOT NULL CHECK (length(summary_text) <= 100000),
    learning_objectives_json TEXT NOT NULL CHECK (length(learning_objectives_json) <= 262144),
    key_concepts_json TEXT NOT NULL CHECK (length(key_concepts_json) <= 262144),
    state TEXT NOT NULL CHECK (state IN ('active', 'superseded')),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (document_id, revision),
    UNIQUE (document_id, plan_fingerprint)
) STRICT;

CREATE UNIQUE INDEX document_learning_plans_one_active_idx
    ON document_learning_plans(document_id) WHERE state = 'active';

-- The stable identity of a learning topic, bound to its anchor hash.
CREATE TABLE document_learning_topics (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    anchor_hash TEXT NOT NULL CHECK (length(anchor_hash) = 64),
    created_at INTEGER NOT NULL,
    UNIQUE (document_id, anchor_hash)
) STRICT;

-- One topic of one learning plan revision.
CREATE TABLE document_learning_plan_topics (
    plan_id TEXT NOT NULL REFERENCES document_learning_plans(id) ON DELETE CASCADE,
    topic_id TEXT NOT NULL REFERENCES document_learning_topics(id) ON DELETE CASCADE,
    parent_topic_id TEXT REFERENCES document_learning_topics(id) ON DELETE SET NULL,
    sort_index INTEGER NOT NULL CHECK (sort_index >= 0),
    title TEXT NOT NULL CHECK (length(trim(title)) BETWEEN 1 AND 500),
    summary_text TEXT NOT NULL CHECK (length(summary_text) <= 100000),
    learning_objectives_json TEXT NOT NULL CHECK (length(learning_objectives_json) <= 131072),
    key_concepts_json TEXT NOT NULL CHECK (length(key_concepts_json) <= 131072),
    source_locator_json TEXT NOT NULL CHECK (length(source_locator_json) <= 65536),
    evidence_chunk_indices_json TEXT NOT NULL CHECK (length(evidence_chunk_indices_json) <= 131072),
    evidence_hashes_json TEXT NOT NULL CHECK (length(evidence_hashes_json) <= 262144),
    evidence_hash TEXT NOT NULL CHECK (length(evidence_hash) = 64),
    created_at INTEGER NOT NULL,
    PRIMARY KEY (plan_id, topic_id),
    UNIQUE (plan_id, sort_index)
) STRICT;

CREATE INDEX document_learning_plan_topics_topic_idx
    ON document_learning_plan_topics(topic_id, plan_id);

-- A generated note's link to a learning topic: one primary home, up to seven supporting topics.
CREATE TABLE document_note_topics (
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    note_id TEXT NOT NULL REFERENCES notes(id) ON DELETE CASCADE,
    topic_id TEXT NOT NULL REFERENCES document_learning_topics(id) ON DELETE CASCADE,
    relationship_kind TEXT NOT NULL CHECK (relationship_kind IN ('primary', 'supporting')),
    source_locator_json TEXT NOT NULL CHECK (length(source_locator_json) <= 65536),
    evidence_hash TEXT NOT NULL CHECK (length(evidence_hash) = 64),
    generation_job_id TEXT REFERENCES document_generation_jobs(id) ON DELETE SET NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (note_id, topic_id)
) STRICT;

CREATE UNIQUE INDEX document_note_topics_one_primary_idx
    ON document_note_topics(note_id) WHERE relationship_kind = 'primary';

CREATE INDEX document_note_topics_topic_idx ON document_note_topics(topic_id, document_id);

-- The durable identity of a cited document; it outlives the document.
CREATE TABLE source_citation_snapshots (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    schema_version INTEGER NOT NULL DEFAULT 1 CHECK (schema_version = 1),
    source_document_id TEXT NOT NULL CHECK (length(source_document_id) = 32),
    source_identity TEXT NOT NULL CHECK (length(source_identity) BETWEEN 1 AND 200),
    source_fingerprint_sha256 TEXT NOT NULL CHECK (length(source_fingerprint_sha256) = 64),
    source_title TEXT NOT NULL CHECK (length(trim(source_title)) BETWEEN 1 AND 200),
    original_filename TEXT NOT NULL CHECK (length(trim(original_filename)) BETWEEN 1 AND 255),
    source_format TEXT NOT NULL CHECK (length(source_format) BETWEEN 1 AND 40),
    source_media_type TEXT NOT NULL CHECK (length(source_media_type) BETWEEN 3 AND 160),
    source_unit_kind TEXT NOT NULL CHECK (length(source_unit_kind) BETWEEN 1 AND 40),
    source_unit_count INTEGER NOT NULL CHECK (source_unit_count >= 0),
    source_removed INTEGER NOT NULL DEFAULT 0 CHECK (source_removed IN (0, 1)),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    CHECK (id = source_document_id),
    CHECK (updated_at >= created_at)
) STRICT;

CREATE UNIQUE INDEX source_citation_snapshots_document_idx
    ON source_citation_snapshots(source_document_id);

CREATE INDEX source_citation_snapshots_identity_idx
    ON source_citation_snapshots(source_identity, source_fingerprint_sha256);

-- The title captured first is the one a citation keeps; a refresh never replaces it.
CREATE TRIGGER source_citation_snapshot_title_immutable
AFTER UPDATE OF source_title ON source_citation_snapshots
WHEN NEW.source_title IS NOT OLD.source_title
BEGIN
    UPDATE source_citation_snapshots SET source_title = OLD.source_title WHERE id = NEW.id;
END;

-- A deck's citation of a source document.
CREATE TABLE deck_source_citations (
    deck_id TEXT NOT NULL REFERENCES decks(id) ON DELETE CASCADE,
    citation_id TEXT NOT NULL REFERENCES source_citation_snapshots(id),
    created_at INTEGER NOT NULL,
    PRIMARY KEY (deck_id, citation_id)
) STRICT;

CREATE INDEX deck_source_citations_citation_idx ON deck_source_citations(citation_id, deck_id);

-- A note's citation of the source document it was made from; a note has at most one.
CREATE TABLE note_source_citations (
    note_id TEXT PRIMARY KEY REFERENCES notes(id) ON DELETE CASCADE,
    citation_id TEXT NOT NULL REFERENCES source_citation_snapshots(id),
    source_locator_json TEXT
        CHECK (source_locator_json IS NULL
            OR (length(source_locator_json) <= 65536 AND json_valid(source_locator_json))),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    CHECK (updated_at >= created_at)
) STRICT;

CREATE INDEX note_source_citations_citation_idx ON note_source_citations(citation_id, note_id);

-- The assessment record of one generated interactive question, keyed by its note.
CREATE TABLE question_generation_evidence (
    note_id TEXT PRIMARY KEY NOT NULL REFERENCES notes(id) ON DELETE CASCADE,
    note_revision INTEGER NOT NULL CHECK (note_revision > 0),
    document_id TEXT REFERENCES documents(id) ON DELETE SET NULL,
    question_hash TEXT NOT NULL CHECK (length(question_hash) = 64),
    opportunity_id TEXT NOT NULL CHECK (length(opportunity_id) = 64),
    policy_hash TEXT NOT NULL CHECK (length(policy_hash) = 64),
    record_json TEXT NOT NULL CHECK (
        json_valid(record_json) AND length(record_json) <= 262144
        AND json_extract(record_json, '$.schemaVersion') IS 1
    ),
    created_at INTEGER NOT NULL CHECK (created_at >= 0)
) STRICT;

CREATE INDEX question_generation_evidence_document
    ON question_generation_evidence(document_id, note_id);

-- The learner's one global question generation policy.
CREATE TABLE question_generation_settings (
    singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
    revision INTEGER NOT NULL CHECK (revision > 0),
    policy_json TEXT NOT NULL CHECK (json_valid(policy_json) AND length(policy_json) <= 16384 AND json_type(policy_json) = 'object')
) STRICT;

-- The generation report of one card generation job: pending until its cards are committed.
CREATE TABLE question_generation_reports (
    job_id TEXT PRIMARY KEY REFERENCES document_generation_jobs(id) ON DELETE CASCADE,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    policy_json TEXT NOT NULL CHECK (
        json_valid(policy_json) AND json_type(policy_json) = 'object'
        AND length(CAST(policy_json AS BLOB)) <= 16384
    ),
    available_knowledge_units INTEGER NOT NULL CHECK (available_knowledge_units BETWEEN 0 AND 10000000),
    candidate_count INTEGER CHECK (candidate_count IS NULL OR candidate_count BETWEEN 0 AND 10000),
    report_json TEXT CHECK (report_json IS NULL OR (
        json_valid(report_json) AND json_extract(report_json, '$.schemaVersion') IS 1
        AND length(CAST(report_json AS BLOB)) <= 65536
    )),
    created_at INTEGER NOT NULL CHECK (created_at >= 0)
) STRICT;

CREATE INDEX question_generation_reports_document
    ON question_generation_reports(document_id, created_at DESC, job_id DESC);

CREATE TRIGGER question_generation_reports_immutable
BEFORE UPDATE ON question_generation_reports
WHEN OLD.report_json IS NOT NULL
BEGIN
    SELECT RAISE(ABORT, 'completed generation reports are immutable');
END;

-- One command or task that may spend money at an AI provider.
CREATE TABLE generation_operations (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    purpose TEXT NOT NULL CHECK (length(purpose) BETWEEN 1 AND 80),
    document_id TEXT REFERENCES documents(id) ON DELETE CASCADE,
    collection_id TEXT REFERENCES document_collections(id) ON DELETE CASCADE,
    started_at INTEGER NOT NULL,
    finished_at INTEGER,
    state TEXT NOT NULL CHECK (state IN ('running', 'complete', 'failed', 'interrupted')),
    outcome_json TEXT CHECK (outcome_json IS NULL OR (
        length(outcome_json) <= 1024 AND json_valid(outcome_json) AND json_type(outcome_json) = 'object'
    )),
    CHECK (document_id IS NULL OR collection_id IS NULL)
) STRICT;

CREATE INDEX generation_operations_recent ON generation_operations(started_at DESC, id);

-- One physical provider request of an operation; content-free.
CREATE TABLE generation_requests (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    operation_id TEXT NOT NULL REFERENCES generation_operations(id) ON DELETE CASCADE,
    stage TEXT NOT NULL CHECK (length(stage) BETWEEN 1 AND 80),
    request_key TEXT NOT NULL CHECK (length(request_key) = 64),
    attempt INTEGER NOT NULL CHECK (attempt >= 1),
    provider TEXT NOT NULL CHECK (length(provider) <= 80),
    model TEXT NOT NULL CHECK (length(model) <= 256),
    status TEXT NOT NULL CHECK (status IN ('started', 'response', 'failed', 'interrupted')),
    started_at INTEGER NOT NULL,
    finished_at INTEGER,
    input_tokens INTEGER CHECK (input_tokens >= 0),
    output_tokens INTEGER CHECK (output_tokens >= 0),
    reasoning_tokens INTEGER CHECK (reasoning_tokens >= 0),
    cached_input_tokens INTEGER CHECK (cached_input_tokens >= 0),
    cache_write_tokens INTEGER CHECK (cache_write_tokens >= 0),
    total_tokens INTEGER CHECK (total_tokens >= 0),
    cost REAL CHECK (cost >= 0),
    response_id TEXT CHECK (length(response_id) <= 256),
    finish_reason TEXT CHECK (length(finish_reason) <= 80),
    error_code TEXT CHECK (length(error_code) <= 80),
    payload_bytes_json TEXT NOT NULL CHECK (json_valid(payload_bytes_json)),
    max_output_tokens INTEGER NOT NULL CHECK (max_output_tokens >= 0)
) STRICT;

CREATE INDEX generation_requests_operation_stage
    ON generation_requests(operation_id, stage, started_at);

-- One reuse of a stored result instead of a provider request.
CREATE TABLE generation_reuse_events (
    id INTEGER PRIMARY KEY,
    operation_id TEXT NOT NULL REFERENCES generation_operations(id) ON DELETE CASCADE,
    stage TEXT NOT NULL CHECK (length(stage) BETWEEN 1 AND 80),
    cache_key TEXT NOT NULL CHECK (length(cache_key) = 64),
    created_at INTEGER NOT NULL
) STRICT;

-- A document or a collection for which the learner wants study materials.
CREATE TABLE study_targets (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    target_kind TEXT NOT NULL CHECK (target_kind IN ('document', 'collection')),
    document_id TEXT REFERENCES documents(id) ON DELETE CASCADE,
    collection_id TEXT REFERENCES document_collections(id) ON DELETE CASCADE,
    output_policy_json TEXT NOT NULL DEFAULT '{"flashcards":true,"studyGuide":true}' CHECK (
        json_valid(output_policy_json) AND json_type(output_policy_json) = 'object'
        AND length(output_policy_json) <= 16384
    ),
    active_snapshot_id TEXT NOT NULL DEFAULT '' CHECK (length(active_snapshot_id) IN (0, 64)),
    active_snapshot_json TEXT NOT NULL DEFAULT '{}' CHECK (
        json_valid(active_snapshot_json) AND json_type(active_snapshot_json) = 'object'
        AND length(active_snapshot_json) <= 2097152
    ),
    deck_id TEXT REFERENCES decks(id) ON DELETE SET NULL,
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    CHECK (updated_at >= created_at),
    CHECK ((target_kind = 'document' AND document_id IS NOT NULL AND collection_id IS NULL)
        OR (target_kind = 'collection' AND collection_id IS NOT NULL AND document_id IS NULL))
) STRICT;

CREATE UNIQUE INDEX study_targets_document_idx
    ON study_targets(document_id) WHERE target_kind = 'document';

CREATE UNIQUE INDEX study_targets_collection_idx
    ON study_targets(collection_id) WHERE target_kind = 'collection';

CREATE INDEX study_targets_deck_idx ON study_targets(deck_id) WHERE deck_id IS NOT NULL;

-- One admitted study-materials request of a target; the operation identifier names the batch.
CREATE TABLE study_target_batches (
    operation_id TEXT PRIMARY KEY CHECK (length(operation_id) = 32),
    target_id TEXT NOT NULL REFERENCES study_targets(id) ON DELETE CASCADE,
    request_sha256 TEXT NOT NULL CHECK (length(request_sha256) = 64),
    source_snapshot_id TEXT NOT NULL CHECK (length(source_snapshot_id) = 64),
    source_snapshot_json TEXT NOT NULL CHECK (
        json_valid(source_snapshot_json) AND json_type(source_snapshot_json) = 'object'
        AND length(source_snapshot_json) <= 2097152
    ),
    output_policy_json TEXT NOT NULL CHECK (
        json_valid(output_policy_json) AND json_type(output_policy_json) = 'object'
        AND length(output_policy_json) <= 16384
    ),
    provider_authorized INTEGER NOT NULL DEFAULT 0 CHECK (provider_authorized IN (0, 1)),
    state TEXT NOT NULL CHECK (state IN (
        'queued', 'preparing', 'composing', 'committing',
        'complete', 'partial', 'failed', 'canceled', 'interrupted')),
    safe_error_code TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_code) <= 80),
    safe_error_message TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_message) <= 1000),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    completed_at INTEGER,
    CHECK (updated_at >= created_at)
) STRICT;

CREATE INDEX study_target_batches_target_idx
    ON study_target_batches(target_id, created_at DESC, operation_id);

-- The job that produces one kind of output for one batch.
CREATE TABLE study_target_artifact_jobs (
    batch_id TEXT NOT NULL REFERENCES study_target_batches(operation_id) ON DELETE CASCADE,
    artifact_kind TEXT NOT NULL CHECK (artifact_kind IN ('flashcards', 'study_guide')),
    state TEXT NOT NULL CHECK (state IN (
        'pending', 'running', 'committing', 'succeeded',
        'failed', 'canceled', 'suppressed', 'interrupted')),
    artifact_id TEXT,
    total_units INTEGER NOT NULL DEFAULT 0 CHECK (total_units >= 0),
    completed_units INTEGER NOT NULL DEFAULT 0
        CHECK (completed_units >= 0 AND completed_units <= total_units),
    safe_error_code TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_code) <= 80),
    safe_error_message TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_message) <= 1000),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    completed_at INTEGER,
    PRIMARY KEY (batch_id, artifact_kind),
    CHECK (updated_at >= created_at)
) STRICT;

CREATE INDEX study_target_artifact_jobs_state_idx
    ON study_target_artifact_jobs(state, updated_at DESC);

-- An output of a target that the learner deleted, so that it is not made again unasked.
CREATE TABLE study_target_suppressions (
    target_id TEXT NOT NULL REFERENCES study_targets(id) ON DELETE CASCADE,
    artifact_kind TEXT NOT NULL CHECK (artifact_kind IN ('flashcards', 'study_guide')),
    artifact_id TEXT,
    operation_id TEXT NOT NULL CHECK (length(operation_id) = 32),
    reason TEXT NOT NULL CHECK (reason = 'user_deleted'),
    created_at INTEGER NOT NULL,
    PRIMARY KEY (target_id, artifact_kind)
) STRICT;

CREATE INDEX study_target_suppressions_operation_idx ON study_target_suppressions(operation_id);

-- A card note copied into a collection's study deck, with the note it was copied from.
-- The original is kept without a reference, so a copy can outlive it.
CREATE TABLE study_target_card_origins (
    target_id TEXT NOT NULL REFERENCES study_targets(id) ON DELETE CASCADE,
    target_note_id TEXT NOT NULL REFERENCES notes(id) ON DELETE CASCADE,
    source_note_id TEXT NOT NULL CHECK (length(source_note_id) = 32),
    document_id TEXT REFERENCES documents(id) ON DELETE SET NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (target_id, target_note_id)
) STRICT;

CREATE INDEX study_target_card_origins_document_idx
    ON study_target_card_origins(document_id, target_id);

-- One published revision of a collection study guide.
CREATE TABLE study_target_guides (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    target_id TEXT NOT NULL REFERENCES study_targets(id) ON DELETE CASCADE,
    batch_id TEXT REFERENCES study_target_batches(operation_id) ON DELETE SET NULL,
    revision INTEGER NOT NULL CHECK (revision >= 1),
    source_snapshot_id TEXT NOT NULL CHECK (length(source_snapshot_id) = 64),
    synthesis_analysis_hash TEXT
        CHECK (synthesis_analysis_hash IS NULL OR length(synthesis_analysis_hash) = 64),
    content_json TEXT NOT NULL CHECK (
        json_valid(content_json) AND json_type(content_json) = 'object'
        AND length(content_json) <= 2097152
    ),
    content_hash TEXT NOT NULL CHECK (length(content_hash) = 64),
    state TEXT NOT NULL CHECK (state IN ('active', 'superseded')),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    published_at INTEGER NOT NULL,
    UNIQUE (target_id, revision),
    CHECK (updated_at >= created_at)
) STRICT;

CREATE UNIQUE INDEX study_target_guides_one_active_idx
    ON study_target_guides(target_id) WHERE state = 'active';

-- A learner's note, edit or highlight on a collection study guide.
CREATE TABLE study_target_guide_overlays (
    id TEXT PRIMARY KEY CHECK (length(id) = 32),
    target_id TEXT NOT NULL REFERENCES study_targets(id) ON DELETE CASCADE,
    guide_id TEXT REFERENCES study_target_guides(id) ON DELETE CASCADE,
    block_key TEXT CHECK (block_key IS NULL OR length(block_key) <= 160),
    overlay_kind TEXT NOT NULL
        CHECK (overlay_kind IN ('guide_note', 'topic_note', 'title_override', 'body_override', 'highlight')),
    base_content_hash TEXT CHECK (base_content_hash IS NULL OR length(base_content_hash) = 64),
    rich_doc_json TEXT NOT NULL CHECK (length(rich_doc_json) <= 2097152),
    plain_text TEXT NOT NULL CHECK (length(plain_text) <= 500000),
    state TEXT NOT NULL CHECK (state IN ('active', 'conflicted', 'discarded')),
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    CHECK ((block_key IS NULL) = (overlay_kind = 'guide_note'))
) STRICT;

CREATE INDEX study_target_guide_overlays_scope_idx
    ON study_target_guide_overlays(target_id, guide_id, block_key, state);

-- One authored collection guide section kept for reuse under its section key.
CREATE TABLE collection_guide_checkpoints (
    cache_key TEXT PRIMARY KEY CHECK (length(cache_key) = 64),
    collection_id TEXT NOT NULL REFERENCES document_collections(id) ON DELETE CASCADE,
    contract_hash TEXT NOT NULL CHECK (length(contract_hash) = 64),
    result_json TEXT NOT NULL CHECK (json_valid(result_json) AND length(result_json) <= 2097152),
    result_hash TEXT NOT NULL CHECK (length(result_hash) = 64),
    created_at INTEGER NOT NULL
) STRICT;

-- One knowledge source that a reusable guide section depends on.
CREATE TABLE collection_guide_checkpoint_sources (
    cache_key TEXT NOT NULL REFERENCES collection_guide_checkpoints(cache_key) ON DELETE CASCADE,
    source_id TEXT NOT NULL REFERENCES knowledge_sources(id) ON DELETE CASCADE,
    PRIMARY KEY (cache_key, source_id)
) STRICT;

-- The manifest key of one published collection guide, for adopting it whole.
CREATE TABLE collection_guide_manifests (
    guide_id TEXT PRIMARY KEY REFERENCES study_target_guides(id) ON DELETE CASCADE,
    request_key TEXT NOT NULL CHECK (length(request_key) = 64),
    created_at INTEGER NOT NULL
) STRICT;

-- Knowledge invalidation. Derived knowledge never outlives its material: a change of the
-- material deactivates its source records, and the triggers on knowledge_sources then remove
-- what rested on them.

-- A conversation source may only be written, or made active again, for a completed turn whose
-- evidence is current, in a conversation that allows retrieval, after its memory start.
CREATE TRIGGER knowledge_conversation_admission
BEFORE INSERT ON knowledge_sources
WHEN NEW.kind = 'conversation' AND NEW.active = 1 AND NOT EXISTS (
    SELECT 1 FROM tutor_turns AS t
        JOIN tutor_conversations AS c ON c.id = t.conversation_id
    WHERE t.id = NEW.turn_id AND c.id = NEW.conversation_id
        AND t.state = 'complete' AND t.evidence_current = 1
        AND c.retrieval_enabled = 1 AND t.sequence > c.memory_start_sequence)
BEGIN
    SELECT RAISE(ABORT, 'Conversation is not eligible for semantic preparation');
END;

CREATE TRIGGER knowledge_conversation_readmission
BEFORE UPDATE OF active ON knowledge_sources
WHEN NEW.kind = 'conversation' AND NEW.active = 1 AND NOT EXISTS (
    SELECT 1 FROM tutor_turns AS t
        JOIN tutor_conversations AS c ON c.id = t.conversation_id
    WHERE t.id = NEW.turn_id AND c.id = NEW.conversation_id
        AND t.state = 'complete' AND t.evidence_current = 1
        AND c.retrieval_enabled = 1 AND t.sequence > c.memory_start_sequence)
BEGIN
    SELECT RAISE(ABORT, 'Conversation is not eligible for semantic preparation');
END;

-- Whatever cites a changed source as evidence is extracted again: the citing units and the
-- windows that covered the source go, and the extraction marks of every source involved are
-- cleared.
CREATE TRIGGER knowledge_evidence_source_changed
BEFORE UPDATE OF active, content_hash, owner_revision ON knowledge_sources
WHEN (OLD.active = 1 AND NEW.active = 0)
    OR NEW.content_hash IS NOT OLD.content_hash
    OR NEW.owner_revision IS NOT OLD.owner_revision
BEGIN
    INSERT OR IGNORE INTO knowledge_cache_evictions(source_id)
        SELECT DISTINCT u.source_id
        FROM knowledge_unit_evidence AS e JOIN knowledge_units AS u ON u.id = e.unit_id
        WHERE e.source_id = OLD.id;
    UPDATE knowledge_sources SET extraction_contract = '', extracted_hash = ''
        WHERE (extraction_contract <> '' OR extracted_hash <> '')
            AND (id IN (SELECT partner.source_id
                        FROM knowledge_analysis_sources AS covered
                            JOIN knowledge_analysis_sources AS partner
                                ON partner.window_id = covered.window_id
                        WHERE covered.source_id = OLD.id)
                OR id IN (SELECT u.source_id
                          FROM knowledge_unit_evidence AS e JOIN knowledge_units AS u ON u.id = e.unit_id
                          WHERE e.source_id = OLD.id));
    DELETE FROM knowledge_units
        WHERE id IN (SELECT unit_id FROM knowledge_unit_evidence WHERE source_id = OLD.id);
    DELETE FROM knowledge_analysis_windows
        WHERE id IN (SELECT window_id FROM knowledge_analysis_sources WHERE source_id = OLD.id);
END;

-- A deactivated or rewritten source takes down what was built on it. SQLite does not fire a
-- trigger again inside its own run, so the sources of tutor turns that cite it (and, turn by
-- turn, the sources of turns citing those) are handled here as one closure.
CREATE TRIGGER knowledge_source_invalidated
AFTER UPDATE OF active, content_hash ON knowledge_sources
WHEN (OLD.active = 1 AND NEW.active = 0) OR NEW.content_hash IS NOT OLD.content_hash
BEGIN
    UPDATE tutor_conversations
        SET summary_text = '', summary_through_sequence = memory_start_sequence
        WHERE id IN (
            SELECT t.conversation_id
            FROM tutor_turns AS t JOIN tutor_turn_sources AS cited ON cited.turn_id = t.id
            WHERE cited.source_id IN (
                WITH RECURSIVE affected(source_id) AS (
                    SELECT NEW.id
                    UNION
                    SELECT k.id FROM affected AS a
                        JOIN tutor_turn_sources AS ts ON ts.source_id = a.source_id
                        JOIN knowledge_sources AS k ON k.turn_id = ts.turn_id
                    WHERE k.active = 1)
                SELECT source_id FROM affected));
    INSERT OR IGNORE INTO knowledge_cache_evictions(source_id)
        WITH RECURSIVE affected(source_id) AS (
            SELECT NEW.id
            UNION
            SELECT k.id FROM affected AS a
                JOIN tutor_turn_sources AS ts ON ts.source_id = a.source_id
                JOIN knowledge_sources AS k ON k.turn_id = ts.turn_id
            WHERE k.active = 1)
        SELECT source_id FROM affected;
    DELETE FROM knowledge_artifact_links
        WHERE source_id IN (
            WITH RECURSIVE affected(source_id) AS (
                SELECT NEW.id
                UNION
                SELECT k.id FROM affected AS a
                    JOIN tutor_turn_sources AS ts ON ts.source_id = a.source_id
                    JOIN knowledge_sources AS k ON k.turn_id = ts.turn_id
                WHERE k.active = 1)
            SELECT source_id FROM affected);
    DELETE FROM knowledge_units
        WHERE source_id IN (
            WITH RECURSIVE affected(source_id) AS (
                SELECT NEW.id
                UNION
                SELECT k.id FROM affected AS a
                    JOIN tutor_turn_sources AS ts ON ts.source_id = a.source_id
                    JOIN knowledge_sources AS k ON k.turn_id = ts.turn_id
                WHERE k.active = 1)
            SELECT source_id FROM affected);
    UPDATE knowledge_sources SET extraction_contract = '', extracted_hash = ''
        WHERE (extraction_contract <> '' OR extracted_hash <> '')
            AND id IN (
                WITH RECURSIVE affected(source_id) AS (
                    SELECT NEW.id
                    UNION
                    SELECT k.id FROM affected AS a
                        JOIN tutor_turn_sources AS ts ON ts.source_id = a.source_id
                        JOIN knowledge_sources AS k ON k.turn_id = ts.turn_id
                    WHERE k.active = 1)
                SELECT source_id FROM affected);
    UPDATE tutor_turns SET evidence_current = 0
        WHERE evidence_current = 1 AND id IN (
            SELECT cited.turn_id FROM tutor_turn_sources AS cited
            WHERE cited.source_id IN (
                WITH RECURSIVE affected(source_id) AS (
                    SELECT NEW.id
                    UNION
                    SELECT k.id FROM affected AS a
                        JOIN tutor_turn_sources AS ts ON ts.source_id = a.source_id
                        JOIN knowledge_sources AS k ON k.turn_id = ts.turn_id
                    WHERE k.active = 1)
                SELECT source_id FROM affected));
    UPDATE knowledge_sources SET active = 0
        WHERE active = 1 AND id <> NEW.id AND turn_id IN (
            SELECT cited.turn_id FROM tutor_turn_sources AS cited
            WHERE cited.source_id IN (
                WITH RECURSIVE affected(source_id) AS (
                    SELECT NEW.id
                    UNION
                    SELECT k.id FROM affected AS a
                        JOIN tutor_turn_sources AS ts ON ts.source_id = a.source_id
                        JOIN knowledge_sources AS k ON k.turn_id = ts.turn_id
                    WHERE k.active = 1)
                SELECT source_id FROM affected));
END;

CREATE TRIGGER knowledge_source_deleted
BEFORE DELETE ON knowledge_sources
BEGIN
    INSERT OR IGNORE INTO knowledge_cache_evictions(source_id) VALUES (OLD.id);
    UPDATE tutor_conversations
        SET summary_text = '', summary_through_sequence = memory_start_sequence
        WHERE id IN (
            SELECT t.conversation_id
            FROM tutor_turns AS t JOIN tutor_turn_sources AS cited ON cited.turn_id = t.id
            WHERE cited.source_id = OLD.id);
    UPDATE tutor_turns SET evidence_current = 0
        WHERE evidence_current = 1
            AND id IN (SELECT turn_id FROM tutor_turn_sources WHERE source_id = OLD.id);
END;

-- The deleted source's own marks are not touched: the row is about to go.
CREATE TRIGGER knowledge_evidence_source_deleted
BEFORE DELETE ON knowledge_sources
BEGIN
    INSERT OR IGNORE INTO knowledge_cache_evictions(source_id)
        SELECT DISTINCT u.source_id
        FROM knowledge_unit_evidence AS e JOIN knowledge_units AS u ON u.id = e.unit_id
        WHERE e.source_id = OLD.id;
    UPDATE knowledge_sources SET extraction_contract = '', extracted_hash = ''
        WHERE id <> OLD.id
            AND (extraction_contract <> '' OR extracted_hash <> '')
            AND (id IN (SELECT partner.source_id
                        FROM knowledge_analysis_sources AS covered
                            JOIN knowledge_analysis_sources AS partner
                                ON partner.window_id = covered.window_id
                        WHERE covered.source_id = OLD.id)
                OR id IN (SELECT u.source_id
                          FROM knowledge_unit_evidence AS e JOIN knowledge_units AS u ON u.id = e.unit_id
                          WHERE e.source_id = OLD.id));
    DELETE FROM knowledge_units
        WHERE id IN (SELECT unit_id FROM knowledge_unit_evidence WHERE source_id = OLD.id);
    DELETE FROM knowledge_analysis_windows
        WHERE id IN (SELECT window_id FROM knowledge_analysis_sources WHERE source_id = OLD.id);
END;

CREATE TRIGGER knowledge_note_changed
AFTER UPDATE OF note_type, front_doc, back_doc, front_text, back_text, cloze_source, cloze_mode,
    question_definition, deleted_at, deck_id ON notes
WHEN OLD.note_type IS NOT NEW.note_type
    OR OLD.front_doc IS NOT NEW.front_doc
    OR OLD.back_doc IS NOT NEW.back_doc
    OR OLD.front_text IS NOT NEW.front_text
    OR OLD.back_text IS NOT NEW.back_text
    OR OLD.cloze_source IS NOT NEW.cloze_source
    OR OLD.cloze_mode IS NOT NEW.cloze_mode
    OR OLD.question_definition IS NOT NEW.question_definition
    OR OLD.deleted_at IS NOT NEW.deleted_at
    OR OLD.deck_id IS NOT NEW.deck_id
BEGIN
    UPDATE knowledge_sources SET active = 0 WHERE note_id = NEW.id AND active = 1;
END;

CREATE TRIGGER knowledge_card_changed
AFTER UPDATE OF direction, template_ordinal, deleted_at ON cards
WHEN OLD.direction <> NEW.direction
    OR OLD.template_ordinal <> NEW.template_ordinal
    OR OLD.deleted_at IS NOT NEW.deleted_at
BEGIN
    UPDATE knowledge_sources SET active = 0 WHERE card_id = NEW.id AND active = 1;
END;

CREATE TRIGGER knowledge_deck_deleted
AFTER UPDATE OF deleted_at ON decks
WHEN NEW.deleted_at IS NOT NULL
BEGIN
    UPDATE knowledge_sources SET active = 0
        WHERE active = 1 AND note_id IN (SELECT id FROM notes WHERE deck_id = NEW.id);
END;

CREATE TRIGGER knowledge_deck_renamed
AFTER UPDATE OF name ON decks
WHEN OLD.name <> NEW.name
BEGIN
    UPDATE knowledge_sources SET active = 0
        WHERE active = 1 AND note_id IN (SELECT id FROM notes WHERE deck_id = NEW.id);
END;

-- Document sources of identity versions 2 and 3 do not carry the title, so they survive a rename.
CREATE TRIGGER knowledge_document_renamed
AFTER UPDATE OF title ON documents
WHEN OLD.title <> NEW.title
BEGIN
    UPDATE knowledge_sources SET active = 0
        WHERE active = 1 AND document_id = NEW.id
            AND NOT (kind = 'document'
                AND coalesce(json_extract(record_json, '$.identityVersion'), 1) IN (2, 3));
END;

-- While an image-set projection is being rewritten the pipeline reconciles the document's sources
-- itself, so the chunk and asset triggers stand aside for that document.
CREATE TRIGGER knowledge_document_chunk_changed
AFTER UPDATE ON document_semantic_chunk_sources
WHEN NOT EXISTS (SELECT 1 FROM document_image_projection_writes WHERE document_id = NEW.document_id)
BEGIN
    UPDATE knowledge_sources SET active = 0
        WHERE active = 1 AND kind = 'document' AND document_id = NEW.document_id
            AND parent_key = CAST(NEW.chunk_index AS TEXT);
END;

CREATE TRIGGER knowledge_document_chunk_deleted
AFTER DELETE ON document_semantic_chunk_sources
WHEN NOT EXISTS (SELECT 1 FROM document_image_projection_writes WHERE document_id = OLD.document_id)
BEGIN
    DELETE FROM knowledge_sources
        WHERE kind = 'document' AND document_id = OLD.document_id
            AND parent_key = CAST(OLD.chunk_index AS TEXT);
END;

CREATE TRIGGER knowledge_document_asset_changed
AFTER UPDATE OF sha256 ON document_source_assets
WHEN OLD.sha256 <> NEW.sha256
    AND NOT EXISTS (SELECT 1 FROM document_image_projection_writes WHERE document_id = NEW.document_id)
BEGIN
    UPDATE knowledge_sources SET active = 0 WHERE active = 1 AND document_id = NEW.document_id;
END;

CREATE TRIGGER knowledge_document_asset_deleted
BEFORE DELETE ON document_source_assets
WHEN NOT EXISTS (SELECT 1 FROM document_image_projection_writes WHERE document_id = OLD.document_id)
BEGIN
    UPDATE knowledge_sources SET active = 0 WHERE active = 1 AND document_id = OLD.document_id;
END;

-- Card sources list the managed images they show; a changed or deleted image makes them stale.
CREATE TRIGGER knowledge_asset_changed
AFTER UPDATE OF relative_path, byte_size, mime_type, deleted_at ON assets
WHEN OLD.relative_path <> NEW.relative_path
    OR OLD.byte_size <> NEW.byte_size
    OR OLD.mime_type <> NEW.mime_type
    OR OLD.deleted_at IS NOT NEW.deleted_at
BEGIN
    UPDATE knowledge_sources SET active = 0
        WHERE active = 1 AND EXISTS (
            SELECT 1 FROM json_each(knowledge_sources.record_json, '$.images') AS image
            WHERE image.type = 'object'
                AND json_extract(image.value, '$.kind') = 'card_asset'
                AND json_extract(image.value, '$.id') = NEW.id);
END;

CREATE TRIGGER knowledge_asset_deleted
BEFORE DELETE ON assets
BEGIN
    UPDATE knowledge_sources SET active = 0
        WHERE active = 1 AND EXISTS (
            SELECT 1 FROM json_each(knowledge_sources.record_json, '$.images') AS image
            WHERE image.type = 'object'
                AND json_extract(image.value, '$.kind') = 'card_asset'
                AND json_extract(image.value, '$.id') = OLD.id);
END;

CREATE TRIGGER knowledge_guide_topic_changed
AFTER UPDATE OF title ON document_learning_plan_topics
WHEN OLD.title <> NEW.title
BEGIN
    UPDATE knowledge_sources SET active = 0
        WHERE active = 1 AND parent_key = NEW.topic_id
            AND guide_id IN (SELECT id FROM document_study_guides WHERE plan_id = NEW.plan_id);
END;

-- A document's knowledge view is reusable only while the units and windows under it stay as
-- they were when it was written.
CREATE TRIGGER knowledge_view_after_unit_insert
AFTER INSERT ON knowledge_units
BEGIN
    DELETE FROM knowledge_document_views
        WHERE document_id = (SELECT document_id FROM knowledge_sources WHERE id = NEW.source_id);
END;

CREATE TRIGGER knowledge_view_after_unit_change
AFTER UPDATE OF content_hash, extraction_contract ON knowledge_units
WHEN OLD.content_hash IS NOT NEW.content_hash OR OLD.extraction_contract IS NOT NEW.extraction_contract
BEGIN
    DELETE FROM knowledge_document_views
        WHERE document_id = (SELECT document_id FROM knowledge_sources WHERE id = NEW.source_id);
END;

CREATE TRIGGER knowledge_view_before_unit_delete
BEFORE DELETE ON knowledge_units
BEGIN
    DELETE FROM knowledge_document_views
        WHERE document_id = (SELECT document_id FROM knowledge_sources WHERE id = OLD.source_id);
END;

CREATE TRIGGER knowledge_view_after_window_insert
AFTER INSERT ON knowledge_analysis_windows
BEGIN
    DELETE FROM knowledge_document_views WHERE document_id = NEW.document_id;
END;

CREATE TRIGGER knowledge_view_after_window_change
AFTER UPDATE OF report_json ON knowledge_analysis_windows
WHEN OLD.report_json IS NOT NEW.report_json
BEGIN
    DELETE FROM knowledge_document_views WHERE document_id = NEW.document_id;
END;

CREATE TRIGGER knowledge_view_before_window_delete
BEFORE DELETE ON knowledge_analysis_windows
BEGIN
    DELETE FROM knowledge_document_views WHERE document_id = OLD.document_id;
END;

-- Collection views go stale with the material they were computed from. Renaming, reordering,
-- adding or deleting any collection changes every collection's source set.
CREATE TRIGGER knowledge_collection_view_collection_insert
AFTER INSERT ON document_collections
BEGIN
    UPDATE knowledge_collection_views SET stale = 1 WHERE stale = 0;
END;

CREATE TRIGGER knowledge_collection_view_collection_update
AFTER UPDATE ON document_collections
BEGIN
    UPDATE knowledge_collection_views SET stale = 1 WHERE stale = 0;
END;

CREATE TRIGGER knowledge_collection_view_collection_delete
BEFORE DELETE ON document_collections
BEGIN
    UPDATE knowledge_collection_views SET stale = 1 WHERE stale = 0;
END;

CREATE TRIGGER knowledge_collection_view_document_change
AFTER UPDATE OF sha256, revision, source_unit_count, source_unit_kind ON documents
WHEN OLD.sha256 IS NOT NEW.sha256
    OR OLD.revision IS NOT NEW.revision
    OR OLD.source_unit_count IS NOT NEW.source_unit_count
    OR OLD.source_unit_kind IS NOT NEW.source_unit_kind
BEGIN
    UPDATE knowledge_collection_views SET stale = 1
        WHERE stale = 0 AND collection_id IN (
            SELECT collection_id FROM knowledge_collection_view_dependencies
            WHERE dependency_kind = 'document' AND dependency_id = NEW.id);
END;

CREATE TRIGGER knowledge_collection_view_source_insert
AFTER INSERT ON knowledge_sources
WHEN NEW.document_id IS NOT NULL
BEGIN
    UPDATE knowledge_collection_views SET stale = 1
        WHERE stale = 0 AND collection_id IN (
            SELECT collection_id FROM knowledge_collection_view_dependencies
            WHERE (dependency_kind = 'document' AND dependency_id = NEW.document_id)
                OR (dependency_kind = 'source' AND dependency_id = NEW.id));
END;

CREATE TRIGGER knowledge_collection_view_source_change
AFTER UPDATE OF active, content_hash, owner_revision, extraction_contract ON knowledge_sources
WHEN OLD.active IS NOT NEW.active
    OR OLD.content_hash IS NOT NEW.content_hash
    OR OLD.owner_revision IS NOT NEW.owner_revision
    OR OLD.extraction_contract IS NOT NEW.extraction_contract
BEGIN
    UPDATE knowledge_collection_views SET stale = 1
        WHERE stale = 0 AND collection_id IN (
            SELECT collection_id FROM knowledge_collection_view_dependencies
            WHERE (dependency_kind = 'source' AND dependency_id = NEW.id)
                OR (dependency_kind = 'document' AND dependency_id = NEW.document_id));
END;

CREATE TRIGGER knowledge_collection_view_source_delete
BEFORE DELETE ON knowledge_sources
BEGIN
    UPDATE knowledge_collection_views SET stale = 1
        WHERE stale = 0 AND collection_id IN (
            SELECT collection_id FROM knowledge_collection_view_dependencies
            WHERE dependency_kind = 'source' AND dependency_id = OLD.id);
END;

CREATE TRIGGER knowledge_collection_view_unit_insert
AFTER INSERT ON knowledge_units
BEGIN
    UPDATE knowledge_collection_views SET stale = 1
        WHERE stale = 0 AND collection_id IN (
            SELECT collection_id FROM knowledge_collection_view_dependencies
            WHERE dependency_kind = 'source' AND dependency_id = NEW.source_id);
END;

CREATE TRIGGER knowledge_collection_view_unit_change
AFTER UPDATE OF content_hash, source_hash, extraction_contract ON knowledge_units
WHEN OLD.content_hash IS NOT NEW.content_hash
    OR OLD.source_hash IS NOT NEW.source_hash
    OR OLD.extraction_contract IS NOT NEW.extraction_contract
BEGIN
    UPDATE knowledge_collection_views SET stale = 1
        WHERE stale = 0 AND collection_id IN (
            SELECT collection_id FROM knowledge_collection_view_dependencies
            WHERE dependency_kind = 'source' AND dependency_id IN (OLD.source_id, NEW.source_id));
END;

CREATE TRIGGER knowledge_collection_view_unit_delete
BEFORE DELETE ON knowledge_units
BEGIN
    UPDATE knowledge_collection_views SET stale = 1
        WHERE stale = 0 AND collection_id IN (
            SELECT collection_id FROM knowledge_collection_view_dependencies
            WHERE dependency_kind = 'source' AND dependency_id = OLD.source_id);
END;

CREATE TRIGGER knowledge_collection_view_analysis_source_insert
AFTER INSERT ON knowledge_analysis_sources
BEGIN
    UPDATE knowledge_collection_views SET stale = 1
        WHERE stale = 0 AND collection_id IN (
            SELECT collection_id FROM knowledge_collection_view_dependencies
            WHERE dependency_kind = 'source' AND dependency_id = NEW.source_id);
END;

CREATE TRIGGER knowledge_collection_view_analysis_source_delete
BEFORE DELETE ON knowledge_analysis_sources
BEGIN
    UPDATE knowledge_collection_views SET stale = 1
        WHERE stale = 0 AND collection_id IN (
            SELECT collection_id FROM knowledge_collection_view_dependencies
            WHERE dependency_kind = 'source' AND dependency_id = OLD.source_id);
END;

CREATE TRIGGER knowledge_collection_view_analysis_change
AFTER UPDATE OF state, report_json ON knowledge_analysis_windows
WHEN OLD.state IS NOT NEW.state OR OLD.report_json IS NOT NEW.report_json
BEGIN
    UPDATE knowledge_collection_views SET stale = 1
        WHERE stale = 0 AND collection_id IN (
            SELECT collection_id FROM knowledge_collection_view_dependencies
            WHERE dependency_kind = 'source' AND dependency_id IN (
                SELECT source_id FROM knowledge_analysis_sources WHERE window_id = NEW.id));
END;

-- A reusable collection guide section is dropped once a source it depends on goes or changes.
CREATE TRIGGER collection_guide_checkpoint_source_deleted
BEFORE DELETE ON knowledge_sources
BEGIN
    DELETE FROM collection_guide_checkpoints
        WHERE cache_key IN (
            SELECT cache_key FROM collection_guide_checkpoint_sources WHERE source_id = OLD.id);
END;

CREATE TRIGGER collection_guide_checkpoint_source_changed
AFTER UPDATE OF content_hash, active, extraction_contract ON knowledge_sources
WHEN OLD.content_hash IS NOT NEW.content_hash
    OR OLD.active IS NOT NEW.active
    OR OLD.extraction_contract IS NOT NEW.extraction_contract
BEGIN
    DELETE FROM collection_guide_checkpoints
        WHERE cache_key IN (
            SELECT cache_key FROM collection_guide_checkpoint_sources WHERE source_id = NEW.id);
END;
