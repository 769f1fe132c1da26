import { comboFromKeyEvent, isTextField, type KeyPress } from '../../prompter/keymap';
import { appShortcuts, blockedBrowserKeys, type AppCommandId } from './appShortcuts';

/** What covers the main window when a key arrives. */
export interface KeyContext {
  prompterOpen: boolean;
  confirmOpen: boolean;
  guideShowing: boolean;
  dialogOpen: boolean;
}

/** Swallow the key, run a command (default action cancelled), or leave the key alone. */
export type KeyDecision = { kind: 'block' } | { kind: 'run'; id: AppCommandId } | { kind: 'pass' };

const PASS: KeyDecision = { kind: 'pass' };

/**
 * The main window's answer to a key press that no inner control consumed.
 * Blocked browser keys go first and hold in every state, so no key ever
 * reloads the document over an edit that is still waiting to be saved.
 */
export function decideKey(event: KeyPress & { target: EventTarget | null }, context: KeyContext): KeyDecision {
  const combo = comboFromKeyEvent(event);
  if (blockedBrowserKeys.has(combo)) return { kind: 'block' };
  if (context.prompterOpen || context.confirmOpen || context.guideShowing) return PASS;
  if (context.dialogOpen && combo !== 'F1') return PASS;
  const fromTextField = isTextField(event.target);
  const found = appShortcuts.find((entry) => entry.combo === combo && (entry.inTextFields || !fromTextField));
  return found ? { kind: 'run', id: found.id } : PASS;
}
