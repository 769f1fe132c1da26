/**
 * One open script's text and its way to the database: the debounced save,
 * the retry after a failed save, and the versions recorded on the way.
 * Nothing typed is dropped while the session is open; once closed, it
 * writes nothing more, so a restore or another script is never overwritten
 * by an old text.
 */
import { insertVersion, latestVersion, saveScriptText, type VersionReason } from '../../db';
import type { DatabaseConnection } from '../../shell/database';
import { createDebouncedSaver } from './debouncedSaver';
import { searchTextOffThread } from './textWork';

export const SAVE_DEBOUNCE_MS = 400;
export const SAVE_MAX_WAIT_MS = 2_000;
export const SAVE_RETRY_MS = 1_500;
export const AUTO_VERSION_EVERY_MS = 300_000;

export type SaveStatus = 'saved' | 'saving' | 'error';

export interface ScriptText {
  title: string;
  body: string;
}

export interface EditorSessionOptions {
  db: DatabaseConnection;
  scriptId: string;
  initial: ScriptText;
  /** A trashed script is read-only: no edits, no versions. */
  trashed: boolean;
  onStatus(status: SaveStatus): void;
  /** After every successful save; not waited for. */
  onSaved(): void;
}

export interface EditorSession {
  text(): ScriptText;
  /** The field's new text replaces that part of the script's text. */
  edit(change: Partial<ScriptText>): void;
  /** Writes any pending or failed edit and answers when nothing is in flight. */
  flush(): Promise<void>;
  /** Flushes, then records a `close` version when the text changed since the last one. */
  beforeLeave(): Promise<void>;
  /** Flushes and records a `manual` version; false (nothing done) for a trashed script. */
  saveVersion(): Promise<boolean>;
  /** Runs the leave steps, then stops every timer; later edits are ignored. */
  close(): Promise<void>;
}

export function openEditorSession(options: EditorSessionOptions): EditorSession {
  const { db, scriptId, trashed, onStatus, onSaved } = options;
  let current: ScriptText = { ...options.initial };
  let editedSinceVersion = false;
  let retryTimer: ReturnType<typeof setTimeout> | null = null;
  let closing: Promise<void> | null = null;
  let closed = false;

  // The newest version's time, or now for a script without versions; a
  // version recorded before this answer arrives wins over it.
  let lastVersionAt: number | null = null;
  let lastVersionKnown = false;
  const lastVersionLoaded = latestVersion(db, scriptId).then(
    (version) => {
      if (!lastVersionKnown) lastVersionAt = version?.created_at ?? Date.now();
    },
    (failure: unknown) => console.error('reading the latest version failed:', failure),
  );

  function noteVersion(at: number): void {
    lastVersionAt = at;
    lastVersionKnown = true;
  }

  async function record(reason: VersionReason, text: ScriptText): Promise<void> {
    await insertVersion(db, scriptId, text.title, text.body, reason);
  }

  const saver = createDebouncedSaver<ScriptText>({
    debounceMs: SAVE_DEBOUNCE_MS,
    maxWaitMs: SAVE_MAX_WAIT_MS,
    run: save,
  });

  async function save(value: ScriptText): Promise<void> {
    onStatus('saving');
    try {
      // Folding a long body takes a while: the text worker does it, not the window.
      const searchText = await searchTextOffThread(value.title, value.body);
      await saveScriptText(db, scriptId, value.title, value.body, searchText);
      await lastVersionLoaded;
      const now = Date.now();
      if (lastVersionAt === null || now - lastVersionAt >= AUTO_VERSION_EVERY_MS) {
        await record('auto', value);
        noteVersion(now);
        // Typing that went on during the save is not in this version.
        editedSinceVersion = !sameText(current, value);
      }
    } catch (failure) {
      console.error('saving the script failed:', failure);
      onStatus('error');
      if (!closed) scheduleRetry();
      return;
    }
    // A newer edit waiting for its turn keeps the status at saving.
    onStatus(retryTimer === null && sameText(current, value) ? 'saved' : 'saving');
    onSaved();
  }

  function scheduleRetry(): void {
    clearRetry();
    retryTimer = setTimeout(() => {
      retryTimer = null;
      saver.schedule(current);
    }, SAVE_RETRY_MS);
  }

  function clearRetry(): void {
    if (retryTimer !== null) clearTimeout(retryTimer);
    retryTimer = null;
  }

  async function flush(): Promise<void> {
    // A failed edit waiting for its retry is written now, not left behind.
    if (retryTimer !== null) {
      clearRetry();
      saver.schedule(current);
    }
    await saver.flush();
  }

  async function beforeLeave(): Promise<void> {
    await flush();
    if (!editedSinceVersion) return;
    editedSinceVersion = false;
    noteVersion(Date.now());
    try {
      await record('close', current);
    } catch (failure) {
      editedSinceVersion = true;
      throw failure;
    }
  }

  return {
    text: () => current,

    edit(change) {
      if (trashed || closed) return;
      current = { ...current, ...change };
      editedSinceVersion = true;
      clearRetry();
      onStatus('saving');
      saver.schedule(current);
    },

    flush,
    beforeLeave,

    async saveVersion() {
      if (trashed || closed) return false;
      await flush();
      await record('manual', current);
      noteVersion(Date.now());
      editedSinceVersion = false;
      return true;
    },

    close() {
      closing ??= beforeLeave()
        .catch((failure: unknown) => console.error('saving on leaving the script failed:', failure))
        .finally(() => {
          closed = true;
          clearRetry();
          saver.cancel();
        });
      return closing;
    },
  };
}

function sameText(a: ScriptText, b: ScriptText): boolean {
  return a.title === b.title && a.body === b.body;
}
