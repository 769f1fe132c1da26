// The screen shown when the interface cannot start. It is drawn without the
// theme, the catalogue or the store, since any of those may be what failed.
const screenStyle = {
  boxSizing: 'border-box',
  minHeight: '100vh',
  margin: 0,
  padding: 32,
  fontFamily: 'Segoe UI, sans-serif',
  background: '#020230',
  color: '#FDF5E8',
} as const;

export function StartupError({ details }: { details: string }) {
  return (
    <div role="alert" style={screenStyle}>
      <h1>Stelvane Prompter couldn't start</h1>
      <p>Your scripts are safe. Please restart the app. Details: {details}</p>
    </div>
  );
}
