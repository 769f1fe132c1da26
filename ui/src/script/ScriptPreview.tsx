import { Fragment, type ReactNode } from 'react';
import type { Inline, ScriptBlock } from './markup';
import './ScriptPreview.css';

export interface ScriptPreviewProps {
  blocks: readonly ScriptBlock[];
  /** The interface language's word for a pause marker. */
  pauseLabel: string;
}

/** The rendered preview of a script; headings carry "preview-" ids for the section menu. */
export function ScriptPreview({ blocks, pauseLabel }: ScriptPreviewProps) {
  return (
    <div className="script-preview">
      {blocks.map((block, index) =>
        block.type === 'heading' ? (
          <h3 key={index} id={`preview-${block.id}`} className="preview-heading">
            {block.text}
          </h3>
        ) : (
          <p key={index} className="preview-paragraph">
            {block.inlines.map((inline, at) => (
              <Fragment key={at}>{renderInline(inline, pauseLabel)}</Fragment>
            ))}
          </p>
        ),
      )}
    </div>
  );
}

function renderInline(inline: Inline, pauseLabel: string): ReactNode {
  switch (inline.t) {
    case 'text':
      return inline.v;
    case 'em':
      return <strong className="mk-em">{inline.v}</strong>;
    case 'pause':
      return <span className="mk-pause">{pauseLabel}</span>;
    case 'note':
      return (
        <span className="mk-note" role="note" aria-label="note">
          {inline.v}
        </span>
      );
    case 'br':
      return <br />;
  }
}
