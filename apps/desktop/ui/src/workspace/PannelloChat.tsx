import { PannelloChat as Chat } from "../chat/PannelloChat";
import { useT } from "../i18n/I18nProvider";
import { useWorkspace } from "./contesto";
import { motivoRevisione, reviewPending } from "./derivati";
import { motivoBlocco, puoUscire, type IngressoCancello } from "./uscite/cancello";

// The chat panel of the "Chat AI" tab; created afresh whenever the session changes.
export function PannelloChat() {
  const t = useT();
  const { stato, invia } = useWorkspace();
  const cancello: IngressoCancello = {
    statoControllo: stato.statoControllo,
    isScanStale: stato.isScanStale,
    ocrConfirmationPending: stato.ocrConfirmationPending,
    gapsAcknowledgementPending: stato.gapsAcknowledgementPending,
    reviewPending: reviewPending(stato),
    motivoRevisione: motivoRevisione(stato.leakScanResult),
  };
  return (
    <Chat
      documentoProtetto={stato.protectedText}
      sessionId={stato.sessionId}
      mappingCifrato={stato.mappingCifrato}
      puoUscire={puoUscire(stato.protectedText, cancello)}
      motivoBlocco={motivoBlocco(stato.protectedText, cancello, t)}
      onMappingAggiornato={(mapping) => invia({ tipo: "mappingAggiornato", mapping })}
    />
  );
}
