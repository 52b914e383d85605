import { describe, expect, it } from "vitest";

// Every module of the page as text, by its path from here.
const sorgenti = import.meta.glob<string>("../**/*.ts", { query: "?raw", import: "default", eager: true });

// The modules a file imports from, as written (relative to the file's folder).
function importati(testo: string): string[] {
  return [...testo.matchAll(/^(?:import|export)[^;]*?from "(\.[^"]+)";/gms)].map((m) => m[1]!);
}

describe("the command map", () => {
  // The records live in modules that need nothing of the bridge: a record module that imported
  // `invoke` would close a circle through the map.
  it("reads its records from modules that import nothing from the bridge", () => {
    const moduli = importati(sorgenti["./comandi.ts"]!);
    expect(moduli.length).toBeGreaterThan(0);
    for (const modulo of moduli) {
      const testo = sorgenti[`${modulo}.ts`];
      expect(testo, `${modulo} is no .ts module of the page`).toBeDefined();
      expect(importati(testo!).filter((m) => m.includes("bridge/")), modulo).toEqual([]);
    }
  });
});
