import { describe, expect, it } from 'vitest';

import { gateFromSensitivity, meterPercent, meterScale, sensitivityForLevel } from './voiceLevel';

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

describe('sensitivity for the loudest level heard', () => {
  it.each([
    [0.0316, 0.6], // gate 0.0158 at 0.6 is half of it
    [0.01, 0.85],
    [0.006, 1], // half is at most the lowest gate
    [0, 1],
    [Number.NaN, 1],
    [0.5, 0], // louder than any gate needs
  ])('level %s gives %s', (level, sensitivity) => {
    expect(sensitivityForLevel(level)).toBe(sensitivity);
  });

  it('puts the gate at or below half the level whenever it can', () => {
    for (const level of [0.007, 0.012, 0.02, 0.05, 0.1, 0.16]) {
      expect(gateFromSensitivity(sensitivityForLevel(level))).toBeLessThanOrEqual(level / 2 + 1e-9);
    }
  });
});
