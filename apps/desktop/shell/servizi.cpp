// The services the page calls on the shell directly: the window's own buttons and drag region,
// native dialogs, opening an address with the desktop's handler, showing a file in the file
// manager, writing text to the clipboard.
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include <fmt/format.h>

#include "shell.h"

#ifdef MIRVESSA_AUTOMAZIONE
#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>
#endif

namespace mirvessa::shell {

namespace {

// Looks a key up by scanning the members in order, so the first match wins. A value that is not an
// object and a missing key both give null. The pointer refers into the caller's tree and must not
// outlive it.
const json::Valore* membro(const json::Valore& oggetto, std::string_view chiave) {
  if (oggetto.tipo() != json::Tipo::Oggetto) return nullptr;
  for (const auto& [nome, valore] : oggetto.membri()) {
    if (nome == chiave) return &valore;
  }
  return nullptr;
}

// A missing key, a null and a value of another type all come back as an empty string, so callers
// that must tell "missing" from "empty" go through membro instead, as scrivi_appunti does.
std::string testo_di(const json::Valore& oggetto, std::string_view chiave) {
  const json::Valore* valore = membro(oggetto, chiave);
  return valore && valore->tipo() == json::Tipo::Stringa ? valore->come_stringa() : std::string();
}

// Requires a real JSON true: the number 1 or the string "true" counts as false, the same as a
// missing key.
bool flag_di(const json::Valore& oggetto, std::string_view chiave) {
  const json::Valore* valore = membro(oggetto, chiave);
  return valore && valore->tipo() == json::Tipo::Bool && valore->come_bool();
}

// "csv" -> "*.[cC][sS][vV]": a file named "dati.CSV" is offered too.
std::string modello_estensione(const std::string& estensione) {
  std::string modello = "*.";
  for (const char c : estensione) {
    // The ASCII versions ignore the locale and return bytes outside ASCII unchanged, so a
    // multi-byte UTF-8 letter passes through whole instead of being split into bracketed pairs.
    const char minuscola = g_ascii_tolower(c), maiuscola = g_ascii_toupper(c);
    // A character without case is copied as it is: "7z" becomes "*.7[zZ]".
    modello += minuscola == maiuscola ? std::string(1, c) : fmt::format("[{}{}]", minuscola, maiuscola);
  }
  return modello;
}

// With "filters" missing or not an array the chooser gets no filter. Inside an entry, extensions
// that are not strings are skipped one by one.
void aggiungi_filtri(GtkFileChooser* scelta, const json::Valore& args) {
  const json::Valore* filtri = membro(args, "filters");
  if (!filtri || filtri->tipo() != json::Tipo::Array) return;
  for (const json::Valore& voce : filtri->elementi()) {
    GtkFileFilter* filtro = gtk_file_filter_new();
    gtk_file_filter_set_name(filtro, testo_di(voce, "name").c_str());
    if (const json::Valore* estensioni = membro(voce, "extensions");
        estensioni && estensioni->tipo() == json::Tipo::Array) {
      for (const json::Valore& estensione : estensioni->elementi()) {
        if (estensione.tipo() == json::Tipo::Stringa) {
          gtk_file_filter_add_pattern(filtro, modello_estensione(estensione.come_stringa()).c_str());
        }
      }
    }
    gtk_file_chooser_add_filter(scelta, filtro);  // takes the floating reference
  }
}

// The address that gets launched is the one url_apribile returned, not the page's raw text; when
// it returns nothing, the call ends here. A success with no result is answered as the JSON text
// "null", here and in the other services.
desktop::Risposta apri_url(const json::Valore& args) {
  const auto url = desktop::url_apribile(testo_di(args, "url"));
  if (!url) return std::unexpected(std::string("Indirizzo non consentito."));
  GError* errore = nullptr;
  if (!g_app_info_launch_default_for_uri(url->c_str(), nullptr, &errore)) {
    std::string testo = fmt::format("Impossibile aprire l'indirizzo: {}", errore ? errore->message : "");
    if (errore) g_error_free(errore);
    return std::unexpected(testo);
  }
  return "null";
}

// First asks the desktop's file manager over D-Bus to show the file itself. With no session bus,
// no reply or an error reply it falls through to opening the parent folder, and the page gets an
// error only when that fails too.
desktop::Risposta mostra_file(const json::Valore& args) {
  const std::filesystem::path percorso = testo_di(args, "path");
  // The conversion accepts absolute paths only, so a relative or empty "path" yields null and is
  // refused before the bus is touched.
  Testo uri(g_filename_to_uri(percorso.c_str(), nullptr, nullptr), g_free);
  if (!uri) return std::unexpected(std::string("Percorso non valido."));
  if (Rif<GDBusConnection> bus{g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)}) {
    // The "^as" in the call's format reads a C array of strings up to its null entry, hence the
    // closing nullptr.
    const char* uris[] = {uri.get(), nullptr};
    // The call blocks this thread for at most 5000 ms. A null result stands for every failure,
    // since no error is asked for; the GVariant built for the arguments is floating and is
    // consumed by the call.
    GVariant* esito = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (esito) {
      g_variant_unref(esito);
      return "null";
    }
  }
  // No file manager answers on the bus: open the folder that holds the file instead.
  Testo cartella(g_filename_to_uri(percorso.parent_path().c_str(), nullptr, nullptr), g_free);
  GError* errore = nullptr;
  // When the folder has no URI the launch is skipped and `errore` stays null, which is why it is
  // tested before being freed.
  if (!cartella || !g_app_info_launch_default_for_uri(cartella.get(), nullptr, &errore)) {
    if (errore) g_error_free(errore);
    return std::unexpected(std::string("Impossibile mostrare il file."));
  }
  return "null";
}

// Serves both dialogs. Saving answers one path as a JSON string, opening answers an array even for
// a single file, and a dismissed dialog answers "null" in both cases. "directory" is read only
// when opening.
desktop::Risposta scegli_file(GtkWindow* padre, bool salva, const json::Valore& args) {
  const bool cartella = !salva && flag_di(args, "directory");
  // The native chooser is not a widget, so it is released by dropping the reference held here
  // rather than by gtk_widget_destroy. The two null labels leave the buttons with GTK's default
  // texts.
  Rif<GtkFileChooserNative> dialogo(gtk_file_chooser_native_new(
      salva ? "Salva" : "Apri", padre,
      salva ? GTK_FILE_CHOOSER_ACTION_SAVE
            : (cartella ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN),
      nullptr, nullptr));
  auto* scelta = GTK_FILE_CHOOSER(dialogo.get());
  aggiungi_filtri(scelta, args);
  if (salva) {
    gtk_file_chooser_set_do_overwrite_confirmation(scelta, TRUE);
    // The proposal is split in two: "/tmp/dati.csv" opens "/tmp" with the name "dati.csv", while a
    // bare "dati.csv" has no parent and only fills in the name, leaving the folder to GTK.
    const std::filesystem::path predefinito = testo_di(args, "defaultPath");
    if (!predefinito.empty()) {
      if (predefinito.has_parent_path())
        gtk_file_chooser_set_current_folder(scelta, predefinito.parent_path().c_str());
      gtk_file_chooser_set_current_name(scelta, predefinito.filename().c_str());
    }
  } else {
    gtk_file_chooser_set_select_multiple(scelta, flag_di(args, "multiple"));
  }
  // Runs a nested main loop until the dialog is answered, so other callbacks of the program can
  // run in the meantime. Closing the dialog is not an accept and ends here as well.
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialogo.get())) != GTK_RESPONSE_ACCEPT) return "null";
  json::Ordinato percorsi = json::Ordinato::array();
  // Both the list and its strings belong to the caller: each string is freed in the loop, the
  // cells afterwards.
  GSList* file = gtk_file_chooser_get_filenames(scelta);
  for (GSList* p = file; p; p = p->next) {
    percorsi.push_back(static_cast<char*>(p->data));
    g_free(p->data);
  }
  g_slist_free(file);
  // A file name that is not UTF-8 cannot travel to the page: the choice is answered as none.
  if (salva) return percorsi.empty() ? "null" : json::scrivi_se_utf8(percorsi[0]).value_or("null");
  return json::scrivi_se_utf8(percorsi).value_or("null");
}

