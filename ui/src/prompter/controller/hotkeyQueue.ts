/**
 * Global hotkey registrations in one queue. Register and unregister run one
 * after the other, never overlapping, so an unregister at close always comes
 * after the registration it undoes; once closed, registrations still queued
 * are skipped.
 */
import type { ActionId, GlobalAction, GlobalKeymap } from '../keymap';
import type { HotkeyPort } from './ports';

export class HotkeyQueue {
  private tail: Promise<unknown> = Promise.resolve();
  private closed = false;

  constructor(private readonly hotkeys: HotkeyPort) {}

  /** Answers the combos that could not be registered; none once closed. */
  register(
    keymap: GlobalKeymap,
    actions: readonly GlobalAction[],
    onAction: (action: GlobalAction) => void,
    repeatingActions: readonly ActionId[],
  ): Promise<string[]> {
    return this.enqueue(async () => {
      if (this.closed) return [];
      return this.hotkeys.register(keymap, actions, onAction, repeatingActions);
    }, []);
  }

  /** Releases every hotkey now and for good. */
  close(): Promise<void> {
    this.closed = true;
    return this.enqueue(() => this.hotkeys.unregisterAll(), undefined);
  }

  private enqueue<T>(step: () => Promise<T>, onFailure: T): Promise<T> {
    const result = this.tail.then(step).catch((failure: unknown) => {
      console.warn('global hotkeys:', failure);
      return onFailure;
    });
    this.tail = result;
    return result;
  }
}
