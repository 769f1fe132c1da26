import { cleanPastedText } from '../../import';

/** Pastes this long or longer skip the field's undo history: inserting them as typed holds the window for seconds. */
export const TYPED_PASTE_LIMIT = 200_000;

export interface PastePlan {
  text: string;
  /** Insert as if typed (undo history kept); otherwise replace the selection directly. */
  asTyped: boolean;
  /** The clipboard text was longer than a script may be and lost its end. */
  truncated: boolean;
}

/**
 * What a paste into the body inserts: the clipboard's plain text, cleaned
 * as imported text is. Null leaves the paste to the field itself: when the
 * clipboard has no plain text, or the field is read-only and must stay as
 * it is.
 */
export function planPaste(plainText: string, readOnly: boolean): PastePlan | null {
  if (readOnly || plainText === '') return null;
  const { text, truncated } = cleanPastedText(plainText);
  return { text, asTyped: text.length < TYPED_PASTE_LIMIT, truncated };
}

/**
 * Puts the planned text over the field's selection, with the caret after
 * it. Typed insertion goes through the editing command so undo holds it;
 * when the engine refuses it, the text is placed directly.
 */
export function insertPaste(field: HTMLTextAreaElement, plan: PastePlan): void {
  if (plan.asTyped && insertAsTyped(field, plan.text)) return;
  field.setRangeText(plan.text, field.selectionStart, field.selectionEnd, 'end');
}

function insertAsTyped(field: HTMLTextAreaElement, text: string): boolean {
  const doc = field.ownerDocument;
  // Not every engine keeps the editing command (test DOMs lack it).
  if (typeof doc.execCommand !== 'function') return false;
  field.focus();
  return doc.execCommand('insertText', false, text);
}
