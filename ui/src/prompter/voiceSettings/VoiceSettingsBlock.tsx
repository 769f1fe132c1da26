import './VoiceSettingsBlock.css';

import { useEffect, useId, useRef, useState } from 'react';

import { appStore } from '../../app/appStore';
import { useTranslation } from '../../i18n';
import { invoke, listen } from '../../shell/bridge';
import type { Microphone } from '../../shell/contract';
import { MicLevelMeter } from './MicLevelMeter';
import { MicTest } from './micTest';
import { micFailureReason } from './failureReason';
import { gateFromSensitivity, SENSITIVITY_STEP, sensitivityForLevel } from './voiceLevel';

/** How long a test listens before it says the voice never passed the gate. */
export const QUIET_AFTER_MS = 5_000;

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
 * Microphone choice, test with level meter, sensitivity and whether a retake
 * takes the text back. Reads and writes `micDevice`, `micSensitivity` and
 * `followRetakes` of the appearance in the store.
 */
export function VoiceSettingsBlock({ testable, autoTest = false }: VoiceSettingsBlockProps) {
  const { t } = useTranslation();
  const ids = useId();
  const device = appStore((state) => state.appearance.micDevice);
  const sensitivity = appStore((state) => state.appearance.micSensitivity);
  const followRetakes = appStore((state) => state.appearance.followRetakes);
  const devices = useMicrophones();
  const [switchedOn, setSwitchedOn] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const testing = testable && (autoTest || switchedOn);
  useMicTest(testing, testable, device, sensitivity, setFailure);
  const quietLevel = useQuietMicrophone(testing && failure === null, gateFromSensitivity(sensitivity));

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
          {quietLevel !== null && (
            <div className="voice-block__quiet" role="status">
              <p className="voice-block__hint">{t('voice.belowGate')}</p>
              {quietLevel > 0 && (
                <button
                  type="button"
                  className="btn btn--secondary voice-block__test"
                  onClick={() => void setAppearance({ micSensitivity: sensitivityForLevel(quietLevel) })}
                >
                  {t('voice.setFromHeard')}
                </button>
              )}
            </div>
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
        step={SENSITIVITY_STEP}
        value={sensitivity}
        onChange={(event) => void setAppearance({ micSensitivity: Number(event.target.value) })}
      />
      <p className="voice-block__hint">{t('voice.sensitivityHint')}</p>

      <label className="voice-block__check">
        <input
          type="checkbox"
          checked={followRetakes}
          onChange={(event) => void setAppearance({ followRetakes: event.target.checked })}
        />
        {t('voice.followRetakes')}
      </label>
      <p className="voice-block__hint">{t('voice.followRetakesHint')}</p>
    </div>
  );
}

/**
 * While a test runs: the loudest level heard, once it has listened for
 * QUIET_AFTER_MS and nothing passed `gate`; otherwise null. Starts again
 * with every test and every change of the gate.
 */
function useQuietMicrophone(testing: boolean, gate: number): number | null {
  const [quiet, setQuiet] = useState<number | null>(null);
  useEffect(() => {
    setQuiet(null);
    if (!testing) return;
    let first: number | null = null;
    let loudest = 0;
    let unlisten: (() => void) | null = null;
    let gone = false;
    void listen('voice-level', ({ level }) => {
      const now = Date.now();
      first ??= now;
      if (level !== null && level > loudest) loudest = level;
      setQuiet(loudest < gate && now - first >= QUIET_AFTER_MS ? loudest : null);
    }).then((stop) => {
      if (gone) stop();
      else unlisten = stop;
    });
    return () => {
      gone = true;
      unlisten?.();
    };
  }, [testing, gate]);
  return quiet;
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
