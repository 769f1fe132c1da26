/**
 * Language detection of the largest body the import lets through. It reads
 * only the first 20,000 characters, so the length of the rest must not
 * matter. Budget: 5 ms.
 */
import { afterAll, bench, describe } from 'vitest';
import { detectLanguage } from '../src/script/language';

const BUDGET_MS = 5;
const LENGTH = 2_000_000;

const sample =
  'Buenas noches y gracias por venir. ¿Están listos? Hoy hablamos de la empresa, del año y de lo que viene. ' +
  'Thanks for coming, and welcome to the show: this is the part in English with all of the usual words. ';
const text = sample.repeat(Math.ceil(LENGTH / sample.length)).slice(0, LENGTH);
const timings: number[] = [];

describe(`detectLanguage, ${LENGTH.toLocaleString('en')} characters (budget ${BUDGET_MS} ms)`, () => {
  bench(
    'detectLanguage',
    () => {
      const start = performance.now();
      detectLanguage(text);
      timings.push(performance.now() - start);
    },
    { iterations: 200, warmupIterations: 20 },
  );
});

afterAll(() => {
  const sorted = [...timings].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)] ?? Number.NaN;
  console.log(
    `detectLanguage, ${LENGTH} characters: median ${median.toFixed(3)} ms (budget ${BUDGET_MS} ms): ${median <= BUDGET_MS ? 'within budget' : 'OVER BUDGET'}`,
  );
});
