/** One command as the fake shell received it. */
export interface ShellCall {
  cmd: string;
  args: Record<string, unknown>;
}

type EventHandler = (event: { payload: unknown }) => void;

let listeners = new Map<string, Set<EventHandler>>();

/**
 * Installs a stand-in for the object the desktop shell injects, for unit
 * tests of the interface's side of the bridge: it records every command and
 * answers from `answer` (a thrown value becomes the failure).
 */
export function installFakeShell(answer: (call: ShellCall) => unknown, label = 'main'): ShellCall[] {
  const calls: ShellCall[] = [];
  listeners = new Map();
  window.__SHELL__ = Object.freeze({
    isDesktopShell: true as const,
    window: label,
    invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push({ cmd, args });
      return answer({ cmd, args });
    },
    listen: async (event: string, handler: EventHandler) => {
      const handlers = listeners.get(event) ?? new Set<EventHandler>();
      listeners.set(event, handlers);
      handlers.add(handler);
      return () => handlers.delete(handler);
    },
    emit: async () => {},
  });
  return calls;
}

/** Delivers an event, as the core sends it, to every handler listening through the fake shell now. */
export function deliverEvent(event: string, payload: unknown): void {
  for (const handler of listeners.get(event) ?? []) handler({ payload });
}

/** How many handlers listen for `event` now: shows that a screen stopped listening when it went away. */
export function listenerCount(event: string): number {
  return listeners.get(event)?.size ?? 0;
}
