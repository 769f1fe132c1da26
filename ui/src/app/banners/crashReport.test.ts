import { describe, expect, it } from 'vitest';

import { crashIssueLink, ISSUE_REPORT_UNITS } from './crashReport';

const REPO = 'https://github.com/example/prompter';
const HINT = '<!-- Add what you were doing when it happened, if you like. -->';

function issueOf(link: string) {
  const url = new URL(link);
  return { url, title: url.searchParams.get('title'), labels: url.searchParams.get('labels'), body: url.searchParams.get('body') ?? '' };
}

/** The report part of the body: what stands between the fences. */
function fenced(body: string): string {
  const match = /^<!--.*-->\n\n```\n([\s\S]*)\n```$/.exec(body);
  if (match === null) throw new Error(`not a fenced body: ${body.slice(0, 80)}`);
  return match[1];
}

describe('crash issue link', () => {
  it('opens the new-issue form with title, labels and the report in a code block under the hint', () => {
    const link = crashIssueLink('Stelvane Prompter 1.1.0\nKind: interface error\n\nTypeError: a & b = c?', `${REPO}/`);
    expect(link.startsWith(`${REPO}/issues/new?title=Crash+report&labels=crash&body=`)).toBe(true);
    const { body } = issueOf(link);
    expect(body.startsWith(`${HINT}\n\n\`\`\`\n`)).toBe(true);
    expect(fenced(body)).toBe('Stelvane Prompter 1.1.0\nKind: interface error\n\nTypeError: a & b = c?');
    // Form encoding: spaces as "+", reserved characters escaped.
    expect(link).toContain('TypeError%3A+a+%26+b+%3D+c%3F');
  });

  it('holds exactly the first 6,000 characters of a 10,000-character report', () => {
    const report = Array.from({ length: 10_000 }, (_, i) => String.fromCharCode(97 + (i % 26))).join('');
    const inBlock = fenced(issueOf(crashIssueLink(report, REPO)).body);
    expect(inBlock).toBe(report.slice(0, ISSUE_REPORT_UNITS));
    expect(inBlock).toHaveLength(6_000);
  });

  it.each([
    ['an emoji straddling the cut is left out whole', 'x'.repeat(5_999) + '😀' + 'tail', 'x'.repeat(5_999)],
    ['an emoji ending right at the cut stays', 'x'.repeat(5_998) + '😀' + 'tail', 'x'.repeat(5_998) + '😀'],
  ])('%s', (_, report, expected) => {
    const inBlock = fenced(issueOf(crashIssueLink(report, REPO)).body);
    expect(inBlock).toBe(expected);
    expect(inBlock).not.toContain('\uFFFD');
    expect(/[\uD800-\uDBFF]$/.test(inBlock)).toBe(false);
  });
});
