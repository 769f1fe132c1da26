import './PrompterStage.css';

import { Lock } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { useStore } from 'zustand';

import { appStore } from '../../app/appStore';
import { presetFontFace, themeColours } from '../../app/presets';
import { useTranslation } from '../../i18n';
import type { PrompterController } from '../controller/prompterController';
import { comboDisplay } from '../keymap';
import { ControlsBar } from './ControlsBar';
import { ProgressBar } from './ProgressBar';
import { ReadingLine } from './ReadingLine';
import { StageBadge } from './StageBadge';
import { StageText } from './StageText';
import { useFrameLoop } from './useFrameLoop';
import { useStageMeasurement } from './useStageMeasurement';

interface PrompterStageProps {
  ctl: PrompterController;
  /** Extra re-measure trigger: the reading line's height on the main stage. */
  layoutKey: number;
  onExit(): void;
  /** Drawn over the right side of the stage while the panel is open and the controls are unlocked. */
  panel?: React.ReactNode;
}

/**
 * What the reader looks at: the script moving up past the reading line,
 * the badges over it, the progress bar and the controls bar. Measures the
 * text on every layout change and hands the measurement to the controller.
 */
export function PrompterStage({ ctl, layoutKey, onExit, panel }: PrompterStageProps) {
  const { t } = useTranslation();
  const { parsed, preset, lineH, countdown, locked, panelOpen, playing, hud, ready, takenOver } = useStore(ctl.view);
  const appearance = appStore((state) => state.appearance);
  const keymap = appStore((state) => state.keymap);
  const colors = useMemo(() => themeColours(appearance), [appearance]);

  const layer = useRef<HTMLDivElement>(null);
  const stage = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  const highlight = useRef<HTMLDivElement>(null);

  useStageMeasurement(ctl, { stage, column, highlight }, [
    ready,
    parsed,
    preset.fontFamily,
    preset.fontSize,
    preset.lineHeight,
    preset.marginPct,
    layoutKey,
    colors.bold,
  ]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => void ctl.handleKey(event);
    window.addEventListener('keydown', onKey);
    const element = stage.current;
    // The wheel never scrolls anything else: not passive, so it can be cancelled.
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      ctl.handleWheel(event);
    };
    element?.addEventListener('wheel', onWheel, { passive: false });
    return () => {
      window.removeEventListener('keydown', onKey);
      element?.removeEventListener('wheel', onWheel);
    };
  }, [ctl]);

  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    layer.current?.focus();
    return () => {
      if (before?.isConnected) before.focus();
    };
  }, []);

  const frame = useCallback((time: number) => ctl.frame(time), [ctl]);
  useFrameLoop(column, frame);

  const focusStage = useCallback(() => layer.current?.focus(), []);
  // A click on a word while following: reading goes on from it.
  const onTextClick = useCallback(
    (event: React.MouseEvent) => {
      const word = event.target instanceof Element ? event.target.closest<HTMLElement>('[data-w]') : null;
      if (word?.dataset.w !== undefined) ctl.followFromWord(Number(word.dataset.w));
    },
    [ctl],
  );
  const mirror = `scale(${appearance.mirrorH ? -1 : 1}, ${appearance.mirrorV ? -1 : 1})`;

  return (
    <div
      ref={layer}
      className="prompter-layer"
      style={{ background: colors.bg, color: colors.text }}
      role="dialog"
      aria-modal="true"
      aria-label={t('shortcuts.start')}
      tabIndex={-1}
    >
      <div ref={stage} className="stage">
        <div className="stage-frame" style={{ transform: mirror }}>
          <div
            ref={column}
            className="prompter-text"
            onClick={onTextClick}
            style={{
              paddingInline: `${preset.marginPct}%`,
              fontFamily: presetFontFace(preset.fontFamily),
              fontSize: `${preset.fontSize}px`,
              lineHeight: preset.lineHeight,
              fontWeight: colors.bold ? 700 : 500,
            }}
          >
            <div ref={highlight} className="pw-word-hl" hidden />
            <StageText script={parsed} pauseWord={t('editor.pauseMark')} />
          </div>
          <ReadingLine
            readingLinePct={appearance.readingLinePct}
            lineH={lineH}
            dim={colors.dim}
            background={colors.bg}
            text={colors.text}
          />
        </div>
        {countdown !== null && (
          <div className="stage-countdown" aria-live="assertive">
            {countdown}
          </div>
        )}
        {locked && (
          <StageBadge place="top-right">
            <Lock size={14} aria-hidden />
            {t('prompter.locked', { combo: comboDisplay(keymap.lock) })}
          </StageBadge>
        )}
        {takenOver && <StageBadge place="top">{t('voice.takenOver')}</StageBadge>}
        {hud.finished && !playing && (
          <StageBadge place="bottom">{t('prompter.finished', { combo: comboDisplay(keymap.restart) })}</StageBadge>
        )}
      </div>
      <ProgressBar progress={hud.progress} />
      <ControlsBar ctl={ctl} onDone={focusStage} onExit={onExit} />
      {panelOpen && !locked && panel}
    </div>
  );
}
