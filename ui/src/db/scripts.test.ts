import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DatabaseConnection } from '../shell/database';
import {
  copyScript,
  getScript,
  insertScript,
  lastOpenedScriptId,
  listScripts,
  listExportEntries,
  readExportRows,
  moveToTrash,
  purgeScript,
  purgeTrash,
  restoreFromTrash,
  saveScriptText,
  setScriptFolder,
  setScriptLanguage,
  setScriptPreset,
  touchScriptOpened,
  WRITE_PIECE_CHARS,
} from './scripts';
import { buildSearchText } from './search';
import { insertFolder } from './folders';
import { addTagToScript, listScriptTags } from './tags';
import { insertVersion, listVersions } from './versions';
import { openTestDatabase, type TestDatabase } from './testing/sqliteConnection';
import type { LibraryFilter } from './types';

let test: TestDatabase;
let db: DatabaseConnection;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(1_000);
  test = openTestDatabase();
  db = test.connection;
});

afterEach(() => {
  test.close();
  vi.useRealTimers();
});

/** Runs `action` with the clock at `ms`. */
async function at<T>(ms: number, action: () => Promise<T>): Promise<T> {
  vi.setSystemTime(ms);
  return action();
}

const titles = (rows: { title: string }[]) => rows.map((row) => row.title);
const ALL: LibraryFilter = { kind: 'all' };

