import {
  getListRow,
  LIST_LIMIT,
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
  /**
   * After a write of one script's text: brings its row up to date and in
   * its place by time of change, without reloading the whole list where the
   * list can follow from that row alone (no search, not the Trash).
   */
  refreshRow(id: string): Promise<void>;
  setFilter(filter: LibraryFilter): void;
  setQuery(query: string): void;
  selectScript(id: string | null): Promise<void>;
}

export const createLibrarySlice: AppSlice<LibrarySlice> = (set, get) => {
  // Filter and query changes start a refresh without waiting for the last
  // one, so answers can arrive out of order: only the newest request's
  // answer is shown.
  let newestRefresh = 0;
  // Reloads whose answer has not come yet.
  let refreshing = 0;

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
      refreshing++;
      const [scripts, folders, tags] = await Promise.all([
        listScripts(db, filter, query),
        listFolders(db),
        listTagsInUse(db),
      ]).finally(() => refreshing--);
      if (request !== newestRefresh) return;
      const before = get();
      set({
        scripts: keepUnchanged(before.scripts, scripts),
        folders: keepUnchanged(before.folders, folders),
        tags: keepUnchanged(before.tags, tags),
      });
    },

    async refreshRow(id) {
      const { db, filter, query, scripts } = get();
      if (db === null) return;
      // A reload on its way may have read the row before this write: only a newer one shows it.
      if (query !== '' || filter.kind === 'trash' || refreshing > 0) return get().refresh();
      const request = newestRefresh;
      const row = await getListRow(db, id);
      if (request !== newestRefresh) return get().refresh();
      const listed = get().scripts.some((listedRow) => listedRow.id === id);
      // A row the list did not hold belongs elsewhere, unless the list is full and now lacks the newest.
      if (row === null || (!listed && scripts.length >= LIST_LIMIT)) return get().refresh();
      if (listed) set({ scripts: inPlaceByChange(get().scripts, row) });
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

/** `rows`, newest change first, with `row` taking the place of the one of its id where its time of change puts it. */
function inPlaceByChange(rows: readonly ScriptListRow[], row: ScriptListRow): ScriptListRow[] {
  const others = rows.filter((listed) => listed.id !== row.id);
  const at = others.findIndex((listed) => listed.updated_at <= row.updated_at);
  return at === -1 ? [...others, row] : [...others.slice(0, at), row, ...others.slice(at)];
}
