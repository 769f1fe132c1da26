import type { DatabaseConnection, SqlValue } from '../shell/database';

const COMBINING_MARKS = /\p{M}+/gu;
const WHITE_SPACE = /\s+/;
const MAX_TERMS = 8;

/** Accent-free, lower-cased text: ‹Canción Ñandú› becomes ‹cancion nandu›. */
export function foldSearchText(text: string): string {
  return text.normalize('NFD').replace(COMBINING_MARKS, '').toLowerCase();
}

/** What `scripts.search_text` holds: the folded title and body, a line feed between them. */
export function buildSearchText(title: string, body: string): string {
  return foldSearchText(`${title}\n${body}`);
}

/**
 * `text` cut into pieces of at most about `size` characters, each ending
 * just after a line feed (or, in a line longer than `size`, a space), so each
 * piece folds alike alone and in the whole text: no letter's case or accent
 * depends on what lies across such a point. A stretch with neither stays
 * whole. There is always at least one piece.
 */
export function textPieces(text: string, size: number): string[] {
  const pieces: string[] = [];
  let start = 0;
  while (text.length - start > size) {
    const end = pieceEnd(text, start, size);
    if (end === null) break;
    pieces.push(text.slice(start, end));
    start = end;
  }
  pieces.push(text.slice(start));
  return pieces;
}

function pieceEnd(text: string, start: number, size: number): number | null {
  for (const separator of ['\n', ' ']) {
    const at = text.lastIndexOf(separator, start + size - 1);
    if (at >= start) return at + 1;
  }
  const next = text.indexOf('\n', start + size);
  return next < 0 ? null : next + 1;
}

export interface SearchClause {
  /** Empty when the query holds no terms. */
  clause: string;
  params: SqlValue[];
}

/**
 * One LIKE condition per query term (the first eight), numbered from
 * `firstParam`. The wildcard characters of a term are escaped so they match
 * only themselves.
 */
export function buildSearchClause(query: string, firstParam = 1): SearchClause {
  return likeClause(searchTerms(query), firstParam);
}

/** The folded query split at white space: the first eight terms. */
function searchTerms(query: string): string[] {
  return foldSearchText(query)
    .split(WHITE_SPACE)
    .filter((term) => term !== '')
    .slice(0, MAX_TERMS);
}

function likeClause(terms: readonly string[], firstParam: number): SearchClause {
  return {
    clause: terms.map((_, i) => `scripts.search_text LIKE $${firstParam + i} ESCAPE '\\'`).join(' AND '),
    params: terms.map((term) => `%${term.replace(/[\\%_]/g, '\\$&')}%`),
  };
}

/** The trigram index finds only terms of three characters or more. */
const INDEXED_TERM_CHARS = 3;

/**
 * `buildSearchClause` narrowed first by the trigram index of the script
 * texts: scripts holding every term of three or more characters are found
 * through the index, and the LIKE conditions then decide exactly as the plain
 * scan does. A script edited since the index last took its text is always a
 * candidate, as the index may not hold its new words yet. Shorter terms cannot
 * be looked up, so a query of only those is the plain scan.
 */
export function buildIndexedSearchClause(query: string, firstParam = 1): SearchClause {
  const terms = searchTerms(query);
  const search = likeClause(terms, firstParam);
  const phrases = terms
    .filter((term) => [...term].length >= INDEXED_TERM_CHARS)
    .map((term) => `"${term.replace(/"/g, '""')}"`);
  if (phrases.length === 0) return search;
  return {
    clause:
      `scripts.rowid IN (SELECT rowid FROM scripts_search WHERE scripts_search MATCH $${firstParam + search.params.length} ` +
      'UNION SELECT script_rowid FROM scripts_search_pending) AND ' +
      search.clause,
    params: [...search.params, phrases.join(' ')],
  };
}

/**
 * Brings the trigram index up to date with every script edited since it last
 * took their texts: each one's noted text leaves the index and its current
 * text goes in, all in one transaction. Saves only note an edited script (a
 * long script re-indexed on every save would cost more than the typing), so
 * this runs when the typing has settled. Safe at any time; with nothing
 * pending it writes nothing.
 */
export async function catchUpSearchIndex(db: DatabaseConnection): Promise<void> {
  const pending = await db.select<{ pending: number }>('SELECT EXISTS (SELECT 1 FROM scripts_search_pending) AS pending');
  if (pending[0]?.pending !== 1) return;
  await db.batch([
    {
      query:
        'INSERT INTO scripts_search (scripts_search, rowid, search_text) ' +
        "SELECT 'delete', script_rowid, indexed_text FROM scripts_search_pending",
    },
    {
      query:
        'INSERT INTO scripts_search (rowid, search_text) ' +
        'SELECT scripts.rowid, scripts.search_text FROM scripts_search_pending JOIN scripts ON scripts.rowid = script_rowid',
    },
    { query: 'DELETE FROM scripts_search_pending' },
  ]);
}
