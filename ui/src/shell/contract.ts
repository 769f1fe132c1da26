/**
 * Every command the core answers and every event a window can hear, with the
 * shape of its arguments, its answer and its payload. `invoke`, `listen` and
 * `emit` take their types from here, so a misspelt name or a wrong field is a
 * compile error instead of a failure text at run time.
 */

/** A SQL value as it crosses the bridge: INTEGER/REAL as number, TEXT as string, NULL as null. */
export type SqlValue = string | number | null;

/** What a write answers: rows changed and the last inserted row id. */
export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

/** One statement of a batch, with its `$1`, `$2`, … values in order. */
export interface SqlStatement {
  query: string;
  values: SqlValue[];
}

interface SqlQuery {
  /** The database name, "sqlite:" and a plain file name. */
  db: string;
  query: string;
  values: SqlValue[];
}

/** One entry of a file chooser's type list; extensions are without the dot. */
export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  filters?: FileFilter[];
  defaultPath?: string;
  title?: string;
}

export interface SaveDialogOptions {
  defaultPath?: string;
  filters?: FileFilter[];
  title?: string;
}

/** One file of a folder export: the script's title as file name, and its text. */
export interface ExportFile {
  name: string;
  contents: string;
}

/** A script a folder export could not write: its title and the reason. */
export interface FailedExport {
  name: string;
  error: string;
}

export interface CrashReport {
  id: string;
  text: string;
}

/** Text the editor could not save before the program ended; `kept_at` in milliseconds since 1970. */
export interface UnsavedEdit {
  script_id: string;
  title: string;
  body: string;
  kept_at: number;
}

/** How this copy was installed: a folder the updater replaces, or a system package. */
export type UpdateInstallKind = 'portable' | 'system';

export type UpdateCheck =
  | { available: false }
  | { available: true; version: string; notes: string; kind: UpdateInstallKind };

export interface Microphone {
  id: string;
  name: string;
  is_default: boolean;
}

/** A word the recogniser listens for; entry k of the list is word index k. */
export interface VoiceWord {
  text: string;
  lang: 'en' | 'es';
  sentence_start?: boolean;
}

export interface VoiceStartArgs {
  /** The microphone's id, or null for the system default. */
  device?: string | null;
  gate: number;
  words?: VoiceWord[];
  startWord?: number;
  /** Takes the room's steady noise out before the level and the recogniser; absent means on. */
  noiseSuppression?: boolean;
  /** A retake of an earlier sentence takes the place back to it; absent means off. */
  followBack?: boolean;
}

/** One monitor in physical pixels, with its whole-number scale factor. */
export interface MonitorInfo {
  x: number;
  y: number;
  width: number;
  height: number;
  scale: number;
  primary: boolean;
}

/** The edge or corner a system resize drag pulls. */
export type ResizeEdge = 'North' | 'NorthEast' | 'East' | 'SouthEast' | 'South' | 'SouthWest' | 'West' | 'NorthWest';

/** Window operations act on the calling window unless `label` names another. */
interface WindowTarget {
  label?: string;
}

type NoArgs = Record<string, never>;

/** Each command: its argument record and what it answers (null for "nothing"). */
export interface Commands {
  'sql:load': { args: { db: string }; result: null };
  'sql:execute': { args: SqlQuery; result: ExecuteResult };
  'sql:select': { args: SqlQuery; result: Record<string, SqlValue>[] };
  /** All statements in one transaction, or none of them; one result per statement, in order. */
  'sql:batch': { args: { db: string; statements: SqlStatement[] }; result: ExecuteResult[] };

  'app:version': { args: NoArgs; result: string };
  'process:restart': { args: NoArgs; result: null };
  /** Asks the release manifest (15 s at most); fails with the reason, e.g. "update server cannot be reached: …". */
  'update:check': { args: NoArgs; result: UpdateCheck };
  /** Downloads, verifies and installs into the portable install, then the new version starts in place of this one. */
  'update:install': { args: NoArgs; result: null };
  /** System installs: opens the verified package in the system's software installer. */
  'update:open_package': { args: NoArgs; result: null };
  /** A single path, a list of paths when `multiple`, or null when cancelled. */
  'dialog:open': { args: { options?: OpenDialogOptions }; result: string | string[] | null };
  'dialog:save': { args: { options?: SaveDialogOptions }; result: string | null };
  'opener:open_url': { args: { url: string }; result: null };
  'event:emit': { args: { event: string; payload: unknown }; result: null };

