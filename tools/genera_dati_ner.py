#!/usr/bin/env python3
"""Generates the word lists of the name recogniser (apps/ner/dati/).

    python3 tools/genera_dati_ner.py [output directory]
    python3 tools/genera_dati_ner.py <output directory> --solo-liste-proprie
    python3 tools/genera_dati_ner.py <output directory> --solo-filtro-dizionario

Takes, into a scratch directory that is removed at the end, the packages named in
apps/ner/dati/NOTICE: two npm packages (`npm pack`) and one Debian package (`apt-get download`
and `dpkg-deb -x`; it is not installed). Each package's licence is checked before its data is
read. Needs npm, node, apt-get, dpkg-deb and the `hunspell` command (Debian package hunspell,
used as a yes/no test of spelling with the dictionaries of hunspell-it and hunspell-en-us, also
taken by `apt-get download`); nothing of this is needed to build or run the program.
`--solo-filtro-dizionario` applies only that test again to the parole_comuni.txt already in the
output directory, with no other package to take. Every list is UTF-8, one entry a line, sorted by byte value, without duplicates.
"""
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

FAKER = "@faker-js/faker@10.6.0"
ITALIA = "@italia-tools/faker@0.2.0-alpha.0"
PATTERN = "python3-pattern"
PATTERN_VERSIONE = "2.6+git20180818-4"
DIZIONARIO = "hunspell-it"
DIZIONARIO_VERSIONE = "1:7.5.0-1"
DIZIONARIO_INGLESE = "hunspell-en-us"
DIZIONARIO_INGLESE_VERSIONE = "1:2020.12.07-2"
# Names of the Italian first-name lists counted fewer times than this are left out.
CONTEGGIO_MINIMO = 5

# Italian short forms, diminutives and nicknames of given names in common use ("Beppe" for
# Giuseppe, "Totò" for Salvatore or Antonio): our own list, since no permissively licensed list of
# them is packaged (the name lists of the sources above hold the full forms only).
FORME_BREVI = """
Beppe Beppino Bepi Peppe Peppino Peppuccio Peppina Pino Pina Pinuccio Pinuccia Giusy Giusi Pippo
Gigi Gigio Gigetto Gino Gina Ginetta Luigino Luigina Bettino Betto Betta Bettina Nando Nanda
Tonino Tonina Toni Tonio Totonno Totò Totuccio Turi Turiddu Tore Saro Nino Nina Ninetta Ninni
Ninuccio Gianni Giannino Giannina Nanni Vanni Vanna Sandro Sandrino Sandrina Lello Lele Lella
Lillo Mimmo Mimì Mimma Menico Rino Rina Dino Dina Tino Tina Tano Titti Checco Cecco Cesco Ciccio
Nico Nicolino Lino Lina Uccio Nuccio Nuccia Melo Melina Mena Menuccia Pasqualino Michelino
Carletto Carlino Paoletto Paolino Pierino Pierina Robertino Berto Chicco Memo Meo Maso Masino
Momo Mino Nardo Vincenzino Cenzo Gaetanino Enzino Nello Nella Tita Gegè Fofò Cocò Nenè Ninì
Nietta Etta Concettina Rosetta Rosina Annetta Annina Nannina Lucetta Angiolina Carletta Marghe
Ghita Teresina Terry Susy Imma Nunziatina Mariuccia Gabry Patty Manu Lalla Bice Cate Caterinella
Tetta Dado Fefè Peppa Totuccia Mariolina Giannetto Nanà
""".split()
# Pronouns and possessives that open many sentences, some of them also names ("Mia"): our own.
PAROLE_FUNZIONALI = """
mia mie mio miei tua tue tuo tuoi sua sue suo suoi nostra nostre nostro nostri vostra vostre
vostro vostri loro lei lui noi voi essi esse egli ella questa questo quella quello
""".split()
# Words of the spelling list counted at least this many times count as ordinary, unless they
# are Italian given names, surnames or places (the list is in lower case: "mario" is in it too).
CONTEGGIO_ORTOGRAFIA = 3

