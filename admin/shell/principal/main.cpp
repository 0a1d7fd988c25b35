// AdministradorLedra7_XE: the administrator program.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "admin/data/datos.h"
#include "admin/data/instalacion_servidor.h"
#include "admin/shell/interaccion/idioma.h"
#include "admin/shell/interaccion/interaccion_guion.h"
#include "admin/shell/interaccion/interaccion_qt.h"
#include "admin/shell/interaccion/lanzador_qt.h"
#include "admin/shell/principal/fin_ordenado.h"
#include "admin/shell/principal/form_login.h"
#include "admin/shell/principal/form_principal.h"
#include "admin/shell/principal/linea_ordenes.h"
#include "platform/db/master.h"
#include "platform/system/registro.h"
#include "platform/system/senales_terminacion.h"

namespace fs = std::filesystem;
using namespace ledra;

namespace {

bool hayPantalla() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* s = std::getenv(v);
        if (s && *s)
            return true;
    }
    return false;
}

// Resolves /proc/self/exe, so a program started through a symlink finds the folder of the real
// binary. When the link cannot be read it falls back to argv0, made absolute against the current
// directory.
fs::path carpetaDelPrograma(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        exe = fs::absolute(argv0);
    return exe.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else, and put back after the database client's own.
    SenalesTerminacion senales(db::prepararCliente);
    std::vector<std::string> args(argv + 1, argv + argc);
    // LeerLineaOrdenes gets the arguments without the program name and two sources it may call.
    // The first reads one line from standard input and gives nullopt at end of input. The second
    // reads kVariableClave from the environment and gives nullopt only when it is unset, so an
    // empty value still arrives as an empty string.
    ModoArranque modo = LeerLineaOrdenes(
        args,
        []() -> std::optional<std::string> {
            std::string linea;
            if (!std::getline(std::cin, linea))
                return std::nullopt;
            return linea;
        },
        []() -> std::optional<std::string> {
            const char* v = std::getenv(kVariableClave);
            if (!v)
                return std::nullopt;
            return std::string(v);
        });
    // A value here means the mode asks for no run, so the program ends with that code before Qt is
    // started.
    if (auto rc = AtenderSinEjecutar(modo, "AdministradorLedra7_XE", std::cout, std::cerr))
        return *rc;

    const bool pantalla = hayPantalla();
    // Without a screen, only the unattended mode goes on. Any other mode exits with 2 after
    // printing the same command line, wrapped in xvfb-run.
    if (!pantalla) {
        if (!modo.desatendido) {
            std::fprintf(stderr,
                         "AdministradorLedra7_XE: no hay pantalla (DISPLAY no está definida).\n"
                         "El administrador es un programa de escritorio: ejecútelo en una sesión "
                         "gráfica, o bajo Xvfb:\n  xvfb-run -a %s",
                         argv[0]);
            for (const auto& a : args)
                std::fprintf(stderr, " %s", a.c_str());
            std::fprintf(stderr, "\n");
            return 2;
        }
        // The unattended mode needs no screen.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    // QT_QPA_PLATFORM is read when the application object is built, so the offscreen setting above
    // must come before this line.
    QApplication app(argc, argv);
    QApplication::setApplicationName("AdministradorLedra7_XE");
    InstalarIdiomaEspanol(app);
    FinOrdenado fin(senales);

    Registro registro;
    // The program folder is chosen from the mode's installation, LEDRA7_INSTALLATION (null when
    // unset), the registro and this binary's folder. How they are weighed is up to
    // CarpetaProgramaArranque.
    const fs::path carpeta =
        CarpetaProgramaArranque(modo.instalacion, std::getenv("LEDRA7_INSTALLATION"), registro,
                                carpetaDelPrograma(argv[0]));

    // The unattended mode tells on standard error and waits for nobody.
    InteraccionGuion guion;
    guion.setEco(&std::cerr);
    InteraccionQt ventanas;
    // Both guion and ventanas live until main returns, so ui stays valid for datos and principal.
    Interaccion& ui = modo.desatendido ? static_cast<Interaccion&>(guion) : ventanas;

    LanzadorQt lanzador;
    TDatos datos(ui, registro, carpeta, MontajesInstalacion(registro, carpeta));
    // Gives nullopt when there is no real screen, since the unattended run is offscreen, or when
    // the dialog is not accepted. Otherwise it gives the typed password, and the field is cleared
    // first.
    datos.MostrarLogin = [pantalla]() -> std::optional<std::string> {
        if (!pantalla)
            return std::nullopt;
        TFormLogin login;
        login.campoPassword()->clear();
        if (login.exec() != QDialog::Accepted)
            return std::nullopt;
        return login.password().toStdString();
    };

    TFormPrincipal principal(datos, ui, lanzador, registro, modo);
    ventanas.setPrincipal(&principal);
    // The quit is queued with a zero timer, so it runs from the event loop rather than inside
    // whatever code asks to end.
    datos.TerminarPrograma = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
    // If the main form cannot be created, or the program was already told to end while it was
    // created, the program exits with 1 and never shows the window.
    if (!principal.Crear() || datos.ProgramaTerminado())
        return fin.Estado(1);

    QObject::connect(&principal, &TFormPrincipal::terminar, &principal, [&principal] {
        QTimer::singleShot(0, &principal, [&principal] {
            principal.close();
            qApp->quit();
        });
    });
    principal.showMaximized();
    // If fin already holds a request to end, the event loop is skipped and rc is 0.
    int rc = fin.Pedido() ? 0 : app.exec();
    fin.AntesDeCerrar(datos);
    principal.close();
    // A non-zero code from the event loop wins; otherwise the code comes from the start-up object
    // the main form keeps.
    return fin.Estado(rc != 0 ? rc : principal.arranque().CodigoSalida());
}
