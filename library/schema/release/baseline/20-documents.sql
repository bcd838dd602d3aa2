-- Documents: records, processing projections, the canonical store with its evidence,
-- generation and artifact ledgers, outlines and display metadata, image sets,
-- managed assets, and the transfer area's staged imports and prepared exports.

-- A document of the library: its managed source file, lifecycle and processing counters.
CREATE TABLE documents (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  title TEXT NOT NULL CHECK (length(trim(title)) BETWEEN 1 AND 200),
  original_filename TEXT NOT NULL CHECK (length(trim(original_filename)) BETWEEN 1 AND 255),
  mime_type TEXT NOT NULL CHECK (mime_type = 'application/pdf'),
  byte_size INTEGER NOT NULL CHECK (byte_size > 0),
  sha256 TEXT NOT NULL UNIQUE CHECK (length(sha256) = 64),
  source_relative_path TEXT NOT NULL UNIQUE CHECK (length(source_relative_path) BETWEEN 1 AND 1024),
  staged_relative_path TEXT CHECK (staged_relative_path IS NULL OR length(staged_relative_path) BETWEEN 1 AND 1024),
  lifecycle_state TEXT NOT NULL CHECK (lifecycle_state IN ('processing', 'ready', 'failed', 'archived')),
  page_count INTEGER NOT NULL DEFAULT 0 CHECK (page_count >= 0),
  extracted_page_count INTEGER NOT NULL DEFAULT 0 CHECK (extracted_page_count >= 0),
  rendered_page_count INTEGER NOT NULL DEFAULT 0 CHECK (rendered_page_count >= 0),
  generated_note_count INTEGER NOT NULL DEFAULT 0 CHECK (generated_note_count >= 0),
  generated_card_count INTEGER NOT NULL DEFAULT 0 CHECK (generated_card_count >= 0),
  generated_deck_id TEXT REFERENCES decks(id) ON DELETE SET NULL,
  safe_error_code TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_code) <= 80),
  safe_error_message TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_message) <= 1000),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  completed_at INTEGER,
  archived_at INTEGER,
  revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1),
  extraction_backend TEXT NOT NULL DEFAULT 'legacy' CHECK (length(extraction_backend) BETWEEN 1 AND 80),
  render_backend TEXT NOT NULL DEFAULT 'legacy' CHECK (length(render_backend) BETWEEN 1 AND 80),
  semantic_element_count INTEGER NOT NULL DEFAULT 0 CHECK (semantic_element_count >= 0),
  semantic_chunk_count INTEGER NOT NULL DEFAULT 0 CHECK (semantic_chunk_count >= 0),
  outline_state TEXT NOT NULL DEFAULT 'pending' CHECK (outline_state IN ('pending', 'building', 'ready', 'failed')),
  scale_mode TEXT NOT NULL DEFAULT 'standard' CHECK (scale_mode IN ('standard', 'large')),
  estimated_source_tokens INTEGER NOT NULL DEFAULT 0 CHECK (estimated_source_tokens >= 0),
  outline_window_count INTEGER NOT NULL DEFAULT 0 CHECK (outline_window_count >= 0),
  outline_completed_window_count INTEGER NOT NULL DEFAULT 0 CHECK (outline_completed_window_count >= 0),
  generation_window_count INTEGER NOT NULL DEFAULT 0 CHECK (generation_window_count >= 0),
  generation_completed_window_count INTEGER NOT NULL DEFAULT 0 CHECK (generation_completed_window_count >= 0),
  source_format TEXT NOT NULL DEFAULT 'pdf' CHECK (length(source_format) BETWEEN 1 AND 40),
  source_unit_kind TEXT NOT NULL DEFAULT 'page' CHECK (length(source_unit_kind) BETWEEN 1 AND 40),
  extraction_mode TEXT NOT NULL DEFAULT 'native' CHECK (extraction_mode IN ('native', 'page_text_fallback', 'ocr_fallback')),
  ocr_page_count INTEGER NOT NULL DEFAULT 0 CHECK (ocr_page_count >= 0),
  ocr_completed_page_count INTEGER NOT NULL DEFAULT 0 CHECK (ocr_completed_page_count >= 0),
  ocr_mean_confidence REAL CHECK (ocr_mean_confidence IS NULL OR ocr_mean_confidence BETWEEN 0.0 AND 1.0),
  ocr_engine TEXT NOT NULL DEFAULT '' CHECK (length(ocr_engine) <= 120),
  processing_started_at INTEGER,
  processing_duration_ms INTEGER CHECK (processing_duration_ms IS NULL OR processing_duration_ms >= 0),
  api_token_count INTEGER CHECK (api_token_count IS NULL OR api_token_count >= 0),
  api_token_usage_complete INTEGER NOT NULL DEFAULT 0 CHECK (api_token_usage_complete IN (0, 1)),
  canonical_schema_version INTEGER NOT NULL DEFAULT 1 CHECK (canonical_schema_version >= 1),
  adapter_backend TEXT NOT NULL DEFAULT 'legacy-pdf-adapter-v0' CHECK (length(adapter_backend) BETWEEN 1 AND 160),
  source_file_count INTEGER NOT NULL DEFAULT 1 CHECK (source_file_count >= 1),
  source_unit_count INTEGER NOT NULL DEFAULT 0 CHECK (source_unit_count >= 0),
  extracted_source_unit_count INTEGER NOT NULL DEFAULT 0 CHECK (extracted_source_unit_count >= 0),
  visualized_source_unit_count INTEGER NOT NULL DEFAULT 0 CHECK (visualized_source_unit_count >= 0),
  source_asset_count INTEGER NOT NULL DEFAULT 0 CHECK (source_asset_count >= 0),
  source_media_type TEXT NOT NULL DEFAULT 'application/pdf' CHECK (length(source_media_type) BETWEEN 3 AND 160),
  CHECK (extracted_page_count <= page_count AND rendered_page_count <= page_count),
  CHECK ((lifecycle_state = 'archived') = (archived_at IS NOT NULL))
) STRICT;