# Italian roles, offices, trades and ranks that stand before a person's name ("il ministro Neri",
# "il portiere Bianchi", "l'assessore Verdi"): our own list. A capitalised word right after one is
# read as a name even when it is an ordinary word too ("il ministro Profumo").
RUOLI = """
presidente presidentessa vicepresidente ministro ministra viceministro sottosegretario premier
senatore senatrice deputato deputata parlamentare eurodeputato onorevole sindaco sindaca
vicesindaco assessore assessora consigliere consigliera governatore governatrice prefetto
questore segretario segretaria vicesegretario leader capogruppo portavoce cancelliere
ambasciatore ambasciatrice console commissario commissaria giudice magistrato procuratore
procuratrice pm gip gup avvocato avvocata difensore legale notaio cardinale vescovo arcivescovo
pontefice papa patriarca sacerdote parroco prete frate suora monsignore rabbino imam abate
re regina principe principessa imperatore imperatrice zar sultano duca duchessa marchese
marchesa barone baronessa generale colonnello tenente capitano maggiore maresciallo brigadiere
sergente caporale ammiraglio comandante ispettore agente carabiniere poliziotto
allenatore allenatrice tecnico ct mister portiere attaccante difensore centrocampista
centravanti terzino mediano regista bomber fantasista ala calciatore calciatrice giocatore
giocatrice tennista ciclista pilota atleta nuotatore nuotatrice pugile campione campionessa
arbitro fuoriclasse attore attrice cantante cantautore cantautrice paroliere compositore
musicista pianista chitarrista violinista direttore direttrice conduttore conduttrice
presentatore presentatrice giornalista cronista inviato inviata scrittore scrittrice poeta
poetessa romanziere drammaturgo pittore pittrice scultore scultrice fotografo architetto
ingegnere filosofo storico economista scienziato scienziata ricercatore ricercatrice
professore professoressa docente rettore preside medico chirurgo primario infermiere
infermiera psichiatra psicologo imprenditore imprenditrice manager dirigente amministratore
fondatore fondatrice proprietario titolare banchiere finanziere editore produttore stilista
collega candidato candidata sfidante dittatore boss capoclan pentito latitante killer
maestro maestra commendatore cavaliere
""".split()

# Roles of councils, boards, courts and parliaments before a person's name in their records ("il
# relatore Neri", "la ricorrente Bianchi", "i consiglieri Neri e Bianchi"): our own list, also in
# the plural (forme_dei_ruoli below), since records name members in groups.
RUOLI_FORMALI = """
assessore assessora consigliere consigliera senatore senatrice deputato deputata
sindaco sindaca vicesindaco vicesindaca presidente vicepresidente segretario segretaria
relatore relatrice correlatore correlatrice estensore cancelliera magistrata
ricorrente resistente controinteressato controinteressata appellante appellato appellata
imputato imputata indagato indagata querelante convenuto convenuta opponente
testimone perito perita consulente curatore curatrice commissario commissaria
revisore revisora tesoriere tesoriera economo economa delegato delegata funzionario funzionaria
coordinatore coordinatrice istruttore istruttrice interrogante interpellante firmatario
firmataria proponente viceprefetto vicequestore vicedirettore vicedirettrice vicesegretario
vicesegretaria uditore uditrice questore questrice capogruppo
""".split()

# Roles whose other forms are other words, adjectives or nouns, that stand before capitalised
# words ("i maggiori Paesi", "le Assicurazioni Generali", "i principi Fondamentali"), or open the
# address of a speech ("Onorevoli Colleghi"): they keep their one form.
RUOLI_AMBIGUI = {"maggiore", "generale", "legale", "principe", "collega"}
# Endings of the nouns in -a that are masculine too ("il poeta", "i poeti").
FINALI_MASCHILI_IN_A = ("ista", "eta", "ota", "arca", "iatra", "ega")


