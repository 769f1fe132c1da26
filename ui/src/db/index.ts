/** The script repository: every SQL statement of the interface, each a function of the window's connection. */
export * from './folders';
export * from './scripts';
export * from './search';
export * from './settings';
export * from './stamps';
export * from './tags';
export type * from './types';
export * from './versions';
