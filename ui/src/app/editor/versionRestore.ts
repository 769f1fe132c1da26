import { getScript, insertVersion, saveScriptText, type VersionRow } from '../../db';
import { t } from '../../i18n';
import type { AppStore } from '../appStore';

/**
 * Puts a version's text back into its script. The present text is kept
 * first as a `before-restore` version, even when it equals the version, so
 * a restore can always be undone from the history.
 */
export async function restoreVersion(store: AppStore, version: VersionRow): Promise<void> {
  const { db, editorHooks } = store.getState();
  if (db === null) return;
  await editorHooks.flush?.();
  const script = await getScript(db, version.script_id);
  if (script !== null) await insertVersion(db, script.id, script.title, script.body, 'before-restore');
  await saveScriptText(db, version.script_id, version.title, version.body);
  store.getState().bump('reloadEditor');
  await store.getState().refresh();
  store.getState().showToast(t('versions.restored'));
}
