// The restore drawer of the workspace, with the session and the encrypted mapping it holds; the
// action row's button opens it through the workspace's flag, and it closes itself.
import { useWorkspace } from "../workspace/contesto";
import { CassettoRipristino } from "./CassettoRipristino";

export function CassettoRipristinoCollegato() {
  const { stato, invia } = useWorkspace();
  return (
    <CassettoRipristino
      aperto={stato.cassettoRipristinoAperto}
      sessionId={stato.sessionId}
      mappingCifrato={stato.mappingCifrato}
      onChiudi={() => invia({ tipo: "cassettoRipristino", aperto: false })}
    />
  );
}
