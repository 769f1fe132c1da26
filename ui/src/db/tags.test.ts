import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { DatabaseConnection } from '../shell/database';
import { insertScript } from './scripts';
import { addTagToScript, listScriptTags, listTagsInUse, normalizeTagName, removeTagFromScript } from './tags';
import { openTestDatabase, type TestDatabase } from './testing/sqliteConnection';

let test: TestDatabase;
let db: DatabaseConnection;

beforeEach(() => {
  test = openTestDatabase();
  db = test.connection;
});

afterEach(() => test.close());

const names = (rows: { name: string }[]) => rows.map((row) => row.name);

describe('normalizeTagName', () => {
  it.each([
    ['  Big   Show  ', 'Big Show'],
    ['\tline\nbreak\u00a0tag ', 'line break tag'],
    ['x'.repeat(45), 'x'.repeat(40)],
    // A cut through a surrogate pair drops its lone first half.
    ['x'.repeat(39) + '😀 tail', 'x'.repeat(39)],
    ['x'.repeat(38) + '😀 tail', 'x'.repeat(38) + '😀'],
    ['   ', ''],
  ])('%j is stored as %j', (text, expected) => {
    expect(normalizeTagName(text)).toBe(expected);
  });
});

describe('addTagToScript', () => {
  it('stores the normalised tag and links it', async () => {
    const id = await insertScript(db, { title: 'A' });
    await addTagToScript(db, id, '  Big   Show  ');
    expect(names(await listScriptTags(db, id))).toEqual(['Big Show']);
  });

  it('reuses a tag whose name differs only in case, and ignores a second link', async () => {
    const a = await insertScript(db, { title: 'A' });
    const b = await insertScript(db, { title: 'B' });
    await addTagToScript(db, a, 'Big Show');
    await addTagToScript(db, b, 'big show');
    await addTagToScript(db, b, 'BIG   SHOW ');

    const [tagA] = await listScriptTags(db, a);
    expect(await listScriptTags(db, b)).toEqual([tagA]);
    expect(tagA.name).toBe('Big Show');
    expect(test.raw.prepare('SELECT count(*) FROM tags').pluck().get()).toBe(1);
  });

  it('adds nothing for blank text', async () => {
    const id = await insertScript(db, { title: 'A' });
    await addTagToScript(db, id, ' \t ');
    expect(test.raw.prepare('SELECT count(*) FROM tags').pluck().get()).toBe(0);
  });
});

describe('tag lists', () => {
  it('list tags by name regardless of case; a tag no script carries stops appearing but stays stored', async () => {
    const a = await insertScript(db, { title: 'A' });
    const b = await insertScript(db, { title: 'B' });
    for (const tag of ['zoom', 'Alpha', 'beta']) await addTagToScript(db, a, tag);
    await addTagToScript(db, b, 'zoom');

    expect(names(await listScriptTags(db, a))).toEqual(['Alpha', 'beta', 'zoom']);
    expect(names(await listTagsInUse(db))).toEqual(['Alpha', 'beta', 'zoom']);

    const beta = (await listScriptTags(db, a)).find((tag) => tag.name === 'beta')!;
    await removeTagFromScript(db, a, beta.id);

    expect(names(await listScriptTags(db, a))).toEqual(['Alpha', 'zoom']);
    expect(names(await listTagsInUse(db))).toEqual(['Alpha', 'zoom']);
    expect(test.raw.prepare('SELECT count(*) FROM tags').pluck().get()).toBe(3);
  });
});
