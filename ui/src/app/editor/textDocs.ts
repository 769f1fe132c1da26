/**
 * The bodies the text worker keeps for open scripts. The window sends each
 * body once and then only the field's changes, so no keystroke and no save
 * copies the whole text across threads. A save asks for a plan: the whole
 * text the first time, afterwards only the stretch that differs from the
 * text last stored (in characters, as SQLite's substr counts them).
 */
import { ChangeSet, Text } from '@codemirror/state';

import { buildSearchText } from '../../db/search';
import { parseScript, type ScriptBlock } from '../../script/markup';
import { blockChangeBetween, type BlockChange } from './blockChange';
import { scriptFacts, type ScriptFacts } from './scriptFacts';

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
  /** `shown`: the window already has the blocks of `body`, so the first facts answer only their change. */
  | { kind: 'open'; doc: number; body: string; shown: boolean }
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
  /** What the database holds as far as this doc knows; null until the first save. */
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
      const shown = job.shown ? parseScript(job.body) : null;
      this.docs.set(job.doc, { text: Text.of(job.body.split('\n')), stored: null, planned: null, shown });
      return null;
    }
    const doc = this.docs.get(job.doc);
    if (doc === undefined) return null;
    switch (job.kind) {
      case 'change':
        doc.text = ChangeSet.fromJSON(job.changes).apply(doc.text);
        return null;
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
  const facts = scriptFacts(doc.text.toString());
  const blocks = blockChangeBetween(doc.shown, facts.blocks);
  doc.shown = facts.blocks;
  return { ...facts, blocks };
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
