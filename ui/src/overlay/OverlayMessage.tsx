import { appStore } from '../app/appStore';

/** The window's latest message on one line at the bottom, while the store shows it. */
export function OverlayMessage() {
  const toast = appStore((state) => state.toast);
  if (toast === null) return null;
  return (
    <div key={toast.id} className="overlay-message" role="status" aria-live="polite">
      {toast.text}
    </div>
  );
}
