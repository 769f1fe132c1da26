import { afterEach, describe, expect, it } from 'vitest';

import { switchLanguage } from '../i18n';
import {
  GLOBAL_KEYMAP_DEFAULTS,
  KEYMAP_DEFAULTS,
  OVERLAY_GLOBAL_ACTIONS,
  PROMPTER_GLOBAL_ACTIONS,
  comboAccelerator,
  comboDisplay,
  comboFromKeyEvent,
  isGlobalCombo,
  isTextField,
  keymapConflicts,
  mergeKeymap,
  type KeyPress,
} from './keymap';

const press = (key: string, mods: Partial<Omit<KeyPress, 'key'>> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe('comboFromKeyEvent', () => {
  it.each([
    ['Ctrl then L', press('l', { ctrlKey: true }), 'Ctrl+L'],
    ['Ctrl alone', press('Control', { ctrlKey: true }), 'Ctrl'],
    ['logo key counts as Ctrl', press('l', { metaKey: true }), 'Ctrl+L'],
    ['Meta alone', press('Meta', { metaKey: true }), 'Ctrl'],
    ['Shift with n', press('N', { shiftKey: true }), 'Shift+N'],
    ['n alone', press('n'), 'N'],
    ['space bar', press(' '), 'Space'],
    ['Ctrl+Alt+space', press(' ', { ctrlKey: true, altKey: true }), 'Ctrl+Alt+Space'],
    ['modifier order is fixed', press('ArrowUp', { shiftKey: true, altKey: true, ctrlKey: true }), 'Ctrl+Alt+Shift+ArrowUp'],
    ['named key kept', press('PageDown'), 'PageDown'],
    ['function key', press('F1'), 'F1'],
    ['punctuation', press(',', { ctrlKey: true }), 'Ctrl+,'],
    ['layout character with Shift', press('+', { shiftKey: true }), 'Shift++'],
    ['only modifiers', press('Shift', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift'],
    ['non-Latin letter upper-cased', press('ж'), 'Ж'],
  ])('%s', (_name, event, combo) => {
    expect(comboFromKeyEvent(event)).toBe(combo);
  });
});

describe('comboDisplay and comboAccelerator', () => {
  afterEach(() => switchLanguage('en'));

  it.each([
    ['Ctrl+Alt+ArrowUp', 'Ctrl + Alt + ↑', 'Ctrl + Alt + ↑', 'CommandOrControl+Alt+ArrowUp'],
    ['Escape', 'Esc', 'Esc', 'Escape'],
    ['Ctrl+Shift+PageDown', 'Ctrl + Shift + Page Down', 'Ctrl + Mayús + Av Pág', 'CommandOrControl+Shift+PageDown'],
    ['Ctrl+Alt+Space', 'Ctrl + Alt + Space', 'Ctrl + Alt + Espacio', 'CommandOrControl+Alt+Space'],
    ['Alt+ArrowLeft', 'Alt + ←', 'Alt + ←', 'Alt+ArrowLeft'],
    ['PageUp', 'Page Up', 'Re Pág', 'PageUp'],
    ['Ctrl+Delete', 'Ctrl + Delete', 'Ctrl + Supr', 'CommandOrControl+Delete'],
    ['Ctrl+Enter', 'Ctrl + Enter', 'Ctrl + Intro', 'CommandOrControl+Enter'],
    ['Ctrl+,', 'Ctrl + ,', 'Ctrl + ,', 'CommandOrControl+,'],
    ['Shift++', 'Shift + +', 'Mayús + +', 'Shift++'],
    ['+', '+', '+', '+'],
    ['Ctrl', 'Ctrl', 'Ctrl', 'CommandOrControl'],
    ['F7', 'F7', 'F7', 'F7'],
  ])('%s', async (combo, english, spanish, accelerator) => {
    expect(comboDisplay(combo)).toBe(english);
    await switchLanguage('es');
    expect(comboDisplay(combo)).toBe(spanish);
    expect(comboAccelerator(combo)).toBe(accelerator);
  });
});

describe('isGlobalCombo', () => {
  it.each([
    ['Ctrl+Alt+T', true],
    ['Alt+F9', true],
    ['Ctrl+Alt+Space', true],
    ['Ctrl++', true],
    ['F9', false],
    ['Shift+F9', false],
    ['Space', false],
    ['Ctrl', false],
    ['Ctrl+Alt', false],
    ['Ctrl+Shift', false],
    ['', false],
  ])('%s → %s', (combo, valid) => {
    expect(isGlobalCombo(combo)).toBe(valid);
  });
});

describe('keymapConflicts', () => {
  it.each([
    ['speedUp', 'Alt+ArrowUp', ['linesFewer']],
    ['linesFewer', 'Alt+ArrowUp', []],
    ['playPause', 'Ctrl+Alt+Space', []],
    ['playPause', 'alt+arrowup', []],
  ] as const)('%s ← %s', (action, combo, conflicts) => {
    expect(keymapConflicts(KEYMAP_DEFAULTS, action, combo)).toEqual(conflicts);
  });

  it('lists every other holder in keymap order', () => {
    const keymap = { ...KEYMAP_DEFAULTS, exit: 'Q', restart: 'Q', playPause: 'Q' };
    expect(keymapConflicts(keymap, 'lock', 'Q')).toEqual(['playPause', 'restart', 'exit']);
  });
});

describe('mergeKeymap', () => {
  it.each([
    ['missing', undefined],
    ['null', null],
    ['a number', 7],
    ['a string', '{"playPause":"P"}'],
    ['an array', ['P']],
  ])('gives the defaults for %s', (_name, stored) => {
    expect(mergeKeymap(stored, KEYMAP_DEFAULTS)).toEqual(KEYMAP_DEFAULTS);
  });

  it('lays stored combos over the defaults, action by action', () => {
    const merged = mergeKeymap(
      { playPause: 'P', exit: '   ', restart: 7, lock: null, speedUp: 'Ctrl+U', bogus: 'X' },
      KEYMAP_DEFAULTS,
    );
    expect(merged).toEqual({ ...KEYMAP_DEFAULTS, playPause: 'P', speedUp: 'Ctrl+U' });
    expect(Object.keys(merged)).toEqual(Object.keys(KEYMAP_DEFAULTS));
  });

  it('returns a copy that leaves the defaults untouched', () => {
    const merged = mergeKeymap({}, GLOBAL_KEYMAP_DEFAULTS);
    merged.playPause = 'Alt+P';
    expect(GLOBAL_KEYMAP_DEFAULTS.playPause).toBe('Ctrl+Alt+Space');
  });

  it('ignores inherited properties', () => {
    const stored = Object.create({ playPause: 'P' }) as object;
    expect(mergeKeymap(stored, KEYMAP_DEFAULTS).playPause).toBe('Space');
  });
});

describe('keymap constants', () => {
  it('hold the actions in their fixed order', () => {
    expect(Object.keys(KEYMAP_DEFAULTS)).toHaveLength(17);
    expect(Object.keys(GLOBAL_KEYMAP_DEFAULTS)).toEqual(['playPause', 'speedUp', 'speedDown', 'backSentence', 'clickThrough']);
    expect(PROMPTER_GLOBAL_ACTIONS).toEqual(['playPause', 'speedUp', 'speedDown', 'backSentence']);
    expect(OVERLAY_GLOBAL_ACTIONS).toEqual([...PROMPTER_GLOBAL_ACTIONS, 'clickThrough']);
  });

  it('default global combos are all valid global hotkeys', () => {
    expect(Object.values(GLOBAL_KEYMAP_DEFAULTS).every(isGlobalCombo)).toBe(true);
  });
});

describe('isTextField', () => {
  it.each([
    ['input', { tagName: 'INPUT' }, true],
    ['text area', { tagName: 'TEXTAREA' }, true],
    ['selection list', { tagName: 'SELECT' }, true],
    ['content-editable', { tagName: 'DIV', isContentEditable: true }, true],
    ['plain element', { tagName: 'DIV', isContentEditable: false }, false],
    ['button', { tagName: 'BUTTON' }, false],
    ['window-like target', {}, false],
    ['no target', null, false],
  ])('%s → %s', (_name, target, expected) => {
    expect(isTextField(target as EventTarget | null)).toBe(expected);
  });
});
