/**
 * The text worker's facts after one key in the largest body (2,000,000
 * characters): the parse that follows the edit against a fresh parse of the
 * whole body, which is what the worker did before. Budget for the
 * following parse: 5 ms; the ratio says how much work a key saves.
 */
import { EditorState } from '@codemirror/state';
import { afterAll, bench, describe } from 'vitest';

import { scriptFacts } from '../src/app/editor/scriptFacts';
import { TextDocs, type TextDocJob } from '../src/app/editor/textDocs';

const BUDGET_MS = 5;
const LENGTH = 2_000_000;
const DOC = 1;

const paragraph = 'The quick brown fox jumps over the lazy dog while the presenter reads on. '.repeat(40);
const sections: string[] = [];
for (let n = 1; sections.join('').length < LENGTH; n++) sections.push(`## Part ${n}\n\n${paragraph}\n\n`);
const text = sections.join('').slice(0, LENGTH);

const docs = new TextDocs();
docs.run({ kind: 'open', doc: DOC, body: text, shown: true });
let state = EditorState.create({ doc: text });
const following: number[] = [];
const whole: number[] = [];

/** One key in the middle of the body, then the facts, as the worker gets them. */
function keyThenFacts(): void {
  const update = state.update({ changes: { from: Math.floor(state.doc.length / 2), insert: 'q' } });
  state = update.state;
  docs.run({ kind: 'change', doc: DOC, changes: update.changes.toJSON() } satisfies TextDocJob);
  docs.run({ kind: 'facts', doc: DOC });
}

describe(`editor facts after a key, ${LENGTH.toLocaleString('en')} characters (budget ${BUDGET_MS} ms)`, () => {
  bench(
    'following the edit',
    () => {
      const start = performance.now();
      keyThenFacts();
      following.push(performance.now() - start);
    },
    { iterations: 50, warmupIterations: 5 },
  );
  bench(
    'a fresh parse of the body',
    () => {
      const start = performance.now();
      scriptFacts(state.doc.toString());
      whole.push(performance.now() - start);
    },
    { iterations: 10, warmupIterations: 2 },
  );
});

afterAll(() => {
  const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? Number.NaN;
  const follow = median(following);
  const fresh = median(whole);
  console.log(
    `editor facts after a key, ${LENGTH} characters: following the edit median ${follow.toFixed(2)} ms (budget ${BUDGET_MS} ms): ${follow <= BUDGET_MS ? 'within budget' : 'OVER BUDGET'}; a fresh parse ${fresh.toFixed(1)} ms, ${(fresh / follow).toFixed(0)} times as long`,
  );
});
