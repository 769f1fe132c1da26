/**
 * The script markup: "## " section headings, **emphasis**, [PAUSE]/[PAUSA]
 * markers and [NOTE: …]/[NOTA: …] notes. Any text is a valid script;
 * markup characters that form no construct stay as text.
 */

export type Inline =
  | { t: 'text'; v: string }
  | { t: 'em'; v: string }
  | { t: 'pause' }
  | { t: 'note'; v: string }
  | { t: 'br' };

export type ScriptBlock =
  | { type: 'heading'; id: string; text: string }
  | { type: 'paragraph'; inlines: Inline[] };

export interface Section {
  id: string;
  title: string;
}

const PAUSE_MARKERS = ['[pause]', '[pausa]'];
const NOTE_OPENERS = ['[note:', '[nota:'];
const PAUSE_LENGTH = 7;
const NOTE_OPENER_LENGTH = 6;

interface InlineMatch {
  inline: Inline;
  end: number;
}

/** Splits one source line into its inline pieces, scanning once from left to right. */
export function parseInline(line: string): Inline[] {
  const inlines: Inline[] = [];
  const notes = new NoteCloser(line);
  let textFrom = 0;
  let at = 0;
  while (at < line.length) {
    const code = line.charCodeAt(at);
    // Every construct starts with "[" or "*".
    const match = code === 0x5b || code === 0x2a ? matchAt(line, at, notes) : null;
    if (match === null) {
      at++;
      continue;
    }
    if (at > textFrom) inlines.push({ t: 'text', v: line.slice(textFrom, at) });
    inlines.push(match.inline);
    textFrom = at = match.end;
  }
  if (textFrom < line.length) inlines.push({ t: 'text', v: line.slice(textFrom) });
  return inlines;
}

/** The construct starting at `at`, tried in the order pause, note, emphasis. */
function matchAt(line: string, at: number, notes: NoteCloser): InlineMatch | null {
  const ch = line[at];
  if (ch === '[') {
    const opener = line.slice(at, at + PAUSE_LENGTH).toLowerCase();
    if (PAUSE_MARKERS.includes(opener)) return { inline: { t: 'pause' }, end: at + PAUSE_LENGTH };
    if (!NOTE_OPENERS.includes(opener.slice(0, NOTE_OPENER_LENGTH))) return null;
    const bodyFrom = at + NOTE_OPENER_LENGTH;
    const close = notes.closeFrom(bodyFrom);
    if (close === -1) return null;
    return { inline: { t: 'note', v: line.slice(bodyFrom, close).trim() }, end: close + 1 };
  }
  if (ch === '*' && line[at + 1] === '*') {
    const close = emphasisClose(line, at + 2);
    if (close === -1) return null;
    return { inline: { t: 'em', v: line.slice(at + 2, close) }, end: close + 2 };
  }
  return null;
}

/**
 * Finds the "]" that ends a note. Remembers the last answer so that a line
 * full of unclosed openers is still searched only once.
 */
class NoteCloser {
  private close = -2;

  constructor(private readonly line: string) {}

  closeFrom(from: number): number {
    if (this.close !== -1 && this.close < from) this.close = this.line.indexOf(']', from);
    return this.close;
  }
}

/** Where the "**" closing emphasis text that starts at `from` sits, or -1. */
function emphasisClose(line: string, from: number): number {
  let end = from;
  while (end < line.length) {
    const ch = line[end];
    if (ch === '*' || ch === '\n' || ch === '\r') break;
    end++;
  }
  if (end === from || line[end] !== '*' || line[end + 1] !== '*') return -1;
  return end;
}

const HEADING_OPENER = /^\s*##\s+(?=\S)/;
const NON_BLANK = /\S/;

/** The title of a heading line, or null when the line is not a heading. */
function headingTitle(line: string): string | null {
  if (!line.includes('##')) return null;
  const opener = HEADING_OPENER.exec(line);
  if (opener === null) return null;
  const rest = line.slice(opener[0].length);
  // Trailing "#" characters close the heading and are never part of its title;
  // a title made only of "#" keeps its first one, since a title is never empty.
  const title = trimTrailingHashes(rest.trimEnd()).trimEnd();
  return title === '' ? rest[0] : title;
}

function trimTrailingHashes(text: string): string {
  let end = text.length;
  while (end > 0 && text[end - 1] === '#') end--;
  return text.slice(0, end);
}

/** Parses a body into headings and paragraphs, in source order. */
export function parseScript(body: string): ScriptBlock[] {
  const lines = body.replace(/\r\n?/g, '\n').split('\n');
  return readBlocks((n) => lines[n], lines.length, 0, 0).map((source) => source.block);
}

/** A block with the source lines it spans (numbered from 0, both included). */
export interface SourceBlock {
  block: ScriptBlock;
  first: number;
  last: number;
}

/**
 * Reads the blocks of lines `from` up to `lineCount`, starting outside any
 * paragraph, headings numbered from `headingsBefore`. At each later line
 * that starts outside a paragraph (the line before was blank or a heading)
 * `stopAt` may end the reading there, so a caller can reparse one stretch
 * of a body and keep the blocks around it.
 */
export function readBlocks(
  lineAt: (n: number) => string,
  lineCount: number,
  from: number,
  headingsBefore: number,
  stopAt: (n: number) => boolean = () => false,
): SourceBlock[] {
  const blocks: SourceBlock[] = [];
  let paragraph: { inlines: Inline[]; first: number } | null = null;
  let headings = headingsBefore;
  const close = (last: number) => {
    if (paragraph !== null && paragraph.inlines.length > 0) {
      blocks.push({ block: { type: 'paragraph', inlines: paragraph.inlines }, first: paragraph.first, last });
    }
    paragraph = null;
  };
  for (let n = from; n < lineCount; n++) {
    if (paragraph === null && n > from && stopAt(n)) return blocks;
    const line = lineAt(n);
    const title = headingTitle(line);
    if (title !== null) {
      close(n - 1);
      blocks.push({ block: { type: 'heading', id: `s${headings++}`, text: title }, first: n, last: n });
    } else if (line.length === 0 || !NON_BLANK.test(line)) {
      close(n - 1);
    } else if (paragraph === null) {
      paragraph = { inlines: parseInline(line), first: n };
    } else {
      paragraph.inlines.push({ t: 'br' });
      for (const inline of parseInline(line)) paragraph.inlines.push(inline);
    }
  }
  close(lineCount - 1);
  return blocks;
}

export function scriptSections(blocks: readonly ScriptBlock[]): Section[] {
  const sections: Section[] = [];
  for (const block of blocks) {
    if (block.type === 'heading') sections.push({ id: block.id, title: block.text });
  }
  return sections;
}

/** Whether two blocks read and render the same. */
export function sameBlock(a: ScriptBlock, b: ScriptBlock): boolean {
  if (a === b) return true;
  if (a.type === 'heading' || b.type === 'heading') {
    return a.type === 'heading' && b.type === 'heading' && a.id === b.id && a.text === b.text;
  }
  return a.inlines.length === b.inlines.length && a.inlines.every((inline, i) => sameInline(inline, b.inlines[i]));
}

function sameInline(a: Inline, b: Inline): boolean {
  return a.t === b.t && ('v' in a ? a.v : undefined) === ('v' in b ? b.v : undefined);
}
