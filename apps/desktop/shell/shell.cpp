/*
 * Builds and runs the GTK window whose WebKit view shows the program's page. Costruttore gathers
 * the options and costruisci wires everything to one Stato, which the callbacks share as their
 * user data. The page's resources are unpacked by a custom scheme handler; its calls arrive
 * through two message handlers, "invoke", answered through the dispatcher and possibly later, and
 * "servizi", answered before the handler returns. Drag signals become script calls into the page.
 * Destroying the window clears the pointers in Stato and ends the loop that Programma::esegui
 * runs.
 */
#include "shell.h"

#include <brotli/decode.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "desktop/trascinamento.h"

namespace mirvessa::shell {

namespace {

// The closing slash matters to the prefix tests below: without it, a host that merely begins with
// "app" would pass as the page's own.
constexpr std::string_view ORIGINE = "mirvessa://app/";

// The n-th number of the program's version ("0.5.0").
constexpr unsigned parte_versione(int n) {
  std::string_view resto = desktop::VERSIONE;
  // Each round drops one number and its dot: for "0.5.0" and n = 1 what remains is "5.0", and the
  // digits up to the next dot give 5. For the last number no dot is found and substr takes the
  // rest.
  for (int i = 0; i < n; ++i) resto.remove_prefix(resto.find('.') + 1);
  unsigned valore = 0;
  for (const char c : resto.substr(0, resto.find('.'))) valore = valore * 10 + static_cast<unsigned>(c - '0');
  return valore;
}

// Why the window cannot open without a graphical session, and what to do, in one line.
std::string senza_schermo() {
  constexpr std::string_view RIMEDIO =
      "Avvialo da un terminale aperto nel desktop, con l'utente che vi ha fatto l'accesso («su -» e un "
      "accesso ssh senza inoltro dello schermo non passano lo schermo della sessione).";
  std::string causa = "ma nessuno schermo è indicato (DISPLAY e WAYLAND_DISPLAY non sono impostati)";
  for (const char* variabile : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* valore = g_getenv(variabile);
    // A variable set to an empty value counts as unset. The first one with a value is named in the
    // message, so DISPLAY comes before WAYLAND_DISPLAY when both are set.
    if (valore != nullptr && *valore != '\0') {
      causa = fmt::format("ma lo schermo «{}» ({}) non risponde", valore, variabile);
      break;
    }
  }
  return fmt::format("impossibile avviare la finestra: Mirvessa ha bisogno di una sessione grafica, {}. {}",
                     causa, RIMEDIO);
}

}  // namespace

// Everything the callbacks need. It lives on the heap and is owned by Programma, while GTK and
// WebKit hold its raw address, so it must neither move nor go away while the window exists.
struct Programma::Stato {
  Facolta facolta;
  // This and the dispatcher are borrowed from the caller of Costruttore and must outlive the
  // program object; either stays null if it was never given.
  desktop::Applicazione* applicazione = nullptr;
  desktop::Dispatcher* dispatcher = nullptr;
  bool automazione = false;
  desktop::ContestoApplicazione contesto;
  Rif<WebKitWebContext> contesto_web;
  Rif<WebKitUserContentManager> contenuti;
  WebKitWebView* vista = nullptr;  // owned by the window
  std::string etichetta;           // the view's window, which the permissions are keyed on
  // Set back to null, together with `vista`, when the window is destroyed; code that may run after
  // that tests for it.
  GtkWidget* finestra = nullptr;
  // The latest primary press over the view, kept by su_pressione so that a later "windowStartDrag"
  // can hand it to the window manager.
  Pressione pressione;
  bool trascinamento = false;  // files are being dragged over the view
  bool caduta = false;         // and have just been dropped
};

namespace {

using Stato = Programma::Stato;

// WebKit does not take the error over, so it is freed here once the request is finished.
void rispondi_errore(WebKitURISchemeRequest* richiesta, const char* testo) {
  GError* errore = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, testo);
  webkit_uri_scheme_request_finish_error(richiesta, errore);
  g_error_free(errore);
}

// Answers one request of the page's scheme: resolves the path to a resource, unpacks its Brotli
// data in one go and hands the bytes over as a stream. Every path through it finishes the request
// exactly once. The buffer is at least one byte long because g_malloc(0) returns null, which would
// leave an empty resource without a destination.
void rispondi_pagina(WebKitURISchemeRequest* richiesta, gpointer dato) {
  const auto* stato = static_cast<const Stato*>(dato);
  const std::string_view uri = webkit_uri_scheme_request_get_uri(richiesta);
  const auto risposta_pagina = uri.starts_with(ORIGINE)
                                   ? stato->contesto.risolvi(webkit_uri_scheme_request_get_path(richiesta))
                                   : std::nullopt;
  if (!risposta_pagina) return rispondi_errore(richiesta, "risorsa assente");
  const desktop::Risorsa& risorsa = *risposta_pagina->risorsa;
  // The stream owns the decompressed copy and frees it when WebKit is done with it.
  auto* contenuto = static_cast<std::uint8_t*>(g_malloc(std::max<std::size_t>(risorsa.dimensione, 1)));
  // Goes in as the room available and comes out as the bytes written; the test below needs both a
  // successful decoding and exactly the size recorded in the table.
  std::size_t dimensione = risorsa.dimensione;
  if (BrotliDecoderDecompress(risorsa.compresso.size(),
                              reinterpret_cast<const std::uint8_t*>(risorsa.compresso.data()), &dimensione,
                              contenuto) != BROTLI_DECODER_RESULT_SUCCESS ||
      dimensione != risorsa.dimensione) {
    // No stream owns the buffer yet, so the failing path frees it itself.
    g_free(contenuto);
    return rispondi_errore(richiesta, "risorsa danneggiata");
  }
  // From here the buffer belongs to the stream. The response takes its own reference to the
  // stream, so the local ones can go at the end of the function.
  Rif<GInputStream> flusso(
      g_memory_input_stream_new_from_data(contenuto, static_cast<gssize>(dimensione), g_free));
  Rif<WebKitURISchemeResponse> risposta(
      webkit_uri_scheme_response_new(flusso.get(), static_cast<gint64>(dimensione)));
  webkit_uri_scheme_response_set_content_type(risposta.get(), std::string(risposta_pagina->tipo).c_str());
  // The policy header is added only for resources that carry one.
  if (!risposta_pagina->politica.empty()) {
    SoupMessageHeaders* intestazioni = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(intestazioni, "Content-Security-Policy",
                                std::string(risposta_pagina->politica).c_str());
    webkit_uri_scheme_response_set_http_headers(risposta.get(), intestazioni);  // takes it
  }
  webkit_uri_scheme_request_finish_with_response(richiesta, risposta.get());
}

// The reply travels back on the main loop; the reply object is kept until then.
struct Consegna {
  // This and `contesto` each hold a reference taken in su_invoke and given back in consegna.
  WebKitScriptMessageReply* reply;
  JSCContext* contesto;
  desktop::Risposta risposta;
  bool in_testo;
};

// A result as the page asked for it: the JSON text itself for a call made in text form (the page
// parses it, far quicker than the engine copies a tree of values across), else the tree.
JSCValue* valore_di(JSCContext* contesto, const std::string& risultato, bool in_testo) {
  return in_testo ? jsc_value_new_string(contesto, risultato.c_str())
                  : jsc_value_new_from_json(contesto, risultato.c_str());
}

// Runs once per call, on the main loop. The unique_ptr frees the Consegna on either path, and the
// two references are dropped only after the reply has been sent.
gboolean consegna(gpointer dato) {
  std::unique_ptr<Consegna> c(static_cast<Consegna*>(dato));
  if (c->risposta) {
    Rif<JSCValue> valore(valore_di(c->contesto, *c->risposta, c->in_testo));
    webkit_script_message_reply_return_value(c->reply, valore.get());
  } else {
    webkit_script_message_reply_return_error_message(c->reply, c->risposta.error().c_str());
  }
  webkit_script_message_reply_unref(c->reply);
  g_object_unref(c->contesto);
  return G_SOURCE_REMOVE;
}

// A message: the name and the arguments as a JSON tree. It is {cmd, args}, or, in text form,
// {cmd, testo} with the arguments' JSON text, and then it is answered with the result's text.
struct Messaggio {
  std::string nome;
  json::Valore args;
  // Travels with the call up to the reply, so that a call made in text form gets its result as
  // text.
  bool in_testo = false;
};

// Only a value that is not an object, or a "cmd" that is not a string, makes the message invalid.
// Arguments that are missing or do not parse become an empty object, and the command then sees
// them as absent.
std::optional<Messaggio> messaggio(JSCValue* valore) {
  if (!jsc_value_is_object(valore)) return std::nullopt;
  Rif<JSCValue> cmd(jsc_value_object_get_property(valore, "cmd"));
  if (!jsc_value_is_string(cmd.get())) return std::nullopt;
  Testo nome(jsc_value_to_string(cmd.get()), g_free);
  Rif<JSCValue> in_testo(jsc_value_object_get_property(valore, "testo"));
  // "testo" decides the form: when it is a string, "args" is ignored even if present.
  const bool come_testo = jsc_value_is_string(in_testo.get());
  Rif<JSCValue> args(jsc_value_object_get_property(valore, "args"));
  Testo testo(come_testo ? jsc_value_to_string(in_testo.get()) : jsc_value_to_json(args.get(), 0), g_free);
  auto albero = json::analizza(testo ? testo.get() : "{}");
  if (!albero) albero = json::analizza("{}");
  return Messaggio{std::string(nome.get()), std::move(*albero), come_testo};
}

gboolean su_invoke(WebKitUserContentManager*, JSCValue* valore, WebKitScriptMessageReply* reply,
                   gpointer dato) {
  auto* stato = static_cast<Stato*>(dato);
  auto chiamata = messaggio(valore);
  if (!chiamata) {
    webkit_script_message_reply_return_error_message(reply, "Chiamata non valida.");
    return TRUE;
  }
  // The dispatcher may answer after this handler has returned, when WebKit's own reference to the
  // reply may be gone; the script context is kept for the same reason.
  webkit_script_message_reply_ref(reply);
  JSCContext* contesto = jsc_value_get_context(valore);
  g_object_ref(contesto);
  const bool in_testo = chiamata->in_testo;
  stato->dispatcher->invoca(
      chiamata->nome, std::move(chiamata->args), [reply, contesto, in_testo](desktop::Risposta risposta) {
        // If the answer comes from another thread, this queues consegna on the main loop, so the
        // script engine is used only there. Each call must be answered exactly once: consegna
        // releases the references, so a second answer would release them again and a missing one
        // would leak them.
        g_main_context_invoke(nullptr, consegna,
                              new Consegna{reply, contesto, std::move(risposta), in_testo});
      });
  return TRUE;
}

// Unlike su_invoke it replies before returning, so it needs no extra references. A dialog service
// keeps it waiting inside a nested main loop until the user answers.
gboolean su_servizi(WebKitUserContentManager*, JSCValue* valore, WebKitScriptMessageReply* reply,
                    gpointer dato) {
  auto* stato = static_cast<Stato*>(dato);
  auto chiamata = messaggio(valore);
  desktop::Risposta risposta = std::unexpected(std::string("Chiamata non valida."));
  if (chiamata) {
    // The permission is looked up by window label and service name before the service runs; a
    // refusal becomes the error the page receives.
    auto concesso = stato->contesto.servizio_concesso(stato->etichetta, chiamata->nome);
    risposta = concesso ? servizio(stato->facolta, GTK_WINDOW(stato->finestra), chiamata->nome,
                                   chiamata->args, stato->pressione)
                        : desktop::Risposta(std::unexpected(std::move(concesso.error())));
  }
  if (risposta) {
    // Reading `chiamata` is valid here: a successful `risposta` can only come from the branch in
    // which the message was parsed.
    Rif<JSCValue> js(valore_di(jsc_value_get_context(valore), *risposta, chiamata->in_testo));
    webkit_script_message_reply_return_value(reply, js.get());
  } else {
    webkit_script_message_reply_return_error_message(reply, risposta.error().c_str());
  }
  return TRUE;
}

// Navigation stays inside the page's own origin; new windows are refused.
gboolean su_decisione(WebKitWebView*, WebKitPolicyDecision* decisione, WebKitPolicyDecisionType tipo,
                      gpointer) {
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decisione);
    return TRUE;
  }
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* azione =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decisione));
    const std::string_view uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(azione));
    // Any address outside the page's scheme and host is dropped, and nothing is opened in its
    // place; outside addresses go through the "openUrl" service.
    if (!uri.starts_with(ORIGINE)) {
      webkit_policy_decision_ignore(decisione);
      return TRUE;
    }
  }
  // FALSE leaves the decision to WebKit's default, for navigation within the origin and for the
  // other decision types.
  return FALSE;
}

