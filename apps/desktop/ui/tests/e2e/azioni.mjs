// What a test does on the page of a started program (`avviaProgramma`): wait for a condition,
// press a button by its text, type into a field, press a key, send a command through the page's
// channel, take a screenshot once painted. `p.sessione` is read at each call, so a test that
// starts a new session passes an object whose `sessione` follows it.

// The XPath of the button whose text is `testo`, inside the container at `dentro` if given.
export const bottone = (testo, dentro = "") => `${dentro}//button[normalize-space(.)=${JSON.stringify(testo)}]`;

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

  // Waits in the page until `espressione` (evaluated with `arguments` as given) yields a truthy
  // value, and gives that value; null after 20 s.
  function attendiValore(espressione, ...args) {
    return p.sessione.eseguiAsync(
      `const valori = arguments; const fine = Date.now() + 20000;
       const prova = () => {
         let v = null;
         try { v = (function () { return ${espressione}; }).apply(null, valori); } catch (e) { v = null; }
         if (v) return done(v);
         if (Date.now() > fine) return done(null);
         setTimeout(prova, 100);
       };
       prova();`,
      ...args,
    );
  }

  // The same for as long as `entroMs`, polled from here: one wait in the page may last no longer
  // than a WebDriver call (30 s), and a step of the program can take more on a loaded machine.
  function attendiValoreEntro(entroMs, espressione, ...args) {
    return attendi(
      `try { return (function () { return ${espressione}; }).apply(null, arguments) || null; } catch (e) { return null; }`,
      args,
      entroMs,
    ).catch(() => null);
  }

  // Waits until the page's visible text contains `testo`: true, or null after `entroMs`.
  const mostra = (testo, entroMs = 20_000) =>
    attendiValoreEntro(entroMs, `document.body.innerText.includes(arguments[0])`, testo);

  // The WebDriver reference of the element at `xpath`.
  async function elemento(xpath) {
    const trovato = await p.sessione.comando("POST", "/element", { using: "xpath", value: xpath });
    return Object.values(trovato)[0];
  }

  // Clicks the element at `xpath` as it is now.
  async function clic(xpath) {
    await p.sessione.comando("POST", `/element/${await elemento(xpath)}/click`, {});
  }

  // Clicks the element at `xpath` once it exists and is enabled (answers of the program come later
  // than the click that asked for them).
  async function clicca(xpath) {
    const pronto = await attendiValore(
      `(() => { const e = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null)
         .singleNodeValue; return e !== null && !e.disabled; })()`,
      xpath,
    );
    if (!pronto) throw new Error(`nessun elemento attivo in ${xpath}`);
    await clic(xpath);
  }

  // Presses the button whose text is `testo` (inside the container at `dentro`), once it is enabled.
  const premiBottone = (testo, dentro = "") => clicca(bottone(testo, dentro));

  // Types `testo` into the field at `xpath` through WebDriver's keys.
  async function digita(xpath, testo) {
    await p.sessione.comando("POST", `/element/${await elemento(xpath)}/value`, { text: testo });
  }

  // One command through the page's channel: {ok: result} or {errore: the rejection's text}.
  function comando(cmd, args = {}) {
    return p.sessione.eseguiAsync(
      `window.webkit.messageHandlers.invoke.postMessage({ cmd: arguments[0], args: arguments[1] })
         .then((ok) => done({ ok }), (e) => done({ errore: e.message }));`,
      cmd,
      args,
    );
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

  // Selects the first `parte` of the text in the field at `selettore`, as a person dragging over
  // it would: the field has the focus and hears the key-up that ends a selection.
  function selezionaTesto(selettore, parte) {
    return esegui(
      `const campo = document.querySelector(arguments[0]);
       const da = campo.value.indexOf(arguments[1]);
       if (da < 0) return false;
       campo.focus();
       campo.setSelectionRange(da, da + arguments[1].length);
       campo.dispatchEvent(new KeyboardEvent("keyup", { bubbles: true, key: "Shift" }));
       return true;`,
      selettore,
      parte,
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

  return {
    esegui,
    attendi,
    attendiValore,
    attendiValoreEntro,
    mostra,
    premi,
    elemento,
    clic,
    clicca,
    premiBottone,
    digita,
    comando,
    tasto,
    scrivi,
    selezionaTesto,
    dipinta,
    passo,
  };
}

export const ESC = "\uE00C";