def forme_dei_ruoli(ruoli):
    """The roles with their plurals ("i deputati Neri e Bianchi", "gli onorevoli Neri e Verdi")
    and, for those in -ore and -ere, the form that drops the final vowel before a name ("il
    commendator Neri", "il cavalier Bianchi"), by the rules of Italian nouns. A word of fewer than
    five letters or ending in a consonant ("re", "leader", "boss") keeps one form."""
    forme = set(ruoli)
    for ruolo in ruoli:
        if len(ruolo) < 5 or ruolo[-1] not in "aeio" or ruolo in RUOLI_AMBIGUI:
            continue
        radice = ruolo[:-1]
        if ruolo.startswith("capo"):
            forme.add("capi" + ruolo[4:])
        elif ruolo.endswith(("ca", "ga")):
            forme.add(radice + "he")
        elif ruolo.endswith("a"):
            forme.add(radice + "e")
        elif ruolo.endswith(("co", "go")):
            forme |= {radice + "i", radice + "hi"}
        elif ruolo.endswith("io"):
            forme.add(radice)
        else:
            forme.add(radice + "i")
        if ruolo.endswith(FINALI_MASCHILI_IN_A):
            forme.add(radice + ("hi" if ruolo.endswith(("ca", "ga")) else "i"))
        if ruolo.endswith(("ore", "ere")):
            forme.add(radice)
    return forme


def ruoli():
    """The roles before a name: RUOLI and RUOLI_FORMALI, with their other forms."""
    return forme_dei_ruoli(set(RUOLI) | set(RUOLI_FORMALI))


# Foreign places commonly met in Italian documents, in their Italian form (our own list).
LUOGHI_ESTERI = """
Amsterdam Atene Barcellona Berlino Berna Bruxelles Bucarest Budapest Buenos Aires Il Cairo
Casablanca Copenaghen Dublino Francoforte Ginevra Istanbul Kiev Lione Lisbona Londra
Los Angeles Losanna Lugano Madrid Marsiglia Monaco di Baviera Mosca New York Nizza Oslo Parigi
Pechino Praga Rabat San Paolo Shanghai Siviglia Stoccarda Stoccolma Tirana Tokyo Tunisi
Varsavia Vienna Zagabria Zurigo Dakar Lagos Manila Mumbai Nuova Delhi Toronto Montréal
Chicago Boston Washington Sydney Melbourne Colonia Amburgo Strasburgo Bordeaux Tolosa Valencia
Porto Salonicco Belgrado Sarajevo Lubiana Bratislava Chisinau Odessa Leopoli Cracovia
""".split()
LUOGHI_ESTERI_COMPOSTI = ["Buenos Aires", "Il Cairo", "Los Angeles", "Monaco di Baviera",
                          "New York", "San Paolo", "Nuova Delhi"]

# Plain-text Italian often writes a final accent as an apostrophe ("Toto'", "Niccolo'"): a given
# name or surname that ends in an accented vowel is listed in that form too, without the accent.
SENZA_ACCENTO = str.maketrans("àáèéìíòóùú", "aaeeiioouu")
VOCALI = set("aeiouàáèéìíòóùú")

LATINO = re.compile(r"^[^\W\d_]+(?:[ '’-][^\W\d_]+)*$")


def esegui(comando, cartella):
    subprocess.run(comando, cwd=cartella, check=True, stdout=subprocess.DEVNULL)


def latino(testo):
    if not LATINO.match(testo):
        return False
    return all(not c.isalpha() or "LATIN" in unicodedata.name(c, "") for c in testo)


def titolo(parola):
    # "MARIA TERESA" -> "Maria Teresa", "D'ANGELO" -> "D'Angelo"
    return re.sub(r"[^\W\d_]+", lambda m: m.group(0)[0].upper() + m.group(0)[1:].lower(), parola)


def controlla_mit(cartella, nome):
    licenza = cartella / "LICENSE"
    dichiarata = json.loads((cartella / "package.json").read_text(encoding="utf-8")).get("license")
    if dichiarata != "MIT":
        sys.exit(f"{nome}: licenza dichiarata {dichiarata!r}, non MIT")
    if licenza.exists() and "Permission is hereby granted, free of charge" not in licenza.read_text(
            encoding="utf-8"):
        sys.exit(f"{nome}: il file LICENSE non è il testo MIT")


def scarica_npm(scratch, pacchetto):
    esegui(["npm", "pack", "--silent", pacchetto], scratch)
    archivio = max(scratch.glob("*.tgz"), key=lambda p: p.stat().st_mtime)
    destinazione = scratch / archivio.stem
    destinazione.mkdir()
    esegui(["tar", "xzf", str(archivio), "-C", str(destinazione)], scratch)
    cartella = destinazione / "package"
    controlla_mit(cartella, pacchetto)
    return cartella


