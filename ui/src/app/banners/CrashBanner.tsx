import './Banners.css';

import { useEffect, useState } from 'react';

import { useTranslation } from '../../i18n';
import type { CrashReport } from '../../shell/contract';
import { CrashReportDialog } from './CrashReportDialog';
import { discardCrashReport, pendingCrashReport } from './crashReport';

export interface CrashBannerProps {
  /** Asks once for the report an earlier run left (injectable for tests). */
  loadReport?: () => Promise<CrashReport | null>;
  discard?: (id: string) => void;
  openUrl?: (url: string) => Promise<boolean>;
}

/**
 * The strip that offers the crash report of an earlier run: Discard, or
 * View report with the way to send it. Decided once per start of the window.
 */
export function CrashBanner({ loadReport = pendingCrashReport, discard = discardCrashReport, openUrl }: CrashBannerProps) {
  const { t } = useTranslation();
  const [report, setReport] = useState<CrashReport | null>(null);
  const [viewing, setViewing] = useState(false);

  useEffect(() => {
    let live = true;
    void loadReport().then((found) => {
      if (live) setReport(found);
    });
    return () => {
      live = false;
    };
  }, [loadReport]);

  if (report === null) return null;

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
