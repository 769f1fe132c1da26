import './VoiceSettingsBlock.css';

import { useEffect, useId, useRef, useState } from 'react';

import { appStore } from '../../app/appStore';
import { useTranslation } from '../../i18n';
import { invoke } from '../../shell/bridge';
import type { Microphone } from '../../shell/contract';
import { MicLevelMeter } from './MicLevelMeter';
import { MicTest } from './micTest';
import { gateFromSensitivity } from './voiceLevel';
import { micFailureReason } from './failureReason';

export interface VoiceSettingsBlockProps {
  /**
   * A microphone test may run. False while voice-follow runs: its own level
   * events then drive the meter, and a test that was on is handed over
   * without stopping the core, whose new run replaced it.
   */
  testable: boolean;
  /** The test runs without a button as long as the block is shown (the first-run guide). */
  autoTest?: boolean;
}

/**
 * Microphone choice, test with level meter, and sensitivity. Reads and
 * writes `micDevice` and `micSensitivity` of the appearance in the store.
 */
export function VoiceSettingsBlock({ testable, autoTest = false }: VoiceSettingsBlockProps) {
  const { t } = useTranslation();
  const ids = useId();
  const device = appStore((state) => state.appearance.micDevice);
  const sensitivity = appStore((state) => state.appearance.micSensitivity);
  const devices = useMicrophones();
  const [switchedOn, setSwitchedOn] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const testing = testable && (autoTest || switchedOn);
  useMicTest(testing, testable, device, sensitivity, setFailure);

  const setAppearance = appStore.getState().setAppearance;

  return (
    <div className="voice-block">
      <label className="voice-block__label" htmlFor={`${ids}-mic`}>
        {t('voice.microphone')}
      </label>
      <select
        id={`${ids}-mic`}
        className="field voice-block__select"
        value={device ?? ''}
        onChange={(event) => void setAppearance({ micDevice: event.target.value === '' ? null : event.target.value })}
      >
        <option value="">{t('voice.defaultMic')}</option>
        {devices.map((mic) => (
          <option key={mic.id} value={mic.id}>
            {mic.name}
          </option>
        ))}
      </select>

      {testable && !autoTest && (
        <button type="button" className="btn btn--secondary voice-block__test" onClick={() => setSwitchedOn((on) => !on)}>
          {switchedOn ? t('voice.stopTest') : t('voice.testMic')}
        </button>
      )}

      {(testing || !testable) && (
        <div className="voice-block__meter">
          <MicLevelMeter sensitivity={sensitivity} />
          <p className="voice-block__hint">{t('voice.meterHint')}</p>
          {testing && failure !== null && (
            <p className="voice-block__failure" role="alert">
              {t('voice.micFailed', { reason: micFailureReason(failure) })}
            </p>
          )}
        </div>
      )}

      <label className="voice-block__label" htmlFor={`${ids}-sensitivity`}>
        {t('voice.sensitivity')} <span className="voice-block__value">{Math.round(sensitivity * 100)}%</span>
      </label>
      <input
        id={`${ids}-sensitivity`}
        className="voice-block__slider"
        type="range"
        min={0}
        max={1}
        step={0.05}
        value={sensitivity}
        onChange={(event) => void setAppearance({ micSensitivity: Number(event.target.value) })}
      />
      <p className="voice-block__hint">{t('voice.sensitivityHint')}</p>
    </div>
  );
}

/** The core's microphones, asked once when shown; none outside the desktop app or when the core fails. */
function useMicrophones(): Microphone[] {
  const [devices, setDevices] = useState<Microphone[]>([]);
  useEffect(() => {
    let shown = true;
    invoke('voice_devices').then(
      (list) => {
        if (shown) setDevices(list);
      },
      () => {},
    );
    return () => {
      shown = false;
    };
  }, []);
  return devices;
}

/**
 * Runs the test while `testing`, restarting it when the device changes.
 * When it ends because voice-follow took over (`testable` turned false), the
 * core is left alone; every other end sends `voice_stop`.
 */
function useMicTest(
  testing: boolean,
  testable: boolean,
  device: string | null,
  sensitivity: number,
  onFailure: (reason: string | null) => void,
): void {
  const failed = useRef(onFailure);
  failed.current = onFailure;
  const test = useRef<MicTest | null>(null);
  test.current ??= new MicTest((reason) => failed.current(reason));
  const handingOver = useRef(false);
  handingOver.current = !testable;
  const gate = useRef(0);
  gate.current = gateFromSensitivity(sensitivity);

  useEffect(() => {
    if (!testing) return;
    const run = test.current;
    if (run === null) return;
    failed.current(null);
    run.start(device, gate.current);
    return () => {
      if (handingOver.current) run.handOver();
      else run.stop();
    };
  }, [testing, device]);
}
