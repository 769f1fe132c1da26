/**
 * The library search: `listScripts` with a three-word query over 5,000
 * scripts of about 2,000 words each, on real SQLite over the migration.
 * Budget: 30 ms per query.
 */
import { afterAll, bench, describe } from 'vitest';
import { insertScript, listScripts } from '../src/db';
import { openTestDatabase } from '../src/db/testing/sqliteConnection';

const BUDGET_MS = 30;
const SCRIPTS = 5_000;
const WORDS_PER_SCRIPT = 2_000;
const VOCABULARY_SIZE = 4_000;

/** A small seeded generator, so every run searches the same library. */
function mulberry32(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4_294_967_296;
  };
}

const random = mulberry32(2026);
const SYLLABLES = ['ta', 'ro', 'mi', 'sen', 'lo', 'vá', 'der', 'cu', 'pan', 'ño', 'gri', 'est', 'ma', 'lé', 'tor', 'bi'];
const vocabulary = Array.from({ length: VOCABULARY_SIZE }, (_, i) => {
  const syllables = 1 + (i % 4);
  let word = '';
  for (let s = 0; s < syllables; s += 1) word += SYLLABLES[Math.floor(random() * SYLLABLES.length)];
  return `${word}${i}`;
});

/** Word ranks fall off like natural text: a few words are everywhere, most are rare. */
function pickWord(): string {
  return vocabulary[Math.floor(VOCABULARY_SIZE * random() ** 3)];
}

function scriptBody(): string {
  const words: string[] = [];
  for (let i = 0; i < WORDS_PER_SCRIPT; i += 1) {
    words.push(i % 12 === 0 ? `${pickWord()[0].toUpperCase()}${pickWord()}` : pickWord());
  }
  return words.join(' ');
}

const database = openTestDatabase();
for (let i = 0; i < SCRIPTS; i += 1) {
  await insertScript(database.connection, { title: `Script ${i} ${pickWord()}`, body: scriptBody() });
}

// Three words of middling frequency, one typed in capitals to be folded.
const QUERY = `${vocabulary[300].toUpperCase()} ${vocabulary[900]} ${vocabulary[1_700]}`;
const timings: number[] = [];
let found = 0;

describe(`listScripts, three-word search over ${SCRIPTS} scripts of ${WORDS_PER_SCRIPT} words (budget ${BUDGET_MS} ms)`, () => {
  bench(
    'listScripts(all, three words)',
    async () => {
      const start = performance.now();
      found = (await listScripts(database.connection, { kind: 'all' }, QUERY)).length;
      timings.push(performance.now() - start);
    },
    { iterations: 20, warmupIterations: 3 },
  );
});

afterAll(() => {
  database.close();
  const sorted = [...timings].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)] ?? Number.NaN;
  console.log(
    `listScripts "${QUERY}" over ${SCRIPTS} scripts (${found} found): median ${median.toFixed(1)} ms (budget ${BUDGET_MS} ms): ${median <= BUDGET_MS ? 'within budget' : 'OVER BUDGET'}`,
  );
});
