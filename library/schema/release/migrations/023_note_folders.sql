-- Notes: the learner's folders for notebooks and each notebook's place on the shelf.

-- One note folder, at the top of Notes or inside another folder.
CREATE TABLE note_folders (
    id TEXT PRIMARY KEY CHECK (length(id) = 32 AND id NOT GLOB '*[^0-9a-f]*'),
    parent_id TEXT REFERENCES note_folders(id) ON DELETE CASCADE
        CHECK (parent_id IS NULL OR parent_id <> id),
    name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 120),
    sort_order INTEGER NOT NULL CHECK (sort_order >= 0),
    created_at INTEGER NOT NULL CHECK (created_at >= 0),
    updated_at INTEGER NOT NULL CHECK (updated_at >= created_at)
) STRICT;

CREATE INDEX note_folders_by_parent ON note_folders(parent_id, sort_order);

-- Where one notebook sits in Notes and since when it is pinned; no row means the top, unpinned.
CREATE TABLE notebook_shelf (
    notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id) ON DELETE CASCADE,
    folder_id TEXT REFERENCES note_folders(id) ON DELETE SET NULL,
    pinned_at INTEGER CHECK (pinned_at IS NULL OR pinned_at >= 0),
    updated_at INTEGER NOT NULL CHECK (updated_at >= 0)
) STRICT;

CREATE INDEX notebook_shelf_by_folder ON notebook_shelf(folder_id);
