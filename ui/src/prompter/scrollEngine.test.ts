import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { ScrollEngine, easeOutCubic } from './scrollEngine';

/** A playing engine at position 0 with the given height and speed, started at t = 0. */
function playingEngine(maxY: number, speed: number): ScrollEngine {
  const engine = new ScrollEngine(maxY);
  engine.setSpeed(speed, 0);
  engine.play(0);
  return engine;
}

describe('easeOutCubic', () => {
  it.each([
    [0, 0],
    [0.5, 0.875],
    [1, 1],
  ])('%d → %d', (x, y) => {
    expect(easeOutCubic(x)).toBe(y);
  });
});

describe('ScrollEngine playing', () => {
  it('starts stopped at 0 with the read-only views', () => {
    const engine = new ScrollEngine(500);
    expect([engine.position(1000), engine.playing, engine.finished, engine.speedPxPerSec, engine.max]).toEqual([
      0,
      false,
      false,
      0,
      500,
    ]);
  });

  it('scrolls at its speed while playing and holds while paused', () => {
    const engine = playingEngine(1000, 50);
    expect(engine.position(2000)).toBe(100);
    engine.pause(2000);
    expect([engine.position(9000), engine.playing]).toEqual([100, false]);
    engine.play(10_000);
    expect(engine.position(11_000)).toBe(150);
  });

  it.each([
    ['with no height', 0],
    ['with an empty script', -5],
  ])('does not play %s', (_name, maxY) => {
    const engine = new ScrollEngine(maxY);
    engine.setSpeed(100, 0);
    engine.play(0);
    expect([engine.playing, engine.position(5000)]).toEqual([false, 0]);
  });

  it('stops at the end on tick, and play is refused there until a move back', () => {
    const engine = playingEngine(100, 50);
    expect(engine.tick(3000)).toBe(100);
    expect([engine.playing, engine.finished]).toEqual([false, true]);
    engine.play(4000);
    expect(engine.playing).toBe(false);
    engine.scrollBy(-40, 5000, 0);
    expect(engine.finished).toBe(false);
    engine.play(5000);
    expect(engine.playing).toBe(true);
  });

  it('does not finish while a jump is still animating at the end', () => {
    const engine = playingEngine(1000, 0);
    engine.seekTo(1000, 0, 250);
    engine.tick(100);
    expect([engine.playing, engine.finished]).toEqual([true, false]);
    expect(engine.tick(250)).toBe(1000);
    expect([engine.playing, engine.finished]).toEqual([false, true]);
  });

  it('changes speed from the current position', () => {
    const engine = playingEngine(10_000, 100);
    engine.setSpeed(200, 1000);
    expect(engine.position(2000)).toBe(300);
    engine.setSpeed(-5, 2000);
    expect([engine.speedPxPerSec, engine.position(9000)]).toEqual([0, 300]);
  });

  it('restart goes back to the top, stopped, keeping the speed', () => {
    const engine = playingEngine(1000, 100);
    engine.tick(20_000);
    engine.restart(21_000);
    expect([engine.position(22_000), engine.playing, engine.finished, engine.speedPxPerSec]).toEqual([0, false, false, 100]);
  });
});

describe('ScrollEngine jumps', () => {
  it('animates a seek with an ease-out and lands on the target', () => {
    const engine = new ScrollEngine(1000);
    engine.seekTo(400, 0);
    expect(engine.position(125)).toBe(350); // half the time, 7/8 of the way
    expect(engine.position(250)).toBe(400);
    expect(engine.position(5000)).toBe(400);
  });

  it.each([
    ['within half a pixel', 0.4, 250],
    ['with duration 0', 300, 0],
    ['with a negative duration', 300, -10],
  ])('jumps without animating %s', (_name, target, ms) => {
    const engine = new ScrollEngine(1000);
    engine.seekTo(target, 0, ms);
    expect(engine.position(1)).toBe(target);
  });

  it.each([
    ['above the end', 5000, 1000],
    ['before the top', -300, 0],
  ])('clamps a seek %s', (_name, target, landing) => {
    const engine = new ScrollEngine(1000);
    engine.seekTo(500, 0, 0);
    engine.seekTo(target, 0);
    expect(engine.position(250)).toBe(landing);
  });

  it('continues playing from the seek target after the jump', () => {
    const engine = playingEngine(5000, 50);
    engine.seekTo(1000, 0);
    expect(engine.position(250)).toBe(1000);
    expect(engine.position(1250)).toBe(1050);
  });

  it('adds quick scroll steps on the destination', () => {
    const engine = new ScrollEngine(1000);
    engine.seekTo(300, 0, 0);
    engine.scrollBy(100, 0);
    engine.scrollBy(100, 60);
    expect(engine.position(180)).toBe(500);
  });

  it('steps from the position once the previous step has ended', () => {
    const engine = new ScrollEngine(1000);
    engine.scrollBy(100, 0);
    engine.scrollBy(100, 500);
    expect(engine.position(1000)).toBe(200);
  });

  it('lets a speed change during a jump wait for its end', () => {
    const engine = playingEngine(5000, 50);
    engine.seekTo(1000, 0);
    engine.setSpeed(100, 100);
    expect(engine.position(250)).toBe(1000);
    expect(engine.position(1250)).toBe(1100);
  });

  it('pausing during a jump stops where the text is', () => {
    const engine = new ScrollEngine(1000);
    engine.seekTo(400, 0);
    engine.pause(125);
    expect(engine.position(1000)).toBe(350);
  });
});

