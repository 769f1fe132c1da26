/**
 * What a user can do to the library: make, copy, file, trash, restore and
 * delete scripts and folders. The sidebar, the script list, the editor and
 * the application commands all call these, so each asks its questions and
 * says its messages in one place.
 */
import {
  copyScript,
  countTrash,
  insertFolder,
  insertScript,
  moveToTrash,
  purgeScript,
  purgeTrash,
  removeFolder,
  restoreFromTrash,
  setFolderName,
} from '../../db';
import { t } from '../../i18n';
import type { DatabaseConnection } from '../../shell/database';
import { appStore, type AppStore } from '../appStore';

export const DATABASE_NOT_READY = 'database not ready';

function openDb(store: AppStore): DatabaseConnection {
  const { db } = store.getState();
  if (db === null) throw new Error(DATABASE_NOT_READY);
  return db;
}

/** Makes a script visible and current: out of the Trash or a tag view, search cleared. */
export async function revealScript(id: string, store: AppStore = appStore): Promise<void> {
  openDb(store);
  const { filter, query } = store.getState();
  if (filter.kind === 'trash' || filter.kind === 'tag') store.setState({ filter: { kind: 'all' } });
  if (query !== '') store.setState({ query: '' });
  await store.getState().refresh();
  await store.getState().selectScript(id);
  store.getState().bump('revealRow');
}

/** A new, empty script in the folder on view, current, with its title selected for typing. */
export async function createScript(store: AppStore = appStore): Promise<string> {
  const db = openDb(store);
  const { filter } = store.getState();
  const id = await insertScript(db, {
    title: t('library.untitled'),
    body: '',
    folderId: filter.kind === 'folder' ? filter.folderId : null,
    language: null,
  });
  await revealScript(id, store);
  store.getState().bump('focusTitle');
  return id;
}

export async function createFolder(store: AppStore = appStore): Promise<void> {
  const db = openDb(store);
  const name = await store.getState().askText(t('library.folderName'), '', t('common.create'));
  if (name === null) return;
  const folderId = await insertFolder(db, name);
  store.getState().setFilter({ kind: 'folder', folderId });
}

export async function renameFolder(id: string, name: string, store: AppStore = appStore): Promise<void> {
  const db = openDb(store);
  const answer = await store.getState().askText(t('library.folderName'), name, t('common.rename'));
  if (answer === null) return;
  await setFolderName(db, id, answer);
  await store.getState().refresh();
}

export async function deleteFolder(id: string, name: string, store: AppStore = appStore): Promise<void> {
  const db = openDb(store);
  const ok = await store.getState().ask(t('library.deleteFolderConfirm', { name }), t('common.delete'), true);
  if (!ok) return;
  await removeFolder(db, id);
  store.getState().setFilter({ kind: 'all' });
}

/** Copies the current script, as last written by the editor, and shows the copy. */
export async function duplicateScript(store: AppStore = appStore): Promise<void> {
  const db = openDb(store);
  const { currentId } = store.getState();
  if (currentId === null) return;
  await store.getState().leaveEditor();
  const copyId = await copyScript(db, currentId, t('library.copySuffix'));
  if (copyId !== null) await revealScript(copyId, store);
}

export async function trashScript(id: string, store: AppStore = appStore): Promise<void> {
  const db = openDb(store);
  await store.getState().leaveEditor();
  await moveToTrash(db, id);
  if (store.getState().currentId === id) store.setState({ currentId: null });
  await store.getState().refresh();
  store.getState().showToast(t('library.movedToTrash'));
}

export async function restoreScript(id: string, store: AppStore = appStore): Promise<void> {
  const db = openDb(store);
  await restoreFromTrash(db, id);
  await store.getState().refresh();
}

export async function deleteScriptForever(id: string, title: string, store: AppStore = appStore): Promise<void> {
  const db = openDb(store);
  const ok = await store.getState().ask(t('library.deleteForeverConfirm', { title }), t('library.deleteForever'), true);
  if (!ok) return;
  await purgeScript(db, id);
  if (store.getState().currentId === id) store.setState({ currentId: null });
  await store.getState().refresh();
}

/**
 * Empties the Trash after asking. The count in the question is the Trash's
 * own, not the rows on screen: a search may be narrowing the list, and the
 * purge takes every trashed script.
 */
export async function emptyTrash(store: AppStore = appStore): Promise<void> {
  const db = openDb(store);
  if (store.getState().filter.kind !== 'trash') return;
  const count = await countTrash(db);
  if (count === 0) return;
  const ok = await store.getState().ask(t('library.emptyTrashConfirm', { count }), t('library.emptyTrash'), true);
  if (!ok) return;
  await purgeTrash(db);
  store.setState({ currentId: null });
  await store.getState().refresh();
}
