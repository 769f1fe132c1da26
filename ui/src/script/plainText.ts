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
