/**
 * One open script's text and its way to the database: the debounced save,
 * the retry after a failed save, and the versions recorded on the way.
 * Nothing typed is dropped while the session is open; once closed, it
 * writes nothing more, so a restore or another script is never overwritten
 * by an old text. Text it could not write by then (the library locked by
 * another program) is kept aside for the next start to offer back.
 */
import type { ChangeSet, Text } from '@codemirror/state';

import {
  catchUpSearchIndex,
  copyScriptAsVersion,
  insertVersion,
  latestVersion,
  saveScriptText,
  spliceScriptText,
  type VersionReason,
} from '../../db';
import type { DatabaseConnection } from '../../shell/database';
import { createDebouncedSaver } from './debouncedSaver';
import type { FactsChange } from './textDocs';
import { openTextDoc } from './textWork';
import { keepUnsavedEdit } from './unsavedEdits';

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
  /**
   * The `updated_at` of the row `initial` was read from, when it is the stored text: the
   * first save then sends only what changed, as long as the row is still that one.
   */
  storedAt?: number;
  /** A trashed script is read-only: no edits, no versions. */
  trashed: boolean;
  /** The window shows the blocks of `initial.body` already (the default); without, the first facts carry them all. */
  blocksShown?: boolean;
  /** Each change of the save status, never the same status twice in a row (the window redraws on each). */
  onStatus(status: SaveStatus): void;
  /** After every successful save; not waited for. */
  onSaved(): void;
  /** Keeps text that could not be saved where the next start finds it (the core's file by default). */
  keepUnsaved?(text: ScriptText): Promise<void>;
}

/**
 * The text as the session holds it: the body is the field's document,
 * turned into one string only when something needs it whole.
 */
interface HeldText {
  title: string;
  body: Text | string;
}

export interface EditorSession {
  text(): ScriptText;
  /** The header's new title. */
  edit(change: { title: string }): void;
  /** The field's new document, `changes` made from the one before. */
  editBody(doc: Text, changes: ChangeSet): void;
  /** The facts of the body as it is now, worked out off the window's thread; the blocks as a change to the last answer's. */
  facts(): Promise<FactsChange>;
  /** Writes any pending or failed edit and answers when nothing is in flight. */
  flush(): Promise<void>;
  /** Flushes, then records a `close` version when the text changed since the last one. */
  beforeLeave(): Promise<void>;
  /** Flushes and records a `manual` version; false (nothing done) for a trashed script. */
  saveVersion(): Promise<boolean>;
  /** Keeps the text aside when the database does not hold it yet (a save failed or is still on its way). */
  keepIfUnsaved(): Promise<void>;
  /** Runs the leave steps, then stops every timer; later edits are ignored. Text they could not save is kept aside. */
  close(): Promise<void>;
}

export function openEditorSession(options: EditorSessionOptions): EditorSession {
  const { db, scriptId, trashed, onSaved } = options;
  const keepUnsaved = options.keepUnsaved ?? ((text: ScriptText) => keepUnsavedEdit(scriptId, text));
  // Every key says 'saving': the window hears it once, not once a key.
  let status: SaveStatus = 'saved';
  const onStatus = (next: SaveStatus) => {
    if (next === status) return;
    status = next;
    options.onStatus(next);
  };
  let current: HeldText = { ...options.initial };
  const storedAt = options.storedAt ?? null;
  const textDoc = openTextDoc(
    options.initial.body,
    () => current.body.toString(),
    storedAt === null ? undefined : options.initial.title,
    options.blocksShown ?? true,
  );
  // The `updated_at` of the row the text worker holds as stored: the opened one, then this session's last write.
  let writtenAt: number | null = storedAt;
  // The text this session last wrote; the row holds it while its updated_at is `writtenAt`.
  let written: HeldText | null = null;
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

  // A text the row holds is copied there; any other crosses the channel.
  async function record(reason: VersionReason, text: HeldText): Promise<void> {
    if (writtenAt !== null && written !== null && sameText(written, text) && (await copyScriptAsVersion(db, scriptId, writtenAt, reason))) return;
    await insertVersion(db, scriptId, text.title, text.body.toString(), reason);
  }

  // Only the stretch typed since the stored text is sent; when the row is
  // not the one the worker holds as stored, the whole texts are. The worker
  // plans with every change sent before the question, so what is written is
  // the body held when it was asked.
  async function writeText(title: string): Promise<void> {
    if (writtenAt !== null) {
      const asked = { title, body: current.body };
      const plan = await textDoc.savePlan(title);
      const at = plan.kind === 'splice' ? await spliceScriptText(db, scriptId, title, writtenAt, plan.body, plan.searchText) : null;
      if (at !== null) return wrote(plan.id, at, asked);
    }
    const asked = { title, body: current.body };
    const whole = await textDoc.wholePlan(title);
    wrote(whole.id, await saveScriptText(db, scriptId, title, whole.body, whole.searchText), asked);
  }

  function wrote(plan: number, at: number, text: HeldText): void {
    writtenAt = at;
    written = text;
    textDoc.saved(plan);
  }

  const saver = createDebouncedSaver<HeldText>({
    debounceMs: SAVE_DEBOUNCE_MS,
    maxWaitMs: SAVE_MAX_WAIT_MS,
    run: save,
  });

  // The text worker answers a save plan after every change sent before it, so
  // what is written is `value`: the newest edit when the run began.
  async function save(value: HeldText): Promise<void> {
    onStatus('saving');
    try {
      await writeText(value.title);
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

  function edited(next: HeldText): void {
    current = next;
    editedSinceVersion = true;
    clearRetry();
    onStatus('saving');
    saver.schedule(current);
  }

  const text = (): ScriptText => ({ title: current.title, body: current.body.toString() });

  async function keepIfUnsaved(): Promise<void> {
    if (trashed || status === 'saved') return;
    await keepUnsaved(text());
  }

  return {
    text,

    edit({ title }) {
      if (trashed || closed) return;
      edited({ ...current, title });
    },

    editBody(doc, changes) {
      if (trashed || closed) return;
      textDoc.change(changes);
      edited({ ...current, body: doc });
    },

    facts: () => textDoc.facts(),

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

    keepIfUnsaved,

    close() {
      closing ??= beforeLeave()
        .catch(async (failure: unknown) => {
          console.error('saving on leaving the script failed:', failure);
          await keepIfUnsaved().catch((kept: unknown) => console.error('keeping the unsaved text failed:', kept));
        })
        .finally(() => {
          closed = true;
          clearRetry();
          saver.cancel();
          textDoc.close();
        })
        // Leaving a script is when its typing has settled: the search index takes the saved text now.
        .then(() => catchUpSearchIndex(db).catch((failure: unknown) => console.error('catching up the search index failed:', failure)));
      return closing;
    },
  };
}

// A body is the field's document, new with every change, so one is the same as another only when it is that one.
function sameText(a: HeldText, b: HeldText): boolean {
  return a.title === b.title && a.body === b.body;
}
