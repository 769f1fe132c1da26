import { history, undo } from '@codemirror/commands';
import { EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';

import { pasteTransaction, planPaste, TYPED_PASTE_LIMIT } from './paste';

describe('paste into the body', () => {
  it('leaves read-only fields and pastes without plain text to the field itself', () => {
    expect(planPaste('text', true)).toBeNull();
    expect(planPaste('', false)).toBeNull();
  });

  it.each([
    { name: 'a short paste', length: 10, asTyped: true, truncated: false },
    { name: 'just under the typed limit', length: TYPED_PASTE_LIMIT - 1, asTyped: true, truncated: false },
    { name: 'at the typed limit', length: TYPED_PASTE_LIMIT, asTyped: false, truncated: false },
    { name: 'longer than a script may be', length: 2_000_005, asTyped: false, truncated: true },
  ])('$name', ({ length, asTyped, truncated }) => {
    const plan = planPaste('a'.repeat(length), false);
    expect(plan).toMatchObject({ asTyped, truncated });
    expect(plan?.text.length).toBe(Math.min(length, 2_000_000));
  });

  it('cleans the text as imported text is', () => {
    expect(planPaste('one\r\n\ttwo\u200b  \n\n\n\n\nthree', false)?.text).toBe('one\n    two\n\n\nthree');
  });

  it('replaces the selection and puts the caret after the text when placed directly', () => {
    const state = EditorState.create({ doc: 'Hello there world', selection: { anchor: 6, head: 11 } });
    const after = state.update(pasteTransaction(state, { text: 'big', asTyped: false, truncated: false })).state;
    expect(after.doc.toString()).toBe('Hello big world');
    expect([after.selection.main.from, after.selection.main.to]).toEqual([9, 9]);
  });

  it.each([
    { name: 'a typed paste is undone', asTyped: true, afterUndo: 'Hello world' },
    { name: 'a paste placed directly stays', asTyped: false, afterUndo: 'Hello big world' },
  ])('$name', ({ asTyped, afterUndo }) => {
    let state = EditorState.create({ doc: 'Hello world', selection: { anchor: 6 }, extensions: history() });
    state = state.update(pasteTransaction(state, { text: 'big ', asTyped, truncated: false })).state;
    undo({ state, dispatch: (transaction) => (state = transaction.state) });
    expect(state.doc.toString()).toBe(afterUndo);
  });
});
