import { copyScriptAsVersion, readVersion, saveScriptText, type VersionEntry } from '../../db';
import { t } from '../../i18n';
import type { AppStore } from '../appStore';

/**
 * Puts a version's text back into its script. The present text is kept
 * first as a `before-restore` version (or the newest version, when it holds
 * that text, is marked so), so a restore can always be undone from the
 * history. False when the version is gone.
 */
export async function restoreVersion(store: AppStore, entry: Pick<VersionEntry, 'id'>): Promise<boolean> {
  const { db, editorHooks } = store.getState();
  if (db === null) return false;
  await editorHooks.flush?.();
  const version = await readVersion(db, entry.id);
  if (version === null) return false;
  await copyScriptAsVersion(db, version.script_id, null, 'before-restore');
  await saveScriptText(db, version.script_id, version.title, version.body);
  store.getState().bump('reloadEditor');
  await store.getState().refresh();
  store.getState().showToast(t('versions.restored'));
  return true;
}
