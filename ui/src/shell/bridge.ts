/**
 * The one place that touches `window.__SHELL__`, the object the desktop
 * shell injects into every window. Everything else imports these wrappers,
 * so the interface also loads as a plain page: outside the shell, `invoke`
 * rejects and `listen`/`emit` do nothing.
 */

import type { CommandArgs, CommandName, CommandResult, EventName, Events } from './contract';

export type Unlisten = () => void;

interface ShellEvent<T> {
  payload: T;
}

interface DesktopShell {
  readonly isDesktopShell: true;
  readonly window: string;
  invoke(cmd: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (event: ShellEvent<unknown>) => void): Promise<Unlisten>;
  emit(event: string, payload?: unknown): Promise<void> | void;
}

declare global {
  interface Window {
    __SHELL__?: DesktopShell;
  }
}

export const NOT_IN_SHELL = 'Stelvane Prompter must run inside the desktop app.';

function shell(): DesktopShell | undefined {
  return typeof window === 'undefined' ? undefined : window.__SHELL__;
}

export function isDesktopShell(): boolean {
  return shell()?.isDesktopShell === true;
}

/** This window's label ("main", "overlay"), or null outside the shell. */
export function windowLabel(): string | null {
  return shell()?.window ?? null;
}

// A command whose fields are all optional may be called without an argument record.
type ArgsParameter<C extends CommandName> =
  Record<string, never> extends CommandArgs<C> ? [args?: CommandArgs<C>] : [args: CommandArgs<C>];

// An event without a payload may be sent without one.
type PayloadParameter<E extends EventName> = null extends Events[E] ? [payload?: Events[E]] : [payload: Events[E]];

/**
 * Runs a core command or shell facility operation. Rejects with an Error
 * whose message is the core's failure text.
 */
export async function invoke<C extends CommandName>(cmd: C, ...[args]: ArgsParameter<C>): Promise<CommandResult<C>> {
  const host = shell();
  if (!host?.isDesktopShell) throw new Error(NOT_IN_SHELL);
  try {
    return (await host.invoke(cmd, args ?? {})) as CommandResult<C>;
  } catch (failure) {
    throw failure instanceof Error ? failure : new Error(String(failure));
  }
}

/** Listens for a core or application event; outside the shell nothing ever arrives. */
export async function listen<E extends EventName>(event: E, handler: (payload: Events[E]) => void): Promise<Unlisten> {
  const host = shell();
  if (!host?.isDesktopShell) return () => {};
  return host.listen(event, (message) => handler(message.payload as Events[E]));
}

/** Sends an application event to every window; outside the shell it goes nowhere. */
export async function emit<E extends EventName>(event: E, ...[payload]: PayloadParameter<E>): Promise<void> {
  const host = shell();
  if (!host?.isDesktopShell) return;
  await host.emit(event, payload);
}