CREATE INDEX documents_active_updated_idx ON documents (updated_at DESC, id) WHERE archived_at IS NULL;
CREATE INDEX documents_archived_updated_idx ON documents (updated_at DESC, id) WHERE archived_at IS NOT NULL;
CREATE INDEX documents_generated_deck_idx ON documents (generated_deck_id) WHERE generated_deck_id IS NOT NULL;

-- One page of a prepared PDF: its text layer and the rendered page image.
CREATE TABLE document_pages (
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  page_number INTEGER NOT NULL CHECK (page_number >= 1),
  plain_text TEXT NOT NULL CHECK (length(plain_text) <= 200000),
  text_sha256 TEXT NOT NULL CHECK (length(text_sha256) = 64),
  render_relative_path TEXT NOT NULL UNIQUE CHECK (length(render_relative_path) BETWEEN 1 AND 1024),
  render_mime_type TEXT NOT NULL CHECK (render_mime_type = 'image/png'),
  render_byte_size INTEGER NOT NULL CHECK (render_byte_size > 0),
  render_sha256 TEXT NOT NULL CHECK (length(render_sha256) = 64),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (document_id, page_number)
) STRICT;

CREATE INDEX document_pages_document_idx ON document_pages (document_id, page_number);

-- One layout element of a prepared PDF's text layer, in reading order.
CREATE TABLE document_semantic_elements (
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  element_index INTEGER NOT NULL CHECK (element_index >= 0),
  page_number INTEGER NOT NULL CHECK (page_number >= 1),
  element_type TEXT NOT NULL CHECK (element_type IN ('title', 'paragraph', 'table', 'header', 'footer', 'list_item', 'image', 'code_block', 'key_value')),
  text TEXT NOT NULL CHECK (length(text) <= 250000),
  parent_heading TEXT CHECK (parent_heading IS NULL OR length(parent_heading) <= 1000),
  heading_path_json TEXT NOT NULL CHECK (length(heading_path_json) <= 16000),
  bbox_x REAL NOT NULL,
  bbox_y REAL NOT NULL,
  bbox_width REAL NOT NULL CHECK (bbox_width >= 0),
  bbox_height REAL NOT NULL CHECK (bbox_height >= 0),
  confidence REAL NOT NULL CHECK (confidence BETWEEN 0.0 AND 1.0),
  font_name TEXT CHECK (font_name IS NULL OR length(font_name) <= 500),
  font_size REAL,
  is_bold INTEGER NOT NULL CHECK (is_bold IN (0, 1)),
  is_italic INTEGER NOT NULL CHECK (is_italic IN (0, 1)),
  text_sha256 TEXT NOT NULL CHECK (length(text_sha256) = 64),
  created_at INTEGER NOT NULL,
  PRIMARY KEY (document_id, element_index)
) STRICT;

CREATE INDEX document_semantic_elements_page_idx ON document_semantic_elements (document_id, page_number, element_index);
CREATE INDEX document_semantic_elements_type_idx ON document_semantic_elements (document_id, element_type, element_index);

-- One text chunk of a prepared PDF's text layer with the pages and boxes it covers.
CREATE TABLE document_semantic_chunks (
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  chunk_index INTEGER NOT NULL CHECK (chunk_index >= 0),
  text TEXT NOT NULL CHECK (length(text) <= 1000000),
  full_text TEXT NOT NULL CHECK (length(full_text) <= 1100000),
  page_numbers_json TEXT NOT NULL CHECK (length(page_numbers_json) <= 32000),
  bounding_boxes_json TEXT NOT NULL CHECK (length(bounding_boxes_json) <= 200000),
  element_types_json TEXT NOT NULL CHECK (length(element_types_json) <= 32000),
  heading_context TEXT CHECK (heading_context IS NULL OR length(heading_context) <= 2000),
  token_estimate INTEGER NOT NULL CHECK (token_estimate >= 0),
  is_oversized INTEGER NOT NULL CHECK (is_oversized IN (0, 1)),
  text_sha256 TEXT NOT NULL CHECK (length(text_sha256) = 64),
  created_at INTEGER NOT NULL,
  PRIMARY KEY (document_id, chunk_index)
) STRICT;

CREATE INDEX document_semantic_chunks_pages_idx ON document_semantic_chunks (document_id, chunk_index);

-- One source file of a document's canonical form.
CREATE TABLE document_source_files (
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  file_ordinal INTEGER NOT NULL CHECK (file_ordinal >= 1),
  original_filename TEXT NOT NULL CHECK (length(original_filename) BETWEEN 1 AND 255),
  media_type TEXT NOT NULL CHECK (length(media_type) BETWEEN 3 AND 160),
  relative_path TEXT NOT NULL UNIQUE CHECK (length(relative_path) BETWEEN 1 AND 1024),
  byte_size INTEGER NOT NULL CHECK (byte_size > 0),
  sha256 TEXT NOT NULL CHECK (length(sha256) = 64),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (document_id, file_ordinal)
) STRICT;

CREATE INDEX document_source_files_document_idx ON document_source_files (document_id, file_ordinal);

-- One source unit (page, slide, section, image ...) of a document's canonical form.
-- It must be created after document_source_files: SQLite cascades a document's deletion into the
-- most recently created child table first, so the units go before their restricting file reference
-- is checked.
CREATE TABLE document_source_units (
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  unit_number INTEGER NOT NULL CHECK (unit_number >= 1),
  unit_kind TEXT NOT NULL CHECK (unit_kind IN ('page', 'slide', 'chapter', 'section', 'segment', 'image', 'time_segment')),
  label TEXT NOT NULL CHECK (length(label) BETWEEN 1 AND 500),
  title TEXT,
  plain_text TEXT NOT NULL,
  text_sha256 TEXT NOT NULL CHECK (length(text_sha256) = 64),
  source_file_ordinal INTEGER NOT NULL,
  locator_json TEXT NOT NULL,
  extraction_confidence REAL CHECK (extraction_confidence IS NULL OR extraction_confidence BETWEEN 0.0 AND 1.0),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (document_id, unit_number),
  FOREIGN KEY (document_id, source_file_ordinal) REFERENCES document_source_files(document_id, file_ordinal) ON DELETE RESTRICT
) STRICT;

