// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { TextDocs, type FactsChange } from './textDocs';
import type { ScriptFacts } from './scriptFacts';
import { PARSED_ON_OPEN_CHARS, useScriptFacts } from './useScriptFacts';

afterEach(cleanup);

// The worker's answers, worked out here by the same code the worker runs.
function workerFacts(body: string, shown: boolean): () => Promise<FactsChange> {
  const docs = new TextDocs();
  docs.run({ kind: 'open', doc: 1, body, shown });
  return vi.fn(async () => docs.run({ kind: 'facts', doc: 1 }) as FactsChange);
}

function renderFacts(body: string, factsNow: () => Promise<FactsChange>): { facts: () => ScriptFacts } {
  let latest: ScriptFacts | null = null;
  function Probe() {
    [latest] = useScriptFacts(body, factsNow);
    return null;
  }
  render(<Probe />);
  return { facts: () => latest! };
}

const paragraphs = (chars: number) => '## Opening\n\nGood evening, everyone, and thank you for coming tonight.\n\n'.repeat(chars / 70 + 1);

describe('facts of the body as it opens', () => {
  it('parses a body of ordinary length at once, asking the worker nothing', () => {
    const factsNow = workerFacts('## Opening\n\nGood evening.', true);
    const { facts } = renderFacts('## Opening\n\nGood evening.', factsNow);
    expect(facts().sections.map((section) => section.title)).toEqual(['Opening']);
    expect(facts().words).toBe(2);
    expect(factsNow).not.toHaveBeenCalled();
  });

  it('leaves a long body to the worker and shows all its blocks from the first answer', async () => {
    const body = paragraphs(PARSED_ON_OPEN_CHARS + 1);
    const factsNow = workerFacts(body, false);
    const { facts } = renderFacts(body, factsNow);
    expect(facts().blocks).toEqual([]);
    expect(facts().words).toBeNull();
    expect(facts().language).toBe('en');
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(factsNow).toHaveBeenCalledTimes(1);
    const expected = new TextDocs();
    expected.run({ kind: 'open', doc: 1, body, shown: false });
    const whole = expected.run({ kind: 'facts', doc: 1 }) as FactsChange;
    expect(facts().blocks).toEqual(whole.blocks.blocks);
    expect(facts().words).toBe(whole.words);
  });
});
