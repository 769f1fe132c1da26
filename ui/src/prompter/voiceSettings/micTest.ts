import { invoke } from '../../shell/bridge';

type TestState = 'on' | 'stopped' | 'handedOver';

/**
 * The microphone test: a voice run with no words, so the core only streams
 * `voice-level` events. Every start is numbered; a start that resolves after
 * a newer start or a stop is outdated and its failure is never shown. An
 * outdated start that succeeds after the test was stopped is stopped again,
 * since the core may have begun it after the first stop; when the test is on
 * again, the newer start replaces it in the core.
 */
export class MicTest {
  private latest = 0;
  private state: TestState = 'stopped';

  constructor(private readonly onFailure: (reason: string) => void) {}

  start(device: string | null, gate: number): void {
    const number = ++this.latest;
    this.state = 'on';
    invoke('voice_start', { args: { device, gate, words: [], startWord: 0 } }).then(
      () => {
        if (number !== this.latest && this.state === 'stopped') stopVoice();
      },
      (failure: unknown) => {
        if (number === this.latest && this.state === 'on') {
          this.onFailure(failure instanceof Error ? failure.message : String(failure));
        }
      },
    );
  }

  /** Ends the test and the core's voice run. */
  stop(): void {
    this.latest++;
    this.state = 'stopped';
    stopVoice();
  }

  /**
   * Ends the test without touching the core: voice-follow has just sent its
   * own start, which replaces the test's run, and a stop now would end it.
   */
  handOver(): void {
    this.latest++;
    this.state = 'handedOver';
  }
}

function stopVoice(): void {
  invoke('voice_stop').catch(() => {});
}
