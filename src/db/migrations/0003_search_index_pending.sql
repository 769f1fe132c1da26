-- Library schema, version 3 ("search index pending"): the search index takes
-- an edited script's new text when typing has settled, not on every save. A
-- save of a long script used to re-index its whole text each time; now it only
-- notes that the script is behind. The version-1 and version-2 tables are
-- unchanged.

-- A script whose search_text changed since the index last took it, with the
-- text the index still holds for it. The search treats every script listed
-- here as a candidate, so results stay exact while the index is behind; the
-- interface's catch-up re-indexes these scripts and empties the table.
CREATE TABLE scripts_search_pending (
  script_rowid INTEGER PRIMARY KEY,
  indexed_text TEXT NOT NULL
);

-- The first change since the index caught up keeps the text the index holds;
-- later changes have nothing to add.
DROP TRIGGER scripts_search_update;
CREATE TRIGGER scripts_search_update AFTER UPDATE OF search_text ON scripts BEGIN
  INSERT OR IGNORE INTO scripts_search_pending (script_rowid, indexed_text)
    VALUES (OLD.rowid, OLD.search_text);
END;

-- A deleted script leaves the index with the text the index really holds for
-- it, which for a pending script is the noted one, not its last search_text.
DROP TRIGGER scripts_search_delete;
CREATE TRIGGER scripts_search_delete AFTER DELETE ON scripts BEGIN
  INSERT INTO scripts_search (scripts_search, rowid, search_text)
    VALUES ('delete', OLD.rowid, COALESCE(
      (SELECT indexed_text FROM scripts_search_pending WHERE script_rowid = OLD.rowid),
      OLD.search_text));
  DELETE FROM scripts_search_pending WHERE script_rowid = OLD.rowid;
END;
