// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { addTagToScript, getScript, insertFolder, insertScript, listScripts, moveToTrash } from '../../db';
import { openTestDatabase, type TestDatabase } from '../../db/testing/sqliteConnection';
import { switchLanguage } from '../../i18n';
import { createAppStore, type AppStore } from '../appStore';
import {
  createFolder,
  createScript,
  deleteFolder,
  duplicateScript,
  emptyTrash,
  revealScript,
  trashScript,
} from './libraryActions';

let test: TestDatabase;
let store: AppStore;
const state = () => store.getState();

beforeEach(async () => {
  test = openTestDatabase();
  store = createAppStore();
  await state().init(test.connection);
  await switchLanguage('en');
});

afterEach(() => test.close());

/** Answers the next confirmation or question as soon as it shows. */
function answerNext(ok: boolean, value = ''): Promise<string> {
  return new Promise((seen) => {
    const unsubscribe = store.subscribe((now) => {
      if (now.confirm === null) return;
      unsubscribe();
      seen(now.confirm.message);
      now.confirm.resolve(ok, value);
    });
  });
}

const trashedCount = () => test.raw.prepare('SELECT COUNT(*) AS n FROM scripts WHERE deleted_at IS NOT NULL').get() as { n: number };

describe('emptyTrash', () => {
  it('asks about every script in the Trash, not only the rows a search leaves on screen', async () => {
    for (let i = 0; i < 12; i += 1) {
      const id = await insertScript(test.connection, { title: i < 2 ? `Budget ${i}` : `Talk ${i}` });
      await moveToTrash(test.connection, id);
    }
    state().setFilter({ kind: 'trash' });
    state().setQuery('budget');
    await state().refresh();
    expect(state().scripts).toHaveLength(2);

    const asked = answerNext(false);
    await emptyTrash(store);
    expect(await asked).toBe('Permanently delete all 12 scripts in Trash? This cannot be undone.');
    expect(trashedCount().n).toBe(12);

    const askedAgain = answerNext(true);
    await emptyTrash(store);
    await askedAgain;
    expect(trashedCount().n).toBe(0);
    expect(state().scripts).toEqual([]);
  });

  it('asks nothing outside the Trash or when the Trash is empty', async () => {
    const id = await insertScript(test.connection, { title: 'Kept' });
    await moveToTrash(test.connection, id);
    await emptyTrash(store); // the filter is All scripts
    state().setFilter({ kind: 'trash' });
    await test.connection.execute('DELETE FROM scripts');
    await emptyTrash(store);
    expect(state().confirm).toBeNull();
  });
});

describe('createScript', () => {
  it('puts the script in the folder on view and keeps that filter', async () => {
    const folderId = await insertFolder(test.connection, 'Talks');
    state().setFilter({ kind: 'folder', folderId });
    const id = await createScript(store);
    expect((await getScript(test.connection, id))?.folder_id).toBe(folderId);
    expect(state()).toMatchObject({ filter: { kind: 'folder', folderId }, currentId: id, focusTitle: 1 });
  });

  it.each([
    ['a tag', { kind: 'tag', tagId: 'x' }],
    ['the Trash', { kind: 'trash' }],
  ] as const)('from %s switches to All scripts, clears the search and lists the new script', async (_, filter) => {
    state().setFilter(filter);
    state().setQuery('nothing matches this');
    const id = await createScript(store);
    expect(state().filter).toEqual({ kind: 'all' });
    expect(state().query).toBe('');
    expect(state().scripts.map((row) => row.id)).toContain(id);
    expect((await getScript(test.connection, id))).toMatchObject({ title: 'Untitled script', folder_id: null, body: '' });
  });

  it('fails with a clear text before the database is open', async () => {
    await expect(createScript(createAppStore())).rejects.toThrow('database not ready');
  });
});

describe('folders', () => {
  it('creates a folder named by the trimmed answer and shows it; a cancelled question makes none', async () => {
    const asked = answerNext(true, '  Keynotes  ');
    await createFolder(store);
    expect(await asked).toBe('Folder name');
    await state().refresh();
    expect(state().folders.map((folder) => folder.name)).toEqual(['Keynotes']);
    expect(state().filter).toEqual({ kind: 'folder', folderId: state().folders[0].id });

    void answerNext(false);
    await createFolder(store);
    expect(state().folders).toHaveLength(1);
  });

  it('deleting the folder on view shows All scripts, its scripts unfiled', async () => {
    const folderId = await insertFolder(test.connection, '<b>Old</b>');
    const id = await insertScript(test.connection, { title: 'Inside', folderId });
    state().setFilter({ kind: 'folder', folderId });
    const asked = answerNext(true);
    await deleteFolder(folderId, '<b>Old</b>', store);
    expect(await asked).toBe('Delete the folder “<b>Old</b>”? Its scripts move to Unfiled.');
    expect(state().filter).toEqual({ kind: 'all' });
    expect((await listScripts(test.connection, { kind: 'unfiled' })).map((row) => row.id)).toEqual([id]);
  });
});

describe('duplicateScript', () => {
  it.each([
    ['en', 'Intro (copy)'],
    ['es', 'Intro (copia)'],
  ] as const)('names the copy in the %s interface %j, with the tags, out of the Trash', async (language, title) => {
    await switchLanguage(language);
    const id = await insertScript(test.connection, { title: 'Intro', body: 'Hello' });
    await addTagToScript(test.connection, id, 'Live');
    await moveToTrash(test.connection, id);
    state().setFilter({ kind: 'trash' });
    await state().selectScript(id);

    await duplicateScript(store);
    const copy = await getScript(test.connection, state().currentId!);
    expect(copy).toMatchObject({ title, body: 'Hello', deleted_at: null });
    expect(state().filter).toEqual({ kind: 'all' });
    expect(state().tags.map((tag) => tag.name)).toEqual(['Live']);
  });
});

describe('trashScript', () => {
  it('clears the selection only when the trashed script was current, and says how to restore', async () => {
    const kept = await insertScript(test.connection, { title: 'Kept' });
    const other = await insertScript(test.connection, { title: 'Other' });
    await revealScript(kept, store);
    await trashScript(other, store);
    expect(state().currentId).toBe(kept);
    await trashScript(kept, store);
    expect(state().currentId).toBeNull();
    expect(state().toast?.text).toBe('Moved to Trash. You can restore it from there.');
    expect(state().scripts).toEqual([]);
  });
});
