/**
 * PDF files through pdf.js, loaded on the first PDF import. In the web view
 * all of it, pdf.js' own code included, runs in a worker of ours
 * (pdfWorker.ts), so a PDF neither loads nor parses on the window's thread;
 * where there are no workers (the unit tests under Node) it runs in place.
 */
import { askWorker, type WorkerOutcome } from './askWorker';
import { joinPages, pageText, type PdfTextItem } from './pdfText';

type PdfJs = typeof import('pdfjs-dist/legacy/build/pdf.mjs');

let loading: Promise<PdfJs> | null = null;

/** The text of every page, pages separated by a blank line. */
export function pdfToText(bytes: Uint8Array): Promise<string> {
  return typeof Worker === 'undefined' ? pdfToTextHere(bytes) : pdfToTextInWorker(bytes);
}

/** What pdfWorker.ts answers: the text, or why there is none. */
export type PdfWorkerAnswer = { kind: 'pdf-text'; text: string } | { kind: 'pdf-text'; failure: string };

function isPdfWorkerAnswer(data: unknown): data is PdfWorkerAnswer {
  return typeof data === 'object' && data !== null && (data as { kind?: unknown }).kind === 'pdf-text';
}

/** Answers the worker's text or its failure; the worker ends with the answer. */
function pdfToTextInWorker(bytes: Uint8Array): Promise<string> {
  const worker = new Worker(new URL('./pdfWorker.ts', import.meta.url), { type: 'module' });
  const copy = bytes.slice();
  // pdf.js, loaded in the worker, announces itself on the same channel: only our answer counts.
  const read = (data: unknown): WorkerOutcome<string> | null => (!isPdfWorkerAnswer(data) ? null : 'text' in data ? { value: data.text } : { failure: data.failure });
  return askWorker(worker, copy, [copy.buffer], read, 'PDF');
}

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

/** `pdfToText` on this thread. */
export async function pdfToTextHere(bytes: Uint8Array): Promise<string> {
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