desktop::Risposta messaggio(GtkWindow* padre, bool conferma, const json::Valore& args) {
  // The page's texts are passed as arguments of "%s": used as the format itself, a "%" in them
  // would be read as a conversion. "title" becomes the dialog's main line and "message" the
  // smaller text below it.
  GtkWidget* dialogo = gtk_message_dialog_new(
      padre, GTK_DIALOG_MODAL, conferma ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
      conferma ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", testo_di(args, "title").c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialogo), "%s",
                                           testo_di(args, "message").c_str());
  // Returning from the run does not destroy the dialog, so it is destroyed by hand. Only the OK
  // button makes a confirmation "true"; Cancel, Escape and closing the window all give "false".
  const int esito = gtk_dialog_run(GTK_DIALOG(dialogo));
  gtk_widget_destroy(dialogo);
  if (conferma) return esito == GTK_RESPONSE_OK ? "true" : "false";
  return "null";
}

#ifdef MIRVESSA_AUTOMAZIONE
// Declared ahead because scrivi_appunti calls it, while its body needs cartella_prova from the
// automation block further down.
void annota_appunti(const std::string& testo);
#endif

// A missing text or one that is not a string is an error and leaves the clipboard as it was; an
// empty string is a valid text.
desktop::Risposta scrivi_appunti(GtkWindow* padre, const json::Valore& args) {
  const json::Valore* testo = membro(args, "text");
  if (!testo || testo->tipo() != json::Tipo::Stringa)
    return std::unexpected(std::string("Testo da copiare mancante."));
  // The length is passed in bytes, as GTK expects, so accented letters count for more than one.
  gtk_clipboard_set_text(gtk_widget_get_clipboard(GTK_WIDGET(padre), GDK_SELECTION_CLIPBOARD),
                         testo->come_stringa().c_str(), static_cast<gint>(testo->come_stringa().size()));
#ifdef MIRVESSA_AUTOMAZIONE
  annota_appunti(testo->come_stringa());
#endif
  return "null";
}

