import { IconaLucchetto } from "../../icone";
import { gruppoColore } from "./classificatore";
import { segmentiProtetti, type RilievoControllo } from "./segmenti";
import { useCatturaSelezione } from "./VistaEvidenziata";
import "./evidenze.css";

type Props = {
  etichetta: string;
  protectedText: string;
  findings: readonly RilievoControllo[];
  onSelezione: (testo: string) => void;
};

// The protected text, read-only: placeholders as chips, characters the final check still
// found in clear marked in the danger colours. Without a protected text it stays empty.
export function VistaProtetta({ etichetta, protectedText, findings, onSelezione }: Props) {
  const selezione = useCatturaSelezione<HTMLDivElement>(onSelezione);
  return (
    <div
      className="vista-protetta"
      role="textbox"
      aria-readonly="true"
      aria-multiline="true"
      aria-label={etichetta}
      {...selezione}
    >
      {segmentiProtetti(protectedText, findings).map((s, i) => {
        switch (s.tipo) {
          case "segnaposto":
            return (
              <span key={i} className={`placeholder-chip gruppo-${gruppoColore(s.interno)}`}>
                <IconaLucchetto />
                {s.testo}
              </span>
            );
          case "rischio":
            return (
              <mark key={i} className="carattere-a-rischio">
                {s.testo}
              </mark>
            );
          default:
            return <span key={i}>{s.testo}</span>;
        }
      })}
    </div>
  );
}
