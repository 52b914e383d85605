import { useWorkspace } from "./contesto";
import { LegendaGruppi, VistaEvidenziata } from "./evidenze/VistaEvidenziata";

// The highlighted view of the original text with the legend of the colour groups, shown while
// findings exist.
export function VistaOriginale() {
  const { stato, invia } = useWorkspace();
  return (
    <>
      <VistaEvidenziata
        originalText={stato.originalText}
        entities={stato.entities}
        selectedEntityId={stato.selectedEntityId}
        onSelezione={(testo) => invia({ tipo: "selezione", testo })}
      />
      <LegendaGruppi />
    </>
  );
}