// Expects one of the four window names that servizio lets through: the last branch tests no name
// and takes whatever remains as the start of a drag. With no press recorded (time 0) a drag
// request does nothing, yet still answers "null".
desktop::Risposta finestra(GtkWindow* padre, const std::string& nome, const Pressione& pressione) {
  if (nome == "windowMinimise") {
    gtk_window_iconify(padre);
  } else if (nome == "windowToggleMaximise") {
    if (gtk_window_is_maximized(padre)) {
      gtk_window_unmaximize(padre);
    } else {
      gtk_window_maximize(padre);
    }
  } else if (nome == "windowClose") {
    // Goes through the window's delete-event, as the title bar's close button does, and the
    // default handling of that event destroys the window.
    gtk_window_close(padre);
  } else if (pressione.tempo != 0) {
    // The move follows the primary press that started it, as the window manager's own title bar does.
    gtk_window_begin_move_drag(padre, 1, pressione.x, pressione.y, pressione.tempo);
  }
  return "null";
}

}  // namespace

// Window buttons, drag and clipboard need no registered faculty; addresses and dialogs answer only
// when theirs is on. A name whose faculty is off reaches the same final error as an unknown name:
// with apri_url false, "openUrl" gives "Servizio openUrl non disponibile". The per-window
// permission is checked by su_servizi before it calls here.
desktop::Risposta servizio(const Facolta& facolta, GtkWindow* padre, const std::string& nome,
                           const json::Valore& args, const Pressione& pressione) {
  if (nome == "windowMinimise" || nome == "windowToggleMaximise" || nome == "windowClose" ||
      nome == "windowStartDrag")
    return finestra(padre, nome, pressione);
  if (nome == "clipboardWriteText") return scrivi_appunti(padre, args);
  if (facolta.apri_url) {
    if (nome == "openUrl") return apri_url(args);
    if (nome == "revealFile") return mostra_file(args);
  }
  if (facolta.dialoghi) {
    if (nome == "dialogOpen" || nome == "dialogSave") return scegli_file(padre, nome == "dialogSave", args);
    if (nome == "dialogMessage" || nome == "dialogConfirm")
      return messaggio(padre, nome == "dialogConfirm", args);
  }
  return std::unexpected(fmt::format("Servizio {} non disponibile", nome));
}

