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
import { planSplices, storedText, type Splice, type StoredText } from './savePlan';
import type { ScriptFacts } from './scriptFacts';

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

interface TextDoc {
  text: Text;
  /** The blocks of the text as it was when last asked for its facts. */
  parsed: ParsedBody;
  /** The changes since then. */
  unparsed: ChangeSet | null;
  /** What the database holds as far as this doc knows; null when unknown. */
  stored: StoredText | null;
  /** Every change from the stored body to `text`. */
  sinceStored: ChangeSet;
  /** The last plan asked for, what it would store, and every change since. */
  planned: { id: number; stored: StoredText; since: ChangeSet } | null;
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
      const stored =
        job.storedTitle === undefined ? null : storedText(text, text.toString(), job.storedTitle, buildSearchText(job.storedTitle, job.body));
      this.docs.set(job.doc, { text, parsed, unparsed: null, stored, sinceStored: ChangeSet.empty(text.length), planned: null, shown });
      return null;
    }
    const doc = this.docs.get(job.doc);
    if (doc === undefined) return null;
    switch (job.kind) {
      case 'change': {
        const changes = ChangeSet.fromJSON(job.changes);
        doc.text = changes.apply(doc.text);
        doc.unparsed = doc.unparsed === null ? changes : doc.unparsed.compose(changes);
        doc.sinceStored = doc.sinceStored.compose(changes);
        if (doc.planned !== null) doc.planned.since = doc.planned.since.compose(changes);
        return null;
      }
      case 'facts':
        return factsChange(doc);
      case 'savePlan':
        return this.plan(doc, job.title, job.whole);
      case 'saved':
        if (doc.planned?.id === job.plan) {
          doc.stored = doc.planned.stored;
          doc.sinceStored = doc.planned.since;
          doc.planned = null;
        }
        return null;
      case 'close':
        this.docs.delete(job.doc);
        return null;
    }
  }

  private plan(doc: TextDoc, title: string, whole: boolean): SavePlan {
    const id = this.nextPlan++;
    const since = ChangeSet.empty(doc.text.length);
    if (whole || doc.stored === null) {
      const body = doc.text.toString();
      const searchText = buildSearchText(title, body);
      doc.planned = { id, stored: storedText(doc.text, body, title, searchText), since };
      return { id, kind: 'whole', body, searchText };
    }
    const splices = planSplices(doc.stored, doc.sinceStored, doc.text, title);
    doc.planned = { id, stored: splices.next, since };
    return { id, kind: 'splice', body: splices.body, searchText: splices.searchText };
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
