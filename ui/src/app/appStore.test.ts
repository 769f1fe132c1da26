// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getSetting, insertFolder, insertScript, moveToTrash, putSetting, saveScriptText } from '../db';
import { openTestDatabase, type TestDatabase } from '../db/testing/sqliteConnection';
import { currentLanguage, switchLanguage, systemLanguage } from '../i18n';
import { GLOBAL_KEYMAP_DEFAULTS, KEYMAP_DEFAULTS } from '../prompter/keymap';
import type { DatabaseConnection, SqlValue } from '../shell/database';
import { installFakeShell, type ShellCall as Call } from '../shell/testing/fakeShell';
import { createAppStore, type AppState, type AppStore } from './appStore';
import { APPEARANCE_DEFAULTS, PRESET_DEFAULTS } from './presets';

let test: TestDatabase;
let store: AppStore;
const state = () => store.getState();

beforeEach(async () => {
  test = openTestDatabase();
  store = createAppStore();
  await switchLanguage('en');
});

afterEach(() => {
  test.close();
  vi.useRealTimers();
});

async function seed(settings: Record<string, string>): Promise<void> {
  for (const [key, value] of Object.entries(settings)) await putSetting(test.connection, key, value);
}

const stored = (key: string) => getSetting(test.connection, key);
const documentIsDark = () => document.documentElement.classList.contains('dark');

describe('init', () => {
  it('starts from an empty settings table with every default and the first-run guide showing', async () => {
    document.documentElement.classList.remove('dark');
    await state().init(test.connection);

    expect(state()).toMatchObject({
      db: test.connection,
      theme: 'dark',
      languageSetting: 'auto',
      view: 'split',
      globalPreset: PRESET_DEFAULTS,
      appearance: APPEARANCE_DEFAULTS,
      keymap: KEYMAP_DEFAULTS,
      globalKeymap: GLOBAL_KEYMAP_DEFAULTS,
      onboarded: false,
      currentId: null,
      scripts: [],
      folders: [],
      tags: [],
    });
    expect(documentIsDark()).toBe(true);
    expect(currentLanguage()).toBe(systemLanguage());
  });

  it.each<[string, Record<string, string>, Partial<AppState>]>([
    ['ui.theme in other case starts dark', { 'ui.theme': 'Light' }, { theme: 'dark' }],
    ['ui.theme light starts light', { 'ui.theme': 'light' }, { theme: 'light' }],
    ['an unknown ui.language stays the setting', { 'ui.language': 'fr' }, { languageSetting: 'fr' }],
    ['an unknown editor view gives split', { 'ui.editorView': 'Edit' }, { view: 'split' }],
    ['a stored editor view is kept', { 'ui.editorView': 'preview' }, { view: 'preview' }],
    ['a preset that is an array counts as absent', { 'prompter.defaults': '[]' }, { globalPreset: PRESET_DEFAULTS }],
    ['a preset that is text counts as absent', { 'prompter.defaults': '"x"' }, { globalPreset: PRESET_DEFAULTS }],
    ['a broken preset counts as absent', { 'prompter.defaults': '{"fontSize":' }, { globalPreset: PRESET_DEFAULTS }],
    ['a preset is clamped field by field', { 'prompter.defaults': '{"fontSize":500}' }, { globalPreset: { ...PRESET_DEFAULTS, fontSize: 200 } }],
    ['a broken appearance counts as absent', { 'prompter.appearance': 'nope' }, { appearance: APPEARANCE_DEFAULTS }],
    [
      'an appearance keeps its valid fields',
      { 'prompter.appearance': '{"theme":"light","countdownSec":"x","mirrorV":true}' },
      { appearance: { ...APPEARANCE_DEFAULTS, theme: 'light', mirrorV: true } },
    ],
    ['a blank combination and an unknown action are ignored', { 'prompter.keymap': '{"playPause":"  ","foo":"X"}' }, { keymap: KEYMAP_DEFAULTS }],
    ['a stored combination is laid over the defaults', { 'prompter.keymap': '{"lock":"Ctrl+K"}' }, { keymap: { ...KEYMAP_DEFAULTS, lock: 'Ctrl+K' } }],
    ['a damaged global keymap gives the defaults', { 'prompter.globalKeymap': 'null' }, { globalKeymap: GLOBAL_KEYMAP_DEFAULTS }],
    ['onboarded only for "1"', { 'app.onboarded': '1' }, { onboarded: true }],
    ['anything else means not onboarded', { 'app.onboarded': 'true' }, { onboarded: false }],
  ])('%s', async (_, settings, expected) => {
    await seed(settings);
    await state().init(test.connection);
    expect(state()).toMatchObject(expected);
  });

  it('falls back only where a value is damaged, keeping the others', async () => {
    await seed({
      'ui.theme': 'light',
      'ui.language': 'es',
      'ui.editorView': 'sideways',
      'prompter.defaults': '{"speedWpm":139.6,"mode":"Voice"}',
      'prompter.appearance': '{broken',
      'prompter.keymap': '{"exit":"Ctrl+Q"}',
      'app.onboarded': '1',
    });
    await state().init(test.connection);

    expect(state()).toMatchObject({
      theme: 'light',
      languageSetting: 'es',
      view: 'split',
      globalPreset: { ...PRESET_DEFAULTS, speedWpm: 140 },
      appearance: APPEARANCE_DEFAULTS,
      keymap: { ...KEYMAP_DEFAULTS, exit: 'Ctrl+Q' },
      onboarded: true,
    });
    expect(documentIsDark()).toBe(false);
    expect(currentLanguage()).toBe('es');
  });

  it('opens the live script opened most recently and loads the library', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(1_000);
    const older = await insertScript(test.connection, { title: 'Older' });
    vi.setSystemTime(2_000);
    const newer = await insertScript(test.connection, { title: 'Newer' });
    await moveToTrash(test.connection, newer);

    await state().init(test.connection);

    expect(state().currentId).toBe(older);
    expect(state().scripts.map((row) => row.title)).toEqual(['Older']);
  });

  it('brings up to date the search index a window closed mid-edit left behind', async () => {
    const id = await insertScript(test.connection, { title: 'Talk', body: 'first words' });
    await saveScriptText(test.connection, id, 'Talk', 'later words');
    const pending = () => test.raw.prepare('SELECT count(*) FROM scripts_search_pending').pluck().get();
    expect(pending()).toBe(1);

    await state().init(test.connection);

    await vi.waitFor(() => expect(pending()).toBe(0));
    expect(test.raw.prepare(`SELECT count(*) FROM scripts_search WHERE scripts_search MATCH '"later"'`).pluck().get()).toBe(1);
  });
});

