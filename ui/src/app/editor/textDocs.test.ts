import { EditorState, type ChangeSpec } from '@codemirror/state';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { getScript, insertScript, saveScriptText, spliceScriptText } from '../../db';
import { buildSearchText } from '../../db/search';
import { openTestDatabase, type TestDatabase } from '../../db/testing/sqliteConnection';
import { parseScript, type ScriptBlock } from '../../script/markup';
import { applyBlockChange } from './blockChange';
import { TextDocs, type FactsChange, type SavePlan, type WholePlan } from './textDocs';

const DOC = 1;

/** Edits `body` in a real field state one change after another, the doc following each change. */
function editInBoth(docs: TextDocs, body: string, edits: ChangeSpec[]): string {
  let state = EditorState.create({ doc: body });
  docs.run({ kind: 'open', doc: DOC, body, shown: false });
  for (const edit of edits) {
    const step = state.update({ changes: edit });
    docs.run({ kind: 'change', doc: DOC, changes: step.changes.toJSON() });
    state = step.state;
  }
  return state.doc.toString();
}

const whole = (docs: TextDocs, title = 'T') => docs.run({ kind: 'savePlan', doc: DOC, title, whole: true }) as WholePlan;
const plan = (docs: TextDocs, title = 'T') => docs.run({ kind: 'savePlan', doc: DOC, title, whole: false }) as SavePlan;

describe('text docs: the body follows the field', () => {
  it.each<[string, string, ChangeSpec[]]>([
    ['typing at the end', 'Hello', [{ from: 5, insert: ' w' }, { from: 7, insert: 'orld' }]],
    ['a new line in the middle', 'one two', [{ from: 3, insert: '\n' }]],
    ['deleting across lines', 'a\nb\nc', [{ from: 1, to: 4 }]],
    ['several changes in one step', 'abcdef', [[{ from: 0, insert: 'X' }, { from: 6, to: 6, insert: 'Y' }]]],
    ['replacing all of it', 'old\ntext', [{ from: 0, to: 8, insert: 'new' }]],
    ['emptying it', 'gone', [{ from: 0, to: 4 }]],
  ])('%s', (_, body, edits) => {
    const docs = new TextDocs();
    const expected = editInBoth(docs, body, edits);
    expect(whole(docs).body).toBe(expected);
    expect(whole(docs).searchText).toBe(buildSearchText('T', expected));
  });

  it('answers nothing for a doc that was closed', () => {
    const docs = new TextDocs();
    docs.run({ kind: 'open', doc: DOC, body: 'x', shown: false });
    docs.run({ kind: 'close', doc: DOC });
    expect(docs.run({ kind: 'facts', doc: DOC })).toBeNull();
  });
});

describe('text docs: the facts carry only the blocks that changed', () => {
  const section = (n: number) => `## Part ${n}\n\nParagraph ${n} [pause] *said* [note: slow].\n\n`;
  const body = [1, 2, 3, 4].map(section).join('');

  /** Opens `body` as shown, makes the edits, asks for the facts; answers the blocks the window ends with. */
  function followEdits(edits: ChangeSpec[][]) {
    const docs = new TextDocs();
    let state = EditorState.create({ doc: body });
    docs.run({ kind: 'open', doc: DOC, body, shown: true });
    let shown: ScriptBlock[] = parseScript(body);
    const sent: number[] = [];
    for (const step of edits) {
      for (const edit of step) {
        const update = state.update({ changes: edit });
        docs.run({ kind: 'change', doc: DOC, changes: update.changes.toJSON() });
        state = update.state;
      }
      const facts = docs.run({ kind: 'facts', doc: DOC }) as FactsChange;
      sent.push(facts.blocks.blocks.length);
      shown = applyBlockChange(shown, facts.blocks);
    }
    return { shown, sent, expected: parseScript(state.doc.toString()) };
  }

  it.each<[string, ChangeSpec[][], number[]]>([
    ['a key in one paragraph', [[{ from: body.indexOf('Paragraph 2') + 3, insert: 'x' }]], [1]],
    ['keys in two paragraphs, two answers', [[{ from: body.indexOf('Paragraph 1'), insert: 'a' }], [{ from: body.indexOf('Paragraph 4') + 1, insert: 'b' }]], [1, 1]],
    // Headings are numbered in order, so the ones after a new or deleted section go again.
    ['a new section in the middle', [[{ from: body.indexOf('## Part 3'), insert: '## New\n\nText.\n\n' }]], [5]],
    ['a section deleted', [[{ from: body.indexOf('## Part 2'), to: body.indexOf('## Part 3') }]], [3]],
    ['no change at all', [[]], [0]],
    ['everything deleted', [[{ from: 0, to: body.length }]], [0]],
  ])('%s', (_, edits, sent) => {
    const result = followEdits(edits);
    expect(result.shown).toEqual(result.expected);
    expect(result.sent).toEqual(sent);
  });

  it('answers every block of a doc opened without them shown', () => {
    const docs = new TextDocs();
    docs.run({ kind: 'open', doc: DOC, body, shown: false });
    const facts = docs.run({ kind: 'facts', doc: DOC }) as FactsChange;
    expect(applyBlockChange([{ type: 'heading', id: 'stale', text: 'Stale' }], facts.blocks)).toEqual(parseScript(body));
  });
});

