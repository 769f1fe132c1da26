/**
 * The bodies the text worker keeps for open scripts. The window sends each
 * body once and then only the field's changes, so no keystroke and no save
 * copies the whole text across threads. A save asks for a plan: only the
 * stretch that differs from the text last stored (in characters, as
 * SQLite's substr counts them), or the whole text while that is unknown.
 */
import { ChangeSet, Text } from '@codemirror/state';

import { buildSearchText } from '../../db/search';
import { DETECTION_CHARS, detectLanguage } from '../../script/language';
import { scriptSections, type ScriptBlock } from '../../script/markup';
import { blockChangeBetween, type BlockChange } from './blockChange';
import { ParsedBody } from './parsedBody';
import type { ScriptFacts } from './scriptFacts';

/** Replace the characters from `from` up to `to` (code points, from 0) by `insert`. */
export interface Splice {
  from: number;
  to: number;
  insert: string;
  /** The length in code points of the text the splice applies to. */
  baseLength: number;
}

export interface WholePlan {
  id: number;
  kind: 'whole';
  body: string;
  searchText: string;
}

export type SavePlan = WholePlan | { id: number; kind: 'splice'; body: Splice; searchText: Splice };

/** The facts of a body with its blocks as a change to the ones answered before. */
export type FactsChange = Omit<ScriptFacts, 'blocks'> & { blocks: BlockChange };

export type TextDocJob =
  /**
   * `shown`: the window already has the blocks of `body`, so the first facts answer only their change.
   * `storedTitle`: `body` is the stored body and this the stored title, their search text as the
   * repository builds it, so the first save can be a splice too.
   */
  | { kind: 'open'; doc: number; body: string; shown: boolean; storedTitle?: string }
  | { kind: 'change'; doc: number; changes: unknown }
  | { kind: 'facts'; doc: number }
  | { kind: 'savePlan'; doc: number; title: string; whole: boolean }
  | { kind: 'saved'; doc: number; plan: number }
  | { kind: 'close'; doc: number };

export type TextDocAnswer = FactsChange | SavePlan | null;

interface Stored {
  body: string;
  searchText: string;
}

interface TextDoc {
  text: Text;
  /** The blocks of the text as it was when last asked for its facts. */
  parsed: ParsedBody;
  /** The changes since then. */
  unparsed: ChangeSet | null;
  /** What the database holds as far as this doc knows; null when unknown. */
  stored: Stored | null;
  planned: { id: number; stored: Stored } | null;
  /** The blocks the window has from this doc; null when not known. */
  shown: ScriptBlock[] | null;
}

export class TextDocs {
  private readonly docs = new Map<number, TextDoc>();
  private nextPlan = 1;

  /** Runs one job; unknown docs answer null (a job after its doc closed). */
  run(job: TextDocJob): TextDocAnswer {
    if (job.kind === 'open') {
      // Line breaks as the field reads them, so its changes fit this text.
      const text = Text.of(job.body.split(/\r\n?|\n/));
      const parsed = new ParsedBody(text);
      const shown = job.shown ? parsed.scriptBlocks() : null;
      const stored = job.storedTitle === undefined ? null : { body: job.body, searchText: buildSearchText(job.storedTitle, job.body) };
      this.docs.set(job.doc, { text, parsed, unparsed: null, stored, planned: null, shown });
      return null;
    }
    const doc = this.docs.get(job.doc);
    if (doc === undefined) return null;
    switch (job.kind) {
      case 'change': {
        const changes = ChangeSet.fromJSON(job.changes);
        doc.text = changes.apply(doc.text);
        doc.unparsed = doc.unparsed === null ? changes : doc.unparsed.compose(changes);
        return null;
      }
      case 'facts':
        return factsChange(doc);
      case 'savePlan':
        return this.plan(doc, job.title, job.whole);
      case 'saved':
        if (doc.planned?.id === job.plan) doc.stored = doc.planned.stored;
        return null;
      case 'close':
        this.docs.delete(job.doc);
        return null;
    }
  }

  private plan(doc: TextDoc, title: string, whole: boolean): SavePlan {
    const body = doc.text.toString();
    const next = { body, searchText: buildSearchText(title, body) };
    const id = this.nextPlan++;
    doc.planned = { id, stored: next };
    const base = whole ? null : doc.stored;
    if (base === null) return { id, kind: 'whole', ...next };
    return { id, kind: 'splice', body: spliceBetween(base.body, next.body), searchText: spliceBetween(base.searchText, next.searchText) };
  }
}

function factsChange(doc: TextDoc): FactsChange {
  if (doc.unparsed !== null) doc.parsed.update(doc.unparsed, doc.text);
  doc.unparsed = null;
  const blocks = doc.parsed.scriptBlocks();
  const change = blockChangeBetween(doc.shown, blocks);
  doc.shown = blocks;
  return {
    blocks: change,
    sections: scriptSections(blocks),
    words: doc.parsed.words,
    language: detectLanguage(doc.text.sliceString(0, DETECTION_CHARS)),
  };
}

/** The one stretch that turns `before` into `after`: what lies between their common start and end. */
export function spliceBetween(before: string, after: string): Splice {
  let start = 0;
  const shorter = Math.min(before.length, after.length);
  while (start < shorter && before.charCodeAt(start) === after.charCodeAt(start)) start++;
  let end = 0;
  while (end < shorter - start && before.charCodeAt(before.length - 1 - end) === after.charCodeAt(after.length - 1 - end)) end++;
  // Never cut a surrogate pair: SQLite counts whole characters.
  if (start > 0 && isHighSurrogate(before.charCodeAt(start - 1))) start--;
  if (end > 0 && isLowSurrogate(before.charCodeAt(before.length - end))) end--;
  const from = codePoints(before, 0, start);
  return {
    from,
    to: from + codePoints(before, start, before.length - end),
    insert: after.slice(start, after.length - end),
    baseLength: from + codePoints(before, start, before.length),
  };
}

function codePoints(text: string, from: number, to: number): number {
  let count = 0;
  for (let at = from; at < to; at++) {
    const secondOfPair = at > from && isLowSurrogate(text.charCodeAt(at)) && isHighSurrogate(text.charCodeAt(at - 1));
    if (!secondOfPair) count++;
  }
  return count;
}

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;