#ifdef MIRVESSA_AUTOMAZIONE
namespace {

namespace fs = std::filesystem;

// One folder shared by all the automation code: "risposte" holds the answers to give, "visti" the
// dialogs met and "appunti" the copied texts. It stays empty until rispondi_dialoghi_da sets it.
fs::path& cartella_prova() {
  static fs::path cartella;
  return cartella;
}

// The first line of the answers file, taken out of it.
std::string prossima_risposta() {
  // The file works as a queue. With the lines "accetta\t/tmp/a" and "rifiuta", the first call
  // returns the former and leaves only "rifiuta". A missing or used-up file gives an empty string,
  // which su_mappa takes as a refusal.
  const fs::path file = cartella_prova() / "risposte";
  std::ifstream ingresso(file);
  std::string prima, resto, riga;
  std::getline(ingresso, prima);
  while (std::getline(ingresso, riga)) resto += riga + "\n";
  // Everything has been read by now; reopening with trunc any earlier would lose the remaining
  // lines.
  ingresso.close();
  std::ofstream(file, std::ios::trunc) << resto;
  return prima;
}

// "accetta\t/tmp/a\t/tmp/b" gives three parts. An empty line gives none, so callers test for
// emptiness before reading the first part.
std::vector<std::string> campi(const std::string& riga) {
  std::vector<std::string> parti;
  std::stringstream flusso(riga);
  for (std::string parte; std::getline(flusso, parte, '\t');) parti.push_back(parte);
  return parti;
}

// Builds one tab-separated line whose first field tells the kind of dialog: "file", "messaggio" or
// "dialogo". The remaining fields are key=value pairs, with an empty value where GTK returns null.
std::string descrivi(GtkDialog* dialogo) {
  const char* titolo = gtk_window_get_title(GTK_WINDOW(dialogo));
  if (GTK_IS_FILE_CHOOSER(dialogo)) {
    GtkFileChooser* scelta = GTK_FILE_CHOOSER(dialogo);
    const GtkFileChooserAction azione = gtk_file_chooser_get_action(scelta);
    std::string filtri;
    GSList* elenco = gtk_file_chooser_list_filters(scelta);
    for (GSList* p = elenco; p; p = p->next) {
      if (!filtri.empty()) filtri += ",";
      filtri += gtk_file_filter_get_name(GTK_FILE_FILTER(p->data));
    }
    g_slist_free(elenco);
    Testo cartella(gtk_file_chooser_get_current_folder(scelta), g_free);
    // The typed name is asked for only when saving, the kind of chooser here that has a name
    // entry.
    Testo nome(azione == GTK_FILE_CHOOSER_ACTION_SAVE ? gtk_file_chooser_get_current_name(scelta) : nullptr,
               g_free);
    return fmt::format(
        "file\tazione={}\ttitolo={}\tmultipla={:d}\tsovrascrittura={:d}\tcartella={}\tnome={}\tfiltri={}",
        azione == GTK_FILE_CHOOSER_ACTION_SAVE            ? "salva"
        : azione == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? "cartella"
                                                          : "apri",
        titolo ? titolo : "", gtk_file_chooser_get_select_multiple(scelta) != 0,
        gtk_file_chooser_get_do_overwrite_confirmation(scelta) != 0, cartella ? cartella.get() : "",
        nome ? nome.get() : "", filtri);
  }
  if (GTK_IS_MESSAGE_DIALOG(dialogo)) {
    char* testo = nullptr;
    char* secondario = nullptr;
    GtkMessageType tipo = GTK_MESSAGE_OTHER;
    // The two strings come back as copies, freed below once the line is built; the final nullptr
    // ends the property list.
    g_object_get(dialogo, "text", &testo, "secondary-text", &secondario, "message-type", &tipo, nullptr);
    std::string riga = fmt::format("messaggio\ttipo={}\ttesto={}\tsecondario={}",
                                   tipo == GTK_MESSAGE_QUESTION ? "domanda" : "informazione",
                                   testo ? testo : "", secondario ? secondario : "");
    g_free(testo);
    g_free(secondario);
    return riga;
  }
  return fmt::format("dialogo\ttitolo={}", titolo ? titolo : "");
}

// The answer prepared for one dialog. su_mappa allocates it and the timer running rispondi owns it
// from then on, deleting it when the dialog has been answered.
struct Attesa {
  GtkDialog* dialogo;  // referenced until answered
  bool accetta;
  // Kept sorted, because rispondi compares it as a whole with the sorted result of scelti.
  std::vector<std::string> percorsi;
  int tentativi = 0;
  bool selezionati = false;
};

// Sorted so that comparing it with the wanted paths does not depend on the order in which the
// chooser lists its selection.
std::vector<std::string> scelti(GtkFileChooser* scelta) {
  std::vector<std::string> percorsi;
  GSList* file = gtk_file_chooser_get_filenames(scelta);
  for (GSList* p = file; p; p = p->next) {
    percorsi.emplace_back(static_cast<char*>(p->data));
    g_free(p->data);
  }
  g_slist_free(file);
  std::sort(percorsi.begin(), percorsi.end());
  return percorsi;
}

void cerca_elenco(GtkWidget* widget, gpointer dato) {
  auto** elenco = static_cast<GtkWidget**>(dato);
  // gtk_container_forall cannot be stopped halfway, so once a list is found the remaining visits
  // return at once.
  if (*elenco) return;
  // The file list is recognised by its multiple selection mode, which tells it from other tree
  // views in the dialog. Everything else is searched depth first, internal children included.
  if (GTK_IS_TREE_VIEW(widget) && gtk_tree_selection_get_mode(gtk_tree_view_get_selection(
                                      GTK_TREE_VIEW(widget))) == GTK_SELECTION_MULTIPLE) {
    *elenco = widget;
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), cerca_elenco, dato);
  }
}

