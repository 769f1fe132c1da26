import { describe, expect, it } from 'vitest';
import { decodeTextBytes, DECODE_SLICE_BYTES } from './decode';

const bytes = (...values: number[]) => Uint8Array.from(values);
const utf8 = (text: string) => new TextEncoder().encode(text);

describe('decodeTextBytes', () => {
  it.each([
    ['UTF-8', utf8('Canción'), 'Canción'],
    ['UTF-8 without its byte-order mark', bytes(0xef, 0xbb, 0xbf, ...utf8('Hola')), 'Hola'],
    ['windows-1252 when not valid UTF-8', bytes(0x63, 0x61, 0x66, 0xe9), 'café'],
    ['windows-1252 quotes and the euro sign', bytes(0x93, 0x80, 0x94), '“€”'],
    ['UTF-16 little-endian with its byte-order mark', bytes(0xff, 0xfe, 0xe9, 0x00, 0x3d, 0xd8, 0x00, 0xde), 'é😀'],
    ['UTF-16 big-endian with its byte-order mark', bytes(0xfe, 0xff, 0x00, 0xe9, 0x00, 0x41), 'éA'],
    ['nothing', bytes(), ''],
  ])('decodes %s', async (_, input, text) => {
    expect(await decodeTextBytes(input)).toBe(text);
  });

  it('decodes a character split across two slices whole', async () => {
    const input = utf8(`${'a'.repeat(DECODE_SLICE_BYTES - 1)}é${'b'.repeat(10)}`);
    const text = await decodeTextBytes(input);
    expect(text).toHaveLength(DECODE_SLICE_BYTES + 10);
    expect(text.slice(DECODE_SLICE_BYTES - 2, DECODE_SLICE_BYTES + 1)).toBe('aéb');
  });

  it('falls back to windows-1252 for a byte that is invalid only in a later slice', async () => {
    const input = new Uint8Array(DECODE_SLICE_BYTES * 2 + 1).fill(0x41);
    input[DECODE_SLICE_BYTES * 2] = 0xe9;
    const text = await decodeTextBytes(input);
    expect(text).toHaveLength(input.length);
    expect(text.endsWith('Aé')).toBe(true);
  });

  it('treats a UTF-8 sequence cut off at the end as windows-1252', async () => {
    expect(await decodeTextBytes(bytes(0x61, 0xc3))).toBe('aÃ');
  });
});