gboolean su_pressione(GtkWidget*, GdkEventButton* evento, gpointer dato) {
  // On a double click GTK also sends an event of type GDK_2BUTTON_PRESS; only the plain presses
  // are recorded.
  if (evento->type == GDK_BUTTON_PRESS && evento->button == 1) {
    // Screen coordinates and event time are what gtk_window_begin_move_drag asks for. This handler
    // runs before the view's own, so the press is already stored when the page reacts to it.
    static_cast<Stato*>(dato)->pressione = {static_cast<int>(evento->x_root),
                                            static_cast<int>(evento->y_root), evento->time};
  }
  // FALSE passes the press on to the page.
  return FALSE;
}

// Every drag event reaches the page through the one entry point its bridge installs.
void segnala_trascinamento(Stato* stato, const json::Ordinato& evento) {
  // An event holding text that is not UTF-8 is dropped whole, and so is one that arrives after the
  // window was destroyed.
  const auto testo = json::scrivi_se_utf8(evento);
  if (!testo || stato->vista == nullptr) return;
  // The "&&" makes the call do nothing until the page's bridge has defined the function. The JSON
  // text is placed directly as the argument, as it is also a valid JavaScript expression.
  const std::string script =
      fmt::format("window.__mirvessaTrascinamento && window.__mirvessaTrascinamento({});", *testo);
  webkit_web_view_evaluate_javascript(stato->vista, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// GTK repeats this signal as the pointer moves: the first one sends "enter" and "over", the
// following ones only "over". Clearing `caduta` keeps an earlier drop from affecting this drag.
gboolean su_trascinamento(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer dato) {
  auto* stato = static_cast<Stato*>(dato);
  if (!stato->trascinamento) segnala_trascinamento(stato, {{"type", "enter"}});
  stato->trascinamento = true;
  stato->caduta = false;
  segnala_trascinamento(stato, {{"type", "over"}});
  return FALSE;  // WebKit goes on with its own handling
}

// GTK leaves the view just before a drop: the page hears "leave" only when no drop follows.
gboolean lascia_dopo(gpointer dato) {
  auto* stato = static_cast<Stato*>(dato);
  // Both flags must be down: `caduta` means a drop followed the exit, `trascinamento` that the
  // pointer came back over the view before this idle call ran.
  if (!stato->caduta && !stato->trascinamento) segnala_trascinamento(stato, {{"type", "leave"}});
  return G_SOURCE_REMOVE;
}

void su_uscita_trascinamento(GtkWidget*, GdkDragContext*, guint, gpointer dato) {
  auto* stato = static_cast<Stato*>(dato);
  stato->trascinamento = false;
  // Put off to an idle call because the drop signal, if there is one, comes right after this one;
  // at this moment the two cases look the same.
  g_idle_add(lascia_dopo, stato);
}

// Only marks the drop: the paths arrive later, in su_dati_trascinati. FALSE leaves the drop itself
// to WebKit.
gboolean su_caduta(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer dato) {
  static_cast<Stato*>(dato)->caduta = true;
  return FALSE;
}

void su_dati_trascinati(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* dati, guint, guint,
                        gpointer dato) {
  auto* stato = static_cast<Stato*>(dato);
  // Data that arrive without a recorded drop are ignored, so the page hears the paths only once
  // the files have been released.
  if (!stato->caduta) return;
  // Lowered at the first data after the drop, so one drop gives at most one "drop" event.
  stato->caduta = false;
  Testo tipo(gdk_atom_name(gtk_selection_data_get_target(dati)), g_free);
  if (!tipo || std::string_view(tipo.get()) != "text/uri-list") return;
  gint lunghezza = 0;
  const guchar* byte = gtk_selection_data_get_data_with_length(dati, &lunghezza);
  // GTK reports a failed transfer with a negative length.
  if (byte == nullptr || lunghezza <= 0) return;
  json::Ordinato percorsi = json::Ordinato::array();
  for (std::string& percorso : desktop::percorsi_trascinati(
           std::string_view(reinterpret_cast<const char*>(byte), static_cast<std::size_t>(lunghezza)))) {
    percorsi.push_back(std::move(percorso));
  }
  // Two dropped files reach the page as {"type":"drop","paths":["/tmp/a","/tmp/b"]}.
  segnala_trascinamento(stato, {{"type", "drop"}, {"paths", std::move(percorsi)}});
}

// Returning null gives WebKit no view to open, so a script's request for a new window comes to
// nothing.
GtkWidget* su_crea(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

// Runs when the page closes itself by script; destroying the window leads on to su_distrutta,
// which ends the main loop.
void su_chiudi(WebKitWebView*, gpointer dato) {
  auto* stato = static_cast<Stato*>(dato);
  if (stato->finestra != nullptr) gtk_widget_destroy(stato->finestra);
}

// The view goes away with its window, so both pointers are cleared together. An idle call still
// queued by a drag then finds a null `vista` and sends nothing.
void su_distrutta(GtkWidget*, gpointer dato) {
  auto* stato = static_cast<Stato*>(dato);
  stato->finestra = nullptr;
  stato->vista = nullptr;
  gtk_main_quit();
}

#ifdef MIRVESSA_AUTOMAZIONE
// The session is given the view already in the window instead of a new one, so the tests drive the
// same page the user would see.
WebKitWebView* su_crea_vista(WebKitAutomationSession*, gpointer dato) {
  return static_cast<Stato*>(dato)->vista;
}

void su_automazione(WebKitWebContext*, WebKitAutomationSession* sessione, gpointer dato) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "mirvessa");
  // The version "0.5.0" is passed as the three numbers 0, 5 and 0.
  webkit_application_info_set_version(info, parte_versione(0), parte_versione(1), parte_versione(2));
  webkit_automation_session_set_application_info(sessione, info);
  webkit_application_info_unref(info);
  g_signal_connect(sessione, "create-web-view", G_CALLBACK(su_crea_vista), dato);
}
#endif

}  // namespace

