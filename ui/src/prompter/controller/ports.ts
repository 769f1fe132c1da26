/**
 * What the prompter controller needs from outside the interface thread: the
 * script's record, the voice commands and events, the global hotkeys and the
 * window. The controller takes them as one record so a test can hand in
 * fakes; `shellPorts` is the real set.
 */
import { getScript, setScriptPreset } from '../../db';
import { invoke, isDesktopShell, listen, type Unlisten } from '../../shell/bridge';
import type { Events, VoiceStartArgs } from '../../shell/contract';
import type { DatabaseConnection } from '../../shell/database';
import type { ScriptLanguage } from '../../script/language';
import { registerGlobalHotkeys, unregisterGlobalHotkeys } from '../../shell/globalShortcuts';
import type { GlobalAction, GlobalKeymap } from '../keymap';

export interface LoadedScript {
  body: string;
  language: ScriptLanguage | null;
  presetJson: string | null;
}

export interface ScriptPort {
  /** Null when the record does not exist. */
  load(id: string): Promise<LoadedScript | null>;
  savePreset(id: string, presetJson: string): Promise<void>;
}

export interface VoicePort {
  /** Resolves when the speech engine can run; rejects with the reason. */
  available(): Promise<void>;
  start(args: VoiceStartArgs): Promise<void>;
  stop(): Promise<void>;
  seek(word: number): Promise<void>;
  setGate(gate: number): Promise<void>;
  onUpdate(handler: (update: Events['voice-update']) => void): Promise<Unlisten>;
  onError(handler: (error: Events['voice-error']) => void): Promise<Unlisten>;
}

/**
 * The system-wide hotkeys. Register and unregister run in one queue, so an
 * unregister always undoes the registrations asked for before it; a held
 * key's repeats reach `onAction` only for the repeating actions.
 */
export interface HotkeyPort {
  /** Answers the combos that could not be registered. */
  register(
    keymap: GlobalKeymap,
    actions: readonly GlobalAction[],
    onAction: (action: GlobalAction) => void,
    repeatingActions: readonly GlobalAction[],
  ): Promise<string[]>;
  unregisterAll(): Promise<void>;
}

export interface WindowPort {
  setResizable(resizable: boolean): Promise<void>;
}

export interface PrompterPorts {
  /** Milliseconds of the clock that also times display frames. */
  now(): number;
  /** Whether the desktop shell hosts the interface. */
  inShell(): boolean;
  scripts: ScriptPort;
  voice: VoicePort;
  hotkeys: HotkeyPort;
  window: WindowPort;
}

export function databaseScripts(db: () => DatabaseConnection | null): ScriptPort {
  return {
    async load(id) {
      const connection = db();
      const row = connection === null ? null : await getScript(connection, id);
      if (row === null) return null;
      const language = row.language === 'en' || row.language === 'es' ? row.language : null;
      return { body: row.body, language, presetJson: row.preset_json };
    },
    async savePreset(id, presetJson) {
      const connection = db();
      if (connection !== null) await setScriptPreset(connection, id, presetJson);
    },
  };
}

export const shellVoice: VoicePort = {
  available: async () => {
    await invoke('voice_available');
  },
  start: async (args) => {
    await invoke('voice_start', { args });
  },
  stop: async () => {
    await invoke('voice_stop');
  },
  seek: async (word) => {
    await invoke('voice_seek', { word });
  },
  setGate: async (gate) => {
    await invoke('voice_set_gate', { gate });
  },
  onUpdate: (handler) => listen('voice-update', handler),
  onError: (handler) => listen('voice-error', handler),
};

/** Window calls of the prompter never fail their caller. */
export const shellWindow: WindowPort = {
  async setResizable(resizable) {
    if (!isDesktopShell()) return;
    try {
      await invoke('window:set_resizable', { resizable });
    } catch (failure) {
      console.warn('window:set_resizable failed:', failure);
    }
  },
};

export const shellHotkeys: HotkeyPort = {
  register: registerGlobalHotkeys,
  unregisterAll: unregisterGlobalHotkeys,
};

/** The real ports of a window whose store holds the library connection. */
export function shellPorts(db: () => DatabaseConnection | null): PrompterPorts {
  return {
    now: () => performance.now(),
    inShell: isDesktopShell,
    scripts: databaseScripts(db),
    voice: shellVoice,
    hotkeys: shellHotkeys,
    window: shellWindow,
  };
}
