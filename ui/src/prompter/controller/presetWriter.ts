/**
 * The script's own preset as the prompter changes it: every changed field is
 * laid over what the script already stored and written 600 ms after the last
 * change, or at once by `flush` (closing, leaving the window).
 */
import type { PresetOverride } from '../../app/presets';

export const PRESET_SAVE_DELAY_MS = 600;

export class PresetWriter {
  private overrides: Record<string, unknown> = {};
  private timer: ReturnType<typeof setTimeout> | null = null;
  private writing: Promise<void> = Promise.resolve();

  constructor(private readonly write: (presetJson: string) => Promise<void>) {}

  /** The script's stored override, as loaded; changes made before it arrived stay on top. */
  loaded(stored: PresetOverride | null): void {
    this.overrides = { ...(stored ?? {}), ...this.overrides };
  }

  change(patch: PresetOverride): void {
    this.overrides = { ...this.overrides, ...patch };
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.flush(), PRESET_SAVE_DELAY_MS);
  }

  /** Writes a pending change now; resolves once every write so far has ended. */
  flush(): Promise<void> {
    if (this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
      const json = JSON.stringify(this.overrides);
      this.writing = this.writing.then(() =>
        this.write(json).catch((failure: unknown) => console.error('saving the script preset failed:', failure)),
      );
    }
    return this.writing;
  }
}
