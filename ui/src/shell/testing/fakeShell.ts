/** One command as the fake shell received it. */
export interface ShellCall {
  cmd: string;
  args: Record<string, unknown>;
}

/**
 * Installs a stand-in for the object the desktop shell injects, for unit
 * tests of the interface's side of the bridge: it records every command and
 * answers from `answer` (a thrown value becomes the failure).
 */
export function installFakeShell(answer: (call: ShellCall) => unknown, label = 'main'): ShellCall[] {
  const calls: ShellCall[] = [];
  window.__SHELL__ = Object.freeze({
    isDesktopShell: true as const,
    window: label,
    invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push({ cmd, args });
      return answer({ cmd, args });
    },
    listen: async () => () => {},
    emit: async () => {},
  });
  return calls;
}
