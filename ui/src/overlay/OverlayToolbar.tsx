import { Contrast, Minus, MousePointerBan, Pause, Play, Plus, Rows3, X } from 'lucide-react';
import type { ReactNode } from 'react';
import { useStore } from 'zustand';

import { appStore } from '../app/appStore';
import { useTranslation } from '../i18n';
import type { PrompterController } from '../prompter/controller/prompterController';
import { comboDisplay } from '../prompter/keymap';
import type { PrefsAction } from './overlayActions';
import { MAX_LINES, MAX_OPACITY, MIN_LINES, MIN_OPACITY, type OverlayPrefs } from './overlayPrefs';

const FONT_STEP_PX = 4;
const MIN_FONT_PX = 16;
const MAX_FONT_PX = 200;

interface OverlayToolbarProps {
  ctl: PrompterController;
  prefs: OverlayPrefs;
  onPrefs(action: PrefsAction): void;
  onClickThrough(): void;
  onClose(): void;
}

interface ToolButtonProps {
  title: string;
  label?: string;
  disabled?: boolean;
  accent?: boolean;
  onClick(): void;
  children: ReactNode;
}

/** Buttons never take the focus on a click, so the keys keep driving the prompter. */
function ToolButton({ title, label, disabled, accent, onClick, children }: ToolButtonProps) {
  return (
    <button
      type="button"
      className={`overlay-tool${accent ? ' overlay-tool--accent' : ''}`}
      title={title}
      aria-label={label ?? title}
      disabled={disabled}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

const Rule = () => <span className="overlay-toolbar__rule" aria-hidden />;

/** The overlay's controls, shown while the pointer is over it or a control has the keyboard. */
export function OverlayToolbar({ ctl, prefs, onPrefs, onClickThrough, onClose }: OverlayToolbarProps) {
  const { t } = useTranslation();
  const { mode, playing, preset } = useStore(ctl.view);
  const keymap = appStore((state) => state.keymap);
  const globalKeymap = appStore((state) => state.globalKeymap);
  const key = (combo: string) => comboDisplay(combo);

  return (
    <div className="overlay-toolbar" role="toolbar" aria-label={t('overlay.controls')}>
      <ToolButton
        title={key(keymap.playPause)}
        label={playing ? t('prompter.pause') : t('prompter.play')}
        accent
        disabled={mode === 'manual'}
        onClick={() => ctl.togglePlay()}
      >
        {playing ? <Pause size={14} aria-hidden /> : <Play size={14} aria-hidden />}
      </ToolButton>
      {mode === 'steady' && (
        <>
          <Rule />
          <ToolButton title={key(keymap.speedDown)} label={t('prompter.speedDown')} onClick={() => ctl.changeSpeed(-1)}>
            <Minus size={14} aria-hidden />
          </ToolButton>
          <span className="overlay-toolbar__value">
            {preset.speedWpm} {t('prompter.wpm')}
          </span>
          <ToolButton title={key(keymap.speedUp)} label={t('prompter.speedUp')} onClick={() => ctl.changeSpeed(1)}>
            <Plus size={14} aria-hidden />
          </ToolButton>
        </>
      )}
      <Rule />
      <ToolButton
        title={key(keymap.linesFewer)}
        label={`${t('overlay.lines')} −`}
        disabled={prefs.lines <= MIN_LINES}
        onClick={() => onPrefs('linesFewer')}
      >
        <Minus size={14} aria-hidden />
      </ToolButton>
      <span className="overlay-toolbar__value" title={t('overlay.lines')}>
        <Rows3 size={14} aria-hidden />
        <span aria-label={t('overlay.lines')}>{prefs.lines}</span>
      </span>
      <ToolButton
        title={key(keymap.linesMore)}
        label={`${t('overlay.lines')} +`}
        disabled={prefs.lines >= MAX_LINES}
        onClick={() => onPrefs('linesMore')}
      >
        <Plus size={14} aria-hidden />
      </ToolButton>
      <Rule />
      <ToolButton
        title={key(keymap.opacityDown)}
        label={`${t('overlay.opacity')} −`}
        disabled={prefs.opacity <= MIN_OPACITY}
        onClick={() => onPrefs('opacityDown')}
      >
        <Minus size={14} aria-hidden />
      </ToolButton>
      <span className="overlay-toolbar__value" title={t('overlay.opacity')}>
        <Contrast size={14} aria-hidden />
        <span aria-label={t('overlay.opacity')}>{Math.round(prefs.opacity * 100)}%</span>
      </span>
      <ToolButton
        title={key(keymap.opacityUp)}
        label={`${t('overlay.opacity')} +`}
        disabled={prefs.opacity >= MAX_OPACITY}
        onClick={() => onPrefs('opacityUp')}
      >
        <Plus size={14} aria-hidden />
      </ToolButton>
      <Rule />
      <ToolButton
        title={key(keymap.fontSmaller)}
        label="A−"
        onClick={() => ctl.updatePreset({ fontSize: Math.max(MIN_FONT_PX, preset.fontSize - FONT_STEP_PX) })}
      >
        A−
      </ToolButton>
      <ToolButton
        title={key(keymap.fontBigger)}
        label="A+"
        onClick={() => ctl.updatePreset({ fontSize: Math.min(MAX_FONT_PX, preset.fontSize + FONT_STEP_PX) })}
      >
        A+
      </ToolButton>
      <Rule />
      <ToolButton title={`${t('overlay.clickThrough')} (${key(globalKeymap.clickThrough)})`} onClick={onClickThrough}>
        <MousePointerBan size={14} aria-hidden />
      </ToolButton>
      <ToolButton title={key(keymap.exit)} label={t('overlay.close')} onClick={onClose}>
        <X size={14} aria-hidden />
      </ToolButton>
    </div>
  );
}
