import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { avviaProgramma } from "./programma.mjs";

let p;
beforeAll(async () => {
  p = await avviaProgramma(new URL(import.meta.url).pathname);
});
afterAll(async () => {
  await p?.ferma();
});

describe("la prima schermata", () => {
  it("is the program's own page in its window", async () => {
    expect(p.sessione.capacita.browserName).toBe("mirvessa");
    expect(await p.sessione.titolo()).toBe("Mirvessa");
    // At a first start the tutorial opens by itself, inside the frame.
    // The tutorial replaces the workspace right after the first render: wait for it.
    const titolo = await p.sessione.eseguiAsync(
      `const w = () => { const h = document.querySelector("#root .tutorial h1");
         h ? done(h.textContent) : setTimeout(w, 50); }; w();`,
    );
    expect(titolo).toBe("Come funziona");
    expect(await p.sessione.testoDi("#root .tagline")).toBe(
      "Protegge i dati personali prima di inviarli a un sistema AI",
    );
    await p.passo("prima-schermata");
  });

  it("opens at 1440 x 900", async () => {
    const { width, height } = await p.sessione.rettangolo();
    expect([width, height]).toEqual([1440, 900]);
  });

  it("lets no request leave the program's origin", async () => {
    const direttiva = await p.sessione.eseguiAsync(
      `document.addEventListener("securitypolicyviolation", (e) => done(e.effectiveDirective), { once: true });
       fetch("https://example.org/").catch(() => {});`,
    );
    expect(direttiva).toBe("connect-src");
  });

  it("shows an image given as a data: address", async () => {
    const larghezza = await p.sessione.eseguiAsync(
      `const i = new Image(); i.onload = () => done(i.naturalWidth); i.onerror = () => done(0);
       i.src = "data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==";`,
    );
    expect(larghezza).toBeGreaterThan(0);
  });
});
