/**
 * Test-only: a `DatabaseConnection` over better-sqlite3 holding the very
 * migrations the core applies, answering as the core's facility does
 * (integers as numbers, TEXT as strings, NULL as null).
 */
import Database from 'better-sqlite3';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { BatchStatement, DatabaseConnection, ExecuteResult, SqlValue } from '../../shell/database';

// A path rather than a file URL: DOM test environments replace the URL class.
const MIGRATIONS_DIR = resolve(dirname(fileURLToPath(import.meta.url)), '../../../../src/db/migrations');

/** Every migration file, in version order, as the core applies them. */
export const MIGRATION_FILES = readdirSync(MIGRATIONS_DIR)
  .filter((name) => name.endsWith('.sql'))
  .sort()
  .map((name) => resolve(MIGRATIONS_DIR, name));

export interface TestDatabase {
  connection: DatabaseConnection;
  /** The raw handle, for arranging and inspecting rows behind the repository's back. */
  raw: Database.Database;
  close(): void;
}

export interface TestDatabaseOptions {
  /** Defaults to on; the repository must give the same results with it off. */
  foreignKeys?: boolean;
}

export function openTestDatabase(options: TestDatabaseOptions = {}): TestDatabase {
  const raw = new Database(':memory:');
  raw.pragma(`foreign_keys = ${options.foreignKeys === false ? 'OFF' : 'ON'}`);
  for (const file of MIGRATION_FILES) raw.exec(readFileSync(file, 'utf8'));
  return { connection: connectionOver(raw), raw, close: () => raw.close() };
}

// The first keyword after white space and comments: a batch is already one
// transaction, so these would end it early or nest inside it.
const TRANSACTION_STATEMENT =
  /^(?:\s|--[^\n]*(?:\n|$)|\/\*[\s\S]*?\*\/)*(?:BEGIN|COMMIT|END|ROLLBACK|SAVEPOINT|RELEASE)\b/i;

/** Answers as the core's facility does, `batch` included: one transaction, all or nothing. */
export function connectionOver(raw: Database.Database): DatabaseConnection {
  const run = (sql: string, params: readonly SqlValue[]): ExecuteResult => {
    const result = raw.prepare(sql).run(bindings(sql, params));
    return { rowsAffected: result.changes, lastInsertId: Number(result.lastInsertRowid) };
  };
  const runAll = raw.transaction((statements: readonly BatchStatement[]) =>
    statements.map(({ query, values = [] }, index) => {
      try {
        if (TRANSACTION_STATEMENT.test(query)) throw new Error('transaction statements are not allowed in a batch');
        return run(query, values);
      } catch (failure) {
        throw new Error(`statement ${index}: ${failure instanceof Error ? failure.message : String(failure)}`);
      }
    }),
  );
  return {
    execute: async (sql, params = []) => run(sql, params),
    async select<Row>(sql: string, params: readonly SqlValue[] = []): Promise<Row[]> {
      return raw.prepare(sql).all(bindings(sql, params)) as Row[];
    },
    batch: async (statements) => runAll(statements),
  };
}


/**
 * `$n` is a named parameter to SQLite, bound by the name "n". The statement
 * must use exactly $1…$k for k values, so a misnumbered query fails here
 * instead of silently binding nothing.
 */
function bindings(sql: string, params: readonly SqlValue[]): Record<string, SqlValue> {
  const used = new Set(Array.from(sql.matchAll(/\$(\d+)/g), (match) => Number(match[1])));
  const expected = params.map((_, i) => i + 1);
  if (used.size !== expected.length || expected.some((n) => !used.has(n))) {
    throw new Error(`statement uses parameters {${[...used].sort((a, b) => a - b).join(', ')}} but ${params.length} values were given`);
  }
  return Object.fromEntries(params.map((value, i) => [String(i + 1), value]));
}
