/**
 * What the main window installs once, after the store has started: the key
 * listener for the application commands, the safe close, and the guard
 * that keeps a stray file drop from replacing the document (and any
 * unsaved work) with the file.
 */
import { emit } from '../../shell/bridge';
import { closeWindow, interceptClose } from '../../shell/windows';
import { appStore, type AppStore } from '../appStore';
import { decideKey } from '../commands/keyHandling';
import { runAppCommand } from '../commands/runAppCommand';

/** How long closing waits for the overlay window to go. */
export const OVERLAY_CLOSE_WAIT_MS = 1_500;
/**
 * How long closing waits for the editor's last save before keeping its text
 * aside: well inside the core's 3 s for the leave steps of a stop signal.
 */
export const EDITOR_SAVE_WAIT_MS = 1_200;

export function installKeyHandling(host: Window, store: AppStore = appStore): void {
  host.addEventListener('keydown', (event) => {
    const state = store.getState();
    const decision = decideKey(event, {
      prompterOpen: state.prompterOpen,
      confirmOpen: state.confirm !== null,
      guideShowing: !state.onboarded,
      dialogOpen: state.dialog !== null,
    });
    if (decision.kind === 'pass') return;
    event.preventDefault();
    if (decision.kind === 'run') {
      // A dialog open under F1 gives way to the shortcuts dialog.
      void runAppCommand(decision.id, store);
    }
  });
}

/**
 * A file dropped anywhere but the script list would make the web view open
 * it in place of the interface. The list handles its own drops before they
 * bubble here.
 */
export function installDropGuard(host: Window): void {
  for (const type of ['dragover', 'drop'] as const) {
    host.addEventListener(type, (event) => {
      if (event.defaultPrevented) return;
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
    });
  }
}

/**
 * The close button saves first: the open prompter's preset, pending edits and their version, then the
 * overlay window, waited for at most 1.5 s; the window closes even when a
 * step fails.
 */
export async function installSafeClose(store: AppStore = appStore): Promise<void> {
  let closing = false;
  await interceptClose('main', () => {
    if (closing) return;
    closing = true;
    void closeSafely(store);
  });
}

export async function closeSafely(store: AppStore = appStore): Promise<void> {
  await leaveSafely(store);
  await closeWindow();
}

/**
 * The leave steps before the process ends (a close, an update restarting
 * the program): the open prompter left (its preset written, its hotkeys
 * and microphone released), the last edit and its version saved, the
 * overlay closed.
 * A failing step does not stop the others.
 */
export async function leaveSafely(store: AppStore = appStore): Promise<void> {
  // The prompter goes first: its preset write is due, and its hotkeys and microphone must not outlive the window.
  try {
    await store.getState().leavePrompter();
  } catch (failure) {
    console.error('closing the prompter failed:', failure);
  }
  // A library another program holds locked keeps the save waiting: past the
  // wait, the text is kept aside for the next start rather than lost.
  if (!(await settlesWithin(store.getState().leaveEditor(), EDITOR_SAVE_WAIT_MS))) {
    await store
      .getState()
      .keepUnsavedEdit()
      .catch((failure: unknown) => console.error('keeping the unsaved text failed:', failure));
  }
  if (store.getState().overlayOpen) {
    // Asked first, so it writes its preset and place; closed outright only when it does not answer in time.
    await emit('overlay-close-request').catch((failure: unknown) => console.warn('asking the overlay to close failed:', failure));
    await overlayGone(store, OVERLAY_CLOSE_WAIT_MS);
    if (store.getState().overlayOpen) await closeWindow('overlay');
  }
}

/** True when `work` succeeds within `waitMs`; false when it fails or is still running then. */
async function settlesWithin(work: Promise<void>, waitMs: number): Promise<boolean> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<boolean>((resolve) => {
    timer = setTimeout(() => resolve(false), waitMs);
  });
  const done = work.then(
    () => true,
    (failure: unknown) => {
      console.error('saving before close failed:', failure);
      return false;
    },
  );
  try {
    return await Promise.race([done, late]);
  } finally {
    clearTimeout(timer);
  }
}

function overlayGone(store: AppStore, waitMs: number): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(done, waitMs);
    const unsubscribe = store.subscribe((state) => {
      if (!state.overlayOpen) done();
    });
    function done() {
      clearTimeout(timer);
      unsubscribe();
      resolve();
    }
  });
}
