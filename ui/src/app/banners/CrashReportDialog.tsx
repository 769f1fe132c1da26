import './Banners.css';

import { Copy, Send } from 'lucide-react';

import { useTranslation } from '../../i18n';
import { REPOSITORY_URL } from '../../shell/appConfig';
import type { CrashReport } from '../../shell/contract';
import { DialogFrame } from '../dialogs/DialogFrame';
import { crashIssueLink, openInBrowser } from './crashReport';

export interface CrashReportDialogProps {
  report: CrashReport;
  onClose(): void;
  /** Throws the report away (and closes the banner with the dialog). */
  onDiscard(): void;
  /** Opens an address in the browser; true only when the browser opened. */
  openUrl?: (url: string) => Promise<boolean>;
}

/**
 * The whole report, selectable and copyable, and Send: the prefilled issue
 * opens in the browser, and only once the browser has opened is the report
 * discarded — when it could not open, the report stays to try again.
 */
export function CrashReportDialog({ report, onClose, onDiscard, openUrl = openInBrowser }: CrashReportDialogProps) {
  const { t } = useTranslation();

  async function send() {
    if (await openUrl(crashIssueLink(report.text, REPOSITORY_URL))) onDiscard();
  }

  function copy() {
    navigator.clipboard?.writeText(report.text).catch(() => {});
  }

  return (
    <DialogFrame
      title={t('crash.title')}
      className="crash-report"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn btn--ghost" onClick={copy}>
            <Copy size={16} aria-hidden />
            {t('crash.copy')}
          </button>
          <button type="button" className="btn btn--ghost" onClick={onDiscard}>
            {t('crash.discard')}
          </button>
          <button type="button" className="btn btn--primary" onClick={() => void send()}>
            <Send size={16} aria-hidden />
            {t('crash.send')}
          </button>
        </>
      }
    >
      <p>{t('crash.explain')}</p>
      <pre className="crash-report__text" tabIndex={0} data-crash-report>
        {report.text}
      </pre>
    </DialogFrame>
  );
}
