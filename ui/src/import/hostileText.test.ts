/**
 * Every rule run on a user's text, fed crafted and random input: the output
 * is what the rule's plain pattern gives on text small enough for it, and the
 * time grows in step with the text (four times the text may take a generous
 * multiple of four times as long, never the sixteen of a rule that searches
 * the rest of the text again from each character).
 */
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { findSectionHeading } from '../app/editor/sectionJump';
import { finalTagName } from '../app/editor/tagInput';
import { foldSearchText } from '../db/search';
import { parseScript } from '../script/markup';
import { cleanPastedText } from './clean';
import { htmlToScript } from './html';
import { markdownToScript } from './markdown';

/** The Markdown rules as plain patterns: right, but slow on crafted text. */
const MARKDOWN_PATTERNS: readonly [RegExp, string][] = [
  [/\r\n?/g, '\n'],
  [/^```.*$/gm, ''],
  [/^[ \t]{0,3}#{1,6}[ \t]+(.*?)[ \t#]*$/gm, '## $1'],
  [/!\[([^\]]*)\]\([^)]*\)/g, '$1'],
  [/\[([^\]]+)\]\([^)]*\)/g, '$1'],
  [/__([^_\n]+)__/g, '**$1**'],
  [/`([^`\n]+)`/g, '$1'],
  [/^[ \t]{0,3}>[ \t]?/gm, ''],
  [/^[ \t]{0,3}(?:-{3,}|\*{3,}|_{3,})[ \t]*$/gm, ''],
];
const markdownByPatterns = (text: string) => MARKDOWN_PATTERNS.reduce((result, [pattern, to]) => result.replace(pattern, to), text);

const cleanByPatterns = (text: string) =>
  text
    .replace(/\r\n?/g, '\n')
    .replace(/[\u2028\u2029]/g, '\n')
    .replace(/[\u00a0\u2000-\u200a\u202f\u205f\u3000]/g, ' ')
    .replace(/[\u200b-\u200d\u2060\ufeff\u00ad]/g, '')
    .replace(/[\u0000-\u0008\u000b-\u001f\u007f]/g, '')
    .replace(/\t/g, '    ')
    .replace(/ +\n/g, '\n')
    .replace(/\n{4,}/g, '\n\n\n');

/** Text made of the characters the rules look for, with a few letters between them. */
const markupText = fc
  .array(fc.constantFrom('#', ' ', '\t', '\n', '\r', '[', ']', '(', ')', '!', '_', '`', '*', '-', '>', 'a', 'b', '## ', '\u00a0', '\u2028'), {
    maxLength: 80,
  })
  .map((characters) => characters.join(''));

describe('rules on user text give what their plain patterns give', () => {
  it('markdownToScript', () => {
    fc.assert(
      fc.property(markupText, (text) => {
        expect(markdownToScript(text)).toBe(markdownByPatterns(text));
      }),
      { numRuns: 3000 },
    );
  });

  it('cleanPastedText', () => {
    fc.assert(
      fc.property(markupText, (text) => {
        expect(cleanPastedText(text).text).toBe(cleanByPatterns(text));
      }),
      { numRuns: 3000 },
    );
  });

  it('findSectionHeading', () => {
    const title = fc.constantFrom('a', 'a b', ' a', 'b#');
    fc.assert(
      fc.property(markupText, title, (body, heading) => {
        const literal = heading.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
        const expected = new RegExp(`^(?=\\s*##\\s+${literal})`, 'm').exec(body)?.index ?? null;
        expect(findSectionHeading(body, heading)).toBe(expected);
      }),
      { numRuns: 3000 },
    );
  });

  it('finalTagName', () => {
    fc.assert(
      fc.property(fc.stringMatching(/^[ ,a]{0,12}$/), (text) => {
        const expected = text.trim().replace(/,+$/, '').trim();
        expect(finalTagName(text)).toBe(expected === '' ? null : expected);
      }),
    );
  });
});

/**
 * The time of one run, from as many runs as fill 20 ms (so a fast rule is
 * timed over many), the shorter of two such measures (so a pause of the
 * machine does not count).
 */
function fastestMs(run: () => unknown): number {
  let fastest = Number.POSITIVE_INFINITY;
  for (let attempt = 0; attempt < 2; attempt += 1) {
    const start = performance.now();
    let runs = 0;
    do {
      run();
      runs += 1;
    } while (performance.now() - start < 20);
    fastest = Math.min(fastest, (performance.now() - start) / runs);
  }
  return fastest;
}

/**
 * Four times the text may take this many times four times as long (a rule
 * that searches again from each character takes 4). Measured on texts of
 * hundreds of thousands of characters: below that, caches and the garbage
 * collector weigh more than the rule itself.
 */
const GROWTH_ALLOWANCE = 3;
const N = 200_000;

const repeat = (piece: string, length: number) => piece.repeat(Math.ceil(length / piece.length)).slice(0, length);

/** Crafted inputs of about `length` characters, each aimed at a rule that once backtracked. */
const CRAFTED: readonly [string, (length: number) => string][] = [
  ['a heading line that is mostly spaces', (length) => `# a${' '.repeat(length)}x`],
  ['link openers', (length) => repeat('[x](', length)],
  ['image openers', (length) => repeat('![x](', length)],
  ['brackets without addresses', (length) => repeat('[x]', length)],
  ['underscores and letters', (length) => repeat('__a_', length)],
  ['backquotes and letters', (length) => repeat('`a', length)],
  ['spaces without a line feed', (length) => `a${' '.repeat(length)}b`],
  ['blank lines of spaces', (length) => repeat(' \n', length)],
  ['one very long line of words', (length) => repeat('word ', length)],
  ['dashes ending in a letter', (length) => `${'-'.repeat(length)}x`],
  ['quote markers', (length) => repeat('> ', length)],
  ['emphasis openers', (length) => repeat('**a ', length)],
  ['note openers', (length) => repeat('[NOTE: ', length)],
  ['commas', (length) => `${','.repeat(length)}a`],
];

const RULES: readonly [string, (text: string) => unknown][] = [
  ['markdownToScript', markdownToScript],
  ['cleanPastedText', cleanPastedText],
  ['findSectionHeading', (text) => findSectionHeading(text, 'missing')],
  ['finalTagName', finalTagName],
  ['foldSearchText', foldSearchText],
  ['parseScript', parseScript],
];

describe('rules on user text take time in step with its length', () => {
  it.each(RULES)('%s', { timeout: 120_000 }, (_, rule) => {
    for (const [what, make] of CRAFTED) {
      const small = make(N);
      const large = make(4 * N);
      rule(small);
      const ratio = fastestMs(() => rule(large)) / fastestMs(() => rule(small));
      expect(ratio, `${what}: four times the text took ${ratio.toFixed(1)} times as long`).toBeLessThan(4 * GROWTH_ALLOWANCE);
    }
  });

  it('htmlToScript', { timeout: 60_000 }, () => {
    const manyBlocks = (length: number) => repeat('<p>x</p><li>y', length);
    const rows = (length: number) => `<table>${repeat('<tr><td>a</td><td><b>b</b><br></td></tr>', length)}</table>`;
    for (const make of [manyBlocks, rows]) {
      const [small, large] = [make(N), make(4 * N)];
      const ratio = fastestMs(() => htmlToScript(large)) / fastestMs(() => htmlToScript(small));
      expect(ratio).toBeLessThan(4 * GROWTH_ALLOWANCE);
    }
  });
});
