import { useT } from "../../i18n/I18nProvider";
import { IconaEvidenziatore } from "../../icone";
import "./evidenze.css";

export const CATEGORIE_OSCURA = [
  ["NomeCompleto", "obscureAsPerson"],
  ["Azienda", "obscureAsCompany"],
  ["Indirizzo", "obscureAsAddress"],
  ["Matricola", "obscureAsCode"],
  ["Ruolo", "obscureAsOther"],
] as const;

type Props = {
  selectionText: string;
  obscureCategory: string;
  onCategoria: (categoria: string) => void;
  onOscura: () => void;
};

// The category list and the button of "Oscura selezione", in the row of detection actions.
export function OscuraSelezione({ selectionText, obscureCategory, onCategoria, onOscura }: Props) {
  const t = useT();
  const vuota = selectionText.trim() === "";
  return (
    <span className="oscura-selezione">
      <select
        aria-label={t.workspace.obscureCategoryLabel}
        title={t.workspace.obscureCategoryLabel}
        value={obscureCategory}
        disabled={vuota}
        onChange={(e) => onCategoria(e.target.value)}
      >
        {CATEGORIE_OSCURA.map(([valore, chiave]) => (
          <option key={valore} value={valore}>
            {t.workspace[chiave]}
          </option>
        ))}
      </select>
      <button type="button" title={t.workspace.obscureSelectionHint} disabled={vuota} onClick={onOscura}>
        <IconaEvidenziatore />
        {t.workspace.obscureSelection}
      </button>
    </span>
  );
}
