import './FirstRunGuide.css';

import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';

import { useTranslation } from '../../i18n';
import { appStore } from '../appStore';
import { tabStops } from '../dialogs/initialFocus';
import { Logo } from '../frame/Logo';
import { LanguageStep } from './LanguageStep';
import { MicrophoneStep } from './MicrophoneStep';
import { openSampleScript } from './openSample';
import { SampleStep } from './SampleStep';

const STEPS = 3;

/**
 * The first-run guide over everything: language, microphone, sample. It is
 * dark whatever the theme, and starts at step 1 on every start until it is
 * finished or skipped.
 */
export function FirstRunGuide() {
  const { t, i18n } = useTranslation();
  const titleId = useId();
  const [step, setStep] = useState(1);
  const [finishing, setFinishing] = useState(false);
  const forward = useRef<HTMLButtonElement>(null);
  const store = appStore.getState();

  useEffect(() => forward.current?.focus(), [step]);

  async function openSample() {
    setFinishing(true);
    try {
      await openSampleScript(appStore, i18n.language);
    } finally {
      setFinishing(false);
    }
  }

  const trapTab = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'Tab') return;
    const stops = tabStops(event.currentTarget);
    const edge = event.shiftKey ? stops[0] : stops[stops.length - 1];
    if (document.activeElement !== edge) return;
    event.preventDefault();
    (event.shiftKey ? stops[stops.length - 1] : stops[0])?.focus();
  };

  return (
    <div className="guide-backdrop">
      <div className="guide" role="dialog" aria-modal="true" aria-labelledby={titleId} onKeyDown={trapTab}>
        <header className="guide__header">
          <Logo size={40} />
          <div className="guide__titles">
            <h2 id={titleId} className="guide__title">
              {t('onboarding.title')}
            </h2>
            <p className="guide__step">{t('onboarding.step', { n: step, total: STEPS })}</p>
          </div>
          <button type="button" className="guide__button guide__button--secondary" onClick={() => void store.setOnboarded()}>
            {t('onboarding.skip')}
          </button>
        </header>

        <div className="guide__body">
          {step === 1 && <LanguageStep onChoose={(language) => void store.setLanguage(language)} />}
          {step === 2 && <MicrophoneStep />}
          {step === 3 && <SampleStep />}
        </div>

        <footer className="guide__footer">
          {step > 1 && (
            <button type="button" className="guide__button guide__button--secondary" onClick={() => setStep(step - 1)}>
              {t('onboarding.back')}
            </button>
          )}
          {step < STEPS ? (
            <button ref={forward} type="button" className="guide__button guide__button--primary" onClick={() => setStep(step + 1)}>
              {t('onboarding.next')}
            </button>
          ) : (
            <button
              ref={forward}
              type="button"
              className="guide__button guide__button--primary"
              disabled={finishing}
              onClick={() => void openSample()}
            >
              {t('onboarding.openSample')}
            </button>
          )}
        </footer>
      </div>
    </div>
  );
}
