/**
 * One imported file turned into cleaned script text, by its kind. Runs in
 * the conversion worker in the web view (conversion.ts) and in place where
 * there are no workers.
 */
import { cleanTextInSlices, type CleanedText } from './clean';
import { decodeTextBytes } from './decode';
import { docxToHtml } from './docx';
import { htmlToScript } from './html';
import type { AcceptedExtension } from './limits';
import { markdownToScript } from './markdown';
import { pdfToText } from './pdf';
import { cleanedTextFile } from './textFile';

/** `onPage` is told as each page of a PDF starts. */
export async function convertFile(file: Blob, extension: AcceptedExtension, onPage: (number: number) => void = () => {}): Promise<CleanedText> {
  if (extension === '.txt') return cleanedTextFile(file);
  const bytes = new Uint8Array(await file.arrayBuffer());
  return cleanTextInSlices(await textOf(bytes, extension, onPage));
}

async function textOf(bytes: Uint8Array, extension: Exclude<AcceptedExtension, '.txt'>, onPage: (number: number) => void): Promise<string> {
  switch (extension) {
    case '.docx': return htmlToScript(await docxToHtml(bytes));
    case '.pdf': return pdfToText(bytes, onPage);
    case '.md':
    case '.markdown': return markdownToScript(await decodeTextBytes(bytes));
  }
}
