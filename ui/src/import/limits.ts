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
