/**
 * The parts of a zip archive (a .docx) that the Word conversion reads,
 * unpacked within bounds. The archive's directory is read first, and what it
 * says each part unpacks to is checked against the bound before a byte is
 * inflated; each part is then inflated a slice at a time with a running
 * count, so a directory that understates a size is caught as the bytes come
 * rather than after they fill memory.
 */
import { Inflate } from 'fflate';
import { ContentBoundError, MAX_UNPACKED_BYTES } from './limits';

export interface ArchiveEntry {
  name: string;
  /** 0 stored, 8 deflated. */
  method: number;
  encrypted: boolean;
  packedSize: number;
  /** What the directory says the entry unpacks to. */
  size: number;
  headerOffset: number;
}

/** Deflate packs at most about 1032 bytes into one; a directory claiming more lies. */
const MAX_DEFLATE_RATIO = 1032;

/** Compressed bytes handed to the inflater at a time, so the count is checked as it grows. */
const INFLATE_SLICE_BYTES = 1 << 14;

const END_OF_DIRECTORY = 0x06054b50;
const DIRECTORY_ENTRY = 0x02014b50;
const LOCAL_HEADER = 0x04034b50;
/** The end record's fixed part, and the longest comment that may follow it. */
const END_RECORD_BYTES = 22;
const MAX_COMMENT_BYTES = 0xffff;

/** The archive's directory, entry by entry, as it states them. */
export function readDirectory(bytes: Uint8Array): ArchiveEntry[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = findEndRecord(view);
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const entries: ArchiveEntry[] = [];
  for (let index = 0; index < count; index += 1) {
    if (at + 46 > view.byteLength || view.getUint32(at, true) !== DIRECTORY_ENTRY) throw new Error('the archive directory is damaged');
    const nameLength = view.getUint16(at + 28, true);
    const entry = {
      name: new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength)),
      method: view.getUint16(at + 10, true),
      encrypted: (view.getUint16(at + 8, true) & 1) !== 0,
      packedSize: view.getUint32(at + 20, true),
      size: view.getUint32(at + 24, true),
      headerOffset: view.getUint32(at + 42, true),
    };
    if ([entry.packedSize, entry.size, entry.headerOffset].includes(0xffffffff)) throw new Error('zip64 archives are not read');
    entries.push(entry);
    at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return entries;
}

function findEndRecord(view: DataView): number {
  const earliest = Math.max(0, view.byteLength - END_RECORD_BYTES - MAX_COMMENT_BYTES);
  for (let at = view.byteLength - END_RECORD_BYTES; at >= earliest; at -= 1) {
    if (view.getUint32(at, true) === END_OF_DIRECTORY) return at;
  }
  throw new Error('not a zip archive');
}

/**
 * Unpacks the entries `wanted` picks, in directory order. Refused before any
 * inflation when one would unpack past the bound, or all of them together
 * would, or a size is more than deflate can pack; refused while inflating
 * when an entry grows past the size its directory entry gave.
 */
export function unpackEntries(bytes: Uint8Array, wanted: (name: string) => boolean): Map<string, Uint8Array> {
  const entries = readDirectory(bytes).filter((entry) => !entry.name.endsWith('/') && wanted(entry.name));
  checkSizes(entries);
  return new Map(entries.map((entry) => [entry.name, unpackEntry(bytes, entry)]));
}

function checkSizes(entries: readonly ArchiveEntry[]): void {
  let total = 0;
  for (const entry of entries) {
    if (entry.encrypted) throw new Error(`${entry.name} is encrypted`);
    if (entry.method !== 0 && entry.method !== 8) throw new Error(`${entry.name} is packed in an unknown way`);
    if (entry.size > entry.packedSize * MAX_DEFLATE_RATIO + MAX_DEFLATE_RATIO) {
      throw new ContentBoundError(`${entry.name} claims to unpack to more than deflate can pack`);
    }
    total += entry.size;
    if (total > MAX_UNPACKED_BYTES) throw new ContentBoundError(`the archive unpacks to more than ${MAX_UNPACKED_BYTES} bytes`);
  }
}

function unpackEntry(bytes: Uint8Array, entry: ArchiveEntry): Uint8Array {
  const start = dataStart(bytes, entry);
  const packed = bytes.subarray(start, start + entry.packedSize);
  if (packed.length < entry.packedSize) throw new Error(`${entry.name} is cut short`);
  if (entry.method === 0) {
    if (entry.packedSize !== entry.size) throw new Error(`${entry.name} is damaged`);
    return packed.slice();
  }
  return inflateWithin(packed, entry);
}

function dataStart(bytes: Uint8Array, entry: ArchiveEntry): number {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const at = entry.headerOffset;
  if (at + 30 > view.byteLength || view.getUint32(at, true) !== LOCAL_HEADER) throw new Error(`${entry.name} has no header`);
  return at + 30 + view.getUint16(at + 26, true) + view.getUint16(at + 28, true);
}

/** Inflates into one buffer of the stated size, refusing the first byte beyond it. */
function inflateWithin(packed: Uint8Array, entry: ArchiveEntry): Uint8Array {
  const out = new Uint8Array(entry.size);
  let filled = 0;
  let ended = false;
  const inflater = new Inflate((chunk, final) => {
    if (filled + chunk.length > entry.size) throw new ContentBoundError(`${entry.name} unpacks to more than its directory says`);
    out.set(chunk, filled);
    filled += chunk.length;
    ended ||= final;
  });
  for (let at = 0; at < packed.length && !ended; at += INFLATE_SLICE_BYTES) {
    const end = Math.min(at + INFLATE_SLICE_BYTES, packed.length);
    inflater.push(packed.subarray(at, end), end === packed.length);
  }
  if (!ended || filled !== entry.size) throw new Error(`${entry.name} is damaged`);
  return out;
}
