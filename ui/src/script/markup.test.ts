import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { parseInline, parseScript, scriptSections, type Inline, type ScriptBlock } from './markup';

const text = (v: string): Inline => ({ t: 'text', v });
const em = (v: string): Inline => ({ t: 'em', v });
const note = (v: string): Inline => ({ t: 'note', v });
const pause: Inline = { t: 'pause' };
const br: Inline = { t: 'br' };

describe('parseInline', () => {
  it.each<[string, string, Inline[]]>([
    ['plain line', 'Hello there', [text('Hello there')]],
    ['empty line', '', []],
    ['two emphases close at the first "**"', '**a** and **b**', [em('a'), text(' and '), em('b')]],
    ['emphasis between text', '**a** b **c**', [em('a'), text(' b '), em('c')]],
    ['triple stars keep the outer ones as text', '***a***', [text('*'), em('a'), text('*')]],
    ['four stars are text', '****', [text('****')]],
    ['unclosed emphasis is text', '**word', [text('**word')]],
    ['emphasis keeps its inner spaces', '** a **', [em(' a ')]],
    ['markers inside emphasis are text', '**wait [PAUSE] now**', [em('wait [PAUSE] now')]],
    ['pause in any case', 'a [pause] b [Pausa] c', [text('a '), pause, text(' b '), pause, text(' c')]],
    ['pause with inner space is text', '[PAUSE ] [ PAUSE]', [text('[PAUSE ] [ PAUSE]')]],
    ['Spanish note, trimmed', '[nota: mira a cámara]', [note('mira a cámara')]],
    ['note text trimmed on both sides', '[NOTE:  look up  ]', [note('look up')]],
    ['empty note', '[NOTE:]', [note('')]],
    ['note without colon is text', '[NOTE x] [NOTE : x]', [text('[NOTE x] [NOTE : x]')]],
    ['note ends at the first "]"', '[NOTE: a] b]', [note('a'), text(' b]')]],
    ['note may hold "[" and "*"', '[NOTE: [x*] **y**', [note('[x*'), text(' '), em('y')]],
    ['unclosed note is text', 'go [NOTE: never closed', [text('go [NOTE: never closed')]],
    ['unclosed note before a closed one', '[NOTE: a [NOTE: b]', [note('a [NOTE: b')]],
    ['note inside the markup of emphasis text', '**a [NOTE: b** c]', [em('a [NOTE: b'), text(' c]')]],
    ['markers back to back', '[PAUSE][PAUSE]**x**', [pause, pause, em('x')]],
    ['non-breaking spaces are kept as text', 'a\u00a0b', [text('a\u00a0b')]],
  ])('%s', (_name, line, inlines) => {
    expect(parseInline(line)).toEqual(inlines);
  });
});

describe('parseScript', () => {
  const para = (...inlines: Inline[]): ScriptBlock => ({ type: 'paragraph', inlines });
  const heading = (id: string, title: string): ScriptBlock => ({ type: 'heading', id, text: title });

  it.each<[string, string, ScriptBlock[]]>([
    ['empty body', '', []],
    ['blank lines only', '  \n\t\n\u00a0\u3000\n', []],
    ['lines of one paragraph', 'Hello\nworld', [para(text('Hello'), br, text('world'))]],
    ['CR LF is a line break', 'Hello\r\nworld', [para(text('Hello'), br, text('world'))]],
    ['lone CR is a line break', 'Hello\rworld', [para(text('Hello'), br, text('world'))]],
    ['blank line separates paragraphs', 'Hello\n\nworld', [para(text('Hello')), para(text('world'))]],
    ['whitespace-only line separates paragraphs', 'Hello\r\n \t \r\nworld', [para(text('Hello')), para(text('world'))]],
    ['heading with padding and closing hashes', '  ## Opening ##  ', [heading('s0', 'Opening')]],
    ['trailing hash is never part of a title', '## C#', [heading('s0', 'C')]],
    ['inner hash is kept', '## C# basics', [heading('s0', 'C# basics')]],
    ['single closing hash', '## Title #', [heading('s0', 'Title')]],
    ['title made of hashes keeps one', '## ###', [heading('s0', '#')]],
    ['tab after the hashes', '##\tTab', [heading('s0', 'Tab')]],
    ['heading markup is not parsed', '## **Big** [PAUSE]', [heading('s0', '**Big** [PAUSE]')]],
    ['three hashes are text', '### Opening', [para(text('### Opening'))]],
    ['one hash is text', '# Opening', [para(text('# Opening'))]],
    ['no space after hashes is text', '##Opening', [para(text('##Opening'))]],
    ['hashes and spaces only are text', '##   ', [para(text('##   '))]],
    [
      'heading closes a paragraph without a blank line',
      'intro\n## One\nbody\n\n## Two',
      [para(text('intro')), heading('s0', 'One'), para(text('body')), heading('s1', 'Two')],
    ],
    ['emphasis never spans lines', '**a\nb**', [para(text('**a'), br, text('b**'))]],
    ['note-only paragraph', '[NOTE: smile]', [para(note('smile'))]],
  ])('%s', (_name, body, blocks) => {
    expect(parseScript(body)).toEqual(blocks);
  });

  it('never throws and makes only non-empty paragraphs on any text', () => {
    fc.assert(
      fc.property(fc.string({ unit: 'grapheme', maxLength: 200 }), fc.string({ maxLength: 200 }), (a, b) => {
        for (const block of parseScript(a + '\n[NOTE:' + b + '**')) {
          if (block.type === 'paragraph') expect(block.inlines.length).toBeGreaterThan(0);
        }
      }),
    );
  });

  it('keeps every character of a line in its inlines', () => {
    const piece = fc.constantFrom('*', '[', ']', 'a', ' ', 'PAUSE', 'NOTE:', 'é');
    const source = (inline: Inline): string => {
      switch (inline.t) {
        case 'text':
          return inline.v;
        case 'em':
          return `**${inline.v}**`;
        case 'note':
          return `[NOTE:${inline.v}]`;
        case 'pause':
          return '[PAUSE]';
        case 'br':
          return '\n';
      }
    };
    // Notes lose only the spaces they trim, so compare without spaces.
    const squeeze = (s: string) => s.replace(/ /g, '');
    fc.assert(
      fc.property(fc.array(piece, { maxLength: 40 }), (parts) => {
        const line = parts.join('');
        expect(squeeze(parseInline(line).map(source).join(''))).toBe(squeeze(line));
      }),
    );
  });
});

describe('scriptSections', () => {
  it('lists the headings in order with their ids', () => {
    const blocks = parseScript('## Intro\ntext\n## Middle ##\n\nmore\n  ## End');
    expect(scriptSections(blocks)).toEqual([
      { id: 's0', title: 'Intro' },
      { id: 's1', title: 'Middle' },
      { id: 's2', title: 'End' },
    ]);
  });

  it('is empty without headings', () => {
    expect(scriptSections(parseScript('just\n\ntext'))).toEqual([]);
  });
});
