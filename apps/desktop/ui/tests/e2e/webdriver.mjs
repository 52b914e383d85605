// A W3C WebDriver client of the few commands the tests use, over Node's global fetch.

export class ErroreWebDriver extends Error {}

export class Sessione {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async avvia(base, capacita, attesaMs) {
    const risposta = await chiama(base, "POST", "/session", { capabilities: { alwaysMatch: capacita } }, attesaMs);
    const sessione = new Sessione(base, risposta.sessionId);
    sessione.capacita = risposta.capabilities;
    return sessione;
  }

  comando(metodo, percorso, corpo) {
    return chiama(this.base, metodo, `/session/${this.id}${percorso}`, corpo);
  }

  titolo() {
    return this.comando("GET", "/title");
  }

  rettangolo() {
    return this.comando("GET", "/window/rect");
  }

  async testoDi(selettore) {
    const elemento = await this.comando("POST", "/element", { using: "css selector", value: selettore });
    return this.comando("GET", `/element/${Object.values(elemento)[0]}/text`);
  }

  esegui(script, ...args) {
    return this.comando("POST", "/execute/sync", { script, args });
  }

  // `script` ends by calling done(result), its last argument.
  eseguiAsync(script, ...args) {
    return this.comando("POST", "/execute/async", {
      script: `const done = arguments[arguments.length - 1]; ${script}`,
      args,
    });
  }

  async schermata() {
    return Buffer.from(await this.comando("GET", "/screenshot"), "base64");
  }

  chiudi() {
    return chiama(this.base, "DELETE", `/session/${this.id}`);
  }
}

async function chiama(base, metodo, percorso, corpo, attesaMs = 30_000) {
  const risposta = await fetch(base + percorso, {
    method: metodo,
    headers: { "Content-Type": "application/json" },
    body: corpo === undefined ? undefined : JSON.stringify(corpo),
    signal: AbortSignal.timeout(attesaMs),
  });
  const { value } = await risposta.json();
  if (!risposta.ok) throw new ErroreWebDriver(`${metodo} ${percorso}: ${value?.error}: ${value?.message}`);
  return value;
}