describe('insertScript and getScript', () => {
  it('stores a new script as just opened, with its folded search copy', async () => {
    const id = await at(5_000, () => insertScript(db, { title: 'Canción', body: 'Ñandú rojo', language: 'es' }));

    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(await getScript(db, id)).toEqual({
      id,
      title: 'Canción',
      body: 'Ñandú rojo',
      folder_id: null,
      language: 'es',
      preset_json: null,
      created_at: 5_000,
      updated_at: 5_000,
      opened_at: 5_000,
      deleted_at: null,
    });
    expect(test.raw.prepare('SELECT search_text FROM scripts WHERE id = ?').pluck().get(id)).toBe('cancion\nnandu rojo');
  });

  it('answers null for an unknown id', async () => {
    expect(await getScript(db, 'missing')).toBeNull();
  });

  it('stores a body longer than one piece exactly, with the search copy of the whole', async () => {
    // A final sigma where a cut by length alone would part it from its word,
    // then combining accents at line starts, pairs and long lines.
    const lines = ['ΟΔΟΣ ΚΑΙ ΣΟΦΙΑ', '\u0301Ángel y cafe\u0301', '😀 Emoji 🎤', 'x'.repeat(70_000), 'Σ'];
    const rest = Array.from({ length: 9 }, (_, n) => `${lines.join(n % 2 ? '\n' : ' ')}\n`).join('');
    const body = `${'a'.repeat(WRITE_PIECE_CHARS - 1)}ΟΣ καλά\n${rest}`;
    expect(body.length).toBeGreaterThan(2 * WRITE_PIECE_CHARS);
    const id = await insertScript(db, { title: 'Ὀδυσσεύς', body });
    expect((await getScript(db, id))?.body).toBe(body);
    expect(test.raw.prepare('SELECT search_text FROM scripts WHERE id = ?').pluck().get(id)).toBe(buildSearchText('Ὀδυσσεύς', body));
  });

  it('leaves no script behind when a later piece of a long body cannot be written', async () => {
    test.raw.exec("CREATE TRIGGER broken BEFORE UPDATE ON scripts BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    await expect(insertScript(db, { title: 'Long', body: 'word\n'.repeat(WRITE_PIECE_CHARS) })).rejects.toThrow();
    expect(test.raw.prepare('SELECT COUNT(*) FROM scripts').pluck().get()).toBe(0);
  });
});

describe('listScripts search', () => {
  beforeEach(async () => {
    for (const [title, body] of [
      ['Café del día', ''],
      ['Morning', 'We start with cafe and toast'],
      ['Canción Ñandú', 'la letra'],
      ['Sale', 'everything 50% off'],
      ['Road', '500 miles'],
      ['Snake', 'a_b names'],
      ['Plain', 'axb names'],
      ['Path', 'C:\\temp folder'],
      ['Other path', 'C:temp folder'],
    ]) {
      await insertScript(db, { title, body });
    }
  });

  it.each([
    ['accents and case are ignored both ways', 'CAFÉ', ['Café del día', 'Morning']],
    ['a folded query finds accented text', 'nandu CANCION', ['Canción Ñandú']],
    ['every term must occur, in any order', 'toast cafe', ['Morning']],
    ['% matches only itself', '50%', ['Sale']],
    ['_ matches only itself', 'a_b', ['Snake']],
    ['\\ matches only itself', 'c:\\temp', ['Path']],
    ['no match', 'nothing-like-this', []],
  ])('%s', async (_, query, expected) => {
    expect(titles(await listScripts(db, ALL, query)).sort()).toEqual([...expected].sort());
  });

  it.each(['', '   ', ' \t\n '])('a query of only white space (%j) lists everything', async (query) => {
    expect(await listScripts(db, ALL, query)).toHaveLength(9);
  });

  it('uses only the first eight words of a longer query', async () => {
    const words = ['one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight'];
    await insertScript(db, { title: 'Counting', body: words.join(' ') });

    expect(titles(await listScripts(db, ALL, [...words, 'absent'].join(' ')))).toEqual(['Counting']);
    expect(await listScripts(db, ALL, ['absent', ...words].join(' '))).toEqual([]);
  });

  it('numbers the search parameters after the filter parameter', async () => {
    const folderId = await insertFolder(db, 'Talks');
    const inFolder = await insertScript(db, { title: 'Talk café', folderId });
    await insertScript(db, { title: 'Loose café' });

    const rows = await listScripts(db, { kind: 'folder', folderId }, 'cafe talk');
    expect(rows.map((row) => row.id)).toEqual([inFolder]);
  });

  it('finds the new text and not the old after a save', async () => {
    const id = await insertScript(db, { title: 'Draft', body: 'first words' });
    await saveScriptText(db, id, 'Final', 'Última versión');

    expect(await listScripts(db, ALL, 'first')).toEqual([]);
    expect(titles(await listScripts(db, ALL, 'ultima final'))).toEqual(['Final']);
  });
});

describe('listScripts filters and order', () => {
  let talks: string;
  let ids: Record<string, string>;

  beforeEach(async () => {
    talks = await insertFolder(db, 'Talks');
    ids = {
      a: await at(1_000, () => insertScript(db, { title: 'A', folderId: talks })),
      b: await at(2_000, () => insertScript(db, { title: 'B' })),
      c: await at(3_000, () => insertScript(db, { title: 'C', folderId: talks })),
      d: await at(4_000, () => insertScript(db, { title: 'D' })),
    };
    await addTagToScript(db, ids.a, 'keynote');
    await addTagToScript(db, ids.c, 'keynote');
    // C is trashed after D, A before it: the Trash orders by trashing time, not change time.
    await at(10_000, () => moveToTrash(db, ids.a));
    await at(11_000, () => moveToTrash(db, ids.c));
  });

  it('shows each filter its live scripts, newest change first', async () => {
    const tagId = (await listScriptTags(db, ids.a))[0].id;
    expect(titles(await listScripts(db, ALL))).toEqual(['D', 'B']);
    expect(titles(await listScripts(db, { kind: 'unfiled' }))).toEqual(['D', 'B']);
    expect(titles(await listScripts(db, { kind: 'folder', folderId: talks }))).toEqual([]);
    expect(titles(await listScripts(db, { kind: 'tag', tagId }))).toEqual([]);

    await restoreFromTrash(db, ids.a);
    expect(titles(await listScripts(db, { kind: 'folder', folderId: talks }))).toEqual(['A']);
    expect(titles(await listScripts(db, { kind: 'tag', tagId }))).toEqual(['A']);
  });

  it('shows the Trash from every folder, most recently trashed first', async () => {
    await at(12_000, () => moveToTrash(db, ids.b));
    const rows = await listScripts(db, { kind: 'trash' });
    expect(titles(rows)).toEqual(['B', 'C', 'A']);
    expect(rows.map((row) => row.deleted_at)).toEqual([12_000, 11_000, 10_000]);
  });

  it('puts a restored script at the top of All', async () => {
    await at(20_000, () => restoreFromTrash(db, ids.a));
    expect(titles(await listScripts(db, ALL))).toEqual(['A', 'D', 'B']);
    expect(titles(await listScripts(db, { kind: 'trash' }))).toEqual(['C']);
  });
});

describe('listScripts rows', () => {
  it('answers the first 160 characters of the body as the database counts them', async () => {
    const body = '😀'.repeat(200);
    await insertScript(db, { title: 'Smiles', body });
    const [row] = await listScripts(db, ALL);
    expect(row.snippet).toBe('😀'.repeat(160));
    expect(Object.keys(row).sort()).toEqual(['deleted_at', 'folder_id', 'id', 'snippet', 'title', 'updated_at']);
  });

  it('answers at most 5000 rows', async () => {
    const insert = test.raw.prepare(
      "INSERT INTO scripts (id, title, created_at, updated_at) VALUES (?, 'x', 0, ?)",
    );
    test.raw.transaction(() => {
      for (let i = 0; i < 5_001; i += 1) insert.run(`id-${i}`, i);
    })();
    const rows = await listScripts(db, ALL);
    expect(rows).toHaveLength(5_000);
    expect(rows[0].id).toBe('id-5000');
  });
});

describe('change times', () => {
  it.each<[string, (id: string) => Promise<void>, boolean]>([
    ['saveScriptText', async (id) => void (await saveScriptText(db, id, 'T', 'B')), true],
    ['setScriptFolder', (id) => setScriptFolder(db, id, null), true],
    ['restoreFromTrash', (id) => restoreFromTrash(db, id), true],
    ['setScriptLanguage', (id) => setScriptLanguage(db, id, 'en'), false],
    ['setScriptPreset', (id) => setScriptPreset(db, id, '{"speedWpm":150}'), false],
    ['touchScriptOpened', (id) => touchScriptOpened(db, id), false],
    ['moveToTrash', (id) => moveToTrash(db, id), false],
  ])('%s advances updated_at: %s', async (_, change, advances) => {
    const id = await at(1_000, () => insertScript(db, { title: 'T' }));
    await at(9_000, () => change(id));
    expect((await getScript(db, id))?.updated_at).toBe(advances ? 9_000 : 1_000);
  });

  it('stores what the setters set', async () => {
    const id = await insertScript(db, { title: 'T', language: 'en' });
    await at(7_000, async () => {
      await setScriptLanguage(db, id, null);
      await setScriptPreset(db, id, '{"mode":"voice"}');
      await touchScriptOpened(db, id);
    });
    expect(await getScript(db, id)).toMatchObject({ language: null, preset_json: '{"mode":"voice"}', opened_at: 7_000 });
  });
});

describe('copyScript', () => {
  it('copies title with suffix, folder, tags, language and preset, but no versions', async () => {
    const folderId = await insertFolder(db, 'Shows');
    const id = await at(1_000, () => insertScript(db, { title: 'Intro', body: 'Hola a todos', folderId, language: 'es' }));
    await setScriptPreset(db, id, '{"fontSize":80}');
    await addTagToScript(db, id, 'Big Show');
    await addTagToScript(db, id, 'live');
    await insertVersion(db, id, 'Intro', 'Hola', 'manual');

    const copyId = await at(8_000, () => copyScript(db, id, '(copy)'));

    expect(copyId).not.toBeNull();
    expect(copyId).not.toBe(id);
    expect(await getScript(db, copyId!)).toEqual({
      id: copyId,
      title: 'Intro (copy)',
      body: 'Hola a todos',
      folder_id: folderId,
      language: 'es',
      preset_json: '{"fontSize":80}',
      created_at: 8_000,
      updated_at: 8_000,
      opened_at: 8_000,
      deleted_at: null,
    });
    expect(await listScriptTags(db, copyId!)).toEqual(await listScriptTags(db, id));
    expect(await listVersions(db, copyId!)).toEqual([]);
    expect(titles(await listScripts(db, ALL, 'intro copy'))).toEqual(['Intro (copy)']);
  });

  it('copies a trashed script into the library', async () => {
    const id = await insertScript(db, { title: 'Old' });
    await moveToTrash(db, id);
    const copyId = await copyScript(db, id, '(copy)');
    expect((await getScript(db, copyId!))?.deleted_at).toBeNull();
  });

  it('answers null and writes nothing for an unknown script', async () => {
    expect(await copyScript(db, 'missing', '(copy)')).toBeNull();
    expect(test.raw.prepare('SELECT count(*) FROM scripts').pluck().get()).toBe(0);
  });
});

describe('purging', () => {
  const count = (table: string, scriptColumn: string, id: string) =>
    test.raw.prepare(`SELECT count(*) FROM ${table} WHERE ${scriptColumn} = ?`).pluck().get(id);

  async function scriptWithHistory(title: string): Promise<string> {
    const id = await insertScript(db, { title });
    await insertVersion(db, id, title, 'v1', 'auto');
    await addTagToScript(db, id, 'shared');
    return id;
  }

  it.each([true, false])('purgeScript deletes a trashed script with its versions and tags (foreign keys %s)', async (foreignKeys) => {
    test.close();
    test = openTestDatabase({ foreignKeys });
    db = test.connection;
    const id = await scriptWithHistory('Gone');
    const kept = await scriptWithHistory('Kept');
    await moveToTrash(db, id);

    await purgeScript(db, id);

    expect(await getScript(db, id)).toBeNull();
    expect([count('versions', 'script_id', id), count('script_tags', 'script_id', id)]).toEqual([0, 0]);
    expect([count('versions', 'script_id', kept), count('script_tags', 'script_id', kept)]).toEqual([1, 1]);
  });

  it('purgeScript leaves a script outside the Trash whole, history and tags included', async () => {
    const id = await scriptWithHistory('Live');
    await purgeScript(db, id);
    expect((await getScript(db, id))?.title).toBe('Live');
    expect(await listVersions(db, id)).toHaveLength(1);
    expect(await listScriptTags(db, id)).toHaveLength(1);
  });

  it('purgeTrash empties the Trash only', async () => {
    const trashed = [await scriptWithHistory('T1'), await scriptWithHistory('T2')];
    const live = await scriptWithHistory('Live');
    for (const id of trashed) await moveToTrash(db, id);

    await purgeTrash(db);

    expect(await listScripts(db, { kind: 'trash' })).toEqual([]);
    for (const id of trashed) expect(count('versions', 'script_id', id)).toBe(0);
    expect(titles(await listScripts(db, ALL))).toEqual(['Live']);
    expect(await listVersions(db, live)).toHaveLength(1);
  });
});

describe('lastOpenedScriptId', () => {
  it('answers the live script opened, or else changed, most recently', async () => {
    const a = await at(1_000, () => insertScript(db, { title: 'A' }));
    const b = await at(2_000, () => insertScript(db, { title: 'B' }));
    test.raw.prepare('UPDATE scripts SET opened_at = NULL WHERE id = ?').run(b);
    expect(await lastOpenedScriptId(db)).toBe(b);

    await at(3_000, () => touchScriptOpened(db, a));
    expect(await lastOpenedScriptId(db)).toBe(a);

    await moveToTrash(db, a);
    expect(await lastOpenedScriptId(db)).toBe(b);
  });

  it('answers null when every script is in the Trash', async () => {
    expect(await lastOpenedScriptId(db)).toBeNull();
    await moveToTrash(db, await insertScript(db, { title: 'A' }));
    expect(await lastOpenedScriptId(db)).toBeNull();
  });
});

describe('listExportEntries and readExportRows', () => {
  it('list the live scripts by title with their lengths, and read their bodies in the order asked', async () => {
    const beta = await insertScript(db, { title: 'Beta', body: 'bb' });
    const alpha = await insertScript(db, { title: 'Alpha', body: 'a' });
    await moveToTrash(db, await insertScript(db, { title: 'Aardvark' }));
    expect(await listExportEntries(db)).toEqual([
      { id: alpha, title: 'Alpha', length: 1 },
      { id: beta, title: 'Beta', length: 2 },
    ]);
    expect(await readExportRows(db, [beta, 'gone', alpha])).toEqual([
      { title: 'Beta', body: 'bb' },
      { title: 'Alpha', body: 'a' },
    ]);
    expect(await readExportRows(db, [])).toEqual([]);
  });
});
