/**
 * The library's file flows: import (chosen or dropped files), paste as a
 * new script, and export. Each hands the import or export its target: the
 * open library, where new scripts land, and how to show them.
 */
import { exportAll, exportScript, type ExportTarget } from '../../export';
import { importFiles, pasteAsNewScript, type ImportTarget } from '../../import';
import { appStore, type AppStore } from '../appStore';
import { DATABASE_NOT_READY, revealScript } from './libraryActions';

function importTarget(store: AppStore): ImportTarget {
  const { db, filter, showToast } = store.getState();
  if (db === null) throw new Error(DATABASE_NOT_READY);
  return { db, filter, showToast, revealScript: (id) => revealScript(id, store) };
}

function exportTarget(store: AppStore): ExportTarget {
  const { db, showToast } = store.getState();
  if (db === null) throw new Error(DATABASE_NOT_READY);
  return { db, showToast };
}

/** Asks for files with the web view's own chooser and imports them. */
export const importChosenFiles = (store: AppStore = appStore) => importFiles(importTarget(store));

export const importDroppedFiles = (files: readonly File[], store: AppStore = appStore) =>
  importFiles(importTarget(store), files);

export const pasteText = (text: string, store: AppStore = appStore) => pasteAsNewScript(importTarget(store), text);

/** The current script as a .txt file wherever the user saves it. */
export const exportCurrentScript = (store: AppStore = appStore) =>
  exportScript(exportTarget(store), store.getState().currentId, 'txt');

export const exportLibrary = (store: AppStore = appStore) => exportAll(exportTarget(store), 'txt');
