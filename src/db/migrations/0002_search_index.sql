-- Library schema, version 2 ("search index"): a trigram index over
-- scripts.search_text, so a search term of three or more characters finds its
-- candidate scripts without reading every body. The version-1 tables are
-- unchanged; the index refers to scripts by rowid and keeps no copy of the text.

CREATE VIRTUAL TABLE scripts_search USING fts5(
  search_text,
  content = 'scripts',
  tokenize = 'trigram'
);

-- A library made under version 1 gets every existing script indexed.
INSERT INTO scripts_search (scripts_search) VALUES ('rebuild');

-- The triggers keep the index equal to search_text on every write.
CREATE TRIGGER scripts_search_insert AFTER INSERT ON scripts BEGIN
  INSERT INTO scripts_search (rowid, search_text) VALUES (NEW.rowid, NEW.search_text);
END;

CREATE TRIGGER scripts_search_delete AFTER DELETE ON scripts BEGIN
  INSERT INTO scripts_search (scripts_search, rowid, search_text)
    VALUES ('delete', OLD.rowid, OLD.search_text);
END;

CREATE TRIGGER scripts_search_update AFTER UPDATE OF search_text ON scripts BEGIN
  INSERT INTO scripts_search (scripts_search, rowid, search_text)
    VALUES ('delete', OLD.rowid, OLD.search_text);
  INSERT INTO scripts_search (rowid, search_text) VALUES (NEW.rowid, NEW.search_text);
END;
