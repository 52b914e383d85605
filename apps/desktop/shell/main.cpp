// The desktop program: a GTK window with a WebKit view showing the embedded page, served from
// the mirvessa://app/ scheme, whose commands reach the dispatcher through the "invoke" message
// handler and whose desktop services (dialogs, opening addresses) go through "servizi".
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <signal.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "desktop/avvio.h"
#include "desktop/dispatcher.h"
#include "shared_types/json.h"

namespace {

using namespace mirvessa;
using namespace mirvessa::desktop;

constexpr std::string_view ORIGINE = "mirvessa://app/";

constexpr std::string_view PAGINA = R"(<!doctype html>
<html lang="it"><head><meta charset="utf-8"><title>Mirvessa</title>
<style>body{font-family:sans-serif;margin:3em;color:#222}code{background:#eee;padding:.2em}</style></head>
<body><h1>Mirvessa</h1>
<p id="avviso">L'interfaccia di Mirvessa non è ancora stata realizzata in questa versione.</p>
<p>Stato dell'archivio locale: <code id="stato">in lettura…</code></p>
<script>
window.mirvessa = {
  invoke: (cmd, args) => window.webkit.messageHandlers.invoke.postMessage({cmd, args: args || {}}),
  servizio: (cmd, args) => window.webkit.messageHandlers.servizi.postMessage({cmd, args: args || {}}),
};
window.mirvessa.invoke("storage_status").then(
  (r) => { document.getElementById("stato").textContent = JSON.stringify(r); },
  (e) => { document.getElementById("stato").textContent = "errore: " + e.message; });
</script></body></html>
)";

// The parts of the application context the shell uses.
struct Contesto {
  std::string titolo{NOME_APPLICAZIONE};
  int larghezza = 1440, altezza = 900, larghezza_minima = 1280, altezza_minima = 720;
  std::string pagina;
};

struct Shell {
  Applicazione* applicazione = nullptr;
  Dispatcher* dispatcher = nullptr;
  WebKitWebView* vista = nullptr;
  GtkWidget* finestra = nullptr;
  bool automazione = false;
  Contesto contesto;
};
Shell g_shell;

template <typename T>
struct Unref {
  void operator()(T* oggetto) const { g_object_unref(oggetto); }
};
template <typename T>
using Rif = std::unique_ptr<T, Unref<T>>;

void rispondi_pagina(WebKitURISchemeRequest* richiesta, gpointer) {
  const std::string_view uri = webkit_uri_scheme_request_get_uri(richiesta);
  if (uri != ORIGINE && uri != "mirvessa://app/index.html") {
    GError* errore = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "risorsa assente");
    webkit_uri_scheme_request_finish_error(richiesta, errore);
    g_error_free(errore);
    return;
  }
  const std::string& corpo = g_shell.contesto.pagina;
  Rif<GInputStream> flusso(
      g_memory_input_stream_new_from_data(corpo.data(), static_cast<gssize>(corpo.size()), nullptr));
  Rif<WebKitURISchemeResponse> risposta(
      webkit_uri_scheme_response_new(flusso.get(), static_cast<gint64>(corpo.size())));
  webkit_uri_scheme_response_set_content_type(risposta.get(), "text/html; charset=utf-8");
  webkit_uri_scheme_request_finish_with_response(richiesta, risposta.get());
}

// The reply travels back on the main loop; the reply object is kept until then.
struct Consegna {
  WebKitScriptMessageReply* reply;
  JSCContext* contesto;
  Risposta risposta;
};

gboolean consegna(gpointer dato) {
  std::unique_ptr<Consegna> c(static_cast<Consegna*>(dato));
  if (c->risposta) {
    Rif<JSCValue> valore(jsc_value_new_from_json(c->contesto, c->risposta->c_str()));
    webkit_script_message_reply_return_value(c->reply, valore.get());
  } else {
    webkit_script_message_reply_return_error_message(c->reply, c->risposta.error().c_str());
  }
  webkit_script_message_reply_unref(c->reply);
  g_object_unref(c->contesto);
  return G_SOURCE_REMOVE;
}

