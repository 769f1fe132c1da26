/**
 * A body's blocks kept in step with its edits. An edit touches a paragraph
 * or two, so only the lines from the block before the edit up to the first
 * block boundary after it are parsed again; the blocks around them are kept
 * (the ones after moved by the lines the edit added or removed). Typing
 * into a long script then costs the same as typing into a short one.
 */
import type { ChangeSet, Text } from '@codemirror/state';

import { readBlocks, type ScriptBlock, type SourceBlock } from '../../script/markup';
import { countReadableWords } from '../../script/prompterWords';

interface ParsedBlock extends SourceBlock {
  words: number;
}

export class ParsedBody {
  private blocks: ParsedBlock[];
  private wordCount: number;

  constructor(private text: Text) {
    this.blocks = parsedBlocks(text, 0, 0);
    this.wordCount = sumWords(this.blocks);
  }

  get words(): number {
    return this.wordCount;
  }

  scriptBlocks(): ScriptBlock[] {
    return this.blocks.map((parsed) => parsed.block);
  }

  /** Follows `changes`, which turn the text parsed last into `next`. */
  update(changes: ChangeSet, next: Text): void {
    const span = changedSpan(changes);
    if (span === null) {
      this.text = next;
      return;
    }
    const before = this.text;
    const firstChanged = before.lineAt(span.fromA).number - 1;
    const lastChangedAfter = next.lineAt(span.toB).number - 1;
    const shift = lastChangedAfter - (before.lineAt(span.toA).number - 1);

    // A block kept in front ends at least a line before the edit, so the edit cannot continue it.
    let kept = 0;
    while (kept < this.blocks.length && this.blocks[kept].last + 1 < firstChanged) kept++;
    const head = this.blocks.slice(0, kept);
    const from = kept > 0 ? head[kept - 1].last + 1 : 0;
    const headingsBefore = countHeadings(head);

    // Past the edit, a line that starts outside a paragraph starts outside one in the old text too.
    let stop = next.lines;
    const middle = parsedBlocks(next, from, headingsBefore, (n) => {
      if (n - 1 <= lastChangedAfter) return false;
      stop = n;
      return true;
    });
    const tailFrom = this.blocks.findIndex((parsed, at) => at >= kept && parsed.first >= stop - shift);
    const tail = tailFrom === -1 ? [] : this.blocks.slice(tailFrom);
    const removed = this.blocks.slice(kept, tailFrom === -1 ? this.blocks.length : tailFrom);

    this.blocks = [...head, ...middle, ...renumbered(moved(tail, shift), headingsBefore + countHeadings(middle))];
    this.wordCount += sumWords(middle) - sumWords(removed);
    this.text = next;
  }
}

function parsedBlocks(text: Text, from: number, headingsBefore: number, stopAt?: (n: number) => boolean): ParsedBlock[] {
  const lineAt = (n: number) => text.line(n + 1).text;
  return readBlocks(lineAt, text.lines, from, headingsBefore, stopAt).map((source) => ({ ...source, words: wordsOf(source.block) }));
}

function wordsOf(block: ScriptBlock): number {
  return countReadableWords([block]);
}

/** The stretch holding every change: its start and end before and after. */
function changedSpan(changes: ChangeSet): { fromA: number; toA: number; toB: number } | null {
  let span: { fromA: number; toA: number; toB: number } | null = null;
  changes.iterChangedRanges((fromA, toA, _fromB, toB) => {
    span = span === null ? { fromA, toA, toB } : { fromA: span.fromA, toA, toB };
  });
  return span;
}

function moved(blocks: ParsedBlock[], shift: number): ParsedBlock[] {
  return shift === 0 ? blocks : blocks.map((parsed) => ({ ...parsed, first: parsed.first + shift, last: parsed.last + shift }));
}

// Headings are numbered in order, so the ones after a new or deleted heading take new numbers.
function renumbered(blocks: ParsedBlock[], headingsBefore: number): ParsedBlock[] {
  let headings = headingsBefore;
  return blocks.map((parsed) => {
    if (parsed.block.type !== 'heading') return parsed;
    const id = `s${headings++}`;
    return parsed.block.id === id ? parsed : { ...parsed, block: { ...parsed.block, id } };
  });
}

function countHeadings(blocks: readonly ParsedBlock[]): number {
  return blocks.reduce((count, parsed) => count + (parsed.block.type === 'heading' ? 1 : 0), 0);
}

function sumWords(blocks: readonly ParsedBlock[]): number {
  return blocks.reduce((sum, parsed) => sum + parsed.words, 0);
}
