// How a message reads in the panel: placeholder tokens as chips, the answers' minimal markdown as
// elements with text children. Nothing of a message is ever interpreted as markup.
import { blocchiMarkdown, classeChip, pezzi, type Segmento, type Vista } from "./logica";

export const TITOLO_NON_RIPRISTINABILE = "Non ripristinabile: il dato non è nel documento";

type Valori = ReadonlyMap<string, string>;

function Chip({ token, etichetta, vista, valori }: { token: string; etichetta: string; vista: Vista; valori: Valori }) {
  const classe = `chat-chip ${classeChip(etichetta)}`;
  if (vista === "locale") {
    const valore = valori.get(token);
    if (valore !== undefined) {
      return (
        <span className={`${classe} reale`} title={`Era ${token}`}>
          {valore}
        </span>
      );
    }
    return (
      <span className={`${classe} senza-valore`} title={TITOLO_NON_RIPRISTINABILE}>
        {token}
      </span>
    );
  }
  return <span className={`${classe} senza-valore`}>{token}</span>;
}

// Text runs and chips.
export function TestoConChip({ testo, vista, valori }: { testo: string; vista: Vista; valori: Valori }) {
  return (
    <>
      {pezzi(testo).map((pezzo, i) =>
        pezzo.tipo === "testo" ? (
          pezzo.testo
        ) : (
          <Chip key={i} token={pezzo.token} etichetta={pezzo.etichetta} vista={vista} valori={valori} />
        ),
      )}
    </>
  );
}

function Segmenti({ contenuto, vista, valori }: { contenuto: Segmento[]; vista: Vista; valori: Valori }) {
  return (
    <>
      {contenuto.map((segmento, i) =>
        segmento.grassetto ? (
          <strong key={i}>
            <TestoConChip testo={segmento.testo} vista={vista} valori={valori} />
          </strong>
        ) : (
          <TestoConChip key={i} testo={segmento.testo} vista={vista} valori={valori} />
        ),
      )}
    </>
  );
}

// An answer: headings, lists and paragraphs.
export function Risposta({ testo, vista, valori }: { testo: string; vista: Vista; valori: Valori }) {
  return (
    <>
      {blocchiMarkdown(testo).map((blocco, i) => {
        if (blocco.tipo === "titolo") {
          return (
            <h4 key={i} className="chat-md-titolo">
              <Segmenti contenuto={blocco.contenuto} vista={vista} valori={valori} />
            </h4>
          );
        }
        if (blocco.tipo === "paragrafo") {
          return (
            <p key={i} className="chat-md-paragrafo">
              <Segmenti contenuto={blocco.contenuto} vista={vista} valori={valori} />
            </p>
          );
        }
        const voci = blocco.voci.map((voce, j) => (
          <li key={j}>
            <Segmenti contenuto={voce} vista={vista} valori={valori} />
          </li>
        ));
        return blocco.ordinato ? (
          <ol key={i} className="chat-md-elenco">
            {voci}
          </ol>
        ) : (
          <ul key={i} className="chat-md-elenco">
            {voci}
          </ul>
        );
      })}
    </>
  );
}
