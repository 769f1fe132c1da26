/** Where the edit view's section jump puts the caret, and which line of the field shows it. */

/** The caret's line is shown this many lines from the top. */
export const JUMP_LINE = 3;

const WHITE_SPACE = /\s*/y;
// Where a pattern's "^" may match: after any line terminator, not only a line feed.
const LINE_TERMINATOR = /[\n\r\u2028\u2029]/g;

/**
 * The first line start (after any line terminator) followed by optional
 * white space (blank lines included), "##", white space and the title exactly as written, or null
 * when there is none. A scan that looks at each character a bounded number
 * of times, so a body of many blank lines costs no more than its length.
 */
export function findSectionHeading(body: string, title: string): number | null {
  for (let lineStart = 0; ; ) {
    const marks = afterWhiteSpace(body, lineStart);
    if (body.startsWith('##', marks) && titleFollows(body, marks + 2, title)) return lineStart;
    // Every line start up to `marks` skips to the same marks, so the next one to try is past them.
    LINE_TERMINATOR.lastIndex = marks;
    if (LINE_TERMINATOR.exec(body) === null) return null;
    lineStart = LINE_TERMINATOR.lastIndex;
  }
}

/** Whether white space (at least one character) and then the title follow `from`. */
function titleFollows(body: string, from: number, title: string): boolean {
  // White space the title starts with is taken from the end of the run.
  const titleAt = afterWhiteSpace(body, from) - (title.length - title.trimStart().length);
  return titleAt > from && body.startsWith(title, titleAt);
}

function afterWhiteSpace(text: string, from: number): number {
  WHITE_SPACE.lastIndex = from;
  WHITE_SPACE.exec(text);
  return WHITE_SPACE.lastIndex;
}
