/** Where the edit view's section jump puts the caret, and which line of the field shows it. */

/** The caret's line is shown this many lines from the top. */
export const JUMP_LINE = 3;

/**
 * The first line start followed by optional white space, "##", white space
 * and the title exactly as written (no character of it is a pattern), or
 * null when there is none.
 */
export function findSectionHeading(body: string, title: string): number | null {
  const literal = title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const match = new RegExp(`^(?=\\s*##\\s+${literal})`, 'm').exec(body);
  return match === null ? null : match.index;
}
