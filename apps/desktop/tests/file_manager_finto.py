# A file manager on the session bus that only records the ShowItems calls it gets, one line each
# in the file named by its argument; it creates "<file>.pronto" once it owns its name.
import sys

from gi.repository import Gio, GLib

INTERFACCIA = """<node><interface name="org.freedesktop.FileManager1">
<method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>"""

registro = sys.argv[1]
nodo = Gio.DBusNodeInfo.new_for_xml(INTERFACCIA)


def chiamata(connessione, mittente, percorso, interfaccia, metodo, parametri, invocazione):
    with open(registro, "a") as uscita:
        uscita.write(metodo + " " + " ".join(parametri.unpack()[0]) + "\n")
    invocazione.return_value(None)


def bus_ottenuto(connessione, nome):
    connessione.register_object("/org/freedesktop/FileManager1", nodo.interfaces[0], chiamata, None, None)


def nome_ottenuto(connessione, nome):
    open(registro + ".pronto", "w").close()


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE, bus_ottenuto,
                 nome_ottenuto, None)
GLib.MainLoop().run()
