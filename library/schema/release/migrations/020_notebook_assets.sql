-- Pictures on notebook pages keep their managed images in the library.

-- The managed image that one picture mark of a notebook shows.
CREATE TABLE notebook_item_assets (
    item_id TEXT PRIMARY KEY REFERENCES notebook_items(id) ON DELETE CASCADE,
    asset_id TEXT NOT NULL REFERENCES assets(id) ON DELETE RESTRICT
) STRICT;

CREATE INDEX notebook_item_assets_by_asset ON notebook_item_assets(asset_id);
