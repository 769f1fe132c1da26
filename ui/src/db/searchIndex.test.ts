import Database from 'better-sqlite3';
import { readFileSync } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { DatabaseConnection, SqlValue } from '../shell/database';
import type { LibraryFilter } from './types';
import { WRITE_PIECE_CHARS, insertScript, listScripts, moveToTrash, purgeScript, saveScriptText, spliceScriptText } from './scripts';
import { buildSearchClause, catchUpSearchIndex, foldSearchText } from './search';
import { MIGRATION_FILES, connectionOver, openTestDatabase, type TestDatabase } from './testing/sqliteConnection';

const LIBRARY: [string, string][] = [
  ['Canción de cuna', 'Ñandú y el CAFÉ de la mañana'],
  ['Café', 'plain body'],
  ['Budget', 'growth of 50% this year, not 500'],
  ['Snake', 'a_b and axb and a\\b'],
  ['Quotes', 'she said "hello" and O\'Brien left'],
  ['Greek', 'ΣΟΦΊΑ και γνώση'],
  ['Short', 'ab cd ef ñu'],
  ['Emoji', 'launch 🚀 day'],
];

const QUERIES = [
  'café', 'CAFE', 'cancion nandu', 'mañana cuna', '50%', '500', 'a_b', 'a\\b', '"hello"', "o'brien",
  'σοφια', 'γνω', 'ab', 'ñu', 'ab growth', 'e', '🚀', 'launch 🚀', 'nothing here', 'of  50%  year',
  'doubled', 'forecast growth', 'mañana 🚀', 'plain body', 'revenue 500',
];

/** The described search without the index: one LIKE per term over every script. */
function plainScan(raw: Database.Database, query: string): string[] {
  const { clause, params } = buildSearchClause(query);
  const sql = `SELECT title FROM scripts WHERE deleted_at IS NULL${clause ? ` AND ${clause}` : ''} ORDER BY title`;
  return (raw.prepare(sql).all(Object.fromEntries(params.map((p, i) => [String(i + 1), p]))) as { title: string }[]).map(
    (row) => row.title,
  );
}

async function indexed(db: DatabaseConnection, query: string): Promise<string[]> {
  return (await listScripts(db, { kind: 'all' }, query)).map((row) => row.title).sort();
}

/** How many scripts the index itself finds for a phrase, with nothing else deciding. */
function indexMatches(raw: Database.Database, phrase: string): number {
  return raw.prepare('SELECT count(*) FROM scripts_search WHERE scripts_search MATCH ?').pluck().get(`"${phrase}"`) as number;
}

/** FTS5's own check of the index's structure; throws when it is damaged. */
function checkIndex(raw: Database.Database): void {
  raw.prepare("INSERT INTO scripts_search (scripts_search) VALUES ('integrity-check')").run();
}

/** The same check, also requiring the index to hold exactly each script's current search text. */
function checkIndexHoldsEveryText(raw: Database.Database): void {
  raw.prepare("INSERT INTO scripts_search (scripts_search, rank) VALUES ('integrity-check', 1)").run();
}

const pendingRows = (raw: Database.Database) => raw.prepare('SELECT count(*) FROM scripts_search_pending').pluck().get() as number;

async function idOf(db: DatabaseConnection, title: string): Promise<string> {
  const [row] = (await listScripts(db, { kind: 'all' })).filter((script) => script.title === title);
  return row.id;
}

/** Appends `text` to a script's body as the editor's save does: one splice of each stored text. */
async function appendAsTyped(test: TestDatabase, title: string, text: string): Promise<void> {
  const id = await idOf(test.connection, title);
  const row = test.raw.prepare('SELECT body, search_text, updated_at FROM scripts WHERE id = ?').get(id) as {
    body: string;
    search_text: string;
    updated_at: number;
  };
  const at = (stored: string, insert: string) => ({ from: stored.length, to: stored.length, insert, baseLength: stored.length });
  const written = await spliceScriptText(test.connection, id, title, row.updated_at, at(row.body, text), at(row.search_text, foldSearchText(text)));
  expect(written).not.toBeNull();
}

/** Edits that change what several queries find, the same script more than once among them. */
async function editWithoutCatchingUp(test: TestDatabase): Promise<void> {
  await saveScriptText(test.connection, await idOf(test.connection, 'Budget'), 'Forecast', 'revenue doubled, not 500');
  await appendAsTyped(test, 'Café', ' de la mañana');
  await appendAsTyped(test, 'Café', ' 🚀');
  await saveScriptText(test.connection, await idOf(test.connection, 'Snake'), 'Snake', 'plain body');
}

