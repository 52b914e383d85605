import { useStatoWorkspace, useWorkspace } from "./contesto";
import { LegendaGruppi, VistaEvidenziata } from "./evidenze/VistaEvidenziata";

// The highlighted view of the original text with the legend of the colour groups, shown while
// findings exist.
export function VistaOriginale() {
  const { invia } = useWorkspace();
  const originalText = useStatoWorkspace((s) => s.documento.originalText);
  const entities = useStatoWorkspace((s) => s.analisi.entities);
  const selectedEntityId = useStatoWorkspace((s) => s.analisi.selectedEntityId);
  return (
    <>
      <VistaEvidenziata
        originalText={originalText}
        entities={entities}
        selectedEntityId={selectedEntityId}
        onSelezione={(testo) => invia({ tipo: "selezione", testo })}
      />
      <LegendaGruppi />
    </>
  );
}