describe('setters', () => {
  it('change memory before the write and store sanitised records in field order', async () => {
    await state().init(test.connection);

    const writing = state().setGlobalPreset({ ...PRESET_DEFAULTS, speedWpm: 139.6, fontSize: 999 });
    expect(state().globalPreset).toEqual({ ...PRESET_DEFAULTS, speedWpm: 140, fontSize: 200 });
    await writing;
    expect(await stored('prompter.defaults')).toBe(
      '{"fontFamily":"system","fontSize":200,"lineHeight":1.4,"marginPct":12,"speedWpm":140,"mode":"steady"}',
    );

    await state().setAppearance({ countdownSec: 2.5, textColor: 'red' });
    expect(JSON.parse((await stored('prompter.appearance'))!)).toEqual({ ...APPEARANCE_DEFAULTS, countdownSec: 3 });
    expect(Object.keys(JSON.parse((await stored('prompter.appearance'))!))).toEqual(Object.keys(APPEARANCE_DEFAULTS));
  });

  it('keeps both of two quick partial appearance changes', async () => {
    await state().init(test.connection);
    const first = state().setAppearance({ mirrorH: true });
    const second = state().setAppearance({ readingLinePct: 50 });
    await Promise.all([first, second]);

    const expected = { ...APPEARANCE_DEFAULTS, mirrorH: true, readingLinePct: 50 };
    expect(state().appearance).toEqual(expected);
    expect(JSON.parse((await stored('prompter.appearance'))!)).toEqual(expected);
  });

  it.each<[string, string, string, (s: AppState) => Promise<void> | void]>([
    ['setTheme', 'ui.theme', 'light', (s) => s.setTheme('light')],
    ['setLanguage', 'ui.language', 'es', (s) => s.setLanguage('es')],
    ['setView', 'ui.editorView', 'edit', (s) => s.setView('edit')],
    ['setOnboarded', 'app.onboarded', '1', (s) => s.setOnboarded()],
    ['setKeymap', 'prompter.keymap', JSON.stringify({ ...KEYMAP_DEFAULTS, lock: 'Ctrl+K' }), (s) => s.setKeymap({ ...KEYMAP_DEFAULTS, lock: 'Ctrl+K' })],
    [
      'setGlobalKeymap',
      'prompter.globalKeymap',
      JSON.stringify({ ...GLOBAL_KEYMAP_DEFAULTS, clickThrough: 'Ctrl+Alt+C' }),
      (s) => s.setGlobalKeymap({ ...GLOBAL_KEYMAP_DEFAULTS, clickThrough: 'Ctrl+Alt+C' }),
    ],
  ])('%s writes %s', async (_, key, value, change) => {
    await state().init(test.connection);
    await change(state());
    await vi.waitFor(async () => expect(await stored(key)).toBe(value));
  });

  it('applies theme and language as they are set, and a new store starts from what was saved', async () => {
    await state().init(test.connection);
    await state().setTheme('light');
    await state().setLanguage('es');
    expect([documentIsDark(), currentLanguage()]).toEqual([false, 'es']);

    const next = createAppStore();
    await next.getState().init(test.connection);
    expect(next.getState()).toMatchObject({ theme: 'light', languageSetting: 'es' });
  });

  it('change memory only, without a database', async () => {
    await state().setAppearance({ mirrorV: true });
    await state().setOnboarded();
    state().setView('preview');
    await state().refresh();
    expect(state()).toMatchObject({ appearance: { mirrorV: true }, onboarded: true, view: 'preview', scripts: [] });
  });
});