def node(script):
    uscita = subprocess.run(["node", "--input-type=module", "-e", script], check=True,
                            capture_output=True, text=True)
    return json.loads(uscita.stdout)


def dati_faker(cartella):
    indice = (cartella / "dist" / "index.js").as_uri()
    return node(f"""
const m = await import("{indice}");
const piatta = (v) => v == null ? [] : Array.isArray(v) ? v.flat() : Object.values(v).flat();
const nomi = {{}}, cognomi = {{}}, autori = {{}};
for (const [locale, def] of Object.entries(m.allLocales)) {{
  nomi[locale] = piatta(def.person?.first_name);
  cognomi[locale] = piatta(def.person?.last_name);
  autori[locale] = piatta(def.book?.author);
}}
console.log(JSON.stringify({{nomi, cognomi, autori, paesi: m.allLocales.it.location.country}}));
""")


# The authors of the book lists are full names of people ("Agatha Christie", "Antoine de
# Saint-Exupery", "Alan Moore and Dave Gibbons"): their last word is a surname, the words before
# it that are no initial or particle are given names.
# The particles and the honorific ("Sir Arthur Conan Doyle") that are no given name.
PARTICELLE_DEGLI_AUTORI = {"de", "di", "da", "del", "della", "van", "von", "der", "den", "la", "le", "du", "sir"}


def nomi_degli_autori(autori):
    nomi, cognomi = set(), set()
    for autore in autori:
        for persona in re.split(r"\s+(?:and|&)\s+", autore):
            parole = persona.split()
            if len(parole) < 2 or not latino(parole[-1]):
                continue
            cognomi.add(titolo(parole[-1]))
            for parola in parole[:-1]:
                if latino(parola) and parola.lower() not in PARTICELLE_DEGLI_AUTORI:
                    nomi.add(titolo(parola))
    return nomi, cognomi


def dati_italia(cartella):
    dati = (cartella / "dist" / "lib" / "data")
    return node(f"""
const carica = async (f) => (await import("{dati.as_uri()}/" + f)).default;
const f = await carica("femaleFirstNames.json.mjs"), mm = await carica("maleFirstNames.json.mjs");
const cognomi = await carica("lastNames.json.mjs"), prov = await carica("lastNamesByProvince.json.mjs");
const comuni = await carica("cities.json.mjs"), paesi = await carica("countries.json.mjs");
console.log(JSON.stringify({{
  nomi: [...f.items, ...mm.items].filter(x => x.weight >= {CONTEGGIO_MINIMO}).map(x => x.value),
  cognomi: [...cognomi, ...prov.flatMap(p => p.surnames)],
  luoghi: [...comuni.flatMap(c => [c.nome, c.provincia.nome, c.regione.nome]),
           ...paesi.map(p => p.denominazioneIt)],
}}));
""")


def parole_pattern(scratch):
    esegui(["apt-get", "download", f"{PATTERN}={PATTERN_VERSIONE}"], scratch)
    pacchetto = next(scratch.glob(f"{PATTERN}_*.deb"))
    estratto = scratch / "pattern"
    esegui(["dpkg-deb", "-x", str(pacchetto), str(estratto)], scratch)
    copyright_ = (estratto / "usr/share/doc" / PATTERN / "copyright").read_text(encoding="utf-8")
    if not re.search(r"Files: \*\nCopyright:[^\n]*\nLicence: BSD-3-clause", copyright_):
        sys.exit(f"{PATTERN}: la licenza dei file del pacchetto non è BSD-3-clause")
    italiano = next(estratto.glob("usr/lib/python3/dist-packages/pattern/text/it"))
    # The frequency list of the package's own licence. The part-of-speech lexicon beside it is
    # mined from Wiktionary under the GNU FDL and is not used.
    frequenze = (italiano / "it-frequency.txt").read_text(encoding="utf-8-sig")
    if frequenze.startswith(";;;"):
        sys.exit(f"{PATTERN}: it-frequency.txt porta ora una licenza propria, da rivedere")
    parole = set()
    for riga in frequenze.splitlines():
        parola = riga.split(" ")[0]
        if parola.isalpha() and parola == parola.lower():
            parole.add(parola)
    # The spelling list beside it (word and count), of the same licence.
    ortografia = set()
    for riga in (italiano / "it-spelling.txt").read_text(encoding="utf-8-sig").splitlines():
        campi = riga.split(" ")
        if riga.startswith(";;;") or len(campi) != 2 or not campi[1].isdigit():
            continue
        if campi[0].isalpha() and campi[0] == campi[0].lower() and int(campi[1]) >= CONTEGGIO_ORTOGRAFIA:
            ortografia.add(campi[0])
    return parole, ortografia


