import { emit } from '../../shell/bridge';
import type { AppSlice } from './slice';

/**
 * Counters a screen watches: the title or search field to focus, the editor
 * to reopen, a script's preset written elsewhere (the prompter, the overlay
 * window, the preset dialog) for the editor's reading time, and the current
 * script's row to bring into sight in the list.
 */
export type CounterName = 'focusTitle' | 'focusSearch' | 'reloadEditor' | 'presetChanged' | 'revealRow';

type AsyncSlot = (() => Promise<void>) | null;

/** What the open editor offers before the interface leaves it. */
export interface EditorHooks {
  /** Writes any pending edit. */
  flush: AsyncSlot;
  /** Writes any pending edit and records a version if the user edited since the last one. */
  beforeLeave: AsyncSlot;
  /** Keeps the text aside for the next start when the database does not hold it yet. */
  keepUnsaved: AsyncSlot;
}

export interface EditorCommands {
  saveVersion: AsyncSlot;
}

type SlotName = keyof EditorHooks | keyof EditorCommands;

/** The functions an editor hands over when it opens. */
export type EditorSlots = Partial<Record<SlotName, () => Promise<void>>>;

/**
 * How the rest of the interface reaches the editor open at the moment, and
 * the counters that ask a screen to focus or reload.
 */
export interface EditorSlice {
  editorHooks: EditorHooks;
  editorCommands: EditorCommands;
  focusTitle: number;
  focusSearch: number;
  reloadEditor: number;
  presetChanged: number;
  revealRow: number;

  /**
   * Fills the given slots; answers the detach to call when the editor
   * closes, which empties each slot that still holds this editor's function
   * (a newer editor may already have taken it).
   */
  attachEditor(slots: EditorSlots): () => void;
  /** Lets the open editor save before the interface moves away from it. */
  leaveEditor(): Promise<void>;
  /** Keeps the open editor's text aside when it is not saved yet (the program is about to end). */
  keepUnsavedEdit(): Promise<void>;
  bump(name: CounterName): void;
  /** Call after writing a script's preset: tells this window and the others. */
  presetSaved(): void;
}

export const createEditorSlice: AppSlice<EditorSlice> = (set, get) => {
  /** Sets every slot to what `choose` makes of it. */
  function update(choose: (name: SlotName, current: AsyncSlot) => AsyncSlot): void {
    const { editorHooks, editorCommands } = get();
    set({
      editorHooks: {
        flush: choose('flush', editorHooks.flush),
        beforeLeave: choose('beforeLeave', editorHooks.beforeLeave),
        keepUnsaved: choose('keepUnsaved', editorHooks.keepUnsaved),
      },
      editorCommands: { saveVersion: choose('saveVersion', editorCommands.saveVersion) },
    });
  }

  return {
    editorHooks: { flush: null, beforeLeave: null, keepUnsaved: null },
    editorCommands: { saveVersion: null },
    focusTitle: 0,
    focusSearch: 0,
    reloadEditor: 0,
    presetChanged: 0,
    revealRow: 0,

    attachEditor(slots) {
      update((name, current) => slots[name] ?? current);
      return () => update((name, current) => (current !== null && current === slots[name] ? null : current));
    },

    async leaveEditor() {
      const { beforeLeave } = get().editorHooks;
      if (beforeLeave !== null) await beforeLeave();
    },

    async keepUnsavedEdit() {
      const { keepUnsaved } = get().editorHooks;
      if (keepUnsaved !== null) await keepUnsaved();
    },

    bump(name) {
      set((state) => ({ [name]: state[name] + 1 }));
    },

    presetSaved() {
      get().bump('presetChanged');
      void emit('script-preset-changed');
    },
  };
};
