/**
 * Text of a PDF from the positioned text items of its pages: lines of one
 * paragraph run together with spaces; a vertical gap well over a line's
 * height starts a new paragraph.
 */

/** One entry of a page's text content; a marker without `str` carries no text. */
export interface PdfTextItem {
  str?: string;
  /** Six numbers; the sixth is the vertical position on the page. */
  transform?: readonly number[];
  height?: number;
  hasEOL?: boolean;
}

/** A gap over this many line heights (of at least `MIN_LINE_HEIGHT`) is a paragraph break. */
const PARAGRAPH_GAP = 1.8;
const MIN_LINE_HEIGHT = 8;

export function pageText(items: readonly PdfTextItem[]): string {
  // Built as parts: the engine would copy a growing string each time its end is looked at.
  const parts: string[] = [];
  let endsInWhiteSpace = false;
  const append = (part: string) => {
    if (part === '') return;
    parts.push(part);
    endsInWhiteSpace = part.endsWith(' ') || part.endsWith('\n');
  };
  let previousY: number | null = null;
  let lastHeight = 0;
  for (const item of items) {
    if (typeof item.str !== 'string') continue;
    const y = item.transform?.[5] ?? 0;
    if (previousY !== null) {
      const distance = Math.abs(y - previousY);
      if (distance > PARAGRAPH_GAP * Math.max(lastHeight, MIN_LINE_HEIGHT)) append('\n\n');
      // pdf.js marks a line end with an empty item placed on the next line, so a
      // line end often follows a paragraph break: it must not start the paragraph
      // with a space.
      else if (distance > 1 && !endsInWhiteSpace) append(' ');
    }
    append(item.str);
    if (item.hasEOL && !endsInWhiteSpace) append(' ');
    previousY = y;
    if (item.height) lastHeight = item.height;
  }
  return parts.join('').replace(/ {2,}/g, ' ').trim();
}

/** Pages are separated by a blank line. */
export function joinPages(pageTexts: readonly string[]): string {
  return pageTexts.join('\n\n');
}