Costruttore& Costruttore::registra_apri_url() {
  facolta_.apri_url = true;
  return *this;
}

Costruttore& Costruttore::registra_dialoghi() {
  facolta_.dialoghi = true;
  return *this;
}

// Keeps only the address: the application must stay alive as long as the Programma built from it.
Costruttore& Costruttore::gestisci(desktop::Applicazione& applicazione) {
  applicazione_ = &applicazione;
  return *this;
}

Costruttore& Costruttore::preparazione(Preparazione preparazione) {
  preparazione_ = std::move(preparazione);
  return *this;
}

Costruttore& Costruttore::gestore_comandi(desktop::Dispatcher& dispatcher) {
  dispatcher_ = &dispatcher;
  return *this;
}

Costruttore& Costruttore::automazione(bool attiva) {
  automazione_ = attiva;
  return *this;
}

Costruttore& Costruttore::cartella_dati(std::optional<std::filesystem::path> cartella) {
  cartella_dati_ = std::move(cartella);
  return *this;
}

// GTK removes the options it recognises from argc and argv, which is why both are taken by
// reference. A failure without an error object is also reported as a missing display.
void apri_schermo(int& argc, char**& argv) {
  GError* errore = nullptr;
  if (!gtk_init_with_args(&argc, &argv, nullptr, nullptr, nullptr, &errore)) {
    // GTK reports a display it cannot open as a failed option; any other failure is its own text.
    desktop::esci_per_errore(errore != nullptr &&
                                     !g_error_matches(errore, G_OPTION_ERROR, G_OPTION_ERROR_FAILED)
                                 ? fmt::format("impossibile avviare la finestra: {}", errore->message)
                                 : senza_schermo());
  }
}

