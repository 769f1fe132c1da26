import './Banners.css';

import { useEffect, useState } from 'react';

import { useTranslation } from '../../i18n';
import type { CrashReport } from '../../shell/contract';
import { CrashReportDialog } from './CrashReportDialog';
import { discardCrashReport, pendingCrashReport, reportsWorthOffering, turnReportsOn } from './crashReport';

export interface CrashBannerProps {
  /** Asks once for the report an earlier run left (injectable for tests). */
  loadReport?: () => Promise<CrashReport | null>;
  discard?: (id: string) => void;
  openUrl?: (url: string) => Promise<boolean>;
  /** Without a report: did the run before end abnormally with reports off? */
  loadOffer?: () => Promise<boolean>;
  turnOn?: () => Promise<void>;
}

/**
 * The strip that offers the crash report of an earlier run: Discard, or
 * View report with the way to send it. When the run before ended abnormally
 * with reports off (nothing saved), it offers to turn them on instead.
 * Decided once per start of the window.
 */
export function CrashBanner({
  loadReport = pendingCrashReport,
  discard = discardCrashReport,
  openUrl,
  loadOffer = reportsWorthOffering,
  turnOn = turnReportsOn,
}: CrashBannerProps) {
  const { t } = useTranslation();
  const [report, setReport] = useState<CrashReport | null>(null);
  const [offer, setOffer] = useState(false);
  const [viewing, setViewing] = useState(false);

  useEffect(() => {
    let live = true;
    void loadReport().then(async (found) => {
      if (!live) return;
      setReport(found);
      if (found === null && (await loadOffer()) && live) setOffer(true);
    });
    return () => {
      live = false;
    };
  }, [loadReport, loadOffer]);

  if (report === null) {
    if (!offer) return null;
    return (
      <div className="banner banner--crash" role="status">
        <span className="banner__text">{t('crash.abnormal')}</span>
        <button type="button" className="btn btn--ghost" onClick={() => setOffer(false)}>
          {t('crash.notNow')}
        </button>
        <button
          type="button"
          className="btn btn--secondary"
          onClick={() => {
            setOffer(false);
            void turnOn();
          }}
        >
          {t('crash.turnOn')}
        </button>
      </div>
    );
  }

  function drop() {
    if (report === null) return;
    discard(report.id);
    setViewing(false);
    setReport(null);
  }

  return (
    <>
      <div className="banner banner--crash" role="status">
        <span className="banner__text">{t('crash.banner')}</span>
        <button type="button" className="btn btn--ghost" onClick={drop}>
          {t('crash.discard')}
        </button>
        <button type="button" className="btn btn--secondary" onClick={() => setViewing(true)}>
          {t('crash.view')}
        </button>
      </div>
      {viewing && (
        <CrashReportDialog report={report} onClose={() => setViewing(false)} onDiscard={drop} openUrl={openUrl} />
      )}
    </>
  );
}