const STAGES: [string, (test: TestDatabase) => Promise<void>][] = [
  ['as inserted', async () => {}],
  ['edited, the index behind', editWithoutCatchingUp],
  [
    'edited, then caught up',
    async (test) => {
      await editWithoutCatchingUp(test);
      await catchUpSearchIndex(test.connection);
    },
  ],
];

describe.each(STAGES)('search through the trigram index, scripts %s', (stage, arrange) => {
  let test: TestDatabase;
  beforeEach(async () => {
    test = openTestDatabase();
    for (const [title, body] of LIBRARY) await insertScript(test.connection, { title, body });
    await arrange(test);
  });
  afterEach(() => test.close());

  it.each(QUERIES)('finds exactly what the plain scan finds for %j', async (query) => {
    expect(await indexed(test.connection, query)).toEqual(plainScan(test.raw, query));
  });

  it('keeps an index that passes its own check, holding every current text unless behind', () => {
    checkIndex(test.raw);
    if (stage === 'edited, the index behind') expect(pendingRows(test.raw)).toBe(3);
    else checkIndexHoldsEveryText(test.raw);
  });
});

describe('search through the trigram index', () => {
  let test: TestDatabase;
  beforeEach(async () => {
    test = openTestDatabase();
    for (const [title, body] of LIBRARY) await insertScript(test.connection, { title, body });
  });
  afterEach(() => test.close());

  it('really finds something for the queries that should match', async () => {
    expect(await indexed(test.connection, 'CAFE')).toEqual(['Café', 'Canción de cuna']);
    expect(await indexed(test.connection, '50%')).toEqual(['Budget']);
    expect(await indexed(test.connection, 'a_b')).toEqual(['Snake']);
  });

  it('takes an edited text when it catches up, keeping the text it held until then', async () => {
    await editWithoutCatchingUp(test);
    expect(indexMatches(test.raw, 'growth')).toBe(1);
    expect(indexMatches(test.raw, 'doubled')).toBe(0);
    expect(await indexed(test.connection, 'doubled forecast')).toEqual(['Forecast']);
    await catchUpSearchIndex(test.connection);
    expect(pendingRows(test.raw)).toBe(0);
    expect(indexMatches(test.raw, 'growth')).toBe(0);
    expect(indexMatches(test.raw, 'doubled')).toBe(1);
    expect(indexMatches(test.raw, foldSearchText('mañana 🚀'))).toBe(1);
    // Nothing pending: another catch-up changes nothing.
    await catchUpSearchIndex(test.connection);
    checkIndexHoldsEveryText(test.raw);
  });

  it.each([
    ['while the index is behind', async () => {}],
    ['after catching up', async (db: DatabaseConnection) => catchUpSearchIndex(db)],
  ])('leaves nothing of a purged script in the index, edited and purged %s', async (_, between) => {
    const id = await idOf(test.connection, 'Budget');
    await saveScriptText(test.connection, id, 'Forecast', 'revenue doubled');
    await between(test.connection);
    await moveToTrash(test.connection, id);
    await purgeScript(test.connection, id);
    expect(await indexed(test.connection, 'doubled')).toEqual([]);
    expect(indexMatches(test.raw, 'growth')).toBe(0);
    expect(indexMatches(test.raw, 'doubled')).toBe(0);
    expect(pendingRows(test.raw)).toBe(0);
    checkIndex(test.raw);
    await catchUpSearchIndex(test.connection);
    checkIndexHoldsEveryText(test.raw);
  });

  // A live list walks the list index, whose entries carry the rowid, and reads only the rows the
  // candidates name; the Trash looks each candidate up by rowid. Neither reads every script.
  it.each<LibraryFilter>([{ kind: 'all' }, { kind: 'trash' }])(
    'narrows %j by the index and the pending scripts without reading every script',
    async (filter) => {
      await saveScriptText(test.connection, await idOf(test.connection, 'Budget'), 'Forecast', 'revenue doubled');
      const selects: { sql: string; params: readonly SqlValue[] }[] = [];
      const spying: DatabaseConnection = {
        ...test.connection,
        select: (sql, params = []) => {
          selects.push({ sql, params });
          return test.connection.select(sql, params);
        },
      };
      await listScripts(spying, filter, 'doubled revenue');
      const [{ sql, params }] = selects;
      const bindings = Object.fromEntries(params.map((value, i) => [String(i + 1), value]));
      const plan = (test.raw.prepare(`EXPLAIN QUERY PLAN ${sql}`).all(bindings) as { detail: string }[]).map((row) => row.detail);
      expect(plan.filter((detail) => /^SCAN scripts\b/.test(detail))).toEqual([]);
      expect(plan.filter((detail) => /^SEARCH scripts USING (INTEGER PRIMARY KEY \(rowid=\?\)|INDEX idx_scripts_list)/.test(detail))).toHaveLength(1);
      expect(plan.filter((detail) => /^SCAN scripts_search VIRTUAL TABLE INDEX \d+:M/.test(detail))).toHaveLength(1);
      expect(plan).toContain('SCAN scripts_search_pending');
    },
  );
});

