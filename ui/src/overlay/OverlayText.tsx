import { useCallback, useRef } from 'react';
import { useStore } from 'zustand';

import { presetFontFace, type ColourTheme } from '../app/presets';
import { useTranslation } from '../i18n';
import type { PrompterController } from '../prompter/controller/prompterController';
import { StageText } from '../prompter/stage/StageText';
import { useFrameLoop } from '../prompter/stage/useFrameLoop';
import { useStageMeasurement } from '../prompter/stage/useStageMeasurement';
import { readingLineIndex, TEXT_TOP_PX } from './placement';

interface OverlayTextProps {
  ctl: PrompterController;
  lines: number;
  colors: ColourTheme;
}

/**
 * The lines of script: exactly `lines` lines tall, the stage's text moving
 * past the reading line, everything above that line faded, and the marker
 * at its left edge.
 */
export function OverlayText({ ctl, lines, colors }: OverlayTextProps) {
  const { t } = useTranslation();
  const { parsed, preset, lineH, ready } = useStore(ctl.view);
  const stage = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  const highlight = useRef<HTMLDivElement>(null);

  useStageMeasurement(ctl, { stage, column, highlight }, [
    ready,
    parsed,
    preset.fontFamily,
    preset.fontSize,
    preset.lineHeight,
    lines,
    colors.bold,
  ]);
  const frame = useCallback((time: number) => ctl.frame(time), [ctl]);
  useFrameLoop(column, frame);

  const readingTop = readingLineIndex(lines) * lineH;
  // Only the lines above the reading line are faded.
  const mask =
    readingTop > 0
      ? `linear-gradient(to bottom, rgb(0 0 0 / ${colors.dim}) ${readingTop}px, #000 ${readingTop}px)`
      : undefined;

  return (
    <>
      <div
        ref={stage}
        className="overlay-text"
        style={{ top: TEXT_TOP_PX, height: lines * lineH, maskImage: mask, WebkitMaskImage: mask }}
      >
        <div
          ref={column}
          className="prompter-text overlay-text__column"
          style={{
            fontFamily: presetFontFace(preset.fontFamily),
            fontSize: `${preset.fontSize}px`,
            lineHeight: preset.lineHeight,
            fontWeight: colors.bold ? 700 : 500,
          }}
        >
          <div ref={highlight} className="pw-word-hl" hidden />
          <StageText script={parsed} pauseWord={t('editor.pauseMark')} />
        </div>
      </div>
      <div className="overlay-marker" aria-hidden style={{ top: TEXT_TOP_PX + readingTop, height: lineH }} />
    </>
  );
}
