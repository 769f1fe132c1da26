import { Transaction, type EditorState, type TransactionSpec } from '@codemirror/state';

import { cleanPastedText } from '../../import';

/** Pastes this long or longer are placed directly and skip the field's undo history. */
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
 * The edit that puts the planned text over the field's selection, with the
 * caret after it. A typed paste joins the undo history; a long one is
 * placed directly and stays out of it.
 */
export function pasteTransaction(state: EditorState, plan: PastePlan): TransactionSpec {
  return {
    ...state.replaceSelection(plan.text),
    scrollIntoView: true,
    userEvent: 'input.paste',
    annotations: plan.asTyped ? [] : [Transaction.addToHistory.of(false)],
  };
}
