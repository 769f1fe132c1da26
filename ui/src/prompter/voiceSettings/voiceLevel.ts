/**
 * How loud the microphone is, as the level meter draws it, and the gate the
 * core uses to tell speech from silence.
 */

/** The RMS level speech has to pass: 0.083 at sensitivity 0, 0.0158 at 0.6, 0.003 at 1. */
export function gateFromSensitivity(sensitivity: number): number {
  const s = Number.isFinite(sensitivity) ? Math.min(1, Math.max(0, sensitivity)) : 0;
  return 0.003 + 0.08 * (1 - s) ** 2;
}

/** The sensitivity slider's step. */
export const SENSITIVITY_STEP = 0.05;

/**
 * The sensitivity whose gate sits at half of `level`, the loudest a test
 * heard, so speech at that level passes it: rounded up to the slider's step
 * (a lower gate), within 0 … 1.
 */
export function sensitivityForLevel(level: number): number {
  const gate = Number.isFinite(level) ? level / 2 : 0;
  const exact = 1 - Math.sqrt(Math.max(0, gate - 0.003) / 0.08);
  const stepped = Math.ceil(Math.round(exact / SENSITIVITY_STEP * 1e6) / 1e6) * SENSITIVITY_STEP;
  return Math.min(1, Math.max(0, Math.round(stepped * 100) / 100));
}

const FLOOR_DB = -60;

/** A level's place on the meter, 0 to 1: −60 dB and below at 0, full scale at 1. */
export function meterScale(level: number): number {
  if (!(level > 0)) return 0;
  const db = 20 * Math.log10(level);
  return Math.min(1, Math.max(0, (db - FLOOR_DB) / -FLOOR_DB));
}

/** A level as a width in per cent, to one decimal. */
export function meterPercent(level: number): number {
  return Math.round(meterScale(level) * 1000) / 10;
}
