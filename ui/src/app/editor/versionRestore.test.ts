// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { getScript, insertScript, insertVersion, listVersions } from '../../db';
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
    { name: 'an equal text', body: 'same', versionBody: 'same' },
  ])('keeps the present text first, for $name', async ({ body, versionBody }) => {
    const { id, version } = await scriptWithVersion(body, versionBody);
    const reloads = store.getState().reloadEditor;
    await restoreVersion(store, version);

    const script = await getScript(test.connection, id);
    expect([script?.title, script?.body]).toEqual(['Old talk', versionBody]);
    expect((await listVersions(test.connection, id)).map((v) => [v.reason, v.body])).toEqual([
      ['before-restore', body],
      ['manual', versionBody],
    ]);
    expect(store.getState().reloadEditor).toBe(reloads + 1);
    expect(store.getState().toast?.text).toBe('Version restored. Your previous text was saved as a version first.');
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
    const reasons = (await listVersions(test.connection, id)).map((v) => [v.reason, v.body]);
    expect(reasons).toContainEqual(['before-restore', 'now typed']);
  });
});
