import { describe, expect, it } from 'vitest';
import { parseScript } from './markup';
import { scriptPlainText } from './plainText';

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