CREATE INDEX document_source_units_kind_idx ON document_source_units (document_id, unit_kind, unit_number);

-- One block (heading, paragraph, table ...) of a source unit, in document order.
CREATE TABLE document_source_blocks (
  document_id TEXT NOT NULL,
  block_index INTEGER NOT NULL CHECK (block_index >= 0),
  block_ordinal INTEGER NOT NULL CHECK (block_ordinal >= 0),
  source_unit_number INTEGER NOT NULL CHECK (source_unit_number >= 1),
  role TEXT NOT NULL CHECK (role IN ('title', 'heading', 'paragraph', 'list_item', 'table', 'code_block', 'quote', 'equation', 'caption', 'header', 'footer', 'speaker_note', 'footnote', 'endnote', 'key_value', 'author_learning_objective', 'image', 'image_description')),
  text TEXT NOT NULL,
  parent_heading TEXT,
  heading_path_json TEXT NOT NULL,
  geometry_json TEXT,
  confidence REAL CHECK (confidence IS NULL OR confidence BETWEEN 0.0 AND 1.0),
  asset_ids_json TEXT NOT NULL,
  attributes_json TEXT NOT NULL,
  content_sha256 TEXT NOT NULL CHECK (length(content_sha256) = 64),
  created_at INTEGER NOT NULL,
  PRIMARY KEY (document_id, block_index),
  FOREIGN KEY (document_id, source_unit_number) REFERENCES document_source_units(document_id, unit_number) ON DELETE CASCADE
) STRICT;

CREATE INDEX document_source_blocks_unit_idx ON document_source_blocks (document_id, source_unit_number, block_ordinal);
CREATE INDEX document_source_blocks_role_idx ON document_source_blocks (document_id, role, source_unit_number);

-- One visual asset (page render, embedded image, diagram ...) of a document's canonical form.
CREATE TABLE document_source_assets (
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  asset_id TEXT NOT NULL CHECK (length(asset_id) BETWEEN 1 AND 160),
  source_unit_number INTEGER,
  block_index INTEGER,
  role TEXT NOT NULL CHECK (role IN ('unit_render', 'original_note_image', 'embedded_image', 'diagram', 'chart', 'equation_image', 'cover_image', 'thumbnail')),
  media_type TEXT NOT NULL CHECK (length(media_type) BETWEEN 3 AND 160),
  relative_path TEXT NOT NULL UNIQUE CHECK (length(relative_path) BETWEEN 1 AND 1024),
  byte_size INTEGER NOT NULL CHECK (byte_size > 0),
  sha256 TEXT NOT NULL CHECK (length(sha256) = 64),
  width INTEGER CHECK (width IS NULL OR width > 0),
  height INTEGER CHECK (height IS NULL OR height > 0),
  alt_text TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (document_id, asset_id),
  FOREIGN KEY (document_id, source_unit_number) REFERENCES document_source_units(document_id, unit_number) ON DELETE CASCADE,
  FOREIGN KEY (document_id, block_index) REFERENCES document_source_blocks(document_id, block_index) ON DELETE CASCADE
) STRICT;

CREATE INDEX document_source_assets_unit_idx ON document_source_assets (document_id, source_unit_number, role);

-- One semantic chunk of a document's canonical form: the text AI requests are planned from.
CREATE TABLE document_semantic_chunk_sources (
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  chunk_index INTEGER NOT NULL CHECK (chunk_index >= 0),
  text TEXT NOT NULL CHECK (length(text) <= 1000000),
  full_text TEXT NOT NULL CHECK (length(full_text) <= 1100000),
  source_locator_json TEXT NOT NULL,
  visual_asset_ids_json TEXT NOT NULL,
  element_types_json TEXT NOT NULL CHECK (length(element_types_json) <= 32000),
  heading_context TEXT CHECK (heading_context IS NULL OR length(heading_context) <= 2000),
  token_estimate INTEGER NOT NULL CHECK (token_estimate >= 0),
  is_oversized INTEGER NOT NULL CHECK (is_oversized IN (0, 1)),
  content_sha256 TEXT NOT NULL CHECK (length(content_sha256) = 64),
  canonical_schema_version INTEGER NOT NULL CHECK (canonical_schema_version >= 1),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (document_id, chunk_index)
) STRICT;

CREATE INDEX document_semantic_chunk_sources_document_idx ON document_semantic_chunk_sources (document_id, chunk_index);

-- A content-addressed evidence payload, shared by every block occurrence with the same content.
CREATE TABLE document_evidence_payloads (
  sha256 TEXT PRIMARY KEY CHECK (length(sha256) = 64),
  payload_json TEXT NOT NULL CHECK (json_valid(payload_json))
) STRICT;

CREATE TRIGGER document_evidence_payload_immutable
BEFORE UPDATE ON document_evidence_payloads
BEGIN
  SELECT RAISE(ABORT, 'Canonical evidence payloads are immutable');
END;

-- The evidence occurrence of one stored block: its payload, location and stable identity.
CREATE TABLE document_evidence_occurrences (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  block_index INTEGER CHECK (block_index IS NULL OR block_index >= 0),
  source_file_sha256 TEXT NOT NULL CHECK (length(source_file_sha256) = 64),
  source_unit_number INTEGER NOT NULL CHECK (source_unit_number >= 1),
  payload_sha256 TEXT NOT NULL REFERENCES document_evidence_payloads(sha256),
  location_json TEXT NOT NULL CHECK (json_valid(location_json)),
  identity_state TEXT NOT NULL CHECK (identity_state IN ('exact', 'ambiguous')),
  UNIQUE (document_id, block_index)
) STRICT;

