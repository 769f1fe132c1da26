/**
 * The prompter's position model. It holds no timers and reads no clock:
 * every call is given the current time t (ms of the frame clock), so the
 * answer depends only on the calls made, never on when they ran.
 *
 * Positions are pixels of the laid-out text from its top to the line shown at
 * the reading band; speeds are pixels per second.
 */

/** 1 − (1 − x)³: fast start, soft landing. */
export function easeOutCubic(x: number): number {
  const rest = 1 - x;
  return 1 - rest * rest * rest;
}

interface Animation {
  from: number;
  to: number;
  start: number;
  duration: number;
}

/** Negative and NaN become 0, so a bad figure can never poison the position. */
const nonNegative = (v: number) => (v > 0 ? v : 0);

export class ScrollEngine {
  private maxY: number;
  private y0 = 0;
  private t0 = 0;
  private speed = 0;
  private anim: Animation | null = null;
  private _playing = false;
  private _finished = false;
  /** Cap on the position while playing; set while following the voice. */
  private limit = Number.POSITIVE_INFINITY;

  constructor(maxY = 0) {
    this.maxY = nonNegative(maxY);
  }

  get playing(): boolean {
    return this._playing;
  }

  get finished(): boolean {
    return this._finished;
  }

  get speedPxPerSec(): number {
    return this.speed;
  }

  get max(): number {
    return this.maxY;
  }

  position(t: number): number {
    const anim = this.anim;
    if (anim !== null && t < anim.start + anim.duration) {
      return anim.from + (anim.to - anim.from) * easeOutCubic(Math.max(0, t - anim.start) / anim.duration);
    }
    const raw = this._playing ? Math.min(this.limit, this.y0 + (this.speed * (t - this.t0)) / 1000) : this.y0;
    return this.clamp(raw);
  }

  /** Position for this frame; stops playing once the end is reached. */
  tick(t: number): number {
    const p = this.position(t);
    if (this._playing && p >= this.maxY && !this.animating(t)) {
      this.y0 = this.maxY;
      this.t0 = t;
      this._playing = false;
      this._finished = true;
    }
    return p;
  }

  /** A script at its end, or with no height, does not start. */
  play(t: number): void {
    if (this.position(t) >= this.maxY) return;
    this.rebase(t);
    this._playing = true;
    this._finished = false;
  }

  pause(t: number): void {
    this.rebase(t);
    this._playing = false;
  }

  /** During a jump the jump runs on undisturbed; the new speed applies from its end. */
  setSpeed(speed: number, t: number): void {
    if (!this.animating(t)) this.rebase(t);
    this.speed = nonNegative(speed);
  }

  /**
   * Glides forward to `target`, reaching it after `seconds` and stopping
   * there. A target behind the position holds still: following never
   * scrolls backwards.
   */
  followTo(target: number, t: number, seconds = 0.5): void {
    const r = this.clamp(target);
    this.rebase(t);
    if (seconds > 0) {
      this.speed = nonNegative((r - this.y0) / seconds);
    } else {
      // No time to glide: arrive at once rather than divide by zero.
      this.y0 = Math.max(this.y0, r);
      this.speed = 0;
    }
    this.limit = Math.max(this.y0, r);
    this._playing = true;
    this._finished = false;
  }

  /** Smooth jump to `target` over `ms`; a playing engine carries on from there. */
  seekTo(target: number, t: number, ms = 250): void {
    const r = this.clamp(target);
    const from = this.position(t);
    if (ms <= 0 || Math.abs(r - from) < 0.5) {
      this.anim = null;
      this.y0 = r;
      this.t0 = t;
    } else {
      this.anim = { from, to: r, start: t, duration: ms };
      this.y0 = r;
      this.t0 = t + ms;
    }
    // A move past the follow cap would otherwise snap back to it when the jump ends.
    if (this.limit < r) this.limit = r;
    if (r < this.maxY) this._finished = false;
  }

  /** Relative jump; quick repeated steps add up on the destination of the running one. */
  scrollBy(delta: number, t: number, ms = 120): void {
    const anim = this.anim;
    const base = anim !== null && this.animating(t) ? anim.to : this.position(t);
    this.seekTo(base + delta, t, ms);
  }

  /** After a new layout. */
  setMax(maxY: number, t: number): void {
    this.rebase(t);
    this.maxY = nonNegative(maxY);
    this.y0 = Math.min(this.y0, this.maxY);
  }

  /** Back to the top, stopped; the speed is kept. */
  restart(t: number): void {
    this.anim = null;
    this.y0 = 0;
    this.t0 = t;
    this._playing = false;
    this._finished = false;
  }

  private animating(t: number): boolean {
    return this.anim !== null && t < this.anim.start + this.anim.duration;
  }

  /** Freezes the current position as the base; cancels any jump and follow cap. */
  private rebase(t: number): void {
    this.y0 = this.position(t);
    this.t0 = t;
    this.anim = null;
    this.limit = Number.POSITIVE_INFINITY;
  }

  private clamp(v: number): number {
    return Math.min(nonNegative(v), this.maxY);
  }
}
