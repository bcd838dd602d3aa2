-- Knowledge invalidation on study guides and tutor turns. These triggers follow the tables they
-- watch, which the authoring part of the schema creates.

CREATE TRIGGER knowledge_guide_section_changed
AFTER UPDATE OF content_hash ON document_study_guide_sections
WHEN OLD.content_hash <> NEW.content_hash
BEGIN
    UPDATE knowledge_sources SET active = 0
        WHERE active = 1 AND guide_id = NEW.guide_id AND parent_key = NEW.topic_id;
END;

CREATE TRIGGER knowledge_guide_section_deleted
AFTER DELETE ON document_study_guide_sections
BEGIN
    DELETE FROM knowledge_sources WHERE guide_id = OLD.guide_id AND parent_key = OLD.topic_id;
END;

CREATE TRIGGER knowledge_guide_superseded
AFTER UPDATE OF state ON document_study_guides
WHEN NEW.state <> 'active'
BEGIN
    UPDATE knowledge_sources SET active = 0 WHERE active = 1 AND guide_id = NEW.id;
END;

CREATE TRIGGER knowledge_guide_overview_changed
AFTER UPDATE OF overview_text ON document_study_guides
WHEN OLD.overview_text <> NEW.overview_text
BEGIN
    UPDATE knowledge_sources SET active = 0
        WHERE active = 1 AND guide_id = NEW.id AND parent_key = 'overview';
END;

-- Guide sources carry the learner's overlays, so any overlay change makes them stale.
CREATE TRIGGER knowledge_overlay_inserted
AFTER INSERT ON document_study_guide_overlays
BEGIN
    UPDATE knowledge_sources SET active = 0
        WHERE active = 1 AND kind = 'guide' AND document_id = NEW.document_id;
END;

CREATE TRIGGER knowledge_overlay_changed
AFTER UPDATE ON document_study_guide_overlays
BEGIN
    UPDATE knowledge_sources SET active = 0
        WHERE active = 1 AND kind = 'guide' AND document_id = NEW.document_id;
END;

CREATE TRIGGER knowledge_overlay_deleted
AFTER DELETE ON document_study_guide_overlays
BEGIN
    UPDATE knowledge_sources SET active = 0
        WHERE active = 1 AND kind = 'guide' AND document_id = OLD.document_id;
END;

-- A turn whose evidence is no longer current may not be retrieved as memory.
CREATE TRIGGER knowledge_turn_evidence_invalidated
AFTER UPDATE OF evidence_current ON tutor_turns
WHEN OLD.evidence_current = 1 AND NEW.evidence_current = 0
BEGIN
    UPDATE knowledge_sources SET active = 0 WHERE active = 1 AND turn_id = NEW.id;
END;