describe('library list', () => {
  it('reloads the list when the filter or query changes', async () => {
    await insertScript(test.connection, { title: 'Café talk' });
    const trashed = await insertScript(test.connection, { title: 'Old talk' });
    await moveToTrash(test.connection, trashed);
    await state().init(test.connection);

    state().setQuery('CAFE');
    await vi.waitFor(() => expect(state().scripts.map((row) => row.title)).toEqual(['Café talk']));
    state().setFilter({ kind: 'trash' });
    await vi.waitFor(() => expect(state().scripts).toEqual([]));
    state().setQuery('');
    await vi.waitFor(() => expect(state().scripts.map((row) => row.title)).toEqual(['Old talk']));
  });
});

describe('refresh', () => {
  it('keeps the newest list when two answers arrive in reverse order', async () => {
    await insertScript(test.connection, { title: 'Alpha' });
    await insertScript(test.connection, { title: 'Beta' });
    await state().init(test.connection);

    // The list query waits until the test releases it; the others answer at once.
    const held: (() => void)[] = [];
    const slow: DatabaseConnection = {
      ...test.connection,
      async select<Row>(sql: string, params?: readonly SqlValue[]) {
        const rows = await test.connection.select<Row>(sql, params);
        if (sql.includes('AS snippet')) await new Promise<void>((release) => held.push(release));
        return rows;
      },
    };
    store.setState({ db: slow, query: 'alpha' });
    const older = state().refresh();
    store.setState({ query: 'beta' });
    const newer = state().refresh();
    await vi.waitFor(() => expect(held).toHaveLength(2));

    held[1]();
    await newer;
    expect(state().scripts.map((row) => row.title)).toEqual(['Beta']);
    held[0]();
    await older;
    expect(state().scripts.map((row) => row.title)).toEqual(['Beta']);
  });
});

describe('refreshRow', () => {
  /** The store's queries go through here, so a test can see which ran. */
  function countingSelects(): string[] {
    const selects: string[] = [];
    store.setState({
      db: { ...test.connection, select: (sql, params) => (selects.push(sql), test.connection.select(sql, params)) },
    });
    return selects;
  }

  it("takes a saved script's new title and snippet and moves it first, reading only its row", async () => {
    const later = () => new Promise((resolve) => setTimeout(resolve, 2));
    const oldest = await insertScript(test.connection, { title: 'Oldest', body: 'first words' });
    await later();
    await insertScript(test.connection, { title: 'Middle' });
    await later();
    await insertScript(test.connection, { title: 'Newest' });
    await state().init(test.connection);
    const others = state().scripts.filter((row) => row.id !== oldest);
    expect(others.map((row) => row.title)).toEqual(['Newest', 'Middle']);
    const selects = countingSelects();

    await later();
    await saveScriptText(test.connection, oldest, 'Renamed', 'other words');
    await state().refreshRow(oldest);

    const [first, ...rest] = state().scripts;
    expect(first).toMatchObject({ id: oldest, title: 'Renamed', snippet: 'other words' });
    rest.forEach((row, index) => expect(row).toBe(others[index]));
    expect(rest).toHaveLength(2);
    expect(selects).toEqual([expect.stringContaining('WHERE id = $1')]);
  });

  it('reloads the list while a search is on, so a script that no longer matches leaves it', async () => {
    const talk = await insertScript(test.connection, { title: 'Talk', body: 'budget figures' });
    await state().init(test.connection);
    state().setQuery('budget');
    await vi.waitFor(() => expect(state().scripts).toHaveLength(1));

    await saveScriptText(test.connection, talk, 'Talk', 'revenue figures');
    await state().refreshRow(talk);
    expect(state().scripts).toEqual([]);
  });

  it('leaves alone a list the script is not in', async () => {
    const folder = await insertFolder(test.connection, 'Talks');
    await insertScript(test.connection, { title: 'Filed', folderId: folder });
    const loose = await insertScript(test.connection, { title: 'Loose' });
    await state().init(test.connection);
    state().setFilter({ kind: 'folder', folderId: folder });
    await vi.waitFor(() => expect(state().scripts.map((row) => row.title)).toEqual(['Filed']));
    const before = state().scripts;

    await saveScriptText(test.connection, loose, 'Loose', 'edited');
    await state().refreshRow(loose);
    expect(state().scripts).toBe(before);
  });
});