// The order counts: the display is opened before any widget exists, the handlers are connected
// before the page loads, and `preparazione` runs before the page can send its first command.
std::unique_ptr<Programma> Costruttore::costruisci(int& argc, char**& argv,
                                                   desktop::ContestoApplicazione contesto) {
  apri_schermo(argc, argv);
  g_set_prgname("mirvessa");
  g_set_application_name(contesto.nome.c_str());

  auto stato = std::make_unique<Stato>();
  stato->facolta = facolta_;
  stato->applicazione = applicazione_;
  stato->dispatcher = dispatcher_;
  stato->automazione = automazione_;
  stato->contesto = std::move(contesto);
  // The raw pointer given to the callbacks. It stays valid when the unique_ptr moves into
  // Programma at the end, since the object itself does not move.
  Stato* s = stato.get();

  // WebKit's own default is a folder named after the program under XDG_DATA_HOME (and
  // XDG_CACHE_HOME), which may lie anywhere and gets files other users can read.
  const Rif<WebKitWebsiteDataManager> dati_web(
      cartella_dati_ && !cartella_dati_->empty()
          ? webkit_website_data_manager_new("base-data-directory", cartella_dati_->c_str(),
                                            "base-cache-directory", (*cartella_dati_ / "cache").c_str(),
                                            nullptr)
          : webkit_website_data_manager_new_ephemeral());
  // The web context keeps its own reference to the data manager. With no data folder, or an empty
  // path, that manager is ephemeral and the page's storage is gone once the program ends.
  s->contesto_web.reset(webkit_web_context_new_with_website_data_manager(dati_web.get()));
  WebKitWebContext* contesto_web = s->contesto_web.get();
  webkit_web_context_register_uri_scheme(contesto_web, "mirvessa", rispondi_pagina, s, nullptr);
  WebKitSecurityManager* sicurezza = webkit_web_context_get_security_manager(contesto_web);
  // Without this the page would not count as a secure context and would lose the web features
  // reserved for one.
  webkit_security_manager_register_uri_scheme_as_secure(sicurezza, "mirvessa");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sicurezza, "mirvessa");
