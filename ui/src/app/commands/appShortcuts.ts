/**
 * The application's commands with their fixed keys. The same ids serve the
 * keyboard, the shortcuts dialog and the buttons that run commands.
 */
export const APP_COMMAND_IDS = [
  'newScript',
  'newFolder',
  'search',
  'duplicate',
  'rename',
  'trash',
  'saveVersion',
  'versions',
  'importFile',
  'pasteNew',
  'exportScript',
  'exportAll',
  'viewEdit',
  'viewSplit',
  'viewPreview',
  'start',
  'overlay',
  'presets',
  'settings',
  'showTrash',
  'showAll',
  'help',
] as const;

export type AppCommandId = (typeof APP_COMMAND_IDS)[number];

export interface AppShortcut {
  id: AppCommandId;
  /** Key combination text: modifiers Ctrl, Alt, Shift, then the key. */
  combo: string;
  /** Also acts while the focus is in a text field. */
  inTextFields: boolean;
}

const shortcut = (id: AppCommandId, combo: string, inTextFields = true): AppShortcut => ({ id, combo, inTextFields });

export const appShortcuts: readonly AppShortcut[] = Object.freeze([
  shortcut('newScript', 'Ctrl+N'),
  shortcut('newFolder', 'Ctrl+Shift+N'),
  shortcut('search', 'Ctrl+K'),
  shortcut('duplicate', 'Ctrl+D'),
  shortcut('rename', 'F2'),
  // In a text field Ctrl+Delete deletes a word.
  shortcut('trash', 'Ctrl+Delete', false),
  shortcut('saveVersion', 'Ctrl+S'),
  shortcut('versions', 'Ctrl+H'),
  shortcut('importFile', 'Ctrl+O'),
  shortcut('pasteNew', 'Ctrl+Shift+V'),
  shortcut('exportScript', 'Ctrl+E'),
  shortcut('exportAll', 'Ctrl+Shift+E'),
  shortcut('viewEdit', 'Ctrl+1'),
  shortcut('viewSplit', 'Ctrl+2'),
  shortcut('viewPreview', 'Ctrl+3'),
  shortcut('start', 'Ctrl+Enter'),
  shortcut('overlay', 'Ctrl+Shift+Enter'),
  shortcut('presets', 'Ctrl+P'),
  shortcut('settings', 'Ctrl+,'),
  shortcut('showTrash', 'Ctrl+Shift+T'),
  shortcut('showAll', 'Ctrl+Shift+A'),
  shortcut('help', 'F1'),
]);

/** Browser keys that would reload, search or inspect the document: swallowed in every state. */
export const blockedBrowserKeys: ReadonlySet<string> = new Set([
  'F5',
  'Ctrl+R',
  'Ctrl+Shift+R',
  'Ctrl+F',
  'Ctrl+G',
  'Ctrl+U',
  'Ctrl+J',
  'F3',
  'F7',
  'Ctrl+Shift+I',
]);
