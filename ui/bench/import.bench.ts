/**
 * Import of large files: a 50 MB text file and a 200-page PDF, timed whole,
 * with the longest stall of the event loop while each runs (a timer that
 * should fire every few milliseconds). Budget for a stall: 100 ms. Under Node
 * pdf.js parses on the same thread, so its stall here is an upper bound of
 * what the web view (which parses in a worker) shows.
 */
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { afterAll, bench, describe } from 'vitest';
import { importOneFile } from '../src/import';

const STALL_BUDGET_MS = 100;
const TEXT_BYTES = 50 * 1024 * 1024;
const PDF_PAGES = 200;

function textFile(): File {
  const line = 'Buenos días a todos, gracias por venir. Today we talk about the plan for next year.\n';
  // Counted in bytes: the accented letters take two each, and a file over 50 MB is refused.
  const lineBytes = new TextEncoder().encode(line).length;
  const bytes = new TextEncoder().encode(line.repeat(Math.floor(TEXT_BYTES / lineBytes)));
  return new File([bytes], 'talk.txt');
}

async function pdfFile(): Promise<File> {
  const document = await PDFDocument.create();
  const font = await document.embedFont(StandardFonts.Helvetica);
  for (let p = 0; p < PDF_PAGES; p += 1) {
    const page = document.addPage([612, 792]);
    for (let line = 0; line < 45; line += 1) {
      page.drawText(`Page ${p + 1}, line ${line + 1}: the quick brown fox jumps over the lazy dog.`, {
        x: 72,
        y: 740 - line * 15,
        size: 11,
        font,
      });
    }
  }
  return new File([new Uint8Array(await document.save())], 'talk.pdf');
}

/** Runs `work` while a 1 ms timer measures the longest gap between its turns. */
async function withStallMeter(work: () => Promise<unknown>): Promise<{ totalMs: number; stallMs: number }> {
  let last = performance.now();
  let stallMs = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    stallMs = Math.max(stallMs, now - last);
    last = now;
  }, 1);
  const start = performance.now();
  await work();
  const totalMs = performance.now() - start;
  clearInterval(timer);
  stallMs = Math.max(stallMs, performance.now() - last);
  return { totalMs, stallMs };
}

const text = textFile();
const pdf = await pdfFile();
const results: string[] = [];

function report(name: string, run: { totalMs: number; stallMs: number }) {
  results.push(
    `${name}: ${run.totalMs.toFixed(0)} ms in all, longest stall ${run.stallMs.toFixed(0)} ms ` +
      `(budget ${STALL_BUDGET_MS} ms): ${run.stallMs <= STALL_BUDGET_MS ? 'within budget' : 'OVER BUDGET'}`,
  );
}

describe(`import of large files (stall budget ${STALL_BUDGET_MS} ms)`, () => {
  bench('50 MB text file', async () => report('50 MB .txt', await withStallMeter(() => importOneFile(text))), {
    iterations: 2,
    warmupIterations: 0,
  });
  bench(`${PDF_PAGES}-page PDF`, async () => report(`${PDF_PAGES}-page .pdf`, await withStallMeter(() => importOneFile(pdf))), {
    iterations: 2,
    warmupIterations: 0,
  });
});

afterAll(() => {
  for (const line of results) console.log(line);
});
