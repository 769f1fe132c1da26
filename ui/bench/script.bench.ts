/**
 * Parsing the largest body the import lets through (2,000,000 characters)
 * into the prompter word model. Budget: 300 ms.
 */
import { afterAll, bench, describe } from 'vitest';
import { parseScript } from '../src/script/markup';
import { buildPrompterWords } from '../src/script/prompterWords';

const BUDGET_MS = 300;
const LENGTH = 2_000_000;

const sample = [
  '## Opening remarks ##',
  'Good evening, and **thank you** for coming. [PAUSE] We have a lot to cover — so let us begin.',
  'The numbers for 2025 were strong: revenue rose 3.5% (“better than expected”)… [NOTE: look at camera 2]',
  '',
  'Señoras y señores, ¿están listos? ¡Empezamos! Esta es la sección en español, con acentos y eñes.',
  'Every paragraph keeps going across lines, so the model sees line breaks as well as blank lines.',
  '',
].join('\n');

function body(): string {
  return sample.repeat(Math.ceil(LENGTH / sample.length)).slice(0, LENGTH);
}

const text = body();
const timings: number[] = [];

describe(`script model, ${LENGTH.toLocaleString('en')} characters (budget ${BUDGET_MS} ms)`, () => {
  bench(
    'parseScript + buildPrompterWords',
    () => {
      const start = performance.now();
      buildPrompterWords(parseScript(text));
      timings.push(performance.now() - start);
    },
    { iterations: 10, warmupIterations: 2 },
  );
});

afterAll(() => {
  const sorted = [...timings].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)] ?? Number.NaN;
  console.log(
    `parseScript + buildPrompterWords, ${LENGTH} characters: median ${median.toFixed(1)} ms (budget ${BUDGET_MS} ms): ${median <= BUDGET_MS ? 'within budget' : 'OVER BUDGET'}`,
  );
});
