import { Component, type ErrorInfo, type ReactNode } from 'react';

import { t } from '../i18n';
import type { RecordInterfaceError } from './errorRecording';
import { StartupError } from './StartupError';
import './DrawingFailure.css';

interface Props {
  record: RecordInterfaceError;
  /** What Reload does; the document's own reload by default. */
  reload?: () => void;
  children: ReactNode;
}

interface State {
  failure: { details: string } | null;
}

/**
 * Catches what throws while its children draw, so the window is never left
 * blank. Before they have been drawn once (the start-up), the start-up error
 * screen takes their place; after that, a panel offers to reload the
 * interface (the open script saved itself as its editor went). The failure
 * is recorded as the window's other interface errors are.
 */
export class DrawingFailure extends Component<Props, State> {
  override state: State = { failure: null };
  private drawn = false;

  static getDerivedStateFromError(failure: unknown): State {
    return { failure: { details: failure instanceof Error ? failure.message : String(failure) } };
  }

  override componentDidMount(): void {
    this.drawn = this.state.failure === null;
  }

  override componentDidCatch(failure: unknown, info: ErrorInfo): void {
    console.error('drawing failed:', failure, info.componentStack);
    this.props.record(failure);
  }

  override render(): ReactNode {
    const { failure } = this.state;
    if (failure === null) return this.props.children;
    if (!this.drawn) return <StartupError details={failure.details} />;
    const reload = this.props.reload ?? (() => window.location.reload());
    return (
      <div className="drawing-failure" role="alert">
        <h1 className="drawing-failure__title">{t('drawingFailure.title')}</h1>
        <p>{t('drawingFailure.body')}</p>
        <p className="drawing-failure__details">{failure.details}</p>
        <button type="button" className="btn btn--primary" onClick={reload}>
          {t('drawingFailure.reload')}
        </button>
      </div>
    );
  }
}