CREATE INDEX document_evidence_payload_owners ON document_evidence_occurrences (payload_sha256);
CREATE INDEX document_evidence_source_units ON document_evidence_occurrences (document_id, source_unit_number);

-- A payload lives exactly as long as some occurrence carries it.
CREATE TRIGGER document_evidence_payload_release
AFTER DELETE ON document_evidence_occurrences
BEGIN
  DELETE FROM document_evidence_payloads
  WHERE sha256 = OLD.payload_sha256
    AND NOT EXISTS (SELECT 1 FROM document_evidence_occurrences WHERE payload_sha256 = OLD.payload_sha256);
END;

-- A structural link (footnote, caption, cross-reference ...) declared by one block occurrence.
CREATE TABLE document_evidence_links (
  occurrence_id TEXT NOT NULL REFERENCES document_evidence_occurrences(id) ON DELETE CASCADE,
  target_node INTEGER NOT NULL CHECK (target_node >= 0 AND target_node < 1000000),
  kind TEXT NOT NULL CHECK (kind IN ('footnote', 'citation', 'internal_link', 'caption', 'label', 'contents', 'cross_reference')),
  target_occurrence_id TEXT REFERENCES document_evidence_occurrences(id) ON DELETE SET NULL,
  PRIMARY KEY (occurrence_id, target_node, kind)
) STRICT;

CREATE INDEX document_evidence_link_targets ON document_evidence_links (target_occurrence_id);

-- A shared payload must never link two documents together.
CREATE TRIGGER document_evidence_link_authority
BEFORE INSERT ON document_evidence_links
WHEN NEW.target_occurrence_id IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'Evidence links must retain their source document')
  WHERE (SELECT document_id FROM document_evidence_occurrences WHERE id = NEW.occurrence_id)
        IS NOT (SELECT document_id FROM document_evidence_occurrences WHERE id = NEW.target_occurrence_id);
END;

-- One AI flashcard-generation run over a document.
CREATE TABLE document_generation_jobs (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  profile_id TEXT REFERENCES ai_provider_profiles(id) ON DELETE SET NULL,
  provider_kind TEXT NOT NULL CHECK (length(provider_kind) BETWEEN 1 AND 80),
  model_id TEXT NOT NULL CHECK (length(model_id) BETWEEN 1 AND 300),
  profile_revision INTEGER NOT NULL CHECK (profile_revision >= 1),
  credential_epoch INTEGER NOT NULL CHECK (credential_epoch >= 0),
  network_scope TEXT NOT NULL CHECK (network_scope IN ('local', 'lan', 'cloud')),
  state TEXT NOT NULL CHECK (state IN ('queued', 'extracting', 'generating', 'committing', 'succeeded', 'failed', 'interrupted', 'canceled')),
  page_count INTEGER NOT NULL CHECK (page_count >= 1),
  processed_page_count INTEGER NOT NULL DEFAULT 0 CHECK (processed_page_count >= 0),
  generated_candidate_count INTEGER NOT NULL DEFAULT 0 CHECK (generated_candidate_count >= 0),
  generated_deck_id TEXT REFERENCES decks(id) ON DELETE SET NULL,
  safe_error_code TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_code) <= 80),
  safe_error_message TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_message) <= 1000),
  created_at INTEGER NOT NULL,
  started_at INTEGER,
  updated_at INTEGER NOT NULL,
  completed_at INTEGER,
  source_unit_count INTEGER NOT NULL DEFAULT 0 CHECK (source_unit_count >= 0),
  processed_source_unit_count INTEGER NOT NULL DEFAULT 0 CHECK (processed_source_unit_count >= 0),
  CHECK (processed_page_count <= page_count)
) STRICT;

CREATE INDEX document_generation_jobs_active_idx ON document_generation_jobs (state, updated_at) WHERE state IN ('queued', 'extracting', 'generating', 'committing', 'interrupted');
CREATE INDEX document_generation_jobs_document_time_idx ON document_generation_jobs (document_id, created_at DESC);

-- One page of a generation run, kept from the page-by-page design; current runs use windows.
CREATE TABLE document_generation_units (
  job_id TEXT NOT NULL REFERENCES document_generation_jobs(id) ON DELETE CASCADE,
  page_number INTEGER NOT NULL CHECK (page_number >= 1),
  state TEXT NOT NULL CHECK (state IN ('pending', 'running', 'succeeded', 'skipped', 'failed')),
  card_count INTEGER NOT NULL DEFAULT 0 CHECK (card_count >= 0),
  safe_error_code TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_code) <= 80),
  safe_error_message TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_message) <= 1000),
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (job_id, page_number)
) STRICT;

CREATE INDEX document_generation_units_state_idx ON document_generation_units (job_id, state, page_number);

-- One semantic window of a generation run with its progress.
CREATE TABLE document_generation_windows (
  job_id TEXT NOT NULL REFERENCES document_generation_jobs(id) ON DELETE CASCADE,
  window_index INTEGER NOT NULL CHECK (window_index >= 0),
  first_chunk_index INTEGER NOT NULL CHECK (first_chunk_index >= 0),
  last_chunk_index INTEGER NOT NULL,
  page_start INTEGER NOT NULL CHECK (page_start >= 1),
  page_end INTEGER NOT NULL,
  page_numbers_json TEXT NOT NULL CHECK (length(page_numbers_json) <= 32000),
  token_estimate INTEGER NOT NULL CHECK (token_estimate >= 0),
  state TEXT NOT NULL CHECK (state IN ('pending', 'running', 'succeeded', 'skipped', 'failed')),
  card_count INTEGER NOT NULL DEFAULT 0 CHECK (card_count >= 0),
  safe_error_code TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_code) <= 80),
  safe_error_message TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_message) <= 1000),
  updated_at INTEGER NOT NULL,
  source_locator_json TEXT NOT NULL DEFAULT '{}',
  visual_asset_ids_json TEXT NOT NULL DEFAULT '[]',
  PRIMARY KEY (job_id, window_index),
  CHECK (last_chunk_index >= first_chunk_index),
  CHECK (page_end >= page_start)
) STRICT;

