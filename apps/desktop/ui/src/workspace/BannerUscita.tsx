import { useStatoWorkspace } from "./contesto";
import { stessiCampi } from "./deposito";
import { BannerCancello } from "./uscite/BannerCancello";
import { ingressoCancello } from "./uscite/cancello";

// The exit gate's banner, under the protected view: why copy, export and the chat are closed.
export function BannerUscita() {
  const protectedText = useStatoWorkspace((s) => s.protezione.protectedText);
  const cancello = useStatoWorkspace(ingressoCancello, stessiCampi);
  return <BannerCancello protectedText={protectedText} cancello={cancello} />;
}
