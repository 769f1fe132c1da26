import { insertScript } from '../db/scripts';
import { getSetting, putSetting } from '../db/settings';
import type { ScriptLanguage } from '../db/types';
import type { DatabaseConnection } from '../shell/database';
import { sampleScriptFor } from './samples';

/** Set once a library has had its samples, so deleting them never brings them back. */
export const SEEDED_SETTING = 'app.seeded';

/**
 * Gives a library both sample scripts, once per database, with the one in
 * the system language the most recently opened, so it opens first.
 */
export async function seedSampleScripts(db: DatabaseConnection, systemLanguage: ScriptLanguage): Promise<void> {
  if ((await getSetting(db, SEEDED_SETTING)) !== null) return;
  const other: ScriptLanguage = systemLanguage === 'es' ? 'en' : 'es';
  let currentId = '';
  for (const language of [other, systemLanguage]) {
    const { title, body } = sampleScriptFor(language);
    currentId = await insertScript(db, { title, body, language, folderId: null });
  }
  // Both were made in the same millisecond, most likely.
  await db.execute('UPDATE scripts SET opened_at = opened_at + 1 WHERE id = $1', [currentId]);
  await putSetting(db, SEEDED_SETTING, '1');
}