CREATE INDEX document_generation_windows_state_idx ON document_generation_windows (job_id, state, window_index);

-- The flashcards one semantic window produced, kept so a rerun need not ask the provider again.
CREATE TABLE document_generation_checkpoints (
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  contract_key TEXT NOT NULL CHECK (length(contract_key) = 64),
  source_sha256 TEXT NOT NULL CHECK (length(source_sha256) = 64),
  window_index INTEGER NOT NULL CHECK (window_index >= 0),
  partition_index INTEGER NOT NULL CHECK (partition_index >= 0),
  partition_title TEXT NOT NULL CHECK (length(partition_title) <= 500),
  page_start INTEGER NOT NULL CHECK (page_start >= 1),
  page_end INTEGER NOT NULL,
  token_estimate INTEGER NOT NULL CHECK (token_estimate >= 0),
  cards_json TEXT NOT NULL CHECK (length(cards_json) <= 2097152),
  card_count INTEGER NOT NULL CHECK (card_count BETWEEN 0 AND 16),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  source_locator_json TEXT NOT NULL DEFAULT '{}',
  PRIMARY KEY (document_id, contract_key, window_index),
  CHECK (page_end >= page_start)
) STRICT;

CREATE INDEX document_generation_checkpoints_order_idx ON document_generation_checkpoints (document_id, contract_key, window_index);

-- A deck that received cards generated from a document, with the run that filled it.
CREATE TABLE document_decks (
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  deck_id TEXT NOT NULL REFERENCES decks(id) ON DELETE CASCADE,
  job_id TEXT NOT NULL REFERENCES document_generation_jobs(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (document_id, deck_id)
) STRICT;

CREATE INDEX document_decks_deck_idx ON document_decks (deck_id);

-- One run that writes a learning artifact (a study guide) from a document.
CREATE TABLE document_artifact_jobs (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  plan_id TEXT REFERENCES document_learning_plans(id) ON DELETE SET NULL,
  artifact_kind TEXT NOT NULL CHECK (artifact_kind IN ('study_guide', 'flashcards')),
  profile_id TEXT REFERENCES ai_provider_profiles(id) ON DELETE SET NULL,
  provider_kind TEXT NOT NULL CHECK (length(provider_kind) <= 80),
  model_id TEXT NOT NULL CHECK (length(model_id) <= 300),
  profile_revision INTEGER NOT NULL DEFAULT 1 CHECK (profile_revision >= 1),
  credential_epoch INTEGER NOT NULL DEFAULT 0 CHECK (credential_epoch >= 0),
  network_scope TEXT NOT NULL CHECK (network_scope IN ('local', 'lan', 'cloud')),
  state TEXT NOT NULL CHECK (state IN ('queued', 'preparing', 'generating', 'committing', 'succeeded', 'failed', 'interrupted', 'canceled')),
  total_units INTEGER NOT NULL DEFAULT 0 CHECK (total_units >= 0),
  completed_units INTEGER NOT NULL DEFAULT 0 CHECK (completed_units >= 0),
  safe_error_code TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_code) <= 80),
  safe_error_message TEXT NOT NULL DEFAULT '' CHECK (length(safe_error_message) <= 1000),
  api_token_count INTEGER CHECK (api_token_count IS NULL OR api_token_count >= 0),
  api_token_usage_complete INTEGER NOT NULL DEFAULT 0 CHECK (api_token_usage_complete IN (0, 1)),
  created_at INTEGER NOT NULL,
  started_at INTEGER,
  updated_at INTEGER NOT NULL,
  completed_at INTEGER,
  CHECK (completed_units <= total_units)
) STRICT;

CREATE INDEX document_artifact_jobs_document_idx ON document_artifact_jobs (document_id, artifact_kind, created_at DESC);

-- The stored AI outline of a document and the provider set-up that wrote it.
CREATE TABLE document_outlines (
  document_id TEXT PRIMARY KEY REFERENCES documents(id) ON DELETE CASCADE,
  schema_version INTEGER NOT NULL CHECK (schema_version >= 1),
  prompt_version INTEGER NOT NULL CHECK (prompt_version >= 1),
  profile_id TEXT REFERENCES ai_provider_profiles(id) ON DELETE SET NULL,
  provider_kind TEXT NOT NULL CHECK (length(provider_kind) BETWEEN 1 AND 80),
  model_id TEXT NOT NULL CHECK (length(model_id) BETWEEN 1 AND 300),
  profile_revision INTEGER NOT NULL CHECK (profile_revision >= 1),
  credential_epoch INTEGER NOT NULL CHECK (credential_epoch >= 0),
  extraction_backend TEXT NOT NULL CHECK (length(extraction_backend) BETWEEN 1 AND 80),
  outline_json TEXT NOT NULL CHECK (length(outline_json) <= 2097152),
  summary_text TEXT NOT NULL CHECK (length(summary_text) <= 100000),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
) STRICT;

-- The partial outline one semantic window produced, kept from the window-by-window outline design.
CREATE TABLE document_outline_checkpoints (
  document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  contract_key TEXT NOT NULL CHECK (length(contract_key) = 64),
  source_sha256 TEXT NOT NULL CHECK (length(source_sha256) = 64),
  window_index INTEGER NOT NULL CHECK (window_index >= 0),
  partition_index INTEGER NOT NULL CHECK (partition_index >= 0),
  partition_title TEXT NOT NULL CHECK (length(partition_title) <= 500),
  page_start INTEGER NOT NULL CHECK (page_start >= 1),
  page_end INTEGER NOT NULL,
  token_estimate INTEGER NOT NULL CHECK (token_estimate >= 0),
  outline_json TEXT NOT NULL CHECK (length(outline_json) <= 2097152),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  source_locator_json TEXT NOT NULL DEFAULT '{}',
  PRIMARY KEY (document_id, contract_key, window_index),
  CHECK (page_end >= page_start)
) STRICT;

