import { useWorkspace } from "./contesto";
import { OscuraSelezione } from "./evidenze/OscuraSelezione";
import { useOscura } from "./evidenze/useOscura";

// The controls of "Oscura selezione" in the detection row: the category list and the button.
export function ControlliOscura() {
  const { stato, invia } = useWorkspace();
  const { oscura } = useOscura();
  return (
    <OscuraSelezione
      selectionText={stato.selectionText}
      obscureCategory={stato.obscureCategory}
      onCategoria={(categoria) => invia({ tipo: "categoriaOscura", categoria })}
      onOscura={() => void oscura()}
    />
  );
}
