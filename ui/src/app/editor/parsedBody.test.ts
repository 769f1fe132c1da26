import { ChangeSet, EditorState, type ChangeSpec } from '@codemirror/state';
import { describe, expect, it } from 'vitest';

import { parseScript } from '../../script/markup';
import { countReadableWords } from '../../script/prompterWords';
import { ParsedBody } from './parsedBody';

// Headings next to paragraphs with and without blank lines, a paragraph
// over several lines, a line of spaces, markup that spans a line break.
const BODY = [
  '## Opening',
  'First line of the first paragraph',
  'and its second line with **emphasis**.',
  '',
  '## Middle',
  '',
  'A paragraph [pause] with a [note: slow] note.',
  '   ',
  'Another one, **not closed',
  'on this line**.',
  '## Close ##',
  'Last words.',
].join('\n');

const at = (text: string) => BODY.indexOf(text);

/** Makes each step's edits in a field, the parse following after every step; checks it against a fresh parse. */
function expectFollows(steps: ChangeSpec[][]) {
  let state = EditorState.create({ doc: BODY });
  const parsed = new ParsedBody(state.doc);
  for (const step of steps) {
    let changes = ChangeSet.empty(state.doc.length);
    for (const edit of step) {
      const update = state.update({ changes: edit });
      changes = changes.compose(update.changes);
      state = update.state;
    }
    parsed.update(changes, state.doc);
    const fresh = parseScript(state.doc.toString());
    expect(parsed.scriptBlocks()).toEqual(fresh);
    expect(parsed.words).toBe(countReadableWords(fresh));
  }
}

describe('a parse that follows edits agrees with a fresh parse', () => {
  it.each<[string, ChangeSpec[][]]>([
    ['a key inside a paragraph', [[{ from: at('First') + 5, insert: 'x' }]]],
    ['a blank line filled, joining two paragraphs', [[{ from: at('   '), to: at('   ') + 3, insert: 'joined' }]]],
    ['a line emptied, splitting its paragraph', [[{ from: at('First'), to: at('and its') - 1 }]]],
    ['a paragraph split by a blank line', [[{ from: at('and its'), insert: '\n' }]]],
    ['a line made a heading', [[{ from: at('Last words'), insert: '## ' }]]],
    ['a heading made text, renumbering the ones after', [[{ from: at('## Middle'), to: at('## Middle') + 3 }]]],
    ['a new section in the middle', [[{ from: at('## Close'), insert: '## Added\n\nText.\n' }]]],
    ['a section deleted', [[{ from: at('## Middle'), to: at('## Close') }]]],
    ['an emphasis closed across the line break', [[{ from: at('not closed') + 10, insert: '**' }]]],
    ['typing at the very end', [[{ from: BODY.length, insert: ' more' }], [{ from: BODY.length + 5, insert: '\n\nnew' }]]],
    ['typing at the very start', [[{ from: 0, insert: 'Intro\n' }], [{ from: 0, insert: '\n' }]]],
    ['edits far apart in one step', [[{ from: 0, insert: 'A ' }, { from: BODY.length + 2, insert: ' Z' }]]],
    ['everything deleted, then typed again', [[{ from: 0, to: BODY.length }], [{ from: 0, insert: '## New\nText' }]]],
    ['no change', [[]]],
  ])('%s', (_, steps) => expectFollows(steps));

  it('over a long run of random edits', () => {
    let seed = 7;
    const random = (below: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % below;
    };
    const pieces = ['\n', '\n\n', '## ', 'word ', '**', '[pause]', '[note: x]', '   ', '#'];
    let length = BODY.length;
    const steps: ChangeSpec[][] = [];
    for (let step = 0; step < 150; step++) {
      const edits: ChangeSpec[] = [];
      for (let count = 1 + random(3); count > 0; count--) {
        const from = random(length + 1);
        const to = Math.min(length, from + random(3) * random(12));
        const insert = random(4) === 0 ? '' : pieces[random(pieces.length)];
        edits.push({ from, to, insert });
        length += insert.length - (to - from);
      }
      steps.push(edits);
    }
    expectFollows(steps);
  });
});
