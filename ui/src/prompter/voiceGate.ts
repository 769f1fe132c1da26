/**
 * The microphone gate: the level under which the voice worker treats the
 * room as silent. Sensitivity 1 lets nearly everything through; the curve is
 * steep near 0 so the low end of the slider still makes a difference.
 */
export function gateFromSensitivity(sensitivity: number): number {
  const s = Number.isFinite(sensitivity) ? Math.min(1, Math.max(0, sensitivity)) : 0;
  return 0.003 + 0.08 * (1 - s) ** 2;
}
