/// <reference lib="webworker" />
/** Turns one PDF into its text, away from the window's thread. */
import { pdfToTextHere, type PdfWorkerAnswer } from './pdf';

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.addEventListener('message', async (event: MessageEvent<unknown>) => {
  // pdf.js' parser, once loaded here, listens on this scope too: only bytes are ours.
  if (!(event.data instanceof Uint8Array)) return;
  let answer: PdfWorkerAnswer;
  try {
    answer = { kind: 'pdf-text', text: await pdfToTextHere(event.data) };
  } catch (failure) {
    answer = { kind: 'pdf-text', failure: failure instanceof Error ? failure.message : String(failure) };
  }
  scope.postMessage(answer);
});
