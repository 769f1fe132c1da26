// pdf.js' parser module ships without types; the page needs only that it
// carries the handler pdf.js looks for on `globalThis.pdfjsWorker`.
declare module 'pdfjs-dist/legacy/build/pdf.worker.mjs' {
  export const WorkerMessageHandler: unknown;
}