def dizionario(scratch, pacchetto, versione, nome, licenza, descrizione):
    """The path (less the suffix) of a hunspell dictionary, taken into the scratch directory."""
    esegui(["apt-get", "download", f"{pacchetto}={versione}"], scratch)
    deb = next(scratch.glob(f"{pacchetto}_*.deb"))
    estratto = scratch / pacchetto
    esegui(["dpkg-deb", "-x", str(deb), str(estratto)], scratch)
    copyright_ = (estratto / "usr/share/doc" / pacchetto / "copyright").read_text(encoding="utf-8")
    if not re.search(licenza, copyright_):
        sys.exit(f"{pacchetto}: la licenza non è più {descrizione}, da rivedere")
    return estratto / "usr/share/hunspell" / nome


def dizionari(scratch):
    return [dizionario(scratch, DIZIONARIO, DIZIONARIO_VERSIONE, "it_IT",
                       r"Files: dictionaries/it_IT/\*\n(?:[^\n]+\n)*?License: GPL-3\n", "GPL-3"),
            dizionario(scratch, DIZIONARIO_INGLESE, DIZIONARIO_INGLESE_VERSIONE, "en_US",
                       r"Permission to use, copy, modify, distribute and sell these word\s+lists",
                       "la licenza permissiva di SCOWL")]


def rifiutate(dizionario, parole):
    """The words of `parole` that hunspell does not accept as they are written."""
    uscita = subprocess.run(["hunspell", "-d", str(dizionario), "-l"], input="\n".join(parole) + "\n",
                            capture_output=True, text=True, encoding="utf-8", check=True).stdout
    return set(uscita.split())


def nomi_propri_ignoti(dizionari_, parole):
    """The words that are no ordinary word. The Italian dictionary writes proper names with a
    capital: a word it refuses in lower case and knows with a capital ("sciascia", "oxford",
    "borgogna") is a proper name, of a person, a place or a brand, and the recogniser reads from the
    text around it which, as it does for a word no list knows. A word it knows in neither form
    ("obama", "kardashian", "equitalia", and the lower-case spellings of Italian surnames the name
    lists lack) is a proper name when the English dictionary refuses it in lower case too (the
    words the language borrows, "over", "doctor", stay). An elided form ("dall", "quell": the
    dictionary has no elisions) stays when a final vowel makes of it a word the Italian dictionary
    accepts; the functional words stay in any case."""
    italiano, inglese = dizionari_
    ignote = rifiutate(italiano, sorted(set(parole) - set(PAROLE_FUNZIONALI)))
    maiuscole = rifiutate(italiano, sorted(p[:1].upper() + p[1:] for p in ignote))
    proprie = {p for p in ignote if p[:1].upper() + p[1:] not in maiuscole}
    ignote = (ignote - proprie) & rifiutate(inglese, sorted(ignote - proprie))
    ignote |= proprie
    intere = {p + v for p in ignote for v in "aeio"}
    accettate = intere - rifiutate(italiano, sorted(intere))
    return {p for p in ignote if not any(p + v in accettate for v in "aeio")}


def scrivi(cartella, nome, voci):
    voci = sorted({v for v in voci if v}, key=lambda v: v.encode("utf-8"))
    (cartella / nome).write_text("".join(v + "\n" for v in voci), encoding="utf-8")
    print(f"{nome}: {len(voci)} voci", file=sys.stderr)


