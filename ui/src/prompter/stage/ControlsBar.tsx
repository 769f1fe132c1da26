import { Lock, Pause, Play, Settings, X } from 'lucide-react';
import { useStore } from 'zustand';

import { appStore } from '../../app/appStore';
import { PRESET_MODES, type PresetMode } from '../../app/presets';
import { useTranslation } from '../../i18n';
import type { PrompterController } from '../controller/prompterController';
import { comboDisplay } from '../keymap';
import { MicLevelMeter } from '../voiceSettings/MicLevelMeter';
import { SpeedControl } from './SpeedControl';
import { StageTimes } from './StageTimes';
import { VoiceStateBadge } from './VoiceStateBadge';

interface ControlsBarProps {
  ctl: PrompterController;
  /** Gives the keyboard back to the stage after a choice with the pointer. */
  onDone(): void;
  onExit(): void;
}

/** Keeps a click from moving the focus off the stage, so Space and the arrows keep driving it. */
const keepFocus = (event: React.MouseEvent) => event.preventDefault();

/** The row under the stage: play, mode, speed or voice state, times, lock, settings, exit. */
export function ControlsBar({ ctl, onDone, onExit }: ControlsBarProps) {
  const { t } = useTranslation();
  const { mode, playing, locked, panelOpen, hud, voiceState, preset } = useStore(ctl.view);
  const keymap = appStore((state) => state.keymap);
  const timedMinutes = appStore((state) => state.appearance.timedMinutes);
  const micSensitivity = appStore((state) => state.appearance.micSensitivity);
  const key = (combo: string) => comboDisplay(combo);

  return (
    <div
      className={`stage-controls${playing ? ' stage-controls--playing' : ''}${locked ? ' stage-controls--locked' : ''}`}
      role="toolbar"
      aria-label={t('prompter.controls')}
    >
      <button
        type="button"
        className="stage-button stage-button--play"
        title={key(keymap.playPause)}
        disabled={mode === 'manual'}
        onMouseDown={keepFocus}
        onClick={() => ctl.togglePlay()}
      >
        {playing ? <Pause size={16} aria-hidden /> : <Play size={16} aria-hidden />}
        {playing ? t('prompter.pause') : t('prompter.play')}
      </button>

      <label className="stage-mode">
        <span className="stage-controls__caption">{t('prompter.mode')}</span>
        <select
          className="stage-select"
          value={preset.mode}
          onChange={(event) => {
            ctl.updatePreset({ mode: event.target.value as PresetMode });
            onDone();
          }}
        >
          {PRESET_MODES.map((choice) => (
            <option key={choice} value={choice}>
              {t(`presets.modes.${choice}`)}
            </option>
          ))}
        </select>
      </label>

      {mode === 'voice' && (
        <div className="stage-voice">
          <VoiceStateBadge state={playing ? voiceState : 'off'} />
          {playing && <MicLevelMeter sensitivity={micSensitivity} />}
          {!playing && <span className="stage-hint">{t('voice.pressPlay', { combo: key(keymap.playPause) })}</span>}
        </div>
      )}
      {mode === 'manual' && <span className="stage-hint">{t('prompter.manualHint')}</span>}
      {(mode === 'steady' || mode === 'timed') && (
        <SpeedControl
          timed={mode === 'timed'}
          value={mode === 'timed' ? timedMinutes : preset.speedWpm}
          onValue={(value) =>
            mode === 'timed'
              ? void appStore.getState().setAppearance({ timedMinutes: value })
              : ctl.updatePreset({ speedWpm: value })
          }
          onStep={(direction) => ctl.changeSpeed(direction)}
          fasterKey={key(keymap.speedUp)}
          slowerKey={key(keymap.speedDown)}
          onDone={onDone}
        />
      )}

      <StageTimes hud={hud} />

      <div className="stage-controls__end">
        <button
          type="button"
          className="stage-button stage-button--icon"
          title={key(keymap.lock)}
          aria-label={t('prompter.lock')}
          onMouseDown={keepFocus}
          onClick={() => ctl.setLocked(true)}
        >
          <Lock size={16} aria-hidden />
        </button>
        <button
          type="button"
          className="stage-button stage-button--icon"
          title={key(keymap.settings)}
          aria-label={t('prompter.settings')}
          aria-pressed={panelOpen}
          onMouseDown={keepFocus}
          onClick={() => ctl.setPanelOpen(!panelOpen)}
        >
          <Settings size={16} aria-hidden />
        </button>
        <button
          type="button"
          className="stage-button"
          title={key(keymap.exit)}
          onMouseDown={keepFocus}
          onClick={onExit}
        >
          <X size={16} aria-hidden />
          {t('prompter.exit')}
        </button>
      </div>
    </div>
  );
}
