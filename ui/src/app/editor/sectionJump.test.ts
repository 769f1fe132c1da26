import { describe, expect, it } from 'vitest';
import { findSectionHeading } from './sectionJump';

describe('section jump in the edit view', () => {
  it.each([
    { name: 'a heading at the start', body: '## Intro\ntext', title: 'Intro', at: 0 },
    { name: 'a heading after text', body: 'one\n## Intro\n', title: 'Intro', at: 4 },
    { name: 'leading spaces before the marks', body: 'one\n   ## Intro', title: 'Intro', at: 4 },
    { name: 'a blank line before the heading', body: 'one\n\n##  Intro', title: 'Intro', at: 4 },
    { name: 'pattern characters taken literally', body: '## Q&A part 1\n## Q&A (part 1)', title: 'Q&A (part 1)', at: 14 },
    { name: 'a dot is not any character', body: '## AxB\n## A.B', title: 'A.B', at: 7 },
    { name: 'marks inside a line are no heading', body: 'say ## Intro', title: 'Intro', at: null },
    { name: 'the marks need white space after them', body: '##Intro', title: 'Intro', at: null },
  ])('finds $name', ({ body, title, at }) => {
    expect(findSectionHeading(body, title)).toBe(at);
  });
});
