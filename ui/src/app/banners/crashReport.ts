import { invoke, isDesktopShell } from '../../shell/bridge';
import type { CrashReport } from '../../shell/contract';
import { cutToUnits } from '../../script/units';

/** How much of a report goes into the issue form: browsers and the issue site limit the address. */
export const ISSUE_REPORT_UNITS = 6_000;

const ISSUE_HINT = '<!-- Add what you were doing when it happened, if you like. -->';
const FENCE = '```';

/**
 * The address of a new issue on the project's repository, prefilled with the
 * report's first 6,000 UTF-16 units in a code block under a hint. The cut
 * never leaves half a surrogate pair (it would encode as a replacement sign).
 */
export function crashIssueLink(reportText: string, repositoryUrl: string): string {
  const body = `${ISSUE_HINT}\n\n${FENCE}\n${cutToUnits(reportText, ISSUE_REPORT_UNITS)}\n${FENCE}`;
  const query = new URLSearchParams([
    ['title', 'Crash report'],
    ['labels', 'crash'],
    ['body', body],
  ]);
  return `${repositoryUrl.replace(/\/+$/, '')}/issues/new?${query.toString()}`;
}

/** The report left by an earlier run, or null (also on any failure and outside the shell). */
export async function pendingCrashReport(): Promise<CrashReport | null> {
  if (!isDesktopShell()) return null;
  try {
    return await invoke('crash_pending');
  } catch {
    return null;
  }
}

/** Fire and forget: a report that stays is offered again on the next start, nothing worse. */
export function discardCrashReport(id: string): void {
  if (!isDesktopShell()) return;
  invoke('crash_discard', { id }).catch(() => {});
}

/** Opens the issue form; true only when the browser really opened. */
export async function openInBrowser(url: string): Promise<boolean> {
  if (!isDesktopShell()) return false;
  try {
    await invoke('opener:open_url', { url });
    return true;
  } catch (failure) {
    console.error('the browser did not open:', failure);
    return false;
  }
}

/**
 * True when the run before this one ended abnormally while crash reports
 * were off: nothing was saved, so the banner offers to turn them on.
 */
export async function reportsWorthOffering(): Promise<boolean> {
  if (!isDesktopShell()) return false;
  try {
    const [abnormal, enabled] = await Promise.all([invoke('crash_last_run_abnormal'), invoke('crash_enabled')]);
    return abnormal && !enabled;
  } catch {
    return false;
  }
}

/** Turns crash reports on; failures are only logged (the setting stays where it can be changed). */
export async function turnReportsOn(): Promise<void> {
  if (!isDesktopShell()) return;
  await invoke('crash_set_enabled', { enabled: true }).catch((failure: unknown) => console.error('turning crash reports on failed:', failure));
}
