/**
 * The window's shared interface state. Actions change memory first, so
 * screens redraw at once, and then persist the setting they changed.
 */
import { create } from 'zustand';
import {
  getSetting,
  lastOpenedScriptId,
  listFolders,
  listScripts,
  listTagsInUse,
  putSetting,
  touchScriptOpened,
  type FolderRow,
  type LibraryFilter,
  type ScriptListRow,
  type TagRow,
} from '../db';
import { resolveLanguage, switchLanguage, type LanguageSetting } from '../i18n';
import {
  GLOBAL_KEYMAP_DEFAULTS,
  KEYMAP_DEFAULTS,
  mergeKeymap,
  type GlobalKeymap,
  type Keymap,
} from '../prompter/keymap';
import type { DatabaseConnection } from '../shell/database';
import {
  APPEARANCE_DEFAULTS,
  applyUiTheme,
  parsePresetJson,
  PRESET_DEFAULTS,
  sanitizeAppearance,
  sanitizePreset,
  type Appearance,
  type PrompterPreset,
  type UiTheme,
} from './presets';

export type EditorView = 'edit' | 'split' | 'preview';
export type DialogId = 'versions' | 'presets' | 'paste' | 'settings' | 'about' | 'shortcuts';
export type CounterName = 'focusTitle' | 'focusSearch' | 'reloadEditor';

/** An open confirmation, or a text question when `input` is present. */
export interface ConfirmRequest {
  message: string;
  confirmLabel: string;
  /** The confirming button is drawn as destructive. */
  danger: boolean;
  /** The field's initial value; present only for a text question. */
  input?: string;
  /** Answers the request; only the first answer counts. */
  resolve(ok: boolean, value?: string): void;
}

export interface Toast {
  text: string;
  /** The time (ms) it was raised. */
  id: number;
}

export const TOAST_MS = 3_500;

const SETTING_KEYS = {
  theme: 'ui.theme',
  language: 'ui.language',
  editorView: 'ui.editorView',
  presetDefaults: 'prompter.defaults',
  appearance: 'prompter.appearance',
  keymap: 'prompter.keymap',
  globalKeymap: 'prompter.globalKeymap',
  onboarded: 'app.onboarded',
} as const;

export interface AppState {
  db: DatabaseConnection | null;
  filter: LibraryFilter;
  query: string;
  scripts: ScriptListRow[];
  folders: FolderRow[];
  tags: TagRow[];
  currentId: string | null;
  view: EditorView;
  theme: UiTheme;
  /** `auto`, `en` or `es`; an unknown stored value is kept and follows the system. */
  languageSetting: string;
  globalPreset: PrompterPreset;
  appearance: Appearance;
  keymap: Keymap;
  globalKeymap: GlobalKeymap;
  dialog: DialogId | null;
  confirm: ConfirmRequest | null;
  toast: Toast | null;
  prompterOpen: boolean;
  onboarded: boolean;
  overlayOpen: boolean;
  focusTitle: number;
  focusSearch: number;
  reloadEditor: number;

  init(db: DatabaseConnection): Promise<void>;
  refresh(): Promise<void>;
  setFilter(filter: LibraryFilter): void;
  setQuery(query: string): void;
  selectScript(id: string | null): Promise<void>;
  setView(view: EditorView): void;
  setTheme(theme: UiTheme): Promise<void>;
  setLanguage(setting: LanguageSetting): Promise<void>;
  setGlobalPreset(preset: PrompterPreset): Promise<void>;
  setAppearance(changes: Partial<Appearance>): Promise<void>;
  setKeymap(map: Keymap): Promise<void>;
  setGlobalKeymap(map: GlobalKeymap): Promise<void>;
  openDialog(id: DialogId | null): void;
  ask(message: string, confirmLabel: string, danger?: boolean): Promise<boolean>;
  askText(message: string, initial: string, confirmLabel: string): Promise<string | null>;
  showToast(text: string): void;
  setPrompterOpen(open: boolean): Promise<void>;
  setOverlayOpen(open: boolean): void;
  setOnboarded(): Promise<void>;
  bump(name: CounterName): void;
}

type AsyncSlot = (() => Promise<void>) | null;

/**
 * How the rest of the interface reaches the editor open at the moment. The
 * editor fills the slots and, when it closes, empties each that still holds
 * its own function.
 */
export const editorHooks: { beforeLeave: AsyncSlot; flush: AsyncSlot } = { beforeLeave: null, flush: null };
export const editorCommands: { saveVersion: AsyncSlot } = { saveVersion: null };

