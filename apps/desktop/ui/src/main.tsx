import "@fontsource/inter/400.css";
import "@fontsource/inter/500.css";
import "@fontsource/inter/600.css";
import "@fontsource/inter/700.css";
import "./stile.css";

import { StrictMode } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

import { App } from "./App";
import { I18nProvider } from "./i18n/I18nProvider";
import { MarchioProvider } from "./marchio/MarchioProvider";
import { ThemeProvider } from "./tema/ThemeProvider";

// Rendered at once, so the first screen is in the page by the time it has loaded.
const radice = createRoot(document.getElementById("root")!);
flushSync(() =>
  radice.render(
    <StrictMode>
      <ThemeProvider>
        <I18nProvider>
          <MarchioProvider>
            <App />
          </MarchioProvider>
        </I18nProvider>
      </ThemeProvider>
    </StrictMode>,
  ),
);
