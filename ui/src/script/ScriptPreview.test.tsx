// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { parseScript } from './markup';
import { ScriptPreview } from './ScriptPreview';

afterEach(cleanup);

const preview = (body: string, pauseLabel = 'PAUSE') =>
  render(<ScriptPreview blocks={parseScript(body)} pauseLabel={pauseLabel} />).container.firstElementChild as HTMLElement;

describe('ScriptPreview', () => {
  it('renders headings with section ids and paragraphs in order', () => {
    const root = preview('## Intro ##\nHello\n\n## Next\nBye');
    expect([...root.children].map((el) => `${el.tagName}#${el.id}:${el.textContent}`)).toEqual([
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
        '<span class="mk-note" role="note" aria-label="note">smile</span>',
    );
    expect(screen.getByRole('note', { name: 'note' }).textContent).toBe('smile');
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
    const { container, rerender } = render(<ScriptPreview blocks={parseScript(before)} pauseLabel="PAUSE" />);
    rerender(<ScriptPreview blocks={parseScript(after)} pauseLabel={pauseLabel} />);
    const root = container.firstElementChild as HTMLElement;
    expect([...root.children].map((el) => el.textContent).join('|')).toBe(shown);
  });
});
