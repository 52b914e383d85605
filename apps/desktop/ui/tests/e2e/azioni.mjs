// What a test does on the page of a started program (`avviaProgramma`): wait for a condition,
// press a button by its text, type into a field, press a key, take a screenshot once painted.

export function azioni(p) {
  const esegui = (script, ...args) => p.sessione.esegui(script, ...args);

  // Polls `script` until it returns something truthy.
  async function attendi(script, args = [], entroMs = 30_000) {
    const fine = Date.now() + entroMs;
    for (;;) {
      const valore = await esegui(script, ...args);
      if (valore) return valore;
      if (Date.now() > fine) throw new Error(`atteso invano: ${script}`);
      await new Promise((r) => setTimeout(r, 150));
    }
  }

  // Presses the enabled button (or tab) whose text is `testo` inside `dove`, once it exists.
  function premi(testo, dove = "body") {
    return attendi(
      `const b = [...document.querySelectorAll(arguments[1] + " button")].find((b) => b.textContent.trim() === arguments[0] && !b.disabled);
       if (!b) return false;
       b.click();
       return true;`,
      [testo, dove],
    );
  }

  function tasto(valore) {
    return p.sessione.comando("POST", "/actions", {
      actions: [
        {
          type: "key",
          id: "tastiera",
          actions: [
            { type: "keyDown", value: valore },
            { type: "keyUp", value: valore },
          ],
        },
      ],
    });
  }

  // Types into a React-controlled field.
  function scrivi(selettore, testo) {
    return esegui(
      `const campo = document.querySelector(arguments[0]);
       const prototipo = campo instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
       Object.getOwnPropertyDescriptor(prototipo, "value").set.call(campo, arguments[1]);
       campo.dispatchEvent(new Event("input", { bubbles: true }));`,
      selettore,
      testo,
    );
  }

  // Resolves once the page has painted what the last step changed.
  const dipinta = () =>
    p.sessione.eseguiAsync(`requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)));`);

  // A screenshot once the page has painted what the last step changed.
  async function passo(descrizione) {
    await dipinta();
    await p.passo(descrizione);
  }

  return { esegui, attendi, premi, tasto, scrivi, dipinta, passo };
}

export const ESC = "\uE00C";