#ifdef MIRVESSA_AUTOMAZIONE
  if (s->automazione) {
    webkit_web_context_set_automation_allowed(contesto_web, TRUE);
    g_signal_connect(contesto_web, "automation-started", G_CALLBACK(su_automazione), s);
    // Even with automation on, dialogs are answered by the test hook only when this variable names
    // a folder.
    if (const char* cartella = g_getenv("MIRVESSA_PROVA_DIALOGHI")) rispondi_dialoghi_da(cartella);
  }
#endif
  s->contenuti.reset(webkit_user_content_manager_new());
  WebKitUserContentManager* contenuti = s->contenuti.get();
  // The name registered here is also the detail after "::" in the signal connected below; if the
  // two differ, the page's messages reach no handler.
  webkit_user_content_manager_register_script_message_handler_with_reply(contenuti, "invoke", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(contenuti, "servizi", nullptr);
  g_signal_connect(contenuti, "script-message-with-reply-received::invoke", G_CALLBACK(su_invoke), s);
  g_signal_connect(contenuti, "script-message-with-reply-received::servizi", G_CALLBACK(su_servizi), s);

  // The context, the content manager and the automation flag can be given only at construction,
  // hence g_object_new with all three at once.
  s->vista =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contesto_web, "user-content-manager",
                                   contenuti, "is-controlled-by-automation", s->automazione, nullptr));
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(s->vista), s->automazione);
  g_signal_connect(s->vista, "decide-policy", G_CALLBACK(su_decisione), nullptr);
  g_signal_connect(s->vista, "create", G_CALLBACK(su_crea), nullptr);
  g_signal_connect(s->vista, "close", G_CALLBACK(su_chiudi), s);
  g_signal_connect(s->vista, "button-press-event", G_CALLBACK(su_pressione), s);

  const desktop::FinestraConfigurata& configurata = s->contesto.finestra;
  s->etichetta = configurata.etichetta;
  // The four signals work as a set: motion and exit give "enter", "over" and "leave", while drop
  // and data together give "drop". With the option off the page hears none of them.
  if (configurata.trascinamento_file) {
    g_signal_connect(s->vista, "drag-motion", G_CALLBACK(su_trascinamento), s);
    g_signal_connect(s->vista, "drag-leave", G_CALLBACK(su_uscita_trascinamento), s);
    g_signal_connect(s->vista, "drag-drop", G_CALLBACK(su_caduta), s);
    g_signal_connect(s->vista, "drag-data-received", G_CALLBACK(su_dati_trascinati), s);
  }
  s->finestra = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* finestra = GTK_WINDOW(s->finestra);
  gtk_window_set_title(finestra, configurata.titolo.c_str());
  gtk_window_set_decorated(finestra, configurata.decorata);
  // The icon is raw RGBA, four bytes per pixel: a side of 32 would need 32 * 32 * 4 = 4096 bytes.
  // With any other size the window keeps the default icon.
  if (configurata.icona.size() == desktop::LATO_ICONA * desktop::LATO_ICONA * 4) {
    // The pixels are not copied. They belong to the configuration inside Stato, which has to
    // outlive the window; ~Programma destroys the window first.
    GBytes* pixel = g_bytes_new_static(configurata.icona.data(), configurata.icona.size());
    constexpr int lato = static_cast<int>(desktop::LATO_ICONA);
    Rif<GdkPixbuf> icona(gdk_pixbuf_new_from_bytes(pixel, GDK_COLORSPACE_RGB, TRUE, 8, lato, lato, lato * 4));
    g_bytes_unref(pixel);
    gtk_window_set_icon(finestra, icona.get());
  }
  gtk_window_set_default_size(finestra, configurata.larghezza, configurata.altezza);
  GdkGeometry minimo{};
  minimo.min_width = configurata.larghezza_minima;
  minimo.min_height = configurata.altezza_minima;
  gtk_window_set_geometry_hints(finestra, nullptr, &minimo, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(s->finestra), GTK_WIDGET(s->vista));
  g_signal_connect(s->finestra, "destroy", G_CALLBACK(su_distrutta), s);

  // Skipped without an application, even if a function was given.
  if (preparazione_ && applicazione_ != nullptr) preparazione_(*applicazione_);
  webkit_web_view_load_uri(s->vista, std::string(ORIGINE).c_str());
  gtk_widget_show_all(s->finestra);
  return std::make_unique<Programma>(std::move(stato));
}

