// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { isTextField } from './keymap';

describe('isTextField on real elements', () => {
  it.each([
    ['<input>', 'input', true],
    ['<textarea>', 'textarea', true],
    ['<select>', 'select', true],
    ['<button>', 'button', false],
    ['<div>', 'div', false],
  ])('%s → %s', (_name, tag, expected) => {
    expect(isTextField(document.createElement(tag))).toBe(expected);
  });

  it('is false for the document itself', () => {
    expect(isTextField(document)).toBe(false);
  });
});
