/**
 * An imported file's conversion, away from the window's thread. In the web
 * view each file gets a worker of its own (conversionWorker.ts) that reads,
 * converts and cleans it, and only the cleaned text (at most the cut limit)
 * comes back. The page keeps a time budget over it: past the budget for the
 * whole file, or for one page of a PDF, the worker is ended, which frees all
 * it held, and the conversion fails. Where there are no workers (the unit
 * tests under Node) it runs in place, without a budget.
 */
import type { CleanedText } from './clean';
import { convertFile } from './convert';
import { ContentBoundError, CONVERSION_BUDGET_MS, PDF_PAGE_BUDGET_MS, type AcceptedExtension } from './limits';

/** The conversion ran past its time budget and was ended. */
export class ConversionTimeout extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ConversionTimeout';
  }
}

export interface ConversionJob {
  kind: 'convert';
  file: Blob;
  extension: AcceptedExtension;
}

/** What the worker posts: a page of a PDF starting, or its one answer. */
export type ConversionMessage =
  | { kind: 'conversion-page'; number: number }
  | { kind: 'conversion-done'; cleaned: CleanedText }
  | { kind: 'conversion-done'; failure: string; bound: boolean };

export interface ConversionBudget {
  wholeMs: number;
  pageMs: number;
}

/** The part of a worker the watch uses. */
export type ConversionWorker = Pick<Worker, 'postMessage' | 'terminate'> & {
  onmessage: ((event: MessageEvent<unknown>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
};

export function convertOffThread(file: Blob, extension: AcceptedExtension): Promise<CleanedText> {
  if (typeof Worker === 'undefined') return convertFile(file, extension);
  const worker = new Worker(new URL('./conversionWorker.ts', import.meta.url), { type: 'module' });
  return watchConversion(worker, { kind: 'convert', file, extension }, { wholeMs: CONVERSION_BUDGET_MS, pageMs: PDF_PAGE_BUDGET_MS });
}

/**
 * Hands the job to the worker and settles with its answer, or fails once the
 * whole job or one page runs past its budget. The worker is ended either way.
 */
export function watchConversion(worker: ConversionWorker, job: ConversionJob, budget: ConversionBudget): Promise<CleanedText> {
  return new Promise((resolve, reject) => {
    let pageTimer: ReturnType<typeof setTimeout> | undefined;
    const end = (settle: () => void) => {
      clearTimeout(wholeTimer);
      clearTimeout(pageTimer);
      worker.onmessage = worker.onerror = null;
      worker.terminate();
      settle();
    };
    const timeOut = (what: string) => () => end(() => reject(new ConversionTimeout(what)));
    const wholeTimer = setTimeout(timeOut(`the conversion took longer than ${budget.wholeMs} ms`), budget.wholeMs);
    worker.onmessage = (event) => {
      const message = event.data as ConversionMessage | null;
      if (message?.kind === 'conversion-page') {
        clearTimeout(pageTimer);
        pageTimer = setTimeout(timeOut(`page ${message.number} took longer than ${budget.pageMs} ms`), budget.pageMs);
      } else if (message?.kind === 'conversion-done') {
        end(() => ('cleaned' in message ? resolve(message.cleaned) : reject(failureOf(message))));
      }
      // Anything else is pdf.js talking to itself on the worker's channel.
    };
    worker.onerror = (event) => end(() => reject(new Error(`the conversion worker failed: ${event.message}`)));
    worker.postMessage(job);
  });
}

function failureOf(message: { failure: string; bound: boolean }): Error {
  return message.bound ? new ContentBoundError(message.failure) : new Error(message.failure);
}
