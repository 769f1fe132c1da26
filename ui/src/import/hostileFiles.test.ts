/**
 * Crafted .docx and .pdf files, each made here: refused with a note naming
 * it, or imported within the bounds, and never half stored; the files after
 * a refused one are still imported.
 */
import { strToU8, zipSync, type Zippable } from 'fflate';
import { PDFDocument } from 'pdf-lib';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { listScripts } from '../db';
import { openTestDatabase, type TestDatabase } from '../db/testing/sqliteConnection';
import { switchLanguage } from '../i18n';
import { readDirectory } from './archive';
import { MAX_WORD_ELEMENTS } from './docx';
import { importFiles, type ImportTarget } from './importFiles';
import { MAX_UNPACKED_BYTES } from './limits';

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';

/** The parts of a minimal Word document around the given document XML bytes. */
function wordParts(document: Uint8Array): Zippable {
  return {
    '[Content_Types].xml': strToU8(
      '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
        '<Default Extension="xml" ContentType="application/xml"/>' +
        '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
    ),
    '_rels/.rels': strToU8(
      '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
        `<Relationship Id="r1" Type="${REL}/officeDocument" Target="word/document.xml"/></Relationships>`,
    ),
    'word/document.xml': document,
  };
}

const documentXml = (body: string) => strToU8(`<?xml version="1.0"?><w:document xmlns:w="${W}"><w:body>${body}</w:body></w:document>`);
const paragraph = (text: string) => `<w:p><w:r><w:t>${text}</w:t></w:r></w:p>`;
const docx = (parts: Zippable) => zipSync(parts, { level: 9 });

/** A document part of `size` bytes, nearly all one repeated space: it deflates a thousand to one. */
function spacesXml(size: number): Uint8Array {
  const head = documentXml(paragraph('Hello')).slice(0, -'</w:body></w:document>'.length);
  const part = new Uint8Array(size).fill(0x20);
  part.set(head);
  part.set(strToU8('</w:body></w:document>'), size - 22);
  return part;
}

/** Rewrites one entry's stated size in the directory and in its own header, as a lying archive does. */
function statedSize(archive: Uint8Array, name: string, size: number): Uint8Array {
  const copy = archive.slice();
  const view = new DataView(copy.buffer);
  const entry = readDirectory(copy).find((candidate) => candidate.name === name)!;
  view.setUint32(entry.headerOffset + 22, size, true);
  const directoryAt = findDirectoryEntry(copy, name);
  view.setUint32(directoryAt + 24, size, true);
  return copy;
}

/** Sets the "encrypted" flag of one entry in the directory and its header. */
function encrypted(archive: Uint8Array, name: string): Uint8Array {
  const copy = archive.slice();
  const view = new DataView(copy.buffer);
  const entry = readDirectory(copy).find((candidate) => candidate.name === name)!;
  view.setUint16(entry.headerOffset + 6, view.getUint16(entry.headerOffset + 6, true) | 1, true);
  const directoryAt = findDirectoryEntry(copy, name);
  view.setUint16(directoryAt + 8, view.getUint16(directoryAt + 8, true) | 1, true);
  return copy;
}

function findDirectoryEntry(archive: Uint8Array, name: string): number {
  const signature = [0x50, 0x4b, 0x01, 0x02];
  const encoded = strToU8(name);
  for (let at = 0; at < archive.length - 46; at += 1) {
    if (signature.every((byte, index) => archive[at + index] === byte)) {
      const length = archive[at + 28] | (archive[at + 29] << 8);
      if (length === encoded.length && encoded.every((byte, index) => archive[at + 46 + index] === byte)) return at;
    }
  }
  throw new Error(`no directory entry ${name}`);
}

async function pdfOfEmptyPages(count: number): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  for (let page = 0; page < count; page += 1) document.addPage([200, 200]);
  return document.save();
}

/** A PDF whose cross-reference table points at the wrong places and whose offset to it is wrong. */
async function pdfWithBrokenCrossReferences(): Promise<Uint8Array> {
  const document = await PDFDocument.create();
  document.addPage([612, 792]).drawText('Still readable', { x: 72, y: 700, size: 12 });
  const text = new TextDecoder('latin1').decode(await document.save({ useObjectStreams: false }));
  const broken = text.replace(/\d{10} 00000 n/g, '0000000009 00000 n').replace(/startxref\s+\d+/, 'startxref\n12');
  return Uint8Array.from(broken, (character) => character.charCodeAt(0));
}

const HUGE = MAX_UNPACKED_BYTES + 1024 * 1024;
const tinyParagraphs = '<w:p/>'.repeat(MAX_WORD_ELEMENTS + 1);

/** Each crafted file, and the note it gets: null when it imports. */
const CRAFTED: readonly [string, () => Promise<Uint8Array> | Uint8Array, string | null][] = [
  ['a deflated run of one byte past the bound', () => docx(wordParts(spacesXml(HUGE))), 'holds too much to import'],
  ['a deflated run of one byte within the bound', () => docx(wordParts(spacesXml(8 * 1024 * 1024))), null],
  ['many tiny paragraphs', () => docx(wordParts(documentXml(tinyParagraphs))), 'holds too much to import'],
  ['a directory that understates a size', () => statedSize(docx(wordParts(spacesXml(HUGE))), 'word/document.xml', 4096), 'holds too much to import'],
  ['a directory that states more than deflate can pack', () => statedSize(docx(wordParts(documentXml(paragraph('x')))), 'word/document.xml', 40_000_000), 'holds too much to import'],
  [
    'an archive nested in it that unpacks past the bound',
    () => docx({ ...wordParts(documentXml(paragraph('Hello'))), 'word/embeddings/inner.docx': docx(wordParts(spacesXml(HUGE))) }),
    null,
  ],
  ['an encrypted document part', () => encrypted(docx(wordParts(documentXml(paragraph('x')))), 'word/document.xml'), "couldn't be read"],
  ['a truncated archive', () => docx(wordParts(documentXml(paragraph('x'.repeat(5000))))).slice(0, 600), "couldn't be read"],
  ['a PDF of 10,000 empty pages', () => pdfOfEmptyPages(10_000), 'holds too much to import'],
  ['a PDF with a broken cross-reference table', pdfWithBrokenCrossReferences, null],
];

describe('crafted files', () => {
  let db: TestDatabase;
  beforeAll(() => switchLanguage('en'));
  beforeEach(() => {
    db = openTestDatabase();
  });
  afterEach(() => db.close());

  it.each(CRAFTED)('%s', async (what, make, note) => {
    const name = what.includes('PDF') ? 'crafted.pdf' : 'crafted.docx';
    const showToast = vi.fn();
    const target: ImportTarget = { db: db.connection, filter: { kind: 'all' }, revealScript: () => {}, showToast };
    await importFiles(target, [new File([(await make()) as Uint8Array<ArrayBuffer>], name), new File(['After it'], 'after.txt')]);
    const titles = (await listScripts(db.connection, { kind: 'all' })).map((script) => script.title).sort();
    if (note === null) {
      expect(showToast).toHaveBeenCalledWith('Imported 2 scripts.');
      expect(titles).toEqual(['after', 'crafted']);
    } else {
      expect(showToast).toHaveBeenCalledWith(`Imported 1 script. “${name}” ${note}.`);
      expect(titles).toEqual(['after']);
    }
  }, 60_000);

});
