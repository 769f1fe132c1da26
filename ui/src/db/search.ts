import type { SqlValue } from '../shell/database';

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
  const terms = foldSearchText(query)
    .split(WHITE_SPACE)
    .filter((term) => term !== '')
    .slice(0, MAX_TERMS);
  return {
    clause: terms.map((_, i) => `scripts.search_text LIKE $${firstParam + i} ESCAPE '\\'`).join(' AND '),
    params: terms.map((term) => `%${term.replace(/[\\%_]/g, '\\$&')}%`),
  };
}