def main():
    if len(sys.argv) > 2 and sys.argv[2] == "--solo-liste-proprie":
        # The lists of the generator's own only, with no package to take: for a change to them.
        scrivi(pathlib.Path(sys.argv[1]), "ruoli.txt", ruoli())
        return
    if len(sys.argv) > 2 and sys.argv[2] == "--solo-filtro-dizionario":
        # The dictionary test alone, on the committed list: the test is idempotent.
        lista = pathlib.Path(sys.argv[1]) / "parole_comuni.txt"
        parole = set(lista.read_text(encoding="utf-8").split())
        scratch = pathlib.Path(tempfile.mkdtemp(prefix="dati-ner-"))
        try:
            parole -= nomi_propri_ignoti(dizionari(scratch), parole)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        scrivi(pathlib.Path(sys.argv[1]), "parole_comuni.txt", parole)
        return
    uscita = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                          pathlib.Path(__file__).resolve().parent.parent / "apps/ner/dati")
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="dati-ner-"))
    try:
        faker = dati_faker(scarica_npm(scratch, FAKER))
        italia = dati_italia(scarica_npm(scratch, ITALIA))
        parole, ortografia = parole_pattern(scratch)
        dizionari_ = dizionari(scratch)
        scrivi_liste(uscita, faker, italia, parole, ortografia, dizionari_)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def scrivi_liste(uscita, faker, italia, parole, ortografia, dizionari_):
    nomi = {titolo(n) for n in italia["nomi"] + faker["nomi"]["it"] if latino(n)} | set(FORME_BREVI)
    cognomi = {titolo(c) for c in italia["cognomi"] if latino(c)}
    nomi_esteri = set()
    for locale, lista in faker["nomi"].items():
        nomi_esteri |= {titolo(n) for n in lista if isinstance(n, str) and latino(n)}
    for locale, lista in faker["cognomi"].items():
        cognomi |= {titolo(c) for c in lista if isinstance(c, str) and latino(c)}
    for locale, lista in faker["autori"].items():
        nomi_autori, cognomi_autori = nomi_degli_autori(l for l in lista if isinstance(l, str))
        nomi_esteri |= nomi_autori
        cognomi |= cognomi_autori
    nomi |= {n.translate(SENZA_ACCENTO) for n in nomi}
    nomi_esteri |= {n.translate(SENZA_ACCENTO) for n in nomi_esteri}
    cognomi |= {c.translate(SENZA_ACCENTO) for c in cognomi}
    nomi_esteri -= nomi
    luoghi = {l for l in italia["luoghi"] + faker["paesi"] if latino(l)}
    luoghi |= set(LUOGHI_ESTERI_COMPOSTI) | {
        l for l in LUOGHI_ESTERI if not any(l in c.split() for c in LUOGHI_ESTERI_COMPOSTI)}

    # The frequency list holds the commonest words of the language, a few of them also names
    # ("rosa", "franco", "costa"): all of them count as ordinary. The spelling list is in lower
    # case and holds proper names too ("mario", "beppe", "bill"): its words count as ordinary
    # unless they are an Italian given name (short forms included), a surname, a place, or a
    # given name of other languages that ends in no vowel. The given names of other languages
    # that end in a vowel are mostly also Italian words there ("hanno", "ama", "vada").
    propri = {p.lower() for p in nomi | cognomi | luoghi}
    propri |= {n.lower() for n in nomi_esteri if n[-1].lower() not in VOCALI}
    parole |= {p for p in ortografia if p not in propri} | set(PAROLE_FUNZIONALI)
    # Neither list says which words are proper names that the text lower-cased: the dictionary does.
    parole -= nomi_propri_ignoti(dizionari_, parole)

    uscita.mkdir(parents=True, exist_ok=True)
    scrivi(uscita, "nomi.txt", nomi)
    scrivi(uscita, "nomi_esteri.txt", nomi_esteri)
    scrivi(uscita, "cognomi.txt", cognomi)
    scrivi(uscita, "luoghi.txt", luoghi)
    scrivi(uscita, "parole_comuni.txt", parole)
    scrivi(uscita, "ruoli.txt", ruoli())


if __name__ == "__main__":
    main()
