import { memo, type ReactNode } from 'react';

import type { PrompterItem, PrompterScript } from '../../script/prompterWords';

interface StageTextProps {
  script: PrompterScript;
  pauseWord: string;
}

/**
 * The script as the stage lays it out: every word its own box tagged with
 * its index, sentence starts tagged for the sentence jumps. Drawn again only
 * when the script or the pause word changes.
 */
export const StageText = memo(function StageText({ script, pauseWord }: StageTextProps) {
  return script.blocks.map((block, index) =>
    block.type === 'heading' ? (
      <div key={index} className="pw-heading" data-s="h">
        {block.text}
      </div>
    ) : (
      <p key={index} className="pw-para">
        {block.items.map((item, at) => stageItem(item, at, pauseWord))}
      </p>
    ),
  );
});

function stageItem(item: PrompterItem, key: number, pauseWord: string): ReactNode {
  switch (item.t) {
    case 'w':
      return (
        <span key={key} data-w={item.i} data-s={item.s ? '' : undefined} className={item.em ? 'pw-em' : undefined}>
          {item.text}
        </span>
      );
    case 'txt':
      return (
        <span key={key} className={item.em ? 'pw-em' : undefined}>
          {item.text}
        </span>
      );
    case 'sp':
      return ' ';
    case 'pause':
      return (
        <span key={key} className="pw-pause">
          {pauseWord}
        </span>
      );
    case 'note':
      return (
        <span key={key} className="pw-note">
          {item.text}
        </span>
      );
    case 'br':
      return <br key={key} />;
  }
}
