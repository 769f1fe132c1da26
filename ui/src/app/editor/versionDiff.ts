import { diff } from '@codemirror/merge';

/** A stretch of lines that differs: where it starts in the version, and its lines on each side. */
export interface DiffHunk {
  /** The stretch's first line in the version, from 1. */
  line: number;
  /** Lines the current text has and the version has not. */
  onlyCurrent: string[];
  /** Lines the version has and the current text has not. */
  onlyVersion: string[];
}

export interface VersionDiff {
  /** Lines only in the version, and only in the current text. */
  added: number;
  removed: number;
  /** The first `MAX_HUNKS` stretches; `more` counts the rest. */
  hunks: DiffHunk[];
  more: number;
}

const MAX_HUNKS = 200;
/** A long, very different text falls back to a coarser comparison rather than keeping the window busy. */
const DIFF_LIMITS = { scanLimit: 10_000 };

/**
 * How a version differs from the current text, line by line: each distinct
 * line stands as one character, so the character diff compares whole lines.
 * Null for texts of more distinct lines than there are such characters
 * (63,488: every code unit outside the surrogate range).
 */
export function versionDiff(current: string, version: string): VersionDiff | null {
  const a = current.split('\n');
  const b = version.split('\n');
  const codes = new Map<string, string>();
  const encodedA = encode(a, codes);
  const encodedB = encode(b, codes);
  if (encodedA === null || encodedB === null) return null;
  const changes = diff(encodedA, encodedB, DIFF_LIMITS);
  const result: VersionDiff = { added: 0, removed: 0, hunks: [], more: 0 };
  for (const change of changes) {
    const onlyCurrent = a.slice(change.fromA, change.toA);
    const onlyVersion = b.slice(change.fromB, change.toB);
    result.removed += onlyCurrent.length;
    result.added += onlyVersion.length;
    if (result.hunks.length < MAX_HUNKS) result.hunks.push({ line: change.fromB + 1, onlyCurrent, onlyVersion });
    else result.more += 1;
  }
  return result;
}

const SURROGATES = 0xe000 - 0xd800;
const DISTINCT_LINES = 0x10000 - SURROGATES;

function encode(lines: readonly string[], codes: Map<string, string>): string | null {
  let encoded = '';
  for (const line of lines) {
    let code = codes.get(line);
    if (code === undefined) {
      if (codes.size === DISTINCT_LINES) return null;
      code = String.fromCharCode(codes.size < 0xd800 ? codes.size : codes.size + SURROGATES);
      codes.set(line, code);
    }
    encoded += code;
  }
  return encoded;
}
