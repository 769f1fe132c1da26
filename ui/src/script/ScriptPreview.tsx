import { Fragment, memo, useEffect, useMemo, useState, type CSSProperties, type ReactNode } from 'react';
import { sameBlock, type Inline, type ScriptBlock } from './markup';
import './ScriptPreview.css';

export interface ScriptPreviewProps {
  blocks: readonly ScriptBlock[];
  /** The interface language's word for a pause marker. */
  pauseLabel: string;
  /** The accessible name of a note. */
  noteLabel: string;
}

/**
 * Characters drawn per frame while a long preview is first drawn (a line
 * break or a pause marker counts as one): the drawing costs by the text's
 * length, whether it comes as many short blocks or a few long ones.
 */
export const PREVIEW_CHARS_PER_FRAME = 20_000;

/**
 * Lines of a paragraph drawn as one piece. An imported file without blank
 * lines can be one paragraph of thousands of lines: it is drawn as pieces,
 * which the frames share out and the editor lays out only when in sight.
 */
export const PREVIEW_LINES_PER_PIECE = 50;

/**
 * Pieces kept together as one group. The editor skips laying out and
 * drawing a group out of sight; the engine then tracks a few dozen groups
 * on each frame rather than every paragraph of a long script.
 */
export const PREVIEW_PIECES_PER_GROUP = 32;

/**
 * The rendered preview of a script; headings carry "preview-" ids for the
 * section menu. A fresh parse of a long script gives new blocks on every
 * change, so each piece is redrawn only when its content differs: typing
 * touches one paragraph, not the whole preview. A long preview is first drawn
 * a share per frame, so opening a long script never stops the window for all
 * of it at once.
 */
export const ScriptPreview = memo(function ScriptPreview({ blocks, pauseLabel, noteLabel }: ScriptPreviewProps) {
  const pieces = useMemo(() => previewPieces(blocks), [blocks]);
  const drawn = useDrawnCount(pieces);
  return (
    <div className="script-preview">
      {groupsOf(pieces.slice(0, drawn)).map((group, at) => (
        <div key={at} className="preview-group" style={{ '--preview-group-height': `${estimatedHeightRem(group)}rem` } as CSSProperties}>
          {group.map((piece) => (
            <PreviewBlock key={piece.key} block={piece.block} continues={piece.continues} pauseLabel={pauseLabel} noteLabel={noteLabel} />
          ))}
        </div>
      ))}
    </div>
  );
});

interface Piece {
  key: string;
  block: ScriptBlock;
  /** The paragraph goes on in the next piece. */
  continues: boolean;
}

// Each heading and paragraph, a paragraph of many lines cut after every so
// many line breaks (the break at a cut is left out: a piece starts a line).
function previewPieces(blocks: readonly ScriptBlock[]): Piece[] {
  const pieces: Piece[] = [];
  blocks.forEach((block, index) => {
    const parts = block.type === 'paragraph' ? lineParts(block.inlines) : null;
    if (!parts || parts.length === 1) {
      pieces.push({ key: `${index}`, block, continues: false });
      return;
    }
    parts.forEach((inlines, at) =>
      pieces.push({ key: at === 0 ? `${index}` : `${index}.${at}`, block: { type: 'paragraph', inlines }, continues: at < parts.length - 1 }),
    );
  });
  return pieces;
}

function lineParts(inlines: readonly Inline[]): Inline[][] {
  const parts: Inline[][] = [[]];
  let lines = 1;
  for (const inline of inlines) {
    if (inline.t !== 'br') parts[parts.length - 1].push(inline);
    else if (lines++ % PREVIEW_LINES_PER_PIECE === 0) parts.push([]);
    else parts[parts.length - 1].push(inline);
  }
  return parts;
}

