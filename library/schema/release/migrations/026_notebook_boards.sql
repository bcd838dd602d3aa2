-- Boards: notebook pages without paper edges.

-- One notebook page that is a board; a page without a row is an ordinary page.
CREATE TABLE notebook_boards (
    page_id TEXT PRIMARY KEY REFERENCES notebook_pages(id) ON DELETE CASCADE,
    created_at INTEGER NOT NULL CHECK (created_at >= 0)
) STRICT;