describe('text docs: a save sends only the changed stretch, and the database ends up as with the whole text', () => {
  let test: TestDatabase;
  beforeEach(() => {
    test = openTestDatabase();
  });
  afterEach(() => test.close());

  /** Saves `body` whole, edits it, saves the splice; answers the stored row and the field's body. */
  async function saveAfter(body: string, edits: ChangeSpec[], title = 'Title', nextTitle = title) {
    const id = await insertScript(test.connection, { title, body: '' });
    const docs = new TextDocs();
    docs.run({ kind: 'open', doc: DOC, body, shown: false });
    const first = whole(docs, title);
    const since = await saveScriptText(test.connection, id, title, first.body, first.searchText);
    docs.run({ kind: 'saved', doc: DOC, plan: first.id });
    let state = EditorState.create({ doc: body });
    for (const edit of edits) {
      const step = state.update({ changes: edit });
      docs.run({ kind: 'change', doc: DOC, changes: step.changes.toJSON() });
      state = step.state;
    }
    const next = plan(docs, nextTitle);
    if (next.kind !== 'splice') throw new Error('expected a splice');
    const at = await spliceScriptText(test.connection, id, nextTitle, since, next.body, next.searchText);
    const row = test.raw.prepare('SELECT body, search_text FROM scripts WHERE id = ?').get(id) as { body: string; search_text: string };
    return { at, row, body: state.doc.toString(), insert: next.body.insert, searchInsert: next.searchText.insert };
  }

  /** A doc opened on `body` and saved whole into a new row titled T: the row's id and its updated_at. */
  async function savedWhole(body: string) {
    const id = await insertScript(test.connection, { title: 'T', body: '' });
    const docs = new TextDocs();
    docs.run({ kind: 'open', doc: DOC, body, shown: false });
    const first = whole(docs);
    const since = await saveScriptText(test.connection, id, 'T', first.body, first.searchText);
    docs.run({ kind: 'saved', doc: DOC, plan: first.id });
    return { id, docs, since };
  }

  it.each<[string, string, ChangeSpec[]]>([
    ['a key at the end', 'Hello', [{ from: 5, insert: '!' }]],
    ['a key at the start', 'Hello', [{ from: 0, insert: '>' }]],
    ['accents, which the search text folds', 'Canción', [{ from: 7, insert: ' Ñandú' }]],
    ['a letter next to an emoji', 'a😀b', [{ from: 1, insert: 'x' }]],
    ['one emoji for another (same first half)', 'a😀b', [{ from: 1, to: 3, insert: '😁' }]],
    ['deleting an emoji', 'x😀😀y', [{ from: 3, to: 5 }]],
    ['a repeated letter typed again', 'aaaa', [{ from: 2, insert: 'a' }]],
    ['everything deleted', 'all of it', [{ from: 0, to: 9 }]],
    ['edits far apart', 'start middle end', [{ from: 0, insert: '1' }, { from: 17, insert: '2' }]],
    ['a new line typed between two', 'one\ntwo\nthree', [{ from: 7, insert: '\nfour' }]],
    ['two lines joined', 'one\ntwo\nthree', [{ from: 3, to: 4 }]],
    ['a line deleted whole', 'one\ntwo\nthree\n', [{ from: 4, to: 8 }]],
    ['the whole text rewritten with a key more', 'one\ntwo', [{ from: 0, to: 7, insert: 'one\ntwo!' }]],
    ['a key after a final sigma, which then folds otherwise', 'ΟΔΟΣ\nάλλο', [{ from: 4, insert: 'Α' }]],
    ['a combining accent typed after a letter', 'cafe\nbar', [{ from: 4, insert: '\u0301' }]],
    ['a syllable that folds longer, then a key on the next line', '한국\n어', [{ from: 2, insert: '말' }, { from: 5, insert: 'x' }]],
    ['a key on a line after an emoji', 'a😀b\nline two', [{ from: 13, insert: 's' }]],
    ['an emoji typed where there was none', 'plain\ntext', [{ from: 6, insert: '🚀' }, { from: 10, insert: '!' }]],
  ])('%s', async (_, body, edits) => {
    const { at, row, body: typed } = await saveAfter(body, edits);
    expect(at).not.toBeNull();
    expect(row).toEqual({ body: typed, search_text: buildSearchText('Title', typed) });
  });

  it.each<[string, string, ChangeSpec[]]>([
    ['alone', 'first line\nsecond', []],
    ['with a key on the first line', 'first line\nsecond', [{ from: 0, insert: 'A ' }]],
    ['with a key on a later line', 'first line\nsecond', [{ from: 17, insert: '!' }]],
  ])('a new title %s', async (_, body, edits) => {
    const { at, row, body: typed } = await saveAfter(body, edits, 'Título', 'Otro TÍTULO');
    expect(at).not.toBeNull();
    expect(row).toEqual({ body: typed, search_text: buildSearchText('Otro TÍTULO', typed) });
  });

  it('sends a few characters for a key typed into a long body', async () => {
    const { insert, searchInsert } = await saveAfter('word '.repeat(100_000), [{ from: 250_000, insert: 'q' }]);
    expect(insert).toBe('q');
    expect(searchInsert).toBe('q');
  });

  it('a key typed while a save is on its way is in the next save', async () => {
    const saved = await savedWhole('one\ntwo');
    const { id, docs } = saved;
    let { since } = saved;
    docs.run({ kind: 'change', doc: DOC, changes: [7, [0, '!']] });
    const second = plan(docs);
    docs.run({ kind: 'change', doc: DOC, changes: [3, [0, 'X'], 5] });
    if (second.kind !== 'splice') throw new Error('expected a splice');
    since = (await spliceScriptText(test.connection, id, 'T', since, second.body, second.searchText)) ?? 0;
    docs.run({ kind: 'saved', doc: DOC, plan: second.id });
    const third = plan(docs);
    if (third.kind !== 'splice') throw new Error('expected a splice');
    expect(await spliceScriptText(test.connection, id, 'T', since, third.body, third.searchText)).not.toBeNull();
    expect(test.raw.prepare('SELECT body, search_text FROM scripts WHERE id = ?').get(id)).toEqual({
      body: 'oneX\ntwo!',
      search_text: buildSearchText('T', 'oneX\ntwo!'),
    });
  });

  it('a save that failed is not the base of the next one', async () => {
    const { id, docs, since } = await savedWhole('ab');
    docs.run({ kind: 'change', doc: DOC, changes: [2, [0, 'c']] });
    plan(docs); // written nowhere: its save failed
    docs.run({ kind: 'change', doc: DOC, changes: [3, [0, 'd']] });
    const next = plan(docs);
    if (next.kind !== 'splice') throw new Error('expected a splice');
    expect(await spliceScriptText(test.connection, id, 'T', since, next.body, next.searchText)).not.toBeNull();
    expect((await getScript(test.connection, id))?.body).toBe('abcd');
  });

  it.each<[string, (id: string, since: number) => unknown]>([
    ['another writer changed the row', (id) => saveScriptText(test.connection, id, 'T', 'other text')],
    ['the stored body is not the length the splice expects', (id, since) => test.raw.prepare('UPDATE scripts SET body = ? WHERE id = ? AND updated_at = ?').run('abX', id, since)],
  ])('writes nothing when %s', async (_, meddle) => {
    const { id, docs, since } = await savedWhole('ab');
    await new Promise((resolve) => setTimeout(resolve, 2));
    await meddle(id, since);
    const before = (await getScript(test.connection, id))?.body;
    docs.run({ kind: 'change', doc: DOC, changes: [2, [0, 'c']] });
    const next = plan(docs);
    if (next.kind !== 'splice') throw new Error('expected a splice');
    expect(await spliceScriptText(test.connection, id, 'T', since, next.body, next.searchText)).toBeNull();
    expect((await getScript(test.connection, id))?.body).toBe(before);
  });
});