/** A fresh store; each window holds one (`appStore`), tests make their own. */
export function createAppStore() {
  return create<AppState>()((set, get) => {
    async function persist(key: string, value: string): Promise<void> {
      const { db } = get();
      if (db !== null) await putSetting(db, key, value);
    }

    async function leaveEditor(): Promise<void> {
      if (editorHooks.beforeLeave !== null) await editorHooks.beforeLeave();
    }

    /** Shows a request; one it replaces is answered as cancelled so its caller is never left waiting. */
    function openRequest(fields: Omit<ConfirmRequest, 'resolve'>, answer: (ok: boolean, value: string) => void): void {
      let answered = false;
      const request: ConfirmRequest = {
        ...fields,
        resolve(ok, value = '') {
          if (answered) return;
          answered = true;
          if (get().confirm === request) set({ confirm: null });
          answer(ok, value);
        },
      };
      get().confirm?.resolve(false);
      set({ confirm: request });
    }

    return {
      db: null,
      filter: { kind: 'all' },
      query: '',
      scripts: [],
      folders: [],
      tags: [],
      currentId: null,
      view: 'split',
      theme: 'dark',
      languageSetting: 'auto',
      globalPreset: { ...PRESET_DEFAULTS },
      appearance: { ...APPEARANCE_DEFAULTS },
      keymap: { ...KEYMAP_DEFAULTS },
      globalKeymap: { ...GLOBAL_KEYMAP_DEFAULTS },
      dialog: null,
      confirm: null,
      toast: null,
      prompterOpen: false,
      onboarded: true,
      overlayOpen: false,
      focusTitle: 0,
      focusSearch: 0,
      reloadEditor: 0,

      async init(db) {
        const [stored, currentId] = await Promise.all([readSettings(db), lastOpenedScriptId(db)]);
        applyUiTheme(stored.theme);
        await switchLanguage(resolveLanguage(stored.languageSetting));
        set({ db, ...stored, currentId });
        await get().refresh();
      },

      async refresh() {
        const { db, filter, query } = get();
        if (db === null) return;
        const [scripts, folders, tags] = await Promise.all([
          listScripts(db, filter, query),
          listFolders(db),
          listTagsInUse(db),
        ]);
        set({ scripts, folders, tags });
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
        await leaveEditor();
        set({ currentId: id });
        const { db } = get();
        if (db !== null && id !== null) await touchScriptOpened(db, id);
      },

      setView(view) {
        set({ view });
        void persist(SETTING_KEYS.editorView, view);
      },

      async setTheme(theme) {
        applyUiTheme(theme);
        set({ theme });
        await persist(SETTING_KEYS.theme, theme);
      },

      async setLanguage(setting) {
        await switchLanguage(resolveLanguage(setting));
        set({ languageSetting: setting });
        await persist(SETTING_KEYS.language, setting);
      },

      async setGlobalPreset(preset) {
        const globalPreset = sanitizePreset(preset);
        set({ globalPreset });
        await persist(SETTING_KEYS.presetDefaults, JSON.stringify(globalPreset));
      },

      async setAppearance(changes) {
        const appearance = sanitizeAppearance({ ...get().appearance, ...changes });
        set({ appearance });
        await persist(SETTING_KEYS.appearance, JSON.stringify(appearance));
      },

      async setKeymap(keymap) {
        set({ keymap });
        await persist(SETTING_KEYS.keymap, JSON.stringify(keymap));
      },

      async setGlobalKeymap(globalKeymap) {
        set({ globalKeymap });
        await persist(SETTING_KEYS.globalKeymap, JSON.stringify(globalKeymap));
      },

      openDialog(dialog) {
        set({ dialog });
      },

      ask(message, confirmLabel, danger = true) {
        return new Promise((fulfil) => {
          openRequest({ message, confirmLabel, danger }, (ok) => fulfil(ok));
        });
      },

      askText(message, initial, confirmLabel) {
        return new Promise((fulfil) => {
          openRequest({ message, confirmLabel, danger: false, input: initial }, (ok, value) => {
            const text = value.trim();
            fulfil(ok && text !== '' ? text : null);
          });
        });
      },

      showToast(text) {
        const id = Date.now();
        set({ toast: { text, id } });
        setTimeout(() => {
          if (get().toast?.id === id) set({ toast: null });
        }, TOAST_MS);
      },

      async setPrompterOpen(open) {
        if (open) await leaveEditor();
        set({ prompterOpen: open });
      },

      setOverlayOpen(overlayOpen) {
        set({ overlayOpen });
      },

      async setOnboarded() {
        set({ onboarded: true });
        await persist(SETTING_KEYS.onboarded, '1');
      },

      bump(name) {
        set((state) => ({ [name]: state[name] + 1 }));
      },
    };
  });
}

export type AppStore = ReturnType<typeof createAppStore>;

/** The window's store: a React hook (`appStore(selector)`) with `getState`, `setState` and `subscribe`. */
export const appStore = createAppStore();

type StoredSettings = Pick<
  AppState,
  'theme' | 'languageSetting' | 'view' | 'globalPreset' | 'appearance' | 'keymap' | 'globalKeymap' | 'onboarded'
>;

/** Every stored setting the store starts from; a missing or damaged value falls back field by field. */
async function readSettings(db: DatabaseConnection): Promise<StoredSettings> {
  const [theme, language, presetDefaults, editorView, appearance, keymap, globalKeymap, onboarded] = await Promise.all(
    [
      SETTING_KEYS.theme,
      SETTING_KEYS.language,
      SETTING_KEYS.presetDefaults,
      SETTING_KEYS.editorView,
      SETTING_KEYS.appearance,
      SETTING_KEYS.keymap,
      SETTING_KEYS.globalKeymap,
      SETTING_KEYS.onboarded,
    ].map((key) => getSetting(db, key)),
  );
  return {
    theme: theme === 'light' ? 'light' : 'dark',
    languageSetting: language ?? 'auto',
    view: editorView === 'edit' || editorView === 'preview' ? editorView : 'split',
    globalPreset: sanitizePreset(parsePresetJson(presetDefaults)),
    appearance: sanitizeAppearance(parseJson(appearance)),
    keymap: mergeKeymap(parseJson(keymap), KEYMAP_DEFAULTS),
    globalKeymap: mergeKeymap(parseJson(globalKeymap), GLOBAL_KEYMAP_DEFAULTS),
    onboarded: onboarded === '1',
  };
}

function parseJson(text: string | null): unknown {
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}
