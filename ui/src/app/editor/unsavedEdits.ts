/**
 * Text the editor could not save before the program ended, kept by the core
 * in the data folder (one file per script) and offered back on the next start.
 */
import { getScript, insertScript, insertVersion, restoreFromTrash, saveScriptText } from '../../db';
import { invoke, isDesktopShell } from '../../shell/bridge';
import type { UnsavedEdit } from '../../shell/contract';
import type { DatabaseConnection } from '../../shell/database';
import type { AppStore } from '../appStore';
import type { ScriptText } from './editorSession';

export type { UnsavedEdit } from '../../shell/contract';

/** Keeps the text; rejects when it could not be written. */
export async function keepUnsavedEdit(scriptId: string, text: ScriptText): Promise<void> {
  if (!isDesktopShell()) return;
  await invoke('unsaved_keep', { script_id: scriptId, title: text.title, body: text.body });
}

/** Every kept text, or none (also on any failure and outside the shell). */
export async function listUnsavedEdits(): Promise<UnsavedEdit[]> {
  if (!isDesktopShell()) return [];
  try {
    return await invoke('unsaved_list');
  } catch (failure) {
    console.error('reading the unsaved edits failed:', failure);
    return [];
  }
}

/** Fire and forget: a kept text that stays is offered again on the next start, nothing worse. */
export function discardUnsavedEdit(scriptId: string): void {
  if (!isDesktopShell()) return;
  invoke('unsaved_discard', { script_id: scriptId }).catch((failure: unknown) => console.error('discarding an unsaved edit failed:', failure));
}

/**
 * The kept texts the library does not hold: a text whose save landed after
 * all (the lock let go as the program ended) is discarded unasked.
 */
export async function unsavedEditsToOffer(
  db: DatabaseConnection,
  list: () => Promise<UnsavedEdit[]> = listUnsavedEdits,
  discard: (scriptId: string) => void = discardUnsavedEdit,
): Promise<UnsavedEdit[]> {
  const offers: UnsavedEdit[] = [];
  for (const edit of await list()) {
    const stored = await getScript(db, edit.script_id);
    if (stored !== null && stored.title === edit.title && stored.body === edit.body) discard(edit.script_id);
    else offers.push(edit);
  }
  return offers.sort((a, b) => b.kept_at - a.kept_at);
}

/**
 * Puts a kept text back into its script, the present text kept first as a
 * `before-restore` version (a script gone since gets a new one), opens it,
 * and discards the kept copy.
 */
export async function restoreUnsavedEdit(store: AppStore, edit: UnsavedEdit): Promise<void> {
  const { db, editorHooks } = store.getState();
  if (db === null) return;
  await editorHooks.flush?.();
  const script = await getScript(db, edit.script_id);
  let id = edit.script_id;
  if (script === null) {
    id = await insertScript(db, { title: edit.title, body: edit.body });
  } else {
    await insertVersion(db, script.id, script.title, script.body, 'before-restore');
    await saveScriptText(db, script.id, edit.title, edit.body);
    if (script.deleted_at !== null) await restoreFromTrash(db, script.id);
  }
  discardUnsavedEdit(edit.script_id);
  store.getState().bump('reloadEditor');
  await store.getState().refresh();
  await store.getState().selectScript(id);
}
