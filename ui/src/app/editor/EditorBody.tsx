import type { ChangeSet, Text } from '@codemirror/state';
import { lazy, Suspense, type RefObject } from 'react';

import { useTranslation } from '../../i18n';
import type { ScriptBlock } from '../../script/markup';
import { ScriptPreview } from '../../script/ScriptPreview';
import type { EditorView } from '../appStore';
import type { BodyFieldHandle } from './BodyField';

// The field's editing library is two fifths of the interface's script: it
// loads after the window's first paint, in place of an empty field.
const BodyField = lazy(() => import('./BodyField').then((module) => ({ default: module.BodyField })));

export interface EditorBodyProps {
  view: EditorView;
  /** The body as edited so far; the field asks for it only when it is shown, as joining a long body costs. */
  currentBody(): string;
  readOnly: boolean;
  /** The preview's blocks; they may lag behind the field. */
  blocks: readonly ScriptBlock[];
  fieldRef: RefObject<BodyFieldHandle | null>;
  previewRef: RefObject<HTMLDivElement | null>;
  onBody(doc: Text, changes: ChangeSet): void;
  onPasteTruncated(): void;
}

/** The text field and the preview, by the view. */
export function EditorBody({ view, currentBody, readOnly, blocks, fieldRef, previewRef, onBody, onPasteTruncated }: EditorBodyProps) {
  const { t } = useTranslation();

  return (
    <div className={`editor-body editor-body--${view}`}>
      {view !== 'preview' && (
        <Suspense fallback={<div className="editor-body__editor" />}>
          <BodyField
            initialText={currentBody}
            readOnly={readOnly}
            label={t('editor.edit')}
            placeholder={t('editor.placeholder')}
            handleRef={fieldRef}
            onText={onBody}
            onPasteTruncated={onPasteTruncated}
          />
        </Suspense>
      )}
      {view !== 'edit' && (
        <div ref={previewRef} className="editor-body__preview selectable" aria-label={t('editor.preview')} role="region">
          <ScriptPreview blocks={blocks} pauseLabel={t('editor.pauseMark')} noteLabel={t('editor.noteMark')} />
        </div>
      )}
    </div>
  );
}
