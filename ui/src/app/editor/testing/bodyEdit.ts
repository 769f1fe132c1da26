import { ChangeSet, Text } from '@codemirror/state';

import type { EditorSession } from '../editorSession';

/** Gives the session `body` as the field would: a new document and the change from the one before. */
export function editBody(session: EditorSession, body: string): void {
  const before = session.text().body;
  const doc = Text.of(body.split('\n'));
  session.editBody(doc, ChangeSet.of({ from: 0, to: before.length, insert: doc }, before.length));
}
