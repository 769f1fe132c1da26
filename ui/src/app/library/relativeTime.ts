const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const WEEK = 7 * DAY;
const NUMERIC_DATE = { year: 'numeric', month: 'numeric', day: 'numeric' } as const;

// One formatter per language for every row: making one costs far more than using it.
const dateFormats = new Map<string, Intl.DateTimeFormat>();
const relativeFormats = new Map<string, Intl.RelativeTimeFormat>();

function dateFormat(language: string): Intl.DateTimeFormat {
  let format = dateFormats.get(language);
  if (format === undefined) dateFormats.set(language, (format = new Intl.DateTimeFormat(language, NUMERIC_DATE)));
  return format;
}

// "auto" prefers the special words of the language's data: yesterday, this minute, hace 1 hora…
function relativeFormat(language: string): Intl.RelativeTimeFormat {
  let format = relativeFormats.get(language);
  if (format === undefined) relativeFormats.set(language, (format = new Intl.RelativeTimeFormat(language, { numeric: 'auto' })));
  return format;
}

/**
 * When a list row last changed, in the interface language: "this minute",
 * "5 minutes ago", "yesterday", … up to a week, then the date alone. A time
 * slightly in the future (a clock change) reads as this minute.
 */
export function formatRelativeTime(time: number, now: number, language: string): string {
  const age = now - time;
  if (age >= WEEK) return dateFormat(language).format(time);
  const relative = relativeFormat(language);
  if (age < MINUTE) return relative.format(0, 'minute');
  if (age < HOUR) return relative.format(-Math.round(age / MINUTE), 'minute');
  if (age < DAY) return relative.format(-Math.round(age / HOUR), 'hour');
  return relative.format(-Math.round(age / DAY), 'day');
}
