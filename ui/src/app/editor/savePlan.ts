/**
 * What a save of an open script sends: only the stretch of the body, and of
 * its search text, that differs from what the database holds. The stretch is
 * found from the field's changes since the stored text, so a save costs what
 * was typed, not the body's length: the search text is folded again only for
 * the lines the changes touched (folding never looks across a line feed).
 * Positions are counted as SQLite's substr counts them, in characters.
 */
import { Text, type ChangeSet } from '@codemirror/state';

import { buildSearchText, foldSearchText } from '../../db/search';

/** Replace the characters from `from` up to `to` (code points, from 0) by `insert`. */
export interface Splice {
  from: number;
  to: number;
  insert: string;
  /** The length in code points of the text the splice applies to. */
  baseLength: number;
}

/** A text and title as the database holds them, with what a splice needs to be counted quickly. */
export interface StoredText {
  body: Text;
  title: string;
  /** The folded title and body, a line for each of theirs. */
  searchText: Text;
  /** Lengths in code points. */
  bodyLength: number;
  searchLength: number;
  /** False only when the text holds no surrogate, so code points and code units count alike. */
  bodyAstral: boolean;
  searchAstral: boolean;
}

const SURROGATE = /[\uD800-\uDFFF]/;
const SURROGATE_PAIR = /[\uD800-\uDBFF][\uDC00-\uDFFF]/g;

/** Code points in `text`: a pair of surrogates is one character, as SQLite counts it. */
function codePointLength(text: string): number {
  return text.length - (text.match(SURROGATE_PAIR)?.length ?? 0);
}

/** `bodyString` is `body` as one string. */
export function storedText(body: Text, bodyString: string, title: string, searchText: string): StoredText {
  return {
    body,
    title,
    searchText: Text.of(searchText.split('\n')),
    bodyLength: codePointLength(bodyString),
    searchLength: codePointLength(searchText),
    bodyAstral: SURROGATE.test(bodyString),
    searchAstral: SURROGATE.test(searchText),
  };
}

export interface PlannedSplices {
  body: Splice;
  searchText: Splice;
  /** What the database holds once the splices are written. */
  next: StoredText;
}

/** The splices that turn `stored` into `body` under `title`; `since` is every change from the stored body to `body`. */
export function planSplices(stored: StoredText, since: ChangeSet, body: Text, title: string): PlannedSplices {
  const stretch = changedStretch(stored.body, since, body);
  const from = stored.bodyAstral ? codePointLength(stored.body.sliceString(0, stretch.fromA)) : stretch.fromA;
  const bodySplice: Splice = {
    from,
    to: from + (stored.bodyAstral ? codePointLength(stored.body.sliceString(stretch.fromA, stretch.toA)) : stretch.toA - stretch.fromA),
    insert: body.sliceString(stretch.fromB, stretch.toB),
    baseLength: stored.bodyLength,
  };
  const search = searchTextSplice(stored, stretch, body, title);
  const lengthAfter = (splice: Splice) => splice.baseLength - (splice.to - splice.from) + codePointLength(splice.insert);
  const next: StoredText = {
    body,
    title,
    searchText: search.next,
    bodyLength: lengthAfter(bodySplice),
    searchLength: lengthAfter(search.splice),
    bodyAstral: stored.bodyAstral || SURROGATE.test(bodySplice.insert),
    searchAstral: stored.searchAstral || SURROGATE.test(search.splice.insert),
  };
  return { body: bodySplice, searchText: search.splice, next };
}

/** The one stretch of the stored body (A) and of the new one (B) that holds every change. */
interface Stretch {
  fromA: number;
  toA: number;
  fromB: number;
  toB: number;
}

