/**
 * Numbered voice runs. A `voice_start` takes a while to prepare, and the
 * reader may pause, or start again, before it answers: a start that is no
 * longer wanted when it resolves is stopped (unless a newer start has
 * already replaced it in the core), and the failure of an outdated start is
 * not reported, so it can never stop the run that replaced it.
 */
import type { VoiceStartArgs } from '../../shell/contract';
import type { VoicePort } from './ports';

export type StartOutcome = { kind: 'started' } | { kind: 'outdated' } | { kind: 'failed'; reason: string };

export class VoiceRuns {
  private newest = 0;
  /** Whether the newest start is still wanted (no stop since). */
  private wanted = false;

  constructor(private readonly voice: VoicePort) {}

  async start(args: VoiceStartArgs): Promise<StartOutcome> {
    const run = ++this.newest;
    this.wanted = true;
    try {
      await this.voice.start(args);
    } catch (failure) {
      if (run !== this.newest || !this.wanted) return { kind: 'outdated' };
      this.wanted = false;
      return { kind: 'failed', reason: failure instanceof Error ? failure.message : String(failure) };
    }
    if (run === this.newest && this.wanted) return { kind: 'started' };
    // A cancelled start has opened the microphone after its stop went out.
    if (run === this.newest) void this.sendStop();
    return { kind: 'outdated' };
  }

  stop(): void {
    this.wanted = false;
    void this.sendStop();
  }

  private async sendStop(): Promise<void> {
    try {
      await this.voice.stop();
    } catch (failure) {
      console.warn('voice_stop failed:', failure);
    }
  }
}
