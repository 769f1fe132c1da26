import { t } from '../i18n';

// The screens shown before the interface has started. They are drawn without
// the theme or the store, since either may be what failed.
const screenStyle = {
  boxSizing: 'border-box',
  minHeight: '100vh',
  margin: 0,
  padding: 32,
  fontFamily: 'Segoe UI, sans-serif',
  background: '#020230',
  color: '#FDF5E8',
} as const;

/** Drawn without the catalogue too: its wording is fixed, in English. */
export function StartupError({ details }: { details: string }) {
  return (
    <div role="alert" style={screenStyle}>
      <h1>Stelvane Prompter couldn't start</h1>
      <p>Your scripts are safe. Please restart the app. Details: {details}</p>
    </div>
  );
}

/** While another program holds the library locked: start-up waits and tries again. */
export function StartupWaiting() {
  return (
    <div role="status" style={screenStyle}>
      <h1>Stelvane Prompter</h1>
      <p>{t('startup.libraryLocked')}</p>
    </div>
  );
}
