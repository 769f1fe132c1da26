/** Text cut by length in UTF-16 code units, as the interface counts lengths. */

/**
 * The first `max` UTF-16 code units of `text`, never ending in half a
 * surrogate pair: a lone high surrogate would make the text unencodable as
 * JSON for the core, so every later save of it would fail.
 */
export function cutToUnits(text: string, max: number): string {
  if (text.length <= max) return text;
  const end = max > 0 && isHighSurrogate(text.charCodeAt(max - 1)) ? max - 1 : max;
  return text.slice(0, end);
}

function isHighSurrogate(unit: number): boolean {
  return unit >= 0xd800 && unit <= 0xdbff;
}
