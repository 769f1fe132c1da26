import Database from 'better-sqlite3';
import { readFileSync } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { insertScript, listScripts, moveToTrash, purgeScript, saveScriptText } from './scripts';
import { buildSearchClause } from './search';
import { MIGRATION_FILES, openTestDatabase, type TestDatabase } from './testing/sqliteConnection';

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
];

/** The described search without the index: one LIKE per term over every script. */
function plainScan(raw: Database.Database, query: string): string[] {
  const { clause, params } = buildSearchClause(query);
  const sql = `SELECT title FROM scripts WHERE deleted_at IS NULL${clause ? ` AND ${clause}` : ''} ORDER BY title`;
  return (raw.prepare(sql).all(Object.fromEntries(params.map((p, i) => [String(i + 1), p]))) as { title: string }[]).map(
    (row) => row.title,
  );
}

async function indexed(database: TestDatabase, query: string): Promise<string[]> {
  return (await listScripts(database.connection, { kind: 'all' }, query)).map((row) => row.title).sort();
}

describe('search through the trigram index', () => {
  let database: TestDatabase;
  beforeEach(async () => {
    database = openTestDatabase();
    for (const [title, body] of LIBRARY) await insertScript(database.connection, { title, body });
  });
  afterEach(() => database.close());

  it.each(QUERIES)('finds exactly what the plain scan finds for %j', async (query) => {
    expect(await indexed(database, query)).toEqual(plainScan(database.raw, query));
  });

  it('really finds something for the queries that should match', async () => {
    expect(await indexed(database, 'CAFE')).toEqual(['Café', 'Canción de cuna']);
    expect(await indexed(database, '50%')).toEqual(['Budget']);
    expect(await indexed(database, 'a_b')).toEqual(['Snake']);
  });

  it('follows every write of a script text', async () => {
    const [row] = await listScripts(database.connection, { kind: 'all' }, 'budget');
    await saveScriptText(database.connection, row.id, 'Forecast', 'revenue doubled');
    expect(await indexed(database, 'growth')).toEqual([]);
    expect(await indexed(database, 'doubled forecast')).toEqual(['Forecast']);
    await moveToTrash(database.connection, row.id);
    await purgeScript(database.connection, row.id);
    expect(await indexed(database, 'doubled')).toEqual([]);
    expect(database.raw.prepare("SELECT count(*) AS n FROM scripts_search WHERE scripts_search MATCH '\"doubled\"'").get()).toEqual({ n: 0 });
  });
});

describe('upgrading a library made before the index', () => {
  it('indexes every script already there and leaves the first version tables as they were', async () => {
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
});
