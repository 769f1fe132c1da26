import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { parseScript } from './markup';
import { buildPrompterWords, countReadableWords, endsSentence, isWhiteSpace, type PrompterItem } from './prompterWords';

const itemsOf = (body: string): PrompterItem[] =>
  buildPrompterWords(parseScript(body)).blocks.flatMap((block) => (block.type === 'paragraph' ? block.items : []));

/** Words as "text/index/s" for compact expectations; "S" marks a sentence start. */
const wordsOf = (body: string): string[] =>
  itemsOf(body).flatMap((item) => (item.t === 'w' ? [`${item.text}/${item.i}${item.s ? 'S' : ''}`] : []));

describe('buildPrompterWords', () => {
  it('builds the items of one paragraph', () => {
    expect(itemsOf('One two. — Three')).toEqual([
      { t: 'w', text: 'One', em: false, i: 0, s: true },
      { t: 'sp' },
      { t: 'w', text: 'two.', em: false, i: 1, s: false },
      { t: 'sp' },
      { t: 'txt', text: '—', em: false },
      { t: 'sp' },
      { t: 'w', text: 'Three', em: false, i: 2, s: true },
    ]);
  });

  it('marks emphasis on words and punctuation and keeps markers as items', () => {
    expect(itemsOf('Go **now —** [PAUSE] ok [NOTE: smile]')).toEqual([
      { t: 'w', text: 'Go', em: false, i: 0, s: true },
      { t: 'sp' },
      { t: 'w', text: 'now', em: true, i: 1, s: false },
      { t: 'sp' },
      { t: 'txt', text: '—', em: true },
      { t: 'sp' },
      { t: 'pause' },
      { t: 'sp' },
      { t: 'w', text: 'ok', em: false, i: 2, s: false },
      { t: 'sp' },
      { t: 'note', text: 'smile' },
    ]);
  });

  it.each<[string, string, string[]]>([
    ['a line break alone does not start a sentence', 'Hello\nworld', ['Hello/0S', 'world/1']],
    ['a new paragraph does', 'Hello\n\nworld', ['Hello/0S', 'world/1S']],
    ['indices run on across headings', 'a b\n## Head\nc', ['a/0S', 'b/1', 'c/2S']],
    ['no abbreviation list', 'Mr. Smith came', ['Mr./0S', 'Smith/1S', 'came/2']],
    ['a lone ellipsis starts the next sentence', 'wait ... now', ['wait/0S', 'now/1S']],
    ['a dash leaves the flag alone', 'go — on', ['go/0S', 'on/1']],
    ['closing quotes after the stop', 'He said “end?” Then', ['He/0S', 'said/1', '“end?”/2', 'Then/3S']],
    ['pause and note do not start a sentence', 'a [PAUSE] b [NOTE: x.] c', ['a/0S', 'b/1', 'c/2']],
    ['punctuation stays attached', '(hello, world)', ['(hello,/0S', 'world)/1']],
    ['digits and other scripts are words', '3.5 мир 東京 ٣', ['3.5/0S', 'мир/1', '東京/2', '٣/3']],
    ['any white space splits words', 'a\u00a0b\u2003c\u3000d\ufeffe', ['a/0S', 'b/1', 'c/2', 'd/3', 'e/4']],
  ])('%s', (_name, body, words) => {
    expect(wordsOf(body)).toEqual(words);
  });

  it('one space item per whitespace run', () => {
    expect(itemsOf('a \t\u00a0 b').map((item) => item.t)).toEqual(['w', 'sp', 'w']);
  });

  it('keeps headings, drops note-free empty paragraphs and makes a note-only paragraph', () => {
    expect(buildPrompterWords(parseScript('## Intro\n[NOTE: look up]')).blocks).toEqual([
      { type: 'heading', text: 'Intro' },
      { type: 'paragraph', items: [{ t: 'note', text: 'look up' }] },
    ]);
  });

  it('never throws; words are numbered 0, 1, 2, … and hold a letter or digit and no space', () => {
    const body = fc.oneof(
      fc.string({ unit: 'grapheme', maxLength: 300 }),
      fc.string({ unit: 'binary', maxLength: 300 }),
      fc.array(fc.constantFrom('word', ' ', '\n', '\r', '**', '[PAUSE]', '[NOTE:', ']', '## ', '.', '…', '—', '\u2028'), {
        maxLength: 60,
      }).map((parts) => parts.join('')),
    );
    fc.assert(
      fc.property(body, (text) => {
        const words = itemsOf(text).filter((item) => item.t === 'w');
        words.forEach((word, k) => {
          expect(word.i).toBe(k);
          expect(word.text).toMatch(/^\S*[\p{L}\p{N}]\S*$/u);
        });
      }),
    );
  });
});

describe('endsSentence', () => {
  it.each([
    ['end.', true],
    ['end!)', true],
    ['end?”', true],
    ['end…»', true],
    ["end.'", true],
    ['end."]', true],
    ['...', true],
    ['end.,', false],
    ['3.5', false],
    ['end', false],
    ['”', false],
    ['', false],
  ])('%s → %s', (piece, expected) => {
    expect(endsSentence(piece)).toBe(expected);
  });
});

describe('isWhiteSpace', () => {
  it('agrees with the white-space class of regular expressions on every UTF-16 code unit', () => {
    const disagreements: number[] = [];
    for (let code = 0; code <= 0xffff; code++) {
      if (isWhiteSpace(code) !== /\s/.test(String.fromCharCode(code))) disagreements.push(code);
    }
    expect(disagreements).toEqual([]);
  });
});

describe('countReadableWords', () => {
  it.each([
    ['', 0],
    ['   ', 0],
    ['one two three', 3],
    ["rock-'n'-roll", 1],
    ['e-mail', 1],
    ['don’t stop', 2],
    ['3.5 and 10:30 and e.g.', 5],
    ['—', 0],
    ['- -- -', 0],
    ["'quoted'", 1],
    ['mañana, ¿qué?', 2],
    ['東京 мир ٣', 3],
    ['a\u00a0b\u3000c', 3],
    ['**word**s', 2],
    ['Hello [PAUSE] world', 2],
    ['## Big title here\nHello [NOTE: not read] world', 2],
  ])('%j → %i, as many as the prompter indexes', (body, count) => {
    const blocks = parseScript(body);
    expect(countReadableWords(blocks)).toBe(count);
    expect(itemsOf(body).filter((item) => item.t === 'w')).toHaveLength(count);
  });
});