// {cmd, args} of a message: the name and the arguments as a JSON tree.
std::optional<std::pair<std::string, json::Valore>> messaggio(JSCValue* valore) {
  if (!jsc_value_is_object(valore)) return std::nullopt;
  Rif<JSCValue> cmd(jsc_value_object_get_property(valore, "cmd"));
  if (!jsc_value_is_string(cmd.get())) return std::nullopt;
  std::unique_ptr<char, decltype(&g_free)> nome(jsc_value_to_string(cmd.get()), g_free);
  Rif<JSCValue> args(jsc_value_object_get_property(valore, "args"));
  std::unique_ptr<char, decltype(&g_free)> testo(jsc_value_to_json(args.get(), 0), g_free);
  auto albero = json::analizza(testo ? testo.get() : "{}");
  if (!albero) albero = json::analizza("{}");
  return std::pair(std::string(nome.get()), std::move(*albero));
}

gboolean su_invoke(WebKitUserContentManager*, JSCValue* valore, WebKitScriptMessageReply* reply, gpointer) {
  auto chiamata = messaggio(valore);
  if (!chiamata) {
    webkit_script_message_reply_return_error_message(reply, "Chiamata non valida.");
    return TRUE;
  }
  webkit_script_message_reply_ref(reply);
  JSCContext* contesto = jsc_value_get_context(valore);
  g_object_ref(contesto);
  g_shell.dispatcher->invoca(chiamata->first, chiamata->second, [reply, contesto](Risposta risposta) {
    g_main_context_invoke(nullptr, consegna, new Consegna{reply, contesto, std::move(risposta)});
  });
  return TRUE;
}

const json::Valore* membro(const json::Valore& oggetto, std::string_view chiave) {
  if (oggetto.tipo() != json::Tipo::Oggetto) return nullptr;
  for (const auto& [nome, valore] : oggetto.membri()) {
    if (nome == chiave) return &valore;
  }
  return nullptr;
}

std::string testo_di(const json::Valore& oggetto, std::string_view chiave) {
  const json::Valore* valore = membro(oggetto, chiave);
  return valore && valore->tipo() == json::Tipo::Stringa ? valore->come_stringa() : std::string();
}

bool flag_di(const json::Valore& oggetto, std::string_view chiave) {
  const json::Valore* valore = membro(oggetto, chiave);
  return valore && valore->tipo() == json::Tipo::Bool && valore->come_bool();
}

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
          gtk_file_filter_add_pattern(filtro, ("*." + estensione.come_stringa()).c_str());
        }
      }
    }
    gtk_file_chooser_add_filter(scelta, filtro);  // takes the floating reference
  }
}

