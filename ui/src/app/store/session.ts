import { catchUpSearchIndex, lastOpenedScriptId } from '../../db';
import { resolveLanguage, switchLanguage } from '../../i18n';
import { openDatabase, type DatabaseConnection } from '../../shell/database';
import { applyUiTheme } from '../presets';
import { readSettings } from './settings';
import type { AppSlice } from './slice';

/** The window's start: its one database connection and the first load of the store. */
export interface SessionSlice {
  /** The window's connection to the library, loading and migrating it on first use. */
  openLibrary(): Promise<DatabaseConnection>;
  /** Loads the settings and the library from an open database; once per window. */
  init(db: DatabaseConnection): Promise<void>;
}

export const createSessionSlice: AppSlice<SessionSlice> = (set, get) => {
  // One connection per window: every caller shares the pending open. A
  // failed open is not kept, so a later call tries again.
  let opening: Promise<DatabaseConnection> | null = null;

  return {
    openLibrary() {
      opening ??= openDatabase().catch((failure: unknown) => {
        opening = null;
        throw failure;
      });
      return opening;
    },

    async init(db) {
      const [stored, currentId] = await Promise.all([readSettings(db), lastOpenedScriptId(db)]);
      applyUiTheme(stored.theme);
      await switchLanguage(resolveLanguage(stored.languageSetting));
      set({ db, ...stored, currentId });
      await get().refresh();
      // Scripts left behind by the index when a window closed mid-edit; not waited for by the first paint.
      void catchUpSearchIndex(db).catch((failure: unknown) => console.error('catching up the search index failed:', failure));
    },
  };
};
