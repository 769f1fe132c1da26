import { describe, expect, it } from 'vitest';
import { parseScript } from './markup';
import { countWords, scriptPlainText } from './plainText';

describe('scriptPlainText', () => {
  it.each([
    ['empty body', '', ''],
    ['blank lines', ' \n\n\t', ''],
    ['pause collapses with its neighbours', 'Hi [PAUSE] there', 'Hi there'],
    ['notes and headings are left out', '## Intro\nHi [NOTE: smile] you', 'Hi you'],
    ['emphasis keeps its text', 'a **b c** d', 'a b c d'],
    ['line break becomes a space', 'Hello\nworld', 'Hello world'],
    ['paragraphs join with a line feed', 'one\n\n\ntwo', 'one\ntwo'],
    ['tabs collapse and ends are trimmed', '\t a \t b \u00a0', 'a b'],
    ['non-breaking spaces inside are kept', 'a\u00a0\u00a0b', 'a\u00a0\u00a0b'],
  ])('%s', (_name, body, plain) => {
    expect(scriptPlainText(parseScript(body))).toBe(plain);
  });
});

describe('countWords', () => {
  it.each([
    ['', 0],
    ['   ', 0],
    ['one two three', 3],
    ["rock-'n'-roll", 1],
    ['e-mail', 1],
    ['don’t stop', 2],
    ['3.5', 2],
    ['—', 0],
    ['- -- -', 0],
    ["'quoted'", 1],
    ['mañana, ¿qué?', 2],
    ['東京 мир ٣', 3],
    ['a\u00a0b\u3000c', 3],
  ])('%j → %i', (text, count) => {
    expect(countWords(text)).toBe(count);
  });

  it('does not count notes and headings through the plain text', () => {
    expect(countWords(scriptPlainText(parseScript('## Big title here\nHello [NOTE: not read] world')))).toBe(2);
  });
});
