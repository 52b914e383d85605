import { useWorkspace } from "../contesto";
import { mostraAvviso } from "./avviso";
import { ingressoCancello } from "./cancello";
import { RigaAzioni } from "./RigaAzioni";

// The action row at the end of the first tab on the workspace's state: copy, export, attestation
// and restore.
export function RigaAzioniCollegata() {
  const { stato, invia } = useWorkspace();
  return (
    <RigaAzioni
      protectedText={stato.protectedText}
      cancello={ingressoCancello(stato)}
      loadedDocument={stato.loadedDocument}
      entities={stato.entities}
      ocrConfirmationPending={stato.ocrConfirmationPending}
      sessionId={stato.sessionId}
      mappingCifrato={stato.mappingCifrato}
      haRiassunto={stato.leakScanResult !== null}
      impostaErrore={(messaggio) => invia({ tipo: "errore", messaggio })}
      mostraAvviso={(testo, durataMs) => mostraAvviso((x) => invia({ tipo: "avviso", testo: x }), testo, durataMs)}
      onApriRipristino={() => invia({ tipo: "cassettoRipristino", aperto: true })}
    />
  );
}
