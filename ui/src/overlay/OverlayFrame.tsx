import '../prompter/stage/PrompterStage.css';
import './Overlay.css';

import { useEffect, useMemo, useRef, type CSSProperties, type RefObject } from 'react';
import { useStore } from 'zustand';

import { appStore } from '../app/appStore';
import { themeColours } from '../app/presets';
import type { PrompterController } from '../prompter/controller/prompterController';
import { VoiceStateBadge } from '../prompter/stage/VoiceStateBadge';
import { emit, listen } from '../shell/bridge';
import type { DatabaseConnection } from '../shell/database';
import { closeWindow, interceptClose } from '../shell/windows';
import type { PrefsAction } from './overlayActions';
import type { OverlayPrefs } from './overlayPrefs';
import { OverlayMessage } from './OverlayMessage';
import { OverlayProgress } from './OverlayProgress';
import { OverlayStatus } from './OverlayStatus';
import { OverlayText } from './OverlayText';
import { OverlayToolbar } from './OverlayToolbar';
import { ResizeEdges } from './ResizeEdges';
import { useOverlayWindow } from './useOverlayWindow';

interface OverlayFrameProps {
  ctl: PrompterController;
  db: DatabaseConnection;
  prefs: OverlayPrefs;
  clickThrough: boolean;
  /** Filled with this frame's close, which the exit key also runs. */
  close: RefObject<() => Promise<void>>;
  onPrefs(action: PrefsAction): void;
  onLines(lines: number): void;
  onClickThrough(): void;
}

/** A press here moves the window, unless it lands on a control or a grip. */
const NOT_A_MOVE = 'button, input, select, textarea, a, [role="menu"], [role="toolbar"], .overlay-edge';

/**
 * What the overlay window shows, back to front: the translucent panel, the
 * text, progress, countdown, voice badge, status icons, message line,
 * toolbar and resize grips. Places the window and closes it.
 */
export function OverlayFrame({ ctl, db, prefs, clickThrough, close, onPrefs, onLines, onClickThrough }: OverlayFrameProps) {
  const view = useStore(ctl.view);
  const appearance = appStore((state) => state.appearance);
  const colors = useMemo(() => themeColours(appearance), [appearance]);
  const overlayWindow = useOverlayWindow({ db, ready: view.ready, lines: prefs.lines, lineH: view.lineH, setLines: onLines });

  // Whatever asks the window to close, the preset and the place are written first.
  const closing = useRef(false);
  close.current = async () => {
    if (closing.current) return;
    closing.current = true;
    await ctl.dispose().catch((failure: unknown) => console.warn('closing the prompter failed:', failure));
    await overlayWindow.flushPlace().catch((failure: unknown) => console.warn('saving the place failed:', failure));
    await emit('overlay-closed').catch((failure: unknown) => console.warn('overlay-closed failed:', failure));
    await closeWindow();
  };

  useEffect(() => {
    const pending = [
      interceptClose('overlay', () => void close.current?.()),
      listen('overlay-close-request', () => void close.current?.()),
    ];
    return () => pending.forEach((unlisten) => void unlisten.then((stop) => stop()));
  }, [close]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => void ctl.handleKey(event);
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      ctl.handleWheel(event);
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('wheel', onWheel, { passive: false });
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('wheel', onWheel);
    };
  }, [ctl]);

  const { locked, countdown, voiceState, hud } = view;
  return (
    <div
      className={`overlay${clickThrough ? ' overlay--click-through' : ''}${locked ? ' overlay--locked' : ''}`}
      style={{ '--overlay-bg': colors.bg, background: withAlpha(colors.bg, prefs.opacity), color: colors.text } as CSSProperties}
      onPointerDown={(event) => {
        if (event.button !== 0 || locked || (event.target as Element).closest(NOT_A_MOVE) !== null) return;
        overlayWindow.startMove();
      }}
    >
      <OverlayText ctl={ctl} lines={prefs.lines} colors={colors} />
      <OverlayProgress progress={hud.progress} />
      {countdown !== null && (
        <div className="overlay-countdown" aria-live="assertive">
          {countdown}
        </div>
      )}
      {voiceState !== 'off' && (
        <div className="overlay-voice">
          <VoiceStateBadge state={voiceState} compact />
        </div>
      )}
      <OverlayStatus locked={locked} clickThrough={clickThrough} />
      <OverlayMessage />
      {!clickThrough && (
        <OverlayToolbar
          ctl={ctl}
          prefs={prefs}
          onPrefs={onPrefs}
          onClickThrough={onClickThrough}
          onClose={() => void close.current?.()}
        />
      )}
      {!clickThrough && !locked && <ResizeEdges />}
    </div>
  );
}

/** "#rrggbb" at an opacity, as CSS. */
function withAlpha(hex: string, alpha: number): string {
  const value = Number.parseInt(hex.slice(1), 16);
  return `rgb(${(value >> 16) & 255} ${(value >> 8) & 255} ${value & 255} / ${alpha})`;
}
