/** What an import accepts: the file kinds, their size and the length of the text they become. */

/** The extensions the file chooser offers, in its order; any other file is refused. */
export const ACCEPTED_EXTENSIONS = ['.txt', '.md', '.markdown', '.docx', '.pdf'] as const;

export type AcceptedExtension = (typeof ACCEPTED_EXTENSIONS)[number];

/** 50 MiB; the message calls it 50 MB. Checked before a byte is read. */
export const MAX_IMPORT_BYTES = 52_428_800;

/** Imported or pasted text is cut to this many UTF-16 code units. */
export const MAX_TEXT_UNITS = 2_000_000;

/**
 * The name's last dot and what follows it, lower-cased, when at least one
 * character follows and none of them is a dot; null otherwise (‹notes›,
 * ‹notes.›). So ‹.md› has the extension ‹.md›.
 */
export function fileExtension(name: string): string | null {
  const dot = name.lastIndexOf('.');
  if (dot < 0 || dot === name.length - 1) return null;
  return name.slice(dot).toLowerCase();
}

export function isAcceptedExtension(extension: string | null): extension is AcceptedExtension {
  return (ACCEPTED_EXTENSIONS as readonly (string | null)[]).includes(extension);
}

/**
 * What an archive (a .docx) may unpack to: the same 50 MiB, for its main
 * document part and for the sum of every part read.
 */
export const MAX_UNPACKED_BYTES = MAX_IMPORT_BYTES;

/** A PDF with more pages than this is refused before any page is read. */
export const MAX_PDF_PAGES = 5_000;

/** The longest a file's conversion may run before it is cancelled. */
export const CONVERSION_BUDGET_MS = 60_000;

/** The longest one page of a PDF may take to read. */
export const PDF_PAGE_BUDGET_MS = 10_000;

/** A file holds more than an import takes: more than it may unpack to, or too many pages. */
export class ContentBoundError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ContentBoundError';
  }
}
