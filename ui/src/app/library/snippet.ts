const NOTE = /\[(?:NOTE|NOTA):[^\]]*\]?/gi;
const EMPHASIS = /\*\*/g;
const HEADING = /##\s*/g;
const SHOWN_UNITS = 140;

/**
 * The line of text under a row's title: the body's start without notes
 * (meant for the reader only) and without markup marks; "—" when nothing
 * is left.
 */
export function rowSnippet(snippet: string): string {
  let text = snippet.replace(NOTE, '').replace(EMPHASIS, '').replace(HEADING, '').slice(0, SHOWN_UNITS);
  // A cut between the halves of a surrogate pair would show a broken character.
  if (/[\uD800-\uDBFF]$/.test(text)) text = text.slice(0, -1);
  return text.trim() === '' ? '—' : text;
}
