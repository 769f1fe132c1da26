/**
 * Word documents through mammoth, loaded on the first .docx import. Only the
 * document's XML parts are unpacked, within the archive bounds (archive.ts),
 * and mammoth reads them from an archive of ours that stores them as they
 * are, so nothing it unpacks can be larger than what was checked. Images and
 * embedded files are never unpacked.
 */
import { zipSync } from 'fflate';
import { unpackEntries } from './archive';
import { ContentBoundError } from './limits';

const XML_PART = /\.(?:xml|rels)$/i;

/**
 * mammoth holds every element of the XML it reads at once, at about 2 kB
 * each in the web engine (600,000 elements took the web process 1.2 GB
 * above where it stood), and reads some 10,000 a second on a busy machine,
 * so what it is given is bounded by elements as well as bytes: this many
 * keeps it under 0.8 GB and well within the time budget, and is more than a
 * 1,000-page document holds.
 */
export const MAX_WORD_ELEMENTS = 400_000;

/** The HTML of the document's body: headings, paragraphs, bold, lists, tables and line breaks. */
export async function docxToHtml(bytes: Uint8Array): Promise<string> {
  const parts = unpackEntries(bytes, (name) => XML_PART.test(name));
  const elements = [...parts.values()].reduce((sum, part) => sum + countElements(part), 0);
  if (elements > MAX_WORD_ELEMENTS) throw new ContentBoundError(`the document holds ${elements} elements`);
  const checked = zipSync(Object.fromEntries(parts), { level: 0 });
  parts.clear();
  const mammoth = await import('mammoth');
  const arrayBuffer = checked.buffer as ArrayBuffer;
  // The browser build of mammoth reads `arrayBuffer`; its Node build, which the
  // unit tests load, reads `buffer`. Both take the same bytes.
  const input = { arrayBuffer, buffer: arrayBuffer } as { arrayBuffer: ArrayBuffer };
  // An image becomes an element without a source; its bytes were never unpacked.
  const convertImage = mammoth.images.imgElement(async () => ({ src: '' }));
  const result = await mammoth.convertToHtml(input, { convertImage });
  return result.value;
}

/** Start tags ("<" not followed by "/", "?" or "!"): the elements of a part. */
function countElements(part: Uint8Array): number {
  let count = 0;
  for (let at = part.indexOf(0x3c); at >= 0; at = part.indexOf(0x3c, at + 1)) {
    const next = part[at + 1];
    if (next !== 0x2f && next !== 0x3f && next !== 0x21) count += 1;
  }
  return count;
}
