import type { ScriptBlock } from './markup';

/** The readable text of a script: paragraphs only, markers as spaces, one paragraph per line. */
export function scriptPlainText(blocks: readonly ScriptBlock[]): string {
  const paragraphs: string[] = [];
  for (const block of blocks) {
    if (block.type !== 'paragraph') continue;
    const parts: string[] = [];
    for (const inline of block.inlines) {
      parts.push(inline.t === 'text' || inline.t === 'em' ? inline.v : ' ');
    }
    paragraphs.push(parts.join(''));
  }
  return paragraphs.join('\n').replace(/[ \t]{2,}|\t/g, ' ').trim();
}

/** Runs that start with a letter or digit and go on through letters, digits, apostrophes and hyphens. */
const WORD = /[\p{L}\p{N}][\p{L}\p{N}'\u2019-]*/gu;

export function countWords(text: string): number {
  const words = new RegExp(WORD.source, WORD.flags);
  let count = 0;
  while (words.exec(text) !== null) count++;
  return count;
}
