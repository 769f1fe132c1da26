import './PrompterSettingsPanel.css';

import { X } from 'lucide-react';
import type { ReactNode } from 'react';

import { appStore } from '../../app/appStore';
import { PRESET_FONTS, PRESET_RANGES, APPEARANCE_RANGES, type PrompterPreset } from '../../app/presets';
import { useTranslation } from '../../i18n';
import {
  GLOBAL_KEYMAP_DEFAULTS,
  isGlobalCombo,
  KEYMAP_DEFAULTS,
  keymapConflicts,
  type ActionId,
} from '../keymap';
import { CheckSetting } from './CheckSetting';
import { KeymapRows } from './KeymapRows';
import { NumberSetting } from './NumberSetting';
import { PanelSection } from './PanelSection';
import { ThemeButtons } from './ThemeButtons';

interface PrompterSettingsPanelProps {
  preset: PrompterPreset;
  updatePreset(patch: Partial<PrompterPreset>): void;
  onClose(): void;
  /**
   * The voice-follow section's body (microphone, test, sensitivity), shown
   * third, under its title; the owner builds it knowing whether voice-follow runs.
   */
  voiceBlock?: ReactNode;
  /** Whether this system can leave a window out of screen capture. */
  contentProtection: boolean;
  /** Told when a global hotkey is being captured, so the registered ones step aside meanwhile. */
  onCapturingGlobal?(capturing: boolean): void;
}

