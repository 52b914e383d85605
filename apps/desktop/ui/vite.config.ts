import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// The built files go into the program's asset table as they are: every asset stays a file of
// its own (nothing inlined as a data: address) and the page carries no inline script or style.
export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: "es2022",
  },
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    // A loaded machine (the C++ tests run beside these) makes a screen's test many times slower.
    testTimeout: 30_000,
    setupFiles: ["src/prova/attese.ts"],
    // The page writes times in the machine's own zone; the tests' records carry instants whose day
    // is the same in Italy but not in every zone (16 December at 10:00 UTC is already the 17th in
    // Kiribati), so the tests read them as an Italian machine does.
    env: { TZ: "Europe/Rome" },
  },
});