describe('a long body written in pieces', () => {
  let test: TestDatabase;
  beforeEach(() => {
    test = openTestDatabase();
  });
  afterEach(() => test.close());

  const body = `${'filler line\n'.repeat(Math.ceil((2.5 * WRITE_PIECE_CHARS) / 12))}zebra finale`;

  it('is indexed whole once the last piece is in, with nothing left pending', async () => {
    const id = await insertScript(test.connection, { title: 'Import', body });
    expect(pendingRows(test.raw)).toBe(0);
    expect(indexMatches(test.raw, 'zebra finale')).toBe(1);
    expect(await indexed(test.connection, 'zebra')).toEqual(['Import']);
    checkIndexHoldsEveryText(test.raw);
    expect(await indexed(test.connection, 'filler zebra')).toEqual(['Import']);
    expect(id).toBe(await idOf(test.connection, 'Import'));
  });

  it('leaves nothing in the index when a later piece cannot be written', async () => {
    // The first piece appended goes in; the one after fails, as a full disk would.
    test.raw.exec(
      `CREATE TRIGGER broken BEFORE UPDATE ON scripts WHEN length(NEW.body) > ${Math.floor(2.5 * WRITE_PIECE_CHARS)} ` +
        "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END",
    );
    await expect(insertScript(test.connection, { title: 'Import', body })).rejects.toThrow('disk I/O error');
    expect(test.raw.prepare('SELECT count(*) FROM scripts').pluck().get()).toBe(0);
    expect(pendingRows(test.raw)).toBe(0);
    expect(indexMatches(test.raw, 'filler')).toBe(0);
    checkIndexHoldsEveryText(test.raw);
  });
});

describe('upgrading a library', () => {
  it('made before the index: indexes every script already there and leaves the first version tables as they were', async () => {
    const [init, ...later] = MIGRATION_FILES;
    const raw = new Database(':memory:');
    raw.exec(readFileSync(init, 'utf8'));
    const schemaBefore = raw.prepare("SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'scripts_search%' ORDER BY name").all();
    raw.prepare("INSERT INTO scripts (id, title, body, search_text, created_at, updated_at) VALUES ('a', 'Old', 'kept words', 'old\nkept words', 1, 1)").run();
    for (const file of later) raw.exec(readFileSync(file, 'utf8'));

    const tablesOfVersionOne = raw
      .prepare("SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'scripts_search%' ORDER BY name")
      .all();
    expect(tablesOfVersionOne).toEqual(schemaBefore);
    expect(raw.prepare("SELECT rowid FROM scripts_search WHERE scripts_search MATCH '\"kept words\"'").all()).toHaveLength(1);
    raw.close();
  });

  it('indexed on every save: keeps its index, finds its scripts and follows later edits', async () => {
    const [init, searchIndex, ...later] = MIGRATION_FILES;
    const raw = new Database(':memory:');
    for (const file of [init, searchIndex]) raw.exec(readFileSync(file, 'utf8'));
    const add = raw.prepare('INSERT INTO scripts (id, title, body, search_text, created_at, updated_at) VALUES (?, ?, ?, ?, 1, 1)');
    add.run('a', 'Old', 'kept words', 'old\nkept words');
    add.run('b', 'Edited', 'first draft', 'edited\nfirst draft');
    raw.prepare("UPDATE scripts SET body = 'second draft', search_text = 'edited\nsecond draft' WHERE id = 'b'").run();
    const indexBefore = raw.prepare('SELECT * FROM scripts_search_data ORDER BY id').all();
    for (const file of later) raw.exec(readFileSync(file, 'utf8'));
    const db = connectionOver(raw);

    expect(raw.prepare('SELECT * FROM scripts_search_data ORDER BY id').all()).toEqual(indexBefore);
    expect(await indexed(db, 'kept words')).toEqual(['Old']);
    expect(await indexed(db, 'second draft')).toEqual(['Edited']);
    expect(await indexed(db, 'first')).toEqual([]);
    await saveScriptText(db, 'b', 'Edited', 'third draft');
    expect(await indexed(db, 'third')).toEqual(['Edited']);
    await catchUpSearchIndex(db);
    expect(indexMatches(raw, 'second')).toBe(0);
    expect(indexMatches(raw, 'third')).toBe(1);
    checkIndexHoldsEveryText(raw);
    raw.close();
  });
});
