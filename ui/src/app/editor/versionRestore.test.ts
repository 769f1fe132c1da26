// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { getScript, insertScript, insertVersion, listVersions } from '../../db';
import { versionTexts } from '../../db/testing/versionTexts';
import { openTestDatabase, type TestDatabase } from '../../db/testing/sqliteConnection';
import { switchLanguage } from '../../i18n';
import { createAppStore, type AppStore } from '../appStore';
import { editBody } from './testing/bodyEdit';
import { openEditorSession } from './editorSession';
import { restoreVersion } from './versionRestore';

let test: TestDatabase;
let store: AppStore;

beforeEach(async () => {
  test = openTestDatabase();
  store = createAppStore();
  await store.getState().init(test.connection);
  await switchLanguage('en');
});

afterEach(() => test.close());

async function scriptWithVersion(body: string, versionBody: string) {
  const id = await insertScript(test.connection, { title: 'Talk', body });
  await insertVersion(test.connection, id, 'Old talk', versionBody, 'manual');
  const [version] = await listVersions(test.connection, id);
  return { id, version };
}

describe('restoring a version', () => {
  it.each([
    { name: 'a different text', body: 'now', versionBody: 'then' },
    { name: 'an equal body under another title', body: 'same', versionBody: 'same' },
  ])('keeps the present text first, for $name', async ({ body, versionBody }) => {
    const { id, version } = await scriptWithVersion(body, versionBody);
    const reloads = store.getState().reloadEditor;
    expect(await restoreVersion(store, version)).toBe(true);

    const script = await getScript(test.connection, id);
    expect([script?.title, script?.body]).toEqual(['Old talk', versionBody]);
    expect(await versionTexts(test.connection, id)).toEqual([
      ['before-restore', body],
      ['manual', versionBody],
    ]);
    expect(store.getState().reloadEditor).toBe(reloads + 1);
    expect(store.getState().toast?.text).toBe('Version restored. Your previous text was saved as a version first.');
  });

  it('marks the newest version rather than storing its text again, and keeps the user\'s own save', async () => {
    const id = await insertScript(test.connection, { title: 'Talk', body: 'now' });
    await insertVersion(test.connection, id, 'Talk', 'then', 'auto');
    await insertVersion(test.connection, id, 'Talk', 'now', 'close');
    const [, older] = await listVersions(test.connection, id);
    await restoreVersion(store, older);
    expect(await versionTexts(test.connection, id)).toEqual([
      ['before-restore', 'now'],
      ['auto', 'then'],
    ]);
  });

  it('does nothing for a version that is gone', async () => {
    const { id, version } = await scriptWithVersion('now', 'then');
    await test.connection.execute('DELETE FROM versions WHERE id = $1', [version.id]);
    expect(await restoreVersion(store, version)).toBe(false);
    expect((await getScript(test.connection, id))?.body).toBe('now');
  });

  it('writes the open editor\'s last keystroke before keeping the present text', async () => {
    const { id, version } = await scriptWithVersion('now', 'then');
    const session = openEditorSession({
      db: test.connection,
      scriptId: id,
      initial: { title: 'Talk', body: 'now' },
      trashed: false,
      onStatus: () => {},
      onSaved: () => {},
    });
    const detach = store.getState().attachEditor({ flush: session.flush, beforeLeave: session.beforeLeave });
    editBody(session, 'now typed');
    await restoreVersion(store, version);
    await session.close();
    detach();

    expect((await getScript(test.connection, id))?.body).toBe('then');
    const reasons = await versionTexts(test.connection, id);
    expect(reasons).toContainEqual(['before-restore', 'now typed']);
  });
});
