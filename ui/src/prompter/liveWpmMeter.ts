/** The reading speed shown in the prompter's status line, over a sliding window. */

interface Sample {
  t: number;
  words: number;
}

/** The measured span must cover this much before a speed is shown. */
const MIN_SPAN_MS = 2000;

export class LiveWpmMeter {
  private samples: Sample[] = [];

  constructor(readonly windowMs = 10_000) {}

  /**
   * Records that `words` words had been passed at time t. Keeps the newest
   * sample at or before the start of the window, so the window is always
   * fully covered once it can be.
   */
  sample(t: number, words: number): void {
    this.samples.push({ t, words });
    while (this.samples.length > 2 && t - this.samples[1].t > this.windowMs) this.samples.shift();
  }

  reset(): void {
    this.samples = [];
  }

  /** Words per minute over the window, or null while it spans under two seconds. */
  wpm(): number | null {
    if (this.samples.length < 2) return null;
    const oldest = this.samples[0];
    const newest = this.samples[this.samples.length - 1];
    const span = newest.t - oldest.t;
    if (span < MIN_SPAN_MS) return null;
    return Math.max(0, ((newest.words - oldest.words) * 60_000) / span);
  }
}
