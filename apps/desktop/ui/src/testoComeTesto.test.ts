import { describe, expect, it } from "vitest";

// Every text from outside the page (documents, file names, the program's messages, AI answers) is
// shown as text: no source file of the page may put markup into the document from a string.
const sorgenti = import.meta.glob<string>("./**/*.{ts,tsx,js,jsx,mjs}", {
  query: "?raw",
  import: "default",
  eager: true,
});

// Spelled in pieces so that this file does not name them itself.
const VIETATI = ["inner" + "HTML", "dangerouslySet" + "InnerHTML", "outer" + "HTML", "insertAdjacent" + "HTML"];

describe("the page's sources", () => {
  it("are all read", () => {
    expect(Object.keys(sorgenti)).toEqual(expect.arrayContaining(["./main.tsx", "./shell/Shell.tsx"]));
  });

  it("never turn a string into markup", () => {
    const trovati = Object.entries(sorgenti).flatMap(([file, testo]) =>
      VIETATI.filter((parola) => testo.includes(parola)).map((parola) => `${file}: ${parola}`),
    );
    expect(trovati).toEqual([]);
  });
});