  'window:show': { args: WindowTarget; result: null };
  'window:set_focus': { args: WindowTarget; result: null };
  'window:minimize': { args: WindowTarget; result: null };
  'window:unminimize': { args: WindowTarget; result: null };
  'window:set_fullscreen': { args: WindowTarget & { fullscreen: boolean }; result: null };
  'window:set_resizable': { args: WindowTarget & { resizable: boolean }; result: null };
  /** Whether this platform can keep a window out of screen captures (false on Linux). */
  'window:content_protection_supported': { args: NoArgs; result: boolean };
  /**
   * Keeps the window out of screen captures. Turning it on fails with
   * "content protection is not supported on this platform" where it is not.
   */
  'window:set_content_protected': { args: WindowTarget & { protected: boolean }; result: null };
  'window:intercept_close': { args: WindowTarget & { intercept: boolean }; result: null };
  'window:close': { args: WindowTarget; result: null };
  'window:is_minimized': { args: WindowTarget; result: boolean };
  /** The frame's top-left corner in physical pixels. */
  'window:outer_position': { args: WindowTarget; result: { x: number; y: number } };
  /** The frame's size in physical pixels. */
  'window:outer_size': { args: WindowTarget; result: { width: number; height: number } };
  /** Physical pixels per logical pixel of the window's monitor (a whole number). */
  'window:scale_factor': { args: WindowTarget; result: number };
  /** Whether the page's unpainted parts show what is behind the window (a compositor runs). */
  'window:transparent': { args: WindowTarget; result: boolean };
  /** Moves the frame's top-left corner to whole physical pixels. */
  'window:set_position': { args: WindowTarget & { x: number; y: number }; result: null };
  /** Resizes to whole physical pixels (at least 1). */
  'window:set_size': { args: WindowTarget & { width: number; height: number }; result: null };
  /** While on, clicks pass through the window to whatever is beneath it. */
  'window:set_ignore_cursor': { args: WindowTarget & { ignore: boolean }; result: null };
  /**
   * The window manager moves the window with the mouse button that is held
   * in it (call it from a pointerdown); fails with "no mouse button is held
   * in the window" once it is up.
   */
  'window:start_move_drag': { args: WindowTarget; result: null };
  /** As `window:start_move_drag`, resizing from `edge`. */
  'window:start_resize_drag': { args: WindowTarget & { edge: ResizeEdge }; result: null };
  /** Every monitor, in the window system's order. */
  'monitor:list': { args: NoArgs; result: MonitorInfo[] };
  /**
   * Main window only. Opens the camera overlay hidden on the route
   * "#overlay/<URI-encoded scriptId>" ("#overlay" without one); its document
   * places and shows it. Answers 'focused' when it is open already. Fails
   * (and emits "overlay-closed") when there is no monitor; an overlay whose
   * document cannot load is destroyed and "overlay-closed" emitted. After the
   * main window closes, an overlay still open is destroyed 1500 ms later.
   */
  'window:open_overlay': { args: { scriptId?: string; title?: string }; result: 'opened' | 'focused' };
  'window:is_fullscreen': { args: WindowTarget; result: boolean };

  /**
   * Grabs a key combination system-wide for the calling window, until it
   * unregisters or closes. `accelerator` is `comboAccelerator`'s text
   * ("CommandOrControl+Alt+Space", "Alt+F9", "CommandOrControl+Shift++").
   * Fails with a text naming it for an unknown key or a combination another
   * program holds. Its presses and release arrive as "global-shortcut".
   */
  'global_shortcut:register': { args: { accelerator: string }; result: null };
  /** Releases every combination the calling window registered. */
  'global_shortcut:unregister_all': { args: NoArgs; result: null };

  write_text_file: { args: { path: string; contents: string }; result: null };
  /** Answers the number of files written. */
  export_scripts: {
    args: { dir: string; ext: 'md' | 'txt'; files: ExportFile[]; taken?: string[] };
    result: { written: string[]; failed: FailedExport[] };
  };

  crash_enabled: { args: NoArgs; result: boolean };
  crash_set_enabled: { args: { enabled: boolean }; result: null };
  crash_pending: { args: NoArgs; result: CrashReport | null };
  crash_discard: { args: { id: string }; result: null };
  crash_record: { args: { details: string }; result: null };
  /** True when the run before this one did not end cleanly (a crash, a kill). */
  crash_last_run_abnormal: { args: NoArgs; result: boolean };

  /** Keeps text the editor could not save, for the next start to offer back (one per script). */
  unsaved_keep: { args: { script_id: string; title: string; body: string }; result: null };
  unsaved_list: { args: NoArgs; result: UnsavedEdit[] };
  unsaved_discard: { args: { script_id: string }; result: null };

  /** Fails with the reason the speech engine cannot run. */
  voice_available: { args: NoArgs; result: null };
  voice_devices: { args: NoArgs; result: Microphone[] };
  voice_start: { args: { args: VoiceStartArgs }; result: null };
  voice_stop: { args: NoArgs; result: null };
  voice_seek: { args: { word: number }; result: null };
  voice_set_gate: { args: { gate: number }; result: null };
}

export type CommandName = keyof Commands;
export type CommandArgs<C extends CommandName> = Commands[C]['args'];
export type CommandResult<C extends CommandName> = Commands[C]['result'];

export type VoiceState = 'silent' | 'following' | 'lost';

/** Each event and its payload. */
export interface Events {
  'voice-update': { word: number | null; confidence: number; state: VoiceState; wpm: number | null };
  /** The loudest chunk's level since the last report; null when it was not a finite number. */
  'voice-level': { level: number | null };
  'voice-error': { message: string };
  /** The user asked to close the window `label`, whose close is intercepted. */
  'window-close-requested': { label: string };
  /**
   * A registered global shortcut, to the window that registered it: each
   * press ('pressed' again and again while the key is held and the keyboard
   * repeats), then one 'released' when the key is up.
   */
  'global-shortcut': { accelerator: string; state: 'pressed' | 'released' };
  /** The camera overlay window has closed; sent by the overlay itself. */
  'overlay-closed': null;
  /** The main window asks the overlay to close as its own close button would (it writes what is due first). */
  'overlay-close-request': null;
  /** A window wrote a script's preset; editors showing its reading time read it again. */
  'script-preset-changed': null;
  /**
   * The first interface error of a window that may not write crash reports
   * itself (the overlay); the main window records it.
   */
  'interface-error': { details: string };
}

export type EventName = keyof Events;
