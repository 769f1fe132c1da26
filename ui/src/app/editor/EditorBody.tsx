import { useLayoutEffect, type ClipboardEvent, type RefObject } from 'react';

import { useTranslation } from '../../i18n';
import type { ScriptBlock } from '../../script/markup';
import { ScriptPreview } from '../../script/ScriptPreview';
import type { EditorView } from '../appStore';
import { insertPaste, planPaste } from './paste';

export interface EditorBodyProps {
  view: EditorView;
  /** The body as edited so far; the field takes it whenever it is shown. */
  currentBody(): string;
  readOnly: boolean;
  /** The preview's blocks; they may lag behind the field. */
  blocks: readonly ScriptBlock[];
  fieldRef: RefObject<HTMLTextAreaElement | null>;
  previewRef: RefObject<HTMLDivElement | null>;
  onBody(body: string): void;
  onPasteTruncated(): void;
}

/**
 * The text field and the preview, by the view. The field is left
 * uncontrolled: with a long script, handing its whole text back through
 * React on every key would cost more than the key itself.
 */
export function EditorBody({ view, currentBody, readOnly, blocks, fieldRef, previewRef, onBody, onPasteTruncated }: EditorBodyProps) {
  const { t } = useTranslation();

  const showsField = view !== 'preview';
  useLayoutEffect(() => {
    if (showsField && fieldRef.current !== null) fieldRef.current.value = currentBody();
    // Only when the field appears: afterwards it holds the text itself.
  }, [showsField]);

  function onPaste(event: ClipboardEvent<HTMLTextAreaElement>) {
    const plan = planPaste(event.clipboardData.getData('text/plain'), event.currentTarget.readOnly);
    if (plan === null) return;
    event.preventDefault();
    insertPaste(event.currentTarget, plan);
    onBody(event.currentTarget.value);
    if (plan.truncated) onPasteTruncated();
  }

  return (
    <div className={`editor-body editor-body--${view}`}>
      {showsField && (
        <textarea
          ref={fieldRef}
          className="editor-body__field"
          aria-label={t('editor.edit')}
          placeholder={t('editor.placeholder')}
          readOnly={readOnly}
          spellCheck
          onInput={(event) => onBody(event.currentTarget.value)}
          onPaste={onPaste}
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
