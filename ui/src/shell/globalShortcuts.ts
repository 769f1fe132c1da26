/**
 * The prompter's global hotkeys: combinations that act while another program
 * has the focus, through the core's global-shortcut facility.
 *
 * Every register, unregister, suspend and resume runs in one queue, so a
 * registration still on its way can never outlive the unregistration that
 * follows it (the prompter closing while it opens would otherwise leave the
 * keys grabbed system-wide).
 */
import { comboAccelerator, type GlobalAction, type GlobalKeymap } from '../prompter/keymap';
import { invoke, isDesktopShell, listen } from './bridge';

interface Registration {
  /** Accelerator → action; the first action bound to it wins. */
  actions: Map<string, GlobalAction>;
  combos: string[];
  repeating: ReadonlySet<GlobalAction>;
  onAction: (action: GlobalAction) => void;
}

let current: Registration | null = null;
let suspended = false;
/** Accelerators of non-repeating actions pressed and not released yet. */
const held = new Set<string>();
let listening: Promise<void> | null = null;
let queue: Promise<unknown> = Promise.resolve();

function enqueue<T>(task: () => Promise<T>): Promise<T> {
  const run = queue.then(task, task);
  queue = run.catch(() => {});
  return run;
}

function onShortcut(accelerator: string, state: 'pressed' | 'released'): void {
  if (state === 'released') {
    held.delete(accelerator);
    return;
  }
  const action = current?.actions.get(accelerator);
  if (!current || suspended || action === undefined) return;
  if (!current.repeating.has(action)) {
    // Held down, the key repeats: a toggle such as play/pause acts once.
    if (held.has(accelerator)) return;
    held.add(accelerator);
  }
  current.onAction(action);
}

function listenOnce(): Promise<void> {
  listening ??= listen('global-shortcut', ({ accelerator, state }) => onShortcut(accelerator, state)).then(
    () => undefined,
    (failure: unknown) => {
      listening = null;
      throw failure;
    },
  );
  return listening;
}

/** Grabs every combo of `registration`; answers the combos that failed. */
async function grab(registration: Registration): Promise<string[]> {
  try {
    await listenOnce();
    await invoke('global_shortcut:unregister_all');
  } catch (failure) {
    console.warn('global hotkeys unavailable:', failure);
    return [...registration.combos];
  }
  const failed: string[] = [];
  for (const combo of registration.combos) {
    try {
      await invoke('global_shortcut:register', { accelerator: comboAccelerator(combo) });
    } catch (failure) {
      console.warn(`global hotkey ${combo} not registered:`, failure);
      failed.push(combo);
    }
  }
  return failed;
}

async function release(): Promise<void> {
  held.clear();
  try {
    await invoke('global_shortcut:unregister_all');
  } catch (failure) {
    console.warn('global hotkeys not released:', failure);
  }
}

/**
 * Registers the `actions` of `keymap` as global hotkeys in place of any
 * earlier ones; `onAction` receives each press. A press of an action not in
 * `repeatingActions` is ignored until its key is released. Answers the
 * combos that could not be registered (all of them when the facility cannot
 * be reached); outside the desktop shell, registers nothing.
 */
export function registerGlobalHotkeys(
  keymap: Readonly<GlobalKeymap>,
  actions: readonly GlobalAction[],
  onAction: (action: GlobalAction) => void,
  repeatingActions: readonly GlobalAction[] = [],
): Promise<string[]> {
  if (!isDesktopShell()) return Promise.resolve([]);
  return enqueue(async () => {
    const registration: Registration = {
      actions: new Map(),
      combos: actions.map((action) => keymap[action]),
      repeating: new Set(repeatingActions),
      onAction,
    };
    for (const action of actions) {
      const accelerator = comboAccelerator(keymap[action]);
      if (!registration.actions.has(accelerator)) registration.actions.set(accelerator, action);
    }
    current = registration;
    held.clear();
    // While a combo is being captured the keys stay free; resuming grabs them.
    if (suspended) return [];
    return grab(registration);
  });
}

/** Releases every global hotkey of this window; failures are ignored. */
export function unregisterGlobalHotkeys(): Promise<void> {
  if (!isDesktopShell()) return Promise.resolve();
  return enqueue(async () => {
    current = null;
    await release();
  });
}

/**
 * Frees the keys while a key capture runs, so a combo that is registered now
 * reaches the capture instead of firing its action.
 */
export function suspendGlobalHotkeys(): Promise<void> {
  if (!isDesktopShell()) return Promise.resolve();
  return enqueue(async () => {
    if (suspended) return;
    suspended = true;
    if (current) await release();
  });
}

/** Grabs the registered hotkeys again after a capture; answers the combos that failed. */
export function resumeGlobalHotkeys(): Promise<string[]> {
  if (!isDesktopShell()) return Promise.resolve([]);
  return enqueue(async () => {
    if (!suspended) return [];
    suspended = false;
    return current ? grab(current) : [];
  });
}
