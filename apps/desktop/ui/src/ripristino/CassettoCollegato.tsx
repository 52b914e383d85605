// The restore drawer of the workspace, with the session and the encrypted mapping it holds.
import { useEffect } from "react";

import { useWorkspace } from "../workspace/contesto";
import { chiudiRipristino, useRipristinoAperto } from "./apertura";
import { CassettoRipristino } from "./CassettoRipristino";

export function CassettoCollegato() {
  const { stato } = useWorkspace();
  const aperto = useRipristinoAperto();
  // A workspace taken down leaves no drawer open for the next one.
  useEffect(() => chiudiRipristino, []);
  return (
    <CassettoRipristino
      aperto={aperto}
      sessionId={stato.sessionId}
      mappingCifrato={stato.mappingCifrato}
      onChiudi={chiudiRipristino}
    />
  );
}
