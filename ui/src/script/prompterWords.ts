/**
 * The prompter word model: every readable word of the script with a running
 * index and a sentence-start flag. The index is a word's identity across the
 * stage, the scroll metrics and the voice word list.
 */
import type { ScriptBlock } from './markup';

export type PrompterItem =
  | { readonly t: 'w'; readonly text: string; readonly em: boolean; readonly i: number; readonly s: boolean }
  | { readonly t: 'sp' }
  | { readonly t: 'txt'; readonly text: string; readonly em: boolean }
  | { readonly t: 'pause' }
  | { readonly t: 'note'; readonly text: string }
  | { readonly t: 'br' };

export type PrompterBlock =
  | { readonly type: 'heading'; readonly text: string }
  | { readonly type: 'paragraph'; readonly items: readonly PrompterItem[] };

export interface PrompterScript {
  readonly blocks: readonly PrompterBlock[];
}

// Items without content are shared: the model is read-only and a long script holds hundreds of thousands of them.
const SPACE: PrompterItem = Object.freeze({ t: 'sp' });
const PAUSE: PrompterItem = Object.freeze({ t: 'pause' });
const BREAK: PrompterItem = Object.freeze({ t: 'br' });

const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;
const SENTENCE_END = new Set(['.', '!', '?', '…']);
const CLOSERS = new Set(['"', "'", '”', '’', '»', ')', ']']);

/** Whether a whitespace-free piece ends a sentence: ".", "!", "?" or "…" before any closing quotes or brackets. */
export function endsSentence(piece: string): boolean {
  let end = piece.length - 1;
  while (end >= 0 && CLOSERS.has(piece[end])) end--;
  return end >= 0 && SENTENCE_END.has(piece[end]);
}

export function buildPrompterWords(blocks: readonly ScriptBlock[]): PrompterScript {
  const out: PrompterBlock[] = [];
  const counter = { next: 0 };
  for (const block of blocks) {
    if (block.type === 'heading') {
      out.push({ type: 'heading', text: block.text });
      continue;
    }
    const items: PrompterItem[] = [];
    let sentenceStart = true;
    for (const inline of block.inlines) {
      if (inline.t === 'text' || inline.t === 'em') {
        sentenceStart = pushPieces(items, inline.v, inline.t === 'em', sentenceStart, counter);
      } else if (inline.t === 'note') {
        items.push({ t: 'note', text: inline.v });
      } else {
        items.push(inline.t === 'pause' ? PAUSE : BREAK);
      }
    }
    if (items.length > 0) out.push({ type: 'paragraph', items });
  }
  return { blocks: out };
}

/**
 * How many words `buildPrompterWords` indexes in these blocks, without
 * building them: the count every reading time is made from, so the editor
 * and the prompter agree.
 */
export function countReadableWords(blocks: readonly ScriptBlock[]): number {
  let count = 0;
  for (const block of blocks) {
    if (block.type !== 'paragraph') continue;
    for (const inline of block.inlines) if (inline.t === 'text' || inline.t === 'em') count += countWordPieces(inline.v);
  }
  return count;
}

function countWordPieces(text: string): number {
  let count = 0;
  let at = 0;
  while (at < text.length) {
    if (isWhiteSpace(text.charCodeAt(at))) {
      at++;
      continue;
    }
    let end = at + 1;
    let asciiAlnum = isAsciiAlnum(text.charCodeAt(at));
    while (end < text.length && !isWhiteSpace(text.charCodeAt(end))) {
      asciiAlnum ||= isAsciiAlnum(text.charCodeAt(end));
      end++;
    }
    if (asciiAlnum || LETTER_OR_DIGIT.test(text.slice(at, end))) count++;
    at = end;
  }
  return count;
}

/** Appends the pieces of one text run; returns the sentence-start flag after them. */
function pushPieces(
  items: PrompterItem[],
  text: string,
  em: boolean,
  sentenceStart: boolean,
  counter: { next: number },
): boolean {
  let flag = sentenceStart;
  let at = 0;
  while (at < text.length) {
    let end = at + 1;
    if (isWhiteSpace(text.charCodeAt(at))) {
      while (end < text.length && isWhiteSpace(text.charCodeAt(end))) end++;
      items.push(SPACE);
      at = end;
      continue;
    }
    let asciiAlnum = isAsciiAlnum(text.charCodeAt(at));
    while (end < text.length && !isWhiteSpace(text.charCodeAt(end))) {
      asciiAlnum ||= isAsciiAlnum(text.charCodeAt(end));
      end++;
    }
    const piece = text.slice(at, end);
    at = end;
    if (asciiAlnum || LETTER_OR_DIGIT.test(piece)) {
      items.push({ t: 'w', text: piece, em, i: counter.next++, s: flag });
      flag = endsSentence(piece);
    } else {
      items.push({ t: 'txt', text: piece, em });
      if (endsSentence(piece)) flag = true;
    }
  }
  return flag;
}

function isAsciiAlnum(code: number): boolean {
  return (code >= 0x30 && code <= 0x39) || (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a);
}

/** The Unicode white-space set plus the byte-order mark, as the rest of the model splits on it. */
export function isWhiteSpace(code: number): boolean {
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}
