INSERT INTO app_settings (key, value_json, updated_at) VALUES
  ('cardBaseSize', '18', 0),
  ('cardFont', '"system"', 0),
  ('confirmDeletions', 'true', 0),
  ('dailyNewLimit', '20', 0),
  ('dailyReviewLimit', '200', 0),
  ('desiredRetention', '0.9', 0),
  ('practiceShuffle', 'true', 0),
  ('reduceMotion', 'false', 0),
  ('theme', '"dark"', 0),
  ('uiFont', '"system"', 0),
  ('uiScale', '100', 0);

INSERT INTO document_collection_organization (singleton_id, revision, updated_at) VALUES (1, 1, 0);

INSERT INTO library_organization (singleton_id, revision, updated_at) VALUES (1, 1, 0);
