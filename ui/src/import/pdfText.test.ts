import { describe, expect, it } from 'vitest';
import { joinPages, pageText, type PdfTextItem } from './pdfText';

const at = (str: string, y: number, height = 12, hasEOL = false): PdfTextItem => ({
  str,
  transform: [12, 0, 0, 12, 72, y],
  height,
  hasEOL,
});

describe('pageText', () => {
  it.each([
    ['lines 14 apart at height 12 run on with a space', [at('one', 700), at('two', 686)], 'one two'],
    ['a gap of 30 at height 12 starts a paragraph', [at('one', 700), at('two', 670)], 'one\n\ntwo'],
    ['a gap just over 1.8 heights starts a paragraph', [at('one', 700), at('two', 678.3)], 'one\n\ntwo'],
    ['under height 8 the threshold is 14.4: 15 breaks', [at('a', 700, 6), at('b', 685, 6)], 'a\n\nb'],
    ['under height 8 the threshold is 14.4: 14 runs on', [at('a', 700, 6), at('b', 686, 6)], 'a b'],
    ['pieces of one line join without a space', [at('Hel', 700), at('lo', 700.5)], 'Hello'],
    ['a line end adds one space', [at('end', 700, 12, true), at('next', 700)], 'end next'],
    ['a line end right after a paragraph break adds no space', [at('a', 700), at('', 670, 0, true), at('b', 670)], 'a\n\nb'],
    ['markers without text are skipped', [at('a', 700), {} as PdfTextItem, at('b', 686)], 'a b'],
    ['a zero height keeps the last one', [at('a', 700, 20), at('b', 670, 0), at('c', 640, 0)], 'a b c'],
    ['runs of spaces collapse and the ends are trimmed', [at('  a   b ', 700), at(' c ', 686)], 'a b c'],
    ['an empty page gives nothing', [], ''],
  ])('%s', (_, items, text) => {
    expect(pageText(items)).toBe(text);
  });

  it('joins pages with a blank line', () => {
    expect(joinPages([[at('first', 700)], [at('second', 700)]].map(pageText))).toBe('first\n\nsecond');
  });
});
