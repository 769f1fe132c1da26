import type { AppSlice } from './slice';

export type DialogId = 'versions' | 'presets' | 'paste' | 'settings' | 'about' | 'shortcuts';

/** An open confirmation, or a text question when `input` is present. */
export interface ConfirmRequest {
  message: string;
  confirmLabel: string;
  /** The confirming button is drawn as destructive. */
  danger: boolean;
  /** The field's initial value; present only for a text question. */
  input?: string;
  /** Answers the request; only the first answer counts. */
  resolve(ok: boolean, value?: string): void;
}

export interface Toast {
  text: string;
  /** The time (ms) it was raised. */
  id: number;
}

export const TOAST_MS = 3_500;

/** What lies over the window's screens: a dialog, a question, the toast, the prompter. */
export interface DialogsSlice {
  dialog: DialogId | null;
  confirm: ConfirmRequest | null;
  toast: Toast | null;
  prompterOpen: boolean;
  overlayOpen: boolean;
  /** What the open prompter does before the window goes: write its preset, release hotkeys and microphone. */
  prompterLeave: (() => Promise<void>) | null;

  openDialog(id: DialogId | null): void;
  ask(message: string, confirmLabel: string, danger?: boolean): Promise<boolean>;
  askText(message: string, initial: string, confirmLabel: string): Promise<string | null>;
  showToast(text: string): void;
  setPrompterOpen(open: boolean): Promise<void>;
  setOverlayOpen(open: boolean): void;
  /** Hands over the open prompter's leave step; answers the detach to call when it closes. */
  attachPrompter(leave: () => Promise<void>): () => void;
  /** Runs the open prompter's leave step, if any. */
  leavePrompter(): Promise<void>;
}

export const createDialogsSlice: AppSlice<DialogsSlice> = (set, get) => {
  /** Shows a request; one it replaces is answered as cancelled so its caller is never left waiting. */
  function openRequest(fields: Omit<ConfirmRequest, 'resolve'>, answer: (ok: boolean, value: string) => void): void {
    let answered = false;
    const request: ConfirmRequest = {
      ...fields,
      resolve(ok, value = '') {
        if (answered) return;
        answered = true;
        if (get().confirm === request) set({ confirm: null });
        answer(ok, value);
      },
    };
    get().confirm?.resolve(false);
    set({ confirm: request });
  }

  return {
    dialog: null,
    confirm: null,
    toast: null,
    prompterOpen: false,
    overlayOpen: false,
    prompterLeave: null,

    openDialog(dialog) {
      set({ dialog });
    },

    ask(message, confirmLabel, danger = true) {
      return new Promise((fulfil) => {
        openRequest({ message, confirmLabel, danger }, (ok) => fulfil(ok));
      });
    },

    askText(message, initial, confirmLabel) {
      return new Promise((fulfil) => {
        openRequest({ message, confirmLabel, danger: false, input: initial }, (ok, value) => {
          const text = value.trim();
          fulfil(ok && text !== '' ? text : null);
        });
      });
    },

    showToast(text) {
      const id = Date.now();
      set({ toast: { text, id } });
      setTimeout(() => {
        if (get().toast?.id === id) set({ toast: null });
      }, TOAST_MS);
    },

    async setPrompterOpen(open) {
      if (open) await get().leaveEditor();
      set({ prompterOpen: open });
    },

    setOverlayOpen(overlayOpen) {
      set({ overlayOpen });
    },

    attachPrompter(leave) {
      set({ prompterLeave: leave });
      return () => {
        if (get().prompterLeave === leave) set({ prompterLeave: null });
      };
    },

    async leavePrompter() {
      await get().prompterLeave?.();
    },
  };
};