/** The prompter's settings over the right side of the stage; every change takes effect at once. */
export function PrompterSettingsPanel(props: PrompterSettingsPanelProps) {
  const { preset, updatePreset, onClose, voiceBlock, contentProtection, onCapturingGlobal } = props;
  const { t } = useTranslation();
  const appearance = appStore((state) => state.appearance);
  const keymap = appStore((state) => state.keymap);
  const globalKeymap = appStore((state) => state.globalKeymap);
  const { setAppearance, setKeymap, setGlobalKeymap } = appStore.getState();

  const inUse = <K extends ActionId>(map: Readonly<Record<K, string>>, action: K, combo: string) => {
    const [taken] = keymapConflicts(map, action, combo);
    return taken === undefined ? null : t('prompter.panel.inUse', { action: t(`prompter.actions.${taken}`) });
  };

  return (
    <aside className="prompter-panel" aria-label={t('prompter.settings')}>
      <header className="prompter-panel__header">
        <h2>{t('prompter.settings')}</h2>
        <button type="button" className="stage-button stage-button--icon" aria-label={t('common.close')} onClick={onClose}>
          <X size={16} aria-hidden />
        </button>
      </header>

      <PanelSection title={t('prompter.panel.text')}>
        <div className="panel-row">
          <label htmlFor="panel-font">{t('presets.fontFamily')}</label>
          <select
            id="panel-font"
            className="panel-select"
            value={preset.fontFamily}
            onChange={(event) => updatePreset({ fontFamily: event.target.value })}
          >
            {PRESET_FONTS.map((font) => (
              <option key={font} value={font}>
                {t(`presets.font.${font}`)}
              </option>
            ))}
          </select>
        </div>
        <NumberSetting
          label={t('presets.fontSize')}
          value={preset.fontSize}
          {...PRESET_RANGES.fontSize}
          step={2}
          onChange={(fontSize) => updatePreset({ fontSize })}
        />
        <NumberSetting
          label={t('presets.lineHeight')}
          value={preset.lineHeight}
          {...PRESET_RANGES.lineHeight}
          step={0.1}
          onChange={(lineHeight) => updatePreset({ lineHeight })}
        />
        <NumberSetting
          label={t('presets.marginPct')}
          value={preset.marginPct}
          {...PRESET_RANGES.marginPct}
          step={1}
          onChange={(marginPct) => updatePreset({ marginPct })}
        />
      </PanelSection>

      <PanelSection title={t('prompter.panel.colors')}>
        <ThemeButtons theme={appearance.theme} onChange={(theme) => void setAppearance({ theme })} />
        {appearance.theme === 'custom' && (
          <div className="panel-colours">
            <label className="panel-colour">
              <input
                type="color"
                value={appearance.textColor.toLowerCase()}
                onChange={(event) => void setAppearance({ textColor: event.target.value })}
              />
              {t('prompter.panel.textColor')}
            </label>
            <label className="panel-colour">
              <input
                type="color"
                value={appearance.backgroundColor.toLowerCase()}
                onChange={(event) => void setAppearance({ backgroundColor: event.target.value })}
              />
              {t('prompter.panel.backgroundColor')}
            </label>
          </div>
        )}
        <label className="panel-slider">
          <span>
            {t('prompter.panel.readingLine')} ({Math.round(appearance.readingLinePct)}%)
          </span>
          <input
            type="range"
            min={APPEARANCE_RANGES.readingLinePct.min}
            max={APPEARANCE_RANGES.readingLinePct.max}
            step={1}
            value={appearance.readingLinePct}
            onChange={(event) => void setAppearance({ readingLinePct: event.target.valueAsNumber })}
          />
        </label>
      </PanelSection>

      {voiceBlock !== undefined && <PanelSection title={t('voice.title')}>{voiceBlock}</PanelSection>}

      <PanelSection title={t('prompter.panel.mirror')}>
        <CheckSetting
          label={t('prompter.panel.mirrorH')}
          checked={appearance.mirrorH}
          onChange={(mirrorH) => void setAppearance({ mirrorH })}
        />
        <CheckSetting
          label={t('prompter.panel.mirrorV')}
          checked={appearance.mirrorV}
          onChange={(mirrorV) => void setAppearance({ mirrorV })}
        />
      </PanelSection>

      <PanelSection title={t('prompter.panel.behaviour')}>
        <NumberSetting
          label={t('prompter.panel.countdown')}
          value={appearance.countdownSec}
          {...APPEARANCE_RANGES.countdownSec}
          step={1}
          onChange={(countdownSec) => void setAppearance({ countdownSec })}
        />
        <CheckSetting
          label={t('prompter.panel.fullscreen')}
          checked={appearance.fullscreen}
          onChange={(fullscreen) => void setAppearance({ fullscreen })}
        />
        <CheckSetting
          label={t('prompter.panel.hideFromShare')}
          checked={contentProtection && appearance.hideFromScreenShare}
          disabled={!contentProtection}
          note={contentProtection ? undefined : t('prompter.panel.hideFromShareUnsupported')}
          onChange={(hideFromScreenShare) => void setAppearance({ hideFromScreenShare })}
        />
        <CheckSetting
          label={t('prompter.panel.wheelWhenLocked')}
          checked={appearance.allowWheelWhenLocked}
          onChange={(allowWheelWhenLocked) => void setAppearance({ allowWheelWhenLocked })}
        />
      </PanelSection>

      <PanelSection title={t('prompter.panel.shortcuts')}>
        <KeymapRows
          keymap={keymap}
          defaults={KEYMAP_DEFAULTS}
          validate={(action, combo) => inUse(keymap, action, combo)}
          onChange={(map) => void setKeymap(map)}
        />
      </PanelSection>

      <PanelSection title={t('prompter.panel.globalShortcuts')}>
        <p className="panel-note">{t('prompter.panel.globalHint')}</p>
        <KeymapRows
          keymap={globalKeymap}
          defaults={GLOBAL_KEYMAP_DEFAULTS}
          validate={(action, combo) =>
            isGlobalCombo(combo) ? inUse(globalKeymap, action, combo) : t('prompter.panel.needsModifier')
          }
          onChange={(map) => void setGlobalKeymap(map)}
          onCapturing={onCapturingGlobal}
        />
      </PanelSection>
    </aside>
  );
}
