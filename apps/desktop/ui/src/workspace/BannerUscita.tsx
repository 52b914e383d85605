import { useStatoWorkspace, useWorkspace } from "./contesto";
import { stessiCampi } from "./deposito";
import { BannerCancello, type AzioniMotivo } from "./uscite/BannerCancello";
import { ingressoCancello } from "./uscite/cancello";

// The exit gate's banner, under the protected view: why copy, export and the chat are closed, and
// the confirmations that open them.
export function BannerUscita() {
  const { azioni, invia } = useWorkspace();
  const protectedText = useStatoWorkspace((s) => s.protezione.protectedText);
  const cancello = useStatoWorkspace(ingressoCancello, stessiCampi);
  const conferma = () => void azioni.confermaRevisione();
  const pulsanti: AzioniMotivo = {
    "coverage.staleWhy": () => void azioni.rileva({ mantieniRevisione: true }),
    "scansione.bloccato": () => invia({ tipo: "ocrConfermato" }),
    "estrazione.bloccato": () => invia({ tipo: "lacuneConfermate" }),
    "argomenti.bloccato": conferma,
    "rilettura.bloccato": conferma,
  };
  return <BannerCancello protectedText={protectedText} cancello={cancello} azioni={pulsanti} />;
}
