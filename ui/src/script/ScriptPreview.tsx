import { Fragment, memo, useEffect, useState, type ReactNode } from 'react';
import { sameBlock, sameInlines, type Inline, type ScriptBlock } from './markup';
import './ScriptPreview.css';

export interface ScriptPreviewProps {
  blocks: readonly ScriptBlock[];
  /** The interface language's word for a pause marker. */
  pauseLabel: string;
}

/** Blocks added per frame while a long preview is first drawn. */
export const PREVIEW_BLOCKS_PER_FRAME = 250;

/**
 * Lines of a paragraph drawn as one piece. A paragraph of more lines (an
 * imported file without blank lines can be one paragraph of thousands) is
 * drawn in pieces that the editor lays out only when in sight.
 */
export const PREVIEW_LINES_PER_PIECE = 100;

/**
 * The rendered preview of a script; headings carry "preview-" ids for the
 * section menu. A fresh parse of a long script gives new blocks on every
 * change, so each block is redrawn only when its content differs: typing
 * touches one paragraph, not the whole preview. A preview of many blocks is
 * first drawn a few hundred blocks a frame, so opening a long script never
 * stops the window for all of them at once.
 */
export const ScriptPreview = memo(function ScriptPreview({ blocks, pauseLabel }: ScriptPreviewProps) {
  const drawn = useDrawnCount(blocks.length);
  return (
    <div className="script-preview">
      {blocks.slice(0, drawn).map((block, index) => (
        <PreviewBlock key={index} block={block} pauseLabel={pauseLabel} />
      ))}
    </div>
  );
});

// How many blocks to draw: a frame's share more each frame until all are
// drawn, then every block, however many later changes add.
function useDrawnCount(total: number): number {
  const [drawn, setDrawn] = useState(PREVIEW_BLOCKS_PER_FRAME);
  const growing = drawn < total;
  useEffect(() => {
    if (!growing) return;
    const frame = requestAnimationFrame(() =>
      setDrawn((count) => (count + PREVIEW_BLOCKS_PER_FRAME >= total ? Number.POSITIVE_INFINITY : count + PREVIEW_BLOCKS_PER_FRAME)),
    );
    return () => cancelAnimationFrame(frame);
  }, [growing, drawn, total]);
  return drawn;
}

interface PreviewBlockProps {
  block: ScriptBlock;
  pauseLabel: string;
}

const PreviewBlock = memo(function PreviewBlock({ block, pauseLabel }: PreviewBlockProps) {
  if (block.type === 'heading') {
    return (
      <h3 id={`preview-${block.id}`} className="preview-heading">
        {block.text}
      </h3>
    );
  }
  const pieces = linePieces(block.inlines);
  return (
    <p className="preview-paragraph">
      {pieces.length === 1
        ? renderInlines(block.inlines, pauseLabel)
        : pieces.map((piece, at) => <PreviewLines key={at} inlines={piece} pauseLabel={pauseLabel} />)}
    </p>
  );
}, samePreviewBlock);

function samePreviewBlock(before: PreviewBlockProps, after: PreviewBlockProps): boolean {
  return before.pauseLabel === after.pauseLabel && sameBlock(before.block, after.block);
}

interface PreviewLinesProps {
  inlines: readonly Inline[];
  pauseLabel: string;
}

// A piece of a long paragraph; a change elsewhere in the paragraph leaves it alone.
const PreviewLines = memo(
  function PreviewLines({ inlines, pauseLabel }: PreviewLinesProps) {
    return <span className="preview-lines">{renderInlines(inlines, pauseLabel)}</span>;
  },
  (before, after) => before.pauseLabel === after.pauseLabel && sameInlines(before.inlines, after.inlines),
);

// The paragraph's inlines cut after every so many line breaks; the break at a
// cut is left out, as each piece starts a line of its own.
function linePieces(inlines: readonly Inline[]): Inline[][] {
  const pieces: Inline[][] = [[]];
  let lines = 1;
  for (const inline of inlines) {
    if (inline.t === 'br' && lines % PREVIEW_LINES_PER_PIECE === 0) {
      pieces.push([]);
    } else {
      pieces[pieces.length - 1].push(inline);
    }
    if (inline.t === 'br') lines += 1;
  }
  return pieces;
}

function renderInlines(inlines: readonly Inline[], pauseLabel: string): ReactNode {
  return inlines.map((inline, at) => <Fragment key={at}>{renderInline(inline, pauseLabel)}</Fragment>);
}

function renderInline(inline: Inline, pauseLabel: string): ReactNode {
  switch (inline.t) {
    case 'text':
      return inline.v;
    case 'em':
      return <strong className="mk-em">{inline.v}</strong>;
    case 'pause':
      return <span className="mk-pause">{pauseLabel}</span>;
    case 'note':
      return (
        <span className="mk-note" role="note" aria-label="note">
          {inline.v}
        </span>
      );
    case 'br':
      return <br />;
  }
}