describe('ScrollEngine following', () => {
  it('glides to a target ahead in half a second and stays there', () => {
    const engine = new ScrollEngine(1000);
    engine.seekTo(100, 0, 0);
    engine.followTo(300, 0);
    expect([engine.playing, engine.speedPxPerSec]).toEqual([true, 400]);
    expect(engine.position(250)).toBe(200);
    expect(engine.position(500)).toBe(300);
    expect(engine.position(5000)).toBe(300);
  });

  it('holds still for a target behind the position', () => {
    const engine = new ScrollEngine(1000);
    engine.seekTo(300, 0, 0);
    engine.followTo(100, 0);
    expect([engine.playing, engine.speedPxPerSec, engine.position(2000)]).toEqual([true, 0, 300]);
  });

  it('arrives at once when given no time to glide', () => {
    const engine = new ScrollEngine(1000);
    engine.followTo(300, 0, 0);
    expect([engine.position(0), engine.position(1000), engine.speedPxPerSec]).toEqual([300, 300, 0]);
  });

  it('clears the follow cap on the next speed change', () => {
    const engine = new ScrollEngine(1000);
    engine.followTo(100, 0);
    engine.setSpeed(100, 1000);
    expect(engine.position(3000)).toBe(300);
  });

  it('keeps a manual move past the follow target instead of snapping back', () => {
    const engine = new ScrollEngine(1000);
    engine.followTo(100, 0);
    engine.scrollBy(300, 1000);
    expect(engine.position(1120)).toBe(400);
    expect(engine.position(3000)).toBe(400);
  });
});

describe('ScrollEngine layout changes', () => {
  it('moves the position to a new, lower end', () => {
    const engine = new ScrollEngine(1000);
    engine.seekTo(800, 0, 0);
    engine.setMax(500, 10);
    expect([engine.position(20), engine.max]).toEqual([500, 500]);
  });

  it('keeps the position when the end grows', () => {
    const engine = playingEngine(1000, 100);
    engine.setMax(2000, 1000);
    expect(engine.position(2000)).toBe(200);
  });
});

describe('ScrollEngine invariants', () => {
  type Op =
    | { op: 'play' | 'pause' | 'restart' | 'tick' }
    | { op: 'setSpeed' | 'setMax'; v: number }
    | { op: 'followTo'; v: number; d: number }
    | { op: 'seekTo' | 'scrollBy'; v: number; d: number };

  const value = fc.double({ min: -5000, max: 5000, noNaN: true });
  const op: fc.Arbitrary<Op> = fc.oneof(
    fc.record({ op: fc.constantFrom('play' as const, 'pause' as const, 'restart' as const, 'tick' as const) }),
    fc.record({ op: fc.constantFrom('setSpeed' as const, 'setMax' as const), v: value }),
    fc.record({ op: fc.constant('followTo' as const), v: value, d: fc.double({ min: -1, max: 2, noNaN: true }) }),
    fc.record({
      op: fc.constantFrom('seekTo' as const, 'scrollBy' as const),
      v: value,
      d: fc.double({ min: -100, max: 400, noNaN: true }),
    }),
  );

  function apply(engine: ScrollEngine, step: Op, t: number): void {
    switch (step.op) {
      case 'play':
      case 'pause':
      case 'restart':
      case 'tick':
        engine[step.op](t);
        return;
      case 'setSpeed':
      case 'setMax':
        engine[step.op](step.v, t);
        return;
      case 'followTo':
      case 'seekTo':
      case 'scrollBy':
        engine[step.op](step.v, t, step.d);
    }
  }

  it('never leaves 0 … max, and a finished engine is stopped', () => {
    fc.assert(
      fc.property(
        fc.double({ min: 0, max: 5000, noNaN: true }),
        fc.array(fc.tuple(op, fc.integer({ min: 0, max: 600 })), { maxLength: 40 }),
        (maxY, steps) => {
          const engine = new ScrollEngine(maxY);
          let t = 0;
          for (const [step, dt] of steps) {
            t += dt;
            apply(engine, step, t);
            for (const at of [t, t + 60, t + 1000]) {
              const p = engine.position(at);
              expect(p).toBeGreaterThanOrEqual(0);
              expect(p).toBeLessThanOrEqual(engine.max);
            }
            if (engine.finished) expect(engine.playing).toBe(false);
          }
        },
      ),
    );
  });

  it('tick gives the same answer as position', () => {
    fc.assert(
      fc.property(fc.array(fc.tuple(op, fc.integer({ min: 0, max: 600 })), { maxLength: 30 }), (steps) => {
        const engine = new ScrollEngine(2000);
        let t = 0;
        for (const [step, dt] of steps) {
          t += dt;
          apply(engine, step, t);
          const expected = engine.position(t + 16);
          expect(engine.tick(t + 16)).toBe(expected);
        }
      }),
    );
  });
});
