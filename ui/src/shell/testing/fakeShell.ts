/** One command as the fake shell received it. */
export interface ShellCall {
  cmd: string;
  args: Record<string, unknown>;
}

type Handler = (event: { payload: unknown }) => void;

const listeners = new Map<string, Set<Handler>>();

/**
 * Installs a stand-in for the object the desktop shell injects, for unit
 * tests of the interface's side of the bridge: it records every command and
 * answers from `answer` (a thrown value becomes the failure). Events reach
 * its listeners through `fireFakeEvent`.
 */
export function installFakeShell(answer: (call: ShellCall) => unknown, label = 'main'): ShellCall[] {
  const calls: ShellCall[] = [];
  listeners.clear();
  window.__SHELL__ = Object.freeze({
    isDesktopShell: true as const,
    window: label,
    invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push({ cmd, args });
      return answer({ cmd, args });
    },
    listen: async (event: string, handler: Handler) => {
      const handlers = listeners.get(event) ?? new Set<Handler>();
      handlers.add(handler);
      listeners.set(event, handlers);
      return () => handlers.delete(handler);
    },
    emit: async () => {},
  });
  return calls;
}

/** Delivers an event to the fake shell's listeners, as the core would. */
export function fireFakeEvent(event: string, payload: unknown): void {
  for (const handler of listeners.get(event) ?? []) handler({ payload });
}

/** How many handlers listen for `event` now: shows that a screen stopped listening when it went away. */
export function listenerCount(event: string): number {
  return listeners.get(event)?.size ?? 0;
}
