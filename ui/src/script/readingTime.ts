/** Seconds needed to read `words` at `wpm` words per minute, rounded half up; 0 without a speed. */
export function readingSeconds(words: number, wpm: number): number {
  if (!(wpm > 0)) return 0;
  // One division of whole numbers: a half such as 61.5 s comes out exact and rounds up.
  return Math.floor((words * 60) / wpm + 0.5);
}

const pad2 = (n: number) => String(n).padStart(2, '0');

/** Seconds as ‹M:SS›, or ‹H:MM:SS› from one hour on. */
export function formatDuration(seconds: number): string {
  const total = Number.isFinite(seconds) ? Math.max(0, Math.floor(seconds + 0.5)) : 0;
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const rest = total % 60;
  return hours > 0 ? `${hours}:${pad2(minutes)}:${pad2(rest)}` : `${minutes}:${pad2(rest)}`;
}
