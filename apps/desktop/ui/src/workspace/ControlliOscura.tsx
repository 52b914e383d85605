import { useStatoWorkspace, useWorkspace } from "./contesto";
import { OscuraSelezione } from "./evidenze/OscuraSelezione";
import { useOscura } from "./evidenze/useOscura";

// The controls of "Oscura selezione" in the detection row: the category list and the button.
export function ControlliOscura() {
  const { invia } = useWorkspace();
  const selectionText = useStatoWorkspace((s) => s.vista.selectionText);
  const obscureCategory = useStatoWorkspace((s) => s.vista.obscureCategory);
  const { oscura } = useOscura();
  return (
    <OscuraSelezione
      selectionText={selectionText}
      obscureCategory={obscureCategory}
      onCategoria={(categoria) => invia({ tipo: "categoriaOscura", categoria })}
      onOscura={() => void oscura()}
    />
  );
}
