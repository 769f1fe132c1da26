import { appStore } from '../appStore';

/**
 * The short message at the bottom of the window. The live region stays in
 * the page while empty, so assistive technology announces each new text.
 */
export function Toast() {
  const toast = appStore((state) => state.toast);
  return (
    <div className="toast-region" role="status" aria-live="polite">
      {toast !== null && (
        <div key={toast.id} className="toast">
          {toast.text}
        </div>
      )}
    </div>
  );
}