function changedStretch(before: Text, since: ChangeSet, after: Text): Stretch {
  let union: Stretch | null = null;
  since.iterChangedRanges((fromA, toA, fromB, toB) => {
    union = union === null ? { fromA, toA, fromB, toB } : { ...union, toA, toB };
  });
  const stretch = narrowed(union ?? { fromA: 0, toA: 0, fromB: 0, toB: 0 }, before, after);
  // Never cut a surrogate pair: SQLite counts whole characters.
  if (stretch.fromA > 0 && isHighSurrogate(before.sliceString(stretch.fromA - 1, stretch.fromA))) {
    stretch.fromA--;
    stretch.fromB--;
  }
  if (stretch.toA < before.length && isLowSurrogate(before.sliceString(stretch.toA, stretch.toA + 1))) {
    stretch.toA++;
    stretch.toB++;
  }
  return stretch;
}

/** `stretch` without what its old and new text have alike at either end (a change may rewrite more than it alters). */
function narrowed({ fromA, toA, fromB, toB }: Stretch, before: Text, after: Text): Stretch {
  const [start, end] = sameEnds(before.sliceString(fromA, toA), after.sliceString(fromB, toB));
  return { fromA: fromA + start, toA: toA - end, fromB: fromB + start, toB: toB - end };
}

/** How many code units `before` and `after` have alike at their start, and then (not overlapping it) at their end. */
function sameEnds(before: string, after: string): [number, number] {
  const shorter = Math.min(before.length, after.length);
  let start = 0;
  while (start < shorter && before.charCodeAt(start) === after.charCodeAt(start)) start++;
  let end = 0;
  while (end < shorter - start && before.charCodeAt(before.length - 1 - end) === after.charCodeAt(after.length - 1 - end)) end++;
  return [start, end];
}

/**
 * The search text holds the folded title, a line feed and the folded body,
 * line for line. Only the lines the stretch touches (and the title, when it
 * changed) are folded again; the splice is what differs between their old
 * and new folded text.
 */
function searchTextSplice(stored: StoredText, stretch: Stretch, body: Text, title: string): { splice: Splice; next: Text } {
  const titleChanged = title !== stored.title;
  const bodyStart = titleChanged ? 0 : body.lineAt(stretch.fromB).from;
  // After the stretch the old and new bodies are alike, so the line it ends in ends alike in both.
  const bodyEnd = body.lineAt(stretch.toB).to;
  const titleLines = stored.searchText.lines - stored.body.lines;
  const from = titleChanged ? 0 : stored.searchText.line(titleLines + body.lineAt(stretch.fromB).number).from;
  const to = stored.searchText.line(titleLines + stored.body.lineAt(stretch.toA).number).to;

  const bodyLines = body.sliceString(bodyStart, bodyEnd);
  const region = titleChanged ? buildSearchText(title, bodyLines) : foldSearchText(bodyLines);
  const inRegion = spliceBetween(stored.searchText.sliceString(from, to), region);
  const offset = stored.searchAstral ? codePointLength(stored.searchText.sliceString(0, from)) : from;
  return {
    splice: { from: offset + inRegion.from, to: offset + inRegion.to, insert: inRegion.insert, baseLength: stored.searchLength },
    next: stored.searchText.replace(from, to, Text.of(region.split('\n'))),
  };
}

/** The one stretch that turns `before` into `after`: what lies between their common start and end. */
function spliceBetween(before: string, after: string): Splice {
  let [start, end] = sameEnds(before, after);
  // Never cut a surrogate pair: SQLite counts whole characters.
  if (start > 0 && isHighSurrogate(before.charAt(start - 1))) start--;
  if (end > 0 && isLowSurrogate(before.charAt(before.length - end))) end--;
  const from = codePointLength(before.slice(0, start));
  return {
    from,
    to: from + codePointLength(before.slice(start, before.length - end)),
    insert: after.slice(start, after.length - end),
    baseLength: codePointLength(before),
  };
}

const isHighSurrogate = (char: string) => char >= '\uD800' && char <= '\uDBFF';
const isLowSurrogate = (char: string) => char >= '\uDC00' && char <= '\uDFFF';
