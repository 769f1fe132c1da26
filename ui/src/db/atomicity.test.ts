import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { DatabaseConnection } from '../shell/database';
import { insertFolder, removeFolder } from './folders';
import { copyScript, insertScript, moveToTrash, purgeScript, purgeTrash } from './scripts';
import { addTagToScript } from './tags';
import { openTestDatabase, type TestDatabase } from './testing/sqliteConnection';
import { insertVersion } from './versions';

let test: TestDatabase;
let db: DatabaseConnection;

beforeEach(() => {
  test = openTestDatabase();
  db = test.connection;
});

afterEach(() => {
  test.close();
});

/**
 * Every row of every table, to compare the whole library before and after.
 * The search index is left out: its triggers follow `scripts`, which is compared.
 */
function snapshot(): Record<string, unknown[]> {
  const tables = test.raw
    .prepare(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' " +
        "AND name NOT LIKE 'scripts_search%' ORDER BY name",
    )
    .pluck()
    .all() as string[];
  return Object.fromEntries(tables.map((table) => [table, test.raw.prepare(`SELECT * FROM ${table} ORDER BY rowid`).all()]));
}

/** Makes every `operation` on `table` fail, as a full disk or a lost file would. */
function failOn(operation: 'INSERT' | 'DELETE', table: string): void {
  test.raw.exec(`CREATE TRIGGER broken BEFORE ${operation} ON ${table} BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END`);
}

/** A script in a folder, with a version and two tags. */
async function scriptWithEverything(title: string, folderId: string | null = null): Promise<string> {
  const id = await insertScript(db, { title, body: `${title} body`, folderId });
  await insertVersion(db, id, title, 'v1', 'auto');
  await addTagToScript(db, id, 'live');
  await addTagToScript(db, id, 'keynote');
  return id;
}

type Arrange = () => Promise<() => Promise<unknown>>;

describe('a write of several statements', () => {
  // Each case arranges the library and answers the write; the trigger then
  // breaks a statement after the first, so an earlier one has already run.
  it.each<[string, 'INSERT' | 'DELETE', string, Arrange]>([
    [
      'copying a script with its tags',
      'INSERT',
      'script_tags',
      async () => {
        const id = await scriptWithEverything('Talk');
        return () => copyScript(db, id, '(copy)');
      },
    ],
    [
      'purging one script from the Trash',
      'DELETE',
      'script_tags',
      async () => {
        const id = await scriptWithEverything('Old');
        await moveToTrash(db, id);
        return () => purgeScript(db, id);
      },
    ],
    [
      'emptying the Trash',
      'DELETE',
      'script_tags',
      async () => {
        for (const title of ['Old', 'Older']) await moveToTrash(db, await scriptWithEverything(title));
        await scriptWithEverything('Live');
        return () => purgeTrash(db);
      },
    ],
    [
      'removing a folder that holds scripts',
      'DELETE',
      'folders',
      async () => {
        const folder = await insertFolder(db, 'Talks');
        await scriptWithEverything('Filed', folder);
        return () => removeFolder(db, folder);
      },
    ],
    [
      'tagging a script with a new tag',
      'INSERT',
      'script_tags',
      async () => {
        const id = await insertScript(db, { title: 'Bare' });
        return () => addTagToScript(db, id, 'fresh');
      },
    ],
  ])('leaves nothing changed when a later statement fails: %s', async (_, operation, table, arrange) => {
    const write = await arrange();
    const before = snapshot();
    failOn(operation, table);

    await expect(write()).rejects.toThrow('disk I/O error');

    expect(snapshot()).toEqual(before);
  });
});
