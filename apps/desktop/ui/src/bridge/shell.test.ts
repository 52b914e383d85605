import { afterEach, describe, expect, it } from "vitest";

import { ascoltaTrascinamenti, copiaNegliAppunti, type EventoTrascinamento } from "./shell";

afterEach(() => {
  delete window.webkit;
});

describe("shell", () => {
  it("posts services to the shell's own handler, never to the commands'", async () => {
    const visti: unknown[] = [];
    window.webkit = {
      messageHandlers: {
        servizi: { postMessage: async (m) => (visti.push(m), null) },
        invoke: { postMessage: () => Promise.reject(new Error("canale sbagliato")) },
      },
    };
    await expect(copiaNegliAppunti("Mario Rossi")).resolves.toBeNull();
    expect(visti).toEqual([{ cmd: "clipboardWriteText", args: { text: "Mario Rossi" } }]);
  });

  it("hands every drag event the shell reports to each listener until it stops listening", () => {
    const primo: EventoTrascinamento[] = [];
    const secondo: EventoTrascinamento[] = [];
    const smetti = ascoltaTrascinamenti((e) => primo.push(e));
    ascoltaTrascinamenti((e) => secondo.push(e));
    window.__mirvessaTrascinamento!({ type: "enter" });
    smetti();
    window.__mirvessaTrascinamento!({ type: "drop", paths: ["/dati/a b/cà.txt"] });
    expect(primo).toEqual([{ type: "enter" }]);
    expect(secondo).toEqual([{ type: "enter" }, { type: "drop", paths: ["/dati/a b/cà.txt"] }]);
  });
});
