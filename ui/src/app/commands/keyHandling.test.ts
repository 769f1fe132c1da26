import { describe, expect, it } from 'vitest';

import { appShortcuts, blockedBrowserKeys } from './appShortcuts';
import { decideKey, type KeyContext } from './keyHandling';

const IDLE: KeyContext = { prompterOpen: false, confirmOpen: false, guideShowing: false, dialogOpen: false };

interface Press {
  key: string;
  ctrl?: boolean;
  shift?: boolean;
  alt?: boolean;
  target?: { tagName?: string; isContentEditable?: boolean } | null;
}

function press({ key, ctrl = false, shift = false, alt = false, target = null }: Press) {
  return { key, ctrlKey: ctrl, metaKey: false, altKey: alt, shiftKey: shift, target: target as EventTarget | null };
}

const body = { tagName: 'TEXTAREA' };
const listRow = { tagName: 'DIV' };

describe('decideKey', () => {
  it.each<[string, Press, Partial<KeyContext>, ReturnType<typeof decideKey>]>([
    ['Ctrl+N in the body creates a script', { key: 'n', ctrl: true, target: body }, {}, { kind: 'run', id: 'newScript' }],
    ['Ctrl+N with Caps Lock is still Ctrl+N', { key: 'N', ctrl: true }, {}, { kind: 'run', id: 'newScript' }],
    ['Ctrl+Shift+N makes a folder', { key: 'N', ctrl: true, shift: true }, {}, { kind: 'run', id: 'newFolder' }],
    ['Ctrl+Delete in the body is left to the text', { key: 'Delete', ctrl: true, target: body }, {}, { kind: 'pass' }],
    ['Ctrl+Delete in a contenteditable is left to the text', { key: 'Delete', ctrl: true, target: { tagName: 'DIV', isContentEditable: true } }, {}, { kind: 'pass' }],
    ['Ctrl+Delete on a list row trashes', { key: 'Delete', ctrl: true, target: listRow }, {}, { kind: 'run', id: 'trash' }],
    ['Ctrl+, opens the settings', { key: ',', ctrl: true }, {}, { kind: 'run', id: 'settings' }],
    ['Ctrl+Shift+Enter opens the overlay', { key: 'Enter', ctrl: true, shift: true }, {}, { kind: 'run', id: 'overlay' }],
    ['a plain letter is typing', { key: 'n', target: body }, {}, { kind: 'pass' }],
    ['Alt+N is no shortcut', { key: 'n', alt: true }, {}, { kind: 'pass' }],
    ['with a dialog open Ctrl+N does nothing', { key: 'n', ctrl: true }, { dialogOpen: true }, { kind: 'pass' }],
    ['with a dialog open F1 shows the shortcuts', { key: 'F1' }, { dialogOpen: true }, { kind: 'run', id: 'help' }],
    ['a confirmation keeps F1 away', { key: 'F1' }, { confirmOpen: true }, { kind: 'pass' }],
    ['the first-run guide keeps the shortcuts away', { key: 'n', ctrl: true }, { guideShowing: true }, { kind: 'pass' }],
    ['the prompter keeps its own keys', { key: 'Enter', ctrl: true }, { prompterOpen: true }, { kind: 'pass' }],
  ])('%s', (_, key, context, decision) => {
    expect(decideKey(press(key), { ...IDLE, ...context })).toEqual(decision);
  });

  const everyState: [string, Partial<KeyContext>][] = [
    ['idle', {}],
    ['prompter', { prompterOpen: true }],
    ['confirmation', { confirmOpen: true }],
    ['guide', { guideShowing: true }],
    ['dialog', { dialogOpen: true }],
  ];
  const reloads: [string, Press][] = [
    ['F5', { key: 'F5' }],
    ['Ctrl+R', { key: 'r', ctrl: true, target: body }],
    ['Ctrl+Shift+R', { key: 'R', ctrl: true, shift: true }],
    ['Ctrl+Shift+I', { key: 'I', ctrl: true, shift: true }],
  ];
  it.each(everyState.flatMap(([state, context]) => reloads.map(([name, key]) => [name, state, key, context] as const)))(
    '%s is swallowed with the %s state',
    (_, __, key, context) => {
      expect(decideKey(press(key), { ...IDLE, ...context })).toEqual({ kind: 'block' });
    },
  );
});

describe('appShortcuts', () => {
  it('gives every command its own combination, none of them a blocked browser key', () => {
    const combos = appShortcuts.map((entry) => entry.combo);
    expect(new Set(combos).size).toBe(combos.length);
    expect(combos.filter((combo) => blockedBrowserKeys.has(combo))).toEqual([]);
  });

  it('acts in text fields for every command but Move to Trash', () => {
    expect(appShortcuts.filter((entry) => !entry.inTextFields).map((entry) => entry.id)).toEqual(['trash']);
  });
});