CREATE INDEX document_outline_checkpoints_order_idx ON document_outline_checkpoints (document_id, contract_key, window_index);

-- The display metadata a document and its generated deck should carry, and which of it is live.
CREATE TABLE document_artifact_metadata (
  document_id TEXT PRIMARY KEY REFERENCES documents(id) ON DELETE CASCADE,
  deck_id TEXT REFERENCES decks(id) ON DELETE SET NULL,
  source_fingerprint_sha256 TEXT NOT NULL CHECK (length(source_fingerprint_sha256) = 64),
  metadata_origin TEXT NOT NULL CHECK (metadata_origin IN ('provider', 'deterministic_fallback')),
  generator_version INTEGER NOT NULL CHECK (generator_version >= 1),
  schema_version INTEGER NOT NULL CHECK (schema_version >= 1),
  prompt_version INTEGER NOT NULL CHECK (prompt_version >= 1),
  document_title TEXT NOT NULL CHECK (length(trim(document_title)) BETWEEN 1 AND 120),
  deck_title TEXT NOT NULL CHECK (length(deck_title) BETWEEN 1 AND 120),
  deck_description TEXT NOT NULL CHECK (length(deck_description) BETWEEN 1 AND 800),
  applied_document_title TEXT CHECK (applied_document_title IS NULL OR length(applied_document_title) BETWEEN 1 AND 120),
  applied_deck_title TEXT CHECK (applied_deck_title IS NULL OR length(applied_deck_title) BETWEEN 1 AND 120),
  applied_deck_description TEXT CHECK (applied_deck_description IS NULL OR length(applied_deck_description) BETWEEN 1 AND 800),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  CHECK (updated_at >= created_at)
) STRICT;

CREATE INDEX document_artifact_metadata_deck_idx ON document_artifact_metadata (deck_id);

-- When generation links a new deck to a document that has display metadata, the record follows
-- the deck, and the deck's name and description take the desired values while they still show
-- what came from the imported file or the generator's default text.
CREATE TRIGGER document_artifact_metadata_after_generated_deck_link
AFTER UPDATE OF generated_deck_id ON documents
WHEN NEW.generated_deck_id IS NOT NULL AND NEW.generated_deck_id IS NOT OLD.generated_deck_id
BEGIN
  UPDATE document_artifact_metadata
  SET deck_id = NEW.generated_deck_id,
      updated_at = max(updated_at, NEW.updated_at)
  WHERE document_id = NEW.id;

  UPDATE decks
  SET name = CASE
        WHEN lower(trim(decks.name)) IN (
          lower(trim(coalesce((SELECT source_title FROM source_citation_snapshots WHERE source_document_id = NEW.id), ''))),
          lower(trim(NEW.original_filename)),
          lower(trim(replace(NEW.original_filename, '.' || NEW.source_format, ''))))
        THEN m.deck_title
        ELSE decks.name
      END,
      description = CASE
        WHEN trim(decks.description) = ''
          OR decks.description = 'AI-generated flashcards from ' || NEW.original_filename || '. Edit or delete these cards through the normal deck tools.'
        THEN m.deck_description
        ELSE decks.description
      END,
      revision = decks.revision + 1,
      updated_at = max(decks.updated_at, NEW.updated_at)
  FROM document_artifact_metadata AS m
  WHERE m.document_id = NEW.id
    AND decks.id = NEW.generated_deck_id
    AND decks.deleted_at IS NULL
    AND (lower(trim(decks.name)) IN (
           lower(trim(coalesce((SELECT source_title FROM source_citation_snapshots WHERE source_document_id = NEW.id), ''))),
           lower(trim(NEW.original_filename)),
           lower(trim(replace(NEW.original_filename, '.' || NEW.source_format, ''))))
         OR trim(decks.description) = ''
         OR decks.description = 'AI-generated flashcards from ' || NEW.original_filename || '. Edit or delete these cards through the normal deck tools.');

  UPDATE document_artifact_metadata
  SET applied_deck_title = CASE
        WHEN (SELECT name FROM decks WHERE id = document_artifact_metadata.deck_id) = deck_title THEN deck_title
        ELSE applied_deck_title
      END,
      applied_deck_description = CASE
        WHEN (SELECT description FROM decks WHERE id = document_artifact_metadata.deck_id) = deck_description THEN deck_description
        ELSE applied_deck_description
      END
  WHERE document_id = NEW.id AND deck_id IS NOT NULL;
END;

-- An image-set document: the fingerprint of its current manifest and of the published one.
CREATE TABLE document_image_sets (
  document_id TEXT PRIMARY KEY REFERENCES documents(id) ON DELETE CASCADE,
  manifest_version INTEGER NOT NULL CHECK (manifest_version = 1),
  revision INTEGER NOT NULL CHECK (revision >= 1),
  manifest_sha256 TEXT NOT NULL CHECK (length(manifest_sha256) = 64),
  prepared_manifest_sha256 TEXT NOT NULL DEFAULT '' CHECK (prepared_manifest_sha256 = '' OR length(prepared_manifest_sha256) = 64)
) STRICT;

-- One original image of an image set, in reading order.
CREATE TABLE document_image_members (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  document_id TEXT NOT NULL REFERENCES document_image_sets(document_id) ON DELETE CASCADE,
  position INTEGER NOT NULL CHECK (position >= 0 AND position < 256),
  original_filename TEXT NOT NULL CHECK (length(original_filename) BETWEEN 1 AND 255),
  media_type TEXT NOT NULL CHECK (media_type IN ('image/png', 'image/jpeg', 'image/webp')),
  relative_path TEXT NOT NULL UNIQUE,
  byte_size INTEGER NOT NULL CHECK (byte_size BETWEEN 1 AND 26214400),
  sha256 TEXT NOT NULL CHECK (length(sha256) = 64),
  width INTEGER NOT NULL CHECK (width BETWEEN 1 AND 8192),
  height INTEGER NOT NULL CHECK (height BETWEEN 1 AND 8192),
  pixel_sha256 TEXT NOT NULL CHECK (length(pixel_sha256) = 64),
  pixel_contract TEXT NOT NULL CHECK (length(pixel_contract) BETWEEN 1 AND 160),
  quarter_turns INTEGER NOT NULL DEFAULT 0 CHECK (quarter_turns BETWEEN 0 AND 3),
  inclusion_json TEXT CHECK (inclusion_json IS NULL OR length(inclusion_json) <= 512),
  UNIQUE (document_id, position),
  CHECK (width * height <= 16000000)
) STRICT;

