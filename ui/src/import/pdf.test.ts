import { PDFDocument, StandardFonts } from 'pdf-lib';
import { describe, expect, it } from 'vitest';
import { importOneFile } from './importFiles';
import { makeStreamsIterable, pdfToText } from './pdf';

/** A real PDF: each page a list of lines drawn at 12 points, at the given heights. */
async function pdf(pages: [string, number][][]): Promise<Uint8Array<ArrayBuffer>> {
  const document = await PDFDocument.create();
  const font = await document.embedFont(StandardFonts.Helvetica);
  for (const lines of pages) {
    const page = document.addPage([612, 792]);
    for (const [text, y] of lines) page.drawText(text, { x: 72, y, size: 12, font });
  }
  return new Uint8Array(await document.save());
}

describe('pdfToText on real documents', () => {
  it('runs close lines together, breaks paragraphs at wide gaps, and separates pages', async () => {
    const bytes = await pdf([
      [
        ['First line of the talk', 700],
        ['continues here.', 686],
        ['A new paragraph.', 656],
      ],
      [['Page two.', 700]],
    ]);
    expect(await pdfToText(bytes)).toBe('First line of the talk continues here.\n\nA new paragraph.\n\nPage two.');
    // The first test loads pdf.js itself.
  }, 30_000);

  it('imports a .pdf file through the whole path', async () => {
    const bytes = await pdf([[['Hola a todos', 700]]]);
    expect(await importOneFile(new File([bytes], 'charla_final.pdf'))).toEqual({
      title: 'charla final',
      body: 'Hola a todos',
      truncated: false,
    });
  });
});

describe('makeStreamsIterable', () => {
  it('lets `for await` read a stream whose kind cannot be iterated, and frees the stream after', async () => {
    const stream = new ReadableStream<string>({
      start(controller) {
        for (const chunk of ['one', 'two']) controller.enqueue(chunk);
        controller.close();
      },
    });
    const plainKind = { getReader: () => stream.getReader() };
    makeStreamsIterable(plainKind as unknown as ReadableStream<unknown>);
    const chunks: string[] = [];
    for await (const chunk of plainKind as unknown as AsyncIterable<string>) chunks.push(chunk);
    expect(chunks).toEqual(['one', 'two']);
    expect(stream.locked).toBe(false);
  });

  it("leaves an engine's own iteration in place", () => {
    const own = Reflect.get(ReadableStream.prototype, Symbol.asyncIterator);
    makeStreamsIterable();
    expect(Reflect.get(ReadableStream.prototype, Symbol.asyncIterator)).toBe(own);
  });
});