struct Cercati {
  GtkTreeSelection* selezione;
  int colonna;  // the file of each row
  std::vector<std::string> percorsi;
};

// Selects the rows of the chooser's file list whose file is one of `percorsi`.
gboolean seleziona_cercati(GtkTreeModel* modello, GtkTreePath*, GtkTreeIter* riga, gpointer dato) {
  auto* cercati = static_cast<Cercati*>(dato);
  GFile* file = nullptr;
  // For an object column this returns a new reference, dropped at the end of the block; -1 ends
  // the list of columns.
  gtk_tree_model_get(modello, riga, cercati->colonna, &file, -1);
  if (file) {
    Testo percorso(g_file_get_path(file), g_free);
    if (percorso && std::find(cercati->percorsi.begin(), cercati->percorsi.end(), percorso.get()) !=
                        cercati->percorsi.end()) {
      gtk_tree_selection_select_iter(cercati->selezione, riga);
    }
    g_object_unref(file);
  }
  // FALSE keeps gtk_tree_model_foreach going, since several rows may be wanted.
  return FALSE;
}

// Picks `percorsi` in the chooser's file list, as a user does with the mouse: the chooser's own
// selection call keeps a single file even in a multiple choice.
void scegli_nell_elenco(GtkDialog* dialogo, const std::vector<std::string>& percorsi) {
  GtkWidget* elenco = nullptr;
  cerca_elenco(GTK_WIDGET(dialogo), &elenco);
  GtkTreeModel* modello = elenco ? gtk_tree_view_get_model(GTK_TREE_VIEW(elenco)) : nullptr;
  const int colonne = modello ? gtk_tree_model_get_n_columns(modello) : 0;
  int colonna = 0;
  // The column is found by its type instead of a fixed position in GTK's own model.
  while (colonna < colonne && !g_type_is_a(gtk_tree_model_get_column_type(modello, colonna), G_TYPE_FILE)) {
    ++colonna;
  }
  // One test covers every failure: without a list or a model `colonne` is 0 and equals the
  // starting `colonna`, and with no file column the loop has stopped at `colonne`.
  if (colonna == colonne) return;
  Cercati cercati{gtk_tree_view_get_selection(GTK_TREE_VIEW(elenco)), colonna, percorsi};
  gtk_tree_model_foreach(modello, seleziona_cercati, &cercati);
  gtk_widget_grab_focus(elenco);
}