CREATE INDEX document_image_members_source ON document_image_members (document_id, sha256);

-- The receipt of one image-set import, by operation identity, so a retry returns the same document.
CREATE TABLE document_image_imports (
  operation_id TEXT PRIMARY KEY CHECK (length(operation_id) = 32),
  request_sha256 TEXT NOT NULL CHECK (length(request_sha256) = 64),
  document_id TEXT UNIQUE REFERENCES documents(id) ON DELETE SET NULL,
  created_at INTEGER NOT NULL
) STRICT;

-- One stored OCR result, keyed by the image's pixels, orientation and OCR implementation.
CREATE TABLE document_image_extractions (
  extraction_key TEXT PRIMARY KEY NOT NULL CHECK (length(extraction_key) = 64),
  version INTEGER NOT NULL CHECK (version = 1),
  pixel_sha256 TEXT NOT NULL CHECK (length(pixel_sha256) = 64),
  pixel_contract TEXT NOT NULL CHECK (length(pixel_contract) BETWEEN 1 AND 128),
  quarter_turns INTEGER NOT NULL CHECK (quarter_turns BETWEEN 0 AND 3),
  engine_contract TEXT NOT NULL CHECK (length(engine_contract) BETWEEN 1 AND 512),
  result_json TEXT NOT NULL CHECK (length(CAST(result_json AS BLOB)) BETWEEN 1 AND 2097152),
  result_sha256 TEXT NOT NULL CHECK (length(result_sha256) = 64)
) STRICT;

-- A member image that uses a stored OCR result.
CREATE TABLE document_image_extraction_owners (
  member_id TEXT NOT NULL REFERENCES document_image_members(id) ON DELETE CASCADE,
  extraction_key TEXT NOT NULL REFERENCES document_image_extractions(extraction_key) ON DELETE RESTRICT,
  PRIMARY KEY (member_id, extraction_key)
) STRICT;

CREATE INDEX document_image_extraction_owners_by_key ON document_image_extraction_owners (extraction_key);

-- OCR text that no member uses any more is not kept.
CREATE TRIGGER document_image_extraction_last_owner
AFTER DELETE ON document_image_extraction_owners
BEGIN
  DELETE FROM document_image_extractions
  WHERE extraction_key = OLD.extraction_key
    AND NOT EXISTS (SELECT 1 FROM document_image_extraction_owners WHERE extraction_key = OLD.extraction_key);
END;

-- The journal entry of one image-set edit (amendment or filter change), by operation identity.
CREATE TABLE document_image_edit_receipts (
  operation_id TEXT PRIMARY KEY CHECK (length(operation_id) = 32),
  document_id TEXT REFERENCES documents(id) ON DELETE SET NULL,
  request_sha256 TEXT NOT NULL CHECK (length(request_sha256) = 64),
  result_json TEXT NOT NULL CHECK (length(result_json) BETWEEN 1 AND 1024),
  created_at INTEGER NOT NULL
) STRICT;

-- The content-filter settings of an image set; without a row, revision 1 without interface regions.
CREATE TABLE document_image_settings (
  document_id TEXT PRIMARY KEY REFERENCES document_image_sets(document_id) ON DELETE CASCADE,
  revision INTEGER NOT NULL CHECK (revision >= 1),
  include_interface INTEGER NOT NULL CHECK (include_interface IN (0, 1))
) STRICT;

-- The learner's decision for one OCR region of an image set.
CREATE TABLE document_image_overrides (
  document_id TEXT NOT NULL REFERENCES document_image_sets(document_id) ON DELETE CASCADE,
  member_id TEXT NOT NULL REFERENCES document_image_members(id) ON DELETE CASCADE,
  region_id TEXT NOT NULL CHECK (length(region_id) = 64),
  action TEXT NOT NULL CHECK (action IN ('include', 'exclude', 'metadata')),
  PRIMARY KEY (document_id, region_id)
) STRICT;

-- The processing receipt of an image set's published projection.
CREATE TABLE document_image_receipts (
  document_id TEXT PRIMARY KEY REFERENCES document_image_sets(document_id) ON DELETE CASCADE,
  manifest_sha256 TEXT NOT NULL CHECK (length(manifest_sha256) = 64),
  filter_revision INTEGER NOT NULL CHECK (filter_revision >= 1),
  version INTEGER NOT NULL CHECK (version = 1),
  payload_json TEXT NOT NULL CHECK (length(CAST(payload_json AS BLOB)) BETWEEN 1 AND 16777216),
  payload_sha256 TEXT NOT NULL CHECK (length(payload_sha256) = 64)
) STRICT;

-- The stable key of one published semantic chunk of an image set.
CREATE TABLE document_image_chunk_keys (
  document_id TEXT NOT NULL REFERENCES document_image_sets(document_id) ON DELETE CASCADE,
  chunk_index INTEGER NOT NULL CHECK (chunk_index >= 0),
  stable_key TEXT NOT NULL CHECK (length(stable_key) BETWEEN 1 AND 120),
  evidence_sha256 TEXT NOT NULL CHECK (length(evidence_sha256) = 64),
  PRIMARY KEY (document_id, chunk_index),
  UNIQUE (document_id, stable_key)
) STRICT;

