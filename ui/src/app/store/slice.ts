import type { StateCreator } from 'zustand';
import type { DialogsSlice } from './dialogs';
import type { EditorSlice } from './editor';
import type { LibrarySlice } from './library';
import type { SessionSlice } from './session';
import type { SettingsSlice } from './settings';

/** The whole store: every slice's fields and actions in one record. */
export type AppState = SessionSlice & LibrarySlice & SettingsSlice & DialogsSlice & EditorSlice;

/** One slice of the store; it may read and call the others through `get`. */
export type AppSlice<Slice> = StateCreator<AppState, [], [], Slice>;
