/** How the tag field's text becomes tags. */

export interface TagFieldSplit {
  /** Complete names to add, trimmed, empty pieces left out. */
  add: string[];
  /** What stays in the field. */
  rest: string;
}

/**
 * A comma completes every piece before the last one: ‹a, b, c› adds a and
 * b and leaves ‹ c› in the field. Text without a comma stays as it is.
 */
export function splitTagField(text: string): TagFieldSplit {
  const last = text.lastIndexOf(',');
  if (last < 0) return { add: [], rest: text };
  const add = text
    .slice(0, last)
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
  return { add, rest: text.slice(last + 1) };
}

/** The name Enter or leaving the field adds: the trimmed text without a trailing comma; null when empty. */
export function finalTagName(text: string): string | null {
  const trimmed = text.trim();
  let end = trimmed.length;
  while (end > 0 && trimmed[end - 1] === ',') end -= 1;
  const name = trimmed.slice(0, end).trim();
  return name === '' ? null : name;
}
