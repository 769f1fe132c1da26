import { cutToUnits } from '../../script/units';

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
  const text = cutToUnits(snippet.replace(NOTE, '').replace(EMPHASIS, '').replace(HEADING, ''), SHOWN_UNITS);
  return text.trim() === '' ? '—' : text;
}
