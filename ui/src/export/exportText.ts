/** How a script reads as a file. */

export type ExportExtension = 'txt' | 'md';

/** .md: "# " and the title, a blank line, the body; .txt (and anything else): the body. Both end in a line feed. */
export function formatExportText(title: string, body: string, extension: string): string {
  return extension === 'md' ? `# ${title}\n\n${body}\n` : `${body}\n`;
}

// The characters no Windows file name may hold.
const UNSAFE_IN_FILE_NAMES = /[<>:"/\\|?*]/g;

/** The name the save dialog proposes: ‹Q&A: part 1?› as .txt is ‹Q&A- part 1-.txt›. */
export function proposedFileName(title: string, extension: ExportExtension): string {
  return `${title.replace(UNSAFE_IN_FILE_NAMES, '-')}.${extension}`;
}
