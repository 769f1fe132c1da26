/**
 * Bytes of a text file as text: strict UTF-8 (its byte-order mark dropped),
 * UTF-16 when the file starts with a UTF-16 byte-order mark (what Windows
 * editors save as "Unicode"), and windows-1252 for anything that is not
 * valid UTF-8. Large files are decoded in slices with a pause between them,
 * so the window keeps drawing while a 50 MB file is read.
 */

/** One slice per turn of the event loop: decodes in a millisecond or two. */
export const DECODE_SLICE_BYTES = 1 << 18;

/** Bytes to decode, read a slice at a time. */
export interface ByteSource {
  readonly size: number;
  read(start: number, end: number): Promise<Uint8Array>;
}

/** Takes decoded text in order; answers false once it wants no more. */
export type TextSink = (text: string) => boolean;

export function bytesSource(bytes: Uint8Array): ByteSource {
  return { size: bytes.length, read: async (start, end) => bytes.subarray(start, end) };
}

/** A file read slice by slice, so a large one never sits whole in memory. */
export function blobSource(blob: Blob): ByteSource {
  return { size: blob.size, read: async (start, end) => new Uint8Array(await blob.slice(start, end).arrayBuffer()) };
}

export async function decodeTextBytes(bytes: Uint8Array): Promise<string> {
  let parts: string[] = [];
  await decodeText(bytesSource(bytes), () => {
    parts = [];
    return (text) => {
      parts.push(text);
      return true;
    };
  });
  return parts.join('');
}

/**
 * Hands the decoded text of `source` to a sink, slice by slice. `newSink` is
 * called once per pass: when UTF-8 turns out invalid (possibly in the last
 * slice) decoding starts again as windows-1252 into a fresh sink. A sink that
 * wants no more ends the pass early, except that UTF-8 is still checked to
 * the end, since one bad byte anywhere changes how all of it reads.
 */
export async function decodeText(source: ByteSource, newSink: () => TextSink): Promise<void> {
  const utf16 = utf16Encoding(await source.read(0, Math.min(2, source.size)));
  if (utf16 !== null) return decodePass(source, new TextDecoder(utf16), newSink(), false);
  try {
    return await decodePass(source, new TextDecoder('utf-8', { fatal: true }), newSink(), true);
  } catch (failure) {
    if (!(failure instanceof TypeError)) throw failure;
    const sink = newSink();
    return decodePass(source, new TextDecoder('windows-1252'), (text) => sink(windows1252Punctuation(text)), false);
  }
}

async function decodePass(source: ByteSource, decoder: TextDecoder, sink: TextSink, readToEnd: boolean): Promise<void> {
  let wanted = true;
  for (let start = 0; start < source.size; start += DECODE_SLICE_BYTES) {
    if (start > 0) await nextTurn();
    const end = Math.min(start + DECODE_SLICE_BYTES, source.size);
    const text = decoder.decode(await source.read(start, end), { stream: end < source.size });
    if (wanted) wanted = sink(text);
    if (!wanted && !readToEnd) return;
  }
  // Called even when nothing more is wanted: a sequence cut off at the end is invalid UTF-8.
  const rest = decoder.decode();
  if (wanted) sink(rest);
}

// Bytes 0x80 to 0x9F in windows-1252 (the five it leaves undefined stay
// control characters). Some engines decode the label as ISO-8859-1 and give
// control characters for all of them; a web view that does it right leaves
// none to replace.
const WINDOWS_1252_HIGH =
  '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
  '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';

function windows1252Punctuation(text: string): string {
  return text.replace(/[\u0080-\u009f]/g, (control) => WINDOWS_1252_HIGH[control.charCodeAt(0) - 0x80]);
}

function utf16Encoding(bytes: Uint8Array): 'utf-16le' | 'utf-16be' | null {
  if (bytes.length < 2) return null;
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return 'utf-16le';
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return 'utf-16be';
  return null;
}

export function nextTurn(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
