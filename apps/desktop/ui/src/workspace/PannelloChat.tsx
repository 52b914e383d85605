import { PannelloChat as Chat } from "../chat/PannelloChat";
import { useT } from "../i18n/I18nProvider";
import { useWorkspace } from "./contesto";
import { ingressoCancello, motivoBlocco, puoUscire } from "./uscite/cancello";

// The chat panel of the "Chat AI" tab; created afresh whenever the session changes.
export function PannelloChat() {
  const t = useT();
  const { stato, invia } = useWorkspace();
  const cancello = ingressoCancello(stato);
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
