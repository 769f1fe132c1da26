import { history, insertNewline, redo, standardKeymap, undo } from '@codemirror/commands';
import { Compartment, EditorState, type ChangeSet, type Extension, type Text } from '@codemirror/state';
import { EditorView, keymap, placeholder } from '@codemirror/view';
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';

import { pasteTransaction, planPaste } from './paste';
import { JUMP_LINE } from './sectionJump';

/** What the script editor does with the body field besides typing into it. */
export interface BodyFieldHandle {
  focus(): void;
  /** Focuses the field, puts the caret at `position` and shows its line as the third from the top. */
  jumpTo(position: number): void;
}

export interface BodyFieldProps {
  /** The text the field opens with, asked once when it is made; later changes come from the field. */
  initialText(): string;
  readOnly: boolean;
  label: string;
  placeholder: string;
  handleRef: RefObject<BodyFieldHandle | null>;
  /** Each change of the text: the new document and the change from the one before. */
  onText(doc: Text, changes: ChangeSet): void;
  onPasteTruncated(): void;
}

// A plain text field's keys: caret movement, selection, deletion, Ctrl+A,
// undo and redo. Nothing of a code editor (no indenting Enter, no line
// moves), and no key the application itself claims (Ctrl+Enter, Ctrl+U).
const fieldKeys = keymap.of([
  { key: 'Enter', run: insertNewline },
  { key: 'Mod-z', run: undo, preventDefault: true },
  { key: 'Mod-y', run: redo, preventDefault: true },
  { key: 'Mod-Shift-z', run: redo, preventDefault: true },
  ...standardKeymap,
]);

// Drawn with the interface's theme tokens, so the light and dark themes
// need nothing of their own.
const fieldTheme = EditorView.theme({
  '&': { flex: '1', minWidth: '0', height: '100%', background: 'var(--bg)', color: 'var(--fg)' },
  '&.cm-focused': { outline: '2px solid var(--accent)', outlineOffset: '-2px' },
  '.cm-scroller': { fontFamily: 'var(--font-mono)', fontSize: 'var(--text-md)', lineHeight: '1.6' },
  // The text's width comes from the field alone, never from its lines: sized
  // by its content, each key would have the engine measure the whole edited
  // paragraph unwrapped and broken at every character, the most of a key's cost.
  '.cm-content': { padding: 'var(--space-4) var(--space-5)', caretColor: 'var(--fg)', flex: '1 1 0', minWidth: '0' },
  '.cm-content:focus-visible': { outline: 'none' },
  '.cm-line': { padding: '0' },
  // Inline, so the caret beside it is one line tall, not as tall as the whole hint.
  '.cm-placeholder': { color: 'var(--muted)', display: 'inline' },
});

/**
 * The script body's text field. It lays out only the lines in sight, so a
 * key costs the same in a script of two million characters as in a short
 * one. The text is left to the field: the parent hears of each change (as
 * a change, never the whole text) but never hands the text back in.
 */
export function BodyField({ initialText, readOnly, label, placeholder: hint, handleRef, onText, onPasteTruncated }: BodyFieldProps) {
  const hostRef = useRef<HTMLDivElement>(null);
  const viewRef = useRef<EditorView | null>(null);
  const [presentation] = useState(() => new Compartment());
  const listeners = useRef({ onText, onPasteTruncated });
  listeners.current = { onText, onPasteTruncated };

  useLayoutEffect(() => {
    const host = hostRef.current;
    if (host === null) return;
    const view = new EditorView({
      parent: host,
      state: EditorState.create({
        doc: initialText(),
        extensions: [
          history(),
          fieldKeys,
          EditorView.lineWrapping,
          EditorState.readOnly.of(readOnly),
          fieldTheme,
          presentation.of(presentationOf(label, hint)),
          EditorView.domEventHandlers({
            paste(event, target) {
              const plan = planPaste(event.clipboardData?.getData('text/plain') ?? '', target.state.readOnly);
              if (plan === null) return false;
              event.preventDefault();
              target.dispatch(pasteTransaction(target.state, plan));
              if (plan.truncated) listeners.current.onPasteTruncated();
              return true;
            },
          }),
          EditorView.updateListener.of((update) => {
            if (update.docChanged) listeners.current.onText(update.state.doc, update.changes);
          }),
        ],
      }),
    });
    viewRef.current = view;
    handleRef.current = {
      focus: () => view.focus(),
      jumpTo(position) {
        view.focus();
        view.dispatch({
          selection: { anchor: position },
          effects: EditorView.scrollIntoView(position, { y: 'start', yMargin: (JUMP_LINE - 1) * view.defaultLineHeight }),
        });
      },
    };
    return () => {
      handleRef.current = null;
      viewRef.current = null;
      view.destroy();
    };
    // The field is made once: its text and read-only state are fixed for an open script.
  }, []);

  useEffect(() => {
    viewRef.current?.dispatch({ effects: presentation.reconfigure(presentationOf(label, hint)) });
  }, [presentation, label, hint]);

  return <div ref={hostRef} className="editor-body__editor" />;
}

/** What follows the interface language: the accessible name and the placeholder. */
function presentationOf(label: string, hint: string): Extension {
  return [
    placeholder(hint),
    EditorView.contentAttributes.of({ class: 'editor-body__field', 'aria-label': label, spellcheck: 'true' }),
  ];
}
