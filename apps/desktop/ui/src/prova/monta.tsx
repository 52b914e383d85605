import { render } from "@testing-library/react";
import type { ReactNode } from "react";

import { I18nProvider } from "../i18n/I18nProvider";
import { MarchioProvider, type FonteMarchio } from "../marchio/MarchioProvider";
import { ThemeProvider } from "../tema/ThemeProvider";

// An installation without an organisation brand.
export const SENZA_MARCHIO: FonteMarchio = { brand: async () => null, logo: async () => null };

// Renders `contenuto` inside the page's three providers, as the page does.
export function montaConFornitori(contenuto: ReactNode, fonte: FonteMarchio = SENZA_MARCHIO) {
  return render(
    <ThemeProvider>
      <I18nProvider>
        <MarchioProvider fonte={fonte}>{contenuto}</MarchioProvider>
      </I18nProvider>
    </ThemeProvider>,
  );
}
