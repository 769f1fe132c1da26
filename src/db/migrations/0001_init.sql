-- Library schema, version 1 ("init"). Applied once, as one unit, by the core's
-- database facility; the interface's repository tests run this same file.

-- Folders group scripts in the library sidebar.
CREATE TABLE folders (
  id         TEXT PRIMARY KEY,
  name       TEXT NOT NULL,
  created_at INTEGER NOT NULL
);

-- One row per script; deleted_at set means it sits in the Trash.
CREATE TABLE scripts (
  id          TEXT PRIMARY KEY,
  title       TEXT NOT NULL,
  body        TEXT NOT NULL DEFAULT '',
  folder_id   TEXT REFERENCES folders(id) ON DELETE SET NULL,
  language    TEXT,
  preset_json TEXT,
  search_text TEXT NOT NULL DEFAULT '',
  created_at  INTEGER NOT NULL,
  updated_at  INTEGER NOT NULL,
  opened_at   INTEGER,
  deleted_at  INTEGER
);

-- The library list: live or trashed, newest change first.
CREATE INDEX idx_scripts_list ON scripts (deleted_at, updated_at DESC);

-- Tag names are one tag regardless of ASCII case.
CREATE TABLE tags (
  id   TEXT PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE
);

CREATE TABLE script_tags (
  script_id TEXT NOT NULL REFERENCES scripts(id) ON DELETE CASCADE,
  tag_id    TEXT NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
  PRIMARY KEY (script_id, tag_id)
);

-- Version history; ids only grow, so they order a script's versions.
CREATE TABLE versions (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  script_id  TEXT NOT NULL REFERENCES scripts(id) ON DELETE CASCADE,
  title      TEXT NOT NULL,
  body       TEXT NOT NULL,
  reason     TEXT NOT NULL,
  created_at INTEGER NOT NULL
);

CREATE INDEX idx_versions_script ON versions (script_id, id DESC);

-- Each script keeps its newest 50 versions.
CREATE TRIGGER versions_keep_50 AFTER INSERT ON versions
FOR EACH ROW
BEGIN
  DELETE FROM versions
  WHERE script_id = NEW.script_id
    AND id NOT IN (
      SELECT id FROM versions
      WHERE script_id = NEW.script_id
      ORDER BY id DESC
      LIMIT 50
    );
END;

-- Settings: text values under dotted keys; records are compact JSON.
CREATE TABLE settings (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
