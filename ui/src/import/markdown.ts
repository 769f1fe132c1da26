/**
 * Markdown reduced to script markup: headings of every level become section
 * headings, links and images their text, `__bold__` the script's `**bold**`;
 * code fences, quote markers and rules go. Lists and `*`/`_` emphasis stay.
 *
 * Every rule runs in time linear in the text, whatever the text: no pattern
 * here has two unbounded repeats that could share characters, and links are
 * found by a scanner rather than a pattern, since a pattern would search the
 * rest of the text again from every unclosed "[".
 */

const RULES: readonly ((text: string) => string)[] = [
  (text) => text.replace(/\r\n?/g, '\n'),
  (text) => text.replace(/^```.*$/gm, ''),
  // After the one space or tab the pattern needs, the rest of the line is
  // trimmed in code: its leading white space, and its closing spaces and "#".
  (text) => text.replace(/^[ \t]{0,3}#{1,6}[ \t](.*)$/gm, (_, heading: string) => `## ${headingText(heading)}`),
  (text) => unwrapLinks(text, '![', true),
  (text) => unwrapLinks(text, '[', false),
  (text) => text.replace(/__([^_\n]+)__/g, '**$1**'),
  (text) => text.replace(/`([^`\n]+)`/g, '$1'),
  (text) => text.replace(/^[ \t]{0,3}>[ \t]?/gm, ''),
  (text) => text.replace(/^[ \t]{0,3}(?:-{3,}|\*{3,}|_{3,})[ \t]*$/gm, ''),
];

export function markdownToScript(text: string): string {
  return RULES.reduce((result, rule) => rule(result), text);
}

/** A heading's text without the spaces and tabs before it or the spaces, tabs and "#" after it. */
function headingText(rest: string): string {
  let start = 0;
  while (start < rest.length && isSpaceOrTab(rest[start])) start += 1;
  let end = rest.length;
  while (end > start && (isSpaceOrTab(rest[end - 1]) || rest[end - 1] === '#')) end -= 1;
  return rest.slice(start, end);
}

function isSpaceOrTab(character: string): boolean {
  return character === ' ' || character === '\t';
}

/**
 * Each `opener` label `](` address `)` replaced by its label: the label runs
 * to the first "]" and the address to the first ")", either across lines, as
 * `!\[([^\]]*)\]\([^)]*\)` would find them, leftmost first. Each "]" and ")"
 * is searched for once, whatever the number of openers.
 */
function unwrapLinks(text: string, opener: '![' | '[', emptyLabel: boolean): string {
  const labelEnds = new NextIndex(text, ']');
  const addressEnds = new NextIndex(text, ')');
  const parts: string[] = [];
  let copied = 0;
  for (let from = 0; ; ) {
    const start = text.indexOf(opener, from);
    if (start < 0) break;
    const labelStart = start + opener.length;
    const labelEnd = labelEnds.from(labelStart);
    // No "]" from here on: no later opener can close either.
    if (labelEnd < 0) break;
    if (text[labelEnd + 1] !== '(' || (!emptyLabel && labelEnd === labelStart)) {
      from = start + 1;
      continue;
    }
    const end = addressEnds.from(labelEnd + 2);
    if (end < 0) break;
    parts.push(text.slice(copied, start), text.slice(labelStart, labelEnd));
    copied = from = end + 1;
  }
  parts.push(text.slice(copied));
  return parts.join('');
}

/**
 * The first index of a character at or after a position, for positions that
 * only grow: a position before the last answer gets the same answer unsearched.
 */
class NextIndex {
  private found = -1;
  private searchedFrom = Number.POSITIVE_INFINITY;

  constructor(
    private readonly text: string,
    private readonly character: string,
  ) {}

  from(position: number): number {
    const known = position >= this.searchedFrom && (this.found < 0 || this.found >= position);
    if (!known) {
      this.found = this.text.indexOf(this.character, position);
      this.searchedFrom = position;
    }
    return this.found;
  }
}