describe('selectScript', () => {
  it('does nothing for the script already current', async () => {
    const id = await insertScript(test.connection, { title: 'A' });
    await state().init(test.connection);
    const before = await test.connection.select('SELECT opened_at FROM scripts');
    const leave = vi.fn(async () => {});
    state().attachEditor({ beforeLeave: leave });

    await state().selectScript(id);

    expect(leave).not.toHaveBeenCalled();
    expect(await test.connection.select('SELECT opened_at FROM scripts')).toEqual(before);
  });

  it('lets the editor leave first, then switches and stamps the opening time', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(1_000);
    const a = await insertScript(test.connection, { title: 'A' });
    vi.setSystemTime(2_000);
    const b = await insertScript(test.connection, { title: 'B' });
    await state().init(test.connection);
    const seenDuringLeave: (string | null)[] = [];
    state().attachEditor({
      beforeLeave: async () => {
        seenDuringLeave.push(state().currentId);
      },
    });

    vi.setSystemTime(5_000);
    await state().selectScript(a);

    expect(seenDuringLeave).toEqual([b]);
    expect(state().currentId).toBe(a);
    expect(await test.connection.select('SELECT opened_at FROM scripts WHERE id = $1', [a])).toEqual([{ opened_at: 5_000 }]);
  });

  it('selects nothing without stamping', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(1_000);
    await insertScript(test.connection, { title: 'A' });
    await state().init(test.connection);

    vi.setSystemTime(5_000);
    await state().selectScript(null);

    expect(state().currentId).toBeNull();
    expect(await test.connection.select('SELECT opened_at FROM scripts')).toEqual([{ opened_at: 1_000 }]);
  });
});

describe('setPrompterOpen', () => {
  it('lets the editor leave before opening, not before closing', async () => {
    const leave = vi.fn(async () => {
      expect(state().prompterOpen).toBe(false);
    });
    state().attachEditor({ beforeLeave: leave });
    await state().setPrompterOpen(true);
    expect([leave.mock.calls.length, state().prompterOpen]).toEqual([1, true]);
    await state().setPrompterOpen(false);
    expect([leave.mock.calls.length, state().prompterOpen]).toEqual([1, false]);
  });
});

describe('attachEditor', () => {
  it('fills the slots and, on detach, empties only those still holding its own functions', async () => {
    const first = {
      beforeLeave: vi.fn(async () => {}),
      flush: vi.fn(async () => {}),
      keepUnsaved: vi.fn(async () => {}),
      saveVersion: vi.fn(async () => {}),
    };
    const detachFirst = state().attachEditor(first);
    expect(state().editorHooks).toEqual({ beforeLeave: first.beforeLeave, flush: first.flush, keepUnsaved: first.keepUnsaved });
    expect(state().editorCommands.saveVersion).toBe(first.saveVersion);

    // A new editor opens before the old one has closed.
    const newer = { beforeLeave: vi.fn(async () => {}) };
    const detachNewer = state().attachEditor(newer);
    detachFirst();
    expect(state().editorHooks).toEqual({ beforeLeave: newer.beforeLeave, flush: null, keepUnsaved: null });
    expect(state().editorCommands.saveVersion).toBeNull();

    await state().leaveEditor();
    expect([newer.beforeLeave.mock.calls.length, first.beforeLeave.mock.calls.length]).toEqual([1, 0]);
    detachNewer();
    expect(state().editorHooks.beforeLeave).toBeNull();
    await expect(state().leaveEditor()).resolves.toBeUndefined();
  });
});