function groupsOf(pieces: readonly Piece[]): Piece[][] {
  const groups: Piece[][] = [];
  for (let at = 0; at < pieces.length; at += PREVIEW_PIECES_PER_GROUP) groups.push(pieces.slice(at, at + PREVIEW_PIECES_PER_GROUP));
  return groups;
}

// A group's height before it is first drawn, so the scroll bar's length is
// near the truth: a heading, a paragraph, and a piece of fifty lines (2rem
// each at the preview's size).
const ESTIMATED_REM = { heading: 4, paragraph: 8, piece: 100 };

function estimatedHeightRem(group: readonly Piece[]): number {
  let rem = 0;
  for (const piece of group) rem += piece.block.type === 'heading' ? ESTIMATED_REM.heading : piece.continues ? ESTIMATED_REM.piece : ESTIMATED_REM.paragraph;
  return rem;
}

const inlineLength = (inline: Inline) => ('v' in inline ? inline.v.length : 1);

function weight({ block }: Piece): number {
  if (block.type === 'heading') return block.text.length;
  let length = 0;
  for (const inline of block.inlines) length += inlineLength(inline);
  return length;
}

// Where the share of a frame that starts at piece `from` ends: at least one piece.
function shareEnd(pieces: readonly Piece[], from: number): number {
  let end = from;
  let drawn = 0;
  while (end < pieces.length) {
    const next = weight(pieces[end]);
    if (end > from && drawn + next > PREVIEW_CHARS_PER_FRAME) break;
    drawn += next;
    end += 1;
  }
  return end;
}

function drawnAfterShare(pieces: readonly Piece[], from: number): number {
  const end = shareEnd(pieces, from);
  return end >= pieces.length ? Number.POSITIVE_INFINITY : end;
}

// How many pieces to draw: a share at once, a share more each frame until
// all are drawn, then every piece, however many later changes add. Blocks
// that arrive after an empty first draw (a long script's parse comes from a
// worker) are shared out the same way.
function useDrawnCount(pieces: readonly Piece[]): number {
  const [drawnByFrames, setDrawnByFrames] = useState(0);
  const drawn = Math.max(drawnByFrames, drawnAfterShare(pieces, 0));
  const growing = drawn < pieces.length;
  useEffect(() => {
    if (!growing) return;
    const frame = requestAnimationFrame(() => setDrawnByFrames(drawnAfterShare(pieces, drawn)));
    return () => cancelAnimationFrame(frame);
  }, [growing, drawn, pieces]);
  return drawn;
}

interface PreviewBlockProps {
  block: ScriptBlock;
  continues: boolean;
  pauseLabel: string;
  noteLabel: string;
}

const PreviewBlock = memo(function PreviewBlock({ block, continues, pauseLabel, noteLabel }: PreviewBlockProps) {
  return block.type === 'heading' ? (
    <h3 id={`preview-${block.id}`} className="preview-heading">
      {block.text}
    </h3>
  ) : (
    <p className={continues ? 'preview-paragraph preview-paragraph--continues' : 'preview-paragraph'}>
      {block.inlines.map((inline, at) => (
        <Fragment key={at}>{renderInline(inline, pauseLabel, noteLabel)}</Fragment>
      ))}
    </p>
  );
}, samePreviewBlock);

function samePreviewBlock(before: PreviewBlockProps, after: PreviewBlockProps): boolean {
  return before.pauseLabel === after.pauseLabel && before.noteLabel === after.noteLabel && before.continues === after.continues && sameBlock(before.block, after.block);
}

function renderInline(inline: Inline, pauseLabel: string, noteLabel: string): ReactNode {
  switch (inline.t) {
    case 'text':
      return inline.v;
    case 'em':
      return <strong className="mk-em">{inline.v}</strong>;
    case 'pause':
      return <span className="mk-pause">{pauseLabel}</span>;
    case 'note':
      return (
        <span className="mk-note" role="note" aria-label={noteLabel}>
          {inline.v}
        </span>
      );
    case 'br':
      return <br />;
  }
}
