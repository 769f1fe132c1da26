import { parseScript } from '../../script/markup';
import { scriptPlainText } from '../../script/plainText';
import { cutToUnits } from '../../script/units';

const SHOWN_UNITS = 140;
/** A note the 160-character snippet cut before its end. */
const OPEN_NOTE = /\[(?:NOTE|NOTA):[^\]]*$/i;

/**
 * The line of text under a row's title: the readable text of the body's
 * start, as the prompter reads it (no headings, notes, pause marks or
 * emphasis marks), its lines run together; "—" when nothing is left.
 */
export function rowSnippet(snippet: string): string {
  const text = cutToUnits(scriptPlainText(parseScript(snippet.replace(OPEN_NOTE, ''))).replace(/\s+/g, ' ').trim(), SHOWN_UNITS);
  return text === '' ? '—' : text;
}
