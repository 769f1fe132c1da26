import { insertScript, listScripts } from '../../db';
import type { AppStore } from '../appStore';
import { sampleScriptFor } from '../samples';

/**
 * Ends the first-run guide on the sample in the interface language: the
 * first script outside the Trash with the sample's exact title, or a fresh
 * copy when the user has none left.
 */
export async function openSampleScript(store: AppStore, interfaceLanguage: string): Promise<void> {
  const { db } = store.getState();
  if (db !== null) {
    const sample = sampleScriptFor(interfaceLanguage.startsWith('es') ? 'es' : 'en');
    const scripts = await listScripts(db, { kind: 'all' });
    const id =
      scripts.find((script) => script.title === sample.title)?.id ??
      (await insertScript(db, { title: sample.title, body: sample.body, language: sample.language, folderId: null }));
    await store.getState().refresh();
    await store.getState().selectScript(id);
  }
  await store.getState().setOnboarded();
}
