/**
 * Key combinations ("combos") and the prompter's two keymaps.
 *
 * A combo is the held modifiers in the order Ctrl, Alt, Shift followed by
 * the key's name, joined by "+": ‹Ctrl+Alt+ArrowUp›, ‹Ctrl+,›, ‹Space›.
 */
import { t } from '../i18n';

/** Actions of the in-window keymap, in matching order. */
export const PROMPTER_ACTIONS = [
  'playPause',
  'speedUp',
  'speedDown',
  'backSentence',
  'forwardSentence',
  'restart',
  'exit',
  'lock',
  'pageUp',
  'pageDown',
  'fontBigger',
  'fontSmaller',
  'settings',
  'linesMore',
  'linesFewer',
  'opacityUp',
  'opacityDown',
] as const;

/** Actions of the global keymap, in registration order. */
export const GLOBAL_ACTIONS = ['playPause', 'speedUp', 'speedDown', 'backSentence', 'clickThrough'] as const;

export type PrompterAction = (typeof PROMPTER_ACTIONS)[number];
export type GlobalAction = (typeof GLOBAL_ACTIONS)[number];
/** Every action id a key binding can name. */
export type ActionId = PrompterAction | GlobalAction;

/** Action id → combo. */
export type Keymap = Record<PrompterAction, string>;
export type GlobalKeymap = Record<GlobalAction, string>;

export const KEYMAP_DEFAULTS: Readonly<Keymap> = Object.freeze({
  playPause: 'Space',
  speedUp: 'ArrowUp',
  speedDown: 'ArrowDown',
  backSentence: 'ArrowLeft',
  forwardSentence: 'ArrowRight',
  restart: 'Home',
  exit: 'Escape',
  lock: 'Ctrl+L',
  pageUp: 'PageUp',
  pageDown: 'PageDown',
  fontBigger: 'Ctrl+=',
  fontSmaller: 'Ctrl+-',
  settings: 'Ctrl+,',
  linesMore: 'Alt+ArrowDown',
  linesFewer: 'Alt+ArrowUp',
  opacityUp: 'Alt+ArrowRight',
  opacityDown: 'Alt+ArrowLeft',
});

export const GLOBAL_KEYMAP_DEFAULTS: Readonly<GlobalKeymap> = Object.freeze({
  playPause: 'Ctrl+Alt+Space',
  speedUp: 'Ctrl+Alt+ArrowUp',
  speedDown: 'Ctrl+Alt+ArrowDown',
  backSentence: 'Ctrl+Alt+ArrowLeft',
  clickThrough: 'Ctrl+Alt+T',
});

/** Global hotkeys registered while the main prompter is open. */
export const PROMPTER_GLOBAL_ACTIONS: readonly GlobalAction[] = Object.freeze([
  'playPause',
  'speedUp',
  'speedDown',
  'backSentence',
]);

/** Global hotkeys registered while the overlay is open. */
export const OVERLAY_GLOBAL_ACTIONS: readonly GlobalAction[] = Object.freeze([
  ...PROMPTER_GLOBAL_ACTIONS,
  'clickThrough',
]);

/** The parts of a key event a combo is made from (a DOM KeyboardEvent fits). */
export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const MODIFIER_KEYS = new Set(['Control', 'Shift', 'Alt', 'Meta']);

export function comboFromKeyEvent(event: KeyPress): string {
  const parts: string[] = [];
  // The Windows logo / Command key counts as Ctrl so one keymap serves every keyboard.
  if (event.ctrlKey || event.metaKey) parts.push('Ctrl');
  if (event.altKey) parts.push('Alt');
  if (event.shiftKey) parts.push('Shift');
  if (!MODIFIER_KEYS.has(event.key)) {
    parts.push(keyName(event.key));
  }
  return parts.join('+');
}

function keyName(key: string): string {
  if (key === ' ') return 'Space';
  return key.length === 1 ? key.toUpperCase() : key;
}

/**
 * Splits a combo at "+". The plus key itself (‹Shift++›, ‹+›) is the one
 * part that contains the separator, so a trailing "+" after a separator is
 * read as the key rather than as two empty parts.
 */
export function comboParts(combo: string): string[] {
  if (combo === '+') return ['+'];
  if (combo.endsWith('++')) return [...combo.slice(0, -2).split('+'), '+'];
  return combo.split('+');
}

// Keys drawn as their symbol in every language.
const KEY_SYMBOLS: Readonly<Record<string, string>> = {
  ArrowUp: '↑',
  ArrowDown: '↓',
  ArrowLeft: '←',
  ArrowRight: '→',
};

const NAMED_KEYS = [
  'Ctrl',
  'Alt',
  'Shift',
  'Space',
  'Enter',
  'Escape',
  'Tab',
  'Backspace',
  'Delete',
  'Insert',
  'Home',
  'End',
  'PageUp',
  'PageDown',
] as const;
type NamedKey = (typeof NAMED_KEYS)[number];

function isNamedKey(part: string): part is NamedKey {
  return (NAMED_KEYS as readonly string[]).includes(part);
}

/** A combo as a person reads it, its key names in the interface's language: ‹Ctrl + Av Pág›. */
export function comboDisplay(combo: string): string {
  return comboParts(combo)
    .map((part) => KEY_SYMBOLS[part] ?? (isNamedKey(part) ? t(`keys.${part}`) : part))
    .join(' + ');
}

/** The text the shell's global-shortcut facility understands. */
export function comboAccelerator(combo: string): string {
  return comboParts(combo)
    .map((part) => (part === 'Ctrl' ? 'CommandOrControl' : part))
    .join('+');
}

/** A global hotkey needs Ctrl or Alt plus a real key, so it cannot swallow plain typing. */
export function isGlobalCombo(combo: string): boolean {
  const parts = comboParts(combo);
  if (parts.length < 2) return false;
  if (!parts.some((part) => part === 'Ctrl' || part === 'Alt')) return false;
  const last = parts[parts.length - 1];
  return last !== 'Ctrl' && last !== 'Alt' && last !== 'Shift';
}

/** The other actions of `keymap`, in keymap order, already bound to `combo`. */
export function keymapConflicts<K extends string>(
  keymap: Readonly<Record<K, string>>,
  action: K,
  combo: string,
): K[] {
  return (Object.keys(keymap) as K[]).filter((other) => other !== action && keymap[other] === combo);
}

/**
 * Lays a stored keymap over the defaults action by action: a stored combo
 * counts only when it is non-blank text, unknown actions are dropped.
 */
export function mergeKeymap<K extends string>(stored: unknown, defaults: Readonly<Record<K, string>>): Record<K, string> {
  const merged = { ...defaults } as Record<K, string>;
  if (typeof stored !== 'object' || stored === null) return merged;
  const record = stored as Partial<Record<string, unknown>>;
  for (const action of Object.keys(defaults) as K[]) {
    if (!Object.prototype.hasOwnProperty.call(record, action)) continue;
    const combo = record[action];
    if (typeof combo === 'string' && combo.trim() !== '') merged[action] = combo;
  }
  return merged;
}

const TEXT_FIELD_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

/** Whether a key press aimed at `target` belongs to a text field rather than to the prompter. */
export function isTextField(target: EventTarget | null): boolean {
  if (typeof target !== 'object' || target === null) return false;
  const element = target as { isContentEditable?: unknown; tagName?: unknown };
  if (element.isContentEditable === true) return true;
  return typeof element.tagName === 'string' && TEXT_FIELD_TAGS.has(element.tagName.toUpperCase());
}
