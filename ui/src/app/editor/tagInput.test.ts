import { describe, expect, it } from 'vitest';
import { finalTagName, splitTagField } from './tagInput';

describe('tag field', () => {
  it.each([
    { text: 'intro', add: [], rest: 'intro' },
    { text: 'a, b, c', add: ['a', 'b'], rest: ' c' },
    { text: 'a,', add: ['a'], rest: '' },
    { text: ' , ,x,', add: ['x'], rest: '' },
    { text: '  keynote  talk ,', add: ['keynote  talk'], rest: '' },
  ])('a comma completes the pieces before it: $text', ({ text, add, rest }) => {
    expect(splitTagField(text)).toEqual({ add, rest });
  });

  it.each([
    { text: ' c ', name: 'c' },
    { text: 'c,', name: 'c' },
    { text: 'c ,, ', name: 'c' },
    { text: '   ', name: null },
    { text: ',', name: null },
  ])('Enter or leaving adds the trimmed text without a trailing comma: "$text"', ({ text, name }) => {
    expect(finalTagName(text)).toBe(name);
  });
});
