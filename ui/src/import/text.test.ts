import { describe, expect, it } from 'vitest';
import { cleanPastedText, cleanTextInSlices } from './clean';
import { cutToUnits } from '../script/units';
import { fileExtension, MAX_TEXT_UNITS } from './limits';
import { markdownToScript } from './markdown';
import { titleFromFileName } from './title';

describe('fileExtension', () => {
  it.each([
    ['notes.TXT', '.txt'],
    ['talk.final.md', '.md'],
    ['.md', '.md'],
    ['notes', null],
    ['notes.', null],
    ['a.b.', null],
  ])('%j has the extension %j', (name, extension) => {
    expect(fileExtension(name)).toBe(extension);
  });
});

describe('titleFromFileName', () => {
  it.each([
    ['my_talk__notes.final.md', 'my talk notes.final'],
    ['  Keynote 2025 .txt', 'Keynote 2025'],
    ['.md', 'Untitled'],
    ['___.txt', 'Untitled'],
    ['notes.', 'notes.'],
    ['README', 'README'],
  ])('%j becomes %j', (name, title) => {
    expect(titleFromFileName(name)).toBe(title);
  });
});

describe('cutToUnits', () => {
  it('keeps text within the limit whole', () => {
    expect(cutToUnits('abc', 3)).toBe('abc');
  });

  it('never leaves half of a surrogate pair at the cut', () => {
    // 'a😀b': the emoji is units 1 and 2; a cut after unit 2 would keep its high half.
    expect(cutToUnits('a😀b', 2)).toBe('a');
    expect(cutToUnits('a😀b', 3)).toBe('a😀');
  });
});

describe('cleanPastedText', () => {
  it.each([
    ['Windows and old Mac line breaks', 'a\r\nb\rc', 'a\nb\nc'],
    ['Unicode line and paragraph separators', 'a\u2028b\u2029c', 'a\nb\nc'],
    ['no-break and wide spaces', 'a\u00a0b\u2003c\u202fd\u3000e', 'a b c d e'],
    ['invisible characters and soft hyphens', 'in\u200bvis\u00adi\ufeffble\u2060', 'invisible'],
    ['control characters, keeping tab and line feed', 'a\u0000b\u0007c\u001bd\u007fe\u000bf', 'abcdef'],
    ['tabs as four spaces', '\tindent', '    indent'],
    ['spaces before a line break', 'end   \nnext \n', 'end\nnext\n'],
    ['at most two blank lines', 'a\n\n\n\n\n\nb\n\n\nc', 'a\n\n\nb\n\n\nc'],
    ['accents, letters and single breaks untouched', 'Canción ¿sí?\nÑandú — “ok”', 'Canción ¿sí?\nÑandú — “ok”'],
    // A tab turned to spaces before a break is trimmed with them.
    ['a tab at a line end', 'x\t\ny', 'x\ny'],
  ])('cleans %s', (_, text, cleaned) => {
    expect(cleanPastedText(text)).toEqual({ text: cleaned, truncated: false });
  });

  it('cuts text over the limit and says so', () => {
    const result = cleanPastedText('x'.repeat(2_500_000));
    expect(result.truncated).toBe(true);
    expect(result.text).toHaveLength(MAX_TEXT_UNITS);
  });

  it('keeps text of exactly the limit whole', () => {
    expect(cleanPastedText('x'.repeat(MAX_TEXT_UNITS)).truncated).toBe(false);
  });

  it('drops the high half of a pair that straddles the cut, so the text stays valid', () => {
    const result = cleanPastedText(`${'x'.repeat(MAX_TEXT_UNITS - 1)}😀 tail`);
    expect(result.truncated).toBe(true);
    expect(result.text).toBe('x'.repeat(MAX_TEXT_UNITS - 1));
    // Encoding fails on a lone surrogate, as the bridge's JSON would.
    expect(() => encodeURIComponent(result.text)).not.toThrow();
  });

  it('counts the limit after cleaning, so removed characters do not cause a cut', () => {
    const result = cleanPastedText('x\r\n'.repeat(1_000_000));
    expect(result).toEqual({ text: 'x\n'.repeat(1_000_000), truncated: false });
  }, 30_000);
});

describe('markdownToScript', () => {
  it.each([
    ['a heading without a space stays', '#Heading', '#Heading'],
    ['closing hashes go', '### Deep ###', '## Deep'],
    ['every level becomes a section', '# One\n  ###### Six', '## One\n## Six'],
    ['seven hashes are no heading', '####### Seven', '####### Seven'],
    ['links keep their text', 'see [docs](x.html) now', 'see docs now'],
    ['images keep their alt text', '![logo](l.png)', 'logo'],
    ['an empty link text is left alone', '[](x.html)', '[](x.html)'],
    ['double underscores become emphasis', 'a __bold__ word', 'a **bold** word'],
    ['inline code loses its backquotes', 'run `npm test` now', 'run npm test now'],
    ['code fences go, their lines stay', '```js\nlet a = 1;\n```', '\nlet a = 1;\n'],
    ['one quote marker goes', '> > quoted', '> quoted'],
    ['rules go', 'a\n---\n* * *\n***\n___  \nb', 'a\n\n* * *\n\n\nb'],
    ['line breaks become line feeds', 'a\r\nb\rc', 'a\nb\nc'],
    ['lists and single emphasis stay', '- *one* _two_ **three**', '- *one* _two_ **three**'],
  ])('%s', (_, markdown, script) => {
    expect(markdownToScript(markdown)).toBe(script);
  });
});

describe('cleanTextInSlices', () => {
  it.each([
    ['line breaks across slices', 'ab\r\ncd\r\nef\r\ngh'],
    ['blank lines across slices', 'a\n\n\n\n\nb\n\n\n\n\nc\n\u200b\n\n\nd'],
    ['spaces before breaks', 'ab   \ncd\t\nef \u00a0\ngh'],
    ['invisibles at slice starts', 'a\n\u200bb\n\u00adc\n\ufeff\n\n\nd'],
    ['a text with nowhere to split', 'x'.repeat(50)],
    ['a long stretch without letters', `a${' \t\u00a0\r\n\n\u200b\n\n\n'.repeat(6)}b ç 😀 \n`],
  ])('cleans %s as the whole text would', async (_, text) => {
    expect(await cleanTextInSlices(text, 3)).toEqual(cleanPastedText(text));
  });

  it('cuts the joined slices at the limit', async () => {
    const result = await cleanTextInSlices('line\n'.repeat(500_000), 100_000);
    expect(result.truncated).toBe(true);
    expect(result.text).toHaveLength(MAX_TEXT_UNITS);
  });
});
