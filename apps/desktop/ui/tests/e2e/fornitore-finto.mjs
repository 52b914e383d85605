import { createServer } from "node:http";

// A stand-in for the AI providers on loopback, in OpenAI's form: it lists three models and
// answers every chat request with `risposta`; each request is kept in `richieste`.
export async function avviaFornitoreFinto(risposta) {
  const richieste = [];
  const server = createServer((req, res) => {
    let corpo = "";
    req.setEncoding("utf8");
    req.on("data", (pezzo) => (corpo += pezzo));
    req.on("end", () => {
      richieste.push({ metodo: req.method, percorso: req.url, autorizzazione: req.headers.authorization, corpo });
      res.setHeader("Content-Type", "application/json");
      if (req.method === "GET" && req.url.startsWith("/v1/models")) {
        res.end(JSON.stringify({ data: [{ id: "gpt-5" }, { id: "gpt-5-mini" }, { id: "gpt-5-nano" }] }));
      } else if (req.method === "POST" && req.url === "/v1/chat/completions") {
        res.end(
          JSON.stringify({
            choices: [{ message: { role: "assistant", content: risposta }, finish_reason: "stop" }],
            usage: { prompt_tokens: 10, completion_tokens: 5 },
          }),
        );
      } else {
        res.statusCode = 404;
        res.end("{}");
      }
    });
  });
  await new Promise((pronto) => server.listen(0, "127.0.0.1", pronto));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    richieste,
    // The program's options that send every provider to this server.
    argomenti: ["openai", "anthropic", "google"].flatMap((codice) => ["--base-ai", `${codice}=${base}`]),
    chiudi: () => new Promise((chiuso) => server.close(chiuso)),
  };
}
