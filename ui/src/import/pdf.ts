/**
 * PDF files through pdf.js, loaded on the first PDF import. It parses in its
 * own worker, a script bundled with the interface and served from the
 * application's origin.
 */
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
    const pdfjs = await import('pdfjs-dist/legacy/build/pdf.mjs');
    // Outside a browser (the unit tests under Node) pdf.js runs its own
    // in-process worker; in the web view it must be given the bundled one.
    if (typeof Worker !== 'undefined' && pdfjs.GlobalWorkerOptions.workerSrc === '') {
      const worker = await import('pdfjs-dist/legacy/build/pdf.worker.min.mjs?url');
      pdfjs.GlobalWorkerOptions.workerSrc = worker.default;
    }
    return pdfjs;
  })().catch((failure: unknown) => {
    loading = null;
    throw failure;
  });
  return loading;
}

/** The text of every page, pages separated by a blank line. */
export async function pdfToText(bytes: Uint8Array): Promise<string> {
  const pdfjs = await loadPdfJs();
  // pdf.js takes ownership of the buffer it is given; hand it a copy.
  const document = await pdfjs.getDocument({ data: bytes.slice(), isEvalSupported: false }).promise;
  try {
    // Each page is laid out as it arrives, so no single turn does them all.
    const pages: string[] = [];
    for (let number = 1; number <= document.numPages; number += 1) {
      const page = await document.getPage(number);
      pages.push(pageText((await page.getTextContent()).items as PdfTextItem[]));
      page.cleanup();
    }
    return joinPages(pages);
  } finally {
    await document.destroy();
  }
}
