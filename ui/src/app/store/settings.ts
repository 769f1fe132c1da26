import { getSetting, putSetting } from '../../db';
import { resolveLanguage, switchLanguage, type LanguageSetting } from '../../i18n';
import {
  GLOBAL_KEYMAP_DEFAULTS,
  KEYMAP_DEFAULTS,
  mergeKeymap,
  type GlobalKeymap,
  type Keymap,
} from '../../prompter/keymap';
import type { DatabaseConnection } from '../../shell/database';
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
} from '../presets';
import type { AppSlice } from './slice';

export type EditorView = 'edit' | 'split' | 'preview';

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

/** The user's settings as the store holds them. */
export interface StoredSettings {
  view: EditorView;
  theme: UiTheme;
  /** `auto`, `en` or `es`; an unknown stored value is kept and follows the system. */
  languageSetting: string;
  globalPreset: PrompterPreset;
  appearance: Appearance;
  keymap: Keymap;
  globalKeymap: GlobalKeymap;
  onboarded: boolean;
}

/**
 * The user's settings. Each setter changes memory first, so screens redraw
 * at once, and then writes the value it just set.
 */
export interface SettingsSlice extends StoredSettings {
  setView(view: EditorView): void;
  setTheme(theme: UiTheme): Promise<void>;
  setLanguage(setting: LanguageSetting): Promise<void>;
  setGlobalPreset(preset: PrompterPreset): Promise<void>;
  setAppearance(changes: Partial<Appearance>): Promise<void>;
  setKeymap(map: Keymap): Promise<void>;
  setGlobalKeymap(map: GlobalKeymap): Promise<void>;
  setOnboarded(): Promise<void>;
  /** Takes the appearance as stored now: another window (the overlay) may have written it. */
  reloadAppearance(): Promise<void>;
}

export const createSettingsSlice: AppSlice<SettingsSlice> = (set, get) => {
  async function persist(key: string, value: string): Promise<void> {
    const { db } = get();
    if (db !== null) await putSetting(db, key, value);
  }

  return {
    view: 'split',
    theme: 'dark',
    languageSetting: 'auto',
    globalPreset: { ...PRESET_DEFAULTS },
    appearance: { ...APPEARANCE_DEFAULTS },
    keymap: { ...KEYMAP_DEFAULTS },
    globalKeymap: { ...GLOBAL_KEYMAP_DEFAULTS },
    onboarded: true,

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

    async setOnboarded() {
      set({ onboarded: true });
      await persist(SETTING_KEYS.onboarded, '1');
    },

    async reloadAppearance() {
      const { db } = get();
      if (db === null) return;
      set({ appearance: sanitizeAppearance(parseJson(await getSetting(db, SETTING_KEYS.appearance))) });
    },
  };
};

/** Every stored setting the store starts from; a missing or damaged value falls back field by field. */
export async function readSettings(db: DatabaseConnection): Promise<StoredSettings> {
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
