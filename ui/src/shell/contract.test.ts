import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const HERE = dirname(fileURLToPath(import.meta.url));
// The core's declared surface: every command and event, with the windows allowed each.
const COMMAND_TABLE = resolve(HERE, '../../../src/app/command_table.h');
const CONTRACT = resolve(HERE, 'contract.ts');

/** The names in one of the core's tables (`kCommandTable`, `kEventTable`): each row's quoted first field. */
function tableNames(table: string): string[] {
  const header = readFileSync(COMMAND_TABLE, 'utf8');
  const rows = new RegExp(`${table} = \\{([\\s\\S]*?)\\n\\};`).exec(header)?.[1];
  if (rows === undefined) throw new Error(`${table} not found in ${COMMAND_TABLE}`);
  return [...rows.matchAll(/Right\{"([^"]+)"/g)].map((match) => match[1]).sort();
}

/** The member names of one interface of contract.ts, as the compiler reads them. */
function contractNames(name: string): string[] {
  const source = ts.createSourceFile(CONTRACT, readFileSync(CONTRACT, 'utf8'), ts.ScriptTarget.Latest);
  const declaration = source.statements.find(
    (statement): statement is ts.InterfaceDeclaration => ts.isInterfaceDeclaration(statement) && statement.name.text === name,
  );
  if (declaration === undefined) throw new Error(`interface ${name} not found in ${CONTRACT}`);
  return declaration.members
    .map((member) => {
      if (member.name === undefined || !(ts.isIdentifier(member.name) || ts.isStringLiteral(member.name))) {
        throw new Error(`${name} has a member without a plain name`);
      }
      return member.name.text;
    })
    .sort();
}

describe("the typed map and the core's command table", () => {
  it.each([
    ['Commands', 'kCommandTable'],
    ['Events', 'kEventTable'],
  ])('%s names exactly what %s declares', (contract, table) => {
    const declared = tableNames(table);
    expect(declared.length).toBeGreaterThan(0);
    expect(contractNames(contract)).toEqual(declared);
  });
});
