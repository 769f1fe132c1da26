import { LIBRARY_DATABASE } from './appConfig';
import { invoke, isDesktopShell, NOT_IN_SHELL } from './bridge';
import type { ExecuteResult, SqlValue } from './contract';

export type { ExecuteResult, SqlValue } from './contract';
export { LIBRARY_DATABASE } from './appConfig';

/** One statement of a batch; `values` take `$1`, `$2`, … in order. */
export interface BatchStatement {
  query: string;
  values?: readonly SqlValue[];
}

/**
 * The window's handle on the library database. Every query of the
 * repository goes through these operations, with `$1`, `$2`, … parameters
 * taking `params` in order.
 */
export interface DatabaseConnection {
  execute(sql: string, params?: readonly SqlValue[]): Promise<ExecuteResult>;
  select<Row = Record<string, SqlValue>>(sql: string, params?: readonly SqlValue[]): Promise<Row[]>;
  /**
   * Runs the statements as one transaction: all of them or, when one fails,
   * none (the failure names the statement's index). Answers one result per
   * statement, in order. Transaction statements inside the list are refused.
   */
  batch(statements: readonly BatchStatement[]): Promise<ExecuteResult[]>;
}

function connectionTo(db: string): DatabaseConnection {
  return {
    execute: (query, params = []) => invoke('sql:execute', { db, query, values: [...params] }),
    select: async <Row>(query: string, params: readonly SqlValue[] = []) =>
      (await invoke('sql:select', { db, query, values: [...params] })) as Row[],
    batch: (statements) =>
      invoke('sql:batch', {
        db,
        statements: statements.map(({ query, values = [] }) => ({ query, values: [...values] })),
      }),
  };
}

/**
 * Loads (and on first use migrates) the library and switches it to the WAL
 * journal. Each call loads again; the window's store shares one open.
 */
export async function openDatabase(): Promise<DatabaseConnection> {
  if (!isDesktopShell()) throw new Error(NOT_IN_SHELL);
  await invoke('sql:load', { db: LIBRARY_DATABASE });
  const connection = connectionTo(LIBRARY_DATABASE);
  await connection.select('PRAGMA journal_mode = WAL');
  return connection;
}

/**
 * A connection to a database another window has already loaded (the overlay
 * window uses the main window's library): no load, no journal statement.
 */
export async function attachDatabase(db: string = LIBRARY_DATABASE): Promise<DatabaseConnection> {
  if (!isDesktopShell()) throw new Error(NOT_IN_SHELL);
  return connectionTo(db);
}
