/** Where the edit view's section jump puts the caret and how far it scrolls the field. */

/** The caret's line is shown this many lines from the top. */
const JUMP_LINE = 3;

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

/** The field's scroll offset that shows the line holding `position` as the third from the top. */
export function jumpScrollTop(body: string, position: number, lineHeight: number): number {
  let line = 1;
  for (let at = body.indexOf('\n'); at !== -1 && at < position; at = body.indexOf('\n', at + 1)) line += 1;
  return Math.max(0, (line - JUMP_LINE) * lineHeight);
}