Risposta servizio(const std::string& nome, const json::Valore& args) {
  GtkWindow* padre = GTK_WINDOW(g_shell.finestra);
  if (nome == "openUrl") {
    const std::string url = testo_di(args, "url");
    if (!url_apribile(url)) return std::unexpected(std::string("Indirizzo non consentito."));
    GError* errore = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &errore)) {
      std::string testo = fmt::format("Impossibile aprire l'indirizzo: {}", errore ? errore->message : "");
      if (errore) g_error_free(errore);
      return std::unexpected(testo);
    }
    return "null";
  }
  if (nome == "revealFile") {
    const std::filesystem::path percorso = testo_di(args, "path");
    std::unique_ptr<char, decltype(&g_free)> uri(g_filename_to_uri(percorso.c_str(), nullptr, nullptr),
                                                 g_free);
    if (!uri) return std::unexpected(std::string("Percorso non valido."));
    GError* errore = nullptr;
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      const char* uris[] = {uri.get(), nullptr};
      GVariant* esito = g_dbus_connection_call_sync(
          bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
          "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      g_object_unref(bus);
      if (esito) {
        g_variant_unref(esito);
        return "null";
      }
    }
    std::unique_ptr<char, decltype(&g_free)> cartella(
        g_filename_to_uri(percorso.parent_path().c_str(), nullptr, nullptr), g_free);
    if (!cartella || !g_app_info_launch_default_for_uri(cartella.get(), nullptr, &errore)) {
      if (errore) g_error_free(errore);
      return std::unexpected(std::string("Impossibile mostrare il file."));
    }
    return "null";
  }
  if (nome == "dialogOpen" || nome == "dialogSave") {
    const bool salva = nome == "dialogSave";
    const bool cartella = !salva && flag_di(args, "directory");
    Rif<GtkFileChooserNative> dialogo(gtk_file_chooser_native_new(
        salva ? "Salva" : "Apri", padre,
        salva ? GTK_FILE_CHOOSER_ACTION_SAVE
              : (cartella ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN),
        nullptr, nullptr));
    auto* scelta = GTK_FILE_CHOOSER(dialogo.get());
    aggiungi_filtri(scelta, args);
    if (salva) {
      gtk_file_chooser_set_do_overwrite_confirmation(scelta, TRUE);
      const std::filesystem::path predefinito = testo_di(args, "defaultPath");
      if (!predefinito.empty()) {
        if (predefinito.has_parent_path())
          gtk_file_chooser_set_current_folder(scelta, predefinito.parent_path().c_str());
        gtk_file_chooser_set_current_name(scelta, predefinito.filename().c_str());
      }
    } else {
      gtk_file_chooser_set_select_multiple(scelta, flag_di(args, "multiple"));
    }
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialogo.get())) != GTK_RESPONSE_ACCEPT) return "null";
    json::Ordinato percorsi = json::Ordinato::array();
    GSList* file = gtk_file_chooser_get_filenames(scelta);
    for (GSList* p = file; p; p = p->next) {
      percorsi.push_back(static_cast<char*>(p->data));
      g_free(p->data);
    }
    g_slist_free(file);
    if (salva) return percorsi.empty() ? "null" : json::scrivi(percorsi[0]);
    return json::scrivi(percorsi);
  }
  if (nome == "dialogMessage" || nome == "dialogConfirm") {
    const bool conferma = nome == "dialogConfirm";
    GtkWidget* dialogo = gtk_message_dialog_new(
        padre, GTK_DIALOG_MODAL, conferma ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
        conferma ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", testo_di(args, "title").c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialogo), "%s",
                                             testo_di(args, "message").c_str());
    const int esito = gtk_dialog_run(GTK_DIALOG(dialogo));
    gtk_widget_destroy(dialogo);
    if (conferma) return esito == GTK_RESPONSE_OK ? "true" : "false";
    return "null";
  }
  return std::unexpected(fmt::format("Servizio {} non disponibile", nome));
}

gboolean su_servizi(WebKitUserContentManager*, JSCValue* valore, WebKitScriptMessageReply* reply, gpointer) {
  auto chiamata = messaggio(valore);
  Risposta risposta = chiamata ? servizio(chiamata->first, chiamata->second)
                               : Risposta(std::unexpected(std::string("Chiamata non valida.")));
  if (risposta) {
    Rif<JSCValue> js(jsc_value_new_from_json(jsc_value_get_context(valore), risposta->c_str()));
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
    if (!uri.starts_with(ORIGINE)) {
      webkit_policy_decision_ignore(decisione);
      return TRUE;
    }
  }
  return FALSE;
}

GtkWidget* su_crea(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

void su_chiudi(WebKitWebView*, gpointer) {
  gtk_widget_destroy(g_shell.finestra);
}

#ifdef MIRVESSA_AUTOMAZIONE
WebKitWebView* su_crea_vista(WebKitAutomationSession*, gpointer) {
  return g_shell.vista;
}

void su_automazione(WebKitWebContext*, WebKitAutomationSession* sessione, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "mirvessa");
  webkit_application_info_set_version(info, 0, 5, 0);
  webkit_automation_session_set_application_info(sessione, info);
  webkit_application_info_unref(info);
  g_signal_connect(sessione, "create-web-view", G_CALLBACK(su_crea_vista), nullptr);
}
#endif

