import { useStatoWorkspace, useWorkspace } from "../contesto";
import { stessiCampi } from "../deposito";
import { mostraAvviso } from "./avviso";
import { ingressoCancello } from "./cancello";
import { RigaAzioni } from "./RigaAzioni";

// The action row at the end of the first tab on the workspace's state: copy, export, attestation
// and restore.
export function RigaAzioniCollegata() {
  const { invia } = useWorkspace();
  const cancello = useStatoWorkspace(ingressoCancello, stessiCampi);
  const letti = useStatoWorkspace(
    (s) => ({
      protectedText: s.protezione.protectedText,
      loadedDocument: s.documento.loadedDocument,
      entities: s.analisi.entities,
      ocrConfirmationPending: s.documento.ocrConfirmationPending,
      sessionId: s.protezione.sessionId,
      mappingCifrato: s.protezione.mappingCifrato,
      haRiassunto: s.controllo.leakScanResult !== null,
    }),
    stessiCampi,
  );
  return (
    <RigaAzioni
      {...letti}
      cancello={cancello}
      impostaErrore={(messaggio) => invia({ tipo: "errore", messaggio })}
      mostraAvviso={(testo, durataMs) => mostraAvviso((x) => invia({ tipo: "avviso", testo: x }), testo, durataMs)}
      onApriRipristino={() => invia({ tipo: "cassettoRipristino", aperto: true })}
    />
  );
}
