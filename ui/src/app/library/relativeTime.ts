const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const WEEK = 7 * DAY;
const NUMERIC_DATE = { year: 'numeric', month: 'numeric', day: 'numeric' } as const;

/**
 * When a list row last changed, in the interface language: "this minute",
 * "5 minutes ago", "yesterday", … up to a week, then the date alone. A time
 * slightly in the future (a clock change) reads as this minute.
 */
export function formatRelativeTime(time: number, now: number, language: string): string {
  const age = now - time;
  if (age >= WEEK) return new Intl.DateTimeFormat(language, NUMERIC_DATE).format(time);
  // "auto" prefers the special words of the language's data: yesterday, this minute, hace 1 hora…
  const relative = new Intl.RelativeTimeFormat(language, { numeric: 'auto' });
  if (age < MINUTE) return relative.format(0, 'minute');
  if (age < HOUR) return relative.format(-Math.round(age / MINUTE), 'minute');
  if (age < DAY) return relative.format(-Math.round(age / HOUR), 'hour');
  return relative.format(-Math.round(age / DAY), 'day');
}
