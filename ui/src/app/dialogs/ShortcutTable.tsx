import { comboDisplay } from '../../prompter/keymap';

export interface ShortcutRow {
  id: string;
  label: string;
  combo: string;
}

/** One section of the shortcuts dialog: a heading over labels and their key caps. */
export function ShortcutTable({ heading, rows }: { heading: string; rows: ShortcutRow[] }) {
  return (
    <section className="shortcuts__section">
      <h3 className="shortcuts__heading">{heading}</h3>
      <table className="shortcuts__table">
        <tbody>
          {rows.map((row) => (
            <tr key={row.id}>
              <td>{row.label}</td>
              <td>
                <kbd className="keycap">{comboDisplay(row.combo)}</kbd>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}
