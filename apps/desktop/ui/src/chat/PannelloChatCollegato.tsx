import { useT } from "../i18n/I18nProvider";
import { useStatoWorkspace, useWorkspace } from "../workspace/contesto";
import { stessiCampi } from "../workspace/deposito";
import { ingressoCancello, motivoBlocco, puoUscire } from "../workspace/uscite/cancello";
import { PannelloChat } from "./PannelloChat";

// The chat panel of the workspace's "Chat AI" tab, on the workspace's protected text and session;
// created afresh whenever the session changes.
export function PannelloChatCollegato() {
  const t = useT();
  const { invia } = useWorkspace();
  const protectedText = useStatoWorkspace((s) => s.protezione.protectedText);
  const sessionId = useStatoWorkspace((s) => s.protezione.sessionId);
  const mappingCifrato = useStatoWorkspace((s) => s.protezione.mappingCifrato);
  const cancello = useStatoWorkspace(ingressoCancello, stessiCampi);
  return (
    <PannelloChat
      documentoProtetto={protectedText}
      sessionId={sessionId}
      mappingCifrato={mappingCifrato}
      puoUscire={puoUscire(protectedText, cancello)}
      motivoBlocco={motivoBlocco(protectedText, cancello, t)}
      onMappingAggiornato={(mapping) => invia({ tipo: "mappingAggiornato", mapping })}
    />
  );
}