std::optional<std::filesystem::path> cartella_risorse() {
  std::error_code errore;
  const std::filesystem::path eseguibile = std::filesystem::read_symlink("/proc/self/exe", errore);
  if (errore) return std::nullopt;
  const std::filesystem::path risorse = eseguibile.parent_path().parent_path() / "share" / "mirvessa";
  if (!std::filesystem::is_directory(risorse, errore)) return std::nullopt;
  return risorse;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  // The program's own flags are taken out before GTK reads the rest.
  int restanti = 1;
  for (int i = 1; i < argc; ++i) {
#ifdef MIRVESSA_AUTOMAZIONE
    if (std::string_view(argv[i]) == "--automation") {
      g_shell.automazione = true;
      continue;
    }
#endif
    argv[restanti++] = argv[i];
  }
  argc = restanti;
  // The states exist, and storage has done its work, before any window.
  Applicazione applicazione(cartella_risorse(), std::filesystem::path(g_get_user_data_dir()) / IDENTIFICATORE,
                            OrigineDati::da_ambiente());
  Runtime runtime;
  Dispatcher dispatcher(applicazione, runtime);
  g_shell.applicazione = &applicazione;
  g_shell.dispatcher = &dispatcher;

  costruisci_su_thread([]() -> std::expected<void, std::string> {
    g_shell.contesto.pagina = std::string(PAGINA);
    return {};
  });

  GError* errore = nullptr;
  if (!gtk_init_with_args(&argc, &argv, nullptr, nullptr, nullptr, &errore)) {
    esci_per_errore(
        fmt::format("impossibile avviare la finestra: {}", errore ? errore->message : "display assente"));
  }
  g_set_prgname("mirvessa");
  prepara(applicazione);

  WebKitWebContext* contesto = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(contesto, "mirvessa", rispondi_pagina, nullptr, nullptr);
  WebKitSecurityManager* sicurezza = webkit_web_context_get_security_manager(contesto);
  webkit_security_manager_register_uri_scheme_as_secure(sicurezza, "mirvessa");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sicurezza, "mirvessa");
#ifdef MIRVESSA_AUTOMAZIONE
  if (g_shell.automazione) {
    webkit_web_context_set_automation_allowed(contesto, TRUE);
    g_signal_connect(contesto, "automation-started", G_CALLBACK(su_automazione), nullptr);
  }
#endif
  WebKitUserContentManager* contenuti = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(contenuti, "invoke", nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(contenuti, "servizi", nullptr);
  g_signal_connect(contenuti, "script-message-with-reply-received::invoke", G_CALLBACK(su_invoke), nullptr);
  g_signal_connect(contenuti, "script-message-with-reply-received::servizi", G_CALLBACK(su_servizi), nullptr);

  g_shell.vista =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contesto, "user-content-manager",
                                   contenuti, "is-controlled-by-automation", g_shell.automazione, nullptr));
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(g_shell.vista),
                                              g_shell.automazione);
  g_signal_connect(g_shell.vista, "decide-policy", G_CALLBACK(su_decisione), nullptr);
  g_signal_connect(g_shell.vista, "create", G_CALLBACK(su_crea), nullptr);
  g_signal_connect(g_shell.vista, "close", G_CALLBACK(su_chiudi), nullptr);

  g_shell.finestra = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const Contesto& c = g_shell.contesto;
  gtk_window_set_title(GTK_WINDOW(g_shell.finestra), c.titolo.c_str());
  gtk_window_set_default_size(GTK_WINDOW(g_shell.finestra), c.larghezza, c.altezza);
  GdkGeometry minimo{};
  minimo.min_width = c.larghezza_minima;
  minimo.min_height = c.altezza_minima;
  gtk_window_set_geometry_hints(GTK_WINDOW(g_shell.finestra), nullptr, &minimo, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(g_shell.finestra), GTK_WIDGET(g_shell.vista));
  g_signal_connect(g_shell.finestra, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(g_shell.vista, std::string(ORIGINE).c_str());
  gtk_widget_show_all(g_shell.finestra);
  gtk_main();

  // The exit event.
  all_uscita(applicazione);
  g_object_unref(contenuti);
  g_object_unref(contesto);
  return 0;
}
