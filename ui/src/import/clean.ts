import { cutToUnits } from '../script/units';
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
const SPACES_BEFORE_BREAK = / +\n/g;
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
  return text
    .replace(LINE_BREAKS, '\n')
    .replace(UNICODE_LINE_BREAKS, '\n')
    .replace(WIDE_SPACES, ' ')
    .replace(INVISIBLES, '')
    .replace(CONTROLS, '')
    .replace(/\t/g, '    ')
    .replace(SPACES_BEFORE_BREAK, '\n')
    .replace(MANY_BREAKS, '\n\n\n');
}

function cutClean(cleaned: string): CleanedText {
  return { text: cutToUnits(cleaned, MAX_TEXT_UNITS), truncated: cleaned.length > MAX_TEXT_UNITS };
}

/** About this many characters are cleaned per turn of the event loop. */
export const CLEAN_SLICE_CHARS = 1 << 20;

// A slice ends after a line feed that a letter or digit follows: no rule of
// the cleaning reaches across such a point, so slices clean alike alone.
const SAFE_SPLIT = /\n(?=[\p{L}\p{N}])/gu;

/**
 * `cleanPastedText` for a whole imported file, in slices with a pause
 * between them, so a 50 MB text never holds the window still.
 */
export async function cleanTextInSlices(text: string, sliceChars = CLEAN_SLICE_CHARS): Promise<CleanedText> {
  const parts: string[] = [];
  let start = 0;
  while (start < text.length) {
    let end = text.length;
    if (text.length - start > sliceChars) {
      SAFE_SPLIT.lastIndex = start + sliceChars;
      end = SAFE_SPLIT.exec(text) === null ? text.length : SAFE_SPLIT.lastIndex;
    }
    parts.push(cleanAll(text.slice(start, end)));
    start = end;
    if (start < text.length) await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return cutClean(parts.join(''));
}
