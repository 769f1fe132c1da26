/**
 * Bytes of a text file as text: strict UTF-8 (its byte-order mark dropped),
 * UTF-16 when the file starts with a UTF-16 byte-order mark (what Windows
 * editors save as "Unicode"), and windows-1252 for anything that is not
 * valid UTF-8. Large files are decoded in slices with a pause between them,
 * so the window keeps drawing while a 50 MB file is read.
 */

/** One slice per turn of the event loop: decodes in a few milliseconds. */
export const DECODE_SLICE_BYTES = 1 << 20;

export async function decodeTextBytes(bytes: Uint8Array): Promise<string> {
  const utf16 = utf16Encoding(bytes);
  if (utf16 !== null) return decodeInSlices(bytes, new TextDecoder(utf16));
  try {
    return await decodeInSlices(bytes, new TextDecoder('utf-8', { fatal: true }));
  } catch (failure) {
    if (!(failure instanceof TypeError)) throw failure;
    return windows1252Punctuation(await decodeInSlices(bytes, new TextDecoder('windows-1252')));
  }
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

async function decodeInSlices(bytes: Uint8Array, decoder: TextDecoder): Promise<string> {
  const parts: string[] = [];
  for (let start = 0; start < bytes.length; start += DECODE_SLICE_BYTES) {
    if (start > 0) await nextTurn();
    const end = Math.min(start + DECODE_SLICE_BYTES, bytes.length);
    parts.push(decoder.decode(bytes.subarray(start, end), { stream: end < bytes.length }));
  }
  parts.push(decoder.decode());
  return parts.join('');
}

function nextTurn(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
