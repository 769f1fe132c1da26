/**
 * PDF files through pdf.js, loaded on the first PDF import. In the web view
 * this runs in the import's conversion worker (conversion.ts), so a PDF
 * neither loads nor parses on the window's thread; pdf.js' own parser runs
 * in that same worker.
 */
import { ContentBoundError, MAX_PDF_PAGES, MAX_TEXT_UNITS } from './limits';
import { joinPages, pageText, type PdfTextItem } from './pdfText';

type PdfJs = typeof import('pdfjs-dist/legacy/build/pdf.mjs');

let loading: Promise<PdfJs> | null = null;

/**
 * pdf.js reads a page's text with `for await` over a ReadableStream, which
 * WebKitGTK's streams do not support yet; without this every PDF import
 * fails there. The shim reads the stream as the standard iterator would.
 */
export function makeStreamsIterable(prototype: ReadableStream<unknown> = ReadableStream.prototype): void {
  if (Symbol.asyncIterator in prototype) return;
  Object.defineProperty(prototype, Symbol.asyncIterator, {
    configurable: true,
    writable: true,
    value: async function* <T>(this: ReadableStream<T>): AsyncGenerator<T> {
      const reader = this.getReader();
      try {
        for (;;) {
          const { done, value } = await reader.read();
          if (done) return;
          yield value;
        }
      } finally {
        reader.releaseLock();
      }
    },
  });
}

function loadPdfJs(): Promise<PdfJs> {
  loading ??= (async () => {
    makeStreamsIterable();
    // pdf.js' parser in this same thread: no second worker to start.
    const parser = await import('pdfjs-dist/legacy/build/pdf.worker.mjs');
    Object.assign(globalThis, { pdfjsWorker: parser });
    return import('pdfjs-dist/legacy/build/pdf.mjs');
  })().catch((failure: unknown) => {
    loading = null;
    throw failure;
  });
  return loading;
}

/**
 * The text of every page, pages separated by a blank line. A document of
 * more than `MAX_PDF_PAGES` pages is refused before a page is read; pages
 * past the point where the text outgrows the cut limit are not read (the
 * import cuts the text there anyway). `onPage` is told as each page starts,
 * so a watcher can time the pages one by one.
 */
export async function pdfToText(bytes: Uint8Array, onPage: (number: number) => void = () => {}): Promise<string> {
  const pdfjs = await loadPdfJs();
  // pdf.js takes ownership of the buffer it is given; hand it a copy.
  const document = await pdfjs.getDocument({ data: bytes.slice(), isEvalSupported: false }).promise;
  try {
    if (document.numPages > MAX_PDF_PAGES) throw new ContentBoundError(`the document has ${document.numPages} pages`);
    const pages: string[] = [];
    let units = 0;
    for (let number = 1; number <= document.numPages && units <= MAX_TEXT_UNITS; number += 1) {
      onPage(number);
      const page = await document.getPage(number);
      const text = pageText((await page.getTextContent()).items as PdfTextItem[]);
      page.cleanup();
      pages.push(text);
      units += text.length + 2;
    }
    return joinPages(pages);
  } finally {
    await document.destroy();
  }
}