-- Present only inside the transaction that writes an image set's canonical projection.
CREATE TABLE document_image_projection_writes (
  document_id TEXT PRIMARY KEY REFERENCES document_image_sets(document_id) ON DELETE CASCADE
) STRICT;

-- An editor draft that holds staged images until its owner is saved.
CREATE TABLE asset_drafts (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  purpose TEXT NOT NULL CHECK (purpose IN ('card', 'template', 'import')),
  owner_id TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  committed_at INTEGER,
  canceled_at INTEGER,
  retention_mode TEXT NOT NULL DEFAULT 'ephemeral' CHECK (retention_mode IN ('ephemeral', 'persistent_editor')),
  editor_draft_id TEXT,
  CHECK (expires_at >= created_at),
  CHECK (committed_at IS NULL OR committed_at >= created_at),
  CHECK (canceled_at IS NULL OR canceled_at >= created_at),
  CHECK (NOT (committed_at IS NOT NULL AND canceled_at IS NOT NULL))
) STRICT;

CREATE UNIQUE INDEX asset_drafts_editor_draft_idx ON asset_drafts (editor_draft_id) WHERE editor_draft_id IS NOT NULL;
CREATE INDEX asset_drafts_expiry_idx ON asset_drafts (expires_at) WHERE committed_at IS NULL AND canceled_at IS NULL;

-- A managed image, audio or video file of the library and where it lies in its lifecycle.
CREATE TABLE assets (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  original_filename TEXT NOT NULL,
  mime_type TEXT NOT NULL,
  byte_size INTEGER NOT NULL CHECK (byte_size >= 0),
  relative_path TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL,
  deleted_at INTEGER,
  lifecycle_state TEXT NOT NULL DEFAULT 'ready' CHECK (lifecycle_state IN ('staged', 'ready', 'missing', 'quarantined', 'deleted')),
  draft_id TEXT REFERENCES asset_drafts(id) ON DELETE SET NULL,
  staged_relative_path TEXT,
  quarantine_relative_path TEXT,
  ready_at INTEGER,
  verified_at INTEGER,
  updated_at INTEGER NOT NULL DEFAULT 0,
  lifecycle_reason TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE INDEX assets_draft_idx ON assets (draft_id) WHERE draft_id IS NOT NULL;
CREATE INDEX assets_lifecycle_state_idx ON assets (lifecycle_state, updated_at);
CREATE UNIQUE INDEX assets_quarantine_path_idx ON assets (quarantine_relative_path) WHERE quarantine_relative_path IS NOT NULL;
CREATE UNIQUE INDEX assets_staged_path_idx ON assets (staged_relative_path) WHERE staged_relative_path IS NOT NULL;

-- One file movement or state change of a managed asset: an audit trail.
CREATE TABLE asset_reconciliation_events (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  asset_id TEXT REFERENCES assets(id) ON DELETE SET NULL,
  action TEXT NOT NULL CHECK (action IN ('staged', 'promoted', 'verified', 'missing', 'quarantined', 'restored', 'deleted', 'orphan_quarantined')),
  from_path TEXT,
  to_path TEXT,
  detail TEXT NOT NULL DEFAULT '',
  occurred_at INTEGER NOT NULL
) STRICT;

CREATE INDEX asset_reconciliation_events_asset_time_idx ON asset_reconciliation_events (asset_id, occurred_at DESC);

-- A file brought into the transfer area, waiting for the operation that will use it.
CREATE TABLE staged_external_imports (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  operation_id TEXT NOT NULL UNIQUE CHECK (length(operation_id) = 32),
  purpose TEXT NOT NULL CHECK (purpose IN ('image', 'pdf_document', 'document', 'study_content', 'library_backup')),
  detected_kind TEXT NOT NULL CHECK (detected_kind IN ('png', 'jpeg', 'gif', 'webp', 'pdf', 'doc', 'docx', 'ppt', 'pptx', 'odt', 'odp', 'rtf', 'epub', 'excel', 'ods', 'csv', 'veruzirav', 'anki_apkg', 'generated_json', 'varnelbackup')),
  display_name TEXT NOT NULL,
  media_type TEXT NOT NULL,
  byte_size INTEGER NOT NULL CHECK (byte_size > 0),
  sha256 TEXT NOT NULL CHECK (length(sha256) = 64),
  relative_path TEXT NOT NULL UNIQUE,
  state TEXT NOT NULL CHECK (state IN ('staging', 'staged', 'consumed', 'released', 'failed')),
  result_json TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  consumed_at INTEGER,
  released_at INTEGER,
  CHECK (expires_at >= created_at),
  CHECK (consumed_at IS NULL OR consumed_at >= created_at),
  CHECK (released_at IS NULL OR released_at >= created_at)
) STRICT;

CREATE INDEX staged_external_imports_state_expiry_idx ON staged_external_imports (state, expires_at);

-- A finished export file in the transfer area, waiting to be saved or shared.
CREATE TABLE prepared_exports (
  id TEXT PRIMARY KEY CHECK (length(id) = 32),
  operation_id TEXT NOT NULL UNIQUE CHECK (length(operation_id) = 32),
  purpose TEXT NOT NULL CHECK (purpose IN ('veruzirav', 'library_backup', 'study_guide_pdf')),
  suggested_filename TEXT NOT NULL,
  media_type TEXT NOT NULL,
  byte_size INTEGER NOT NULL CHECK (byte_size > 0),
  sha256 TEXT NOT NULL CHECK (length(sha256) = 64),
  relative_path TEXT NOT NULL UNIQUE,
  state TEXT NOT NULL CHECK (state IN ('prepared', 'published', 'released', 'failed')),
  summary_json TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  published_at INTEGER,
  released_at INTEGER,
  CHECK (id = operation_id),
  CHECK (expires_at >= created_at),
  CHECK (published_at IS NULL OR published_at >= created_at),
  CHECK (released_at IS NULL OR released_at >= created_at)
) STRICT;

CREATE INDEX prepared_exports_state_expiry_idx ON prepared_exports (state, expires_at);
