import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { insertFolder, listFolders, removeFolder, setFolderName } from './folders';
import { getScript, insertScript, moveToTrash } from './scripts';
import { openTestDatabase, type TestDatabase } from './testing/sqliteConnection';

let test: TestDatabase;

afterEach(() => {
  test.close();
  vi.useRealTimers();
});

describe('folders', () => {
  beforeEach(() => {
    test = openTestDatabase();
  });

  it('lists folders by name regardless of case, renamed ones included', async () => {
    const db = test.connection;
    await insertFolder(db, 'beta');
    const id = await insertFolder(db, 'Gamma');
    await insertFolder(db, 'Alpha');
    await setFolderName(db, id, 'alpha two');
    expect((await listFolders(db)).map((folder) => folder.name)).toEqual(['Alpha', 'alpha two', 'beta']);
  });

  it('keeps a folder name exactly as given', async () => {
    const db = test.connection;
    const id = await insertFolder(db, "  Tom's 100% \\ folder ");
    expect(await listFolders(db)).toEqual([{ id, name: "  Tom's 100% \\ folder ", created_at: expect.any(Number) }]);
  });
});

describe('removeFolder', () => {
  it.each([true, false])('unfiles its scripts, trashed ones too, without changing their change time (foreign keys %s)', async (foreignKeys) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(1_000);
    test = openTestDatabase({ foreignKeys });
    const db = test.connection;
    const doomed = await insertFolder(db, 'Doomed');
    const other = await insertFolder(db, 'Other');
    const live = await insertScript(db, { title: 'Live', folderId: doomed });
    const trashed = await insertScript(db, { title: 'Trashed', folderId: doomed });
    const elsewhere = await insertScript(db, { title: 'Elsewhere', folderId: other });
    await moveToTrash(db, trashed);

    vi.setSystemTime(9_000);
    await removeFolder(db, doomed);

    expect((await listFolders(db)).map((folder) => folder.id)).toEqual([other]);
    for (const id of [live, trashed]) {
      expect(await getScript(db, id)).toMatchObject({ folder_id: null, updated_at: 1_000 });
    }
    expect((await getScript(db, elsewhere))?.folder_id).toBe(other);
  });
});
