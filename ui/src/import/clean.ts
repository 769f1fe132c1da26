import { cutToUnits } from '../script/units';
import { nextTurn } from './decode';
import { MAX_TEXT_UNITS } from './limits';

export interface CleanedText {
  text: string;
  /** The text was longer than the cut limit and lost its end. */
  truncated: boolean;
}

const LINE_BREAKS = /\r\n?/g;
const UNICODE_LINE_BREAKS = /[\u2028\u2029]/g;
const WIDE_SPACES = /[\u00a0\u2000-\u200a\u202f\u205f\u3000]/g;
const INVISIBLES = /[\u200b-\u200d\u2060\ufeff\u00ad]/g;
// Tab (U+0009) and line feed (U+000A) stay.
const CONTROLS = /[\u0000-\u0008\u000b-\u001f\u007f]/g;
const MANY_BREAKS = /\n{4,}/g;

/**
 * Text from any source made fit for a script: one kind of line break and of
 * space, no invisible or control characters, tabs as four spaces, at most
 * two blank lines in a row, and no longer than the cut limit. Letters,
 * accents, punctuation and single line breaks are kept as they are.
 */
export function cleanPastedText(text: string): CleanedText {
  return cutClean(cleanAll(text));
}

function cleanAll(text: string): string {
  const spaced = text
    .replace(LINE_BREAKS, '\n')
    .replace(UNICODE_LINE_BREAKS, '\n')
    .replace(WIDE_SPACES, ' ')
    .replace(INVISIBLES, '')
    .replace(CONTROLS, '')
    .replace(/\t/g, '    ');
  return trimSpacesBeforeBreaks(spaced).replace(MANY_BREAKS, '\n\n\n');
}

/**
 * Removes the spaces (U+0020) before each line feed. A scan rather than the
 * pattern ‹ +\n›, which would run through a long run of spaces once from
 * each of its spaces when no line feed ends it.
 */
function trimSpacesBeforeBreaks(text: string): string {
  const lines: string[] = [];
  let lineStart = 0;
  for (let lineEnd = text.indexOf('\n'); lineEnd >= 0; lineEnd = text.indexOf('\n', lineStart)) {
    let end = lineEnd;
    while (end > lineStart && text.charCodeAt(end - 1) === 0x20) end -= 1;
    lines.push(text.slice(lineStart, end));
    lineStart = lineEnd + 1;
  }
  lines.push(text.slice(lineStart));
  return lines.join('\n');
}

function cutClean(cleaned: string): CleanedText {
  return { text: cutToUnits(cleaned, MAX_TEXT_UNITS), truncated: cleaned.length > MAX_TEXT_UNITS };
}

/** About this many characters are cleaned per turn of the event loop. */
export const CLEAN_SLICE_CHARS = 1 << 18;

/**
 * `cleanPastedText` for a whole imported file, in slices with a pause
 * between them, so a 50 MB text never holds the window still.
 */
export async function cleanTextInSlices(text: string, sliceChars = CLEAN_SLICE_CHARS): Promise<CleanedText> {
  const cleaner = new SliceCleaner();
  for (let start = 0; start < text.length; start += sliceChars) {
    if (start > 0) await nextTurn();
    if (!cleaner.push(text.slice(start, start + sliceChars))) break;
  }
  return cleaner.finish();
}

/**
 * Cleans text that arrives in pieces exactly as `cleanPastedText` would clean
 * it whole, and stops taking pieces once the cut limit is passed. No rule of
 * the cleaning matches a letter or a digit, and none removes one, so text
 * split right after one cleans alike in two parts; what follows the last such
 * character waits for the next piece.
 */
export class SliceCleaner {
  private readonly cleaned: string[] = [];
  private cleanedUnits = 0;
  private pending = '';

  /** Answers whether more text is wanted. */
  push(piece: string): boolean {
    if (this.full) return false;
    // Only the new piece is searched: looking into the joined text would make
    // the engine copy it whole on every piece that holds no letter or digit.
    const inPiece = afterLastLetterOrDigit(piece);
    const split = inPiece > 0 ? this.pending.length + inPiece : 0;
    this.pending += piece;
    if (split > 0) {
      this.keep(cleanAll(this.pending.slice(0, split)));
      this.pending = this.pending.slice(split);
    }
    return !this.full;
  }

  finish(): CleanedText {
    this.keep(cleanAll(this.pending));
    this.pending = '';
    return cutClean(this.cleaned.join(''));
  }

  private get full(): boolean {
    return this.cleanedUnits > MAX_TEXT_UNITS;
  }

  private keep(text: string): void {
    this.cleaned.push(text);
    this.cleanedUnits += text.length;
  }
}

const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;

/**
 * The index just after the last letter or digit; 0 when there is none. Only
 * single code units are looked at, so a split never falls inside a surrogate
 * pair.
 */
function afterLastLetterOrDigit(text: string): number {
  for (let index = text.length - 1; index >= 0; index -= 1) {
    const unit = text.charCodeAt(index);
    const ascii = unit < 0x80;
    if (ascii ? isAsciiLetterOrDigit(unit) : LETTER_OR_DIGIT.test(text[index])) return index + 1;
  }
  return 0;
}

function isAsciiLetterOrDigit(unit: number): boolean {
  return (unit >= 0x30 && unit <= 0x39) || (unit >= 0x41 && unit <= 0x5a) || (unit >= 0x61 && unit <= 0x7a);
}
