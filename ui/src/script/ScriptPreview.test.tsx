// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { parseScript } from './markup';
import { PREVIEW_CHARS_PER_FRAME, PREVIEW_LINES_PER_PIECE, PREVIEW_PIECES_PER_GROUP, ScriptPreview } from './ScriptPreview';

afterEach(cleanup);

const preview = (body: string, pauseLabel = 'PAUSE') =>
  render(<ScriptPreview blocks={parseScript(body)} pauseLabel={pauseLabel} noteLabel="Note" />).container.firstElementChild as HTMLElement;

/** The headings and paragraph pieces drawn, through their groups. */
const drawnBlocks = (root: Element) => [...root.querySelectorAll(':scope > .preview-group > *')];

describe('ScriptPreview', () => {
  it('renders headings with section ids and paragraphs in order', () => {
    const root = preview('## Intro ##\nHello\n\n## Next\nBye');
    expect(drawnBlocks(root).map((el) => `${el.tagName}#${el.id}:${el.textContent}`)).toEqual([
      'H3#preview-s0:Intro',
      'P#:Hello',
      'H3#preview-s1:Next',
      'P#:Bye',
    ]);
  });

  it('renders each inline kind', () => {
    const root = preview('Say **this** [PAUSE] now\nthen [NOTE: smile]', 'PAUSA');
    const paragraph = root.querySelector('p')!;
    expect(paragraph.innerHTML).toBe(
      'Say <strong class="mk-em">this</strong> <span class="mk-pause">PAUSA</span> now<br>then ' +
        '<span class="mk-note" role="note" aria-label="Note">smile</span>',
    );
    expect(screen.getByRole('note', { name: 'Note' }).textContent).toBe('smile');
  });

  it('shows markup-looking and HTML-looking text literally', () => {
    const root = preview('<b>x</b> ***a*** [PAUSE ]');
    expect(root.querySelector('p')!.textContent).toBe('<b>x</b> *a* [PAUSE ]');
    expect(root.querySelector('b')).toBeNull();
  });

  it('renders nothing inside the column for an empty body', () => {
    expect(preview('').children).toHaveLength(0);
  });

  // Blocks are redrawn only when they differ, so every difference must show.
  it.each([
    ['a paragraph\'s text', 'One\n\nTwo', 'One\n\nTwo!', 'PAUSE', 'One|Two!'],
    ['emphasis becoming text', 'Say **it**', 'Say **it*', 'PAUSE', 'Say **it*'],
    ['a note becoming emphasis', 'A [NOTE: x]', 'A **x**', 'PAUSE', 'A x'],
    ['a heading title', '## Intro\nHi', '## Intro 2\nHi', 'PAUSE', 'Intro 2|Hi'],
    ['the pause label', 'Wait [PAUSE]', 'Wait [PAUSE]', 'PAUSA', 'Wait PAUSA'],
  ])('redraws a block after a change of %s', (_, before, after, pauseLabel, shown) => {
    const { container, rerender } = render(<ScriptPreview blocks={parseScript(before)} pauseLabel="PAUSE" noteLabel="Note" />);
    rerender(<ScriptPreview blocks={parseScript(after)} pauseLabel={pauseLabel} noteLabel="Note" />);
    const root = container.firstElementChild as HTMLElement;
    expect(drawnBlocks(root).map((el) => el.textContent).join('|')).toBe(shown);
  });

  // Paragraphs of exactly 100 characters each.
  const paragraphs = (count: number, length = 100) =>
    Array.from({ length: count }, (_, at) => `${at + 1}.`.padStart(length, 'x')).join('\n\n');
  const frames = async (count: number) => {
    for (let frame = 0; frame < count; frame += 1) await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
  };
  const perShare = PREVIEW_CHARS_PER_FRAME / 100;

  it('draws a preview of many blocks a share per frame, then follows every later change at once', async () => {
    const total = perShare * 2 + 10;
    const body = paragraphs(total);
    const { container, rerender } = render(<ScriptPreview blocks={parseScript(body)} pauseLabel="PAUSE" noteLabel="Note" />);
    const root = () => container.firstElementChild as HTMLElement;
    expect(drawnBlocks(root())).toHaveLength(perShare);
    await frames(3);
    expect(drawnBlocks(root())).toHaveLength(total);
    expect(drawnBlocks(root()).at(-1)!.textContent).toMatch(new RegExp(`x${total}\\.$`));
    rerender(<ScriptPreview blocks={parseScript(`${body}\n\nOne more.`)} pauseLabel="PAUSE" noteLabel="Note" />);
    expect(drawnBlocks(root()).at(-1)!.textContent).toBe('One more.');
  });

  it('shares out a long preview whose blocks arrive after an empty first draw', async () => {
    const { container, rerender } = render(<ScriptPreview blocks={[]} pauseLabel="PAUSE" noteLabel="Note" />);
    const root = () => container.firstElementChild as HTMLElement;
    rerender(<ScriptPreview blocks={parseScript(paragraphs(perShare * 2))} pauseLabel="PAUSE" noteLabel="Note" />);
    expect(drawnBlocks(root())).toHaveLength(perShare);
    await frames(3);
    expect(drawnBlocks(root())).toHaveLength(perShare * 2);
  });

  it('shares out a few long paragraphs by their length, not their number (a page of a PDF each)', async () => {
    const { container } = render(<ScriptPreview blocks={parseScript(paragraphs(10, PREVIEW_CHARS_PER_FRAME / 4))} pauseLabel="PAUSE" noteLabel="Note" />);
    const root = () => container.firstElementChild as HTMLElement;
    expect(drawnBlocks(root())).toHaveLength(4);
    await frames(4);
    expect(drawnBlocks(root())).toHaveLength(10);
  });

  // Each group's estimated height stands for it until it is first shown.
  it('keeps the blocks in groups in reading order, each with the estimated height of what it holds', () => {
    const body = ['## Intro', ...Array.from({ length: PREVIEW_PIECES_PER_GROUP + 2 }, (_, at) => `Paragraph ${at + 1}.`)].join('\n\n');
    const root = preview(body);
    const groups = [...root.children];
    expect(groups.map((group) => group.className)).toEqual(['preview-group', 'preview-group']);
    expect(groups.map((group) => group.children.length)).toEqual([PREVIEW_PIECES_PER_GROUP, 3]);
    expect(groups.map((group) => (group as HTMLElement).style.getPropertyValue('--preview-group-height'))).toEqual([
      `${4 + (PREVIEW_PIECES_PER_GROUP - 1) * 8}rem`,
      '24rem',
    ]);
    expect(drawnBlocks(root).map((el) => el.textContent)).toEqual([
      'Intro',
      ...Array.from({ length: PREVIEW_PIECES_PER_GROUP + 2 }, (_, at) => `Paragraph ${at + 1}.`),
    ]);
  });

  it('draws a paragraph of many lines as pieces that each start a line, shared out over frames', async () => {
    // Lines of about ten characters: the paragraph is twice a frame's share.
    const lines = Array.from({ length: PREVIEW_CHARS_PER_FRAME / 5 }, (_, at) => `Line **${at + 1}**`);
    const { container, rerender } = render(<ScriptPreview blocks={parseScript(lines.join('\n'))} pauseLabel="PAUSE" noteLabel="Note" />);
    const pieces = () => [...container.querySelectorAll('p')];
    const count = lines.length / PREVIEW_LINES_PER_PIECE;
    expect(pieces().length).toBeLessThan(count);
    await frames(6);
    expect(pieces()).toHaveLength(count);
    expect(pieces().map((piece) => piece.querySelectorAll('br').length)).toEqual(Array(count).fill(PREVIEW_LINES_PER_PIECE - 1));
    expect(pieces().map((piece) => piece.textContent).join('')).toBe(lines.join('').replaceAll('**', ''));
    expect(pieces().filter((piece) => piece.classList.contains('preview-paragraph--continues'))).toHaveLength(count - 1);
    rerender(<ScriptPreview blocks={parseScript([...lines, 'One more'].join('\n'))} pauseLabel="PAUSE" noteLabel="Note" />);
    expect(pieces()).toHaveLength(count + 1);
    expect(pieces().at(-1)!.textContent).toBe('One more');
  });
});
