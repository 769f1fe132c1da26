import { Fragment, memo, useEffect, useState, type ReactNode } from 'react';
import { sameBlock, type Inline, type ScriptBlock } from './markup';
import './ScriptPreview.css';

export interface ScriptPreviewProps {
  blocks: readonly ScriptBlock[];
  /** The interface language's word for a pause marker. */
  pauseLabel: string;
}

/** Blocks added per frame while a long preview is first drawn. */
export const PREVIEW_BLOCKS_PER_FRAME = 250;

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
  return block.type === 'heading' ? (
    <h3 id={`preview-${block.id}`} className="preview-heading">
      {block.text}
    </h3>
  ) : (
    <p className="preview-paragraph">
      {block.inlines.map((inline, at) => (
        <Fragment key={at}>{renderInline(inline, pauseLabel)}</Fragment>
      ))}
    </p>
  );
}, samePreviewBlock);

function samePreviewBlock(before: PreviewBlockProps, after: PreviewBlockProps): boolean {
  return before.pauseLabel === after.pauseLabel && sameBlock(before.block, after.block);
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
