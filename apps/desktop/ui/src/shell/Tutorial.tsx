import passo1 from "../assets/passo-1.png";
import passo2 from "../assets/passo-2.png";
import passo3 from "../assets/passo-3.png";
import passo4 from "../assets/passo-4.png";
import passo5 from "../assets/passo-5.png";

type Props = { onChiudi?: () => void };

// The tutorial's texts are Italian in both languages.
export const PASSI: { titolo: string; testo: string; immagine: string }[] = [
  {
    titolo: "Inserisci il testo o il documento",
    testo:
      "Incolli il testo, oppure trascini un file TXT, DOCX o PDF. Il file resta dov'è: non viene caricato da nessuna parte.",
    immagine: passo1,
  },
  {
    titolo: "Fai rilevare i dati",
    testo:
      "Mirvessa evidenzia quello che ha trovato — nomi, codici fiscali, IBAN, riferimenti di pratica — e ti dice con quali dizionari ha guardato. Puoi correggere prima di procedere.",
    immagine: passo2,
  },
  {
    titolo: "Proteggi e copia",
    testo:
      "Ogni dato diventa un segnaposto. Prima di lasciarti copiare, Mirvessa ricontrolla il testo protetto: qui vedi «rischio residuo: basso». Ora puoi incollarlo nel sistema AI che usi di solito.",
    immagine: passo3,
  },
  {
    titolo: "Chiedi all'AI direttamente da qui",
    testo:
      "Collega la chiave API di OpenAI, Anthropic o Google e scrivi nella scheda «Chat AI»: l'AI lavora sul testo già protetto e vede soltanto i segnaposto. Con «Dati veri» rivedi la conversazione con i tuoi dati al loro posto, e «Salva con i miei dati» porta la risposta in Word, PDF o testo. Senza chiavi la chat ti dice di collegarle e tutto il resto funziona.",
    immagine: passo4,
  },
  {
    titolo: "Riporta i dati veri nella risposta",
    testo:
      "Se preferisci usare ChatGPT, Claude o Gemini sul loro sito, copia la risposta e incollala qui: Mirvessa rimette al loro posto i dati veri e te li mostra subito, pronti da copiare o salvare. I dati veri non hanno mai lasciato il tuo computer.",
    immagine: passo5,
  },
];

// Five steps from the document to the AI's answer with the real data back in place.
export function Tutorial({ onChiudi }: Props) {
  return (
    <section className="tutorial">
      <div className="tutorial-testata">
        <h1>Come funziona</h1>
        {onChiudi && (
          <button type="button" className="pulsante-secondario" onClick={onChiudi}>
            Inizia a lavorare
          </button>
        )}
      </div>
      <p className="tutorial-intro">
        Cinque passaggi, dal documento alla risposta dell'AI con i dati veri rimessi al loro posto.
      </p>
      <ol className="tutorial-passi">
        {PASSI.map(({ titolo, testo, immagine }, indice) => (
          <li key={titolo} className="tutorial-passo">
            <div className="tutorial-passo-titolo">
              <span className="tutorial-numero">{indice + 1}</span>
              <h2>{titolo}</h2>
            </div>
            <p>{testo}</p>
            <img
              src={immagine}
              alt={`${titolo}: schermata di Mirvessa al passo ${indice + 1}`}
              width={1100}
              height={688}
            />
          </li>
        ))}
      </ol>
      {onChiudi && (
        <div className="tutorial-fine">
          <button type="button" className="pulsante-primario" onClick={onChiudi}>
            Inizia a lavorare
          </button>
        </div>
      )}
    </section>
  );
}
