import { useWorkspace } from "./contesto";
import { BannerCancello } from "./uscite/BannerCancello";
import { ingressoCancello } from "./uscite/cancello";

// The exit gate's banner, under the protected view: why copy, export and the chat are closed.
export function BannerUscita() {
  const { stato } = useWorkspace();
  return <BannerCancello protectedText={stato.protectedText} cancello={ingressoCancello(stato)} />;
}
