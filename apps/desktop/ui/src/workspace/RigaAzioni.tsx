import { useWorkspace } from "./contesto";
import { mostraAvviso } from "./uscite/avviso";
import { ingressoCancello } from "./uscite/cancello";
import { RigaAzioni as Riga } from "./uscite/RigaAzioni";

// The action row at the end of the first tab: copy, export, attestation and restore.
export function RigaAzioni() {
  const { stato, invia } = useWorkspace();
  return (
    <Riga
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
      onApriRipristino={() => invia({ tipo: "applica", cambia: (s) => ({ ...s, cassettoRipristinoAperto: true }) })}
    />
  );
}
