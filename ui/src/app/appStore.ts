/**
 * The window's shared interface state, in slices: the window's start, the
 * library, the settings, what lies over the screens, and the open editor.
 * Actions change memory first, so screens redraw at once, and then persist
 * what they changed.
 */
import { create } from 'zustand';
import { createDialogsSlice } from './store/dialogs';
import { createEditorSlice } from './store/editor';
import { createLibrarySlice } from './store/library';
import { createSessionSlice } from './store/session';
import { createSettingsSlice } from './store/settings';
import type { AppState } from './store/slice';

export type { ConfirmRequest, DialogId, Toast } from './store/dialogs';
export { TOAST_MS } from './store/dialogs';
export type { CounterName, EditorSlots } from './store/editor';
export type { EditorView } from './store/settings';
export type { AppState } from './store/slice';

/** A fresh store; each window holds one (`appStore`), tests make their own. */
export function createAppStore() {
  return create<AppState>()((...store) => ({
    ...createSessionSlice(...store),
    ...createLibrarySlice(...store),
    ...createSettingsSlice(...store),
    ...createDialogsSlice(...store),
    ...createEditorSlice(...store),
  }));
}

export type AppStore = ReturnType<typeof createAppStore>;

/** The window's store: a React hook (`appStore(selector)`) with `getState`, `setState` and `subscribe`. */
export const appStore = createAppStore();
