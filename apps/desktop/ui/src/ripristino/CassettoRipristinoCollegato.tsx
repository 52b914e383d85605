// The restore drawer of the workspace, with the session and the encrypted mapping it holds; the
// action row's button opens it through the workspace's flag, and it closes itself.
import { useStatoWorkspace, useWorkspace } from "../workspace/contesto";
import { CassettoRipristino } from "./CassettoRipristino";

export function CassettoRipristinoCollegato() {
  const { invia } = useWorkspace();
  const aperto = useStatoWorkspace((s) => s.vista.cassettoRipristinoAperto);
  const sessionId = useStatoWorkspace((s) => s.protezione.sessionId);
  const mappingCifrato = useStatoWorkspace((s) => s.protezione.mappingCifrato);
  return (
    <CassettoRipristino
      aperto={aperto}
      sessionId={sessionId}
      mappingCifrato={mappingCifrato}
      onChiudi={() => invia({ tipo: "cassettoRipristino", aperto: false })}
    />
  );
}