// Can be called without a Programma. If no display opens it returns silently, because
// gtk_init_check reports the failure instead of ending the process; otherwise it blocks until the
// user closes the box.
void mostra_avviso(int& argc, char**& argv, std::string_view testo) {
  if (!gtk_init_check(&argc, &argv)) return;
  // A string_view need not end with a zero byte, which "%s" requires.
  const std::string messaggio(testo);
  GtkWidget* finestra = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                               "%s", messaggio.c_str());
  gtk_window_set_title(GTK_WINDOW(finestra), "Mirvessa");
  gtk_dialog_run(GTK_DIALOG(finestra));
  gtk_widget_destroy(finestra);
}

Programma::Programma(std::unique_ptr<Stato> stato) : stato_(std::move(stato)) {}

// Destroying the window calls su_distrutta, which writes into the state; that works because
// `stato_` is released only after this body has run.
Programma::~Programma() {
  if (stato_ && stato_->finestra != nullptr) gtk_widget_destroy(stato_->finestra);
}

namespace {

// Lives on the stack of esegui and is lent to the idle source, so the source has to be gone before
// esegui returns.
struct Pronto {
  const CallbackEvento* evento;
  desktop::Applicazione* applicazione;
  // Zero when nothing is scheduled: either no source was added or su_pronto has already run.
  guint sorgente = 0;
};

gboolean su_pronto(gpointer dato) {
  auto* pronto = static_cast<Pronto*>(dato);
  // Cleared before the callback, because returning G_SOURCE_REMOVE ends the source and esegui must
  // not remove it a second time.
  pronto->sorgente = 0;
  (*pronto->evento)(*pronto->applicazione, desktop::EventoEsecuzione::Pronto);
  return G_SOURCE_REMOVE;
}

}  // namespace

// Blocks until the window is destroyed. The callback hears Pronto from the first idle moment of
// the loop and Uscita after the loop has ended; without an application or a callback it hears
// neither.
int Programma::esegui(const CallbackEvento& evento) {
  Pronto pronto{&evento, stato_->applicazione};
  if (stato_->applicazione != nullptr && evento) pronto.sorgente = g_idle_add(su_pronto, &pronto);
  gtk_main();
  // The loop may end before it ever idled: the source must not outlive `pronto`.
  if (pronto.sorgente != 0) g_source_remove(pronto.sorgente);
  if (stato_->applicazione != nullptr && evento)
    evento(*stato_->applicazione, desktop::EventoEsecuzione::Uscita);
  return 0;
}

}  // namespace mirvessa::shell