// Timer callback, run every 20 ms until it answers. Message dialogs are answered at the first
// tick. A file chooser is given up to 250 ticks, about 5 seconds, and is then answered with
// whatever is selected.
gboolean rispondi(gpointer dato) {
  auto* attesa = static_cast<Attesa*>(dato);
  // A file chooser loads its folder in the background: the hook waits for it to select, and
  // to know its current folder (the list of recent files, shown when no folder was given, has none).
  if (GTK_IS_FILE_CHOOSER(attesa->dialogo) && ++attesa->tentativi < 250) {
    GtkFileChooser* scelta = GTK_FILE_CHOOSER(attesa->dialogo);
    Testo cartella(gtk_file_chooser_get_current_folder(scelta), g_free);
    if (attesa->accetta && !attesa->percorsi.empty() && scelti(scelta) != attesa->percorsi) {
      const fs::path padre = fs::path(attesa->percorsi.front()).parent_path();
      // The first selection waits until the chooser reports the wanted folder as its current one.
      // Later ticks only check the outcome or repeat the choice.
      if (!attesa->selezionati && cartella && padre == cartella.get()) {
        for (const std::string& percorso : attesa->percorsi)
          gtk_file_chooser_select_filename(scelta, percorso.c_str());
        attesa->selezionati = true;
      } else if (attesa->selezionati && attesa->percorsi.size() > 1) {
        scegli_nell_elenco(attesa->dialogo, attesa->percorsi);
      } else if (attesa->selezionati && attesa->tentativi % 10 == 0) {
        // A call made while the folder was still loading can be lost: repeat it now and then.
        gtk_file_chooser_select_filename(scelta, attesa->percorsi.front().c_str());
      }
      return G_SOURCE_CONTINUE;
    }
    // With nothing left to select, an unknown folder is waited for only up to the 25th tick, about
    // half a second; then the dialog is described with an empty folder.
    if (!cartella && attesa->tentativi < 25) return G_SOURCE_CONTINUE;
  }
  // Written before the answer, because answering may end the dialog's run and let its owner
  // destroy it.
  std::ofstream(cartella_prova() / "visti", std::ios::app) << descrivi(attesa->dialogo) << "\n";
  GtkWidget* bottone = nullptr;
  const int affermative[] = {GTK_RESPONSE_OK, GTK_RESPONSE_ACCEPT, GTK_RESPONSE_YES};
  const int negative[] = {GTK_RESPONSE_CANCEL, GTK_RESPONSE_NO, GTK_RESPONSE_CLOSE};
  // The arrays are in order of preference and the first response that has a button wins. Refusing
  // a dialog with only an OK button finds none and sends GTK_RESPONSE_CANCEL directly.
  for (const int risposta :
       attesa->accetta ? std::span<const int>(affermative) : std::span<const int>(negative)) {
    if (!bottone) bottone = gtk_dialog_get_widget_for_response(attesa->dialogo, risposta);
  }
  if (bottone) {
    gtk_button_clicked(GTK_BUTTON(bottone));
  } else {
    gtk_dialog_response(attesa->dialogo, attesa->accetta ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
  }
  // Gives back the reference taken in su_mappa. Nothing may use `attesa` after the delete, and
  // returning G_SOURCE_REMOVE keeps the timer from coming back with it.
  g_object_unref(attesa->dialogo);
  delete attesa;
  return G_SOURCE_REMOVE;
}

// Called for each widget that emits "map"; the first parameter is the widget itself. It returns
// TRUE even for those it ignores, because FALSE would uninstall the hook.
gboolean su_mappa(GSignalInvocationHint*, guint, const GValue* parametri, gpointer) {
  GObject* oggetto = static_cast<GObject*>(g_value_get_object(&parametri[0]));
  if (!GTK_IS_DIALOG(oggetto)) return TRUE;
  GtkDialog* dialogo = GTK_DIALOG(oggetto);
  // Each mapped dialog takes one line, so the answers must be listed in the order in which the
  // dialogs appear.
  std::vector<std::string> parti = campi(prossima_risposta());
  // Only "accetta" accepts; any other word, or no line at all, refuses.
  auto* attesa = new Attesa{GTK_DIALOG(g_object_ref(dialogo)), !parti.empty() && parti[0] == "accetta", {}};
  if (attesa->accetta && GTK_IS_FILE_CHOOSER(dialogo)) {
    GtkFileChooser* scelta = GTK_FILE_CHOOSER(dialogo);
    for (std::size_t i = 1; i < parti.size(); ++i) {
      if (gtk_file_chooser_get_action(scelta) == GTK_FILE_CHOOSER_ACTION_SAVE) {
        // Folder and name apart: selecting an existing file by its path works only once the
        // folder has loaded, so on a busy machine the chooser kept the name the page proposed.
        const fs::path percorso(parti[i]);
        gtk_file_chooser_set_current_folder(scelta, percorso.parent_path().c_str());
        gtk_file_chooser_set_current_name(scelta, percorso.filename().c_str());
      } else {
        attesa->percorsi.push_back(parti[i]);
      }
    }
    std::sort(attesa->percorsi.begin(), attesa->percorsi.end());
    if (!attesa->percorsi.empty()) {
      // Starts loading the folder of the first path in sorted order, the same folder rispondi then
      // waits for before it selects.
      gtk_file_chooser_set_current_folder(scelta, fs::path(attesa->percorsi.front()).parent_path().c_str());
    }
  }
  // Answering is left to the main loop: at this point the dialog is still being shown.
  g_timeout_add(20, rispondi, attesa);
  return TRUE;
}

// Writes nothing while no test folder is set, so an automation build run without one leaves no
// trace of the clipboard.
void annota_appunti(const std::string& testo) {
  if (!cartella_prova().empty()) std::ofstream(cartella_prova() / "appunti", std::ios::app) << testo << "\n";
}

}  // namespace

void rispondi_dialoghi_da(const std::string& cartella) {
  cartella_prova() = cartella;
  // Signals are registered when a class is initialised; without this, the lookup below could find
  // no "map" if no widget had been created yet.
  g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, su_mappa, nullptr, nullptr);
}
#endif

}  // namespace mirvessa::shell
