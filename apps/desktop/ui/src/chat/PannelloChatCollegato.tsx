import { useT } from "../i18n/I18nProvider";
import { useWorkspace } from "../workspace/contesto";
import { ingressoCancello, motivoBlocco, puoUscire } from "../workspace/uscite/cancello";
import { PannelloChat } from "./PannelloChat";

// The chat panel of the workspace's "Chat AI" tab, on the workspace's protected text and session;
// created afresh whenever the session changes.
export function PannelloChatCollegato() {
  const t = useT();
  const { stato, invia } = useWorkspace();
  const cancello = ingressoCancello(stato);
  return (
    <PannelloChat
      documentoProtetto={stato.protectedText}
      sessionId={stato.sessionId}
      mappingCifrato={stato.mappingCifrato}
      puoUscire={puoUscire(stato.protectedText, cancello)}
      motivoBlocco={motivoBlocco(stato.protectedText, cancello, t)}
      onMappingAggiornato={(mapping) => invia({ tipo: "mappingAggiornato", mapping })}
    />
  );
}
