import { invoke, isDesktopShell, NOT_IN_SHELL } from './bridge';

/** What `execute` answers: rows changed and the last inserted row id. */
export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

/** A SQL value as it crosses the bridge: INTEGER/REAL as number, TEXT as string, NULL as null. */
export type SqlValue = string | number | null;

/**
 * The window's handle on the library database. Every query of the
 * repository goes through these two operations, with `$1`, `$2`, …
 * parameters taking `params` in order.
 */
export interface DatabaseConnection {
  execute(sql: string, params?: readonly SqlValue[]): Promise<ExecuteResult>;
  select<Row = Record<string, SqlValue>>(sql: string, params?: readonly SqlValue[]): Promise<Row[]>;
}

/** The library database, as the core's database facility names it. */
export const LIBRARY_DATABASE = 'sqlite:stelvane-prompter.db';

function connectionTo(db: string): DatabaseConnection {
  return {
    execute: (query, params = []) =>
      invoke<ExecuteResult>('sql:execute', { db, query, values: [...params] }),
    select: <Row>(query: string, params: readonly SqlValue[] = []) =>
      invoke<Row[]>('sql:select', { db, query, values: [...params] }),
  };
}

async function loadLibrary(): Promise<DatabaseConnection> {
  if (!isDesktopShell()) throw new Error(NOT_IN_SHELL);
  await invoke('sql:load', { db: LIBRARY_DATABASE });
  const connection = connectionTo(LIBRARY_DATABASE);
  await connection.select('PRAGMA journal_mode = WAL');
  return connection;
}

// One connection per window (one document): every caller shares the same
// pending promise while the database opens. A failed open is not cached, so a
// later call tries again.
let opening: Promise<DatabaseConnection> | null = null;

/** The window's connection to the library, loading and migrating it on first use. */
export function openDatabase(): Promise<DatabaseConnection> {
  if (!opening) {
    opening = loadLibrary().catch((failure: unknown) => {
      opening = null;
      throw failure;
    });
  }
  return opening;
}

/**
 * A connection to a database another window has already loaded (the overlay
 * window uses the main window's library): no load, no journal statement.
 */
export async function attachDatabase(db: string = LIBRARY_DATABASE): Promise<DatabaseConnection> {
  if (!isDesktopShell()) throw new Error(NOT_IN_SHELL);
  return connectionTo(db);
}
