import type { RefObject } from 'react';

import { useTranslation } from '../../i18n';
import type { ScriptBlock } from '../../script/markup';
import { ScriptPreview } from '../../script/ScriptPreview';
import type { EditorView } from '../appStore';
import { BodyField, type BodyFieldHandle } from './BodyField';

export interface EditorBodyProps {
  view: EditorView;
  /** The body as edited so far; the field takes it whenever it is shown. */
  currentBody(): string;
  readOnly: boolean;
  /** The preview's blocks; they may lag behind the field. */
  blocks: readonly ScriptBlock[];
  fieldRef: RefObject<BodyFieldHandle | null>;
  previewRef: RefObject<HTMLDivElement | null>;
  onBody(body: string): void;
  onPasteTruncated(): void;
}

/** The text field and the preview, by the view. */
export function EditorBody({ view, currentBody, readOnly, blocks, fieldRef, previewRef, onBody, onPasteTruncated }: EditorBodyProps) {
  const { t } = useTranslation();

  return (
    <div className={`editor-body editor-body--${view}`}>
      {view !== 'preview' && (
        <BodyField
          initialText={currentBody()}
          readOnly={readOnly}
          label={t('editor.edit')}
          placeholder={t('editor.placeholder')}
          handleRef={fieldRef}
          onText={onBody}
          onPasteTruncated={onPasteTruncated}
        />
      )}
      {view !== 'edit' && (
        <div ref={previewRef} className="editor-body__preview selectable" aria-label={t('editor.preview')} role="region">
          <ScriptPreview blocks={blocks} pauseLabel={t('editor.pauseMark')} />
        </div>
      )}
    </div>
  );
}
