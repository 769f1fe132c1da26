import {
  listFolders,
  listScripts,
  listTagsInUse,
  touchScriptOpened,
  type FolderRow,
  type LibraryFilter,
  type ScriptListRow,
  type TagRow,
} from '../../db';
import type { DatabaseConnection } from '../../shell/database';
import { keepUnchanged } from './keepUnchanged';
import type { AppSlice } from './slice';

/** What the library shows and which script is open. */
export interface LibrarySlice {
  db: DatabaseConnection | null;
  filter: LibraryFilter;
  query: string;
  scripts: ScriptListRow[];
  folders: FolderRow[];
  tags: TagRow[];
  currentId: string | null;

  refresh(): Promise<void>;
  setFilter(filter: LibraryFilter): void;
  setQuery(query: string): void;
  selectScript(id: string | null): Promise<void>;
}

export const createLibrarySlice: AppSlice<LibrarySlice> = (set, get) => {
  // Filter and query changes start a refresh without waiting for the last
  // one, so answers can arrive out of order: only the newest request's
  // answer is shown.
  let newestRefresh = 0;

  return {
    db: null,
    filter: { kind: 'all' },
    query: '',
    scripts: [],
    folders: [],
    tags: [],
    currentId: null,

    async refresh() {
      const { db, filter, query } = get();
      if (db === null) return;
      const request = ++newestRefresh;
      const [scripts, folders, tags] = await Promise.all([
        listScripts(db, filter, query),
        listFolders(db),
        listTagsInUse(db),
      ]);
      if (request !== newestRefresh) return;
      const before = get();
      set({
        scripts: keepUnchanged(before.scripts, scripts),
        folders: keepUnchanged(before.folders, folders),
        tags: keepUnchanged(before.tags, tags),
      });
    },

    setFilter(filter) {
      set({ filter });
      void get().refresh();
    },

    setQuery(query) {
      set({ query });
      void get().refresh();
    },

    async selectScript(id) {
      if (id === get().currentId) return;
      await get().leaveEditor();
      set({ currentId: id });
      const { db } = get();
      if (db !== null && id !== null) await touchScriptOpened(db, id);
    },
  };
};
