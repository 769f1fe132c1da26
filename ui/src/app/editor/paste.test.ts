// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { insertPaste, planPaste, TYPED_PASTE_LIMIT } from './paste';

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
    const field = document.createElement('textarea');
    field.value = 'Hello there world';
    field.setSelectionRange(6, 11);
    insertPaste(field, { text: 'big', asTyped: false, truncated: false });
    expect(field.value).toBe('Hello big world');
    expect([field.selectionStart, field.selectionEnd]).toEqual([9, 9]);
  });
});
