"""A stand-in AI provider on 127.0.0.1 for the invoke tests: lists three OpenAI models and
records, one JSON line per request, its request line and Authorization header (and the key
headers of the other providers, when a request has them).

fornitore_finto.py <port file> <log file>: writes the port it listens on to the port file."""
import http.server
import json
import sys

porta_file, registro = sys.argv[1], sys.argv[2]


class Gestore(http.server.BaseHTTPRequestHandler):
    def rispondi(self):
        lunghezza = int(self.headers.get("Content-Length") or 0)
        if lunghezza:
            self.rfile.read(lunghezza)
        with open(registro, "a", encoding="utf-8") as file:
            riga = {"riga": self.requestline, "authorization": self.headers.get("Authorization")}
            for intestazione in ("x-api-key", "x-goog-api-key"):
                if self.headers.get(intestazione) is not None:
                    riga[intestazione] = self.headers.get(intestazione)
            file.write(json.dumps(riga) + "\n")
        corpo = json.dumps({"data": [{"id": "gpt-5"}, {"id": "gpt-5-mini"}, {"id": "gpt-5-nano"}]}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(corpo)))
        self.end_headers()
        self.wfile.write(corpo)

    do_GET = rispondi
    do_POST = rispondi

    def log_message(self, *argomenti):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Gestore)
with open(porta_file + ".tmp", "w", encoding="utf-8") as file:
    file.write(str(server.server_address[1]))
import os  # noqa: E402

os.replace(porta_file + ".tmp", porta_file)
server.serve_forever()
