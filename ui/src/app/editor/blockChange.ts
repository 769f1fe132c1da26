/**
 * The preview's blocks travel from the text worker as a change to the ones
 * sent before: typing touches a block or two, so the window receives those
 * and keeps its other blocks as they are (the preview redraws nothing else).
 */
import { sameBlock, type ScriptBlock } from '../../script/markup';

/** Keep the first `from` blocks and the last `keptAtEnd`, with `blocks` between them. */
export interface BlockChange {
  from: number;
  keptAtEnd: number;
  blocks: ScriptBlock[];
}

/** The change from `before` to `after`; a null `before` (nothing sent yet) replaces every block. */
export function blockChangeBetween(before: readonly ScriptBlock[] | null, after: readonly ScriptBlock[]): BlockChange {
  if (before === null) return { from: 0, keptAtEnd: 0, blocks: [...after] };
  const shorter = Math.min(before.length, after.length);
  let from = 0;
  while (from < shorter && sameBlock(before[from], after[from])) from++;
  let keptAtEnd = 0;
  while (keptAtEnd < shorter - from && sameBlock(before[before.length - 1 - keptAtEnd], after[after.length - 1 - keptAtEnd])) keptAtEnd++;
  return { from, keptAtEnd, blocks: after.slice(from, after.length - keptAtEnd) };
}

export function applyBlockChange(blocks: readonly ScriptBlock[], change: BlockChange): ScriptBlock[] {
  return [...blocks.slice(0, change.from), ...change.blocks, ...blocks.slice(blocks.length - change.keptAtEnd)];
}