describe('confirmations', () => {
  it('answers once and closes', async () => {
    const answer = state().ask('Delete?', 'Delete');
    const request = state().confirm!;
    expect(request).toMatchObject({ message: 'Delete?', confirmLabel: 'Delete', danger: true });
    expect(request.input).toBeUndefined();

    request.resolve(true);
    expect(state().confirm).toBeNull();
    await expect(answer).resolves.toBe(true);

    // A late second answer from the closed dialog leaves the next request open.
    const next = state().ask('Empty the Trash?', 'Empty', false);
    request.resolve(false);
    expect(state().confirm?.message).toBe('Empty the Trash?');
    state().confirm!.resolve(false);
    await expect(next).resolves.toBe(false);
  });

  it('answers a request replaced by a newer one as cancelled', async () => {
    const first = state().askText('Name?', 'x', 'Save');
    const second = state().ask('Sure?', 'Yes');
    await expect(first).resolves.toBeNull();
    expect(state().confirm?.message).toBe('Sure?');
    state().confirm!.resolve(true);
    await expect(second).resolves.toBe(true);
  });

  it.each<[boolean, string | undefined, string | null]>([
    [true, '  New name  ', 'New name'],
    [true, '   ', null],
    [true, undefined, null],
    [false, 'typed', null],
  ])('askText answered %s with %j gives %j', async (ok, value, expected) => {
    const answer = state().askText('Rename', 'Old', 'Rename');
    expect(state().confirm).toMatchObject({ danger: false, input: 'Old', confirmLabel: 'Rename' });
    state().confirm!.resolve(ok, value);
    await expect(answer).resolves.toBe(expected);
    expect(state().confirm).toBeNull();
  });
});

describe('showToast', () => {
  it('shows each toast for its full 3,500 ms, a newer one replacing an older', () => {
    vi.useFakeTimers();
    vi.setSystemTime(10_000);
    state().showToast('Moved to the Trash');
    expect(state().toast).toEqual({ text: 'Moved to the Trash', id: 10_000 });

    vi.advanceTimersByTime(2_000);
    state().showToast('Restored');
    vi.advanceTimersByTime(1_500);
    expect(state().toast?.text).toBe('Restored');
    vi.advanceTimersByTime(1_999);
    expect(state().toast?.text).toBe('Restored');
    vi.advanceTimersByTime(1);
    expect(state().toast).toBeNull();
  });
});

describe('small actions', () => {
  it('open one dialog at a time and raise counters', () => {
    state().openDialog('versions');
    state().openDialog('about');
    expect(state().dialog).toBe('about');
    state().openDialog(null);
    state().bump('focusTitle');
    state().bump('focusTitle');
    state().bump('reloadEditor');
    state().setOverlayOpen(true);
    expect(state()).toMatchObject({ dialog: null, focusTitle: 2, focusSearch: 0, reloadEditor: 1, overlayOpen: true });
  });
});

describe('openLibrary', () => {
  let calls: Call[];
  beforeEach(() => {
    calls = installFakeShell(({ cmd }) => (cmd === 'sql:select' ? [{ journal_mode: 'wal' }] : null));
  });
  afterEach(() => {
    delete window.__SHELL__;
  });

  it('loads the library once, switches to WAL, and shares the pending open', async () => {
    const [first, second] = await Promise.all([state().openLibrary(), state().openLibrary()]);
    expect(first).toBe(second);
    expect(await state().openLibrary()).toBe(first);
    expect(calls).toEqual([
      { cmd: 'sql:load', args: { db: 'sqlite:stelvane-prompter.db' } },
      { cmd: 'sql:select', args: { db: 'sqlite:stelvane-prompter.db', query: 'PRAGMA journal_mode = WAL', values: [] } },
    ]);
  });

  it('keeps no failed open, so a later call loads again, and each store opens its own', async () => {
    let loads = 0;
    installFakeShell(({ cmd }) => {
      if (cmd === 'sql:load' && ++loads === 1) throw 'database is locked';
      return [];
    });
    await expect(state().openLibrary()).rejects.toThrow('database is locked');
    await expect(state().openLibrary()).resolves.toBeDefined();
    await createAppStore().getState().openLibrary();
    expect(loads).toBe(3);
  });
});
