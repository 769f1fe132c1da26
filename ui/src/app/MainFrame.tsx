import type { DatabaseConnection } from '../shell/database';

/** The main window's frame; the library, editor and prompter take their places in it. */
export function MainFrame(_props: { db: DatabaseConnection }) {
  return <main className="main-frame" aria-label="Stelvane Prompter" />;
}
