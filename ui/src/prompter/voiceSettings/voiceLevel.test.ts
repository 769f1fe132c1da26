import { describe, expect, it } from 'vitest';

import { gateFromSensitivity, meterPercent, meterScale } from './voiceLevel';

describe('gate from sensitivity', () => {
  it.each([
    [1, 0.003],
    [0.6, 0.0158],
    [0, 0.083],
    [1.5, 0.003],
    [-2, 0.083],
    [Number.NaN, 0.083],
  ])('sensitivity %s gives %s', (sensitivity, gate) => {
    expect(gateFromSensitivity(sensitivity)).toBeCloseTo(gate, 6);
  });
});

describe('meter scale', () => {
  it.each([
    [0, 0],
    [-0.5, 0],
    [Number.NaN, 0],
    [0.0005, 0],
    [0.001, 0],
    [0.01, 1 / 3],
    [1, 1],
    [4, 1],
  ])('level %s sits at %s', (level, scale) => {
    expect(meterScale(level)).toBeCloseTo(scale, 6);
  });

  it('puts the default gate mark at 40 per cent', () => {
    expect(meterPercent(gateFromSensitivity(0.6))).toBe(40);
  });

  it('rounds widths to one decimal', () => {
    expect(meterPercent(0.0123)).toBe(36.3);
  });
});
